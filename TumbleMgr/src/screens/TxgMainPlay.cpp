// The main play screen: life cycle, the frame step, the drawing, the fades and the end of play.
#include "TxgMainPlayScreen.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxParrot.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSoundClipMgr.h"
#include "TxUnlockItem.h"
#include "TxVideoModule.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldTypes.h"
#include "TxoControls.h"
#include "TxoInfoWnd.h"
#include "TxoToolTip.h"
#include "TxoWnd.h"
#include "zelConfig.h"
#include "zelFile.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelPlayer.h"
#include "zelTime.h"
#include "zelVContext.h"
#include "zelVMaterial.h"

namespace
{

// Resource number and type of the sparkle bitmap that Init loads through LoadResourceMaterial.
constexpr std::uint32_t kSparkleResource = 190;
constexpr std::uint32_t kBitmapResourceType = 2;
// The two hint masks pick object kinds in GetFirstObject: FullActivate resets the parrots it finds
// with the first and shows the parrot button when the second finds at least one object.
constexpr std::uint32_t kHintParrot = 0x400000u;
constexpr std::uint32_t kHintHint = 0x800000u;
// The checkpoint key that ChooseStartCheckpoint looks for before it tries 'A'.
constexpr unsigned char kOverheadKey = 255;

// Scales ambient, diffuse and specular light alike, with alpha kept at 1: 0 is black, 0.5 half
// brightness, 1 the normal picture. The fades and the dimming both work through it, so whichever
// call comes last decides the brightness.
void SetGlobalFactors(CZelVContext* context, float f)
{
    // EndFade passes gfxGetContext() unchecked, so a null context has to be accepted here.
    if (context == nullptr)
        return;
    const Color4 c{f, f, f, 1.0f};
    context->SetGlobalAmbientFactor(c);
    context->SetGlobalDiffuseFactor(c);
    context->SetGlobalSpecularFactor(c);
}

} // namespace

// The dominoes' clicks and pushes: a click posts its push to this screen, and a script's push
// goes through the screen's commands while it is the active screen.
class CTxgMainPlayScreen::DominoClicks final : public CTxDominoCommandTarget
{
public:
    // Holds a plain pointer back to the screen. The screen owns this object through
    // m_pDominoClicks and unhooks it before letting it go.
    explicit DominoClicks(CTxgMainPlayScreen* screen) : m_pScreen(screen) {}
    int IsMainPlayPresent() override { return 1; }
    int IsMainPlayActive() override { return m_pScreen->CTxgBase::IsActive(); }
    void PostGameCmd(const TxDominoGameCmd& command) override
    {
        // The payload takes its memory from the screen's own command memory manager. The command
        // number travels twice: inside the domino command and as the number the payload is posted
        // under.
        CTxoGameCmdPayload payload(m_pScreen->GetGameCmdMemMgr());
        payload.AddDominoCommand(command);
        m_pScreen->PostPayloadGameCmd(command.command, payload);
    }

private:
    CTxgMainPlayScreen* m_pScreen;
};

CTxgMainPlayScreen::CTxgMainPlayScreen() : CTxgBase(CZelString("MainPlay")), CTxgMainPlay(CZelString("MainPlay"))
{
    // Command 37 opens whatever module is named here.
    CTxgBase::SetDefaultMenuModuleName(CZelString("PlayMenu"));
}

CTxgMainPlayScreen::~CTxgMainPlayScreen()
{
    // Destroy does this too. A second call finds m_pDominoClicks empty and returns, so either
    // order of tear-down works.
    RemoveDominoClicks();
    // Destroy leaves the kept set alone, so a set held since RestartFromLoader is let go here if
    // no Activate followed.
    if (m_pKeptSet != nullptr)
        m_pKeptSet->Release();
    m_pKeptSet = nullptr;
}

// The clock for the hover deadline and the sparkle. It is separate from TotalTime, which asks the
// engine and stamps activation and deactivation.
std::uint64_t CTxgMainPlayScreen::ElapsedTime()
{
    return zelGetTimeElapsed();
}

std::int64_t CTxgMainPlayScreen::TotalTime()
{
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    return engine != nullptr ? engine->GetTotalTime() : 0;
}

// ---- life cycle ----

