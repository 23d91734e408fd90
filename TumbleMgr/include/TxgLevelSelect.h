// The level select ("LevelSelect"): the nine numbered puzzles as boxes on a 3 x 3 grid in the main
// menu's room. It borrows the main menu's camera, checkpoint manager and room update and draws the
// menu-room set handed over to it. Hovering an open box lifts its lid and shows the level's name
// and the player's results; clicking it flies the camera toward the box for 1 s and then retires
// to "Loader" with the level file. Box 8 becomes the demo-end cut scene once levels 1 to 8 are
// complete. The Lua menu "LevelSelectMenu" offers loading, saving, options and the main menu.
#pragma once

#include "TxgBase.h"
#include "TxoLevelBox.h"

class CTxgMainMenu;
class CTxoButtonWnd;
class CZelVMaterial;

// Game commands of the screen's buttons.
constexpr ZELLONG TXG_LEVELSELECT_CMD_CANCEL = 67;
constexpr ZELLONG TXG_LEVELSELECT_CMD_MENU = 68;
constexpr ZELLONG TXG_LEVELSELECT_CMD_REVEAL_ALL = 75;

// Box i's place in the room: (column x 24 + 136, 537, row x 20 + 171) of its grid cell.
TX_API VTriple TxLevelBoxPosition(int index);

class TX_API CTxgLevelSelect : public CTxgBase, public ITxoLevelSelectScreen
{
public:
    static constexpr int kBoxCount = 9;

    CTxgLevelSelect();
    ~CTxgLevelSelect() override;

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void RenderDominoSet(CTxBasicDominoSet* set) override;
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void* userData) override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    // The main menu's camera (this screen's own without a main menu).
    CTxoCamera* GetCamera() override;

    // ---- the boxes' questions ----
    CTxgBase* GetLevelSelectBase() override { return this; }
    int GetRevealAll() override { return m_bRevealAll; }
    CZelVMaterial* GetBoxMaterial() override { return m_pBoxMaterial; }
    CZelVMaterial* GetLockMaterial() override { return m_pLockMaterial; }
    CZelVMaterial* GetInnerBottomMaterial() override { return m_pFloorMaterial; }
    CZelVMaterial* GetLockedSheetMaterial() override { return m_pLockedLidPicture; }
    CZelVMaterial* GetWonOverlayMaterial() override { return m_pCompletedStamp; }
    void OnLevelBoxChosen(CTxoLevelSelectBox* box) override { ChooseBox(box); }

    // Entering with the menu-room set: the camera to checkpoint 'J' at once, the boxes made.
    void PrepareFromSet(CTxBasicDominoSet* roomSet);
    void LoadBoxMaterials();
    // Makes the missing boxes; box 8 becomes the end cut once every numbered level is complete.
    void CreateLevelBoxes();
    void ChooseBox(CTxoLevelSelectBox* box);
    void RevealAll();
    void RenderInfoPanel();
    // The room seen from checkpoint 'J' with the boxes (the saved game's picture).
    void RenderRoomView();

    CTxoLevelSelectBox* GetBox(int index) const { return index >= 0 && index < kBoxCount ? m_pBoxes[index] : nullptr; }
    CTxoLevelSelectBox* GetChosenBox() const { return m_pChosenBox; }
    float GetFlyTimeLeft() const { return m_fFlyTimeLeft; }
    CTxoButtonWnd* GetRevealAllButton() const { return m_pRevealAllButton; }
    int IsMusicPending() const { return m_bMusicPending; }
    CTxgMainMenu* GetMainMenu() const { return m_pMainMenu; }

private:
    int IsMenuShown() { return GetActiveMenu() != nullptr; }

    CTxgMainMenu* m_pMainMenu = nullptr;
    CZelVMaterial* m_pBoxMaterial = nullptr;
    CZelVMaterial* m_pLockMaterial = nullptr;
    CZelVMaterial* m_pLockedLidPicture = nullptr;
    CZelVMaterial* m_pFloorMaterial = nullptr;
    CZelVMaterial* m_pTitlePanel = nullptr;
    CZelVMaterial* m_pDominoIcon = nullptr;
    CZelVMaterial* m_pCompletedStamp = nullptr;
    CTxoLevelSelectBox* m_pChosenBox = nullptr;
    VTriple m_StartEye{0.0f, 0.0f, 0.0f};
    float m_fFlyTimeLeft = 0.0f;
    float m_fFlyTime = 1.0f;
    CTxoButtonWnd* m_pRevealAllButton = nullptr;
    int m_bMusicPending = 0;
    int m_bRevealAll = 0;
    CTxoLevelSelectBox* m_pBoxes[kBoxCount] = {};
};
