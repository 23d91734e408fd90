// The editor's own tooltip: one borderless pop-up owned by the frame that shows the tooltip text
// of the control under the cursor in the system's small font, wrapped to at most 400 pixels, and
// grows in height to fit. It never takes the focus, and a click on it goes to the control below:
// the frame hides it on any press. It stays while the cursor stays over the same control and
// hides over the next (CTxToolTipState). Interface thread only.
#pragma once

#include <string>
#include <vector>

#include <wx/popupwin.h>

#include "CTxSmallControls.h"

namespace editor
{
class CEditorToolTipWnd : public wxPopupWindow
{
public:
    explicit CEditorToolTipWnd(wxWindow* owner);

    // Shows the text for the control (a window, or a toolbar's button) at a screen point (the
    // tooltip's top left).
    void ShowFor(const void* control, const std::string& text, const wxPoint& at);
    // The control under the cursor now (null: none); hides the tooltip over any other.
    void TrackControlUnderCursor(const void* control);

    const std::vector<std::string>& GetLines() const { return m_Lines; }
    const CTxToolTipState& GetState() const { return m_State; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    CTxToolTipState m_State;
    std::vector<std::string> m_Lines;
};

} // namespace editor