void CTxgMainPlayScreen::RemoveDominoClicks()
{
    if (m_pDominoClicks == nullptr)
        return;
    // The earlier target is put back only while ours is still the installed one. If somebody else
    // has replaced it since, their target stays.
    if (TxGetDominoCommandTarget() == m_pDominoClicks.get())
        TxSetDominoCommandTarget(m_pPreviousDominoTarget);
    // Destroyed after it has been unhooked, so the global target is not left pointing at a deleted
    // object.
    m_pDominoClicks.reset();
    m_pPreviousDominoTarget = nullptr;
}

void CTxgMainPlayScreen::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    // A second Init must not hook in again: the previous target would then be this screen's own
    // object, and RemoveDominoClicks would restore a pointer to what it is about to delete.
    if (m_pDominoClicks == nullptr)
    {
        m_pDominoClicks = std::make_unique<DominoClicks>(this);
        m_pPreviousDominoTarget = TxSetDominoCommandTarget(m_pDominoClicks.get());
    }
    m_pScripting = TumbleMgr_GetScriptingModule();

    // The parts hold pointers to one another: the camera gets the checkpoints and bubbles, and the
    // checkpoints get the camera and the UI. They are members of this screen, so the addresses are
    // valid before the parts' own Init has run.
    m_Camera.Init(param, AsModule(), &m_Checkpoints, &m_Bubbles);
    m_Camera.SetAttitudeLockFlags(4);

    m_ToyBox.Init(param, AsModule());
    m_UI.Init(param, AsModule());
    m_Bubbles.Init(param, this);
    m_Checkpoints.Init(param, this, &m_Camera, &m_UI);
    m_Animations.Init(CTxgBase::GetGameEngine(), this);
    m_UserAction.Init(CTxgBase::GetGameEngine(), this);
    m_ControlsHelp.Init(CTxgBase::GetGameEngine());

    CZelGameModule* module = AsModule();
    // The windows are handed to the base with AddWindow and start hidden. The pointers kept here
    // serve to show, hide and fill them; Destroy clears them without deleting anything.
    m_pSummaryWnd = new CTxoSummaryWnd(VRectangle{-0.8f, 0.3f, 0.9f, 0.8f}, nullptr, module);
    CTxgBase::AddWindow(m_pSummaryWnd);
    m_pSummaryWnd->SetVisible(0);
    m_pObjectsWnd = new CTxoPuzzleObjectsWnd(VRectangle{-0.8f, -0.25f, 0.9f, 0.25f}, nullptr, module);
    CTxgBase::AddWindow(m_pObjectsWnd);
    m_pObjectsWnd->SetVisible(0);
    m_pControlsWnd = new CTxoControlsWnd(VRectangle{-0.65f, -0.75f, 0.9f, -0.3f}, nullptr, module);
    CTxgBase::AddWindow(m_pControlsWnd);
    m_pControlsWnd->SetVisible(0);
    m_pToolTipWnd = new CTxoToolTipWnd(VRectangle{0.0f, 0.0f, 1.0f, 1.0f}, nullptr, module);
    m_pToolTipWnd->CTxoWnd::SetVisible(0);
    CTxgBase::AddWindow(m_pToolTipWnd);
    m_pAutoSaveWnd = new CTxoWnd(VRectangle{-0.3f, -0.1f, 0.3f, 0.1f}, nullptr, module);
    m_pAutoSaveWnd->SetBackColor(Color4{0.0f, 0.0f, 0.0f, 1.0f});
    m_pAutoSaveWnd->SetBorder(1);
    // The notice is a child of the auto-save window and its rectangle, -1 to 1 both ways, covers
    // the whole parent. Showing or hiding the parent is all TryAutoSave and OnSaveFinished do.
    auto* notice =
        new CTxoStaticWnd(CZelString("Auto-Saving..."), VRectangle{-1.0f, -1.0f, 1.0f, 1.0f}, m_pAutoSaveWnd, module);
    notice->SetForeColor(Color4{0.0f, 0.0f, 0.0f, 0.0f});
    notice->SetBackColor(Color4{0.0f, 0.0f, 0.0f, 0.0f});
    CTxgBase::AddWindow(m_pAutoSaveWnd);
    m_pAutoSaveWnd->SetVisible(0);

    // May come back null; RenderSparkle then draws nothing. Destroy releases it.
    m_pSparkle = LoadResourceMaterial(kSparkleResource, kBitmapResourceType, "SPARKLE", TXMATERIAL_BMP, 4);
    // Makes the first Activate run FullActivate.
    m_bActivated = 0;
    m_bTestMode = ::IsTestMode() != 0 ? 1 : 0;

    // Removes a test save left in the user's temp folder by an earlier run, so that one found
    // later was written after this Init.
    CZelString testSave = GetUserTempFolderPath();
    testSave += "txtestsave.txs";
    zelDeleteFile(testSave.GetString());
}

