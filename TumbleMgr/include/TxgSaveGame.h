// The save screen ("SaveGame"): writes the current game to a saved-game file. It shows the saved
// games on the main menu room's board with a "New Entry" card carrying a 128x128 picture of the
// game being saved (made on the first frame). The player picks the new card or a save to
// overwrite, confirms a description, and the save engine writes the file on its own thread; the
// delete button turns the next pick into a deletion. The screen that opens it parks itself and
// passes its own address (a raw-data value), or none when there is no level to save (only the
// profile is then written); the screen always leaves to the parked screen. Main thread only.
#pragma once

#include "TxSaveEngine.h"
#include "TxgBase.h"
#include "TxoSavePicker.h"

class CTxoButtonWnd;
class CTxoStaticWnd;
class CZelVMaterial;

// The save screen's own game commands (the prompt, message-box and save-result commands are the
// screen base's and the save engine's).
constexpr ZELLONG TXG_CMD_SAVE_CANCEL = 66;
constexpr ZELLONG TXG_CMD_SAVE_DELETE = 82;

class TX_API CTxgSaveGame : public CTxgBase, public ITxoSavePickerScreen
{
public:
    static constexpr const char* kNewSavePrompt = "Please enter a description for this new save game";
    static constexpr const char* kOverwritePrompt =
        "This save game will be overwritten.\nPlease confirm that the description is correct.";

    CTxgSaveGame();

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void RenderCursor() override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;

    // ---- the picker's screen: the camera moves are the main menu's ----
    CTxgBase* GetPickerBase() override { return this; }
    int IsCameraAtCheckpoint(int key) override;
    void ZoomToCheckpoint(int key, int time) override;

    void SetDeleteMode(int on);
    // The file name shown when asking to delete: the part after the last separator.
    static CZelString DisplayFileName(const CZelString& path);

    // State the tests read.
    int GetDeleteMode() const { return m_bDeleteMode; }
    int IsThumbnailPending() const { return m_bThumbnailPending; }
    CZelVMaterial* GetThumbnail() const { return m_pThumbnail; }
    const CZelString& GetTargetFile() const { return m_strTargetFile; }
    const CZelString& GetPickedEntry() const { return m_strPicked; }
    CTxoWnd* GetSavingWnd() const { return m_pSavingWnd; }
    CTxoStaticWnd* GetStatusLine() const { return m_pStatusLine; }
    CTxoButtonWnd* GetDeleteButton() const { return m_pDeleteButton; }
    CTxoSaveEngine* GetSaveEngine() { return &m_SaveEngine; }
    CTxoMainMenuLoadUI* GetPicker() { return &m_Picker; }
    CTxgBase* GetSavedScreen() const { return m_pSavedScreen; }
    CTxBasicDominoSet* GetSavedSet() const { return m_pSavedSet; }

protected:
    // Draws the saved view twice, reads the frame and scales it to the picture of the new card.
    void MakeThumbnail();
    // Draws the view the save is taken of into the back buffer; the caller presents it.
    void RenderSavedView();
    void PresentFrame();
    void Leave();
    void RequestSave(const CZelString& description);
    void RefreshHover();

private:
    CTxgBase* m_pMainMenu = nullptr;
    ITxoSavePickerScreen* m_pMenuPicker = nullptr; // the main menu's camera moves, when it offers them
    CTxgBase* m_pSavedScreen = nullptr;
    CZelGameModule* m_pPrevious = nullptr;
    CZelString m_strPrevious;
    CTxoStaticWnd* m_pStatusLine = nullptr;
    CZelVMaterial* m_pTitlePanel = nullptr;
    CZelVMaterial* m_pDeleteIcon = nullptr;
    int m_bThumbnailPending = 0;
    CZelVMaterial* m_pThumbnail = nullptr;
    CZelString m_strPicked;
    CTxoWnd* m_pSavingWnd = nullptr;
    CZelString m_strTargetFile;
    CTxBasicDominoSet* m_pSavedSet = nullptr;
    CTxoSaveEngine m_SaveEngine;
    CTxoButtonWnd* m_pDeleteButton = nullptr;
    int m_bDeleteMode = 0;
    CTxoMainMenuLoadUI m_Picker;
};
