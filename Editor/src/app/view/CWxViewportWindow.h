// A viewport's window over a wx window: the client rectangle, mouse capture, the pointer's screen
// position and warp, and a repaint without erasing. Pointer warping works on X11 (and Xvfb); a
// Wayland desktop ignores it, so drags there stop at the screen edge. Interface thread only.
#pragma once

#include <wx/window.h>

#include "ViewportTypes.h"

namespace editor
{

class CWxViewportWindow : public IViewportWindow
{
public:
    // The window is borrowed and outlives this adapter.
    explicit CWxViewportWindow(wxWindow* window) : m_pWindow(window) {}
    ViewRect GetClientRect() override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    ViewPoint GetPointerScreenPos() override;
    ViewPoint GetScreenSize() override;
    void WarpPointerTo(int screenX, int screenY) override;
    void Invalidate() override;

private:
    wxWindow* m_pWindow;
};

} // namespace editor
