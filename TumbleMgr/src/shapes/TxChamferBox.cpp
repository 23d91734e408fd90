// Boxes with rounded edges.
#include <cmath>

#include "TxMatrix.h"
#include "TxShapeSupport.h"
#include "TxShapes.h"
#include "TxSubdivision.h"
#include "TxVolume.h"

using namespace TxShape;

namespace
{

// A sixteenth of a turn per step, and the quarter turn that texture coordinates are divided by.
constexpr float kStep = 0.39269876f;
// Four steps of kStep come to this value, so coordinates divided by it run from 0 at step 0 to 1
// at step 4.
constexpr float kQuarter = 1.570795f;
const Color4 kWhite{1, 1, 1, 1};

// Corner order of the box's twelve triangles (0-3 the bottom, 4-7 the top) and which of the six
// faces each triangle belongs to.
constexpr int kCorners[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 1, 5, 2, 2, 5, 6,
                              0, 3, 4, 3, 7, 4, 0, 5, 1, 0, 4, 5, 3, 2, 6, 3, 6, 7};
// Entry i belongs to entry i of kCorners, as RebuildSides reads both with 3 * triangle + corner;
// reordering one table means reordering the other.
constexpr float kUV[36][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}, {1, 1},
                              {0, 1}, {0, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 1},
                              {0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 1}, {1, 0},
                              {0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};

// p moved by distance along the axis, to the side that towards points to.
VTriple MoveAlong(const VTriple& p, const VTriple& towards, const VTriple& axis, float distance)
{
    // Only the sign of the dot product counts, not its size. A corner at x = -5 with towards (5,
    // 0, 0), axis (1, 0, 0) and distance 1 goes to x = -4. The shift is as long as distance only
    // for an axis of unit length.
    const float side = VecDot(towards, axis);
    if (side > 0.0f)
        return VecAdd(p, VecScale(axis, distance));
    if (side < 0.0f)
        return VecSubtract(p, VecScale(axis, distance));
    return p;
}

} // namespace

CTxChamferBox::CTxChamferBox() : CTxBox("ChamferBox") {}

