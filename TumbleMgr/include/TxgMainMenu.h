// The main menu ("MainMenu"): the first screen of a normal start and the home of the menu room.
//
// The menu room is a small level ("mainmenu.set" in the data folder) loaded on the first
// activation and kept for the run; its checkpoints are the camera's viewpoints, keyed by letter.
// Over it the screen shows the "MainMenu" Lua menu, the room's parrots, the unlock items the
// player earned, the saved-game picker and, when a newer version was published, a pulsing update
// icon. The menu's command words switch to the loader (new game, tutorial, continue), park the
// menu for the load-game, custom-puzzle, options, bug-report, credits and achievements screens,
// or end the game.
//
// The achievements, credits, level-select and picker screens find this screen by name and borrow
// its camera, checkpoint manager, picker and room update (UpdateRoom, ZoomToCheckpoint).
//
// Threads: the update check runs once per run on its own thread (CheckForUpdates); it touches
// only its own XML document, the user configuration and the update flag (written once by the
// thread, read each frame). Destroy waits for it. Everything else is on the main thread.
#pragma once

#include <atomic>

#include "TxgBase.h"
#include "TxoCheckpointMgr.h"
#include "TxoSavePicker.h"

class CTxCheckpoint;
class CZELThread;
class CZelVMaterial;

// The menu entry id and text of "Continue", inserted at the top of the menu when a saved game exists.
constexpr ZELDWORD TXG_MAINMENU_CONTINUE_ID = 10;
// Where the update check looks on the update host, and the setting naming the host.
extern TX_API const char* const kTxUpdateFilePath;    // "/updates/tumblixdemo/version.xml"
extern TX_API const char* const kTxUpdateHostKey;     // "UpdateHost" in section "Game"
extern TX_API const char* const kTxUpdateHostDefault; // empty: no host, no check

// The update file's address: the "UpdateHost" value of the user configuration's "Game" section
// (scheme and host, optionally a port; trailing "/" dropped) followed by the file's path; empty
// while no host is set.
TX_API CZelString TxGetUpdateFileUrl();
// The published version text of an update document (the text of the node after the XML
// declaration, at most 512 characters); false when the document did not load or has no such
// node.
TX_API bool TxReadPublishedVersion(const char* url, CZelString& out);

class TX_API CTxgMainMenu : public CTxgBase, public ITxoSavePickerScreen
{
public:
    CTxgMainMenu();
    ~CTxgMainMenu() override;

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void RenderDominoSet(CTxBasicDominoSet* set) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnMouseMove(int x, int y) override;
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void* userData) override;

    // ---- what the other menu-room screens borrow ----
    // The camera to the room's checkpoint with that key over seconds (0: at once); nothing without
    // a room or without such a checkpoint.
    void ZoomToCheckpoint(int key, float seconds);
    void ZoomToCheckpointObject(CTxCheckpoint* checkpoint, float seconds);
    // One step of the room: checkpoint manager, picker, camera, the update icon's clock and the
    // room's parrots. The menu and its music start only while this screen is the active one.
    void UpdateRoom(CZelGameFrameParam* frame);
    CTxBasicDominoSet* GetRoomSet() const { return m_pRoomSet; }
    CTxoCheckpointMgr* GetCheckpointMgr() { return &m_CheckpointMgr; }
    CTxoMainMenuLoadUI* GetPicker() { return &m_Picker; }
    void RefreshSavedGames();
    void SetNewSaveThumbnail(CZelVMaterial* material);
    int GetSavedGameCount() const { return m_Picker.GetEntryCount(); }
    int GetHoveredSavedGame() const { return m_Picker.GetHoveredEntry(); }
    CZelString GetSavedGameFile(int index) const { return m_Picker.GetEntryPath(index); }
    CZelString GetSavedGameTitle(int index) const { return m_Picker.GetEntryLabel(index); }
    void EnableSavedGameHover(int enable);
    void SetSavedGameMode(int mode) { m_Picker.SetViewMode(mode); }

    // ---- the saved-game picker's questions ----
    CTxgBase* GetPickerBase() override { return this; }
    int IsCameraAtCheckpoint(int key) override;
    void ZoomToCheckpoint(int key, int time) override { ZoomToCheckpoint(key, float(time)); }

    // ---- the update check ----
    // The thread's procedure: fetches the published version and compares it with the last one
    // seen ("LastUpdateDetected", by default the program's own version); a differing text flags
    // the update and is stored. Any failure changes nothing.
    void CheckForUpdates();
    int IsUpdateAvailable() const { return m_bUpdateAvailable.load(); }
    // 1 while an update is flagged and the pixel position lies in [-0.95, -0.55] on both axes.
    int IsUpdateIconHit(int x, int y);
    float GetUpdateIconTime() const { return m_fUpdateIconTime; }
    CZELThread* GetUpdateThread() const { return m_pUpdateThread; }
    // 1 once a click on the update icon asked for the updater at shutdown.
    int IsUpdaterRequested() const { return m_bUpdaterRequested; }
    int IsMusicPending() const { return m_bMusicPending; }

private:
    void LoadRoom();
    void PrepareParrots();
    void RebuildMenus();
    void RenderUnlockItems();
    void RenderUpdateIcon();
    // The cursor lies on the update icon (no check of the flag).
    int IsCursorOnUpdateIcon(int x, int y);
    static ZELDWORD UpdateThreadProc(void* data);

    int m_bMusicPending = 0;
    CTxBasicDominoSet* m_pRoomSet = nullptr;
    CZelVMaterial* m_pUpdateIconMaterial = nullptr;
    CZELThread* m_pUpdateThread = nullptr;
    std::atomic<int> m_bUpdateAvailable{0};
    float m_fUpdateIconTime = 0.0f;
    int m_bUpdaterRequested = 0;
    CTxoCheckpointMgr m_CheckpointMgr;
    CTxoMainMenuLoadUI m_Picker;
};
