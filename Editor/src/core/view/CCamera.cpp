/*
 * Draws and hit-tests the editor's view aids: reference planes, the move, rotate and scale handles
 * at the pivot, and overlay text. Free functions build the geometry and text as plain data, and
 * the camera's render methods send them to the video interface. For a handle drag,
 * OnMouseMoveHandles finds the hover zone, BeginHandleDrag records the zone and start point, and
 * later moves update the drag matrix; the drag getters derive translation, rotation or scale from
 * the same two points. The model loader and the animation hooks are process-wide and shared by the
 * cameras.
 */
#include "CCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "EditorShared.h"
#include "TxWorldObject.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"

namespace editor
{
namespace
{
// Null until set. The loader is read only in the camera's constructor, so it must be installed
// before the cameras that need handles are made; the animation hooks are read at each button
// event.
CCamera::HandleModelLoader g_HandleModelLoader = nullptr;
CCamera::AnimationHook g_StartAnimation = nullptr;
CCamera::AnimationHook g_StopAnimation = nullptr;

// ---- reference plane ----
constexpr int kDefaultLineCount = 50;
constexpr float kDefaultSpacing = 1.0f;
// The grid spacing once the pane cameras have set their planes up.
constexpr float kPaneGridSpacing = 50.0f;
// Half the side of the filled square, which is therefore 1000 units wide whatever the line count
// and spacing.
constexpr float kFilledHalfSize = 500.0f;
// Moves the fill along the plane's normal, so it is not coplanar with the grid lines.
constexpr float kFilledLift = 0.1f;

// ---- handles ----
struct PartZone
{
    const char* name;
    int zone;
};
// Compared in this order; the first equal name wins.
constexpr PartZone kHandleParts[] = {
    {"XNear", kZoneRotateX}, {"XFar", kZoneMoveX},    {"YNear", kZoneRotateY},
    {"YFar", kZoneMoveY},    {"ZNear", kZoneRotateZ}, {"ZFar", kZoneMoveZ},
    {"XY", kZoneMoveXY},     {"YZ", kZoneMoveYZ},     {"XZ", kZoneMoveXZ},
};

struct ZoneCursor
{
    int zone;
    int resource;
};
constexpr ZoneCursor kZoneCursors[] = {
    {kZoneMoveX, 250},   {kZoneMoveY, 262},   {kZoneMoveZ, 263},   {kZoneMoveXY, 479},
    {kZoneMoveYZ, 480},  {kZoneMoveXZ, 481},  {kZoneRotateX, 251}, {kZoneRotateY, 260},
    {kZoneRotateZ, 261}, {kZoneScaleX, 333},  {kZoneScaleY, 334},  {kZoneScaleZ, 335},
    {kZoneScaleXY, 524}, {kZoneScaleYZ, 525}, {kZoneScaleXZ, 526}, {kZoneScaleUniform, 527},
};

// The handle scale keeps the handles' size on screen: the eye distance per this many pixels.
constexpr float kPerspectivePixels = 100.0f;
constexpr float kOrthographicPixels = 200.0f;
constexpr Color4 kWhite{1, 1, 1, 1};
constexpr Color4 kArmColours[3] = {{1, 0.25f, 0.25f, 1}, {0.25f, 1, 0.25f, 1}, {0.35f, 0.35f, 1, 1}};
constexpr Color4 kMarkerColour{1, 1, 0, 1};
constexpr Color4 kReducedColour{0.75f, 0.75f, 0.75f, 1};
constexpr float kArmMiddle = 0.5f;
constexpr float kMarkerNear = 0.7f;
constexpr float kMarkerCorner = 0.9f;
constexpr int kPrintPlain = 0;
constexpr int kPrintOverlay = 5;

// ---- overlay ----
constexpr int kOverlayOffset = 32;
constexpr int kOverlayPlayOffset = 97;
constexpr float kOverlayLeft = -0.99f;
constexpr float kOverlayDepth = 0.99f;
constexpr const char* kPlayBanner = "Simulation is now in progress.";

PolyVert Vertex(const VTriple& p, const Color4& colour)
{
    PolyVert v{};
    v.pos = p;
    v.color = colour;
    return v;
}

// Axis 0 is x, 1 is y and any other value z. The nested conditional yields the component itself,
// which the assignment then writes.
VTriple Axis(int axis, float length)
{
    VTriple v{0, 0, 0};
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = length;
    return v;
}

// Relies on the X, Y and Z zones being consecutive, in that order, in both the move and the rotate
// group. Reordering those constants would light the wrong arm.
bool ZoneLightsArm(int zone, int axis)
{
    return zone == kZoneMoveX + axis || zone == kZoneRotateX + axis;
}

// A range test on the enumerators: a mode inserted between these two also starts repeating while
// the button is held.
int InputModeRepeats(ECameraMode mode)
{
    return mode >= CAMERA_MODE_ROTATE_CW && mode <= CAMERA_MODE_CENTER;
}
} // namespace

// ---- CViewReferencePlane ----

CViewReferencePlane::CViewReferencePlane()
{
    Init();
}

// Resets colours, draw mode and grid size only; the plane equation and the visibility flag keep
// their values.
void CViewReferencePlane::Init()
{
    m_GridColour = VTriple{0.55f, 0.55f, 0.55f};
    m_AxisColour = VTriple{0.3f, 0.3f, 0.5f};
    m_nDrawMode = kDrawGrid;
    m_nLineCount = kDefaultLineCount;
    m_fSpacing = kDefaultSpacing;
}

// The four values are a unit normal and d, with normal · p + d = 0 on the plane. Drawing uses -d
// times the normal as a point of the plane, which holds only for length 1.
void CViewReferencePlane::SetPlane(const float plane[4])
{
    std::memcpy(m_Plane, plane, sizeof(m_Plane));
}

// Builds the lines without touching the video interface. A hidden plane or any other draw mode
// gives an empty list, which Render takes as nothing to draw.
std::vector<PolyVert> CViewReferencePlane::BuildGridLines() const
{
    std::vector<PolyVert> lines;
    if (!m_bVisible || (m_nDrawMode != kDrawGrid && m_nDrawMode != kDrawFilled))
        return lines;
    // The largest component of the normal picks the two world axes the grid runs along: x gives Y
    // and Z, y gives X and Z, z gives X and Y. On a tie x goes before y, and y before z. A plane
    // (0, 1, 0, -3) gets a grid along X and Z around (0, 3, 0).
    const float a = std::fabs(m_Plane[0]), b = std::fabs(m_Plane[1]), c = std::fabs(m_Plane[2]);
    VTriple u{1, 0, 0}, v{0, 1, 0};
    if (a >= b && a >= c)
        u = VTriple{0, 1, 0}, v = VTriple{0, 0, 1};
    else if (b >= c)
        v = VTriple{0, 0, 1};
    const VTriple p0{-m_Plane[3] * m_Plane[0], -m_Plane[3] * m_Plane[1], -m_Plane[3] * m_Plane[2]};
    const float h = static_cast<float>(m_nLineCount) * m_fSpacing * 0.5f;
    auto at = [&](float su, float sv) {
        return VTriple{p0.x + su * u.x + sv * v.x, p0.y + su * u.y + sv * v.y, p0.z + su * u.z + sv * v.z};
    };
    const Color4 grid{m_GridColour.x, m_GridColour.y, m_GridColour.z, 1};
    const Color4 axis{m_AxisColour.x, m_AxisColour.y, m_AxisColour.z, 1};
    // The bound is inclusive: 50 lines at spacing 1 run from -25 to 25, which makes 51 steps and
    // 204 vertices. Step 25 lies at 0 and takes the axis colour; an odd count has no line exactly
    // through the centre.
    for (int i = 0; i <= m_nLineCount; ++i)
    {
        const float step = -h + static_cast<float>(i) * m_fSpacing;
        const Color4& colour = i == m_nLineCount / 2 ? axis : grid;
        lines.push_back(Vertex(at(-h, step), colour)); // parallel to u
        lines.push_back(Vertex(at(h, step), colour));
        lines.push_back(Vertex(at(step, -h), colour)); // parallel to v
        lines.push_back(Vertex(at(step, h), colour));
    }
    return lines;
}

void CViewReferencePlane::Render(CZelVideoInterface& gfx) const
{
    const std::vector<PolyVert> lines = BuildGridLines();
    // Returning before gfxPushState keeps the pushes and pops paired.
    if (lines.empty() || gfx.GetVideoEngine() == nullptr)
        return;
    gfx.gfxPushState();
    gfx.gfxEnableLighting(0);
    if (m_nDrawMode == kDrawFilled)
    {
        const VTriple n{m_Plane[0], m_Plane[1], m_Plane[2]};
        const VTriple p0{-m_Plane[3] * n.x + n.x * kFilledLift, -m_Plane[3] * n.y + n.y * kFilledLift,
                         -m_Plane[3] * n.z + n.z * kFilledLift};
        // The helper axis must not be parallel to the normal, or the cross product would be zero
        // and could not be normalised. A normal close to Y therefore uses X instead.
        const VTriple u = Normalised(Cross(n, std::fabs(n.y) < 0.9f ? VTriple{0, 1, 0} : VTriple{1, 0, 0}));
        const VTriple v = Cross(n, u);
        auto at = [&](float su, float sv) {
            return VTriple{p0.x + su * u.x + sv * v.x, p0.y + su * u.y + sv * v.y, p0.z + su * u.z + sv * v.z};
        };
        const Color4 fill{m_GridColour.x, m_GridColour.y, m_GridColour.z, 0.25f};
        const float s = kFilledHalfSize;
        // The same two triangles are listed in both windings, so one pair faces the viewer from
        // either side of the plane.
        const PolyVert square[12] = {
            Vertex(at(-s, -s), fill), Vertex(at(s, -s), fill), Vertex(at(s, s), fill),  // front
            Vertex(at(-s, -s), fill), Vertex(at(s, s), fill),  Vertex(at(-s, s), fill), //
            Vertex(at(-s, -s), fill), Vertex(at(s, s), fill),  Vertex(at(s, -s), fill), // back
            Vertex(at(-s, -s), fill), Vertex(at(-s, s), fill), Vertex(at(s, s), fill),
        };
        gfx.gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        gfx.gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
        gfx.gfxDrawPolygon(ZEL_MESH_TRIANGLES, 12, square);
        // Blending ends here so that the grid lines that follow are drawn opaque over the fill.
        gfx.gfxSrcBlendFunc(ZEL_BLEND_OFF);
        gfx.gfxDstBlendFunc(ZEL_BLEND_OFF);
    }
    gfx.gfxDrawPolygon(ZEL_MESH_LINES, static_cast<long>(lines.size()), lines.data());
    gfx.gfxPopState();
}

// ---- free helpers ----

OverlayText ComposeOverlayText(const std::string& text, const std::string& cameraName, const OverlayPlayState& play)
{
    // The offset is 32 when not playing and 97 during play. With a set and no fly-by or chase
    // camera it becomes 97 + 32 = 129, and the passed text is replaced by the counters.
    OverlayText out{text, play.playing ? kOverlayPlayOffset : kOverlayOffset};
    if (play.playing && play.hasSet && !play.flyByOrChase)
    {
        char buffer[512];
        // snprintf cuts the result at 511 characters, so a very long camera name shortens or drops
        // the counters instead of overrunning the buffer.
        std::snprintf(buffer, sizeof(buffer), "%s\nDominoes Toppled: %d/%d\nT=%.02f", cameraName.c_str(), play.toppled,
                      play.total, static_cast<double>(play.clock));
        out.text = buffer;
        out.offset += kOverlayOffset;
    }
    return out;
}

// Coordinates are in handle space, where an arm is 1 long and starts at the origin; RenderHandles
// scales them and moves them to the pivot. The reduced form has grey half-length arms and ignores
// both the transform mode and the highlight.
HandleGeometry BuildHandleGeometry(bool fullHandles, int transformMode, int highlightZone)
{
    HandleGeometry g;
    const char* names[3] = {"X", "Y", "Z"};
    if (!fullHandles)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            g.pieces.push_back(
                {ZEL_MESH_LINES, {Vertex({0, 0, 0}, kReducedColour), Vertex(Axis(axis, kArmMiddle), kReducedColour)}});
            g.labels.push_back({names[axis], Axis(axis, kArmMiddle), kReducedColour});
        }
        return g;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        const Color4& colour = ZoneLightsArm(highlightZone, axis) ? kWhite : kArmColours[axis];
        g.pieces.push_back(
            {ZEL_MESH_LINE_STRIP,
             {Vertex({0, 0, 0}, colour), Vertex(Axis(axis, kArmMiddle), colour), Vertex(Axis(axis, 1.0f), colour)}});
    }
    // Plane markers stand for two-axis zones and are left out in rotate mode, where the arms and
    // labels remain.
    if (transformMode != kTransformRotate)
    {
        // XY, YZ, XZ: two segments each meeting at (0.9, 0.9) of their plane.
        const VTriple corners[3][3] = {
            {{kMarkerNear, kMarkerCorner, 0}, {kMarkerCorner, kMarkerNear, 0}, {kMarkerCorner, kMarkerCorner, 0}},
            {{0, kMarkerCorner, kMarkerNear}, {0, kMarkerNear, kMarkerCorner}, {0, kMarkerCorner, kMarkerCorner}},
            {{kMarkerNear, 0, kMarkerCorner}, {kMarkerCorner, 0, kMarkerNear}, {kMarkerCorner, 0, kMarkerCorner}},
        };
        HandlePiece markers{ZEL_MESH_LINES, {}};
        for (int i = 0; i < 3; ++i)
        {
            // The rows of corners must keep the order of the zone constants from kZoneMoveXY on,
            // since i serves as the offset for both.
            const Color4& colour = highlightZone == kZoneMoveXY + i ? kWhite : kMarkerColour;
            markers.vertices.push_back(Vertex(corners[i][0], colour));
            markers.vertices.push_back(Vertex(corners[i][2], colour));
            markers.vertices.push_back(Vertex(corners[i][1], colour));
            markers.vertices.push_back(Vertex(corners[i][2], colour));
        }
        g.pieces.push_back(markers);
    }
    g.labels.push_back({"X", {1, 0, 0}, {0, 1, 1, 1}});
    g.labels.push_back({"Y", {0, 1, 0}, {1, 0.7f, 1, 1}});
    g.labels.push_back({"Z", {0, 0, 1}, {1, 1, 0, 1}});
    return g;
}

