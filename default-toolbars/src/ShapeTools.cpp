/*
 * Turns mouse gestures into floors, boxes, chamfer boxes, inclines, triggers, cylinders and
 * spheres. Each tool runs as a small state machine: a press fixes a starting point, movement sizes
 * the shape, and a later release or press creates it, while the right button cancels. Rectangles
 * are measured along two world axes chosen from the plane under the first corner, and the box
 * family adds a height through one shared frame calculation. Previews and final objects use the
 * same size functions, so the phase must not change until creation is done.
 */
#include "ShapeTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "StockMaths.h"
#include "TumbleMgr.h"
#include "TxEditorModule.h"
#include "TxShapes.h"
#include "TxTriggerBox.h"
#include "TxVariant.h"

namespace stockbars
{
namespace
{

// The first three factors turn viewport movement into world size once multiplied by the distance
// to the eye. The same gesture therefore makes a larger shape when the camera is farther away.
constexpr float kBoxHeightScale = 0.4f;
constexpr float kSphereRadiusScale = 0.4f;
constexpr float kCylinderScale = 0.5f;
constexpr float kPreviewUnit = 1.0f;

VTriple Sub(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}

VTriple Add(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x + b.x, a.y + b.y, a.z + b.z};
}

VTriple Scale(const VTriple& v, float s)
{
    return VTriple{v.x * s, v.y * s, v.z * s};
}

VTriple Normal(const Plane4& p)
{
    return VTriple{p.a, p.b, p.c};
}

// The axes are tested separately, so a move counts as soon as one of them exceeds the tolerance. A
// move of exactly the tolerance does not.
bool MovedFrom(const VDouble& a, const VDouble& b)
{
    return std::fabs(a.x - b.x) > kClickTolerance || std::fabs(a.y - b.y) > kClickTolerance;
}

void Snap(CTxEditorModule* editor, float& value)
{
    if (editor != nullptr)
        editor->SnapPosition(&value);
}

TXVtx3 Vertex(const VTriple& p)
{
    TXVtx3 v{};
    v.pos = p;
    v.color = Color4{1.0f, 1.0f, 1.0f, 1.0f};
    return v;
}

void SetTranslation(float m[16], const VTriple& p)
{
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
}

// Proj1, Proj2, Up, Width and Length of a plane-based shape.
void ApplyRectangle(CTxPlane* shape, const VTriple& sideU, const VTriple& sideV, const VTriple& up)
{
    // The sides are passed on with their full length, not as unit vectors. Sides (3, 0, 0) and (0,
    // 0, 4) give width 3 and length 4.
    shape->SetProj1(sideU);
    shape->SetProj2(sideV);
    shape->SetUp(up);
    shape->SetWidth(VectorLength(sideU));
    shape->SetLength(VectorLength(sideV));
}

} // namespace

// Picks the two world axes that lie closest to the plane by leaving out the axis where the normal
// is largest. A floor with normal (0, 1, 0) gives X and Z. When the largest components are equal,
// the last branch decides, so a tie gives X and Y.
void ChoosePlaneAxes(const Plane4& plane, VTriple& u, VTriple& v)
{
    const float a = std::fabs(plane.a);
    const float b = std::fabs(plane.b);
    const float c = std::fabs(plane.c);
    if (a > b && a > c)
    {
        u = VTriple{0.0f, 1.0f, 0.0f};
        v = VTriple{0.0f, 0.0f, 1.0f};
    }
    else if (b > a && b > c)
    {
        u = VTriple{1.0f, 0.0f, 0.0f};
        v = VTriple{0.0f, 0.0f, 1.0f};
    }
    else
    {
        u = VTriple{1.0f, 0.0f, 0.0f};
        v = VTriple{0.0f, 1.0f, 0.0f};
    }
}

// Returns the distance along the ray in lengths of direction, -1 for a parallel ray, or another
// negative value when the plane lies behind the origin. The point is written only for zero or
// more. For the plane y = 0, origin (0, 10, 0) and direction (0, -2, 0), the result is 5 and the
// point is the world origin.
float IntersectRayPlane(const Plane4& plane, const VTriple& origin, const VTriple& direction, VTriple& point,
                        CTxEditorModule* snapper)
{
    const VTriple n = Normal(plane);
    const float denominator = Dot(n, direction);
    if (denominator == 0.0f)
        return -1.0f;
    const float t = -(Dot(n, origin) + plane.d) / denominator;
    if (t >= 0.0f)
    {
        point = Add(origin, Scale(direction, t));
        // Snapping changes the point alone; the returned distance still belongs to the exact hit.
        Snap(snapper, point.x);
        Snap(snapper, point.y);
        Snap(snapper, point.z);
    }
    return t;
}

