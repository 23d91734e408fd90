// The heads-up display's life cycle, input, picking, tool tips and state.

#include "TxoUI.h"

#include <cmath>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxRandom.h"
#include "TxResources.h"
#include "TxStockAssets.h"
#include "TxWorldObject.h"
#include "TxgBase.h"
#include "TxoHudHooks.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelGameParams.h"
#include "zelVFindPoly.h"
#include "zelVFont.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"

namespace
{

// StepSparkle adds this to a start time taken from its elapsedMs argument, so the caller must pass
// milliseconds too.
constexpr std::uint64_t kSparkleInterval = 7000; // ms
constexpr std::uint32_t kCounterIconResource = 204;
constexpr std::uint32_t kButtonResource = 174;
constexpr std::uint32_t kNavigationResource = 216;
constexpr std::uint32_t kLockedHintResource = 292;
constexpr std::uint32_t kSkinModelResource = 225;
constexpr std::uint32_t kFontResource = 148;
// Ordered by tutorial step: entry k is loaded into m_pTutorialModels[k], and RenderTutorialPicture
// shows that slot at step k + 1. Step 4, for example, shows resource 304. Activate's loop repeats
// the length 5, so the two must change together.
constexpr std::uint32_t kTutorialModelResources[5] = {192, 193, 191, 304, 305};

// The parts the cursor hovers, in the order they are picked.
const char* const kHoverParts[] = {"Clickable", "Help", "Menu", "Journal", "Overhead", "First"};

// Frees through the engine when there is one and falls back to the model's own Release otherwise.
// The pointer is taken by reference and cleared, so releasing the same member twice does nothing
// the second time.
void ReleaseModel(CZelVideoEngine* engine, CZelVModel*& model)
{
    if (model == nullptr)
        return;
    if (engine != nullptr)
        engine->FreeModel(model);
    else
        model->Release();
    model = nullptr;
}

// The same contract for the font, materials and light: null is accepted, and the caller's pointer
// is null afterwards.
template <class T> void ReleaseObject(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

} // namespace

CTxoUI::CTxoUI() = default;

CTxoUI::~CTxoUI()
{
    ReleaseResources();
}

// The result is null when there is no screen or when the screen does not implement the hook
// interface. Callers have to test it before use.
ITxoHudScreen* CTxoUI::Hooks() const
{
    return dynamic_cast<ITxoHudScreen*>(m_pScreen);
}

// Can be called again: the light and the button material are created only while their pointers are
// null. The game engine comes from param first and from the screen second. With neither, the video
// engine is set to null and no light is made.
int CTxoUI::Init(CZelGameInitParam* param, CZelGameModule* screen)
{
    m_pScreen = screen;
    m_pGameEngine = param != nullptr ? param->GetGameEngine() : nullptr;
    if (m_pGameEngine == nullptr && screen != nullptr)
        m_pGameEngine = screen->GetGameEngine();
    CZelVideoEngine* engine = m_pGameEngine != nullptr ? m_pGameEngine->GetVideoEngine() : nullptr;
    SetVideoEngine(engine);
    if (engine != nullptr && m_pLight == nullptr)
    {
        m_pLight = engine->CreateLight(nullptr);
        if (m_pLight != nullptr)
        {
            m_pLight->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
            m_pLight->SetConstantAttenuation(0.0f);
            // Scales (15, 25, 6) to unit length: the root of 225 + 625 + 36 = 886 is about 29.77,
            // which gives roughly (0.50, 0.84, 0.20).
            const float length = std::sqrt(15.0f * 15.0f + 25.0f * 25.0f + 6.0f * 6.0f);
            m_pLight->SetDirection(VTriple{15.0f / length, 25.0f / length, 6.0f / length});
            m_pLight->SetAmbientColor(Color4{1, 1, 1, 1});
            m_pLight->SetDiffuseColor(Color4{1, 1, 1, 1});
        }
    }
    if (m_pButtonMaterial == nullptr)
        m_pButtonMaterial =
            LoadResourceMaterial(kButtonResource, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_DETECT, 0);
    // The result is 0 even when the light or the material could not be created, so later code
    // checks those pointers itself.
    return 0;
}

// Starts a level on the given set. The switches below go back to on, so what a script turned off
// in the previous level does not carry over. Resources are loaded only where the pointer is still
// null, which lets later activations reuse them.
void CTxoUI::Activate(CZelGameActivateParam* /*param*/, CTxBasicDominoSet* set)
{
    m_pHoveredPart = nullptr;
    m_pHoveredRevealedHint = nullptr;
    m_pHoveredLockedHint = nullptr;
    m_bButtonsVisible = m_bParrotButtonVisible = m_bBackgroundVisible = 1;
    m_bDominoCountVisible = m_bTokenCountVisible = m_bCheckpointsVisible = m_bSparklesVisible = 1;
    m_bMagnifyEnabled = m_bHelpEnabled = m_bMenuEnabled = m_bNavCtrlsVisible = m_bToysVisible = 1;
    m_nTutorialStep = 0;
    m_pDominoSet = set;

    CZelVideoEngine* engine = GetVideoEngine();
    if (m_pCounterMaterial == nullptr)
        m_pCounterMaterial =
            LoadResourceMaterial(kCounterIconResource, TX_RESOURCE_TYPE_BITMAP, "INVDOMIN.BMP", TXMATERIAL_DETECT, 0);
    if (m_pNavMaterial == nullptr)
        m_pNavMaterial =
            LoadResourceMaterial(kNavigationResource, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_DETECT, 0);
    if (m_pLockedHintMaterial == nullptr)
        m_pLockedHintMaterial = LoadResourceMaterial(kLockedHintResource, "SURFACE", "Surface", TXMATERIAL_DETECT, 0);
    // This model is borrowed: ReleaseResources leaves it alone and Destroy merely forgets the
    // pointer. Freeing it here would take it away from its provider.
    if (m_pSkinModel == nullptr)
        m_pSkinModel = TumbleMgr_GetUISkinModel();
    for (int k = 0; k < 5; ++k)
        if (m_pTutorialModels[k] == nullptr)
            m_pTutorialModels[k] = static_cast<CZelVModel*>(LoadResourceModel(kTutorialModelResources[k]));
    if (m_pFont == nullptr && engine != nullptr)
    {
        m_pFont = engine->CreateFontA();
        if (m_pFont != nullptr)
            LoadResourceFont(kFontResource, "SURFACE", m_pFont);
    }
    // A separate model that PickPart shoots its rays at. Unlike the skin model, it is owned here
    // and freed in ReleaseResources.
    if (m_pPickingModel == nullptr)
    {
        m_pPickingModel = static_cast<CZelVModel*>(LoadResourceModel(kSkinModelResource));
        if (m_pPickingModel != nullptr)
            m_pPickingModel->InvalidateBounds();
    }
}

// Drops the pointers into the level but keeps the loaded resources for the next Activate.
void CTxoUI::Deactivate()
{
    // The hovered hints are the set's objects: a reload must not find them again.
    m_pDominoSet = nullptr;
    m_pHoveredRevealedHint = nullptr;
    m_pHoveredLockedHint = nullptr;
    m_pHoveredPart = nullptr;
    m_pSparkleObject = nullptr;
    // With the timer stopped, the next StepSparkle call records a new start time instead of
    // measuring from the old level's one.
    m_bSparkleTimerRunning = 0;
}

// Frees what this object owns. The helpers null each pointer, so the destructor can run this again
// after Destroy without a double release.
void CTxoUI::ReleaseResources()
{
    CZelVideoEngine* engine = GetVideoEngine();
    ReleaseModel(engine, m_pPickingModel);
    for (CZelVModel*& model : m_pTutorialModels)
        ReleaseModel(engine, model);
    ReleaseObject(m_pFont);
    ReleaseObject(m_pCounterMaterial);
    ReleaseObject(m_pButtonMaterial);
    ReleaseObject(m_pNavMaterial);
    ReleaseObject(m_pLockedHintMaterial);
    ReleaseObject(m_pLight);
}

int CTxoUI::Destroy()
{
    ReleaseResources();
    m_pSkinModel = nullptr;
    return 0;
}

void CTxoUI::Action(CZelGameFrameParam* frame)
{
    if (m_pScreen == nullptr || frame == nullptr)
        return;
    // The frame time is scaled by 0.001 before it reaches the tool tip: 20 becomes 0.02.
    if (ITxoHudScreen* hooks = Hooks())
        if (ITxoHudToolTip* tip = hooks->GetHudToolTip())
            tip->Update(float(double(frame->GetFrameTime()) * 0.001));
}

// Picks a random object to sparkle once per interval. The first call with sparkles on only records
// the start. If that happens at 1000, calls before 8000 change nothing and the first one at or
// after 8000 picks an object.
void CTxoUI::StepSparkle(std::uint64_t elapsedMs)
{
    if (m_bSparklesVisible == 0 || m_pDominoSet == nullptr)
    {
        // Switching sparkles off or losing the set also forgets the current object, so turning
        // them on again begins with a full wait.
        m_pSparkleObject = nullptr;
        m_bSparkleTimerRunning = 0;
        return;
    }
    if (m_bSparkleTimerRunning == 0)
    {
        m_bSparkleTimerRunning = 1;
        m_nSparkleStart = elapsedMs;
        return;
    }
    if (elapsedMs < m_nSparkleStart + kSparkleInterval)
        return;
    // The clock restarts before the pick. If the array is empty or the chosen element is null,
    // there is no sparkle until another interval has passed.
    m_nSparkleStart = elapsedMs;
    m_pSparkleObject = nullptr;
    const ZELDWORD count = m_pDominoSet->GetNonViewOnlyArraySize();
    // This exit also keeps the modulo below from dividing by zero.
    if (count == 0)
        return;
    if (CTxWorldObject* object = m_pDominoSet->GetNonViewOnlyArrayElement(TxRandom::Next() % count))
    {
        m_pSparkleObject = object;
        // The centre is taken once, at the moment of the pick; later calls do not follow the
        // object if it moves.
        m_SparklePoint = object->GetCenter();
    }
}

// Tests whether the HUD point lies over a named part of the picking model. An unknown name or an
// unloaded model counts as a miss.
int CTxoUI::PickPart(const char* name, float hx, float hy)
{
    if (m_pPickingModel == nullptr || name == nullptr)
        return 0;
    if (m_pPickingModel->GetSubdivision(name) == nullptr)
        return 0;
    ZelFindPolyIn query;
    // The ray starts at z = 10 and runs straight down -z, matching the camera RenderScene sets up.
    // As that projection is orthographic, hx and hy are the coordinates of the hit as well.
    query.origin = VTriple{hx, hy, 10.0f};
    query.direction = VTriple{0.0f, 0.0f, -1.0f};
    query.subdivisionName = name;
    ZelFindPolyResult result;
    return m_pPickingModel->FindClosestPolygon(query, result) != 0 ? 1 : 0;
}

// Gives the cursor in two spaces: vx and vy in viewport units, which the tool tips use, and hx and
// hy in HUD units, which hit tests use. Without a screen all four are 0, the middle of the HUD.
void CTxoUI::CursorToHud(float& hx, float& hy, float& vx, float& vy)
{
    int x = 0;
    int y = 0;
    if (m_pGameEngine != nullptr)
    {
        x = m_pGameEngine->GetCursorX();
        y = m_pGameEngine->GetCursorY();
    }
    vx = m_pScreen != nullptr ? m_pScreen->ScreenToViewportX(x) : 0.0f;
    vy = m_pScreen != nullptr ? m_pScreen->ScreenToViewportY(y) : 0.0f;
    hx = vx * TXO_HUD_HALF_WIDTH;
    hy = vy * TXO_HUD_HALF_HEIGHT;
}

// Finds the hovered part anew on each move; the first hit in kHoverParts wins. m_pHoveredPart
// points at a string literal from that table, so it needs no freeing and stays valid between
// moves.
void CTxoUI::OnMouseMove(int x, int y)
{
    m_pHoveredPart = nullptr;
    if (!m_bButtonsVisible || m_pScreen == nullptr)
        return;
    const float hx = m_pScreen->ScreenToViewportX(x) * TXO_HUD_HALF_WIDTH;
    const float hy = m_pScreen->ScreenToViewportY(y) * TXO_HUD_HALF_HEIGHT;
    ITxoHudScreen* hooks = Hooks();
    for (const char* part : kHoverParts)
    {
        const std::string_view name(part);
        if (name == "Journal" && (hooks == nullptr || !hooks->HasJournal()))
            continue;
        // The part can be hovered only while the overhead checkpoint exists, the same test
        // RenderScene makes before drawing it.
        if (name == "Overhead")
        {
            ITxoHudCheckpoints* checkpoints = hooks != nullptr ? hooks->GetHudCheckpoints() : nullptr;
            if (checkpoints == nullptr || checkpoints->FindCheckpoint(TX_CHECKPOINT_KEY_OVERHEAD) == nullptr)
                continue;
        }
        if (PickPart(part, hx, hy))
        {
            m_pHoveredPart = part;
            return;
        }
    }
}

// Turns a press of button 0 into a command for the caller, with 0 meaning no command. It carries
// out nothing itself apart from the slide sound.
long CTxoUI::OnMouseBtnDown(int button, int x, int y)
{
    if (!m_bButtonsVisible || button != 0)
        return 0;
    // Hints come before the parts. The two pointers were set when the hint icons were last drawn,
    // so this answer depends on the cursor position in that frame and not on x and y.
    if (m_pHoveredLockedHint != nullptr)
        return TXO_HUD_CMD_UNLOCK_HINT;
    if (m_pHoveredRevealedHint != nullptr)
        return TXO_HUD_CMD_SHOW_HINT;
    if (m_pScreen == nullptr)
        return 0;
    const float hx = m_pScreen->ScreenToViewportX(x) * TXO_HUD_HALF_WIDTH;
    const float hy = m_pScreen->ScreenToViewportY(y) * TXO_HUD_HALF_HEIGHT;
    struct Entry
    {
        const char* part;
        long command;
        // Address of the switch for this part, read only after the part has been hit.
        const int* condition;
        bool slide;
    };
    // Searched from top to bottom, so order matters where parts overlap. The last two rows use
    // m_bButtonsVisible, which the first test of this method has already found to be on. Part
    // names must match subdivisions of the picking model.
    const Entry table[] = {
        {"BCW", TXO_HUD_CMD_TURN_CW, &m_bNavCtrlsVisible, false},
        {"BCCW", TXO_HUD_CMD_TURN_CCW, &m_bNavCtrlsVisible, false},
        {"BZoomIn", TXO_HUD_CMD_ZOOM_IN, &m_bNavCtrlsVisible, false},
        {"BZoomOut", TXO_HUD_CMD_ZOOM_OUT, &m_bNavCtrlsVisible, false},
        {"BPrevCP", TXO_HUD_CMD_PREV_CHECKPOINT, &m_bNavCtrlsVisible, false},
        {"BNextCP", TXO_HUD_CMD_NEXT_CHECKPOINT, &m_bNavCtrlsVisible, false},
        {"Clickable", TXO_HUD_CMD_HIGHLIGHT, &m_bMagnifyEnabled, false},
        {"Help", TXO_HUD_CMD_HELP, &m_bHelpEnabled, false},
        {"Menu", TXO_HUD_CMD_MENU, &m_bMenuEnabled, false},
        {"Overhead", TXO_HUD_CMD_OVERHEAD, &m_bButtonsVisible, true},
        {"First", TXO_HUD_CMD_FIRST_DOMINO, &m_bButtonsVisible, true},
    };
    for (const Entry& entry : table)
    {
        if (!PickPart(entry.part, hx, hy))
            continue;
        // The first part hit decides, even when it is switched off.
        if (!*entry.condition)
            return 0;
        if (entry.slide)
            PlayGlobalSoundClip("SLIDE", 0);
        return entry.command;
    }
    return 0;
}

// Tracks a held key rather than a toggle. Both letter cases set and clear the flag, so a change of
// Shift between press and release does not leave it stuck.
void CTxoUI::OnCharDown(int c)
{
    if (c == 'Z' || c == 'z')
        m_bHighlightKeyHeld = 1;
}

void CTxoUI::OnCharUp(int c)
{
    if (c == 'Z' || c == 'z')
        m_bHighlightKeyHeld = 0;
}

void CTxoUI::SetTutorialStep(int step)
{
    m_nTutorialStep = step;
    // Step 7 pulses the checkpoint buttons, and RenderScene draws them only with this flag on. The
    // flag stays on when the step is over.
    if (step == 7)
        m_bCheckpointsVisible = 1;
}

void CTxoUI::SetCursorVisible(int on)
{
    // A screen that is not a CTxgBase, or no screen, makes the cast null and the request is
    // dropped.
    if (auto* screen = dynamic_cast<CTxgBase*>(m_pScreen))
        screen->SetCursorVisible(on);
}

// Swings between 0.31 and 0.99, about once per 1.05 units of the set's time. Staying below 1
// matters: the drawing methods enlarge a part only when its alpha is under 1. Without a set the
// value rests at 0.99.
float CTxoUI::GetPulse() const
{
    const float t = m_pDominoSet != nullptr ? m_pDominoSet->GetElapsedTime() : 0.0f;
    return 0.65f + 0.34f * std::cos(6.0f * t);
}

// ---- tool tips ----

void CTxoUI::ShowToolTip(float x1, float y1, float x2, float y2, CTxWorldObject* object, CTxWorldObjectGroup* group,
                         ITxoToolTipToy* node, CTxCheckpoint* checkpoint, const CZelString* text)
{
    if (m_pScreen == nullptr)
        return;
    ITxoHudScreen* hooks = Hooks();
    ITxoHudToolTip* tip = hooks != nullptr ? hooks->GetHudToolTip() : nullptr;
    if (tip == nullptr)
        return;
    tip->SetRect(x1, y1, x2, y2);
    // The four sources are cleared first, so an object from the previous tip cannot remain beside
    // the new one.
    tip->SetWorldObject(nullptr);
    tip->SetGroup(nullptr);
    tip->SetToyBoxNode(nullptr);
    tip->SetCheckpoint(nullptr);
    // One source is used, in the order object, group, toy, checkpoint, text. The wrappers below
    // each pass just one.
    if (object != nullptr)
        tip->SetWorldObject(object);
    else if (group != nullptr)
        tip->SetGroup(group);
    else if (node != nullptr)
        tip->SetToyBoxNode(node);
    else if (checkpoint != nullptr)
        tip->SetCheckpoint(checkpoint);
    else if (text != nullptr)
        tip->SetText(*text);
    tip->SetVisible(1);
}

// Object and group tips stop once the first domino has fallen. Toy, checkpoint and text tips have
// no such limit.
void CTxoUI::ShowObjectToolTip(float x1, float y1, float x2, float y2, CTxWorldObject* object)
{
    if (m_pDominoSet != nullptr && m_pDominoSet->HasFirstDominoFallen())
        return;
    ShowToolTip(x1, y1, x2, y2, object, nullptr, nullptr, nullptr, nullptr);
}

void CTxoUI::ShowGroupToolTip(float x1, float y1, float x2, float y2, CTxWorldObjectGroup* group)
{
    if (m_pDominoSet != nullptr && m_pDominoSet->HasFirstDominoFallen())
        return;
    ShowToolTip(x1, y1, x2, y2, nullptr, group, nullptr, nullptr, nullptr);
}

void CTxoUI::ShowToyToolTip(float x1, float y1, float x2, float y2, ITxoToolTipToy* node)
{
    ShowToolTip(x1, y1, x2, y2, nullptr, nullptr, node, nullptr, nullptr);
}

void CTxoUI::ShowCheckpointToolTip(float x1, float y1, float x2, float y2, CTxCheckpoint* checkpoint)
{
    ShowToolTip(x1, y1, x2, y2, nullptr, nullptr, nullptr, checkpoint, nullptr);
}

// Passes the address of the caller's string. A temporary is fine here, as it lives until the whole
// call has finished.
void CTxoUI::ShowTextToolTip(float x1, float y1, float x2, float y2, const CZelString& text)
{
    ShowToolTip(x1, y1, x2, y2, nullptr, nullptr, nullptr, nullptr, &text);
}

void CTxoUI::HideToolTip()
{
    if (m_pScreen == nullptr)
        return;
    ITxoHudScreen* hooks = Hooks();
    ITxoHudToolTip* tip = hooks != nullptr ? hooks->GetHudToolTip() : nullptr;
    if (tip != nullptr && tip->GetVisible())
        tip->SetVisible(0);
}

// Chooses the tip for whatever is under the cursor: a HUD part first, then a checkpoint, then a
// revealed hint, then a locked one. The result is 1 for a part or a checkpoint; a hint tip is
// shown but still gives 0.
int CTxoUI::RenderToolTips()
{
    if (m_pScreen == nullptr)
        return 0;
    float hx = 0, hy = 0, cx = 0, cy = 0;
    CursorToHud(hx, hy, cx, cy);
    ITxoHudScreen* hooks = Hooks();
    ITxoHudCheckpoints* checkpoints = hooks != nullptr ? hooks->GetHudCheckpoints() : nullptr;
    if (m_pHoveredPart == nullptr)
    {
        if (CTxCheckpoint* hovered = checkpoints != nullptr ? checkpoints->GetHoveredCheckpoint() : nullptr)
        {
            ShowCheckpointToolTip(cx, cy + 0.01f, cx + 0.4f, cy + 0.4f, hovered);
            return 1;
        }
        // Hint tips open to the left of the cursor because the icons sit on the right side. At cx
        // = 0.9 the tip covers 0.5 to 0.9, while one opening to the right would reach 1.3, past
        // the viewport edge at 1.
        if (m_pHoveredRevealedHint != nullptr)
            ShowTextToolTip(cx - 0.4f, cy + 0.01f, cx, cy + 0.13f, CZelString("Show This Hint"));
        else if (m_pHoveredLockedHint != nullptr)
            ShowTextToolTip(cx - 0.4f, cy + 0.01f, cx, cy + 0.13f, CZelString("Unlock This Hint"));
        return 0;
    }
    const std::string_view part(m_pHoveredPart);
    if (part == "Clickable")
        ShowTextToolTip(cx, cy - 0.01f, cx + 0.5f, cy + 0.11f,
                        CZelString("Highlight interactive objects\n(Hot Key: Z)"));
    else if (part == "Help")
        ShowTextToolTip(cx, cy - 0.01f, cx + 0.25f, cy + 0.11f, CZelString("Show Help\n(Hot Key: F1)"));
    else if (part == "Menu")
        ShowTextToolTip(cx, cy - 0.01f, cx + 0.25f, cy + 0.11f, CZelString("Show Menu\n(Hot Key: Esc)"));
    else if (part == "Overhead")
    {
        // Looked up again because the checkpoint may have gone since the last mouse move. In that
        // case no tip is set, yet the part still counts as hovered.
        if (CTxCheckpoint* overhead =
                checkpoints != nullptr ? checkpoints->FindCheckpoint(TX_CHECKPOINT_KEY_OVERHEAD) : nullptr)
            ShowCheckpointToolTip(cx, cy + 0.01f, cx + 0.35f, cy + 0.49f, overhead);
    }
    else if (part == "First")
        ShowTextToolTip(cx, cy - 0.01f, cx + 0.4f, cy + 0.15f, CZelString("Jump to First Domino\n(Hot Key: 1)"));
    return 1;
}