// Matches the whole name and its case, so "xfar" gives kZoneNone, as do null and unknown names.
int HandleZoneOfPart(const char* name)
{
    if (name == nullptr)
        return kZoneNone;
    for (const PartZone& part : kHandleParts)
        if (std::strcmp(part.name, name) == 0)
            return part.zone;
    return kZoneNone;
}

// Zero means the zone has no cursor of its own, which includes any zone absent from the table.
int ZoneCursorResource(int zone)
{
    for (const ZoneCursor& entry : kZoneCursors)
        if (entry.zone == zone)
            return entry.resource;
    return 0;
}

// ---- CCamera ----

void CCamera::SetHandleModelLoader(HandleModelLoader loader)
{
    g_HandleModelLoader = loader;
}

void CCamera::SetAnimationHooks(AnimationHook start, AnimationHook stop)
{
    g_StartAnimation = start;
    g_StopAnimation = stop;
}

// The picking plane starts hidden, so RenderReferencePlanes draws nothing for it until something
// makes it visible. Without a loader the handle model stays null, and HitTestHandles then finds no
// zone although RenderHandles still draws.
CCamera::CCamera(const std::string& name, const CTxCamera* source)
    : CTxCamera(CZelString(name.c_str())), m_DragMatrix(IdentityMatrix())
{
    m_PickingPlane.SetVisible(false);
    if (g_HandleModelLoader != nullptr)
        m_pHandleModel = g_HandleModelLoader(); // the loader's reference becomes ours
    if (source != nullptr)
        source->Copy(*this);
}

