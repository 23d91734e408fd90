// The render window's message rules, free of any toolkit: the small child window into which the
// video engine draws previews and thumbnails. It owns nothing that is drawn. Every mouse and paint
// message goes to the parent as a notice (numbers kept as the parent knows them); with viewport
// input on, the mouse also drives an embedded viewport's camera navigation. The toolkit window
// (src/app/thumbs, a wxGLCanvas whose context shares with the editor's main one) feeds it the
// toolkit's events.
//
// The embedded viewport is reached through IRenderViewport, which the editor's viewport class
// implements (its mouse operations and drag mode); tests give a fake. Interface thread only.
#pragma once

#include <cstdint>
#include <limits>

namespace editor
{

enum class ERenderNotice : std::uint32_t
{
    ViewportDrag = 0x85DD, // posted after a move that a dragging viewport handled
    LeftDown = 0x85DE,
    LeftUp = 0x85DF,
    PointerMoved = 0x85E0,
    LeftDoubleClick = 0x85E1,
    RightDown = 0x85E2,
    RightUp = 0x85E3,
    MiddleDown = 0x85E4,
    MiddleUp = 0x85E5,
    Wheel = 0x85E6,
    Paint = 0x85E7,
    SetCursor = 0x85E8, // the parent answers non-zero when it set the cursor
};

// A mouse message as the toolkit gave it: key flags, position in client pixels, wheel delta.
struct RenderMouse
{
    std::uint32_t keys = 0;
    int x = 0;
    int y = 0;
    int wheelDelta = 0;
};

// Hands a mouse notice to a viewport's navigation: how a window that keeps its own viewport (the
// render window's viewport input off) passes the window's mouse on. Other notices are ignored.
template <class Viewport>
void ForwardRenderMouse(Viewport& viewport, ERenderNotice notice, const RenderMouse& mouse)
{
    switch (notice)
    {
    case ERenderNotice::LeftDown: viewport.OnPrimaryButtonDown(mouse.keys, mouse.x, mouse.y); break;
    case ERenderNotice::LeftUp: viewport.OnPrimaryButtonUp(mouse.keys, mouse.x, mouse.y); break;
    case ERenderNotice::PointerMoved: viewport.OnMouseMove(mouse.keys, mouse.x, mouse.y); break;
    case ERenderNotice::RightDown: viewport.OnSecondaryButtonDown(mouse.keys, mouse.x, mouse.y); break;
    case ERenderNotice::RightUp: viewport.OnSecondaryButtonUp(mouse.keys, mouse.x, mouse.y); break;
    case ERenderNotice::MiddleDown: viewport.OnMiddleButtonDown(mouse.keys, mouse.x, mouse.y); break;
    case ERenderNotice::MiddleUp: viewport.OnMiddleButtonUp(mouse.keys, mouse.x, mouse.y); break;
    case ERenderNotice::Wheel:
        viewport.OnMouseWheel(mouse.keys, static_cast<short>(mouse.wheelDelta), mouse.x, mouse.y);
        break;
    default: break;
    }
}

class IRenderWindowParent
{
public:
    virtual ~IRenderWindowParent() = default;
    // Handled at once; the answer.
    virtual std::intptr_t SendRenderNotice(ERenderNotice notice, const RenderMouse& mouse) = 0;
    // Queued.
    virtual void PostRenderNotice(ERenderNotice notice) = 0;
};

// The embedded viewport's share of the mouse. The viewport class implements it.
class IRenderViewport
{
public:
    virtual ~IRenderViewport() = default;
    virtual void OnPrimaryButtonDown(std::uint32_t keys, int x, int y) = 0;
    virtual void OnPrimaryButtonUp(std::uint32_t keys, int x, int y) = 0;
    virtual void OnSecondaryButtonDown(std::uint32_t keys, int x, int y) = 0;
    virtual void OnSecondaryButtonUp(std::uint32_t keys, int x, int y) = 0;
    virtual void OnMiddleButtonDown(std::uint32_t keys, int x, int y) = 0;
    virtual void OnMiddleButtonUp(std::uint32_t keys, int x, int y) = 0;
    virtual void OnMouseMove(std::uint32_t keys, int x, int y) = 0;
    virtual void OnMouseWheel(std::uint32_t keys, int delta, int x, int y) = 0;
    // 0 while no drag (camera rotate or pan, rectangle, handle) is in progress.
    virtual int GetDragMode() const = 0;
    // The active pane camera's attitude matrix; false without an active camera.
    virtual bool GetCameraMatrix(float out[16]) const = 0;
    // Camera panning and zooming allowed.
    virtual void SetAllowPan(bool allow) = 0;
    virtual void SetAllowZoom(bool allow) = 0;
};

// The window's answer to a set-cursor message: the parent set one, or the arrow is shown.
enum class ERenderCursor
{
    ParentSet,
    Arrow,
};

class CTxRenderWindow
{
public:
    // The viewport may be null (a window without navigation). Panning and zooming are forbidden in
    // it, as for every render window.
    CTxRenderWindow(IRenderWindowParent& parent, IRenderViewport* viewport);
    virtual ~CTxRenderWindow() = default;

    void EnableViewportInput(bool enable) { m_bViewportInput = enable; }
    bool IsViewportInputEnabled() const { return m_bViewportInput; }

    void OnPaint();
    ERenderCursor OnSetCursor();
    void OnMouseMove(const RenderMouse& mouse);
    void OnLeftDown(const RenderMouse& mouse);
    void OnLeftUp(const RenderMouse& mouse);
    void OnLeftDoubleClick(const RenderMouse& mouse);
    void OnRightDown(const RenderMouse& mouse);
    void OnRightUp(const RenderMouse& mouse);
    void OnMiddleDown(const RenderMouse& mouse);
    void OnMiddleUp(const RenderMouse& mouse);
    void OnWheel(const RenderMouse& mouse);

    // The active pane camera's attitude, or the identity without a camera.
    void GetCameraMatrix(float out[16]) const;

protected:
    // Hooks after the message was handled.
    virtual void OnLeftDownHook() {}
    virtual void OnLeftUpHook() {}
    virtual void OnRightDownHook() {}
    virtual void OnRightUpHook() {}
    virtual void OnPointerMoveHook(int, int) {}
    virtual void OnWheelHook(int) {}

private:
    bool Forward() const { return m_bViewportInput && m_pViewport != nullptr; }

    IRenderWindowParent& m_parent;
    IRenderViewport* m_pViewport; // not owned
    bool m_bViewportInput = false;
    // No pointer position takes these, so the first move is always passed on.
    int m_nLastX = std::numeric_limits<int>::min();
    int m_nLastY = std::numeric_limits<int>::min();
};

} // namespace editor