// The order of the arguments decides the sign: X cross Z is (0, -1, 0), while Z cross X is (0, 1,
// 0). PickFirstCorner and ComputeFrame depend on this.
VTriple VecCross(const VTriple& a, const VTriple& b)
{
    return VTriple{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Multiplying component by component works as a projection because u and v are unit vectors along
// world axes. From (1, 0, 1) to (4, 0, 3) with X and Z, the sides are (3, 0, 0) and (0, 0, 2).
// Dragging the other way gives negative components.
void RectangleSides(const VTriple& c0, const VTriple& c1, const VTriple& u, const VTriple& v, VTriple& sideU,
                    VTriple& sideV)
{
    const VTriple d = Sub(c1, c0);
    sideU = VTriple{d.x * u.x, d.y * u.y, d.z * u.z};
    sideV = VTriple{d.x * v.x, d.y * v.y, d.z * v.z};
}

// The first nine floats of the hit record are read as three corners of the face, and their order
// decides which way the normal points. The last plane value is chosen so that the first corner
// satisfies the plane equation.
Plane4 PlaneOfHitFace(const float hit[9])
{
    const VTriple p0{hit[0], hit[1], hit[2]};
    const VTriple p1{hit[3], hit[4], hit[5]};
    const VTriple p2{hit[6], hit[7], hit[8]};
    VTriple n = VecCross(Sub(p1, p0), Sub(p2, p0));
    // Corners on one line have no normal to scale to unit length, so a level plane through the
    // first corner is used instead.
    if (VectorLength(n) == 0.0f)
        return Plane4{0.0f, 1.0f, 0.0f, -p0.y};
    VecNormalize(n);
    return Plane4{n.x, n.y, n.z, -Dot(n, p0)};
}

// --- floor rectangle

CPrimAddPlane::CPrimAddPlane()
{
    m_eDefaultCursor = kShapeCursor;
    MatrixIdentity(m_Template);
    SetToolTip("Add a floor to the domino set");
    m_HelpLocation = CZelString("plane.htm");
}

// Needs an editor and a base plane from PickFirstCorner. When the ray misses, corner keeps its old
// value.
bool CPrimAddPlane::RayOntoBase(const VDouble& position, VTriple& corner)
{
    const VTriple eye = m_pEditor->GetEyeByViewportPos(position);
    const VTriple direction = m_pEditor->GetDirectionByViewportPos(position);
    return IntersectRayPlane(m_BasePlane, eye, direction, corner, m_pEditor) >= 0.0f;
}

// Fixes the plane, the two axes and the starting corner for the whole gesture. Over an object the
// hit face supplies the plane and the core's world position the corner; over empty space the
// helper plane is used and the cursor ray is cut with it.
void CPrimAddPlane::PickFirstCorner(const VDouble& position)
{
    float hit[TX_HIT_RECORD_FLOATS] = {};
    CTxWorldObject* object = m_pEditor->FindClosestObject(position.x, position.y, hit, kRectanglePickFlags);
    if (object != nullptr)
    {
        m_BasePlane = PlaneOfHitFace(hit);
        m_FirstCorner = m_WorldPosition;
    }
    else
    {
        Plane4 helper{0.0f, 1.0f, 0.0f, 0.0f};
        m_pEditor->GetHelperPlane(&helper.a, &helper.b, &helper.c, &helper.d);
        m_BasePlane = helper;
        VTriple corner{0.0f, 0.0f, 0.0f};
        // A parallel ray resets the corner explicitly. With a plane behind the eye the corner is
        // simply not written, so it keeps its initial zero and the result is the same.
        if (IntersectRayPlane(helper, m_pEditor->GetEyeByViewportPos(position),
                              m_pEditor->GetDirectionByViewportPos(position), corner, m_pEditor) == -1.0f)
            corner = VTriple{0.0f, 0.0f, 0.0f};
        m_FirstCorner = corner;
    }
    m_SecondCorner = m_FirstCorner;
    ChoosePlaneAxes(m_BasePlane, m_U, m_V);
    // Tools that ask for it get axes whose cross product points along the face normal. On a floor
    // with normal (0, 1, 0), X cross Z points down, so the two are exchanged.
    if (object != nullptr && SwapsAxesOnFace() && Dot(VecCross(m_U, m_V), Normal(m_BasePlane)) < 0.0f)
        std::swap(m_U, m_V);
    m_PressAt = position;
    // Phase 0 is idle, 1 means pressed but not yet moved, and 2 means the rectangle follows the
    // cursor.
    m_nPhase = 1;
}

ETxCmdResult CPrimAddPlane::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    // Small movements are ignored, so a shaky click is not taken for a drag. Passing the tolerance
    // starts sizing with the button still down.
    if (m_nPhase == 1 && MovedFrom(position, m_PressAt))
        m_nPhase = 2;
    if (m_nPhase == 2 && m_pEditor != nullptr)
        m_pEditor->RefreshViews();
    return 0;
}

void CPrimAddPlane::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_LEFT && m_nPhase == 0)
        PickFirstCorner(position);
    else if (button == TXCMD_RIGHT)
    {
        m_nPhase = 0;
        m_pEditor->RefreshViews();
    }
}

