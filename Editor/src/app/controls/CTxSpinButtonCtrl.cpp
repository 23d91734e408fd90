/*
 * Draws a two-part button and tells the parent which half was pressed. The press handler sets one
 * of two flags, sends the spin event and repaints; the release clears both. One press sends one
 * event, with no repeat while the button is held. Hovering is not stored but worked out from the
 * cursor position on each paint.
 */
#include "CTxSpinButtonCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>

namespace editor
{
namespace
{
// The signs' colours: lighter under the cursor.
const wxColour kGlyph(96, 96, 255), kGlyphHover(164, 164, 255);
const wxColour kLine(192, 192, 255), kLineHover(248, 248, 255);
// Bars are 3 pixels thick and stop 3 pixels short of the half's edges.
constexpr int kBarInset = 3;
constexpr int kBarThickness = 3;
} // namespace

CTxSpinButtonCtrl::CTxSpinButtonCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTxSpinButtonCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTxSpinButtonCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CTxSpinButtonCtrl::OnLeftUp, this);
    // Each move repaints, since only OnPaint finds out which half the cursor is over.
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        Refresh(false);
        e.Skip();
    });
}

void CTxSpinButtonCtrl::OnLeftDown(wxMouseEvent& event)
{
    const bool upper = SpinHalfAt(event.GetY(), GetClientSize().GetHeight()) == ESpinHalf::Upper;
    m_bUpper = upper;
    m_bLower = !upper;
    wxSpinEvent spin(upper ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, GetId());
    spin.SetEventObject(this);
    // The parent's handler runs to its end inside this call, with the pressed flags already set.
    // The control is used again afterwards, so the handler must not delete it directly.
    if (GetParent() != nullptr)
        GetParent()->GetEventHandler()->ProcessEvent(spin);
    Refresh(false);
    event.Skip();
}

void CTxSpinButtonCtrl::OnLeftUp(wxMouseEvent& event)
{
    m_bUpper = m_bLower = false;
    Refresh(false);
    event.Skip();
}

void CTxSpinButtonCtrl::DrawHalf(wxDC& dc, const wxRect& half, bool plus, bool pressed, bool hovered)
{
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    // Light on the top and left and dark on the bottom and right looks raised; swapping the two
    // looks sunken.
    dc.SetPen(wxPen(pressed ? dark : light));
    dc.DrawLine(half.GetLeft(), half.GetBottom(), half.GetLeft(), half.GetTop());
    dc.DrawLine(half.GetLeft(), half.GetTop(), half.GetRight(), half.GetTop());
    dc.SetPen(wxPen(pressed ? light : dark));
    dc.DrawLine(half.GetRight(), half.GetTop(), half.GetRight(), half.GetBottom());
    dc.DrawLine(half.GetRight(), half.GetBottom(), half.GetLeft(), half.GetBottom());

    wxRect r = half;
    if (pressed)
        r.Offset(1, 1); // a pressed half's sign moves down and right
    // For a half from 0 to 15 the centre is (0 + 15 + 1) / 2 = 8, and the bar covers 7 to 9.
    const int cx = (r.GetLeft() + r.GetRight() + 1) / 2, cy = (r.GetTop() + r.GetBottom() + 1) / 2;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(hovered ? kGlyphHover : kGlyph));
    dc.DrawRectangle(r.GetLeft() + kBarInset, cy - 1, r.GetWidth() - 2 * kBarInset, kBarThickness);
    if (plus)
        dc.DrawRectangle(cx - 1, r.GetTop() + kBarInset, kBarThickness, r.GetHeight() - 2 * kBarInset);
    dc.SetPen(wxPen(hovered ? kLineHover : kLine));
    // A line leaves out its end point, so in a half 20 wide it covers 4 to 15, one pixel inside
    // each end of the bar at 3 to 16.
    dc.DrawLine(r.GetLeft() + kBarInset + 1, cy, r.GetRight() - kBarInset, cy);
    if (plus)
        dc.DrawLine(cx, r.GetTop() + kBarInset + 1, cx, r.GetBottom() - kBarInset);
}

void CTxSpinButtonCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    const wxSize size = GetClientSize();
    const wxRect upper(0, 0, size.GetWidth(), size.GetHeight() / 2);
    // The lower half takes the odd pixel: a height of 25 splits into 12 and 13.
    const wxRect lower(0, size.GetHeight() / 2, size.GetWidth(), size.GetHeight() - size.GetHeight() / 2);
    const wxPoint cursor = ScreenToClient(wxGetMousePosition());
    DrawHalf(dc, upper, true, m_bUpper, upper.Contains(cursor));
    DrawHalf(dc, lower, false, m_bLower, lower.Contains(cursor));
}

} // namespace editor