void CTxgMainPlayScreen::Destroy()
{
    // Unhooked first, so that no domino click is posted to this screen while its parts are being
    // taken down.
    RemoveDominoClicks();
    if (m_pSparkle != nullptr)
        m_pSparkle->Release();
    m_pSparkle = nullptr;
    m_UserAction.Destroy();
    m_Animations.Destroy();
    m_Checkpoints.Destroy();
    m_Bubbles.Destroy();
    m_ToyBox.Destroy();
    m_UI.Destroy();
    m_Camera.Destroy();
    // Cleared before the base is destroyed, since the windows were added to it. Code that tests
    // these pointers for null, such as Render, then skips them.
    m_pSummaryWnd = nullptr;
    m_pObjectsWnd = nullptr;
    m_pControlsWnd = nullptr;
    m_pToolTipWnd = nullptr;
    m_pAutoSaveWnd = nullptr;
    CTxgBase::Destroy();
}

void CTxgMainPlayScreen::Activate(CZelGameActivateParam* param)
{
    // Cleared at once, otherwise Action would activate the screen again on every following frame.
    m_bParked = 0;
    // Back from a parked screen (the saved-game picker, the options) the running level is this
    // screen's again, whatever was said when it left.
    m_bEndSimulationOnDeactivate = 1;
    // A button let go while another screen was in front would still count as held here.
    m_bSecondaryHeld = 0;
    m_bMiddleHeld = 0;
    m_Camera.SetMode(CAMERA_MODE_NONE);

    // Deactivate clears m_bActivated. A screen that comes back from being parked with the flag
    // still set keeps its level, camera and UI state and skips the full set-up. Action passes a
    // null param on that path.
    if (!m_bActivated)
        FullActivate(param);

    // A current or target checkpoint left from before is respected; the start is chosen only when
    // there is neither.
    if (m_Checkpoints.GetCurrentCheckpoint() == nullptr && m_Checkpoints.GetTargetCheckpoint() == nullptr)
        ChooseStartCheckpoint();

    // The old level from RestartFromLoader is released only here, after FullActivate has set up
    // its successor, so the two overlap for a while.
    if (m_pKeptSet != nullptr)
        m_pKeptSet->Release();
    m_pKeptSet = nullptr;

    ResetHoverTimer();
    // Target 1 fades from black up to the full picture.
    StartFade(1);
    CTxgBase::UpdateCrashReportNotes();
}