// Two gestures work here. In press, drag and release, the movement has already reached phase 2, so
// the release creates the floor. With two separate clicks, the first release moves to phase 2, the
// second press does nothing, and the second release creates it.
void CPrimAddPlane::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
        m_nPhase = 0;
    else if (button == TXCMD_LEFT && m_nPhase == 1)
        m_nPhase = 2;
    else if (button == TXCMD_LEFT && m_nPhase == 2)
    {
        CreateObject();
        m_nPhase = 0;
    }
    m_pEditor->RefreshViews();
}

void CPrimAddPlane::CreateObject()
{
    VTriple sideU, sideV;
    RectangleSides(m_FirstCorner, m_WorldPosition, m_U, m_V, sideU, sideV);
    // A rectangle without area makes no object, and the check comes before creation so that
    // nothing has to be undone.
    if (VectorLength(sideU) == 0.0f || VectorLength(sideV) == 0.0f)
        return;
    auto* plane = dynamic_cast<CTxPlane*>(CreateWorldObject("CreateTxPlane", "Plane"));
    if (plane == nullptr)
        return;
    ApplyRectangle(plane, sideU, sideV, Normal(m_BasePlane));
    float m[16];
    // The template supplies the rotation part and only the translation is replaced. A floor is
    // positioned at its first corner, whereas the boxes use their centre.
    std::copy(m_Template, m_Template + 16, m);
    SetTranslation(m, m_FirstCorner);
    plane->SetMatrix(m, 1);
    ApplyCurrentMaterial(plane);
}

void CPrimAddPlane::DrawLabel(const VTriple& a, const VTriple& b)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.02f cm", PointDistance(a, b));
    m_pVideo->gfxPrint(Scale(Add(a, b), 0.5f), text);
}

void CPrimAddPlane::Render()
{
    if (m_nPhase != 2 || m_pVideo == nullptr)
        return;
    VTriple sideU, sideV;
    RectangleSides(m_FirstCorner, m_WorldPosition, m_U, m_V, sideU, sideV);
    const VTriple c0 = m_FirstCorner;
    // The first corner is repeated at the end, because a line strip does not close itself.
    const VTriple loop[5] = {c0, Add(c0, sideU), Add(Add(c0, sideU), sideV), Add(c0, sideV), c0};
    TXVtx3 vertices[5];
    for (int i = 0; i < 5; ++i)
        vertices[i] = Vertex(loop[i]);
    m_pVideo->gfxEnableLighting(0);
    m_pVideo->gfxDrawPolygon(TXPOLY_LINE_STRIP, 5, vertices);
    // The two labels measure the sides that meet at the first corner; the opposite sides have the
    // same lengths.
    DrawLabel(loop[0], loop[1]);
    DrawLabel(loop[0], loop[3]);
    m_pVideo->gfxEnableLighting(1);
}

// --- box family

CPrimAddBox::CPrimAddBox()
{
    SetToolTip("Add a box to the domino set");
    m_HelpLocation = CZelString("Shapes_Toolbar.htm#Box");
}

// PickFirstCorner sets the inherited phase as well, so both counters have to go back to zero
// before a new box can start cleanly.
void CPrimAddBox::ResetDrag()
{
    m_nBoxPhase = 0;
    m_nPhase = 0;
    if (m_pEditor != nullptr)
        m_pEditor->RefreshViews();
}

