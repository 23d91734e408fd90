/*
 * Implements a drop-down list: a box showing the selected item and, when open, a column of items
 * below it. A press on the box opens or closes the list; with the list open, a press elsewhere
 * picks the item under the cursor, if there is one, and closes it. Drawing and hit testing both
 * use ItemCentreY and ShownCount, so the highlighted row is the one a press selects. The selection
 * is an index into the items, or -1 for none.
 */
#include <algorithm>

#include "TxoLists.h"
#include "zelVContext.h"

namespace
{
constexpr float kHoverLighten = 0.3f;
constexpr float kCornerX = 0.04f;
constexpr float kCornerY = 0.3f;
// The open list: first item's centre, item pitch (65 % of the widget's height, in the widget's
// units of 2) and the list box's top.
constexpr float kFirstItemY = -1.66f;
constexpr float kItemPitch = 1.3f;
constexpr float kListTop = -1.01f;
constexpr float kHotBrighten = 1.2f;
} // namespace

CTxoComboWnd::CTxoComboWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoWnd(rect, parent, module)
{
    // The open list lies outside the window's own rectangle, so the widget needs mouse input from
    // there too.
    SetNonClientMouseTracking(1);
}

// Rows go downwards: the centres are -1.66, -2.96, -4.26 and so on. Row 0 reaches half a pitch
// either way, from -2.31 up to -1.01, which is kListTop.
float CTxoComboWnd::ItemCentreY(int index)
{
    return kFirstItemY - kItemPitch * static_cast<float>(index);
}

// Items past the limit are neither drawn nor pickable with the mouse, though SetCurSel can still
// select them.
int CTxoComboWnd::ShownCount() const
{
    return std::min(GetCount(), kMaxShownItems);
}

// The selection must go with the items, since Render uses it as an index without checking the
// upper bound.
void CTxoComboWnd::ResetContent()
{
    m_Items.clear();
    m_nCurSel = -1;
}

// An index outside the list appends. With three items, 1 inserts before the second, while 3 and -1
// both add at the end.
void CTxoComboWnd::InsertString(const CZelString& text, int index)
{
    if (index < 0 || index >= GetCount())
        m_Items.push_back(text);
    else
        m_Items.insert(m_Items.begin() + index, text);
}

// An index outside the list clears the selection, so m_nCurSel is set here only to -1 or an
// existing item.
void CTxoComboWnd::SetCurSel(int index)
{
    m_nCurSel = index >= 0 && index < GetCount() ? index : -1;
}

CZelString CTxoComboWnd::GetItemText(int index) const
{
    if (index < 0 || index >= GetCount())
        return CZelString("");
    return m_Items[static_cast<std::size_t>(index)];
}

// Among equal texts the lowest index wins; -1 means no match.
int CTxoComboWnd::FindString(const CZelString& text) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_Items[static_cast<std::size_t>(i)] == text)
            return i;
    return -1;
}

int CTxoComboWnd::GetItemUnderCursor() const
{
    if (!m_bOpen)
        return -1;
    float x = 0.0f;
    float y = 0.0f;
    GetCursorPos(x, y);
    if (x < -1.0f || x > 1.0f)
        return -1;
    const float half = kItemPitch * 0.5f;
    for (int i = 0; i < ShownCount(); ++i)
    {
        const float centre = ItemCentreY(i);
        // The lower edge belongs to the row and the upper one does not, so neighbouring rows do
        // not both claim their shared edge.
        if (centre - half <= y && y < centre + half)
            return i;
    }
    return -1;
}

void CTxoComboWnd::OnMouseBtnDown(EZelMouseButton /*button*/, int /*x*/, int /*y*/)
{
    float x = 0.0f;
    float y = 0.0f;
    GetCursorPos(x, y);
    if (x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f)
    {
        m_bOpen = !m_bOpen;
        return;
    }
    if (!m_bOpen)
        return;
    // The item has to be looked up before the list is closed, because GetItemUnderCursor returns
    // -1 for a closed list. A press that misses all rows keeps the old selection.
    const int item = GetItemUnderCursor();
    if (item != -1)
        m_nCurSel = item;
    m_bOpen = 0;
}

void CTxoComboWnd::Render()
{
    if (!GetVisible())
        return;
    BeginRender();
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    // The black face lies in front of the coloured one, which shows as a rim; the farther face
    // goes first, since blended faces write no depth.
    SetColour(IsHovered() ? TxoLighten(m_Color, kHoverLighten) : m_Color);
    DrawRoundedRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.0f, kCornerX, kCornerY);
    SetColour(0.0f, 0.0f, 0.0f, m_Color.a);
    DrawRoundedRect(-0.98f, 0.9f, 0.98f, -0.9f, -0.1f, kCornerX, kCornerY);
    if (m_bOpen)
    {
        const int shown = ShownCount();
        const int hot = GetItemUnderCursor();
        // Blending is switched off and alpha set to 1 so that whatever lies behind the list does
        // not show through.
        gfxSrcBlendFunc(ZEL_BLEND_OFF);
        gfxDstBlendFunc(ZEL_BLEND_OFF);
        SetColour(m_Color.r, m_Color.g, m_Color.b, 1.0f);
        DrawRoundedRect(-1.0f, kListTop, 1.0f, kListTop - kItemPitch * static_cast<float>(shown), -0.5f, kCornerX,
                        kCornerY);
        SetColour(1.0f, 1.0f, 1.0f, 1.0f);
        for (int i = 0; i < shown; ++i)
        {
            const float centre = ItemCentreY(i);
            if (i == hot)
            {
                // Each channel is capped at 1: 0.5 brightens to 0.6, while 0.9 would give 1.08 and
                // becomes 1.
                SetColour(std::min(m_Color.r * kHotBrighten, 1.0f), std::min(m_Color.g * kHotBrighten, 1.0f),
                          std::min(m_Color.b * kHotBrighten, 1.0f), m_Color.a);
                DrawRoundedRect(-1.0f, centre + kItemPitch * 0.5f, 1.0f, centre - kItemPitch * 0.5f, -0.75f, kCornerX,
                                kCornerY);
                // Back to white, or this row's text and the following ones would take the
                // highlight colour.
                SetColour(1.0f, 1.0f, 1.0f, 1.0f);
            }
            PrintAt(-0.98f, centre, 1.0f, m_Items[static_cast<std::size_t>(i)].GetString(), TXO_TEXT_LEFT);
        }
    }
    if (m_nCurSel != -1)
    {
        SetColour(1.0f, 1.0f, 1.0f, 1.0f);
        PrintAt(-0.96f, 0.0f, -0.2f, m_Items[static_cast<std::size_t>(m_nCurSel)].GetString(), TXO_TEXT_LEFT);
    }
    gfxFlush("combo");
    EndRender();
}