void CTxgMainPlayScreen::FullActivate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    // Asked for after the base has been activated. It may be null, and each use below that touches
    // the set directly checks for that.
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();

    m_ToyBox.Activate(set);
    m_Checkpoints.Activate(param, set);
    m_Camera.SetDominoSet(set);
    m_Camera.Activate(param);
    m_Camera.SetAttitudeMouseDeltaThreshold(0.0f, 0.4f);
    m_Camera.SetCompensateForObstructions(2);

    // Everything is switched on first. The parrot button is decided again further down, once the
    // level has been searched for hints.
    m_UI.SetParrotButtonVisible(1);
    m_UI.SetBackgroundVisible(1);
    m_UI.SetButtonsVisible(1);
    m_UI.SetDominoCountVisible(1);
    m_UI.SetTokenCountVisible(1);
    m_UI.SetCheckpointsVisible(1);
    m_UI.SetHelpBtnVisible(1);
    m_UI.SetMagnifyBtnVisible(1);
    m_UI.SetToysVisible(1);
    m_UI.SetNavCtrlsVisible(1);
    m_UI.SetMenuBtnVisible(1);
    m_UI.Activate(param, set);
    m_UserAction.SetDominoSet(set);
    m_Bubbles.LoadResources();

    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    CZelPlayer* self = engine != nullptr ? engine->GetSelfPlayer() : nullptr;
    CTxoPlayerProfile* profile = self != nullptr ? TxGetPlayerProfile(self) : nullptr;
    // Must come before BeginSimulation below: entries are learned only from a level whose
    // simulation is not yet running, so coming back to a running one does not repeat it.
    if (profile != nullptr && set != nullptr && !set->IsSimulationRunning())
        profile->LearnJournalEntries(set);

    if (m_pSummaryWnd != nullptr)
        m_pSummaryWnd->SetText(CZelString(set != nullptr && set->GetComments() != nullptr ? set->GetComments() : ""));

    int hasHint = 0;
    if (set != nullptr)
    {
        CTxWorldObjectIterator it;
        for (CTxWorldObject* o = set->GetFirstObject(kHintParrot, it); o != nullptr; o = set->GetNextObject(it))
            if (auto* parrot = dynamic_cast<CTxParrot*>(o))
                parrot->ResetToIdle();
        CTxWorldObjectIterator hints;
        hasHint = set->GetFirstObject(kHintHint, hints) != nullptr ? 1 : 0;
    }
    m_UI.SetParrotButtonVisible(hasHint);

    ReadCameraSettings();
    m_SaveEngine.SetGameEngine(engine);

    if (set != nullptr)
    {
        auto* level = dynamic_cast<CDominoSet*>(set);
        // A level handed to the topple view keeps its simulation running. Coming back with it must
        // not begin the simulation a second time, though the music is begun either way.
        if (level != nullptr && !set->IsSimulationRunning())
            level->BeginSimulation();
        set->BeginMusic();
    }

    // From here on FrameStep and Render work again after a restart through the loader.
    m_bReloading = 0;
    m_bEndSimulationOnDeactivate = 1;
    m_bObjectTouched = 0;
    m_bToppled = 0;
    m_bTopplePending = 0;
    m_pPendingDomino = nullptr;
    m_bActivated = 1;
    m_nActivateTime = TotalTime();

    // A stress test repeats its topple after each reload: BeginAutoToppleCamera remembered the
    // domino's ID and the direction, and the domino is looked up by ID because the objects of a
    // reloaded level are new. This follows the resets above, since that method sets m_bToppled to
    // 1.
    if (m_bTestMode && m_bToppleRemembered && set != nullptr)
    {
        CTxWorldObjectIterator it;
        for (CTxWorldObject* o = set->GetFirstObject(TX_HINT_DOMINO, it); o != nullptr; o = set->GetNextObject(it))
            if (o->GetID() == m_nToppleDomino)
            {
                BeginAutoToppleCamera(o, m_ToppleDirection);
                break;
            }
    }
    // The first topple after a full activation therefore asks for an auto-save again, even if
    // nothing was touched.
    m_bAutoSaved = 0;
}

void CTxgMainPlayScreen::ReadCameraSettings()
{
    const char* section = "Controls";
    // The speeds are stored as text and read with atof, so text that is no number gives 0, not the
    // default 1. The X axis is inverted unless the setting says otherwise, the Y axis is not.
    m_Camera.SetAttitudeCursorSensitivity(
        float(std::atof(zelReadUserConfigString(section, "CameraRotationSpeed", "1").GetString())));
    m_Camera.SetPanCursorSensitivity(
        float(std::atof(zelReadUserConfigString(section, "PanningSpeed", "1").GetString())));
    m_Camera.SetInvertCursorXAxis(zelReadUserConfigDWord(section, "InvertCameraXAxis", 1) != 0 ? 1 : 0);
    m_Camera.SetInvertCursorYAxis(zelReadUserConfigDWord(section, "InvertCameraYAxis", 0) != 0 ? 1 : 0);
}

