// The win screen's drawing: the level behind the captions, the results board, the hint tokens
// and the rescue caption, and the two black bars.
#include <cmath>
#include <cstdio>

#include "TxBasicDominoSet.h"
#include "TxParrot.h"
#include "TxgMainPlayScreen.h"
#include "TxgWin.h"
#include "zelGameEngine.h"
#include "zelVContext.h"
#include "zelVFont.h"
#include "zelVMaterial.h"

namespace
{

// Colour, depth and stencil.
constexpr int kClearColourDepthStencil = 7;
// The captions' white text and its black shadow just below and right of it (board units; a whole
// unit is several pixels and reads as a second, doubled text rather than a shadow).
constexpr float kRowTextX = -51.0f;
constexpr float kRowTextY = 3.0f;
constexpr float kRescueTextX = -1.0f;
constexpr float kRescueTextY = 3.0f;
constexpr float kShadowOffset = 0.25f;

// Scales the ambient, diffuse and specular light alike and leaves alpha at 1, so the scene gets
// darker without becoming transparent.
void SetGlobalFactors(CZelVContext* context, float f)
{
    const Color4 c{f, f, f, 1.0f};
    context->SetGlobalAmbientFactor(c);
    context->SetGlobalDiffuseFactor(c);
    context->SetGlobalSpecularFactor(c);
}

} // namespace

// Fractions are cut off, not rounded, and times at or below 0 show as zero. 75.5 seconds gives
// "Total Time: 01:15.50"; 3725.25 gives one hour, 2 minutes, 5 seconds and 25 hundredths, shown as
// "Total Time: 1:02:05.25".
CZelString CTxgWin::FormatTotalTime(float seconds)
{
    const long whole = seconds > 0.0f ? long(std::floor(seconds)) : 0;
    // Multiplying in double keeps the hundredths of a long time from being rounded away in a float
    // product.
    const long hundredths = seconds > 0.0f ? long(std::floor(double(seconds) * 100.0)) % 100 : 0;
    const long hours = whole / 3600 % 60;
    const long minutes = whole / 60 % 60;
    const long secs = whole % 60;
    CZelString text;
    if (hours == 0)
        text.Format("Total Time: %02ld:%02ld.%02ld", minutes, secs, hundredths);
    else
        text.Format("Total Time: %ld:%02ld:%02ld.%02ld", hours, minutes, secs, hundredths);
    return text;
}

// One token has its own wording. A count of 0 is not expected on screen, since AdvanceStage passes
// straight over the tokens stage when none were earned.
CZelString CTxgWin::FormatTokens(ZELDWORD tokens)
{
    if (tokens == 1)
        return CZelString("You earned a hint token!");
    CZelString text;
    text.Format("You've earned %u hint tokens!", unsigned(tokens));
    return text;
}