void CTxChamferBox::SetProperty(const char* name, const CTxVariant& value)
{
    // The base class takes the value first, so that GetFilet reads the new radius during the
    // rebuild.
    CTxBox::SetProperty(name, value);
    if (NameIn(name, {"Filet"}))
    {
        float m[16];
        // The placement is held in a copy, because the rebuild places the object again while it
        // still needs these values.
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

float CTxChamferBox::GetFilet()
{
    return TxShape::GetFloat(this, "Filet");
}

// The radius lives under the property name "Filet", which GetFilet reads and SetProperty watches,
// so the three must keep the same spelling.
void CTxChamferBox::SetFilet(float filet)
{
    TxShape::SetFloat(this, "Filet", filet, "Filet (cm)");
}

std::uint32_t CTxChamferBox::AddShapePolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t indexCount,
                                             unsigned short* indices, CTxModelSubdivisionInfo* info)
{
    // The flat sides come without indices, so their vertices are reordered; the rounded parts come
    // with indices, and turning those is enough. Either way the caller's array is changed in
    // place.
    if (m_bReverse)
    {
        if (indexCount != 0)
            ReverseIndices(indices, indexCount);
        else
            ReverseVertices(vertices, vertexCount);
    }
    return AddPolygon(vertexCount, vertices, indexCount, indices, info);
}

// Builds the mesh about the origin of its own frame and only then places it with m. The refused
// cases return before RemoveAllPolygons, so the earlier mesh stays as it was.
void CTxChamferBox::RebuildMesh(const float m[16])
{
    if (IsLoading() || GetModel() == nullptr)
        return;
    const float w = GetWidth();
    const float l = GetLength();
    const float h = GetHeight();
    // Written as !(x > 0), the tests refuse NaN as well as zero and negative sizes. The axis
    // pointers are tested here because MakeFrame reads three floats from each without checking.
    if (!(w > 0.0f) || !(l > 0.0f) || !(h > 0.0f) || GetProj1() == nullptr || GetProj2() == nullptr ||
        GetUp() == nullptr)
        return;
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    // A true "CCWFaces" reverses every triangle the rebuild adds.
    m_bReverse = GetBoolean(this, "CCWFaces", false);
    RebuildSides(&info);
    RebuildFilets(&info);
    // Cleared again so that a polygon added outside a rebuild keeps its order.
    m_bReverse = false;
    PlaceByResetAndTransform(this, m);
    // The volumes depend on freshly calculated bounds, so this has to wait until the new polygons
    // are in.
    GeneratePhysicsVolumes(1);
    TextureStep(this, w, l, nullptr);
}

namespace
{

// RebuildSides and RebuildFilets each make this frame from the same properties, so the flat faces
// and the rounded parts are measured from the same corners.
struct BoxFrame
{
    VTriple p1, p2, up;
    VTriple corners[8]; // B0-B3, T0-T3, centred
    VTriple centre;     // of the centred corners' bounds: the origin
};

// Corners 0-3 go round the bottom, along p1 and then p2, and 4-7 lie above them in the same order,
// which is the numbering kCorners uses. With w = 10 along x, x runs from 0 to 10 at first and from
// -5 to 5 after centring.
BoxFrame MakeFrame(const float* p1v, const float* p2v, const float* upv, float w, float l, float h)
{
    BoxFrame f;
    f.p1 = VTriple{p1v[0], p1v[1], p1v[2]};
    f.p2 = VTriple{p2v[0], p2v[1], p2v[2]};
    f.up = VTriple{upv[0], upv[1], upv[2]};
    f.corners[0] = VTriple{0, 0, 0};
    f.corners[1] = VecScale(f.p1, w);
    f.corners[2] = VecAdd(VecScale(f.p1, w), VecScale(f.p2, l));
    f.corners[3] = VecScale(f.p2, l);
    for (int i = 0; i < 4; ++i)
        f.corners[4 + i] = VecAdd(f.corners[i], VecScale(f.up, h));
    // Bounds over the eight corners give the middle whichever way the axes point, even when one
    // runs towards negative coordinates.
    VTriple low = f.corners[0], high = f.corners[0];
    for (const VTriple& c : f.corners)
    {
        low = VTriple{std::fmin(low.x, c.x), std::fmin(low.y, c.y), std::fmin(low.z, c.z)};
        high = VTriple{std::fmax(high.x, c.x), std::fmax(high.y, c.y), std::fmax(high.z, c.z)};
    }
    const VTriple centre = VecScale(VecAdd(low, high), 0.5f);
    for (VTriple& c : f.corners)
        c = VecSubtract(c, centre);
    f.centre = VTriple{0, 0, 0};
    return f;
}

} // namespace

// Each flat face stays in its own plane but is drawn in by the filet on its four borders, which
// leaves room for the rounded edges and corners. A face 10 wide with a filet of 1 runs from -4 to
// 4; a filet of 0 gives the plain box.
void CTxChamferBox::RebuildSides(CTxModelSubdivisionInfo* info)
{
    const float f = GetFilet();
    const BoxFrame frame = MakeFrame(GetProj1(), GetProj2(), GetUp(), GetWidth(), GetLength(), GetHeight());
    // The two edge directions of each pair of triangles' face: bottom, top, the two sides across
    // P1 (along P2 and U), the two across P2 (along P1 and U).
    const VTriple* axes[6][2] = {{&frame.p1, &frame.p2}, {&frame.p1, &frame.p2}, {&frame.p2, &frame.up},
                                 {&frame.p2, &frame.up}, {&frame.p1, &frame.up}, {&frame.p1, &frame.up}};
    TXVtx3 vertices[36];
    for (int t = 0; t < 12; ++t)
    {
        const int face = t / 2;
        // The face's centre: the mean of its four corners.
        int faceCorners[4] = {0, 0, 0, 0};
        {
            // The two triangles of a face use its four corners; collect them.
            int found = 0;
            // The bottom's entries 0, 1, 2, 0, 2, 3 yield 0, 1, 2, 3. The weight of 0.25 below
            // relies on exactly four different corners being found.
            for (int k = 0; k < 6 && found < 4; ++k)
            {
                const int c = kCorners[6 * face + k];
                bool seen = false;
                for (int j = 0; j < found; ++j)
                    seen = seen || faceCorners[j] == c;
                if (!seen)
                    faceCorners[found++] = c;
            }
        }
        VTriple faceCentre{0, 0, 0};
        for (int c : faceCorners)
            faceCentre = VecAdd(faceCentre, VecScale(frame.corners[c], 0.25f));
        VTriple moved[3];
        for (int k = 0; k < 3; ++k)
        {
            const VTriple original = frame.corners[kCorners[3 * t + k]];
            // This direction lies within the face, so its signs along the two edge directions tell
            // which way the middle is.
            const VTriple inwards = VecSubtract(faceCentre, original);
            VTriple p = MoveAlong(original, inwards, *axes[face][0], f);
            p = MoveAlong(p, inwards, *axes[face][1], f);
            moved[k] = p;
        }
        // Each triangle takes one normal from its own moved corners and shares no vertices, which
        // keeps the faces flat-shaded up to the rounding.
        const VTriple normal =
            Unit(VecCross(Unit(VecSubtract(moved[1], moved[0])), Unit(VecSubtract(moved[2], moved[0]))));
        for (int k = 0; k < 3; ++k)
        {
            const int v = 3 * t + k;
            vertices[v] = TXVtx3{moved[k], normal, kUV[v][0], kUV[v][1], {0, 0, 0, 0}};
        }
    }
    AddShapePolygon(36, vertices, 0, nullptr, info);
}

// Moving a corner inwards by f along the three axes gives the centre of its rounded piece, and two
// such centres are the ends of an edge's axis. With f = 1, the corner (-5, -2, -3) gives (-4, -1,
// -2).
void CTxChamferBox::RebuildFilets(CTxModelSubdivisionInfo* info)
{
    const float f = GetFilet();
    const BoxFrame frame = MakeFrame(GetProj1(), GetProj2(), GetUp(), GetWidth(), GetLength(), GetHeight());
    const VTriple& p1 = frame.p1;
    const VTriple& p2 = frame.p2;
    const VTriple& u = frame.up;
    const VTriple normal = VecCross(p2, p1);
    TXVtx3 c[8];
    for (int i = 0; i < 8; ++i)
    {
        const VTriple inwards = VecSubtract(frame.centre, frame.corners[i]);
        VTriple p = MoveAlong(frame.corners[i], inwards, p1, f);
        p = MoveAlong(p, inwards, p2, f);
        p = MoveAlong(p, inwards, u, f);
        c[i] = TXVtx3{p, normal, 0, 0, kWhite};
    }
    auto neg = [](const VTriple& v) { return VecScale(v, -1.0f); };
    auto sum = [](const VTriple& a, const VTriple& b, const VTriple& d) { return VecAdd(VecAdd(a, b), d); };
    // These directions point into the box, because the helper subtracts its patch from the centre.
    // Corner 0, at the start of the three axes, gets them all positive; corner 6, opposite it,
    // gets them all negated.
    AddQuarterHemisphere(c[0], sum(p1, u, p2), f, info);
    AddQuarterHemisphere(c[1], sum(neg(p1), u, p2), f, info);
    AddQuarterHemisphere(c[2], sum(neg(p1), u, neg(p2)), f, info);
    AddQuarterHemisphere(c[3], sum(p1, u, neg(p2)), f, info);
    AddQuarterHemisphere(c[4], sum(p1, neg(u), p2), f, info);
    AddQuarterHemisphere(c[5], sum(neg(p1), neg(u), p2), f, info);
    AddQuarterHemisphere(c[6], sum(neg(p1), neg(u), neg(p2)), f, info);
    AddQuarterHemisphere(c[7], sum(p1, neg(u), neg(p2)), f, info);
    // Four edges run along p1, four along p2 and four along up. The two directions in each call
    // are the outward sides of the faces that meet there, so the arc ends level with both.
    AddEdge(c[0], c[1], neg(p2), neg(u), f, info);
    AddEdge(c[2], c[3], p2, neg(u), f, info);
    AddEdge(c[4], c[5], neg(p2), u, f, info);
    AddEdge(c[6], c[7], p2, u, f, info);
    AddEdge(c[0], c[3], neg(p1), neg(u), f, info);
    AddEdge(c[1], c[2], p1, neg(u), f, info);
    AddEdge(c[4], c[7], neg(p1), u, f, info);
    AddEdge(c[5], c[6], p1, u, f, info);
    AddEdge(c[0], c[4], neg(p2), neg(p1), f, info);
    AddEdge(c[1], c[5], neg(p2), p1, f, info);
    AddEdge(c[3], c[7], p2, neg(p1), f, info);
    AddEdge(c[2], c[6], p2, p1, f, info);
}

// Adds an eighth of a sphere: a pole and four rings of five points, 1 + 4 * 5 = 21 vertices. The
// points are computed for the positive octant and mirrored by the signs in direction, whose
// components must be 1 or -1 for the patch to keep its radius.
void CTxChamferBox::AddQuarterHemisphere(const TXVtx3& corner, const VTriple& direction, float radius,
                                         CTxModelSubdivisionInfo* info)
{
    // With no radius the points would all fall on the corner and leave no direction for the
    // normals.
    if (radius == 0.0f)
        return;
    VTriple local[21];
    float uv[21][2];
    local[0] = VTriple{0, radius, 0};
    uv[0][0] = 0;
    uv[0][1] = 0;
    for (int j = 1; j <= 4; ++j)
    {
        const float a = float(j) * kStep;
        for (int i = 0; i <= 4; ++i)
        {
            const float b = float(i) * kStep;
            // Vertex 0 is the pole and ring j starts at 1 + 5 * (j - 1), so the last point, j = 4
            // and i = 4, is number 20.
            const int k = 1 + 5 * (j - 1) + i;
            local[k] =
                VTriple{std::cos(b) * radius * std::sin(a), radius * std::cos(a), std::sin(b) * radius * std::sin(a)};
            uv[k][0] = b / kQuarter;
            uv[k][1] = a / kQuarter;
        }
    }
    TXVtx3 vertices[21];
    for (int k = 0; k < 21; ++k)
    {
        const VTriple scaled{local[k].x * direction.x, local[k].y * direction.y, local[k].z * direction.z};
        const VTriple position = VecSubtract(corner.pos, scaled);
        vertices[k] = TXVtx3{position, Unit(VecSubtract(position, corner.pos)), uv[k][0], uv[k][1], kWhite};
    }
    // Four triangles round the pole take 12 indices, and three rows of four quads take 72,
    // together 84.
    unsigned short indices[84];
    int n = 0;
    for (int i = 0; i < 4; ++i)
    {
        indices[n++] = 0;
        indices[n++] = static_cast<unsigned short>(i + 2);
        indices[n++] = static_cast<unsigned short>(i + 1);
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
        {
            // Here j counts rings from 0. The largest value is 5 * 2 + 3 + 1 = 14, and its quad
            // reaches a + 6 = 20, the last vertex.
            const auto a = static_cast<unsigned short>(5 * j + i + 1);
            const unsigned short quad[6] = {a,
                                            static_cast<unsigned short>(a + 1),
                                            static_cast<unsigned short>(a + 5),
                                            static_cast<unsigned short>(a + 1),
                                            static_cast<unsigned short>(a + 6),
                                            static_cast<unsigned short>(a + 5)};
            for (unsigned short index : quad)
                indices[n++] = index;
        }
    // Subtracting the scaled patch mirrors it on each axis where direction is positive, and an odd
    // number of mirrorings turns the winding over. No negatives means three mirrorings, so the
    // indices are reversed; one negative means two, and the order stands.
    const int negatives = (direction.x < 0.0f) + (direction.y < 0.0f) + (direction.z < 0.0f);
    if (negatives % 2 == 0)
        ReverseIndices(indices, 84);
    AddShapePolygon(21, vertices, 84, indices, info);
}

// Adds a quarter of a cylinder between two corner centres. The arc starts at e and ends at d,
// which must be perpendicular unit vectors for the radius to hold. Even vertices lie at the start
// and odd ones at the end.
void CTxChamferBox::AddEdge(const TXVtx3& start, const TXVtx3& end, const VTriple& d, const VTriple& e, float radius,
                            CTxModelSubdivisionInfo* info)
{
    if (radius == 0.0f)
        return;
    TXVtx3 vertices[10];
    for (int k = 0; k <= 4; ++k)
    {
        const float t = float(k) * kStep;
        const VTriple o = VecAdd(VecScale(e, radius * std::cos(t)), VecScale(d, radius * std::sin(t)));
        const VTriple normal = Unit(o);
        vertices[2 * k] = TXVtx3{VecAdd(start.pos, o), normal, 0, t / kQuarter, kWhite};
        vertices[2 * k + 1] = TXVtx3{VecAdd(end.pos, o), normal, 1, t / kQuarter, kWhite};
    }
    unsigned short indices[24];
    int n = 0;
    for (int j = 0; j < 4; ++j)
    {
        const unsigned short strip[6] = {
            static_cast<unsigned short>(2 * j),     static_cast<unsigned short>(2 * j + 2),
            static_cast<unsigned short>(2 * j + 1), static_cast<unsigned short>(2 * j + 3),
            static_cast<unsigned short>(2 * j + 1), static_cast<unsigned short>(2 * j + 2)};
        for (unsigned short index : strip)
            indices[n++] = index;
    }
    // The winding depends on how start to end runs against d and e, so it is measured on the first
    // triangle. Facing outwards, its normal lies 11.25 degrees from e towards d, a dot product of
    // about 0.195 with d; a negative one means the strip faces inwards.
    const VTriple e1 = Unit(VecSubtract(vertices[2].pos, vertices[0].pos));
    const VTriple e2 = Unit(VecSubtract(vertices[1].pos, vertices[0].pos));
    if (VecDot(VecCross(e1, e2), d) < 0.0f)
        ReverseIndices(indices, 24);
    AddShapePolygon(10, vertices, 24, indices, info);
}

void CTxChamferBox::GeneratePhysicsVolumes(int flag)
{
    // An interactive body gets a single box volume, so the rounding has no part in its collision
    // shape.
    if (GetPhysicsBodyType() != TX_BODY_INTERACTIVE)
    {
        CTxWorldObject::GeneratePhysicsVolumes(flag);
        return;
    }
    DeleteAllPhysicsVolumes();
    // The bounds are brought up to date before the volume is constructed from this object. The
    // pointer then goes to AddPhysicsVolume and is not kept here.
    CalculateBounds();
    AddPhysicsVolume(new CTxBoxVolume(this));
}
