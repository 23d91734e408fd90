// Inclines.
#include <cmath>
#include <utility>

#include "TxMatrix.h"
#include "TxShapeSupport.h"
#include "TxShapes.h"
#include "TxSubdivision.h"

using namespace TxShape;

// Builds a ramp-shaped solid on top of CTxPlane, adding a height to the plane's width, length and
// direction vectors. A changed height is first clamped, then stored, and then RebuildMesh replaces
// the polygons, puts the given matrix back and regenerates the physics volumes. The six corners
// are computed in local space from the origin, so position and rotation come only from that
// matrix.
CTxIncline::CTxIncline() : CTxPlane("Incline") {}

void CTxIncline::SetProperty(const char* name, const CTxVariant& value)
{
    CTxPlane::SetProperty(name, value);
    if (NameIn(name, {"Height"}))
    {
        // RebuildMesh writes the object's matrix, so it gets a copy taken beforehand.
        float m[16];
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

int CTxIncline::OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted)
{
    if (!CTxPlane::OnPropertyChanging(name, newValue, adjusted))
        return 0;
    // ClampSize reads its input before it writes, so one variant can be both. A height of -3 comes
    // out as 1.
    if (NameIn(name, {"Height"}))
        ClampSize(adjusted, adjusted);
    return 1;
}

float CTxIncline::GetHeight()
{
    return TxShape::GetFloat(this, "Height");
}

void CTxIncline::SetHeight(float height)
{
    TxShape::SetFloat(this, "Height", height, "Height (cm)");
}

void CTxIncline::RebuildMesh(const float m[16])
{
    if (IsLoading())
        return;
    float w = GetWidth();
    float l = GetLength();
    const float h = GetHeight();
    const float* p1v = GetProj1();
    const float* p2v = GetProj2();
    const float* upv = GetUp();
    // These tests come before RemoveAllPolygons, so a missing or zero property leaves the current
    // mesh in place.
    if (GetModel() == nullptr || w == 0.0f || l == 0.0f || h == 0.0f || p1v == nullptr || p2v == nullptr ||
        upv == nullptr)
        return;
    VTriple p1{p1v[0], p1v[1], p1v[2]};
    VTriple p2{p2v[0], p2v[1], p2v[2]};
    const VTriple up{upv[0], upv[1], upv[2]};
    // The winding in kTriangles suits one handedness of P1, P2 and Up. Swapping both the
    // directions and their sizes flips the handedness but keeps the same footprint.
    if (VecDot(VecCross(p2, p1), up) < 0.0f)
    {
        std::swap(p1, p2);
        std::swap(w, l);
    }
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    const VTriple k[6] = {
        {0, 0, 0},       VecScale(p1, w), VecAdd(VecScale(p1, w), VecScale(p2, l)),
        VecScale(p2, l), VecScale(up, h), VecAdd(VecScale(p1, w), VecScale(up, h)),
    };
    VTriple low = k[0], high = k[0];
    for (const VTriple& c : k)
    {
        low = VTriple{std::fmin(low.x, c.x), std::fmin(low.y, c.y), std::fmin(low.z, c.z)};
        high = VTriple{std::fmax(high.x, c.x), std::fmax(high.y, c.y), std::fmax(high.z, c.z)};
    }
    // Each corner's normal points diagonally away from the middle of the bounding box. With a
    // middle of (1, 1, 2), corner (0, 0, 0) gets (-1, -1, -1) scaled to unit length; a component
    // equal to the middle counts as +1.
    const VTriple centre = VecScale(VecAdd(low, high), 0.5f);
    VTriple normals[6];
    for (int i = 0; i < 6; ++i)
        normals[i] = Unit(VTriple{centre.x > k[i].x ? -1.0f : 1.0f, centre.y > k[i].y ? -1.0f : 1.0f,
                                  centre.z > k[i].z ? -1.0f : 1.0f});
    // Corner and u, v of each vertex of the eight triangles: bottom, slope, back wall, the side
    // at W along P1, the side at the origin.
    struct Corner
    {
        int k;
        float u, v;
    };
    // Vertices are not shared through indices because a corner's u and v change from face to face:
    // corner 2 has (1, 1) on the bottom but (1, 0) on the slope.
    static const Corner kTriangles[24] = {
        {0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {0, 0, 0}, {2, 1, 1}, {3, 0, 1}, {4, 0, 1}, {2, 1, 0},
        {5, 1, 1}, {4, 0, 1}, {3, 0, 0}, {2, 1, 0}, {0, 1, 0}, {5, 1, 1}, {1, 0, 0}, {0, 0, 0},
        {4, 1, 1}, {5, 0, 1}, {1, 0, 0}, {5, 1, 0}, {2, 0, 1}, {0, 1, 0}, {3, 1, 1}, {4, 0, 1},
    };
    TXVtx3 vertices[24];
    for (int i = 0; i < 24; ++i)
    {
        const Corner& c = kTriangles[i];
        vertices[i] = TXVtx3{k[c.k], normals[c.k], c.u, c.v, {0, 0, 0, 0}};
    }
    // A true "CCWFaces" reverses every triangle.
    if (GetBoolean(this, "CCWFaces", false))
        ReverseVertices(vertices, 24);
    AddPolygon(24, vertices, 0, nullptr, &info);
    SetMatrix(m, 1);
    GeneratePhysicsVolumes(1);
}
