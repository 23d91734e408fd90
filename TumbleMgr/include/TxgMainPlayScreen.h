// The main play screen ("MainPlay"): the player plays one loaded level on it. It takes the level
// from the screen before it (the hand-over record of the screen base), runs the level's
// simulation every frame, draws the world with the heads-up display, the toy box, the hand, the
// help bubbles and the interface animations over it, and turns the pointer and the keys into
// clicks on the level's objects, camera moves and game commands. A finished puzzle goes to
// "WinGame" or "LoseGame".
//
// The screen is a screen base (what the game engine registers and drives) and the core's play
// screen (CTxgMainPlay, what the level and its scripts find by the name "MainPlay"); the second
// game-module part of the latter is never registered. Register it with AsModule. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "TxGameCmdPayload.h"
#include "TxSaveEngine.h"
#include "TxgBase.h"
#include "TxgMainPlay.h"
#include "TxoAnimation.h"
#include "TxoCheckpointMgr.h"
#include "TxoControlsHelp.h"
#include "TxoHelpBubble.h"
#include "TxoHudHooks.h"
#include "TxoToyBox.h"
#include "TxoUI.h"
#include "TxoUserAction.h"
#include "zelArray.h"
#include "zelVFindPoly.h"

class CTxCheckpoint;
class CTxDominoCommandTarget;
class CTxgMainPlayScreen;
class CTxoPlayerProfile;
class CTxoSummaryWnd;
class CTxoPuzzleObjectsWnd;
class CTxoControlsWnd;
class CTxoToolTipWnd;
class CTxoWnd;
class CZelVMaterial;

// Game commands of the pointer (a release posts the negated command).
constexpr ZELLONG TXG_CMD_PRIMARY_BTN = 18;
constexpr ZELLONG TXG_CMD_SECONDARY_BTN = 19;
constexpr ZELLONG TXG_CMD_MIDDLE_BTN = 20;
constexpr ZELLONG TXG_CMD_ZOOM_IN_STEP = 15;
constexpr ZELLONG TXG_CMD_ZOOM_OUT_STEP = 16;
constexpr ZELLONG TXG_CMD_BUY_CLUE = 79;
// Script commands are posted above the built-in ones; the Lua hooks see every command less this.
constexpr ZELLONG TXG_SCRIPT_CMD_BASE = 0x8000;
// The file of the test mode's saved state, in the user's temporary folder.
constexpr const char* TXG_TEST_STATE_FILE = "txtestsave.txs";
// The title of the saved game written before the first push.
constexpr const char* TXG_AUTO_SAVE_TITLE = "Auto-Save";

// What the cursor pick looks for: dominoes, world objects, trigger boxes, parrots, gear sockets.
constexpr std::uint32_t TXG_PICK_MASK = 0x1400203u;
// The level's drawing flags in main play (1 more with every domino shown).
constexpr int TXG_PLAY_RENDER_FLAGS = 0x60008E;

// What the clue view receives from main play (allocated by main play, freed by the clue view):
// main play, the hint parrot "Pimento", the hint to show.
struct TXGCLUERECORD
{
    CTxgMainPlayScreen* pMainPlay;
    CTxWorldObject* pParrot;
    CTxWorldObject* pHint;
};

// One zoom step: the camera centre before it.
struct ZoomStep
{
    float centre[3];
};

