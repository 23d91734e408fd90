/*
 * Implements a list window and the rows of cells it owns. The window keeps two raw pointers into
 * its rows: mouse moves refresh the hot row, and a press turns the hot row into the selected one
 * and posts a game command. Render then colours each row by comparing it with both pointers. Hit
 * testing and drawing compute a row's top edge with the same formula, so a change to one must be
 * made in the other.
 */
#include <algorithm>

#include "TxResources.h"
#include "TxStockAssets.h"
#include "TxoLists.h"
#include "zelGameModule.h"

namespace
{
constexpr float kCorner = 0.05f; // screen units
} // namespace

CZelString CTxoListRow::GetCellText(int index)
{
    return At(index).text;
}

void CTxoListRow::SetCellText(int index, const CZelString& text)
{
    At(index).text = text;
}

int CTxoListRow::GetCellData(int index)
{
    return At(index).data;
}

void CTxoListRow::SetCellData(int index, int data)
{
    At(index).data = data;
}

// Grows the row on demand, so reading a cell past the end creates it as well: At(3) on an empty
// row leaves four cells. Negative indexes fall back to cell 0.
CTxoListRow::Cell& CTxoListRow::At(int index)
{
    if (index < 0)
        index = 0;
    while (static_cast<int>(m_Cells.size()) <= index)
        m_Cells.emplace_back();
    return m_Cells[static_cast<std::size_t>(index)];
}

CTxoListWnd::CTxoListWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoWnd(rect, parent, module)
{
}

// The list keeps ownership. Each row is a separate heap object, so the returned pointer stays
// valid while more rows are added, until DeleteAllRows.
CTxoListRow* CTxoListWnd::AddRow()
{
    m_Rows.push_back(std::make_unique<CTxoListRow>());
    return m_Rows.back().get();
}

CTxoListRow* CTxoListWnd::GetRow(int index) const
{
    if (index < 0 || index >= GetRowCount())
        return nullptr;
    return m_Rows[static_cast<std::size_t>(index)].get();
}

void CTxoListWnd::DeleteAllRows()
{
    m_Rows.clear();
    // Both pointers refer to rows just destroyed; left set, the next press or Render would compare
    // against dead rows.
    m_pSelected = nullptr;
    m_pHot = nullptr;
}

void CTxoListWnd::DeleteAll()
{
    DeleteAllRows();
    m_Columns.clear();
}

CTxoListRow* CTxoListWnd::GetRowUnderCursor() const
{
    float x = 0.0f;
    float y = 0.0f;
    GetCursorPos(x, y);
    if (x < -1.0f || x > 1.0f)
        return nullptr;
    for (int i = 0; i < GetRowCount(); ++i)
    {
        // Rows run downwards from m_fTop. With a top of 1.0 and a height of 0.25, row 2 covers
        // 0.25 up to but excluding 0.5, so an edge shared by two rows belongs to the upper one.
        const float top = m_fTop - m_fRowHeight * static_cast<float>(i);
        if (top - m_fRowHeight <= y && y < top)
            return m_Rows[static_cast<std::size_t>(i)].get();
    }
    return nullptr;
}

void CTxoListWnd::OnMouseMove(int /*x*/, int /*y*/)
{
    m_pHot = GetRowUnderCursor();
}

void CTxoListWnd::OnMouseBtnDown(EZelMouseButton /*button*/, int /*x*/, int /*y*/)
{
    // A press off the rows keeps the old selection, and pressing the selected row again posts
    // nothing.
    if (m_pHot == nullptr || m_pHot == m_pSelected)
        return;
    m_pSelected = m_pHot;
    PostSelectionChanged();
}

void CTxoListWnd::PostSelectionChanged()
{
    // The payload is one pointer field, the list, in the native pointer's bytes.
    CTxoListWnd* self = this;
    if (GetModule() != nullptr)
        GetModule()->PostGameCmd(TXO_CMD_LIST_SELECTION, &self, sizeof self, -1.0f);
}

void CTxoListWnd::Render()
{
    if (!GetVisible())
        return;
    BeginRender();
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    SetColour(0.0f, 0.0f, 0.0f, 0.5f);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    const float cornerX = ScreenUnitsX(kCorner);
    const float cornerY = ScreenUnitsY(kCorner);
    DrawRoundedRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.0f, cornerX, cornerY);
    gfxMaterial(TumbleMgr_GetStockMaterial(TX_STOCK_MATERIAL_BUTTON_FACE));
    for (int i = 0; i < GetRowCount(); ++i)
    {
        const float top = m_fTop - m_fRowHeight * static_cast<float>(i);
        if (top <= -1.0f)
            break;
        CTxoListRow* row = m_Rows[static_cast<std::size_t>(i)].get();
        const bool hot = row == m_pHot;
        const bool selected = row == m_pSelected;
        if (hot && selected)
            SetColour(0.3f, 0.7f, 0.7f, 0.5f);
        else if (selected)
            SetColour(0.3f, 0.7f, 0.3f, 0.5f);
        else if (hot)
            SetColour(0.3f, 0.3f, 0.7f, 0.5f);
        else
            SetColour(0.1f, 0.1f, 0.1f, 0.5f);
        DrawRoundedRect(m_fLeft, top, m_fLeft + m_fRowWidth, top - m_fRowHeight, -0.5f, 2.0f * m_fRowHeight * cornerX,
                        2.0f * m_fRowHeight * cornerY);
        SetColour(1.0f, 1.0f, 1.0f, 1.0f);
        float x = -1.0f;
        const int cells = std::min(row->GetCellCount(), static_cast<int>(m_Columns.size()));
        for (int c = 0; c < cells; ++c)
        {
            // Column widths are shares of the window, which is 2 units wide: 0.25 becomes 0.5
            // units, so the first column's text is centred at -0.75.
            const float width = 2.0f * m_Columns[static_cast<std::size_t>(c)];
            PrintAt(x + width / 2.0f, top - m_fRowHeight / 2.0f, -1.0f, row->GetCellText(c).GetString(), 0);
            x += width;
        }
    }
    EndRender();
}