CCamera::~CCamera()
{
    SetHandleModel(nullptr);
}

// Takes a reference of its own, so the caller keeps and releases its own one. Null just drops the
// current model, which is how the destructor uses it.
void CCamera::SetHandleModel(CZelVModel* model)
{
    // AddRef comes before Release: setting the model already held would otherwise risk freeing it
    // on its last reference.
    if (model != nullptr)
        model->AddRef();
    if (m_pHandleModel != nullptr)
        m_pHandleModel->Release();
    m_pHandleModel = model;
}

void CCamera::BeginHandleDrag(int zone, int x, int y)
{
    // Each update passes the previous drag matrix on to the next, so a new drag has to start from
    // identity. Equal start and current points make the first drag fractions zero.
    m_DragMatrix = IdentityMatrix();
    m_DragStart = m_DragCurrent = ViewPoint{x, y};
    m_nDragZone = zone;
}

void CCamera::SetDragMatrix(const float m[16])
{
    std::memcpy(m_DragMatrix.data(), m, sizeof(float) * 16);
}

int CCamera::HitTestHandles(int x, int y)
{
    IViewportHost& host = GetViewportHost();
    if (!m_bPivotEnabled || !m_bFullHandles || host.IsPickUpMode() || host.IsPickMaterialMode() ||
        m_pHandleModel == nullptr)
        return kZoneNone;
    VDouble position{};
    ScreenToViewport(x, y, position);
    const float s = GetHandleScale();
    // The same scale and pivot that RenderHandles applies, with the translation in elements 12 to
    // 14. The two must stay in step, or the mouse would hit zones away from the drawn handles.
    const float placement[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, m_Pivot.x, m_Pivot.y, m_Pivot.z, 1};
    ZelFindPolyResult hit;
    if (FindClosestPolygon(m_pHandleModel, position, placement, hit) == 0)
        return kZoneNone;
    return HandleZoneOfPart(hit.subdivisionName);
}

