// The demo ending: the level until "rollpreview", the fades and the two stills, the way out.
#include "TxgDemoEnding.h"

#include "TumbleMgr.h"
#include "TxContentPack.h"
#include "TxMachine.h"
#include "TxSoundClipMgr.h"
#include "TxStartup.h"
#include "TxgMainPlayScreen.h"
#include "zelGameEngine.h"
#include "zelVContext.h"

namespace
{

// Runs a fixed script: a live level, its fade, two still pictures that each fade in, hold and fade
// out, then the exit. m_nStep indexes the script and NextStep performs the entry work of each
// step. Action counts down the timed steps, while Render chooses between the level and the current
// still. The hosted main play screen is activated and deactivated together with this one, and
// Action drives its level directly during the first two steps.
constexpr EScriptAction kScript[CTxgDemoEnding::kStepCount] = {
    TXG_DEMO_SHOW_LEVEL, TXG_DEMO_FADE_LEVEL, TXG_DEMO_STILL_1, TXG_DEMO_FADE_IN,  TXG_DEMO_HOLD, TXG_DEMO_FADE_OUT,
    TXG_DEMO_STILL_2,    TXG_DEMO_FADE_IN,    TXG_DEMO_HOLD,    TXG_DEMO_FADE_OUT, TXG_DEMO_END};

const char* const kStills[2] = {"demostill1", "demostill2"};

CTxMachineTemplateSet* StockTemplates()
{
    return dynamic_cast<CTxMachineTemplateSet*>(TxGetStandardTemplateSet());
}

} // namespace

CTxgDemoEnding::CTxgDemoEnding() : CTxgBase(CZelString("DemoEnding")) {}

void CTxgDemoEnding::LoadDefaultInputMap()
{
    CTxgBase::LoadDefaultInputMap();
    // These bindings turn mouse buttons into the commands that OnGameCmd receives.
    SetInputMouse(ZEL_MOUSE_LEFT, TXG_CMD_PRIMARY_BTN);
    SetInputMouse(ZEL_MOUSE_RIGHT, TXG_CMD_SECONDARY_BTN);
    SetInputMouse(ZEL_MOUSE_MIDDLE, TXG_CMD_MIDDLE_BTN);
}

// An index outside the script reads as TXG_DEMO_END, so callers need no range check of their own.
EScriptAction CTxgDemoEnding::GetStepAction() const
{
    return m_nStep >= 0 && m_nStep < kStepCount ? kScript[m_nStep] : TXG_DEMO_END;
}

void CTxgDemoEnding::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    m_nStep = 0;
    m_fStepTimer = 0.0f;
    m_bFading = 0;
    m_nFadeRemaining = 0;
    m_pStillImage = nullptr;
    // Both stills are requested before the sequence starts, so that SetStill later only has to
    // look them up.
    if (CTxMachineTemplateSet* templates = StockTemplates())
        for (const char* name : kStills)
            templates->EnsureMaterialInMemory(templates->GetMaterialGUID(name), nullptr);

    const CZelVariant* data = GetActivateText(param);
    auto* screen = data != nullptr && data->GetType() == ZELVAR_BINARY
                       ? static_cast<CZelGameModule*>(const_cast<void*>(data->GetPointer()))
                       : nullptr;
    // The pointer is first read as a CZelGameModule, so the sender must have stored exactly that
    // type. The dynamic_cast then turns any other kind of module into null.
    m_pPlay = dynamic_cast<CTxgMainPlayScreen*>(screen);
    if (m_pPlay == nullptr)
        return;
    // Main play receives the same parameter as this screen. Its HUD elements are hidden only
    // afterwards, so that its own activation cannot show them again.
    m_pPlay->Activate(param);
    CTxoUI* hud = m_pPlay->GetHud();
    hud->SetParrotButtonVisible(0);
    hud->SetBackgroundVisible(0);
    hud->SetButtonsVisible(0);
    hud->SetDominoCountVisible(0);
    hud->SetTokenCountVisible(0);
    hud->SetCheckpointsVisible(0);
}

void CTxgDemoEnding::Deactivate()
{
    if (m_pPlay != nullptr)
        m_pPlay->Deactivate();
    m_pPlay = nullptr;
    CTxgBase::Deactivate();
}

void CTxgDemoEnding::SetStill(const char* name)
{
    CTxMachineTemplateSet* templates = StockTemplates();
    m_pStillImage = templates != nullptr ? templates->GetMaterial(name) : nullptr;
}

// Starts two countdowns: m_nFadeRemaining, in milliseconds, sets the brightness, and m_fStepTimer,
// in seconds, decides when the script moves on. Direction 1 brightens and 0 darkens.
void CTxgDemoEnding::StartStillFade(int direction)
{
    m_nFadeRemaining = kFadeTime;
    m_nFadeDirection = direction;
    m_bFading = 1;
    m_fStepTimer = 1.0f;
}

