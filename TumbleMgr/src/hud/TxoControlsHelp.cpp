// The play screen's control help: the texts of each situation and their drawing.
#include "TxoControlsHelp.h"

#include "TxoWnd.h"
#include "zelGameEngine.h"
#include "zelVContext.h"

namespace
{

struct SituationText
{
    ETxoControlsSituation situation;
    const char* text;
};

// What the pointer and the keys do in each situation, in the words of the F1 summary.
constexpr SituationText kTexts[] = {
    {ETxoControlsSituation::Looking, "Arrows: pan  + -: zoom  Right drag: rotate  ESC: menu\n"
                                     "Letters: checkpoints  Z: highlight  F1: all keys"},
    {ETxoControlsSituation::OverDomino, "Left click: push this domino"},
    {ETxoControlsSituation::OverMovable, "Left click: pick it up and move it\nRight click: turn it"},
    {ETxoControlsSituation::OverOther, "Left click: use it"},
    {ETxoControlsSituation::ToyOut, "Left click: place it here\nRight click: put it back in the toy box"},
    {ETxoControlsSituation::Moving, "Left click: put it down here\nRight click or ESC: leave it where it was"},
    {ETxoControlsSituation::Turning, "Move the mouse left or right: turn it\nClick: keep the turn  ESC: undo the turn"},
};

// The share of the context's font scale the help is printed at: small enough for two lines in
// the bottom strip.
constexpr float kFontShare = 0.6f;
constexpr float kPaneAlpha = 0.6f;
constexpr float kPaneMargin = 0.01f;

} // namespace

const char* TxoControlsHelpText(ETxoControlsSituation situation)
{
    for (const SituationText& entry : kTexts)
        if (entry.situation == situation)
            return entry.text;
    return kTexts[0].text;
}

void CTxoControlsHelp::Init(CZelGameEngine* engine)
{
    SetVideoEngine(engine != nullptr ? engine->GetVideoEngine() : nullptr);
}

void CTxoControlsHelp::Render(CZelVFont* font)
{
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context == nullptr)
        return;
    gfxPushState();
    gfxAllIdentityTransforms(1);
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    gfxDepthFunc(ZEL_DEPTH_OFF);
    // A dark pane under the lines, so they read on the strip's wood at any light.
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, kPaneAlpha);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, kPaneAlpha);
    gfxDrawRectangle(TXO_CONTROLS_HELP_LEFT - kPaneMargin, TXO_CONTROLS_HELP_BOTTOM, TXO_CONTROLS_HELP_RIGHT,
                     TXO_CONTROLS_HELP_TOP, 0.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 0.85f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 0.85f, 1.0f);
    CZelVFont* previousFont = font != nullptr ? gfxSetFont(font) : nullptr;
    const float fontX = context->GetFontXScale();
    const float fontY = context->GetFontYScale();
    context->SetFontXScale(fontX * kFontShare);
    context->SetFontYScale(fontY * kFontShare);
    gfxPrint(TXO_CONTROLS_HELP_LEFT, TXO_CONTROLS_HELP_BOTTOM, 0.0f, TXO_CONTROLS_HELP_RIGHT - TXO_CONTROLS_HELP_LEFT,
             TXO_CONTROLS_HELP_TOP - TXO_CONTROLS_HELP_BOTTOM, TxoControlsHelpText(m_Situation),
             TXO_TEXT_LEFT | TXO_TEXT_VCENTRE);
    context->SetFontXScale(fontX);
    context->SetFontYScale(fontY);
    if (font != nullptr)
        gfxSetFont(previousFont);
    gfxAllIdentityTransforms(0);
    gfxPopState();
    gfxFlush("controls help");
}