// Factor from handle space to world units, growing with distance and shrinking with window width.
// At 800 pixels and a distance of 40, a perspective camera gives 40 / (800 / 100) = 5 and an
// orthographic one 40 / (800 / 200) = 10. An empty window or another camera type gives 0.
float CCamera::GetHandleScale() const
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    GetWindowRect(left, top, right, bottom);
    const float width = static_cast<float>(right - left);
    if (!(width > 0.0f))
        return 0.0f;
    // Perspective measures from the eye to the pivot; orthographic uses the eye and the view
    // centre, so moving the pivot there leaves the handle size unchanged.
    if (GetType() == CAMERA_PERSPECTIVE)
        return Length(Sub(m_Pivot, GetEye())) / (width / kPerspectivePixels);
    if (GetType() == CAMERA_ORTHOGRAPHIC)
        return Length(Sub(GetCenter(), GetEye())) / (width / kOrthographicPixels);
    return 0.0f;
}

float CCamera::GetEyeToPivot() const
{
    return Length(Sub(m_Pivot, GetEye()));
}

// Expresses the drag as parts of the window size: from x = 100 to 300 in an 800-pixel window is
// 0.25. An empty side gives 0 rather than a division by zero, and values pass 1 when the mouse
// travels farther than the window is wide or high.
void CCamera::GetDragFractions(float& dx, float& dy) const
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    GetWindowRect(left, top, right, bottom);
    const float w = static_cast<float>(right - left), h = static_cast<float>(bottom - top);
    dx = w > 0.0f ? static_cast<float>(m_DragCurrent.x - m_DragStart.x) / w : 0.0f;
    dy = h > 0.0f ? static_cast<float>(m_DragCurrent.y - m_DragStart.y) / h : 0.0f;
    if (GetInputSettings().invertMouseY != 0)
        dy = -dy;
}

