/*
 * Sizes, shows and paints one reusable pop-up. ShowFor wraps the text into m_Lines and fits the
 * window to them, and OnPaint later draws those same lines, so both must use the same font and
 * margin. m_State remembers which control the tooltip belongs to and decides when a cursor move
 * hides it.
 */
#include "CEditorToolTipWnd.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace editor
{
namespace
{
// Room between the text and the window's edge.
constexpr int kTextMargin = 4;
} // namespace

CEditorToolTipWnd::CEditorToolTipWnd(wxWindow* owner) : wxPopupWindow(owner, wxBORDER_SIMPLE)
{
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    Bind(wxEVT_PAINT, &CEditorToolTipWnd::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CEditorToolTipWnd::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CEditorToolTipWnd::OnMouse, this);
}

// The width is that of the widest wrapped line and the height follows from the line count: three
// lines of 13 pixels with a margin of 4 give 3 * 13 + 8 = 47 pixels.
void CEditorToolTipWnd::ShowFor(const void* control, const std::string& text, const wxPoint& at)
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const TextMeasure measure = [&dc](const std::string& line) {
        return dc.GetTextExtent(wxString::FromUTF8(line)).GetWidth();
    };
    m_Lines = WrapText(text, kToolTipWrapWidth, measure);
    int width = 0;
    for (const std::string& line : m_Lines)
        width = std::max(width, measure(line));
    const int lineHeight = dc.GetCharHeight();
    SetSize(at.x, at.y, width + 2 * kTextMargin, static_cast<int>(m_Lines.size()) * lineHeight + 2 * kTextMargin);
    m_State.Show(control, text);
    Show();
    // A window that is already visible may keep its size, so the new text needs an explicit
    // repaint.
    Refresh();
}

void CEditorToolTipWnd::TrackControlUnderCursor(const void* control)
{
    if (!m_State.OnCursorOver(control))
        Hide();
}

void CEditorToolTipWnd::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    const int lineHeight = dc.GetCharHeight();
    for (std::size_t i = 0; i < m_Lines.size(); ++i)
        dc.DrawText(wxString::FromUTF8(m_Lines[i]), kTextMargin, kTextMargin + static_cast<int>(i) * lineHeight);
}

void CEditorToolTipWnd::OnMouse(wxMouseEvent& event)
{
    // A press on the tooltip is meant for what lies below: the tooltip goes away.
    m_State.OnCursorOver(nullptr);
    Hide();
    event.Skip();
}

} // namespace editor