// Advances one step and does its entry work. Picture steps take no time: they set the still and
// call NextStep again, so leaving step 1 passes through 2 and lands on 3, the fade-in. Past the
// end it does nothing.
void CTxgDemoEnding::NextStep()
{
    if (m_nStep >= kStepCount)
        return;
    if (++m_nStep >= kStepCount)
        return;
    switch (kScript[m_nStep])
    {
    case TXG_DEMO_SHOW_LEVEL:
        break;
    case TXG_DEMO_FADE_LEVEL:
        m_fStepTimer = 1.0f;
        if (m_pPlay != nullptr)
            m_pPlay->StartFade(0);
        break;
    case TXG_DEMO_FADE_OUT:
        StartStillFade(0);
        break;
    case TXG_DEMO_FADE_IN:
        StartStillFade(1);
        break;
    case TXG_DEMO_STILL_1:
        SetStill(kStills[0]);
        NextStep();
        break;
    case TXG_DEMO_STILL_2:
        SetStill(kStills[1]);
        NextStep();
        break;
    case TXG_DEMO_HOLD:
        m_fStepTimer = kHoldTime;
        break;
    case TXG_DEMO_END:
    {
        if (m_pPlay != nullptr)
            m_pPlay->EndFade();
        // The way out carries no level.
        CTxBasicDominoSet* set = GetDominoSet();
        // Retire runs while the set is null; the pointer goes back right after it, so the screen
        // itself does not lose its level.
        SetDominoSet(nullptr);
        Retire(CZelString(IsTestMode() ? "" : "MainMenu"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        SetDominoSet(set);
        m_fStepTimer = 0.0f;
        break;
    }
    }
}

void CTxgDemoEnding::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
    CTxBasicDominoSet* set = GetDominoSet();
    if (IsRetiring() || set == nullptr || m_pPlay == nullptr || m_nStep >= kStepCount)
        return;
    const std::int64_t ms = frame != nullptr ? frame->GetFrameTime() : 0;
    const float seconds = float(ms) * 0.001f;
    const EScriptAction action = kScript[m_nStep];
    // The level keeps simulating during its own fade as well. From the stills on, only the fade
    // countdown runs here.
    if (action == TXG_DEMO_SHOW_LEVEL || action == TXG_DEMO_FADE_LEVEL)
    {
        m_pPlay->UpdateFade(frame);
        m_pPlay->UpdateAudioListener(set);
        set->Action(seconds);
        m_pPlay->GetHelpBubbleMgr()->Action(frame);
        if (CTxoSoundClipMgr* clips = GetSoundClipManager())
            clips->UpdateSourcePositions();
    }
    else if (m_bFading)
        m_nFadeRemaining -= ms;
    // TXG_DEMO_SHOW_LEVEL is not timed: it lasts until the console sends "rollpreview".
    // TXG_DEMO_END is left out too, so nothing counts down after the exit has been requested.
    if (action == TXG_DEMO_FADE_LEVEL || action == TXG_DEMO_FADE_OUT || action == TXG_DEMO_FADE_IN ||
        action == TXG_DEMO_HOLD)
    {
        m_fStepTimer -= seconds;
        if (m_fStepTimer < 0.0f)
            NextStep();
    }
}

// Gives the still's brightness from 0 to 1. With a quarter of kFadeTime left, a fade-in yields
// 0.75 and a fade-out 0.25. A finished fade keeps its end value, full light or black, because the
// direction is applied even when m_bFading is 0.
float CTxgDemoEnding::UpdateStillBrightness()
{
    float a = 1.0f;
    if (m_bFading)
    {
        if (m_nFadeRemaining <= 0)
        {
            m_bFading = 0;
            a = 1.0f;
        }
        else
            a = 1.0f - float(m_nFadeRemaining) / float(kFadeTime);
    }
    if (m_nFadeDirection == 0)
        a = 1.0f - a;
    return a;
}

void CTxgDemoEnding::Render()
{
    CTxgBase::Render();
    // Steps 0 and 1 are the level steps in kScript, so inserting a step before them would require
    // changing this bound.
    if (m_nStep < 2)
    {
        if (m_pPlay != nullptr)
            m_pPlay->Render();
        return;
    }
    const float a = UpdateStillBrightness();
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context == nullptr)
        return;
    gfxClear(1);
    gfxAllIdentityTransforms(1);
    gfxMaterial(m_pStillImage);
    gfxEnableLighting(0);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, a, a, a, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, a, a, a, 1.0f);
    // Keeps the still square on screen. At an aspect of 1.6 the rectangle spans x from -0.625 to
    // 0.625 at full height; at 0.8 it spans y from -0.8 to 0.8 at full width.
    const float r = gfxGetViewportAspect();
    if (r > 1.0f)
        gfxDrawRectangle(-1.0f / r, -1.0f, 1.0f / r, 1.0f, 0.0f);
    else
        gfxDrawRectangle(-1.0f, -r, 1.0f, r, 0.0f);
    gfxMaterial(nullptr);
    gfxAllIdentityTransforms(0);
}

void CTxgDemoEnding::OnGameCmd(ZELLONG player, ZELLONG cmd, void*, ZELDWORD)
{
    if (m_pPlay == nullptr || m_nStep >= kStepCount)
        return;
    const EScriptAction action = kScript[m_nStep];
    if (action == TXG_DEMO_SHOW_LEVEL)
    {
        CZelGameEngine* engine = GetGameEngine();
        if (cmd != TXG_CMD_PRIMARY_BTN || engine == nullptr || player != engine->GetSelfPlayerID())
            return;
        CTxoHelpBubbleMgr* bubbles = m_pPlay->GetHelpBubbleMgr();
        // A click counts only when it lands inside a visible bubble that play allows to be
        // dismissed; other clicks leave the level alone.
        if (bubbles->IsBubbleVisible() && m_pPlay->CanDismissTextBubble() &&
            m_pPlay->IsPointInTextBubble(engine->GetCursorX(), engine->GetCursorY()))
        {
            PlayGlobalSoundClip("CLICK1", 0);
            bubbles->DismissVisibleBubble();
        }
    }
    else if (action == TXG_DEMO_HOLD)
        NextStep();
}

int CTxgDemoEnding::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                                  EZelConMsgType type, EZelConMsgPriority priority, void* userData)
{
    // The base class sees the message first, and a message it has handled never reaches the
    // "rollpreview" test.
    if (CTxgBase::OnConsoleRecv(engine, console, data, format, type, priority, userData) != 0)
        return 1;
    if (IsMenuCommand(data, format, type, "rollpreview"))
    {
        NextStep();
        return 1;
    }
    return 0;
}