VTriple CCamera::GetDragTranslation() const
{
    float dx = 0, dy = 0;
    GetDragFractions(dx, dy);
    // With snapping off, a step of 0 is passed; the other drag getters and UpdateDragMatrix do the
    // same.
    return CameraDragTranslation(m_nDragZone, dx, dy, GetEyeToPivot(),
                                 m_bSnapping ? GetViewportHost().GetSnapStep() : 0.0f);
}

VTriple CCamera::GetDragRotation() const
{
    float dx = 0, dy = 0;
    GetDragFractions(dx, dy);
    return CameraDragRotation(m_nDragZone, dx, dy);
}

float CCamera::GetDragRotationAngle() const
{
    return CameraDragRotationAngle(GetDragRotation(), m_bSnapping ? GetViewportHost().GetSnapStep() : 0.0f);
}

VTriple CCamera::GetDragScale() const
{
    float dx = 0, dy = 0;
    GetDragFractions(dx, dy);
    return CameraDragScale(m_nDragZone, dx, dy, GetEyeToPivot(), m_bSnapping ? GetViewportHost().GetSnapStep() : 0.0f);
}

void CCamera::UpdateDragMatrix(int x, int y)
{
    // The current point is stored first because GetDragFractions reads it from the member.
    m_DragCurrent = ViewPoint{x, y};
    float dx = 0, dy = 0;
    GetDragFractions(dx, dy);
    m_DragMatrix = CameraDragMatrix(m_nDragZone, dx, dy, GetEyeToPivot(),
                                    m_bSnapping ? GetViewportHost().GetSnapStep() : 0.0f, m_Pivot, m_DragMatrix);
}