void CTxgWin::Render()
{
    CZelGameEngine* engine = GetGameEngine();
    // Once the module is retiring, Retire may already have released the domino set, so nothing is
    // drawn.
    if (engine != nullptr && engine->RetiringActiveModule())
        return;
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context == nullptr)
    {
        CTxgBase::Render();
        return;
    }
    // The captions switch to the menu font, so the current font is kept here and put back before
    // the base class draws.
    CZelVFont* font = gfxGetFont();
    m_SaveEngine.Render();
    context->SetDepthRange(0.0f, 1.0f);
    // Colour too: the save engine's thumbnail pass and the last frame must not show through.
    gfxClear(kClearColourDepthStencil);
    // The level gets the far half of the depth range and the captions later get 0.1 to 0.2, so
    // they stay in front of the level however close its objects come to the camera.
    context->SetDepthRange(0.5f, 1.0f);
    if (m_pCamera != nullptr)
    {
        m_pCamera->Look();
        // From the board on, the view uses a fixed 60 degree field, which the caption layouts also
        // rely on. The comparison depends on the order of the stage values, so a new stage must be
        // placed with that in mind.
        if (m_nStage >= kBoard)
            gfxPerspective(60.0f, m_pCamera->GetAspectRatio(), CTxCamera::GetNearPlane(), CTxCamera::GetFarPlane());
    }
    const bool dimmed = m_nStage == kBoard || m_nStage == kTokens;
    if (dimmed)
        SetGlobalFactors(context, 0.5f);
    if (m_pMainPlay != nullptr)
        m_pMainPlay->RenderDominoSet(GetDominoSet());
    gfxFlush("WinGame");
    // Back to full brightness after the level is flushed, so that the dimming does not reach the
    // captions.
    SetGlobalFactors(context, 1.0f);

    context->SetDepthRange(0.1f, 0.2f);
    if (m_nStage == kBoard)
        RenderBoard();
    else if (m_nStage == kTokens)
        RenderTokens();
    else if (m_nStage == kRescue)
        RenderRescue();
    // The bars stay through the saving stage as well. With identity transforms the picture runs
    // from -1 to 1, so each bar, 0.2 high, covers a tenth of its height.
    if (m_nStage >= kBoard)
    {
        gfxPushState();
        gfxAllIdentityTransforms(1);
        gfxEnableLighting(0);
        gfxMaterial(nullptr);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 1.0f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
        context->DrawRectangle(-1.0f, 0.8f, 1.0f, 1.0f, 0.0f);
        context->DrawRectangle(-1.0f, -1.0f, 1.0f, -0.8f, 0.0f);
        gfxAllIdentityTransforms(0);
        gfxPopState();
    }
    gfxSetFont(font);
    CTxgBase::Render();
}

// Draws the board picture with two rows beneath it, time and dominoes, each made of a bar model,
// an icon and a shadowed text.
void CTxgWin::RenderBoard()
{
    CZelGameEngine* engine = GetGameEngine();
    CTxBasicDominoSet* set = GetDominoSet();
    gfxPushState();
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxLoadIdentity();
    // The eye is 100 units from the plane of the captions. With a vertical field of 60 degrees,
    // about 57.7 units are visible above and below the centre there, and the black bars begin near
    // 46, so the board's top edge at 40 stays clear of them.
    gfxLookAt(0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxEnableLighting(0);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterial(m_pBoard);
    gfxDrawRectangle(-60.0f, 24.0f, 60.0f, 40.0f, 5.0f);
    if (engine != nullptr && engine->GetDefaultMenuFont() != nullptr)
        gfxSetFont(engine->GetDefaultMenuFont());
    gfxResetAllLights();
    if (m_pLight != nullptr)
        gfxAddLight(m_pLight);

    const CZelString timeText = FormatTotalTime(m_fWinTime);
    CZelString dominoText;
    // These counts are read afresh each frame and can still rise while the board is up, whereas
    // the time was fixed in Activate. Without a set the text stays empty.
    if (set != nullptr)
        dominoText.Format("Fallen dominoes: %ld / %lu",
                          long(set->GetDominoInMotionCount()) + long(set->GetDominoAtRestCount()),
                          (unsigned long)set->GetVisibleDominoCount());
    const struct
    {
        float shift;
        CZelVMaterial* icon;
        const CZelString* text;
    } rows[2] = {{-10.0f, m_pTimeIcon, &timeText}, {-30.0f, m_pDominoIcon, &dominoText}};
    for (const auto& row : rows)
    {
        // The shifts add up, because the matrix is not restored between rows: the first row sits
        // at -10 and the second at -40, not -30. Reordering the rows or adding one moves those
        // after it.
        gfxTranslate(0.0f, row.shift, 0.0f);
        // Lighting is on for the bar model alone; the icon and the text are drawn unlit in their
        // own colours.
        gfxEnableLighting(1);
        gfxMaterial(nullptr);
        if (m_pBarModel != nullptr)
            gfxRenderModel(m_pBarModel);
        gfxEnableLighting(0);
        gfxMaterial(row.icon);
        gfxDrawRectangle(-80.0f, -8.0f, -60.0f, 14.0f, 5.0f);
        gfxMaterial(nullptr);
        // Unlit text takes the ambient colour: the shadow is set black and the text white in
        // both, or the two prints come out the same grey, doubled.
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 1.0f);
        gfxPrint(kRowTextX + kShadowOffset, kRowTextY - kShadowOffset, 5.0f,
                 row.text->GetString() != nullptr ? row.text->GetString() : "", 0);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
        gfxPrint(kRowTextX, kRowTextY, 4.0f, row.text->GetString() != nullptr ? row.text->GetString() : "", 0);
    }
    gfxPopState();
    gfxFlush("WinGame");
}

