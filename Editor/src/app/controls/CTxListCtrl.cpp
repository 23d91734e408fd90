/*
 * Shows a list model's rows in a scrolled window and turns mouse input into calls on the model.
 * The model holds rows, selection and colours, while the widget keeps only column widths and the
 * row height. A change in the model comes back through a callback that resets the row count and
 * repaints. Painting walks the visible rows and hands each to the virtual DrawRow, which the
 * picture list replaces to put a picture before the text. Hit testing and drawing both rely on all
 * rows having the same height.
 */
#include "CTxListCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "CTxSmallControls.h"
#include "TxResourcePicture.h"

namespace editor
{
namespace
{
// Room above and below a row's text.
constexpr int kRowPadding = 4;
// Text margin in widths of a space.
constexpr int kMarginSpaces = 2;
constexpr const char* kMaterialHeading = "Material";

wxColour ToWx(TxColor c)
{
    // Red is in the low byte, then green, then blue: 0x00FF8040 becomes red 64, green 128, blue
    // 255.
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}
} // namespace

// ---- plain list ----

CTxListCtrl::CTxListCtrl(wxWindow* parent, wxWindowID id, CTxListModel& model)
    : wxVScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_Model(model), m_nRowHeight(GetCharHeight() + kRowPadding)
{
    // The buffered paint context used in OnPaint requires this style; the handler then paints the
    // whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The callback captures this widget, so the destructor has to take it back before the model
    // can report another change.
    m_Model.SetChanged([this] { OnModelChanged(); });
    SetRowCount(static_cast<size_t>(m_Model.GetRowCount()));
    Bind(wxEVT_PAINT, &CTxListCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTxListCtrl::OnLeftDown, this);
}

CTxListCtrl::~CTxListCtrl()
{
    m_Model.SetChanged(nullptr);
}

void CTxListCtrl::AddColumn(const std::string& heading, int width)
{
    m_Headings.push_back(heading);
    m_Widths.push_back(width);
    Refresh(false);
}

void CTxListCtrl::SetColumnWidth(int column, int width)
{
    // An unknown column is ignored, which keeps the index below within the vector.
    if (column < 0 || column >= GetColumnCount())
        return;
    m_Widths[static_cast<std::size_t>(column)] = width;
    Refresh(false);
}

void CTxListCtrl::SetRowPixels(int height)
{
    // OnGetRowHeight reports this value for every row and RowAt divides by it, so it must be
    // greater than zero.
    m_nRowHeight = height;
    RefreshAll();
}

int CTxListCtrl::RowAt(int y) const
{
    // With first visible row 10 and height 20, y = 45 gives 10 + 2 = 12. A negative y needs its
    // own test below, because -5 / 20 truncates to 0 and would hit the first visible row.
    const int row = static_cast<int>(GetVisibleRowsBegin()) + y / m_nRowHeight;
    return (y < 0 || row >= static_cast<int>(GetRowCount())) ? -1 : row;
}

int CTxListCtrl::ColumnAt(int x) const
{
    int left = 0;
    for (std::size_t i = 0; i < m_Widths.size(); ++i)
    {
        // A column's right edge belongs to the next one: with widths 100 and 50, x = 99 is column
        // 0, x = 100 is column 1 and x = 150 is -1.
        left += m_Widths[i];
        if (x < left)
            return static_cast<int>(i);
    }
    return -1;
}

int CTxListCtrl::ColumnLeft(int column) const
{
    int left = 0;
    // Sums the widths before the column; an index past the end yields the total width.
    for (int i = 0; i < column && i < GetColumnCount(); ++i)
        left += m_Widths[static_cast<std::size_t>(i)];
    return left;
}

wxCoord CTxListCtrl::OnGetRowHeight(size_t) const
{
    return m_nRowHeight;
}

void CTxListCtrl::OnModelChanged()
{
    // The scrolled window keeps its own row count, which RowAt and the visible range depend on, so
    // it is brought in line before repainting.
    SetRowCount(static_cast<size_t>(m_Model.GetRowCount()));
    Refresh(false);
}

void CTxListCtrl::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    const int row = RowAt(event.GetY());
    // The column may be -1 here, when the press is right of the last column but still on a row.
    if (row >= 0)
        m_Model.OnClick(row, ColumnAt(event.GetX()));
    event.Skip();
}

void CTxListCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    const int width = GetClientSize().GetWidth();
    const int first = static_cast<int>(GetVisibleRowsBegin());
    const int end = static_cast<int>(GetVisibleRowsEnd());
    // Scrolling goes by whole rows, so the first visible row is drawn at y = 0 and the others
    // follow at multiples of the row height.
    for (int row = first; row < end; ++row)
        DrawRow(dc, row, wxRect(0, (row - first) * m_nRowHeight, width, m_nRowHeight));
}

void CTxListCtrl::RowColours(int row, wxColour& text, wxColour& back) const
{
    // Selection wins over the model's own row colours; without it, each colour falls back to the
    // system's separately.
    if (row == m_Model.GetSelectedRow())
    {
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
        back = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        return;
    }
    const std::optional<TxColor> ownText = m_Model.GetRowTextColor(row);
    const std::optional<TxColor> ownBack = m_Model.GetRowBackColor(row);
    text = ownText ? ToWx(*ownText) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    back = ownBack ? ToWx(*ownBack) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
}