// The base class sees each move, even during a drag. While a zone is dragged the handles claim the
// move by returning 1 and the hover zone is frozen; otherwise the hover zone is refreshed and the
// base result returned.
int CCamera::OnMouseMoveHandles(int x, int y)
{
    const int moved = CTxCamera::OnMouseMove(nullptr, x, y);
    if (m_nDragZone != kZoneNone)
    {
        UpdateDragMatrix(x, y);
        return 1;
    }
    m_nHoverZone = HitTestHandles(x, y);
    return moved;
}

void CCamera::RenderHandles(int transformMode)
{
    if (!m_bPivotEnabled || GetVideoEngine() == nullptr)
        return;
    // The dragged zone takes priority, so the highlight stays on it when the mouse passes over
    // other handles.
    const int highlight = m_nDragZone != kZoneNone ? m_nDragZone : m_nHoverZone;
    const HandleGeometry g = BuildHandleGeometry(m_bFullHandles != 0, transformMode, highlight);
    const float s = GetHandleScale();
    gfxPushState();
    gfxEnableLighting(0);
    gfxTranslate(m_Pivot.x, m_Pivot.y, m_Pivot.z);
    gfxScale(s, s, s);
    gfxDepthFunc(ZEL_DEPTH_OFF);
    for (const HandlePiece& piece : g.pieces)
        gfxDrawPolygon(piece.type, static_cast<long>(piece.vertices.size()), piece.vertices.data());
    for (const HandleLabel& label : g.labels)
    {
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, label.colour.r, label.colour.g, label.colour.b,
                         label.colour.a);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, label.colour.r, label.colour.g, label.colour.b,
                         label.colour.a);
        gfxPrint(label.at.x, label.at.y, label.at.z, label.text, kPrintPlain);
    }
    // Undoes the two transforms above, the translation and the scale; the count must follow if
    // another is added.
    gfxUntransform(2);
    gfxPopState();
}

void CCamera::RenderReferencePlanes()
{
    if (GetVideoEngine() == nullptr)
        return;
    gfxPushState();
    gfxEnableLighting(0);
    gfxDepthFunc(ZEL_DEPTH_OFF);
    // The grid plane is drawn second, over the picking plane.
    m_PickingPlane.Render(*this);
    m_GridPlane.Render(*this);
    gfxPopState();
}

