/*
 * Shows a tree model as rows with columns and passes clicks, double clicks and arrow keys back to
 * it. The model decides which rows exist, their colours and their selection, and reports changes
 * through the listener calls, which update the row count or repaint. Optional hooks see presses
 * before the model does and can claim them. Row presses go through an overridable step, so a
 * derived control can add its own behaviour. Column 0 is reserved for the expand glyph, and item
 * texts and check boxes start at column 1.
 */
#include "CTxTreeListCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "CTxSmallControls.h"
#include "TxResourcePicture.h"

namespace editor
{
namespace
{
// Room above and below a row's text.
constexpr int kRowPadding = 4;
// Without the glyph pictures: a square with a minus, and a plus while collapsed.
constexpr int kGlyphSide = 9;
// Magenta marks the transparent pixels of the glyph strip.
constexpr unsigned char kGlyphMask[3] = {255, 0, 255};
constexpr std::size_t kGlyphCount = 2;

wxColour ToWx(TxColor c)
{
    // The low byte is red: 0x000080FF becomes red 255, green 128, blue 0.
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}
} // namespace

CTxTreeListCtrl::CTxTreeListCtrl(wxWindow* parent, wxWindowID id, CTxTreeModel& model)
    : wxVScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_Model(model), m_nRowHeight(GetCharHeight() + kRowPadding)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Added before any other column, so columns from AddColumn are numbered from 1.
    m_Columns.push_back({"", kGlyphColumnWidth});
    m_Glyphs = SplitStrip(LoadResourcePicture(kExpandGlyphBitmap), kGlyphMask[0], kGlyphMask[1], kGlyphMask[2]);
    // Anything but exactly two pictures is dropped, and DrawRow then draws the glyph with lines;
    // it can therefore index 0 and 1 whenever the list is not empty.
    if (m_Glyphs.size() != kGlyphCount)
        m_Glyphs.clear();
    m_Model.SetListener(this);
    SetRowCount(static_cast<size_t>(m_Model.GetRowCount()));
    Bind(wxEVT_PAINT, &CTxTreeListCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTxTreeListCtrl::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CTxTreeListCtrl::OnRightDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CTxTreeListCtrl::OnDoubleClick, this);
    Bind(wxEVT_KEY_DOWN, &CTxTreeListCtrl::OnKeyDown, this);
}

CTxTreeListCtrl::~CTxTreeListCtrl()
{
    // The model is borrowed and may go on changing, so it must stop calling this widget.
    m_Model.SetListener(nullptr);
}

void CTxTreeListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    m_Columns[static_cast<std::size_t>(column)].width = width;
    Refresh();
}

int CTxTreeListCtrl::GetColumnWidth(int column) const
{
    // An unknown column counts as width 0.
    return column >= 0 && column < GetColumnCount() ? m_Columns[static_cast<std::size_t>(column)].width : 0;
}

void CTxTreeListCtrl::AddColumn(const std::string& heading, int width)
{
    m_Columns.push_back({heading, width});
    Refresh(false);
}

int CTxTreeListCtrl::ColumnAt(int x) const
{
    int left = 0;
    for (std::size_t i = 0; i < m_Columns.size(); ++i)
    {
        // The right edge is exclusive: with widths 20 and 100, x = 20 is already column 1, and x =
        // 120 gives -1.
        left += m_Columns[i].width;
        if (x < left)
            return static_cast<int>(i);
    }
    return -1;
}

int CTxTreeListCtrl::RowAt(int y) const
{
    // With first visible row 5 and height 18, y = 40 gives 5 + 2 = 7. A negative y is rejected
    // separately, since the division would round small ones to the first visible row.
    const int row = static_cast<int>(GetVisibleRowsBegin()) + y / m_nRowHeight;
    return (y < 0 || row >= static_cast<int>(GetRowCount())) ? -1 : row;
}

wxCoord CTxTreeListCtrl::OnGetRowHeight(size_t) const
{
    return m_nRowHeight;
}

void CTxTreeListCtrl::OnRowsChanged()
{
    // Rows may have appeared or gone by expanding or collapsing, so the count is renewed before
    // the repaint uses the visible range.
    SetRowCount(static_cast<size_t>(m_Model.GetRowCount()));
    Refresh(false);
}

void CTxTreeListCtrl::OnRowChanged(int row)
{
    // A changed item may have no visible row, and RefreshRow must get a valid index.
    if (row >= 0 && static_cast<size_t>(row) < GetRowCount())
        RefreshRow(static_cast<size_t>(row));
}

void CTxTreeListCtrl::OnLeftDown(wxMouseEvent& event)
{
    // The event is not skipped in this handler, so focus is taken explicitly; the arrow keys
    // depend on it.
    SetFocus();
    // A hook that returns true claims the press, and neither selection nor expansion follows.
    if (m_OnPress && m_OnPress(event.GetPosition()))
        return;
    const int row = RowAt(event.GetY());
    if (row >= 0)
        OnRowPressed(row, ColumnAt(event.GetX()), event.GetPosition());
    Refresh(false);
}

void CTxTreeListCtrl::OnRowPressed(int row, int column, const wxPoint&)
{
    m_Model.OnClick(row, column);
}