void CTxListCtrl::DrawCellText(wxDC& dc, const std::string& text, int left, int width, const wxRect& rect)
{
    // Depends on the font already set in the context. A space 4 pixels wide gives a margin of 8,
    // leaving 84 pixels for text in a cell of 100.
    const int margin = kMarginSpaces * dc.GetTextExtent(" ").GetWidth();
    const TextMeasure measure = [&dc](const std::string& part) {
        return dc.GetTextExtent(wxString::FromUTF8(part)).GetWidth();
    };
    const std::string shown = FitWithEllipsis(text, width - 2 * margin, measure);
    // A fixed sample with a capital and a descender gives every row the same vertical position,
    // whatever letters its text has.
    const int textHeight = dc.GetTextExtent("Ag").GetHeight();
    dc.DrawText(wxString::FromUTF8(shown), left + margin, rect.y + (rect.height - textHeight) / 2);
}

void CTxListCtrl::DrawRow(wxDC& dc, int row, const wxRect& rect)
{
    // The model is asked directly, so a row it no longer has is left blank even if the window
    // still counts it.
    if (row < 0 || row >= m_Model.GetRowCount())
        return;
    wxColour text, back;
    RowColours(row, text, back);
    // The fill reaches from the label's left edge to the client's right edge.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(rect);
    dc.SetFont(GetFont());
    dc.SetTextForeground(text);
    for (int column = 0; column < GetColumnCount(); ++column)
        DrawCellText(dc, m_Model.GetItemText(row, column), rect.x + ColumnLeft(column),
                     m_Widths[static_cast<std::size_t>(column)], rect);
}

// ---- picture list ----

CTxBitmapListCtrl::CTxBitmapListCtrl(wxWindow* parent, wxWindowID id, CTxBitmapListModel& model)
    : CTxListCtrl(parent, id, model), m_Pictures(model)
{
    // This width holds only until the first size event, which stretches the column to the client
    // width.
    AddColumn(kMaterialHeading, kMaterialColumnWidth);
    SetRowPixels(model.GetPictureHeight());
    Bind(wxEVT_SIZE, &CTxBitmapListCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DCLICK, &CTxBitmapListCtrl::OnDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &CTxBitmapListCtrl::OnRightDown, this);
    Bind(wxEVT_MOTION, &CTxBitmapListCtrl::OnMotion, this);
}

bool CTxBitmapListCtrl::AddResourceImageItem(int bitmapId, const std::string& text)
{
    return m_Pictures.AddPictureItem(LoadResourcePicture(bitmapId), text);
}

bool CTxBitmapListCtrl::SetItemResourceImage(int row, int bitmapId)
{
    // Number 0 fails at once and leaves the row's picture as it was.
    return bitmapId != 0 && m_Pictures.SetItemPicture(row, LoadResourcePicture(bitmapId));
}

void CTxBitmapListCtrl::OnSize(wxSizeEvent& event)
{
    SetColumnWidth(0, GetClientSize().GetWidth());
    event.Skip();
}

void CTxBitmapListCtrl::OnDoubleClick(wxMouseEvent& event)
{
    const int row = RowAt(event.GetY());
    if (row >= 0)
        m_Pictures.OnItemDoubleClick(row);
}

void CTxBitmapListCtrl::OnRightDown(wxMouseEvent& event)
{
    // A press below the last row is passed on too, as row -1.
    m_Pictures.OnRightClick(RowAt(event.GetY()));
    event.Skip();
}

void CTxBitmapListCtrl::OnMotion(wxMouseEvent& event)
{
    // A move with the left button held drags the selected row, told once a drag.
    if (!event.LeftIsDown())
        m_bDragTold = false;
    else if (!m_bDragTold && GetListModel().GetSelectedRow() >= 0)
    {
        // Set before the call, so a motion event handled during it cannot announce the same drag
        // again.
        m_bDragTold = true;
        m_Pictures.OnBeginDrag(GetListModel().GetSelectedRow());
    }
    event.Skip();
}

void CTxBitmapListCtrl::DrawRow(wxDC& dc, int row, const wxRect& rect)
{
    if (row < 0 || row >= m_Pictures.GetRowCount())
        return;
    wxColour text, back;
    RowColours(row, text, back);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(rect);
    const TxPicture& picture = m_Pictures.GetItemPicture(row);
    if (!picture.IsEmpty())
        dc.DrawBitmap(wxBitmap(ToImage(picture)), rect.x, rect.y, false);
    dc.SetFont(GetFont());
    dc.SetTextForeground(text);
    // The text starts after the common picture width even in a row without a picture, so all texts
    // line up.
    const int pictureWidth = m_Pictures.GetPictureWidth();
    DrawCellText(dc, m_Pictures.GetItemText(row, 0), rect.x + pictureWidth, rect.width - pictureWidth, rect);
}

} // namespace editor
