// The level intro screen.
#include "TxgLevelIntro.h"

#include <cmath>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxScriptBridge.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxZelScriptingModule.h"
#include "TxgMainPlay.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelLua.h"
#include "zelTime.h"
#include "zelVContext.h"
#include "zelVFont.h"

namespace
{

// Plays a level's fly-by with a fade-in, letterbox bars and the level name, then hands over to
// main play. Activate prepares play, starts the simulation and looks up the level's optional Lua
// handlers; Deactivate calls the end handler and restores full light. Action advances the fly-by
// and the clocks, and Render turns them into the picture. The two also share m_nFrames, which
// holds Action back until two renders have been made, and m_bSkip, which input sets and Action
// acts on.
constexpr std::int64_t kFadeInMs = 1000;
constexpr std::int64_t kNameShownMs = 5000;
// The name fades between this time and kNameShownMs. Render divides by a fixed 1000, the gap
// between the two, so all three have to change together.
constexpr std::int64_t kNameFadeStartMs = 4000;
constexpr int kIntroDrawFlags = 0x60008F;
constexpr int kClearColourDepthStencil = 7;
// The camera stops avoiding obstructions during the fly-by and avoids them again in play.
constexpr CTxCamera::EObstructionHandler kNoObstructionHandling = 0;
constexpr CTxCamera::EObstructionHandler kPlayObstructionHandling = 2;

// Finds the play screen by its registered name; callers test the result for null.
CZelGameModule* PlayModule()
{
    return static_cast<CZelGameModule*>(FindGameModule("MainPlay"));
}

// 1 when the global of that name is a Lua function.
int IsLuaFunction(lua_State* L, const CZelString& name)
{
    if (L == nullptr || name.IsEmpty())
        return 0;
    const int top = lua_gettop(L);
    lua_getglobal(L, name.GetString());
    const int found = lua_type(L, -1) == LUA_TFUNCTION ? 1 : 0;
    // Resetting the top removes the looked-up value, so the shared Lua stack is left as it was
    // found.
    lua_settop(L, top);
    return found;
}

} // namespace

CTxgLevelIntro::CTxgLevelIntro() : CTxgBase(CZelString("LevelIntro")) {}

void CTxgLevelIntro::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    // The camera and the checkpoint manager each receive the other's address, so both must stay
    // alive for as long as either is in use.
    m_Camera.Init(param, this, &m_CheckpointMgr, nullptr);
    m_CheckpointMgr.Init(param, this, &m_Camera, nullptr);
}

void CTxgLevelIntro::Destroy()
{
    m_Camera.Destroy();
    m_CheckpointMgr.Destroy();
    CTxgBase::Destroy();
}

void CTxgLevelIntro::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    m_pScripting = static_cast<CTxZelScriptingModule*>(TumbleMgr_GetScriptingModule());
    // The play screen gets ready now, while the intro runs.
    if (CZelGameModule* play = PlayModule())
        play->Activate(param);

    CTxBasicDominoSet* set = GetDominoSet();
    // The run begins first: it builds the level's script state, in which the handlers live.
    if (auto* level = dynamic_cast<CDominoSet*>(set); level != nullptr && !level->IsSimulationRunning())
        level->BeginSimulation();
    m_bHasBeginHandler = 0;
    m_bHasEndHandler = 0;
    m_strBeginHandler = "";
    m_strEndHandler = "";
    // The handler names carry a prefix taken from the set, so each lookup concerns this level's
    // functions. Without a set both flags stay 0 and no handler is called.
    if (set != nullptr)
    {
        const CZelString prefix = TxGetScriptProcPrefix(set);
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        m_strBeginHandler = prefix + "OnIntroBegin";
        m_bHasBeginHandler = IsLuaFunction(L, m_strBeginHandler);
        m_strEndHandler = prefix + "OnIntroEnd";
        m_bHasEndHandler = IsLuaFunction(L, m_strEndHandler);
    }
    if (set != nullptr && m_bHasBeginHandler)
        CallHandler(m_strBeginHandler, 0);

    m_bSkip = 0;
    if (CZelGameEngine* engine = GetGameEngine())
    {
        const CZelVariant* skip = engine->GetProperty(CZelString("skipintro"));
        // The property skips the intro by being present, unless it is the string "0". So "1", an
        // empty string and even a non-string value all skip, while a missing property does not.
        if (skip != nullptr)
        {
            const char* text =
                skip->GetType() == ZELVAR_STRING ? static_cast<const char*>(skip->GetPointer()) : nullptr;
            if (text == nullptr || std::strcmp(text, "0") != 0)
                m_bSkip = 1;
        }
    }
    m_CheckpointMgr.Activate(param, set);
    m_Camera.Activate(param);
    m_Camera.SetCompensateForObstructions(kNoObstructionHandling);
    m_nFadeLeft = kFadeInMs;
    m_bFading = 1;
    m_nElapsed = 0;
    // Render counts this up again, and Action does nothing until it reaches 2.
    m_nFrames = 0;
}