// Height comes from vertical cursor movement since the base was fixed, scaled by the distance from
// the eye to the second corner. A move of 0.25 at distance 100 gives 0.25 * 0.4 * 100 = 10 before
// snapping. The result is negative when the cursor goes the other way, and ComputeFrame deals with
// that.
float CPrimAddBox::CurrentHeight()
{
    if (m_pEditor == nullptr)
        return 0.0f;
    const VTriple eye = m_pEditor->GetEyeByViewportPos(m_pEditor->GetCursorViewportPos());
    float h = (m_fHeightNow - m_fHeightStart) * kBoxHeightScale * PointDistance(m_SecondCorner, eye);
    Snap(m_pEditor, h);
    return h;
}

ETxCmdResult CPrimAddBox::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    if (m_pEditor == nullptr)
        return 0;
    if (m_nBoxPhase == 1 && MovedFrom(position, m_PressAt))
        m_nBoxPhase = 2;
    // This test is separate from the one above, so the movement that starts sizing also updates
    // the corner at once.
    if (m_nBoxPhase == 2)
    {
        // The result can be ignored: if the ray misses the plane, the last good corner stays.
        RayOntoBase(position, m_SecondCorner);
        m_pEditor->RefreshViews();
    }
    else if (m_nBoxPhase == 3)
    {
        m_fHeightNow = position.y;
        m_pEditor->RefreshViews();
    }
    return 0;
}

void CPrimAddBox::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
        ResetDrag();
    else if (button == TXCMD_LEFT && m_nBoxPhase == 0)
    {
        PickFirstCorner(position);
        m_fHeightStart = 0.0f;
        m_fHeightNow = 0.0f;
        // The box keeps its own phases: 1 is pressed, 2 sizes the base and 3 sets the height.
        m_nBoxPhase = 1;
    }
    else if (button == TXCMD_LEFT && m_nBoxPhase == 3)
    {
        // The object is created while the phase is still 3 and the corners and heights are intact.
        // The release that follows finds phase 0 and does nothing.
        CreateObject();
        ResetDrag();
    }
}

void CPrimAddBox::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
        ResetDrag();
    else if (button == TXCMD_LEFT && m_nBoxPhase == 1)
        m_nBoxPhase = 2;
    else if (button == TXCMD_LEFT && m_nBoxPhase == 2)
    {
        const VTriple& w = m_WorldPosition;
        const VTriple& c = m_FirstCorner;
        // A release on the starting point keeps phase 2, so the base can still be sized instead of
        // moving on to the height with no area.
        if (w.x != c.x || w.y != c.y || w.z != c.z)
        {
            RayOntoBase(position, m_SecondCorner);
            // Both heights start from the same cursor position, so the box begins flat and grows
            // with the next movement.
            m_fHeightStart = position.y;
            m_fHeightNow = position.y;
            m_nBoxPhase = 3;
        }
    }
}

// Produces sides, normal, up and a positive height that agree with one another, or false when a
// side or the height is too small. It is called before creation, so a failed gesture leaves no
// object behind.
bool CPrimAddBox::ComputeFrame(VTriple& sideU, VTriple& sideV, VTriple& normal, VTriple& up, float& height)
{
    RectangleSides(m_FirstCorner, m_SecondCorner, m_U, m_V, sideU, sideV);
    height = CurrentHeight();
    normal = VecCross(sideU, sideV);
    // A side of about zero gives no frame: normalising it would store NaN.
    if (VectorLength(sideU) == 0.0f || VectorLength(sideV) == 0.0f || VectorLength(normal) == 0.0f ||
        std::fabs(height) * std::fabs(height) < kZeroLengthSquared)
        return false;
    VecNormalize(normal);
    up = Normal(m_BasePlane);
    // The normal must point the same way as the base plane. Sides (3, 0, 0) and (0, 0, 2) give a
    // normal pointing down; on a floor it is turned up and the sides are exchanged, so that their
    // cross product still follows it.
    if (Dot(normal, up) < 0.0f)
    {
        normal = Scale(normal, -1.0f);
        std::swap(sideU, sideV);
    }
    // A box pulled below its base gets a positive height and reversed directions. Height -5 with
    // up (0, 1, 0) becomes 5 with (0, -1, 0), so normal times height still points to the same
    // place. The sides are exchanged again to match the reversed normal.
    if (height < 0.0f)
    {
        height = -height;
        up = Scale(up, -1.0f);
        normal = Scale(normal, -1.0f);
        std::swap(sideU, sideV);
    }
    return true;
}

