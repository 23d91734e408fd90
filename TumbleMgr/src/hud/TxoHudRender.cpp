// How the heads-up display is drawn every frame: the skin model's bars and buttons in HUD space,
// the tutorial highlighting, the hint icons (which also decide the hint under the cursor), then
// the toy box, the counters, the level name, the tutorial picture and the checkpoint keys.

#include "TxoUI.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxPlayerProfile.h"
#include "TxWorldObjectIterator.h"
#include "TxoHudHooks.h"
#include "zelArray.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelVContext.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVideoEngine.h"

namespace
{

// All bits set, so a lock with this mask covers every render state. Colours and materials have to
// be set before the lock.
constexpr ZELDWORD kAllStates = 0xFFFFFFFFu;
// Hint icons: the last hint's centre, the step to the left, the half sizes of frame and lock.
constexpr float kHintIconX = 3.87f;
constexpr float kHintIconY = -2.95f;
constexpr float kHintIconStep = 0.3f;
constexpr float kHintFrameHalf = 0.15f;
// The frame's half size is half the step, so neighbouring icons touch without overlapping and the
// cursor can be near only one of them.
constexpr float kHintLockHalf = 0.12f;

// Drawn in this order by RenderBars, which also looks for "SideBar2" by name to make it pulse.
const char* const kBarParts[] = {"TopBar", "TopBar2", "SideBar", "SideBar2", "BottomBar", "BottomBar2",
                                 "Cyl",    "Plane01", "Plane02", "Box01",    "Box02"};

// Four vertices of a quad in strip order with the given texture corners (u right, u left, v top,
// v bottom), at depth 0 facing -z.
void MakeQuad(PolyVert out[4], float x, float y, float h, float uRight, float uLeft, float vTop, float vBottom,
              const Color4& colour)
{
    // Corner order is right top, left top, right bottom, left bottom, so the strip's two triangles
    // share the diagonal between corners 1 and 2. With x = 1 and h = 0.5 the x values are 1.5,
    // 0.5, 1.5, 0.5.
    const float xs[4] = {x + h, x - h, x + h, x - h};
    const float ys[4] = {y + h, y + h, y - h, y - h};
    const float us[4] = {uRight, uLeft, uRight, uLeft};
    const float vs[4] = {vTop, vTop, vBottom, vBottom};
    for (int k = 0; k < 4; ++k)
    {
        out[k].pos = VTriple{xs[k], ys[k], 0.0f};
        out[k].normal = VTriple{0.0f, 0.0f, -1.0f};
        out[k].u = us[k];
        out[k].v = vs[k];
        out[k].color = colour;
    }
}

} // namespace

void CTxoUI::Render()
{
    if (GetVideoEngine() == nullptr || GetVideoEngine()->GetContext() == nullptr)
        return;
    // Comes before RenderScene replaces the projection, depth range and lights.
    gfxFlush("HUD");
    RenderScene();
}

