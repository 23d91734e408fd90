/*
 * Turns each mouse and paint event of the render window into a notice to the parent, and
 * optionally into camera navigation of an embedded viewport. The handlers keep one order: the
 * parent is told first, then the viewport if Forward() allows it, then the subclass hook where
 * there is one. Because the parent's handler runs before Forward() is tested, switching viewport
 * input inside a notice already affects the same event.
 */
#include "CTxRenderWindow.h"

namespace editor
{

CTxRenderWindow::CTxRenderWindow(IRenderWindowParent& parent, IRenderViewport* viewport)
    : m_parent(parent), m_pViewport(viewport)
{
    // A window without navigation has a null viewport, so each use of the pointer is guarded, here
    // and through Forward().
    if (m_pViewport != nullptr)
    {
        m_pViewport->SetAllowPan(false);
        m_pViewport->SetAllowZoom(false);
    }
}

void CTxRenderWindow::OnPaint()
{
    m_parent.SendRenderNotice(ERenderNotice::Paint, {});
}

ERenderCursor CTxRenderWindow::OnSetCursor()
{
    return m_parent.SendRenderNotice(ERenderNotice::SetCursor, {}) != 0 ? ERenderCursor::ParentSet
                                                                        : ERenderCursor::Arrow;
}

void CTxRenderWindow::OnMouseMove(const RenderMouse& mouse)
{
    // A move to the position already seen is dropped entirely, even if its key flags differ, so a
    // repeated message causes no notice, navigation or hook.
    if (mouse.x == m_nLastX && mouse.y == m_nLastY)
        return;
    m_nLastX = mouse.x;
    m_nLastY = mouse.y;
    m_parent.SendRenderNotice(ERenderNotice::PointerMoved, mouse);
    if (Forward())
    {
        m_pViewport->OnMouseMove(mouse.keys, mouse.x, mouse.y);
        // The drag mode is read after the viewport has handled the move, so the notice reflects
        // the state this move left. It is posted, so the parent handles it later, outside this
        // call.
        if (m_pViewport->GetDragMode() != 0)
            m_parent.PostRenderNotice(ERenderNotice::ViewportDrag);
    }
    OnPointerMoveHook(mouse.x, mouse.y);
}

void CTxRenderWindow::OnLeftDown(const RenderMouse& mouse)
{
    m_parent.SendRenderNotice(ERenderNotice::LeftDown, mouse);
    if (Forward())
        m_pViewport->OnPrimaryButtonDown(mouse.keys, mouse.x, mouse.y);
    OnLeftDownHook();
}

void CTxRenderWindow::OnLeftUp(const RenderMouse& mouse)
{
    m_parent.SendRenderNotice(ERenderNotice::LeftUp, mouse);
    if (Forward())
        m_pViewport->OnPrimaryButtonUp(mouse.keys, mouse.x, mouse.y);
    OnLeftUpHook();
}

void CTxRenderWindow::OnLeftDoubleClick(const RenderMouse& mouse)
{
    // A double click goes to the parent alone; it neither reaches the viewport nor has a hook.
    m_parent.SendRenderNotice(ERenderNotice::LeftDoubleClick, mouse);
}

void CTxRenderWindow::OnRightDown(const RenderMouse& mouse)
{
    m_parent.SendRenderNotice(ERenderNotice::RightDown, mouse);
    if (Forward())
        m_pViewport->OnSecondaryButtonDown(mouse.keys, mouse.x, mouse.y);
    OnRightDownHook();
}

void CTxRenderWindow::OnRightUp(const RenderMouse& mouse)
{
    m_parent.SendRenderNotice(ERenderNotice::RightUp, mouse);
    if (Forward())
        m_pViewport->OnSecondaryButtonUp(mouse.keys, mouse.x, mouse.y);
    OnRightUpHook();
}

void CTxRenderWindow::OnMiddleDown(const RenderMouse& mouse)
{
    m_parent.SendRenderNotice(ERenderNotice::MiddleDown, mouse);
    if (Forward())
        m_pViewport->OnMiddleButtonDown(mouse.keys, mouse.x, mouse.y);
}

void CTxRenderWindow::OnMiddleUp(const RenderMouse& mouse)
{
    m_parent.SendRenderNotice(ERenderNotice::MiddleUp, mouse);
    if (Forward())
        m_pViewport->OnMiddleButtonUp(mouse.keys, mouse.x, mouse.y);
}

void CTxRenderWindow::OnWheel(const RenderMouse& mouse)
{
    m_parent.SendRenderNotice(ERenderNotice::Wheel, mouse);
    if (Forward())
        m_pViewport->OnMouseWheel(mouse.keys, mouse.wheelDelta, mouse.x, mouse.y);
    OnWheelHook(mouse.wheelDelta);
}

void CTxRenderWindow::GetCameraMatrix(float out[16]) const
{
    if (m_pViewport != nullptr && m_pViewport->GetCameraMatrix(out))
        return;
    // In a flat 4x4 array the diagonal lies at 0, 5, 10 and 15, the multiples of 5, so this fills
    // in the identity.
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

} // namespace editor
