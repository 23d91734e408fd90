// One box of the level-select screen: a model with a lid standing on the 3 x 3 grid, the level's
// preview picture on the lid, and a lid that opens while the cursor rests on an unlocked box. The
// box reads the level file's header (title, picture, domino and unlock-item counts), asks the
// player profile whether the level is unlocked or won, and tells its screen when it is chosen.
// Boxes exist for the built-in levels by index ("l<n>d.set" in the data folder, n = index + 1)
// and for custom levels by path. Main thread only.
#pragma once

#include "TxTypes.h"
#include "zelMathTypes.h"
#include "zelString.h"
#include "zelVideoInterface.h"

class CTxStream;
class CTxgBase;
class CTxoLevelRecord;
class CTxoLevelSelectBox;
class CTxoPlayerProfile;
class CZelGameFrameParam;
class CZelVMaterial;
class CZelVModel;

// What a box needs of the level-select screen that owns it.
class TX_API ITxoLevelSelectScreen
{
public:
    virtual ~ITxoLevelSelectScreen() = default;
    // The screen as a screen base (camera, render size, cursor), or null.
    virtual CTxgBase* GetLevelSelectBase() = 0;
    // Non-zero: every level with a picture is unlocked.
    virtual int GetRevealAll() = 0;
    virtual CZelVMaterial* GetBoxMaterial() { return nullptr; }
    virtual CZelVMaterial* GetLockMaterial() { return nullptr; }
    virtual CZelVMaterial* GetInnerBottomMaterial() { return nullptr; }
    // The 3 x 3 sheet whose cell (row, column) a locked box shows on its lid.
    virtual CZelVMaterial* GetLockedSheetMaterial() { return nullptr; }
    // Drawn over the lid of a won built-in level.
    virtual CZelVMaterial* GetWonOverlayMaterial() { return nullptr; }
    // The folder of the built-in levels, ending in "/" (the data folder).
    virtual CZelString GetLevelFolder();
    // The player chose this box.
    virtual void OnLevelBoxChosen(CTxoLevelSelectBox* box) = 0;
};

class TX_API CTxoLevelSelectBox : public CZelVideoInterface
{
public:
    CTxoLevelSelectBox(ITxoLevelSelectScreen* screen, int index, const VTriple& position);
    CTxoLevelSelectBox(ITxoLevelSelectScreen* screen, int index, const VTriple& position, const CZelString& customPath);
    ~CTxoLevelSelectBox();
    CTxoLevelSelectBox(const CTxoLevelSelectBox&) = delete;
    CTxoLevelSelectBox& operator=(const CTxoLevelSelectBox&) = delete;

    // Title, picture and counts from the level file; all empty when it cannot be read.
    void ReadLevelHeader();
    // The same over a stream at its first record (the walk enters containers, skips the data of
    // the others and stops after the unlock-item count, at the end or at a damaged record).
    void ReadLevelHeader(CTxStream* stream);
    CZelString GetLevelPath() const;
    CTxoLevelRecord* GetLevelRecord() const;
    bool HasWonLevel(int index) const;
    bool IsUnlocked() const;
    ZELDWORD GetDominoCount() const;
    ZELDWORD GetHeaderDominoCount() const { return m_nDominoCount; }
    ZELDWORD GetUnlockItemCount() const { return m_nUnlockItemCount; }
    const CZelString& GetTitle() const { return m_strTitle; }
    CZelVMaterial* GetPicture() const { return m_pPicture; }
    CZelVModel* GetModel() const { return m_pModel; }
    int GetLevelIndex() const { return m_nIndex; }
    const CZelString& GetCustomPath() const { return m_strCustomPath; }
    int GetWon() const { return m_bWon; }
    float GetLidAngle() const { return m_fLidAngle; }
    int GetLidWantedOpen() const { return m_bLidWantedOpen; }
    void SetLidWantedOpen(int open) { m_bLidWantedOpen = open; }

    // Opens or closes the lid by 0.003 radians per millisecond of the frame.
    void Action(CZelGameFrameParam* frame);
    void Action(float milliseconds);
    void Render();
    void OnMouseMove(int x, int y);
    void OnMouseBtnDown(bool modal, int x, int y);

    // The texture coordinates of the lid picture showing cell (row, column) of a 3 x 3 sheet: six
    // (u, v) pairs for the two triangles.
    static void GetLockedSheetCoords(int row, int column, float out[12]);

private:
    void Build();
    void SetUpPictures();
    CTxoPlayerProfile* Profile() const;

    CZelString m_strCustomPath;
    ITxoLevelSelectScreen* m_pScreen;
    int m_nIndex;
    VTriple m_Position;
    CZelVModel* m_pModel = nullptr;
    CZelVMaterial* m_pPicture = nullptr;
    CZelString m_strTitle;
    ZELDWORD m_nDominoCount = 0;
    ZELDWORD m_nUnlockItemCount = 0;
    int m_bLidWantedOpen = 0;
    int m_bWon = 0;
    float m_fLidAngle = 0.0f;
};
