/*
 * Draws a one-line link and reports presses on it to the parent window. The mouse handlers only
 * keep the hover flag and ask for a repaint; painting derives colour, underline and cut text from
 * that flag, the label and the borrowed icon. Painting and GetDrawnText share one fitting step, so
 * the text reported is the text shown.
 */
#include "CTxHyperlinkCtrl.h"

#include <wx/dcclient.h>

#include "CTxSmallControls.h"

namespace editor
{
CTxHyperlinkCtrl::CTxHyperlinkCtrl(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                                   const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE)
{
    SetLabel(text);
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, &CTxHyperlinkCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTxHyperlinkCtrl::OnLeftDown, this);
    Bind(wxEVT_ENTER_WINDOW, &CTxHyperlinkCtrl::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &CTxHyperlinkCtrl::OnLeave, this);
}

void CTxHyperlinkCtrl::SetIcon(const wxBitmap* icon)
{
    // Only the pointer is kept, so the bitmap must stay alive until another icon or null is set.
    m_pIcon = icon;
    Refresh(false);
}

wxString CTxHyperlinkCtrl::GetDrawnText() const
{
    wxClientDC dc(const_cast<CTxHyperlinkCtrl*>(this));
    // The font has to be set before measuring, since the ellipsis is placed by this context's text
    // widths.
    dc.SetFont(GetFont());
    const TextMeasure measure = [&dc](const std::string& text) {
        return dc.GetTextExtent(wxString::FromUTF8(text)).GetWidth();
    };
    const int width = GetClientSize().GetWidth() - HyperlinkTextLeft(m_pIcon != nullptr);
    return wxString::FromUTF8(FitWithEllipsis(std::string(GetLabel().utf8_str()), width, measure));
}

void CTxHyperlinkCtrl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (m_pIcon != nullptr && m_pIcon->IsOk())
        dc.DrawBitmap(*m_pIcon, 0, 0, true);
    // A copy is underlined, so the control's own font stays plain for the next paint.
    wxFont font = GetFont();
    if (m_bHovered)
        font.SetUnderlined(true);
    dc.SetFont(font);
    dc.SetTextForeground(m_bHovered ? *wxBLUE : *wxBLACK);
    const wxString text = GetDrawnText();
    // Centres the text: a client height of 20 and a text height of 14 give y = 3.
    const int y = (GetClientSize().GetHeight() - dc.GetTextExtent(text).GetHeight()) / 2;
    dc.DrawText(text, HyperlinkTextLeft(m_pIcon != nullptr), y);
}

void CTxHyperlinkCtrl::OnLeftDown(wxMouseEvent& event)
{
    const TxLinkCommand link = HyperlinkClick(GetId());
    wxCommandEvent command(wxEVT_BUTTON, link.id);
    command.SetInt(static_cast<int>(link.secondParameter));
    command.SetEventObject(this);
    if (GetParent() != nullptr)
        wxPostEvent(GetParent(), command);
    event.Skip();
}

void CTxHyperlinkCtrl::OnEnter(wxMouseEvent& event)
{
    m_bHovered = true;
    SetCursor(wxCursor(wxCURSOR_HAND));
    Refresh(false);
    event.Skip();
}

void CTxHyperlinkCtrl::OnLeave(wxMouseEvent& event)
{
    m_bHovered = false;
    SetCursor(wxNullCursor);
    Refresh(false);
    event.Skip();
}

} // namespace editor
