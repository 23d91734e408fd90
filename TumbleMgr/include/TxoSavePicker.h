// The saved-game picker: the saved games as cards pinned to a board in the main menu's scene,
// newest first, each with the save's thumbnail, title and write date. The main menu loads from it;
// the save screen sets a "New Entry" picture (save mode), which puts a "New Entry" card in slot 0.
// Twelve cards fit the board; with more, the last slot is a "More" card that leads to a paged
// list of the rest on a second view. The picker lists, draws and hit-tests; its screen decides
// what a click does. Dates are written in one fixed form, "YYYY-MM-DD HH:MM" in local time.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "TxObject.h"
#include "TxoPagedList.h"
#include "zelString.h"
#include "zelVideoInterface.h"

class CTxgBase;
class CZelGameFrameParam;
class CZelGameInitParam;
class CZelVMaterial;
class CZelVModel;

// The texts a click answers besides a path, double quotation marks included.
extern TX_API const char* const TXO_PICKER_NEW_ENTRY_TEXT; // "?NEWENTRY?" in quotes
extern TX_API const char* const TXO_PICKER_MORE_TEXT;      // "?MORE?" in quotes

// What the picker needs of the screen that owns it (the main menu or the save screen).
class TX_API ITxoSavePickerScreen
{
public:
    virtual ~ITxoSavePickerScreen() = default;
    virtual CTxgBase* GetPickerBase() = 0;
    // Non-zero while the screen's camera rests at the checkpoint of that key or moves to it.
    virtual int IsCameraAtCheckpoint(int key) = 0;
    // Sends the camera to the checkpoint of that key.
    virtual void ZoomToCheckpoint(int key, int time) = 0;
    // The folder searched for "*.txs" files, ending in "/" (the SaveGame folder).
    virtual CZelString GetSaveFolder();
};

class TX_API CTxoMainMenuLoadUI : public CTxObject, public CZelVideoInterface
{
public:
    static constexpr int kNewEntrySentinel = -3;
    static constexpr int kMoreSentinel = -2;
    static constexpr int kPerPage = 12;
    static constexpr int kSlots = 12;

    CTxoMainMenuLoadUI();
    ~CTxoMainMenuLoadUI() override;

    void Init(CZelGameInitParam* param, ITxoSavePickerScreen* screen);
    void Destroy();
    void Activate();
    void Deactivate();
    void Action(CZelGameFrameParam* /*frame*/) {}
    // Rebuilds the entries from the save folder; releaseNewEntry also ends save mode.
    void Refresh(bool releaseNewEntry);
    // Save mode while set (one reference taken).
    void SetNewEntryPicture(CZelVMaterial* material);
    CZelVMaterial* GetNewEntryPicture() const { return m_pNewEntryPicture; }
    void SetViewMode(int mode) { m_nViewMode = mode; }
    int GetViewMode() const { return m_nViewMode; }
    void SetVisible(bool visible);
    bool GetVisible() const { return m_bVisible; }
    void UpdateHover(int x, int y);
    CZelString GetEntryUnderCursor(bool modal, int x, int y);

    int GetEntryCount() const { return static_cast<int>(m_Paths.size()); }
    CZelString GetEntryLabel(int index) const;
    CZelString GetEntryPath(int index) const;
    CZelVMaterial* GetEntryThumbnail(int index) const;
    int GetHoveredEntry() const { return m_nHoveredEntry; }
    int GetHoveredExtraEntry() const { return m_nHoveredExtra; }
    int GetPage() const { return m_nPage; }
    int GetPageCount() const;
    // The first entry index that goes to the list, and whether the "More" card shows.
    int GetFirstExtraEntry() const;
    bool HasMoreCard() const;
    // The entry of a board slot, a sentinel, or -1.
    int GetSlotEntry(int slot) const;
    // The board slot under a viewport point, or -1.
    static int GetSlotAt(float x, float y);
    CTxoPagedList& GetPagedList() { return m_List; }

    bool HasSavedGames();
    CZelString GetNewestSavedGamePath();
    // The fixed form of a last-write time (nanoseconds since 1970): "YYYY-MM-DD HH:MM" in local
    // time and a line feed.
    static CZelString FormatWriteDate(std::int64_t nanoseconds);

    void Render();

private:
    struct Found
    {
        CZelString path;
        CZelString name;
        std::int64_t time;
        bool timeKnown;
    };
    std::vector<Found> FindSaves();
    void Clear();
    CZelString SaveFolder();
    void PointToViewport(int x, int y, float& vx, float& vy);
    void RenderBoard();
    void RenderList();
    void RenderCard(int slot, int entry);

    std::vector<CZelVMaterial*> m_Thumbnails;
    std::vector<CZelString> m_Labels;
    std::vector<CZelString> m_Paths;
    std::vector<std::int64_t> m_Times;
    CTxoPagedList m_List;
    ITxoSavePickerScreen* m_pScreen = nullptr;
    int m_nViewMode = 0;
    bool m_bVisible = true;
    float m_Cursor[2] = {-1.0f, -1.0f};
    int m_nPage = 0;
    CZelVMaterial* m_pNewEntryPicture = nullptr;
    CZelVMaterial* m_pCardMaterial = nullptr;
    CZelVMaterial* m_pMorePicture = nullptr;
    CZelVMaterial* m_pBackCardPicture = nullptr;
    CZelVMaterial* m_pTackMaterial = nullptr;
    CZelVModel* m_pTacks[9] = {};
    CZelVMaterial* m_pPreview = nullptr;
    int m_nHoveredEntry = -1;
    int m_nHoveredExtra = -1;
};