void CCamera::RenderOverlayText(const Color4& colour, const std::string& text, const OverlayPlayState& play)
{
    if (GetVideoEngine() == nullptr)
        return;
    const OverlayText overlay = ComposeOverlayText(text, GetName().GetString(), play);
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    GetWindowRect(left, top, right, bottom);
    // A window without height counts as 1 pixel high, which keeps the divisions below defined.
    const float height = bottom > top ? static_cast<float>(bottom - top) : 1.0f;
    gfxPushState();
    gfxEnableLighting(0);
    gfxDepthFunc(ZEL_DEPTH_OFF);
    // Both matrices are pushed and replaced, so the overlay is placed in a fixed -1 to 1 square
    // instead of the scene. They are popped in reverse order below, ending in modelview mode.
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxPushMatrix();
    gfxLoadIdentity();
    gfxOrtho(-1, 1, -1, 1, -1, 1);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxPushMatrix();
    gfxLoadIdentity();
    if (play.playing)
    {
        const float bandBottom = 1.0f - 36.0f / height;
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1, 1, 1, 1);
        gfxPrint(kOverlayLeft, bandBottom + 0.005f, 0, kPlayBanner, kPrintOverlay);
    }
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, colour.r, colour.g, colour.b, colour.a);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, colour.r, colour.g, colour.b, colour.a);
    // The height spans 2 units, so dividing by the full height makes an offset of 32 in an
    // 800-pixel window 0.96, which is 16 pixels below the top.
    gfxPrint(kOverlayLeft, 1.0f - static_cast<float>(overlay.offset) / height, kOverlayDepth, overlay.text.c_str(),
             kPrintOverlay);
    gfxPopMatrix();
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxPopMatrix();
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxPopState();
}

void CCamera::UpdateReferencePlanes()
{
    // Runs before the view direction is read for the planes.
    UpdateFormulae(nullptr);
    if (GetType() == CAMERA_ORTHOGRAPHIC)
    {
        const VTriple zoom = GetZoomVector();
        const VTriple view = GetViewDirection();
        // Squaring the zoom keeps each component's sign, so the result still points along the
        // view, weighted per axis.
        const VTriple n =
            Normalised(VTriple{view.x * zoom.x * zoom.x, view.y * zoom.y * zoom.y, view.z * zoom.z * zoom.z});
        // The negated normal faces the viewer and d = 0 puts the plane through the origin. Looking
        // along (0, -1, 0) with equal zoom gives (0, 1, 0, 0). Cameras that are not orthographic
        // keep the planes they had.
        const float plane[4] = {-n.x, -n.y, -n.z, 0};
        m_PickingPlane.SetPlane(plane);
        m_GridPlane.SetPlane(plane);
    }
    // Applies to each camera type and to the grid plane only; with the default 50 lines the grid
    // becomes 2500 units wide.
    m_GridPlane.SetLineSpacing(kPaneGridSpacing);
    Invalidate();
}

void CCamera::FrameBounds(CTxWorldObject* object)
{
    if (object == nullptr)
        return;
    const VTriple d = Normalised(GetViewDirection());
    VTriple lo{}, hi{};
    object->GetBounds(lo, hi);
    const VTriple m{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    // The largest side sets the distance. A box from (0, 0, 0) to (10, 4, 2) seen along (0, 0, -1)
    // has its middle at (5, 2, 1) and a largest side of 10, so the centre goes to (5, 2, 13).
    const float e = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    constexpr float kFrameMargin = 1.2f;
    SetCenter(VTriple{m.x - d.x * e * kFrameMargin, m.y - d.y * e * kFrameMargin, m.z - d.z * e * kFrameMargin}, 1);
}

ETxCmdResult CCamera::OnViewPrimaryBtnDown(int x, int y)
{
    const ETxCmdResult result = CTxCamera::OnViewPrimaryBtnDown(x, y);
    // The mode is read after the base class has handled the press, so a mode changed there decides
    // whether the repeating animation starts.
    if (InputModeRepeats(GetMode()) && g_StartAnimation != nullptr)
        g_StartAnimation(this);
    return result;
}

ETxCmdResult CCamera::OnViewPrimaryBtnUp(int x, int y)
{
    const ETxCmdResult result = CTxCamera::OnViewPrimaryBtnUp(x, y);
    // Called on every release, whatever the mode and even if no animation was started, and with
    // null instead of this camera, so the hook has to accept both.
    if (g_StopAnimation != nullptr)
        g_StopAnimation(nullptr);
    return result;
}

} // namespace editor