void CTxgMainPlayScreen::ChooseStartCheckpoint()
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (set == nullptr)
        return;
    // Preference order: the overhead checkpoint, then 'A', then the first checkpoint the level
    // yields. A level without checkpoints leaves the camera where it is.
    CTxCheckpoint* start = m_Checkpoints.FindCheckpoint(kOverheadKey);
    if (start == nullptr)
        start = m_Checkpoints.FindCheckpoint('A');
    if (start == nullptr)
    {
        CTxWorldObjectIterator it;
        start = dynamic_cast<CTxCheckpoint*>(set->GetFirstObject(TX_HINT_CHECKPOINT, it));
    }
    if (start != nullptr)
        m_Checkpoints.JumpToCheckpoint(start, 0.0f);
}

void CTxgMainPlayScreen::Deactivate()
{
    m_nDeactivateTime = TotalTime();
    m_SaveEngine.Stop();
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    CZelPlayer* self = engine != nullptr ? engine->GetSelfPlayer() : nullptr;
    // Puts the quantities of the unlock items back to what they were before the simulation. This
    // runs even when the simulation itself is kept for the next screen.
    if (CTxoPlayerProfile* profile = self != nullptr ? TxGetPlayerProfile(self) : nullptr)
        for (ZELDWORD i = 0; i < profile->GetUnlockItemCount(); ++i)
            if (CTxUnlockItem* item = profile->GetUnlockItem(i))
                item->RevertToPreSimulationQuantity();
    m_UserAction.Deactivate();
    m_UI.Deactivate();
    m_ToyBox.Deactivate();
    m_Bubbles.ClearQueue();
    m_Animations.Deactivate();
    m_bActivated = 0;
    // The flag is 0 when OnGameEnded or BeginAutoToppleCamera hands the running level to the next
    // screen. EndPlaySimulation needs the set, so it has to run before the set is cleared below.
    if (m_bEndSimulationOnDeactivate)
        EndPlaySimulation();
    CTxgBase::SetDominoSet(nullptr);
    // Keeping the simulation applies to one departure; the flag is armed again for the next.
    m_bEndSimulationOnDeactivate = 1;
    // The hovered object belongs to the level just given up, so the pointer must not survive it.
    m_pHovered = nullptr;
    m_bHoverPointValid = 0;
    CTxgBase::Deactivate();
}

void CTxgMainPlayScreen::EndPlaySimulation()
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    // RestartFromLoader has already ended the simulation and cleared the set by the time the
    // screen is deactivated. This return keeps the level from being ended and released twice.
    if (set == nullptr)
        return;
    StopMusicClip();
    StopAllSoundClips();
    if (auto* level = dynamic_cast<CDominoSet*>(set))
        level->EndSimulation(0);
    set->Release();
    DismissAllTextBubbles();
    CTxgBase::SetDominoSet(nullptr);
}

// ---- the frame ----

void CTxgMainPlayScreen::Action(CZelGameFrameParam* frame)
{
    // The engine brings a parked screen back as it was left, without activating it: the first
    // frame back is its activation.
    if (m_bParked)
        Activate(nullptr);
    CTxgBase::Action(frame);
    FrameStep(frame, CTxgBase::GetDominoSet());
    CheckStressTestPass();
}

void CTxgMainPlayScreen::FrameStep(CZelGameFrameParam* frame, CTxBasicDominoSet* set)
{
    // Stepped before the test below, because m_bInputBlocked is set for the whole of an auto-save
    // and cleared in OnSaveFinished. Behind the test, the save engine would stand still just when
    // it has work to do.
    m_SaveEngine.Action();
    // An open menu stops the whole step: camera, fade, animations and the level's own time all
    // wait.
    if (CTxgBase::IsRetiring() || CTxgBase::GetActiveMenu() != nullptr || m_bInputBlocked || m_bReloading ||
        set == nullptr)
        return;
    // A deadline of 0 means that no tool tip is waiting.
    if (m_nHoverDeadline != 0 && ElapsedTime() >= m_nHoverDeadline)
        UpdateHoverToolTip();
    UpdateFade(frame);
    m_Camera.Action(frame, m_UserAction.IsActive() ? 0 : 1);
    m_Bubbles.Action(frame);
    m_UI.Action(frame);
    m_UI.StepSparkle(ElapsedTime());
    m_Animations.Action(frame);
    m_Checkpoints.Action(frame);
    UpdateAudioListener(set);
    const std::int64_t ms = frame != nullptr ? frame->GetFrameTime() : 0;
    // The level counts in seconds and the frame in milliseconds: a 16 ms frame advances it by
    // 0.016. The sound sources are moved afterwards, so they follow the new positions.
    set->Action(float(ms) * 0.001f);
    if (CTxoSoundClipMgr* clips = GetSoundClipManager())
        clips->UpdateSourcePositions();
}

