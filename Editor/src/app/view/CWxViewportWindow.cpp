/*
 * Carries out a viewport's window requests on a borrowed wx window, converting between wx types
 * and the viewport's own.
 */
#include "CWxViewportWindow.h"

#include <wx/display.h>
#include <wx/utils.h>

namespace editor
{

ViewRect CWxViewportWindow::GetClientRect()
{
    const wxSize size = m_pWindow->GetClientSize();
    return ViewRect{0, 0, size.GetWidth(), size.GetHeight()};
}

void CWxViewportWindow::CaptureMouse()
{
    // wxWidgets expects captures and releases to balance, so a window that already has the mouse
    // is left alone.
    if (!m_pWindow->HasCapture())
        m_pWindow->CaptureMouse();
}

void CWxViewportWindow::ReleaseMouse()
{
    // Releasing a mouse that is not captured is an error in wxWidgets.
    if (m_pWindow->HasCapture())
        m_pWindow->ReleaseMouse();
}

ViewPoint CWxViewportWindow::GetPointerScreenPos()
{
    const wxPoint at = wxGetMousePosition();
    return ViewPoint{at.x, at.y};
}

ViewPoint CWxViewportWindow::GetScreenSize()
{
    const wxRect screen = wxDisplay(0u).GetGeometry();
    return ViewPoint{screen.GetWidth(), screen.GetHeight()};
}

void CWxViewportWindow::WarpPointerTo(int screenX, int screenY)
{
    // WarpPointer expects client coordinates.
    const wxPoint client = m_pWindow->ScreenToClient(wxPoint(screenX, screenY));
    m_pWindow->WarpPointer(client.x, client.y);
}

void CWxViewportWindow::Invalidate()
{
    m_pWindow->Refresh(false);
}

} // namespace editor