// Calls a global Lua function with the domino set as its only argument. The name is looked up
// again here, so a handler that has vanished since Activate is passed over. Any results are
// dropped when the stack top is reset.
void CTxgLevelIntro::CallHandler(const CZelString& name, int results)
{
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    CTxBasicDominoSet* set = GetDominoSet();
    if (L == nullptr || set == nullptr)
        return;
    const int top = lua_gettop(L);
    lua_getglobal(L, name.GetString());
    if (lua_type(L, -1) == LUA_TFUNCTION)
    {
        CTxBasicDominoSet::PushLua(L, set);
        TxLuaCall(L, 1, results);
    }
    lua_settop(L, top);
}

void CTxgLevelIntro::Deactivate()
{
    // Handing over to play and calling the end handler both need a level; the light and the
    // checkpoints below are reset even without one.
    if (CTxBasicDominoSet* set = GetDominoSet())
    {
        if (CTxgMainPlay* play = FindMainPlay())
            play->JumpToCheckpoint(nullptr, 0.0f);
        // Play begins where the intro ended.
        if (auto* playScreen = dynamic_cast<CTxgBase*>(PlayModule()))
            m_Camera.Copy(*playScreen->GetCamera());
        if (m_bHasEndHandler)
            CallHandler(m_strEndHandler, 1);
        m_bHasEndHandler = 0; // once per intro
        (void)set;
    }
    m_CheckpointMgr.Reset();
    m_Camera.SetCompensateForObstructions(kPlayObstructionHandling);
    // An intro that ends during its fade-in leaves play at full light, not at the fade's dim step.
    if (CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr)
    {
        const Color4 full{1.0f, 1.0f, 1.0f, 1.0f};
        context->SetGlobalAmbientFactor(full);
        context->SetGlobalDiffuseFactor(full);
        context->SetGlobalSpecularFactor(full);
    }
    m_bFading = 0;
    CTxgBase::Deactivate();
}