// Returns false for null, for an object that is not a CTxBox and for a gesture without a frame, so
// callers can pass a creation result in unchecked.
bool CPrimAddBox::ApplyDimensions(CTxWorldObject* object)
{
    auto* box = dynamic_cast<CTxBox*>(object);
    VTriple sideU, sideV, normal, up;
    float height = 0.0f;
    if (box == nullptr || !ComputeFrame(sideU, sideV, normal, up, height))
        return false;
    ApplyRectangle(box, sideU, sideV, up);
    box->SetHeight(height);
    float m[16];
    std::copy(m_Template, m_Template + 16, m);
    // The box is placed by its centre, half of both sides and of the height away from the first
    // corner. From the origin with sides (3, 0, 0) and (0, 0, 2) and height 4 upwards, that is
    // (1.5, 2, 1).
    SetTranslation(m, Add(m_FirstCorner, Scale(Add(Add(sideU, sideV), Scale(normal, height)), 0.5f)));
    box->SetMatrix(m, 1);
    return true;
}

void CPrimAddBox::CreateObject()
{
    VTriple sideU, sideV, normal, up;
    float height = 0.0f;
    // ApplyDimensions works out the frame again, but by then the object exists. This earlier check
    // keeps a flat gesture from creating one.
    if (!ComputeFrame(sideU, sideV, normal, up, height))
        return;
    CTxWorldObject* box = CreateWorldObject("CreateTxBox", "Box");
    if (ApplyDimensions(box))
        ApplyCurrentMaterial(box);
}

void CPrimAddBox::BuildPreviewCorners(VTriple corners[10])
{
    VTriple sideU, sideV;
    RectangleSides(m_FirstCorner, m_SecondCorner, m_U, m_V, sideU, sideV);
    const VTriple c0 = m_FirstCorner;
    const VTriple base[5] = {c0, Add(c0, sideU), Add(Add(c0, sideU), sideV), Add(c0, sideV), c0};
    // Entries 0 to 4 are the closed base loop and 5 to 9 the same loop raised. The signed height
    // is used directly along the plane normal, so a box pulled downwards previews below its base.
    // Until phase 3 both loops coincide.
    const VTriple lift = Scale(Normal(m_BasePlane), m_nBoxPhase == 3 ? CurrentHeight() : 0.0f);
    for (int i = 0; i < 5; ++i)
    {
        corners[i] = base[i];
        corners[5 + i] = Add(base[i], lift);
    }
}

void CPrimAddBox::Render()
{
    if ((m_nBoxPhase != 2 && m_nBoxPhase != 3) || m_pVideo == nullptr || m_pEditor == nullptr)
        return;
    VTriple corners[10];
    BuildPreviewCorners(corners);
    TXVtx3 vertices[10];
    for (int i = 0; i < 10; ++i)
        vertices[i] = Vertex(corners[i]);
    m_pVideo->gfxEnableLighting(0);
    m_pVideo->gfxDrawPolygon(TXPOLY_LINE_STRIP, 5, vertices);
    DrawLabel(corners[0], corners[1]);
    DrawLabel(corners[0], corners[3]);
    if (m_nBoxPhase == 3)
    {
        m_pVideo->gfxDrawPolygon(TXPOLY_LINE_STRIP, 5, vertices + 5);
        // Index pairs join each base corner to the one five places later. Entries 4 and 9 repeat
        // the first corner of their loops and need no edge.
        const unsigned short edges[8] = {0, 5, 1, 6, 2, 7, 3, 8};
        m_pVideo->gfxDrawPolygon(TXPOLY_LINES, 10, vertices, 8, edges);
        DrawLabel(corners[0], corners[5]);
    }
    m_pVideo->gfxEnableLighting(0);
}

CPrimAddChamferBox::CPrimAddChamferBox()
{
    SetToolTip("Add a box with smooth edges to the domino set");
    m_HelpLocation = CZelString("Shapes_Toolbar.htm#ChamferBox");
}

void CPrimAddChamferBox::CreateObject()
{
    VTriple sideU, sideV, normal, up;
    float height = 0.0f;
    if (!ComputeFrame(sideU, sideV, normal, up, height))
        return;
    auto* box = dynamic_cast<CTxChamferBox*>(CreateWorldObject("CreateTxChamferBox", "ChamferBox"));
    // A null box makes ApplyDimensions return false, so this test also guards the SetFilet call
    // below.
    if (!ApplyDimensions(box))
        return;
    box->SetFilet(kChamferFilet);
    ApplyCurrentMaterial(box);
}

