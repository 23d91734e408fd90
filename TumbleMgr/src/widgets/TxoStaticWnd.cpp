#include "TxResources.h"
#include "TxStockAssets.h"
#include "TxoControls.h"

namespace
{
constexpr float kCornerX = 0.01f; // screen units
constexpr float kCornerY = 0.03f;
// Where a left-placed text starts.
constexpr float kLeftTextX = -0.96f;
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
    SetColour(0.0f, 0.0f, 0.0f, 1.0f);
    PrintAt(x + 0.01f, -0.02f, -0.5f, m_strText.GetString(), m_nTextFlags);
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    PrintAt(x, 0.02f, -0.8f, m_strText.GetString(), m_nTextFlags);
    gfxFlush("static");
    if (GetBorder())
        DrawBorder();
    EndRender();
}
