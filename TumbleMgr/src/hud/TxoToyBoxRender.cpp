// The toy box's drawing: the column of previews with their counts and the trainer set's glow, the
// return tip, and the ghost of the toy in hand over the level.
#include <cmath>
#include <cstdio>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxStockAssets.h"
#include "TxoToyBox.h"
#include "zelGameEngine.h"
#include "zelVContext.h"
#include "zelVLight.h"
#include "zelVideoEngine.h"

namespace
{

// The template draws itself as the toy box shows it (Render flags).
constexpr int kTemplateRenderFlags = 307;
// The render-state kinds the ghost keeps while the template draws.
constexpr ZELDWORD kGhostLockMask = 120;
// Growth at each edge per unit that the cursor is nearer than TXO_TOY_HOVER_RANGE. With the cursor
// on the centre, each edge moves out by 0.4 of that range.
constexpr float kHoverGrowth = 0.4f;
// The tutorial step that shows the toy box: its previews are drawn unlit, in their own colours.
constexpr int kUnlitPreviewTutorialStep = 14;

} // namespace

// Draws into whatever viewport the caller has set. It loads its own projection and modelview and
// leaves them loaded.
void CTxoToyBoxNode::Render(CZelVideoInterface& gfx)
{
    if (m_pTemplate == nullptr)
        return;
    const VTriple m{(m_Min.x + m_Max.x) * 0.5f, (m_Min.y + m_Max.y) * 0.5f, (m_Min.z + m_Max.z) * 0.5f};
    const float dx = m_Max.x - m_Min.x, dy = m_Max.y - m_Min.y, dz = m_Max.z - m_Min.z;
    // The camera distance follows the box diagonal, so large and small toys fill the cell alike. A
    // box from (-1, 0, -1) to (1, 2, 1) has a diagonal of 3.46 and a length of 4.50, which puts
    // the eye at (2.70, 3, 2.70) looking at (0, 1, 0).
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz) * 1.3f;
    gfx.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfx.gfxLoadIdentity();
    gfx.gfxPerspective(45.0f, gfx.gfxGetViewportAspect(), 0.1f, 10000.0f);
    gfx.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfx.gfxLoadIdentity();
    gfx.gfxLookAt(0.6f * length, 1.5f * m_Max.y, 0.6f * length, m.x, m.y, m.z, 0.0f, 1.0f, 0.0f);
    // A toy that has run out stays in the column, drawn half transparent in grey.
    const bool greyed = m_nQuantity == 0;
    if (greyed)
    {
        gfx.gfxPushState();
        gfx.gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        gfx.gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
        gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.18f, 0.18f, 0.18f, 0.5f);
        gfx.gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.9f, 0.9f, 0.9f, 0.5f);
        gfx.gfxMaterial(nullptr);
        // Locked after the grey material is set, so that the template's own materials do not
        // replace it while it draws.
        gfx.gfxLockRenderState(0xFFFFFFFFu);
    }
    m_pTemplate->Render(kTemplateRenderFlags);
    if (greyed)
    {
        gfx.gfxUnlockRenderState();
        gfx.gfxPopState();
    }
    gfx.gfxFlush("toy box");
}

