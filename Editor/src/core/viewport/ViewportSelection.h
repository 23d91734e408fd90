// What a click or a selection rectangle in the main viewport does to the selection, built as a
// SelectionRequest that the document applies as one "Selection" step. Ctrl adds, Alt removes,
// no modifier replaces; an object's group (its template group outside domino-set editing) is
// taken as a whole unless grouping is ignored, and a group holding an element of a kind the
// views hide is never selected. Interface thread; nothing is kept between calls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "edit/EditOperations.h"
#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxWorldObject;

namespace editor
{

// What the rules read: the set, the frame's editor mode and display flags, the document's
// grouping switch and the current focus object.
struct SelectionRules
{
    CTxBasicDominoSet* set = nullptr;
    int editorMode = 1;
    std::uint32_t displayFlags = ~0u;
    bool ignoreGrouping = false;
    CTxWorldObject* focus = nullptr;
};

struct SelectionModifiers
{
    bool ctrl = false;
    bool alt = false;
};

// The request and whether applying it changes anything (when not, it is not applied).
struct SelectionBuild
{
    SelectionRequest request;
    bool changed = false;
};

// The request for a click on hover (not null).
SelectionBuild BuildClickSelection(const SelectionRules& rules, CTxWorldObject* hover, SelectionModifiers keys);
// The request for the objects inside a rectangle, in the set's order.
SelectionBuild BuildRectSelection(const SelectionRules& rules, const std::vector<CTxWorldObject*>& inside,
                                  SelectionModifiers keys);

// A selection rectangle in viewport coordinates (-1..1 both ways), corners in any order.
struct ViewportRect
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The smaller coordinates first.
ViewportRect Normalized(const ViewportRect& rect);
// A rectangle whose corners coincide acts as a click.
bool IsPointRect(const ViewportRect& rect);
// A viewport coordinate clamped to -1..1.
float ClampViewportCoordinate(float value);

using RectPlanes = std::array<Plane4, 4>;
// The plane through p, q, r: unit normal (q - p) x (r - p), d = -normal . p.
Plane4 PlaneThrough(const VTriple& p, const VTriple& q, const VTriple& r);
// A parallel-projection pane (eye, centre, up): bottom, right, left, top, each normal pointing
// away from the rectangle.
RectPlanes ParallelRectPlanes(const VTriple& eye, const VTriple& centre, const VTriple& up, const ViewportRect& rect);
// A perspective pane: the direction of the ray through a viewport point comes from the camera's
// unprojection; planes bottom, top, left, right through the eye and two corners.
RectPlanes PerspectiveRectPlanes(const VTriple& eye, const std::function<VTriple(float x, float y)>& rayDirection,
                                 const ViewportRect& rect);
// Any pane by its unprojection: ray(x, y) gives the eye and the direction through a viewport
// point (one eye for a perspective pane, parallel directions for a parallel one); each plane holds
// the rays through two neighbouring corners, in the order and orientation of the ones above.
struct ViewportRay
{
    VTriple eye{};
    VTriple direction{};
};
RectPlanes RayRectPlanes(const std::function<ViewportRay(float x, float y)>& ray, const ViewportRect& rect);
// The set's objects of the pick kinds (without the 0x400 and 0x800 kinds) that the core reports
// inside all four planes, in iteration order.
std::vector<CTxWorldObject*> ObjectsInPlanes(CTxBasicDominoSet* set, std::uint32_t pickKinds, const RectPlanes& planes);

} // namespace editor
