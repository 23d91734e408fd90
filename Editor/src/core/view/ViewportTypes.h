// What a viewport needs around it, toolkit-free: the handle zones, the key flags its mouse input
// carries, the window it is bound to (client rectangle, capture, pointer warp, cursor, repaint)
// and the frame's answers (transform mode, current tool, play, snapping, pick modes). The view
// implements the window over its canvas and the frame the host; the tests use fakes. Everything
// here belongs to the interface thread.
#pragma once

#include <cstdint>

#include "zelMathTypes.h"

class CTxWorldObject;

namespace editor
{

// Transform handle zones.
enum EHandleZone : int
{
    kZoneNone = 0,
    kZoneMoveX = 1,
    kZoneMoveY = 2,
    kZoneMoveZ = 3,
    kZoneMoveXY = 4,
    kZoneMoveYZ = 5,
    kZoneMoveXZ = 6,
    kZoneRotateX = 8,
    kZoneRotateY = 9,
    kZoneRotateZ = 10,
    kZoneScaleX = 12,
    kZoneScaleY = 13,
    kZoneScaleZ = 14,
    kZoneScaleXY = 15,
    kZoneScaleYZ = 16,
    kZoneScaleXZ = 17,
    kZoneScaleUniform = 18,
};

// Transform modes of the frame's pressed transform button.
constexpr int kTransformNone = 0;
constexpr int kTransformMove = 1;
constexpr int kTransformRotate = 2;
constexpr int kTransformScale = 3;

// Key and button flags of a mouse event (taken from the event, never polled).
constexpr std::uint32_t kKeyLeftButton = 0x1;
constexpr std::uint32_t kKeyRightButton = 0x2;
constexpr std::uint32_t kKeyShift = 0x4;
constexpr std::uint32_t kKeyControl = 0x8;
constexpr std::uint32_t kKeyMiddleButton = 0x10;

struct ViewRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const ViewRect&) const = default;
};

struct ViewPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const ViewPoint&) const = default;
};

// The window a viewport is bound to.
class IViewportWindow
{
public:
    virtual ~IViewportWindow() = default;
    virtual ViewRect GetClientRect() = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    // The pointer's position on the screen, and the primary screen's size in pixels.
    virtual ViewPoint GetPointerScreenPos() = 0;
    virtual ViewPoint GetScreenSize() = 0;
    // Moves the pointer to a screen position (X11 warps; a Wayland desktop ignores it).
    virtual void WarpPointerTo(int screenX, int screenY) = 0;
    // Repaints without erasing, later.
    virtual void Invalidate() = 0;
};

// The frame's answers a viewport asks for. Without a host (SetViewportHost(nullptr)) the defaults
// below hold: no transform mode, no tool, no play, no snapping, no pick modes.
class IViewportHost
{
public:
    virtual ~IViewportHost() = default;
    virtual int GetTransformMode() { return kTransformNone; }
    virtual bool HasCurrentTool() { return false; }
    virtual bool IsPlaying() { return false; }
    virtual bool IsPickUpMode() { return false; }
    virtual bool IsPickMaterialMode() { return false; }
    // The editing toolbar's snap step; 0 when snapping is off or play runs.
    virtual float GetSnapStep() { return 0.0f; }
    // The focus object changed by a right click on a selected object.
    virtual void FocusOn(CTxWorldObject*) {}
};

// The process-wide host (the main frame); never null: the defaults stand in.
IViewportHost& GetViewportHost();
void SetViewportHost(IViewportHost* host);

} // namespace editor
