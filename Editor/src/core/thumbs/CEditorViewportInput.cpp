/*
 * Forwards the render window's input and queries to a borrowed editor viewport and keeps no state
 * of its own. Button and move calls pass through unchanged, the wheel delta is narrowed, the allow
 * switches become 1 or 0, and the camera matrix is copied out.
 */
#include "CEditorViewportInput.h"

#include <algorithm>
#include <limits>

#include "CEditorViewport.h"

namespace editor
{

void CEditorViewportInput::OnPrimaryButtonDown(std::uint32_t keys, int x, int y)
{
    m_viewport.OnPrimaryButtonDown(keys, x, y);
}

void CEditorViewportInput::OnPrimaryButtonUp(std::uint32_t keys, int x, int y)
{
    m_viewport.OnPrimaryButtonUp(keys, x, y);
}

void CEditorViewportInput::OnSecondaryButtonDown(std::uint32_t keys, int x, int y)
{
    m_viewport.OnSecondaryButtonDown(keys, x, y);
}

void CEditorViewportInput::OnSecondaryButtonUp(std::uint32_t keys, int x, int y)
{
    m_viewport.OnSecondaryButtonUp(keys, x, y);
}

void CEditorViewportInput::OnMiddleButtonDown(std::uint32_t keys, int x, int y)
{
    m_viewport.OnMiddleButtonDown(keys, x, y);
}

void CEditorViewportInput::OnMiddleButtonUp(std::uint32_t keys, int x, int y)
{
    m_viewport.OnMiddleButtonUp(keys, x, y);
}

void CEditorViewportInput::OnMouseMove(std::uint32_t keys, int x, int y)
{
    m_viewport.OnMouseMove(keys, x, y);
}

void CEditorViewportInput::OnMouseWheel(std::uint32_t keys, int delta, int x, int y)
{
    // The wheel's delta travels as a signed 16-bit word.
    const int clamped =
        std::clamp(delta, int(std::numeric_limits<short>::min()), int(std::numeric_limits<short>::max()));
    // Clamped first, a delta of 40000 arrives as 32767; the cast alone would turn it into -25536
    // and reverse the wheel's direction.
    m_viewport.OnMouseWheel(keys, static_cast<short>(clamped), x, y);
}

int CEditorViewportInput::GetDragMode() const
{
    return m_viewport.GetDragState();
}

bool CEditorViewportInput::GetCameraMatrix(float out[16]) const
{
    const CCamera* camera = m_viewport.GetActiveCamera();
    // Without an active camera the caller's array is left untouched, so out holds a matrix only
    // after true.
    if (camera == nullptr)
        return false;
    std::copy_n(camera->GetAttitudeMatrix(), 16, out);
    return true;
}

void CEditorViewportInput::SetAllowPan(bool allow)
{
    m_viewport.SetAllowPan(allow ? 1 : 0);
}

void CEditorViewportInput::SetAllowZoom(bool allow)
{
    m_viewport.SetAllowZoom(allow ? 1 : 0);
}

} // namespace editor