void CTxoUI::RenderScene()
{
    // Hover on hints lasts one frame. RenderHintIcons sets these again while drawing, so hints
    // that are not drawn can be neither clicked nor given a tip.
    m_pHoveredRevealedHint = nullptr;
    m_pHoveredLockedHint = nullptr;
    CZelVContext* context = GetVideoEngine() != nullptr ? GetVideoEngine()->GetContext() : nullptr;
    if (context == nullptr)
        return;
    // Read once per frame so that all highlighted parts pulse together. It serves as alpha, and p
    // + 1 as scale: at p = 0.5 a part is half transparent and one and a half times its size.
    const float p = GetPulse();
    const int step = m_nTutorialStep;

    // 1. HUD space, lit by the HUD's own light.
    context->SetDepthRange(0.15f, 0.2f);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxLoadIdentity();
    gfxOrtho(-TXO_HUD_HALF_WIDTH, TXO_HUD_HALF_WIDTH, -TXO_HUD_HALF_HEIGHT, TXO_HUD_HALF_HEIGHT, 0.1f, 1000.0f);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxLoadIdentity();
    // The eye is at z = 10 looking at the origin with y up, so model x and y are HUD x and y.
    // PickPart's ray relies on the same layout.
    gfxLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
    gfxEnableLighting(1);
    gfxResetAllLights();
    if (m_pLight != nullptr)
        gfxAddLight(m_pLight);
    // Paired with the gfxPopState after the checkpoint buttons; the sections between may change
    // blending, material and lighting freely.
    gfxPushState();

    // 2. Bars and tokens.
    if (m_bBackgroundVisible)
    {
        RenderBars();
        // Steps 11 and 13 draw attention to the tokens; step 11 pulses the hint icons as well.
        if (step == 11 || step == 13)
            RenderHintTokens(p, p + 1.0f);
        else
            RenderHintTokens(1.0f, 1.0f);
    }

    // 3. Navigation controls, buttons and hint icons.
    if (m_bButtonsVisible)
    {
        gfxEnableLighting(0);
        gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
        gfxMaterial(m_pNavMaterial);
        gfxLockRenderState(kAllStates);
        if (m_bNavCtrlsVisible)
            RenderNavControls(p);
        // Balances the lock taken above on both paths through RenderNavControls, which swaps the
        // lock at step 6 but hands one back.
        gfxUnlockRenderState();
        gfxMaterial(m_pButtonMaterial);
        if (m_bMagnifyEnabled)
            RenderPart("Clickable", step == 8 ? p : 1.0f, step == 8 ? p + 1.0f : 1.0f);
        if (m_bHelpEnabled)
            RenderPart("Help", step == 9 ? p : 1.0f, step == 9 ? p + 1.0f : 1.0f);
        if (m_bMenuEnabled)
            RenderPart("Menu", step == 10 ? p : 1.0f, step == 10 ? p + 1.0f : 1.0f);
        if (m_bHintIconsVisible)
        {
            const bool pulse = step == 11 || step == 12;
            RenderHintIcons(pulse ? p : 1.0f, pulse ? p + 1.0f : 1.0f);
        }
    }

    // 4. The checkpoint buttons.
    ITxoHudScreen* hooks = dynamic_cast<ITxoHudScreen*>(m_pScreen);
    ITxoHudCheckpoints* checkpoints = hooks != nullptr ? hooks->GetHudCheckpoints() : nullptr;
    if (m_bCheckpointsVisible)
    {
        // These buttons only fade at step 7; their scale stays 1.
        const float alpha = step == 7 ? p : 1.0f;
        if (checkpoints != nullptr && checkpoints->FindCheckpoint(TX_CHECKPOINT_KEY_OVERHEAD) != nullptr)
            RenderPart("Overhead", alpha, 1.0f);
        RenderPart("First", alpha, 1.0f);
    }

    // 5.
    gfxPopState();
    gfxFlush("HUD");
    // A slice in front of the one used so far, so the toy box and the counters are not hidden by
    // the bars.
    context->SetDepthRange(0.1f, 0.15f);

    // 6.
    RenderToyBox();
    RenderDominoCount();
    RenderTokenCount();
    if (m_bBackgroundVisible)
        RenderLevelName();
    // Text and toys are flushed before the tutorial picture switches to a smaller viewport.
    gfxFlush("HUD");
    RenderTutorialPicture();
    gfxFlush("HUD");

    // 7.
    if (m_bCheckpointsVisible && checkpoints != nullptr)
        checkpoints->RenderKeyButtons(step == 7 ? p * 0.5f : 1.0f);
}

