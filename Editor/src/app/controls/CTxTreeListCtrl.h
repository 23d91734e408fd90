// The tree list's widget: an owner-drawn wxVScrolledWindow that shows the rows of a CTxTreeModel
// (borrowed; it must outlive the widget) in columns, column 0 holding the expand glyph (bitmap
// 343 of the editor's resources: collapsed, then expanded, 14 x 14 on magenta). Clicks,
// double clicks and the Left and Right keys go to the model; button presses are offered to the
// parent first (its handler answers true when it dealt with them). Interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/vscroll.h>

#include "CTxTreeModel.h"

namespace editor
{
class CTxTreeListCtrl : public wxVScrolledWindow, private ITxTreeModelListener
{
public:
    struct Column
    {
        std::string heading;
        int width;
    };
    // The parent's answers to a press (client point) and a double click (row, column).
    using PressHandler = std::function<bool(const wxPoint&)>;
    using DoubleClickHandler = std::function<bool(int row, int column)>;

    // The glyph column: 14 pixels, no heading.
    static constexpr int kGlyphColumnWidth = 14;
    static constexpr int kExpandGlyphBitmap = 343;

    CTxTreeListCtrl(wxWindow* parent, wxWindowID id, CTxTreeModel& model);
    ~CTxTreeListCtrl() override;

    // Column 0 is the glyph column; these follow it.
    void AddColumn(const std::string& heading, int width);
    // Nothing for a column that does not exist.
    void SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // The column whose item images 0 and 1 are drawn as an empty and a ticked check box (-1: none).
    void SetCheckBoxColumn(int column) { m_nCheckColumn = column; }
    int GetColumnCount() const { return static_cast<int>(m_Columns.size()); }
    // The column under a client x, -1 right of the last.
    int ColumnAt(int x) const;
    // Every row's height: the font's character height and a padding.
    int GetRowPixels() const { return m_nRowHeight; }
    // The row under a client y, -1 below the last.
    int RowAt(int y) const;

    void SetPressHandler(PressHandler handler) { m_OnPress = std::move(handler); }
    void SetRightPressHandler(PressHandler handler) { m_OnRightPress = std::move(handler); }
    void SetDoubleClickHandler(DoubleClickHandler handler) { m_OnDoubleClick = std::move(handler); }

    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // The two expand glyphs (collapsed, expanded); empty when the resource is missing, and then a
    // plus or minus box is drawn instead.
    const std::vector<wxBitmap>& GetExpandGlyphs() const { return m_Glyphs; }
    // Draws one row into the rectangle (the paint handler's step for each visible row).
    void DrawRow(wxDC& dc, int row, const wxRect& rect);

protected:
    // A press on a row the parent left alone: the model's click (toggle or select).
    virtual void OnRowPressed(int row, int column, const wxPoint& point);
    CTxTreeModel& GetTreeModel() { return m_Model; }
    // The left edge of a column in client pixels.
    int ColumnLeft(int column) const;

private:
    wxCoord OnGetRowHeight(size_t row) const override;
    void OnRowsChanged() override;
    void OnRowChanged(int row) override;
    void OnPaint(wxPaintEvent& event);

    CTxTreeModel& m_Model;
    std::vector<Column> m_Columns;
    int m_nRowHeight;
    PressHandler m_OnPress;
    PressHandler m_OnRightPress;
    DoubleClickHandler m_OnDoubleClick;
    std::vector<wxBitmap> m_Glyphs;
    int m_nCheckColumn = -1;
};

} // namespace editor