void CTxgMainPlayScreen::StartFade(int target)
{
    m_nFadeRemaining = kFadeTime;
    m_nFadeTarget = target;
    m_bFading = 1;
}

// Only counts down, and may go below zero. Render turns the remaining time into brightness and
// ends the fade.
void CTxgMainPlayScreen::UpdateFade(CZelGameFrameParam* frame)
{
    if (m_bFading && frame != nullptr)
        m_nFadeRemaining -= frame->GetFrameTime();
}

// Cuts a fade short and restores full brightness at once, without waiting for the next Render.
void CTxgMainPlayScreen::EndFade()
{
    m_nFadeRemaining = 0;
    m_nFadeTarget = 0;
    m_bFading = 0;
    SetGlobalFactors(gfxGetContext(), 1.0f);
}

void CTxgMainPlayScreen::UpdateAudioListener(CTxBasicDominoSet* set)
{
    const VTriple eye = m_Camera.GetEye();
    const VTriple at = GetAudioListenerPosition();
    // Ambient sounds are placed anew only when the eye has really moved; a still camera costs
    // nothing.
    if (eye.x != at.x || eye.y != at.y || eye.z != at.z)
    {
        SetAudioListenerPosition(eye);
        if (set != nullptr)
            set->RepositionAmbientSounds();
    }
    // Sent every time, because the camera can turn without moving its eye. The forward vector is
    // centre minus eye and is not normalised here.
    const VTriple c = m_Camera.GetCenter();
    SetAudioListenerOrientation(VTriple{c.x - eye.x, c.y - eye.y, c.z - eye.z}, m_Camera.GetUp());
}

// ---- drawing ----

void CTxgMainPlayScreen::Render()
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (m_bReloading || set == nullptr)
        return;
    CZelVContext* context = CTxgBase::GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    // Without a video engine or context the base still gets its Render call.
    if (context == nullptr)
    {
        CTxgBase::Render();
        return;
    }
    gfxClear(1);
    m_SaveEngine.Render();

    if (m_bFading)
    {
        // With a quarter of kFadeTime left the factor is 0.75; a fade to target 0 turns that into
        // 0.25. Once the time has run out, the last pass sets exactly 1 or 0 and later frames
        // leave the factors alone.
        float factor = 1.0f;
        if (m_nFadeRemaining <= 0)
            m_bFading = 0;
        else
            factor = 1.0f - float(m_nFadeRemaining) / float(kFadeTime);
        if (m_nFadeTarget == 0)
            factor = 1.0f - factor;
        SetGlobalFactors(context, factor);
    }

    // The play view uses the farther half of the depth range. The full range is restored before
    // the base renders at the end.
    context->SetDepthRange(0.5f, 1.0f);
    const int menu = CTxgBase::GetActiveMenu() != nullptr ? 1 : 0;
    int dimmed = 0;
    // Highlighting wins over an open menu: 0.2 instead of 0.5. Either one replaces the factor a
    // running fade has just set.
    if (IsHighlighting())
    {
        SetGlobalFactors(context, 0.2f);
        dimmed = 1;
    }
    else if (menu)
    {
        SetGlobalFactors(context, 0.5f);
        dimmed = 1;
    }

    m_Camera.SetWindowRect(0, 0, CTxgBase::GetRenderWidth(), CTxgBase::GetRenderHeight(), CTxgBase::GetRenderHeight());
    m_Camera.Look();
    RenderDominoSet(set);
    // Restored only after dimming, so that a fade in progress also covers what is drawn next.
    if (dimmed)
        SetGlobalFactors(context, 1.0f);

    // The overlays stay away under a menu and while the auto-save notice is up. The flushes
    // between them send each layer's drawing on before the next begins.
    if (!menu && !(m_pAutoSaveWnd != nullptr && m_pAutoSaveWnd->GetVisible()))
    {
        RenderSparkle();
        RenderHighlights();
        m_UserAction.Render();
        gfxFlush("MainPlay");
        m_ToyBox.RenderActiveToy();
        gfxFlush("MainPlay");
        m_Animations.Render();
        gfxFlush("MainPlay");
        m_Bubbles.Render();
        m_UI.Render();
        m_ControlsHelp.SetSituation(GetControlsSituation());
        m_ControlsHelp.Render(nullptr);
        m_Camera.RenderInterface();
        RenderStressTestStatus();
    }

    context->SetDepthRange(0.0f, 1.0f);
    CTxgBase::Render();
}

