// The two file pickers of the menu room, both ending in the loader:
//   "LoadGame"          a saved game from the main menu's saved-game picker, with a delete mode
//                       (its own button and cursor icon) that asks before deleting;
//   "LoadCustomPuzzle"  a level file from the user folder's "User/" sub-folder, as a paged list
//                       drawn into the room with a framed preview of the hovered level.
// The screen that opens a picker parks itself; Escape, "Cancel" and the OK of an empty-list
// message return to it without a new activation; a chosen file goes to "Loader" in mode 2, which
// clears the parked screens. Every camera move is the main menu's.
#pragma once

#include <vector>

#include "TxgBase.h"
#include "TxoPagedList.h"

class CTxgMainMenu;
class CTxoButtonWnd;
class CTxoStaticWnd;
class CZelVMaterial;

// Game commands of the pickers.
constexpr ZELLONG TXG_PICKER_CMD_CANCEL = 65;
constexpr ZELLONG TXG_PICKER_CMD_DELETE = 82;

extern TX_API const char* const kTxNoSavedGames;       // "There are no saved games available."
extern TX_API const char* const kTxNoCustomPuzzles;    // "There are no custom puzzles available."
extern TX_API const char* const kTxCouldNotDeleteFile; // "Could not delete file"

// The name a delete question shows for a path: the part after the last "\" (or "/"), the whole
// path when there is none or when it stands first.
TX_API CZelString TxPickerShownName(const CZelString& path);

// What both pickers share: the main menu, the previous screen, "Cancel", the static line, the
// header and the way back.
class TX_API CTxgPickerBase : public CTxgBase
{
public:
    explicit CTxgPickerBase(const char* name) : CTxgBase(CZelString(name)) {}

    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;

    CTxgMainMenu* GetMainMenu() const { return m_pMainMenu; }
    CZelGameModule* GetPreviousScreen() const { return m_pPreviousScreen; }
    CTxoStaticWnd* GetStaticLine() const { return m_pStaticLine; }

protected:
    void InitShared(CZelGameInitParam* param, const VRectangle& lineRect);
    // The previous screen's name is "MainMenu" or "LevelSelect".
    bool OpenedFromMenuRoom() const;
    void Zoom(int key, float seconds);
    void Leave();
    virtual void Render3D() {}

    CTxgMainMenu* m_pMainMenu = nullptr;
    CZelGameModule* m_pPreviousScreen = nullptr;
    CTxoStaticWnd* m_pStaticLine = nullptr;
    CZelVMaterial* m_pTitlePanel = nullptr;
    VRectangle m_TitleRect{-1.0f, 0.85f, -0.5f, 0.98f};
};

class TX_API CTxgLoadGame : public CTxgPickerBase
{
public:
    CTxgLoadGame();

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void RenderCursor() override;

    void SetDeleteMode(int on);
    int GetDeleteMode() const { return m_bDeleteMode; }
    const CZelString& GetPickedPath() const { return m_strPickedPath; }
    CTxoButtonWnd* GetDeleteButton() const { return m_pDeleteButton; }
    // What a left click on the entry (a path, the "more" entry or empty) does.
    void OnPicked(const CZelString& entry);

private:
    void RefreshHover();

    CZelString m_strPickedPath;
    CZelVMaterial* m_pDeleteIcon = nullptr;
    CTxoButtonWnd* m_pDeleteButton = nullptr;
    int m_bDeleteMode = 0;
};

class TX_API CTxgLoadCustomPuzzle : public CTxgPickerBase
{
public:
    static constexpr int kPageSize = 18;

    CTxgLoadCustomPuzzle();

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnMouseMove(int x, int y) override;

    // The user folder's "*.set" files in name order, each with its best time when its record says
    // every domino fell.
    void FillList();
    CTxoPagedList& GetList() { return m_List; }
    // The list's entry at index in list order, or null.
    CTxoPagedListEntry* GetEntryAt(int index) const
    {
        return index >= 0 && index < int(m_Entries.size()) ? m_Entries[std::size_t(index)] : nullptr;
    }
    CTxoPagedListEntry* GetHoveredEntry() const { return m_pHovered; }
    CZelVMaterial* GetHoveredPicture() const { return m_pPicture; }
    void RenderPreview();

protected:
    void Render3D() override;

private:
    void SetHovered(CTxoPagedListEntry* entry);

    CTxoPagedListEntry* m_pHovered = nullptr;
    CZelVMaterial* m_pPicture = nullptr;
    CZelVMaterial* m_pPreviewFrame = nullptr;
    CTxoPagedList m_List;
    std::vector<CTxoPagedListEntry*> m_Entries; // the list's, in its order
};