void CTxgWin::RenderTokens()
{
    CZelGameEngine* engine = GetGameEngine();
    gfxPushState();
    gfxAllIdentityTransforms(1);
    gfxEnableLighting(0);
    // The panel behind the text borrows the HUD's button material; without a main play screen it
    // is drawn with no material.
    CZelVMaterial* button = m_pMainPlay != nullptr ? m_pMainPlay->GetHud()->GetButtonMaterial() : nullptr;
    gfxMaterial(button);
    const Color4 grey{0.75f, 0.75f, 0.75f, 1.0f};
    // The corners run top left, bottom left, top right, bottom right, as a triangle strip needs;
    // another order would fold the panel. The texture coordinates pick one part of the button
    // picture, 0.68 to 1.0 across and 0.31 to 0.62 in the other direction.
    const PolyVert quad[4] = {
        {VTriple{-0.16f, 0.192f, 0.0f}, VTriple{0, 0, 1}, 0.68f, 0.62f, grey},
        {VTriple{-0.16f, -0.192f, 0.0f}, VTriple{0, 0, 1}, 0.68f, 0.31f, grey},
        {VTriple{0.16f, 0.192f, 0.0f}, VTriple{0, 0, 1}, 1.0f, 0.62f, grey},
        {VTriple{0.16f, -0.192f, 0.0f}, VTriple{0, 0, 1}, 1.0f, 0.31f, grey},
    };
    gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, quad);
    gfxMaterial(nullptr);
    if (engine != nullptr && engine->GetDefaultMenuFont() != nullptr)
        gfxSetFont(engine->GetDefaultMenuFont());
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    const CZelString text = FormatTokens(m_nTokensEarned);
    gfxPrint(0.0f, 0.0f, 0.0f, text.GetString(), 10);
    // Undoes the identity transforms set above, and must come before the state is popped.
    gfxAllIdentityTransforms(0);
    gfxPopState();
    gfxFlush("WinGame");
}

void CTxgWin::RenderRescue()
{
    // AdvanceStage does not stop at this stage without a rescued parrot; the check keeps the name
    // lookup below from using a null pointer.
    if (m_pRescued == nullptr)
        return;
    CZelGameEngine* engine = GetGameEngine();
    gfxPushState();
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxLoadIdentity();
    gfxLookAt(0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    gfxEnableLighting(0);
    if (engine != nullptr && engine->GetDefaultMenuFont() != nullptr)
        gfxSetFont(engine->GetDefaultMenuFont());
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    // Lifts the caption into the upper part of the view: the text ends up at y 33, its own 3 plus
    // 30.
    gfxTranslate(0.0f, 30.0f, 0.0f);
    CZelString text;
    text.Format("You've rescued %s!!!", m_pRescued->GetName() != nullptr ? m_pRescued->GetName() : "");
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 1.0f);
    // The black copy is printed first, a quarter unit right and down, and the white text follows
    // at the exact position.
    gfxPrint(kRescueTextX + kShadowOffset, kRescueTextY - kShadowOffset, 5.0f, text.GetString(), 2);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxPrint(kRescueTextX, kRescueTextY, 4.0f, text.GetString(), 2);
    gfxPopState();
    gfxFlush("WinGame");
}