// Shared by Render and RenderSaveView, which is why the level comes in as a parameter instead of
// being read from the base.
void CTxgMainPlayScreen::RenderDominoSet(CTxBasicDominoSet* set)
{
    if (set == nullptr)
        return;
    if (auto* level = dynamic_cast<CDominoSet*>(set))
        level->RefreshEnvironment(1);
    // The domino model is always drawn (the show-all-dominoes switch adds nothing more): without
    // it only the pulsing halos of the movable dominoes showed in play, and none of the level's
    // dominoes in the topple view and behind the end screens.
    set->Render(TXG_PLAY_RENDER_FLAGS | static_cast<int>(TX_HINT_DOMINO));
    gfxFlush("MainPlay");
}

void CTxgMainPlayScreen::RenderSparkle()
{
    if (IsHighlighting() || m_pSparkle == nullptr || m_UI.GetSparkleObject() == nullptr)
        return;
    const std::uint64_t now = ElapsedTime();
    // The start can lie in the future. Without this return the unsigned subtraction below would
    // wrap to a huge phase.
    if (now < m_UI.GetSparkleStartTime())
        return;
    constexpr double kPi = 3.14159265358979323846;
    const VTriple point = m_UI.GetSparklePoint();
    const VTriple eye = m_Camera.GetEye();
    const float dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
    // The star's size is multiplied by this distance, so it looks equally large from near and far:
    // at its peak it is 1.0 at distance 100 and 0.5 at distance 50.
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // One star rises through the point and shrinks away in 2/3 s; a second follows from half way,
    // beside it and climbing faster.
    const double phase = double(now - m_UI.GetSparkleStartTime()) / 1000.0 * 4.712389;
    // The phase grows by 3/2 pi a second. The first star lives from 0 to 0.667 s and the second
    // from 0.333 s to 1 s; after that the method returns before touching any state.
    const double phase2 = phase - kPi / 2.0;
    if (phase >= kPi && !(phase2 > 0.0 && phase2 < kPi))
        return;
    gfxPushState();
    gfxEnableLighting(0);
    gfxMaterial(m_pSparkle);
    gfxSrcBlendFunc(EBlendState(1));
    gfxDstBlendFunc(EBlendState(2));
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 0.5f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 0.5f);
    gfxDepthFunc(EDepthState(3));
    const float* modelView = gfxGetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    const float* projection = gfxGetMatrix(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    if (phase < kPi)
    {
        // Climbs from 1.57 below the point to 1.57 above it, and the sine makes the size zero at
        // both ends.
        const VTriple at{point.x, point.y + float(phase - kPi / 2.0), point.z};
        gfxDrawBillboard(at, d * float(std::sin(phase)) * 0.01f, modelView, projection, 1.0f, 10000.0f);
    }
    if (phase2 > 0.0 && phase2 < kPi)
    {
        // Starts level with the point, half a unit to the side, and rises to about 3.77 above it.
        const VTriple at{point.x + 0.5f, point.y + 1.2f * float(phase2), point.z};
        gfxDrawBillboard(at, d * float(std::sin(phase2)) * 0.01f, modelView, projection, 1.0f, 10000.0f);
    }
    gfxPopState();
    gfxFlush("MainPlay");
}

// ---- the end of play ----