void CTxgLevelIntro::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
    // Waits for two Render calls, so even a skipped intro does not retire before then. Time that
    // passes earlier counts neither towards the fade nor towards the name.
    if (m_nFrames < 2)
        return;
    CTxBasicDominoSet* set = GetDominoSet();
    // A fly-by index of -1 means none is active, which ends the intro. Without a set only m_bSkip
    // can end it.
    if (m_bSkip || (set != nullptr && set->GetActiveFlyByIndex() == -1))
    {
        // Play moves to the checkpoint reached so far, with zero time and therefore no glide,
        // before the switch is requested.
        if (CTxgMainPlay* play = FindMainPlay())
            play->JumpToCheckpoint(GetCurrentCheckpoint(), 0.0f);
        Retire(CZelString("MainPlay"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        return;
    }
    m_Camera.Action(frame, 0);
    m_CheckpointMgr.Action(frame);
    const std::int64_t frameMs = frame != nullptr ? frame->GetFrameTime() : 0;
    if (auto* level = dynamic_cast<CDominoSet*>(set))
    {
        const float seconds = float(frameMs) * 0.001f;
        // The fly-by moves before the level acts, so both have advanced by the same frame time
        // when Render reads the camera orientation.
        level->AnimateIntroFlyBy(seconds);
        level->Action(seconds);
    }
    if (m_bFading)
        m_nFadeLeft -= frameMs;
    m_nElapsed += frameMs;
}

void CTxgLevelIntro::Render()
{
    // Counted before any early return, because Action would otherwise wait forever on frames that
    // draw nothing.
    ++m_nFrames;
    CTxBasicDominoSet* set = GetDominoSet();
    if (m_bSkip || (set != nullptr && set->GetActiveFlyByIndex() == -1))
        return;
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context == nullptr)
    {
        CTxgBase::Render();
        return;
    }
    // The fly-by draws from a clear frame: where the level draws nothing (no sky), nothing of the
    // last frame stays.
    gfxClear(kClearColourDepthStencil);
    // Repeated on every frame so that the aspect ratio passed to gfxPerspective below follows a
    // resized window.
    m_Camera.OnSize(GetRenderWidth(), GetRenderHeight());
    if (m_bFading)
    {
        // With 250 ms left the factor is 0.75. Action only lowers the countdown; the flag is
        // cleared here, after it has run out, so that the exact factor 1 is still written once.
        float f = 1.0f - float(m_nFadeLeft) / float(kFadeInMs);
        if (m_nFadeLeft <= 0)
        {
            f = 1.0f;
            m_bFading = 0;
        }
        const Color4 factor{f, f, f, 1.0f};
        context->SetGlobalAmbientFactor(factor);
        context->SetGlobalDiffuseFactor(factor);
        context->SetGlobalSpecularFactor(factor);
    }
    if (auto* level = dynamic_cast<CDominoSet*>(set))
    {
        // The fly-by orientation has to reach the camera before Look applies it.
        level->SyncCameraToFlyByOrientation(&m_Camera);
        m_Camera.Look();
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        gfxLoadIdentity();
        gfxPerspective(60.0f, m_Camera.GetAspectRatio(), CTxCamera::GetNearPlane(), CTxCamera::GetFarPlane());
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        level->RefreshEnvironment(1);
        level->Render(kIntroDrawFlags);
        gfxFlush(nullptr);
        RenderHighlights();

        gfxPushState();
        gfxAllIdentityTransforms(1);
        gfxEnableLighting(0);
        // Depth testing is off so that the bars and the text cover the level, however near its
        // objects are.
        gfxDepthFunc(ZEL_DEPTH_OFF);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 1.0f);
        gfxMaterial(nullptr);
        // Each bar is 0.2 high in a range of 2, which is a tenth of the screen at the top and at
        // the bottom.
        gfxDrawRectangle(-1.0f, 0.8f, 1.0f, 1.0f, 0.0f);
        gfxDrawRectangle(-1.0f, -1.0f, 1.0f, -0.8f, 0.0f);
        gfxFlush(nullptr);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
        gfxPrint(0.0f, -0.9f, 0.0f, "Press any button to skip this intro...", 10);
        if (m_nElapsed < kNameShownMs)
        {
            CZelGameEngine* engine = GetGameEngine();
            CZelVFont* menuFont = engine != nullptr ? engine->GetDefaultMenuFont() : nullptr;
            // The old font is remembered only when a menu font replaces it, and the same test
            // guards the restore below.
            CZelVFont* previous = menuFont != nullptr ? gfxSetFont(menuFont) : nullptr;
            if (m_nElapsed > kNameFadeStartMs)
            {
                // At 4500 ms the name has an alpha of 0.5. It nears 0 at 5000, where the outer
                // test stops drawing it.
                const float alpha = float(kNameShownMs - m_nElapsed) / 1000.0f;
                gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
                gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
                gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, alpha);
                gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, alpha);
            }
            // The set cannot be null here, since the cast to CDominoSet succeeded.
            const char* name = set->GetName();
            gfxPrint(0.0f, 0.0f, 0.0f, name != nullptr ? name : "", 10);
            if (menuFont != nullptr)
                gfxSetFont(previous);
        }
        gfxAllIdentityTransforms(0);
        gfxPopState();
        gfxFlush(nullptr);
    }
    CTxgBase::Render();
}

