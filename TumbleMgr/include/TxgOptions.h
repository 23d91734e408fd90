// The options screen ("Options"): four pages (Game, Controls, Video, Audio) behind tab buttons, a
// description line showing the help of the widget under the cursor, and OK / Cancel.
//
// Screens open it with Retire("Options", integer 0, mode 1), which parks them; OK and Cancel go
// back to the parked screen. Video changes need the engine started again: from the main menu the
// screen ends the main loop with a reset at once, elsewhere it tells the player to restart.
#pragma once

#include "TxgBase.h"
#include "zelArray.h"

class CTxoButtonWnd;
class CTxoOptionsPage;
class CTxoStaticWnd;
class CZelVMaterial;

// Game commands of the options screen's buttons.
constexpr ZELLONG TXG_OPTIONS_CMD_OK = 39;
constexpr ZELLONG TXG_OPTIONS_CMD_CANCEL = 40;
constexpr ZELLONG TXG_OPTIONS_CMD_GAME = 74;
constexpr ZELLONG TXG_OPTIONS_CMD_CONTROLS = 64;
constexpr ZELLONG TXG_OPTIONS_CMD_VIDEO = 38;
constexpr ZELLONG TXG_OPTIONS_CMD_AUDIO = 72;

class TX_API CTxgOptions : public CTxgBase
{
public:
    CTxgOptions();
    ~CTxgOptions() override;

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    // Escape is Cancel while no message box is up and the console is closed.
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;

    // Hides the current page and shows page index (0 Game, 1 Controls, 2 Video, 3 Audio).
    void ShowPage(int index);

    int GetPageCount() const { return int(m_Pages.GetSize()); }
    // The page at index, or null; the screen replaces pages only in tests.
    CTxoOptionsPage* GetPage(int index) const;
    void SetPage(int index, CTxoOptionsPage* page);
    int GetCurrentPage() const { return m_nCurrentPage; }
    int IsRestartNeeded() const { return m_bRestartNeeded; }
    CZelGameModule* GetPreviousScreen() const { return m_pPreviousScreen; }
    CTxoStaticWnd* GetDescriptionLine() const { return m_pDescription; }
    CZelVMaterial* GetBackground() const { return m_pBackground; }

private:
    void CreateWidgets();
    void OnOK();
    void OnCancel();

    CZelVMaterial* m_pBackground = nullptr;
    T_ZELArray<CTxoOptionsPage*> m_Pages;
    int m_nCurrentPage = -1;
    int m_bRestartNeeded = 0;
    CZelGameModule* m_pPreviousScreen = nullptr;
    CTxoStaticWnd* m_pDescription = nullptr;
    int m_bCreated = 0;
};
