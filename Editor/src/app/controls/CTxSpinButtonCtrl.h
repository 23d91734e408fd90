// The content browsers' spin control: a plus sign in its upper half and a minus sign in its lower
// half, each half shown pressed while the button is held on it; a press exactly at half the
// height is the lower half (SpinHalfAt). A press on a half sends wxEVT_SPIN_UP resp.
// wxEVT_SPIN_DOWN to the parent. Interface thread only.
#pragma once

#include <wx/control.h>

#include "CTxSmallControls.h"

namespace editor
{
class CTxSpinButtonCtrl : public wxControl
{
public:
    CTxSpinButtonCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    bool IsUpperPressed() const { return m_bUpper; }
    bool IsLowerPressed() const { return m_bLower; }

    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

private:
    void OnPaint(wxPaintEvent& event);
    void DrawHalf(wxDC& dc, const wxRect& half, bool plus, bool pressed, bool hovered);

    bool m_bUpper = false;
    bool m_bLower = false;
};

} // namespace editor