// Draws everything but dominoes, which get their own pass in RenderHighlights. An object in a
// group stands for the whole group, so its non-domino members are drawn too.
void CTxgLevelIntro::RenderHighlightObject(CTxWorldObject* object)
{
    if (CTxWorldObjectGroup* group = object->GetGroup())
    {
        for (ZELDWORD i = 0; i < group->GetSize(); ++i)
        {
            auto* member = dynamic_cast<CTxWorldObject*>(group->GetElement(i));
            if (member != nullptr && !member->IsDomino())
                member->Render();
        }
        return;
    }
    if (!object->IsDomino())
        object->Render();
}

// Draws the level's non-view-only objects again as pulsing highlights, in two passes: a
// translucent tint for ordinary objects, then colour-cycling, scaled copies of the dominoes. It
// runs after the level has been drawn and flushed.
void CTxgLevelIntro::RenderHighlights()
{
    CTxBasicDominoSet* set = GetDominoSet();
    CZelVContext* context = gfxGetContext();
    if (set == nullptr || context == nullptr)
        return;
    const double T = double(zelGetTimeElapsed());
    // The negative offset pulls the highlights slightly towards the viewer, so they do not flicker
    // against the same surfaces already drawn.
    context->SetPolygonOffset(-1.0f, 0.0f);
    gfxSetTransparentDepthMask(1);
    gfxPushState();
    gfxEnableLighting(0);

    // The alpha swings between 0.1 and 0.7, so the tint never disappears completely.
    const float a = float(std::sin(T / 300.0) * 0.3 + 0.4);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.8f, 0.8f, 1.0f, a);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.8f, 0.8f, 1.0f, a);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterial(nullptr);
    gfxLockRenderState(120);
    for (ZELDWORD i = 0; i < set->GetNonViewOnlyArraySize(); ++i)
        if (CTxWorldObject* object = set->GetNonViewOnlyArrayElement(i))
            RenderHighlightObject(object);
    gfxUnlockRenderState();

    const double t = T / 700.0;
    // The factor 1.1 sets this wave apart from the cosine, so the colour mix only repeats after
    // ten turns of t. At t = 0 the colour is 0.8, 0.6, 0.7, and every channel stays within 0 and
    // 1.
    const double u = std::sin(1.1 * t);
    const float r = float(std::cos(t) * 0.3 + 0.5 + u * 0.2);
    const float g = float(std::cos(t) * 0.3 + 0.3);
    const float b = float(u * 0.3 + 0.7);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, r, g, b, 0.7f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, r, g, b, 0.7f);
    gfxEnableLighting(1);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterial(nullptr);
    gfxLockRenderState(120);
    // The size ranges from 1.0 to 1.5, so a copy is never smaller than its domino.
    const float s = float(std::sin(2.0 * t) * 0.25 + 1.25);
    for (ZELDWORD i = 0; i < set->GetNonViewOnlyArraySize(); ++i)
    {
        CTxWorldObject* object = set->GetNonViewOnlyArrayElement(i);
        if (object == nullptr || !object->IsDomino())
            continue;
        const VTriple centre = object->GetCenter();
        gfxPushMatrix();
        // Scales about the domino's own centre. With the centre at x = 10 and s = 1.5, a vertex at
        // 11 goes to 11.5; scaling without the two translations would send it to 16.5.
        gfxTranslate(centre.x, centre.y, centre.z);
        gfxScale(s, s, s);
        gfxTranslate(-centre.x, -centre.y, -centre.z);
        object->Render();
        gfxPopMatrix();
    }
    gfxUnlockRenderState();
    gfxPopState();
    // The depth mask and the polygon offset were set before gfxPushState, so popping does not undo
    // them and they are reset by hand.
    gfxSetTransparentDepthMask(0);
    context->SetPolygonOffset(0.0f, 0.0f);
}

void CTxgLevelIntro::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    CTxgBase::OnMouseBtnDown(button, x, y);
    // Only the flag is set here; Action performs the switch, so input arriving before the second
    // render is kept and not lost.
    m_bSkip = 1;
}

void CTxgLevelIntro::OnSpecialKeyDown(ZELLONG key)
{
    CTxgBase::OnSpecialKeyDown(key);
    m_bSkip = 1;
}

void CTxgLevelIntro::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    CTxgBase::OnCharDown(c, state);
    // A character bound to a command keeps its own effect and does not skip the intro; only
    // unbound ones do.
    if (GetInputChar(c) == 0)
        m_bSkip = 1;
}
