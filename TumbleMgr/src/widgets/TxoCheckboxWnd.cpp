#include "TxoControls.h"

namespace
{
constexpr float kHoverLighten = 0.3f;
constexpr float kCornerX = 0.04f;
constexpr float kCornerY = 0.3f;
} // namespace

CTxoCheckboxWnd::CTxoCheckboxWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoWnd(rect, parent, module)
{
}

void CTxoCheckboxWnd::OnMouseBtnDown(EZelMouseButton /*button*/, int /*x*/, int /*y*/)
{
    m_bChecked = !m_bChecked;
    if (m_nCommand != -1)
        PostCommand(m_nCommand);
}

void CTxoCheckboxWnd::Render()
{
    if (!GetVisible())
        return;
    BeginRender();
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    // The black inner face lies in front of the coloured one, so the colour shows as a rim. The
    // farther face goes first: blended faces write no depth, so the order decides what shows.
    SetColour(IsHovered() ? TxoLighten(m_Color, kHoverLighten) : m_Color);
    DrawRoundedRect(-1.0f, 1.0f, 1.0f, -1.0f, -0.8f, kCornerX, kCornerY);
    SetColour(0.0f, 0.0f, 0.0f, m_Color.a);
    DrawRoundedRect(-0.85f, 0.9f, 0.85f, -0.9f, -1.0f, kCornerX, kCornerY);
    DrawBorder();
    if (m_bChecked)
    {
        SetColour(1.0f, 1.0f, 1.0f, 1.0f);
        PrintAt(0.0f, 0.0f, -1.0f, "X", 0);
    }
    gfxFlush("checkbox");
    EndRender();
}
