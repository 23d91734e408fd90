#include <algorithm>

#include "TxResources.h"
#include "TxStockAssets.h"
#include "TxoControls.h"

namespace
{
constexpr float kCornerX = 0.01f; // screen units
constexpr float kCornerY = 0.03f;
// Where a left-placed text starts.
constexpr float kLeftTextX = -0.96f;
// The text's height above the middle (its shadow as far below).
constexpr float kTextY = 0.02f;
// The shadow's offset to the right of the text.
constexpr float kShadowX = 0.01f;
} // namespace

CTxoStaticWnd::CTxoStaticWnd(const CZelString& text, const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoWnd(rect, parent, module), m_strText(text)
{
}

void CTxoStaticWnd::Render()
{
    if (!GetVisible())
        return;
    BeginRender();
    gfxEnableLighting(0);
    if (IsHovered())
    {
        gfxMaterial(TumbleMgr_GetStockMaterial(TX_STOCK_MATERIAL_BUTTON_FACE));
        SetColour(m_HoverFaceColor);
    }
    else
    {
        gfxMaterial(nullptr);
        SetColour(m_FaceColor);
    }
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    DrawRoundedRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.0f, ScreenUnitsX(kCornerX), ScreenUnitsY(kCornerY));
    const float x = (m_nTextFlags & TXO_TEXT_LEFT) != 0 ? kLeftTextX : 0.0f;
    // A caption longer than its box prints smaller rather than past the box's edges.
    const float scaleX = GetFontXScale();
    const float scaleY = GetFontYScale();
    // Both prints fit: the shadow lies further right, and a text cut to the box's width would
    // otherwise push its shadow past the edge.
    const char* text = m_strText.GetString();
    const float fit = std::min(LayOutText(text, x, kTextY, m_nTextFlags).scale,
                               LayOutText(text, x + kShadowX, -kTextY, m_nTextFlags).scale);
    SetFontXScale(scaleX * fit);
    SetFontYScale(scaleY * fit);
    SetColour(0.0f, 0.0f, 0.0f, 1.0f);
    PrintAt(x + kShadowX, -kTextY, -0.5f, m_strText.GetString(), m_nTextFlags);
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    PrintAt(x, kTextY, -0.8f, m_strText.GetString(), m_nTextFlags);
    gfxFlush("static");
    SetFontXScale(scaleX);
    SetFontYScale(scaleY);
    if (GetBorder())
        DrawBorder();
    EndRender();
}
