// The plain list's and the picture list's widgets: owner-drawn wxVScrolledWindows over a
// CTxListModel or CTxBitmapListModel (borrowed; it must outlive the widget). Rows are filled to
// the client's right edge in the row's colours (selected rows in the system highlight colours),
// texts drawn two spaces in from each cell's edges with an ellipsis when too long; no horizontal
// scroll bar. A click selects its row and tells the parent through the model. The picture list
// is a list without a header of one column "Material" as wide as the client, each row one
// picture high with the picture at its left; its drags, double clicks and right clicks are told
// to the parent too. Interface thread only.
#pragma once

#include <string>
#include <vector>

#include <wx/vscroll.h>

#include "CTxListModel.h"

namespace editor
{
class CTxListCtrl : public wxVScrolledWindow
{
public:
    CTxListCtrl(wxWindow* parent, wxWindowID id, CTxListModel& model);
    ~CTxListCtrl() override;

    void AddColumn(const std::string& heading, int width);
    int GetColumnCount() const { return static_cast<int>(m_Widths.size()); }
    void SetColumnWidth(int column, int width);
    int GetRowPixels() const { return m_nRowHeight; }
    // The row under a client y, -1 below the last; the column under a client x, -1 right of the
    // last.
    int RowAt(int y) const;
    int ColumnAt(int x) const;

    void OnLeftDown(wxMouseEvent& event);
    // Draws one row into the rectangle (the paint handler's step for each visible row).
    virtual void DrawRow(wxDC& dc, int row, const wxRect& rect);

protected:
    void SetRowPixels(int height);
    CTxListModel& GetListModel() { return m_Model; }
    int ColumnLeft(int column) const;
    // The colours a row is drawn in.
    void RowColours(int row, wxColour& text, wxColour& back) const;
    void DrawCellText(wxDC& dc, const std::string& text, int left, int width, const wxRect& rect);

private:
    wxCoord OnGetRowHeight(size_t row) const override;
    void OnModelChanged();
    void OnPaint(wxPaintEvent& event);

    CTxListModel& m_Model;
    std::vector<std::string> m_Headings;
    std::vector<int> m_Widths;
    int m_nRowHeight;
};

class CTxBitmapListCtrl : public CTxListCtrl
{
public:
    static constexpr int kMaterialColumnWidth = 160;

    CTxBitmapListCtrl(wxWindow* parent, wxWindowID id, CTxBitmapListModel& model);

    // A row of the text whose picture is the resource bitmap of that number, as it is stored;
    // false (the row without a picture) when there is none.
    bool AddResourceImageItem(int bitmapId, const std::string& text);
    bool SetItemResourceImage(int row, int bitmapId);

    void OnSize(wxSizeEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void DrawRow(wxDC& dc, int row, const wxRect& rect) override;

private:
    CTxBitmapListModel& m_Pictures;
    bool m_bDragTold = false; // the drag of the held left button was told
};

} // namespace editor