class TX_API CTxgMainPlayScreen : public CTxgBase,
                                  public CTxgMainPlay,
                                  public ITxoHudScreen,
                                  public ITxoToyBoxScreen,
                                  public ITxoUserActionScreen,
                                  public ITxoAnimationScreen,
                                  public ITxoSaveView
{
public:
    // Milliseconds of the tool-tip wait off an object, the pause on one (times the level's
    // speed multiplier), the camera's double click and the fade.
    static constexpr std::int64_t kToolTipDelay = 1000;
    static constexpr std::int64_t kObjectToolTipDelay = 1500;
    static constexpr std::int64_t kDoubleClickTime = 400;
    static constexpr std::int64_t kFadeTime = 1000;

    CTxgMainPlayScreen();
    ~CTxgMainPlayScreen() override;

    // The screen as the game engine holds it.
    CZelGameModule* AsModule() { return static_cast<CTxgBase*>(this); }

    // ---- counted and named through the screen base ----
    int AddRef() override { return CTxgBase::AddRef(); }
    int Release() override { return CTxgBase::Release(); }
    int GetRefCount() const override { return CTxgBase::GetRefCount(); }
    using CTxgBase::operator new;
    using CTxgBase::operator delete;

    // ---- the game module ----
    void LoadDefaultInputMap() override;
    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void Retire(const CZelString& name, const CZelVariant& data, ERetireMode mode) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void OnCharUp(unsigned char c, EZelKeyboardState state) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseWheel(int value, int x, int y) override;
    void OnSize(int width, int height) override;
    // The screen's window at the point, the object tool tip left out: the tool tip only tells what
    // the pointer rests on and follows it about, so it never takes the pointer (a move onto the
    // place it covers still picks the world there, and the press after it reaches the world).
    CZelGameWnd* GetWindowUnderPos(int x, int y) override;
    // The pointer commands reach the button handlers; every other command goes to
    // ExecutePlayCmd.
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    // A pointer command (a press or a release) keeps the place where the pointer was when it was
    // posted, and the frame that takes it takes it there: on a slow frame the pointer has moved on
    // meanwhile (the click that keeps a turn, then the pointer away; a press, then the drag). The
    // pointer commands are posted on the main thread, by the input handlers.
    void PostGameCmd(ZELLONG cmd, const void* data, ZELDWORD size, float value) override;
    void FlushGameCmdQueue() override;
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void* userData) override;

    // ---- the screen base ----
    void RenderPosition() override;
    void RenderDominoSet(CTxBasicDominoSet* set) override;
    void UpdateCursorType() override;

    // ---- the screen's own operations ----
    virtual void PutDownActiveToy();
    virtual int IsHighlighting();
    virtual void RenderStressTestStatus();
    virtual void RenderDominoIds();
    virtual void RenderHighlights();
    // left, bottom, right, top in window pixels: 0 only when wholly outside the render area.
    virtual int IsRectOnScreen(float left, float bottom, float right, float top);
    virtual void RenderObjectHighlight(CTxWorldObject* object);
    virtual void OnPrimaryBtnDown(CTxWorldObject* object, const VTriple& hit);
    virtual void OnPrimaryBtnUp(CTxWorldObject* object, const VTriple& hit);
    virtual void OnSecondaryBtnDown(CTxWorldObject* object, const VTriple& hit);
    virtual void OnSecondaryBtnUp(CTxWorldObject* object, const VTriple& hit);
    virtual void OnMiddleBtnDown(CTxWorldObject* object, const VTriple& hit);
    virtual void OnMiddleBtnUp(CTxWorldObject* object, const VTriple& hit);
    virtual int IsPointInTextBubble(int x, int y);
    virtual int CanDismissTextBubble();
    virtual CTxWorldObject* GetHoveredObject(VTriple* point = nullptr);
    virtual int HasHoveredObject() { return m_pHovered != nullptr ? 1 : 0; }
    virtual ZelFindPolyResult& GetPickResult() { return m_PickResult; }
    virtual int IsPointerBusy();
    virtual void ShowObjectToolTip();
    virtual void CheckStressTestPass();
    virtual void FrameStep(CZelGameFrameParam* frame, CTxBasicDominoSet* set);
    virtual void StartFade(int target);
    virtual void UpdateFade(CZelGameFrameParam* frame);
    virtual void EndFade();
    virtual void UpdateAudioListener(CTxBasicDominoSet* set);
    // The game commands of play (moves, zoom steps, checkpoints, help, the topple): the local
    // player's built-in commands and releases, then what every player's commands do. Inside
    // OnGameCmd it works on that command's payload and player; called alone, on a payload read
    // from the data, as the local player.
    virtual void ExecutePlayCmd(ZELLONG cmd, void* data, ZELDWORD size);
    // Delivers a command to the objects and groups of the payload: their Lua pre-hooks, their own
    // handling, their Lua post-hooks, then the circuit and laser paths are recalculated.
    virtual void ExecuteGameCmd(ZELLONG player, ZELLONG cmd, CTxoGameCmdPayload& payload);
    void DismissAllTextBubbles() override;
    virtual void FocusFirstDomino();
    virtual int HasUIAnimation(CTxWorldObject* object);
    virtual CTxWorldObjectGroup* GetUserActionGroup();
    // Starts the topple of the domino in the direction: through the topple view when the game
    // and the level allow it (never in the stress test), else by pushing the domino at once.
    virtual void BeginAutoToppleCamera(CTxWorldObject* domino, const VTriple& direction);
    // The push of commands 23 and 24: an auto-save first when one is due, the topple after it.
    virtual void ToppleGate(CTxWorldObject* domino, const VTriple& direction);
    // 1 when an auto-save was started (input blocked until command 51), else 0.
    virtual int TryAutoSave();
    // step -1, 0 or +1 through the visible checkpoints (the current one counts even when hidden).
    virtual void StepCheckpoint(int step);
    virtual void ZoomInStep();
    virtual void ZoomOutStep();
    // Queues a help bubble; inside the bars when they are shown. time in ms, 0 for no time-out.
    virtual void ShowTextBubble(long id, EHelpBubbleStyle style, int dismissable, const CZelString& text,
                                const TxRect& rect, std::uint32_t time);
    // Test mode: saves the state to the test state file / reloads it through the loader (1 when
    // test mode is on).
    virtual void SaveTestState();
    virtual int LoadTestState();
    // The file an auto-save writes: the profile's own saved game when that is an auto-save, else
    // empty (a new file).
    static CZelString ChooseAutoSaveTarget(CTxoPlayerProfile* profile);
    virtual int HasJournalEntry(int /*entry*/) { return 0; }
    virtual CTxCheckpoint* GetCurrentCheckpoint() { return m_Checkpoints.GetCurrentCheckpoint(); }

    // result 0 lost, 1 won (see the class comment of CTxgMainPlay).
    void OnGameEnded(int result) override;
    // Reloads the named level through the loader; this level is kept until the next activation.
    void RestartFromLoader(const CZelString& fileName);
    CTxoToolTipWnd* GetToolTipWnd() const { return m_pToolTipWnd; }
    void ShowSummary(int show);
    int IsSummaryShown() const;
    void SetObjectTouched() { m_bObjectTouched = 1; }
    // A written save holds every change: nothing is left to lose.
    void ClearObjectTouched() { m_bObjectTouched = 0; }
    void ResetHoverTimer();
    void UpdateHoverToolTip();

    // ---- what the core asks of the play screen ----
    void DismissObjectUIAnimations(CTxWorldObject* object) override { m_Animations.DismissForObject(object); }
    void* GetUI() override { return &m_UI; }
    void* GetToyBox() override { return &m_ToyBox; }
    void* GetUserAction() override { return &m_UserAction; }
    void HideToolTip() override { m_UI.HideToolTip(); }
    int IsStressTest() override { return m_nTestKind == 1 ? 1 : 0; }
    void PopUpTextBubble(ZELDWORD id, int style, float value, const char* text, const VRectangle& area,
                         float duration) override;
    void DismissVisibleTextBubble() override { m_Bubbles.DismissVisibleBubble(); }
    void AddObjectUIAnimation(ZELDWORD id, int type, CTxWorldObject* object, const float matrix[16]) override;
    void AddGroupUIAnimation(ZELDWORD id, int type, CTxWorldObjectGroup* group, const float matrix[16]) override;
    void DismissUIAnimation(ZELDWORD id) override { m_Animations.Dismiss(long(id)); }
    void DismissAllUIAnimations() override { m_Animations.DismissAll(); }
    // A script's command: its payload (the level's) flattened and posted to this screen.
    void PostPayloadGameCmd(long command, void* payload) override;
    void JumpToCheckpoint(CTxWorldObject* point, float duration) override;
    void ResetZoomSteps() override;

    // ---- what the heads-up display, the toy box, the hand and the animations ask ----
    ITxoHudToolTip* GetHudToolTip() override;
    ITxoHudCheckpoints* GetHudCheckpoints() override { return &m_Checkpoints; }
    int HasJournal() override { return 0; }
    void RenderToyBoxPane() override { m_ToyBox.Render(); }
    void GetToyBoxCursor(float& x, float& y) override { GetCursorViewport(x, y); }
    int GetToyBoxHit(VTriple& point, const float*& plane, CZelString& objectName) override;
    long GetToyBoxUserAction() override { return m_UserAction.GetAction(); }
    CTxWorldObject* GetToyBoxMovedObject() override;
    void PostToyBoxCmd(long command, CTxoGameCmdPayload& payload) override { PostPayloadGameCmd(command, payload); }
    CZelReallocMemMgr* GetToyBoxCmdMemory() override { return GetGameCmdMemMgr(); }
    void ShowToyBoxTip(const CZelString& text, float x1, float y1, float x2, float y2) override
    {
        m_UI.ShowTextToolTip(x1, y1, x2, y2, text);
    }
    int GetToyBoxTutorialStep() override { return m_UI.GetTutorialStep(); }
    void GetCursorViewport(float& x, float& y) override;
    int GetHoveredSurface(VTriple& point, Plane4& plane, CZelString& name) override;
    void PostPayloadGameCmd(long command, CTxoGameCmdPayload& payload) override
    {
        CTxgBase::PostPayloadGameCmd(command, payload);
    }
    VTriple GetCameraEye() override { return m_Camera.GetEye(); }
    int IsToyBoxReturnTarget() override { return m_ToyBox.IsReturnTarget(); }
    CTxCamera* GetAnimationCamera() override { return &m_Camera; }
    CTxWorldObjectGroup* GetHandGroup() override { return m_UserAction.IsActive() ? m_UserAction.GetGroup() : nullptr; }

    // ---- state other screens and the tests read ----
    CTxoUI* GetHud() { return &m_UI; }
    CTxoToyBox* GetToyBoxObject() { return &m_ToyBox; }
    CTxoUserAction* GetUserActionObject() { return &m_UserAction; }
    CTxoHelpBubbleMgr* GetHelpBubbleMgr() { return &m_Bubbles; }
    CTxoCheckpointMgr* GetCheckpointMgr() { return &m_Checkpoints; }
    CTxoUIAnimationMgr* GetAnimationMgr() { return &m_Animations; }
    CTxoSaveEngine* GetSaveEngine() { return &m_SaveEngine; }
    CTxBasicDominoSet* GetKeptDominoSet() const override { return m_pKeptSet; }
    std::int64_t GetActivateTime() const { return m_nActivateTime; }
    std::int64_t GetDeactivateTime() const { return m_nDeactivateTime; }
    int GetZoomLevel() const { return m_nZoomLevel; }
    void SetZoomLevel(int level) { m_nZoomLevel = level < -4 ? -4 : (level > 4 ? 4 : level); }
    T_ZELArray<ZoomStep>& GetZoomSteps() { return m_ZoomSteps; }
    CTxoSummaryWnd* GetSummaryWnd() const { return m_pSummaryWnd; }
    CTxoPuzzleObjectsWnd* GetPuzzleObjectsWnd() const { return m_pObjectsWnd; }
    CTxoControlsWnd* GetControlsWnd() const { return m_pControlsWnd; }
    // The situation the control help speaks of: the hand's action, a toy out of the toy box, or
    // what a click under the pointer would do.
    ETxoControlsSituation GetControlsSituation();
    CTxoControlsHelp* GetControlsHelp() { return &m_ControlsHelp; }
    CTxoWnd* GetAutoSaveWnd() const { return m_pAutoSaveWnd; }
    CZelVMaterial* GetSparkleMaterial() const { return m_pSparkle; }
    int GetHighlightToggle() const { return m_bHighlightToggle; }
    void SetHighlightToggle(int on) { m_bHighlightToggle = on != 0 ? 1 : 0; }
    int IsInputBlocked() const { return m_bInputBlocked; }
    void SetInputBlocked(int blocked) { m_bInputBlocked = blocked != 0 ? 1 : 0; }
    int IsToppled() const { return m_bToppled; }
    int IsObjectTouched() const { return m_bObjectTouched; }
    int IsActivated() const { return m_bActivated; }
    // The screen it parked for keeps stepping and drawing it (the clue view): those frames are
    // no return, so they run no parked activation.
    void KeepRunningWhileParked() { m_bParked = 0; }
    int IsReloading() const { return m_bReloading; }
    int GetEndSimulationOnDeactivate() const { return m_bEndSimulationOnDeactivate; }
    int IsFading() const { return m_bFading; }
    std::int64_t GetFadeRemaining() const { return m_nFadeRemaining; }
    int GetFadeTarget() const { return m_nFadeTarget; }
    int IsHoverPointValid() const { return m_bHoverPointValid; }
    std::uint64_t GetHoverDeadline() const { return m_nHoverDeadline; }
    int IsHoverPending() const { return m_bHoverPending; }
    int GetCursorType() const { return m_nCursorType; }
    void GetCursorOffset(float& x, float& y) const
    {
        x = m_CursorOffset[0];
        y = m_CursorOffset[1];
    }
    int IsSecondaryHeld() const { return m_bSecondaryHeld; }
    int IsMiddleHeld() const { return m_bMiddleHeld; }
    int IsUserActionPressed() const { return m_bUserActionPressed; }
    CTxWorldObject* GetHintTokenQuestion() const { return m_pHintQuestion; }
    void SetHintTokenQuestion(CTxWorldObject* object) { m_pHintQuestion = object; }
    int GetShowAllDominoes() const { return m_bShowAllDominoes; }
    void SetShowAllDominoes(int on) { m_bShowAllDominoes = on != 0 ? 1 : 0; }
    // Test mode: 0 off, else 1 + the kind (0 manual, 1 stress test).
    int IsTestMode() const { return m_bTestMode; }
    void SetTestMode(int on, int kind)
    {
        m_bTestMode = on != 0 ? 1 : 0;
        m_nTestKind = kind;
    }
    int IsStressPassWon() const { return m_bPassWon; }
    int GetTestKind() const { return m_nTestKind; }
    int GetPassCount() const { return m_nPassCount; }
    int IsToppleRemembered() const { return m_bToppleRemembered; }
    int IsAutoSaved() const { return m_bAutoSaved; }
    CTxWorldObject* GetPendingTopple() const { return m_bTopplePending ? m_pPendingDomino : nullptr; }

    // ---- the picture of a saved game ----
    int GetRenderWidth() override { return CTxgBase::GetRenderWidth(); }
    int GetRenderHeight() override { return CTxgBase::GetRenderHeight(); }
    CZelVContext* GetVideoContext() override;
    void RenderSaveView(CTxBasicDominoSet* level) override;