void CTxoUI::RenderBars()
{
    if (m_pSkinModel == nullptr)
        return;
    // Without a set the time is 0, which leaves the pulsing side bar at a steady alpha of 0.4.
    const float t = m_pDominoSet != nullptr ? m_pDominoSet->GetElapsedTime() : 0.0f;
    for (const char* part : kBarParts)
    {
        // Step 14 points at this bar by fading it in and out, inside its own pushed state so the
        // bars after it are drawn normally.
        if (m_nTutorialStep == 14 && std::strcmp(part, "SideBar2") == 0)
        {
            gfxPushState();
            gfxEnableLighting(0);
            gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
            gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
            // Runs from 0 to 0.8, so the bar disappears completely once per cycle of about 2.86
            // time units.
            const float a = 0.4f + 0.4f * std::sin(2.2f * t);
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, a);
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, a);
            gfxLockRenderState(kAllStates);
            gfxRenderModelSubdivision(m_pSkinModel, part);
            gfxUnlockRenderState();
            gfxPopState();
            continue;
        }
        gfxRenderModelSubdivision(m_pSkinModel, part);
    }
    gfxPushState();
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxEnableLighting(0);
    gfxMaterial(m_pCounterMaterial);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
    gfxLockRenderState(kAllStates);
    // Only the drawing depends on the flag; lock and unlock run either way and stay balanced.
    if (m_bDominoCountVisible)
        gfxRenderModelSubdivision(m_pSkinModel, "Domino");
    gfxUnlockRenderState();
    gfxPopState();
}

// Draws one named part of the skin in the material the caller has set. A missing model or part is
// skipped, so a skin need not contain them all.
void CTxoUI::RenderPart(const char* name, float alpha, float scale)
{
    if (m_pSkinModel == nullptr || name == nullptr || m_pSkinModel->GetSubdivision(name) == nullptr)
        return;
    // The hovered part is drawn at full brightness and the others at 0.9. Names are compared as
    // text because the pointers may come from different literals.
    const float c = (m_pHoveredPart != nullptr && std::strcmp(m_pHoveredPart, name) == 0) ? 1.0f : 0.9f;
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, c, c, c, alpha);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, c, c, c, alpha);
    gfxLockRenderState(kAllStates);
    // An alpha of 1 means no highlight, and scale is then ignored.
    if (alpha < 1.0f)
    {
        VTriple centre{0, 0, 0};
        m_pSkinModel->GetCenter(name, centre);
        gfxPushMatrix();
        // The later calls act on the vertices first: move the centre to the origin, scale, move
        // back. With a centre at x = 2 and a scale of 1.5, a point at 3 goes to 1, then 1.5, then
        // 3.5, so the part grows in place.
        gfxTranslate(centre.x, centre.y, centre.z);
        gfxScale(scale, scale, 1.0f);
        gfxTranslate(-centre.x, -centre.y, -centre.z);
        gfxRenderModelSubdivision(m_pSkinModel, name);
        gfxPopMatrix();
    }
    else
        gfxRenderModelSubdivision(m_pSkinModel, name);
    gfxUnlockRenderState();
}

void CTxoUI::RenderHintTokens(float alpha, float scale)
{
    if (!m_bTokenCountVisible || m_pSkinModel == nullptr)
        return;
    // Remembered so that the matrix pop at the end runs exactly when the push did.
    const bool scaled = alpha < 1.0f;
    VTriple centre{0, 0, 0};
    if (scaled)
    {
        m_pSkinModel->GetCenter("HintTkn", centre);
        gfxPushMatrix();
        gfxTranslate(centre.x, centre.y, centre.z);
        gfxScale(scale, scale, 1.0f);
        gfxTranslate(-centre.x, -centre.y, -centre.z);
    }
    gfxPushState();
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, alpha);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, alpha);
    gfxEnableLighting(0);
    gfxDepthFunc(ZEL_DEPTH_WRITE);
    gfxMaterial(m_pButtonMaterial);
    gfxLockRenderState(kAllStates);
    gfxRenderModelSubdivision(m_pSkinModel, "HintTkn");
    gfxUnlockRenderState();
    gfxPopState();
    if (scaled)
        gfxPopMatrix();
}