CPrimAddIncline::CPrimAddIncline()
{
    SetToolTip("Add an incline to the domino set");
    m_HelpLocation = CZelString("Shapes_Toolbar.htm#Incline");
}

void CPrimAddIncline::CreateObject()
{
    VTriple sideU, sideV, normal, up;
    float height = 0.0f;
    if (!ComputeFrame(sideU, sideV, normal, up, height))
        return;
    auto* incline = dynamic_cast<CTxIncline*>(CreateWorldObject("CreateTxIncline", "Incline"));
    if (incline == nullptr)
        return;
    ApplyRectangle(incline, sideU, sideV, up);
    incline->SetHeight(height);
    float m[16];
    std::copy(m_Template, m_Template + 16, m);
    SetTranslation(m, Add(m_FirstCorner, Scale(Add(Add(sideU, sideV), Scale(normal, height)), 0.5f)));
    incline->SetMatrix(m, 1);
    // The editor is known to exist here: without one CurrentHeight returns 0, and ComputeFrame
    // would have ended the method.
    const int mode = m_pEditor->GetTextureMappingMode();
    float texture[16];
    MatrixIdentity(texture);
    if (mode == 1)
    {
        texture[0] = texture[5] = m_pEditor->GetTextureFixedScale();
        incline->SetTextureMatrix(texture, 0);
    }
    else if (mode == 0)
    {
        // In mode 0 the texture scale follows the size of the shape: a factor of 0.1 with width 30
        // and length 20 gives 3 and 2. Mode 1 uses one fixed scale in both directions, and other
        // modes set no texture matrix.
        const float k = m_pEditor->GetTextureSizeScale();
        texture[0] = k * incline->GetWidth();
        texture[5] = k * incline->GetLength();
        incline->SetTextureMatrix(texture, 0);
    }
    ApplyCurrentMaterial(incline);
}

CAddTrigger::CAddTrigger()
{
    SetToolTip("Add an action trigger to the domino set");
    m_HelpLocation = CZelString("Widgets_Toolbar.htm#Triggers");
}

void CAddTrigger::CreateObject()
{
    VTriple sideU, sideV, normal, up;
    float height = 0.0f;
    if (m_pEditor == nullptr || !ComputeFrame(sideU, sideV, normal, up, height))
        return;
    // The editor makes the trigger itself, so CreateWorldObject is not used and no material is
    // applied. A null result is absorbed by the cast in ApplyDimensions.
    ApplyDimensions(m_pEditor->AddTrigger());
}

// --- cylinder

CPrimAddCylinder::CPrimAddCylinder()
{
    m_eDefaultCursor = kShapeCursor;
    SetToolTip("Add a cylinder to the domino set");
    m_HelpLocation = CZelString("Shapes_Toolbar.htm#Cylinder");
}

CPrimAddCylinder::~CPrimAddCylinder()
{
    if (m_pPreview != nullptr)
        m_pPreview->Release();
}

float CPrimAddCylinder::EyeDistance()
{
    return PointDistance(m_Base, m_pEditor->GetEyeByViewportPos(m_pEditor->GetCursorViewportPos()));
}

// While the radius is being set it follows the cursor; in phase 3 the stored value is returned, so
// moving for the length does not change it.
float CPrimAddCylinder::ComputeRadius()
{
    if (m_nPhase == 3 || m_pEditor == nullptr)
        return m_fKeptRadius;
    // Horizontal and vertical movement are added, so the direction does not matter. A move of 0.1
    // on both axes at distance 100 gives 0.2 * 100 * 0.5 = 10 before snapping.
    float r =
        (std::fabs(m_PressAt.x - m_Current.x) + std::fabs(m_PressAt.y - m_Current.y)) * EyeDistance() * kCylinderScale;
    Snap(m_pEditor, r);
    return std::fabs(r);
}

float CPrimAddCylinder::ComputeLength()
{
    if (m_nPhase != 3 || m_pEditor == nullptr)
        return kMinCylinderLength;
    float length = (m_Current.y - m_fHeightStart) * EyeDistance() * kCylinderScale;
    Snap(m_pEditor, length);
    // Moving back past the start gives the minimum length. Unlike a box, a cylinder does not flip
    // over to the other side.
    return length < kMinCylinderLength ? kMinCylinderLength : length;
}