protected:
    // The clock of the hover timers (zelGetTimeElapsed); tests step their own.
    virtual std::uint64_t ElapsedTime();
    // The engine's total time in milliseconds (0 without an engine); tests step their own.
    virtual std::int64_t TotalTime();
    // The full activation (a parked screen coming back skips it).
    void FullActivate(CZelGameActivateParam* param);
    void ChooseStartCheckpoint();
    void EndPlaySimulation();
    void ReadCameraSettings();
    // The hovered object when it takes clicks (not view-only), else null.
    CTxWorldObject* ClickableHovered() const;
    int IsClickable();
    void PickUnderCursor();
    // What lies under the pointer found again with the camera and the level as they are now, as a
    // move there would (nothing while a window of the screen has the pointer). A press waits in the
    // command queue until the next frame's step: meanwhile the camera may have flown under a
    // pointer at rest, and the pick of the pointer's last move would be another's.
    void RefreshPointer();
    void RenderSparkle();
    void RenderGroupOrObject(CTxWorldObject* object, int skipDominoes, int skipTriggers);
    // The pulsing glow around every interactive domino, or only the one given; now in
    // milliseconds.
    void RenderDominoGlow(double now, CTxWorldObject* only);
    void NotifyBtnDown(CTxWorldObject* object, int command, const VDouble& device, const VTriple& hit);
    void NotifyBtnUp(CTxWorldObject* object, int command, const VDouble& device, const VTriple& hit);
    VDouble CursorDevice();
    // The pointer in window pixels: where the pointer command being taken was posted, else where
    // the pointer is now.
    int PointerX();
    int PointerY();
    // The local player's built-in commands and releases.
    void ExecuteLocalCmd(ZELLONG cmd, CTxoGameCmdPayload& payload);
    // Command 51: the save has ended.
    void OnSaveFinished(const void* data, CTxoGameCmdPayload& payload);
    // Commands 58, 78, 79: the hint tokens and the clues.
    void OfferHintToken();
    void ShowClue(int buy);
    // Calls the named Lua hook of the owner (its script prefix plus the name) in the level state
    // with self pushed by push, the command less TXG_SCRIPT_CMD_BASE and the payload.
    template <class Push>
    void CallLuaHook(const void* owner, const char* hook, Push push, ZELLONG cmd, CTxoGameCmdPayload& payload);
    void CallSetHook(const char* hook, ZELLONG cmd, CTxoGameCmdPayload& payload);
    void DrainReleaseQueue();
    // 1 when the player is this machine's player.
    int IsLocalPlayer(ZELLONG player);
    // Retires with the base's set cleared around the call (the next screen receives no set).
    void RetireWithoutSet(const char* name, const CZelVariant& data, ERetireMode mode);
    void ReadShowDominoes();

    // Owned parts, in their order of construction.
    T_ZELArray<CTxObject*> m_ReleaseQueue;
    T_ZELArray<ZoomStep> m_ZoomSteps;
    ZelFindPolyResult m_PickResult;
    CTxoUI m_UI;
    CTxoToyBox m_ToyBox;
    CTxoHelpBubbleMgr m_Bubbles;
    CTxoCheckpointMgr m_Checkpoints;
    CTxoUIAnimationMgr m_Animations;
    CTxoUserAction m_UserAction;
    CTxoControlsHelp m_ControlsHelp;
    CTxoSaveEngine m_SaveEngine;
    // The payload of the command being handled (its own memory: posts made while it is handled
    // never move it), with its player.
    CZelReallocMemMgr m_CmdMemory;
    CTxoGameCmdPayload* m_pCmdPayload = nullptr;
    ZELLONG m_nCmdPlayer = 0;

    // Windows (owned by the window list).
    CTxoSummaryWnd* m_pSummaryWnd = nullptr;
    CTxoPuzzleObjectsWnd* m_pObjectsWnd = nullptr;
    CTxoControlsWnd* m_pControlsWnd = nullptr;
    CTxoToolTipWnd* m_pToolTipWnd = nullptr;
    CTxoWnd* m_pAutoSaveWnd = nullptr;

    CZelVMaterial* m_pSparkle = nullptr;
    void* m_pScripting = nullptr;

    CTxWorldObject* m_pHovered = nullptr;
    VTriple m_HoverPoint{0, 0, 0};
    int m_bHoverPointValid = 0;
    Plane4 m_HoverPlane{};
    int m_bHoverPlaneValid = 0;
    int m_bHighlightToggle = 0;
    CTxWorldObject* m_pHintQuestion = nullptr;
    std::int64_t m_nToolTipDelay = kToolTipDelay;
    std::uint64_t m_nHoverDeadline = 0;
    int m_bHoverPending = 0;
    int m_bInputBlocked = 0;
    int m_bToppled = 0;
    int m_bAutoSaved = 0;
    int m_bObjectTouched = 0;
    int m_bTopplePending = 0;
    CTxWorldObject* m_pPendingDomino = nullptr;
    VTriple m_PendingDirection{0, 0, 0};
    std::int64_t m_nFadeRemaining = 0;
    int m_nFadeTarget = 0;
    int m_bFading = 0;
    int m_bActivated = 0;
    int m_bParked = 0; // retired with the park mode, not yet back
    int m_bEndSimulationOnDeactivate = 0;
    int m_bReloading = 0;
    CTxBasicDominoSet* m_pKeptSet = nullptr;
    int m_bShowAllDominoes = 0;

    int m_PrimaryPress[2] = {0, 0};
    VDouble m_PrimaryDevice{0, 0};
    int m_bUserActionPressed = 0;
    std::int64_t m_nLastCameraClick = 0;
    int m_bCameraClicked = 0;
    int m_SecondaryPress[2] = {0, 0};
    VDouble m_SecondaryDevice{0, 0};
    VTriple m_SecondaryHit{0, 0, 0};
    int m_bSecondaryHeld = 0;
    int m_bMiddleHeld = 0;
    int m_nCursorType = 0;
    float m_CursorOffset[2] = {0, 0};

    int m_nZoomLevel = 0;
    std::int64_t m_nActivateTime = 0;
    std::int64_t m_nDeactivateTime = 0;

    int m_bTestMode = 0;
    int m_nTestKind = 0;
    int m_nPassCount = 0;
    int m_bPassWon = 0;
    int m_bToppleRemembered = 0;
    std::int32_t m_nToppleDomino = 0;
    VTriple m_ToppleDirection{0, 0, 0};

private:
    // Where the pointer was as each pointer command still in the queue was posted, oldest first.
    struct PostedPointer
    {
        ZELLONG cmd;
        int x;
        int y;
    };
    T_ZELArray<PostedPointer> m_PostedPointers;
    // The place of the pointer command being taken.
    int m_bTakingPointer = 0;
    int m_TakenPointer[2] = {0, 0};
    static int IsPointerCmd(ZELLONG cmd);
    // Takes the place posted with the command (the oldest kept, when it was posted with this
    // command), for the command's handling; false when none was kept.
    bool TakePostedPointer(ZELLONG cmd, int& x, int& y);

    // Installed as the dominoes' command target from Init to Destroy; the target before it comes
    // back afterwards.
    class DominoClicks;
    void RemoveDominoClicks();
    std::unique_ptr<DominoClicks> m_pDominoClicks;
    CTxDominoCommandTarget* m_pPreviousDominoTarget = nullptr;
};