// Expects the caller to hold a render state lock, and returns with one held. Outside step 6 the
// controls are drawn under the caller's lock as it stands.
void CTxoUI::RenderNavControls(float pulse)
{
    if (m_pSkinModel == nullptr)
        return;
    if (m_nTutorialStep != 6)
    {
        gfxRenderModelSubdivision(m_pSkinModel, "NavCtrls");
        return;
    }
    // The caller locked the state: this drawing brings its own colour under an inner lock.
    gfxUnlockRenderState();
    bool hovered = false;
    if (m_pHoveredPart != nullptr)
        for (const char* control : {"BCW", "BCCW", "BZoomIn", "BZoomOut", "BPrevCP", "BNextCP", "NavCtrls"})
            hovered = hovered || std::strcmp(m_pHoveredPart, control) == 0;
    const float c = hovered ? 1.0f : 0.9f;
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, c, c, c, pulse);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, c, c, c, pulse);
    // Replaces the lock released above. It is left in place for the caller's unlock.
    gfxLockRenderState(kAllStates);
    VTriple centre{0, 0, 0};
    m_pSkinModel->GetCenter("NavCtrls", centre);
    // A gentler growth than the other parts get: from about 1.09 at a pulse of 0.31 to about 1.30
    // at 0.99.
    const float s = 1.0f + 0.3f * pulse;
    gfxPushMatrix();
    gfxTranslate(centre.x, centre.y, centre.z);
    gfxScale(s, s, 1.0f);
    gfxTranslate(-centre.x, -centre.y, -centre.z);
    gfxRenderModelSubdivision(m_pSkinModel, "NavCtrls");
    gfxPopMatrix();
}

// Draws one icon per hint and, in the same pass, finds the hint under the cursor. Clicks and tool
// tips use that result, so changing an icon's position or size moves its hit area too.
void CTxoUI::RenderHintIcons(float alpha, float scale)
{
    if (m_pDominoSet == nullptr)
        return;
    // 1. The hints in the set's order.
    T_ZELArray<CTxWorldObject*> hints;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = m_pDominoSet->GetFirstObject(TX_HINT_HINT, iterator); object != nullptr;
         object = m_pDominoSet->GetNextObject(iterator))
        hints.Add(object);
    // Signed on purpose: the loop below counts down past 0, and an unsigned index would never be
    // less than 0.
    const long count = long(hints.GetSize());
    if (count == 0)
        return;

    // 2. The cursor and the player's record of this level.
    float hx = 0, hy = 0, vx = 0, vy = 0;
    CursorToHud(hx, hy, vx, vy);
    CTxoPlayerProfile* profile =
        m_pGameEngine != nullptr ? TxGetPlayerProfile(m_pGameEngine->GetSelfPlayer()) : nullptr;
    // Without a profile or a level record no hint counts as bought, so all icons show the lock
    // unless test mode is on.
    CTxoLevelRecord* record = profile != nullptr ? profile->GetLevelRecordForSet(m_pDominoSet) : nullptr;
    const int testMode = IsTestMode();

    // 3.
    CZelVContext* context = GetVideoEngine()->GetContext();
    gfxPushState();
    // With depth off, later drawing covers earlier: the number or the lock lands on top of its
    // frame.
    gfxDepthFunc(ZEL_DEPTH_OFF);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
    // Without the engine's menu font the numbers keep the current font.
    CZelVFont* menuFont = m_pGameEngine != nullptr ? m_pGameEngine->GetDefaultMenuFont() : nullptr;
    // Passing the current font back in changes nothing but still yields the previous font, so the
    // restore at the end works in both cases.
    CZelVFont* previousFont = gfxSetFont(menuFont != nullptr ? menuFont : gfxGetFont());
    // The numbers are printed at half the current scale. Both values are kept and put back, as the
    // scale belongs to the context shared with other text.
    const float fontX = context->GetFontXScale();
    const float fontY = context->GetFontYScale();
    context->SetFontXScale(fontX * 0.5f);
    context->SetFontYScale(fontY * 0.5f);

    // 4 and 5: from the last hint to the first, right to left.
    float x = kHintIconX;
    const float y = kHintIconY;
    // With three hints, number 3 is at x = 3.87, number 2 at 3.57 and number 1 at 3.27. More hints
    // extend the row to the left.
    for (long index = count - 1; index >= 0; --index, x -= kHintIconStep)
    {
        CTxWorldObject* hint = hints[index];
        // A distance to the centre makes the hit area a circle: the frame's corner is about 0.21
        // away and does not count as near.
        const float d = std::hypot(hx - x, hy - y);
        bool revealed = testMode != 0;
        if (!revealed && record != nullptr)
        {
            const char* name = hint->GetName();
            for (long k = 0; k < long(record->m_CluesBought.GetSize()) && !revealed; ++k)
            {
                const CZelString* clue = record->m_CluesBought[k];
                // Purchases are matched by name, so hints sharing a name are revealed together,
                // and a hint without a name stays locked outside test mode.
                revealed = clue != nullptr && name != nullptr && std::strcmp(clue->GetString(), name) == 0;
            }
        }
        const bool near = d < kHintFrameHalf;
        // Revealed icons are brighter than locked ones, and being near raises either: 0.8 to 1.0,
        // or 0.5 to 0.7.
        const float c = revealed ? (near ? 1.0f : 0.8f) : (near ? 0.7f : 0.5f);
        PolyVert quad[4];
        MakeQuad(quad, x, y, kHintFrameHalf, 1.0f, 0.68f, 0.62f, 0.31f, Color4{c, c, c, alpha});
        gfxMaterial(m_pButtonMaterial);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, c, c, c, alpha);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, c, c, c, alpha);
        // The pulse enlarges only the drawn frame; the test for near keeps its fixed radius.
        if (alpha < 1.0f)
        {
            gfxPushMatrix();
            gfxTranslate(x, y, 0.0f);
            gfxScale(scale, scale, 1.0f);
            gfxTranslate(-x, -y, 0.0f);
            gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, quad);
            gfxPopMatrix();
        }
        else
            gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, quad);
        if (revealed)
        {
            char number[16];
            // Shown counting from 1, in the set's order of hints.
            std::snprintf(number, sizeof number, "%d", int(index + 1));
            gfxPrint(x, y, 0.93f, number, 0);
            if (near)
                m_pHoveredRevealedHint = hint;
        }
        else
        {
            // The lock uses its whole texture and a fixed alpha, so it stays still while the frame
            // behind it pulses.
            MakeQuad(quad, x, y, kHintLockHalf, 1.0f, 0.0f, 1.0f, 0.0f, Color4{1, 1, 1, 0.85f});
            gfxMaterial(m_pLockedHintMaterial);
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 0.85f);
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 0.85f);
            gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, quad);
            // Uses the smaller lock radius. Between 0.12 and 0.15 the frame brightens, but the
            // hint cannot yet be unlocked.
            if (d < kHintLockHalf)
                m_pHoveredLockedHint = hint;
        }
        gfxFlush("HUD hint icon");
    }

    // 6.
    context->SetFontXScale(fontX);
    context->SetFontYScale(fontY);
    gfxSetFont(previousFont);
    gfxPopState();
}

