// A text drawn as a link (the start-up menu's fixed and recent-file links): an optional icon at
// the left, the text in black on white, underlined and blue with a hand cursor while the mouse is
// over it, cut with an ellipsis when it does not fit. A left button press posts the parent one
// command event whose id is the control's and whose int is 0 (HyperlinkClick), which tells link
// clicks apart from other commands. The icon is borrowed. Interface thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

namespace editor
{
class CTxHyperlinkCtrl : public wxControl
{
public:
    CTxHyperlinkCtrl(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos, const wxSize& size);

    void SetIcon(const wxBitmap* icon);
    bool IsHovered() const { return m_bHovered; }
    // The text as it is drawn now (with an ellipsis when cut).
    wxString GetDrawnText() const;

    void OnLeftDown(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

private:
    void OnPaint(wxPaintEvent& event);

    const wxBitmap* m_pIcon = nullptr; // borrowed
    bool m_bHovered = false;
};

} // namespace editor