ETxCmdResult CPrimAddCylinder::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    if (m_nPhase == 1 && MovedFrom(position, m_PressAt))
        m_nPhase = 2;
    if (m_nPhase == 2 || m_nPhase == 3)
        m_Current = position;
    if (m_nPhase != 0 && m_pEditor != nullptr)
        m_pEditor->RefreshViews();
    return 0;
}

void CPrimAddCylinder::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
        m_nPhase = 0;
    else if (button == TXCMD_LEFT && m_nPhase == 0)
    {
        // The preview is made on the first press and reused for later gestures; the destructor
        // releases it.
        if (m_pPreview == nullptr)
        {
            m_pPreview = new CTxCylinder();
            m_pPreview->SetEditorModule(m_pEditor);
            m_pPreview->LoadEmptyModel();
        }
        m_Base = m_WorldPosition;
        m_PressAt = position;
        m_Current = position;
        m_nPhase = 1;
        float hit[TX_HIT_RECORD_FLOATS] = {};
        // Upright is the default direction, and a face under the cursor replaces it, so a cylinder
        // started on a wall stands out from that wall.
        m_Up = VTriple{0.0f, 1.0f, 0.0f};
        if (m_pEditor->FindClosestObject(position.x, position.y, hit, kCylinderPickFlags) != nullptr)
        {
            const Plane4 face = PlaneOfHitFace(hit);
            m_Up = Normal(face);
        }
        m_pPreview->SetSides(kRoundShapeSides);
        // The preview is kept at unit size, because Render stretches it to the current radius and
        // length.
        m_pPreview->SetLength(VectorLength(m_Up) > 0.0f ? VectorLength(m_Up) : kPreviewUnit);
        if (VectorLength(m_Up) == 0.0f)
            m_Up = VTriple{0.0f, 1.0f, 0.0f};
        VecNormalize(m_Up);
        m_pPreview->SetUp(m_Up);
        m_pPreview->SetRadius(kPreviewUnit);
    }
    else if (button == TXCMD_LEFT && m_nPhase == 3)
    {
        // The phase must still be 3 during this call, since ComputeRadius and ComputeLength choose
        // their results by it.
        CreateObject();
        m_nPhase = 0;
    }
    m_pEditor->RefreshViews();
}

void CPrimAddCylinder::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
    {
        m_nPhase = 0;
        m_pEditor->RefreshViews();
    }
    else if (button == TXCMD_LEFT && m_nPhase == 1)
        m_nPhase = 2;
    else if (button == TXCMD_LEFT && m_nPhase == 2)
    {
        // The radius has to be stored before m_Current and the phase change, because ComputeRadius
        // reads both. From then on m_Current measures the length, starting at the release height.
        m_fKeptRadius = ComputeRadius();
        m_fHeightStart = position.y;
        m_Current = position;
        m_nPhase = 3;
    }
}

void CPrimAddCylinder::CreateObject()
{
    const float radius = ComputeRadius();
    const float length = ComputeLength();
    auto* cylinder = dynamic_cast<CTxCylinder*>(CreateWorldObject("CreateTxCylinder", "Cylinder"));
    if (cylinder == nullptr)
        return;
    // The direction and the length travel in one vector, which is then split into a length and a
    // unit axis for the cylinder.
    VTriple axis = Scale(m_Up, length);
    cylinder->SetSides(m_pPreview != nullptr ? m_pPreview->GetSides() : kRoundShapeSides);
    cylinder->SetRadius(radius);
    cylinder->SetLength(VectorLength(axis));
    VecNormalize(axis);
    cylinder->SetUp(axis);
    float m[16];
    MatrixIdentity(m);
    SetTranslation(m, m_Base);
    cylinder->Transform(m, 1);
    ApplyCurrentMaterial(cylinder);
}

void CPrimAddCylinder::Render()
{
    if (m_nPhase == 0 || m_pPreview == nullptr || m_pVideo == nullptr || m_pEditor == nullptr)
        return;
    const float r = ComputeRadius();
    const float length = ComputeLength();
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxTranslate(m_Base);
    // Scaling the unit preview avoids rebuilding its mesh on each cursor move.
    m_pVideo->gfxScale(VTriple{r, length, r});
    m_pVideo->gfxEnableLighting(0);
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    // The locks keep the preview's own Render from replacing the white colour and wireframe set
    // here. They are undone in reverse order before the matrix is restored.
    m_pVideo->gfxLockRenderState(1);
    m_pVideo->gfxLockRenderMesh(TXPOLY_WIRE_TRIANGLES);
    m_pPreview->Render();
    m_pVideo->gfxUnlockRenderMesh();
    m_pVideo->gfxUnlockRenderState();
    m_pVideo->gfxPopMatrix();
}