int CTxTreeListCtrl::ColumnLeft(int column) const
{
    int left = 0;
    // An index past the last column yields the total width.
    for (int i = 0; i < column && i < static_cast<int>(m_Columns.size()); ++i)
        left += m_Columns[static_cast<std::size_t>(i)].width;
    return left;
}

void CTxTreeListCtrl::OnRightDown(wxMouseEvent& event)
{
    if (m_OnRightPress && m_OnRightPress(event.GetPosition()))
        return;
    event.Skip();
}

void CTxTreeListCtrl::OnDoubleClick(wxMouseEvent& event)
{
    const int row = RowAt(event.GetY());
    if (row < 0)
        return;
    // The hook runs first and its answer goes to the model, which is told of the double click
    // either way. Without a hook, handled is false.
    const bool handled = m_OnDoubleClick && m_OnDoubleClick(row, ColumnAt(event.GetX()));
    m_Model.OnDoubleClick(row, handled);
    Refresh(false);
}

void CTxTreeListCtrl::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_RIGHT)
        m_Model.OnKey(CTxTreeModel::EKey::Right);
    else if (event.GetKeyCode() == WXK_LEFT)
        m_Model.OnKey(CTxTreeModel::EKey::Left);
    event.Skip(); // the default handling follows
}

void CTxTreeListCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    const int width = GetClientSize().GetWidth();
    const int first = static_cast<int>(GetVisibleRowsBegin());
    const int end = static_cast<int>(GetVisibleRowsEnd());
    for (int row = first; row < end; ++row)
        DrawRow(dc, row, wxRect(0, (row - first) * m_nRowHeight, width, m_nRowHeight));
}

void CTxTreeListCtrl::DrawRow(wxDC& dc, int row, const wxRect& rect)
{
    const CTxTreeItem* item = m_Model.GetItemAtRow(row);
    if (item == nullptr)
        return;
    const TxRowColors colors = m_Model.GetDrawColors(item);
    // The fill reaches from the label's left edge to the client's right edge.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWx(colors.back)));
    dc.DrawRectangle(rect);
    // Picture 1 is for an expanded row and picture 0 for a collapsed one; rows without children
    // get no glyph.
    if (item->HasChildren() && !m_Glyphs.empty())
        dc.DrawBitmap(m_Glyphs[item->IsExpanded() ? 1 : 0], rect.x, rect.y, true);
    else if (item->HasChildren())
    {
        // Centres the square: a row height of 20 puts it (20 - 9) / 2 = 5 pixels down.
        const int x = rect.x + (kGlyphColumnWidth - kGlyphSide) / 2, y = rect.y + (rect.height - kGlyphSide) / 2;
        dc.SetPen(wxPen(ToWx(colors.text)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(x, y, kGlyphSide, kGlyphSide);
        // The end point is not drawn, so the minus covers x + 2 to x + 6, centred on x + 4 in the
        // square of 9.
        dc.DrawLine(x + 2, y + kGlyphSide / 2, x + kGlyphSide - 2, y + kGlyphSide / 2);
        if (!item->IsExpanded())
            dc.DrawLine(x + kGlyphSide / 2, y + 2, x + kGlyphSide / 2, y + kGlyphSide - 2);
    }
    // Bold is set on a copy, so the control's font stays as it is for other rows.
    wxFont font = GetFont();
    if (m_Model.IsDrawnBold(item))
        font.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(font);
    dc.SetTextForeground(ToWx(colors.text));
    // Measured after the font is set, because a bold space can be wider. Three spaces of 4 pixels
    // give 12 on each side, leaving 96 for text in a cell of 120.
    const int margin = m_Model.GetTextMarginSpaces(item) * dc.GetTextExtent(" ").GetWidth();
    const TextMeasure measure = [&dc](const std::string& text) {
        return dc.GetTextExtent(wxString::FromUTF8(text)).GetWidth();
    };
    int left = kGlyphColumnWidth;
    for (std::size_t column = 1; column < m_Columns.size(); ++column)
    {
        const int cellWidth = m_Columns[column].width;
        const int image = item->GetImage(static_cast<int>(column));
        // In the check column, image 1 is a ticked box and any other value from 0 up an empty one;
        // a negative image means no box, and the cell is drawn as text.
        if (static_cast<int>(column) == m_nCheckColumn && image >= 0)
        {
            const wxSize box = wxRendererNative::Get().GetCheckBoxSize(this);
            const wxRect cell(left + (cellWidth - box.x) / 2, rect.y + (rect.height - box.y) / 2, box.x, box.y);
            wxRendererNative::Get().DrawCheckBox(this, dc, cell, image == 1 ? static_cast<int>(wxCONTROL_CHECKED) : 0);
            // The position has to advance here too, or the columns after the box would shift left.
            left += cellWidth;
            continue;
        }
        const std::string text =
            FitWithEllipsis(item->GetText(static_cast<int>(column)), cellWidth - 2 * margin, measure);
        // A fixed sample keeps the text at one height across cells, whatever letters they hold.
        const int textHeight = dc.GetTextExtent("Ag").GetHeight();
        dc.DrawText(wxString::FromUTF8(text), left + margin, rect.y + (rect.height - textHeight) / 2);
        left += cellWidth;
    }
}

} // namespace editor