void CTxgMainPlayScreen::OnGameEnded(int result)
{
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    // 0 is a lost game and 1 a won one; any other result is ignored.
    if (engine == nullptr || (result != 0 && result != 1))
        return;
    CZelGameModule* active = engine->GetActiveModule();
    if (active == nullptr)
        return;
    // A test run stays on the play screen. Only a win in test kind 1 is noted, in m_bPassWon.
    if (m_bTestMode)
    {
        if (result == 1 && m_nTestKind == 1)
            m_bPassWon = 1;
        return;
    }
    // The end screen receives this screen as its data and shows the level behind itself, so
    // Deactivate must leave the level alone.
    m_bEndSimulationOnDeactivate = 0;
    CZelVariant self(static_cast<void*>(this), 0, 0);
    // It is the engine's active module that retires, which need not be this screen: the topple
    // view may be in front when the game ends.
    active->Retire(CZelString(result == 0 ? "LoseGame" : "WinGame"), self, ZEL_RETIRE_DEACTIVATE);
}

void CTxgMainPlayScreen::RestartFromLoader(const CZelString& fileName)
{
    // Stops FrameStep and Render until FullActivate clears it.
    m_bReloading = 1;
    StopMusicClip();
    StopAllSoundClips();
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (auto* level = dynamic_cast<CDominoSet*>(set))
        level->EndSimulation(1);
    if (m_pKeptSet != nullptr)
        m_pKeptSet->Release();
    // The screen's hold on the set moves to m_pKeptSet without a further reference. The next
    // Activate or the destructor releases it.
    m_pKeptSet = set;
    // With no set left, the deactivation caused by Retire finds nothing to end.
    CTxgBase::SetDominoSet(nullptr);
    Retire(CZelString("Loader"), CZelVariant(fileName.GetString()), ZEL_RETIRE_DEACTIVATE);
}

void CTxgMainPlayScreen::Retire(const CZelString& name, const CZelVariant& data, ERetireMode mode)
{
    // Marked before the base retires the screen, so that Action knows to activate it on its first
    // frame back.
    if (mode == ZEL_RETIRE_PARK)
        m_bParked = 1;
    CTxgBase::Retire(name, data, mode);
}

// ---- what the core asks ----

void CTxgMainPlayScreen::PopUpTextBubble(ZELDWORD id, int style, float value, const char* text, const VRectangle& area,
                                         float duration)
{
    const TxRect rect{area.x1, area.y1, area.x2, area.y2};
    // A value other than 0 makes the bubble dismissable, null text becomes empty text, and the
    // duration loses its fraction.
    ShowTextBubble(long(id), static_cast<EHelpBubbleStyle>(style), value != 0.0f ? 1 : 0,
                   CZelString(text != nullptr ? text : ""), rect, std::uint32_t(duration));
}

void CTxgMainPlayScreen::AddObjectUIAnimation(ZELDWORD id, int type, CTxWorldObject* object, const float matrix[16])
{
    m_Animations.AddObjectAnimation(long(id), type, object, matrix);
}

void CTxgMainPlayScreen::AddGroupUIAnimation(ZELDWORD id, int type, CTxWorldObjectGroup* group, const float matrix[16])
{
    m_Animations.AddGroupAnimation(long(id), type, group, matrix);
}

// Looks through the animations that have a group and returns 1 when the object is one of that
// group's elements. Animations without a group are passed over, and a null object gives 0.
int CTxgMainPlayScreen::HasUIAnimation(CTxWorldObject* object)
{
    for (ZELDWORD i = 0; i < m_Animations.GetAnimationCount(); ++i)
    {
        CTxoUIAnimation* animation = m_Animations.GetAnimation(i);
        CTxWorldObjectGroup* group = animation != nullptr ? animation->GetGroup() : nullptr;
        if (group == nullptr || object == nullptr)
            continue;
        for (ZELDWORD k = 0; k < group->GetSize(); ++k)
            if (group->GetElement(k) == object)
                return 1;
    }
    return 0;
}

void CTxgMainPlayScreen::ResetZoomSteps()
{
    // The level and the stored centres go together, because ZoomOutStep uses the level as an index
    // into the list. The camera itself is not moved.
    m_nZoomLevel = 0;
    m_ZoomSteps.Clear();
}

void CTxgMainPlayScreen::DismissAllTextBubbles()
{
    m_Bubbles.DismissAllBubbles();
}

ITxoHudToolTip* CTxgMainPlayScreen::GetHudToolTip()
{
    // Null once Destroy has run, so callers have to check it.
    return m_pToolTipWnd;
}