void CTxoUI::RenderToyBox()
{
    if (!m_bToysVisible)
        return;
    // The screen draws the pane itself; one without the hook interface simply has no toy box.
    if (auto* hooks = dynamic_cast<ITxoHudScreen*>(m_pScreen))
        hooks->RenderToyBoxPane();
}

// Prints text in viewport units rather than HUD units. The caller must have made sure of a video
// context and a loaded font, as neither is tested here.
void CTxoUI::PrintCounter(const char* text, float x, float y, int alignment, float fontScale)
{
    CZelVContext* context = GetVideoEngine()->GetContext();
    gfxPushState();
    // Identity transforms make x and y run from -1 to 1 across the viewport, so y = 0.92 is close
    // to the top. They are switched off again before the state is popped.
    gfxAllIdentityTransforms(1);
    gfxEnableLighting(0);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
    gfxMaterial(nullptr);
    gfxDepthFunc(ZEL_DEPTH_OFF);
    CZelVFont* previousFont = gfxSetFont(m_pFont);
    const float fontX = context->GetFontXScale();
    const float fontY = context->GetFontYScale();
    // At a scale of 1 the context is left untouched, and the matching test below skips the
    // restore.
    if (fontScale != 1.0f)
    {
        context->SetFontXScale(fontX * fontScale);
        context->SetFontYScale(fontY * fontScale);
    }
    gfxPrint(x, y, 0.0f, text, alignment);
    if (fontScale != 1.0f)
    {
        context->SetFontXScale(fontX);
        context->SetFontYScale(fontY);
    }
    gfxAllIdentityTransforms(0);
    gfxPopState();
    gfxSetFont(previousFont);
    gfxFlush("HUD text");
}