// The hovered node is updated even when there is no context to draw with. A disabled box does
// neither.
void CTxoToyBox::Render()
{
    if (!m_bEnabled)
        return;
    float cx = 0.0f, cy = 0.0f;
    Cursor(cx, cy);
    UpdateHoveredNode(cx, cy);
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context != nullptr && m_pScreen != nullptr)
    {
        ITxoToyBoxScreen* hooks = Hooks();
        const bool moving = hooks != nullptr && hooks->GetToyBoxUserAction() == TXO_ACTION_MOVE_OBJECTS;
        const float width = float(m_pScreen->GetRenderWidth());
        const float height = float(m_pScreen->GetRenderHeight());
        const int trainer = m_pLevel != nullptr && m_pLevel->IsTrainerSet();
        // The caller's viewport. Each cell replaces it, so it is put back before a count is
        // printed and again after the loop.
        ZELLONG saved[4];
        gfxGetViewport(saved[0], saved[1], saved[2], saved[3]);
        gfxEnableLighting(1);
        gfxResetAllLights();
        if (m_pLight != nullptr)
            gfxAddLight(m_pLight);
        for (ZELDWORD i = 0; i < m_Nodes.GetSize(); ++i)
        {
            CTxoToyBoxNode* node = m_Nodes[i];
            VDouble tl{}, br{};
            GetNodeRect(i, tl, br);
            const VDouble centre{(tl.x + br.x) * 0.5f, (tl.y + br.y) * 0.5f};
            const float d = std::hypot(centre.x - cx, centre.y - cy);
            // The growth fades linearly to nothing at the edge of the range, and at half the range
            // it is half the full amount. Cells keep their size while objects are being moved.
            if (!moving && d < TXO_TOY_HOVER_RANGE)
            {
                const float v = (TXO_TOY_HOVER_RANGE - d) * kHoverGrowth;
                tl = VDouble{tl.x - v, tl.y + v};
                br = VDouble{br.x + v, br.y - v};
            }
            // Maps -1..1 screen coordinates to pixels, measured from the lower left corner of the
            // cell. On a screen 800 wide, a cell from x = 0.5 to 1.0 starts at pixel 600 and is
            // 200 wide.
            gfxSetViewport(ZELLONG((tl.x + 1.0f) / 2.0f * width), ZELLONG((br.y + 1.0f) / 2.0f * height),
                           ZELLONG((br.x - tl.x) / 2.0f * width), ZELLONG((tl.y - br.y) / 2.0f * height));
            if (trainer && node->GetQuantity() > 0)
            {
                const float t = m_pLevel->GetElapsedTime();
                // Pulses between 0.71 and 0.99, so the glow stays inside the cell's -1..1 square.
                const float k = 0.85f + 0.14f * std::sin(2.2f * t);
                gfxPushState();
                // With identity transforms the quad's corners are given directly in the cell's
                // viewport.
                gfxAllIdentityTransforms(1);
                gfxEnableLighting(0);
                gfxMaterial(TumbleMgr_GetRadialGradient());
                gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
                gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
                const Color4 glow{1.0f, 1.0f, 0.9f, 0.6f};
                const PolyVert quad[4] = {{VTriple{-k, -k, 0}, VTriple{0, 0, 1}, 0, 0, glow},
                                          {VTriple{k, -k, 0}, VTriple{0, 0, 1}, 1, 0, glow},
                                          {VTriple{-k, k, 0}, VTriple{0, 0, 1}, 0, 1, glow},
                                          {VTriple{k, k, 0}, VTriple{0, 0, 1}, 1, 1, glow}};
                gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, quad);
                gfxAllIdentityTransforms(0);
                gfxPopState();
                gfxFlush("toy box glow");
            }
            const bool unlit = hooks != nullptr && hooks->GetToyBoxTutorialStep() == kUnlitPreviewTutorialStep;
            if (unlit)
                gfxEnableLighting(0);
            // Drawn after the glow so that the toy lies over it. The node loads its own matrices,
            // so nothing is carried over from the glow.
            node->Render(*this);
            if (unlit)
                gfxEnableLighting(1);
            // A single toy shows no number, and an empty node is told apart by its grey preview.
            if (node->GetQuantity() > 1)
            {
                // The count is placed in whole-screen coordinates, so it needs the full viewport
                // rather than the cell's.
                gfxSetViewport(saved[0], saved[1], saved[2], saved[3]);
                gfxPushState();
                gfxAllIdentityTransforms(1);
                gfxEnableLighting(0);
                gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
                gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
                CZelVFont* menuFont = m_pGameEngine != nullptr ? m_pGameEngine->GetDefaultMenuFont() : nullptr;
                // Without a menu font the current font is set again, so the restore below works in
                // both cases.
                CZelVFont* previousFont = gfxSetFont(menuFont != nullptr ? menuFont : gfxGetFont());
                const float fontX = context->GetFontXScale();
                const float fontY = context->GetFontYScale();
                // The font scales belong to the shared context, so the old values are kept and
                // written back after printing.
                context->SetFontXScale(fontX * 0.5f);
                context->SetFontYScale(fontY * 0.5f);
                char text[16];
                std::snprintf(text, sizeof(text), "%u", unsigned(node->GetQuantity()));
                // A fifth of the cell's size to the right of the centre and below it, since br.y
                // is less than tl.y. A cell 0.2 wide shifts the text by 0.04, and a grown cell
                // shifts it further.
                gfxPrint(centre.x + 0.2f * (br.x - tl.x), centre.y + 0.2f * (br.y - tl.y), 0.0f, text, 0);
                context->SetFontXScale(fontX);
                context->SetFontYScale(fontY);
                gfxSetFont(previousFont);
                gfxAllIdentityTransforms(0);
                gfxPopState();
            }
        }
        gfxEnableLighting(0);
        gfxSetViewport(saved[0], saved[1], saved[2], saved[3]);
    }
    if (IsReturnTarget())
    {
        if (ITxoToyBoxScreen* hooks = Hooks())
            hooks->ShowToyBoxTip("Return to Toy Box", cx + 0.01f, cy + 0.01f, cx + 0.5f, cy + 0.08f);
    }
}

// Red wins over yellow: a snapped toy that may not be placed still shows red. Yellow means that
// the position comes from a snap or a script's matrix, not straight from the pointer.
Color4 CTxoToyBox::GetGhostColour()
{
    if (!CanPlaceActiveToy(m_bHitPlane ? m_HitPlane : nullptr, m_pHitObject))
        return Color4{1.0f, 0.0f, 0.0f, 0.4f};
    if (m_bSnapped || m_bUseOverride)
        return Color4{1.0f, 1.0f, 0.0f, 0.4f};
    return Color4{1.0f, 1.0f, 1.0f, 0.5f};
}

// Needs a toy in hand, a valid hit and a template. Without any one of them no ghost is drawn.
void CTxoToyBox::RenderActiveToy()
{
    if (m_pActiveToy == nullptr || !m_bHitValid || m_pActiveToy->GetTemplate() == nullptr)
        return;
    if (GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    const Color4 colour = GetGhostColour();
    gfxPushState();
    gfxEnableLighting(0);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, colour.r, colour.g, colour.b, colour.a);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, colour.r, colour.g, colour.b, colour.a);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterial(nullptr);
    // Locked once colour and blending are set, so that the template draws in the ghost's colour.
    // It must be unlocked before the state is popped.
    gfxLockRenderState(kGhostLockMask);
    gfxPushMatrix();
    float placement[16];
    GetPlacementTransform(placement);
    // The matrix multiplied in last acts first on the vertices, so the toy's own matrix applies
    // before the placement in the level.
    gfxMatMul(placement);
    gfxMatMul(m_pActiveToy->GetMatrix());
    m_pActiveToy->GetTemplate()->Render(kTemplateRenderFlags);
    gfxPopMatrix();
    gfxUnlockRenderState();
    gfxPopState();
}