// --- sphere

CPrimAddSphere::CPrimAddSphere()
{
    m_eDefaultCursor = kShapeCursor;
    SetToolTip("Add a sphere or ball to the domino set");
    m_HelpLocation = CZelString("Shapes_Toolbar.htm#Sphere");
}

CPrimAddSphere::~CPrimAddSphere()
{
    if (m_pPreview != nullptr)
        m_pPreview->Release();
}

// Works like the cylinder radius but with a factor of 0.4: moves of 0.1 and 0.05 at distance 50
// give 0.15 * 0.4 * 50 = 3 before snapping. The absolute value is taken after snapping.
float CPrimAddSphere::ComputeRadius()
{
    if (m_pEditor == nullptr)
        return 0.0f;
    const VTriple eye = m_pEditor->GetEyeByViewportPos(m_pEditor->GetCursorViewportPos());
    float r = (std::fabs(m_PressAt.x - m_Current.x) + std::fabs(m_PressAt.y - m_Current.y)) * kSphereRadiusScale *
              PointDistance(m_Centre, eye);
    Snap(m_pEditor, r);
    return std::fabs(r);
}

ETxCmdResult CPrimAddSphere::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    if (m_nPhase == 1 && MovedFrom(position, m_PressAt))
        m_nPhase = 2;
    if (m_nPhase == 2)
        m_Current = position;
    if (m_nPhase != 0 && m_pEditor != nullptr)
        m_pEditor->RefreshViews();
    return 0;
}

void CPrimAddSphere::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
        m_nPhase = 0;
    else if (button == TXCMD_LEFT && m_nPhase == 0)
    {
        if (m_pPreview == nullptr)
        {
            m_pPreview = new CTxSphere();
            m_pPreview->SetEditorModule(m_pEditor);
            m_pPreview->LoadEmptyModel();
            m_pPreview->SetIterations(kRoundShapeSides);
        }
        // Render multiplies this radius by the current one, so it has to stay at one unit.
        m_pPreview->SetRadius(kPreviewUnit);
        m_Centre = m_WorldPosition;
        m_PressAt = position;
        m_Current = position;
        m_nPhase = 1;
    }
    m_pEditor->RefreshViews();
}

void CPrimAddSphere::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
        m_nPhase = 0;
    else if (button == TXCMD_LEFT && m_nPhase == 1)
        m_nPhase = 2;
    else if (button == TXCMD_LEFT && m_nPhase == 2)
    {
        // The release point is taken over before creation, so the sphere gets the size at the
        // moment of release and not at the last cursor move.
        m_Current = position;
        CreateObject();
        m_nPhase = 0;
    }
    m_pEditor->RefreshViews();
}

void CPrimAddSphere::CreateObject()
{
    const float radius = ComputeRadius();
    auto* sphere = dynamic_cast<CTxSphere*>(CreateWorldObject("CreateTxSphere", "Sphere"));
    if (sphere == nullptr)
        return;
    sphere->SetIterations(kRoundShapeSides);
    sphere->SetRadius(radius);
    float m[16];
    MatrixIdentity(m);
    SetTranslation(m, m_Centre);
    // The matrix holds a translation alone, which carries the new sphere to the point where the
    // gesture began.
    sphere->Transform(m, 1);
    ApplyCurrentMaterial(sphere);
}

void CPrimAddSphere::Render()
{
    if (m_nPhase == 0 || m_pPreview == nullptr || m_pVideo == nullptr || m_pEditor == nullptr)
        return;
    const float r = ComputeRadius();
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxTranslate(m_Centre);
    // One factor on the three axes keeps the preview round, and it comes from the same function
    // that sizes the final sphere.
    m_pVideo->gfxScale(VTriple{r, r, r});
    m_pVideo->gfxEnableLighting(0);
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    m_pVideo->gfxLockRenderState(1);
    m_pVideo->gfxLockRenderMesh(TXPOLY_WIRE_TRIANGLES);
    m_pPreview->Render();
    m_pVideo->gfxUnlockRenderMesh();
    m_pVideo->gfxUnlockRenderState();
    m_pVideo->gfxPopMatrix();
}

} // namespace stockbars