void CTxoUI::RenderDominoCount()
{
    if (!m_bDominoCountVisible || m_pDominoSet == nullptr || m_pFont == nullptr)
        return;
    char text[64];
    // Standing and moving dominoes are added before the slash: 12 at rest and 3 in motion out of
    // 40 visible print "15 / 40".
    std::snprintf(text, sizeof text, "%d / %d",
                  int(m_pDominoSet->GetDominoAtRestCount() + ZELDWORD(m_pDominoSet->GetDominoInMotionCount())),
                  int(m_pDominoSet->GetVisibleDominoCount()));
    PrintCounter(text, 0.78f, 0.92f, 10, 1.0f);
}

void CTxoUI::RenderTokenCount()
{
    // RenderHintTokens tests the same flag, so the number and its icon disappear together.
    if (!m_bTokenCountVisible || m_pFont == nullptr)
        return;
    CTxoPlayerProfile* profile =
        m_pGameEngine != nullptr ? TxGetPlayerProfile(m_pGameEngine->GetSelfPlayer()) : nullptr;
    char text[32];
    // Without a player profile the count is printed as 0 instead of being left out.
    std::snprintf(text, sizeof text, "%d", profile != nullptr ? int(profile->GetHintTokens()) : 0);
    PrintCounter(text, 0.4f, 0.92f, 10, 1.0f);
}

void CTxoUI::RenderLevelName()
{
    if (m_pDominoSet == nullptr || m_pFont == nullptr)
        return;
    const char* name = m_pDominoSet->GetName();
    // A null name becomes an empty string because PrintCounter hands its text straight to the font
    // drawing.
    PrintCounter(name != nullptr ? name : "", -0.96f, 0.92f, 9, 0.8f);
}

void CTxoUI::RenderTutorialPicture()
{
    // Steps 1 to 5 map to slots 0 to 4; this range check is what keeps the index inside the array.
    if (m_nTutorialStep < 1 || m_nTutorialStep > 5)
        return;
    CZelVModel* model = m_pTutorialModels[m_nTutorialStep - 1];
    CZelVContext* context = GetVideoEngine()->GetContext();
    if (model == nullptr || context == nullptr)
        return;
    ZELLONG x = 0, y = 0, w = 0, h = 0;
    gfxGetViewport(x, y, w, h);
    // The picture takes the right 35 percent of the width and 35 percent of the height. A 1000 by
    // 800 viewport gives x = 650, width 350 and height 280.
    gfxSetViewport(ZELLONG(0.65 * double(w)), 0, ZELLONG(0.35 * double(w)), ZELLONG(0.35 * double(h)));
    // A slice behind those of the bars and counters, so the picture does not cover them.
    context->SetDepthRange(0.2f, 0.5f);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxLoadIdentity();
    // The aspect is read after the viewport changed, so it is that of the small picture.
    gfxPerspective(45.0f, gfxGetViewportAspect(), 0.1f, 10000.0f);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxLoadIdentity();
    const double total = m_pGameEngine != nullptr ? double(m_pGameEngine->GetTotalTime()) : 0.0;
    const float c = float(std::cos(0.004 * total));
    // The eye sways along a diagonal, between (13, 23, 13) and (17, 27, 17), while looking at the
    // origin.
    gfxLookAt(15 + 2 * c, 25 + 2 * c, 15 + 2 * c, 0, 0, 0, 0, 1, 0);
    gfxPushState();
    gfxResetAllLights();
    if (m_pLight != nullptr)
        gfxAddLight(m_pLight);
    gfxEnableLighting(1);
    gfxRenderModel(model);
    gfxPopState();
    // Flushed while the small viewport is still set; restoring it first could let queued geometry
    // land in the full one.
    gfxFlush("HUD tutorial");
    gfxSetViewport(x, y, w, h);
}
