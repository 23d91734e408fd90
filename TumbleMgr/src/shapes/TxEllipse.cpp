// Elliptic plates and wedges.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "TxMatrix.h"
#include "TxShapeSupport.h"
#include "TxShapes.h"
#include "TxSubdivision.h"

using namespace TxShape;

namespace
{

constexpr float kFullTurn = 6.28318f;
const Color4 kWhite{1, 1, 1, 1};

} // namespace

// --- CTxEllipse ---

CTxEllipse::CTxEllipse()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryNames(this, "Ellipse");
}

CTxEllipse::~CTxEllipse()
{
    DeleteAllPhysicsVolumes();
    RemoveAllPolygons();
}

void CTxEllipse::SetProperty(const char* name, const CTxVariant& value)
{
    // The new value has to be stored before the rebuild, which reads its sizes and axes back
    // through the getters.
    CTxWorldObject::SetProperty(name, value);
    if (NameIn(name, {"Width", "Length", "Up", "Proj1", "Proj2", "Sides"}))
    {
        float m[16];
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

int CTxEllipse::OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted)
{
    // A refusal by the base class ends the change. Otherwise the clamps work on the value it left
    // in adjusted, not on newValue, so both adjustments count.
    if (!CTxObject::OnPropertyChanging(name, newValue, adjusted))
        return 0;
    if (NameIn(name, {"Length", "Width"}))
        ClampSize(adjusted, adjusted);
    else if (NameIn(name, {"Sides"}))
        ClampCount(adjusted, 8, adjusted);
    return 1;
}

// The result can be null, as for the other two axes; RebuildMesh tests the three pointers before
// reading them.
const float* CTxEllipse::GetProj1()
{
    return GetVectorPointer(this, "Proj1");
}

void CTxEllipse::SetProj1(const VTriple& v)
{
    SetVector(this, "Proj1", v, true);
}

const float* CTxEllipse::GetProj2()
{
    return GetVectorPointer(this, "Proj2");
}

void CTxEllipse::SetProj2(const VTriple& v)
{
    SetVector(this, "Proj2", v, true);
}

const float* CTxEllipse::GetUp()
{
    return GetVectorPointer(this, "Up");
}

void CTxEllipse::SetUp(const VTriple& v)
{
    SetVector(this, "Up", v, true);
}

float CTxEllipse::GetWidth()
{
    return TxShape::GetFloat(this, "Width");
}

void CTxEllipse::SetWidth(float width)
{
    TxShape::SetFloat(this, "Width", width, "Width (cm)");
}

float CTxEllipse::GetLength()
{
    return TxShape::GetFloat(this, "Length");
}

void CTxEllipse::SetLength(float length)
{
    TxShape::SetFloat(this, "Length", length, "Length (cm)");
}

std::uint32_t CTxEllipse::GetSides()
{
    return GetCount(this, "Sides");
}

void CTxEllipse::SetSides(std::uint32_t sides)
{
    SetCount(this, "Sides", sides);
}

// Makes a flat plate as a fan of triangles from the first rim point, with no vertex in the middle.
// The positions come from Up, Width and Length; Proj1 and Proj2 only decide which way the
// triangles face. A refused case leaves the earlier mesh in place.
void CTxEllipse::RebuildMesh(const float m[16])
{
    if (IsLoading())
        return;
    const float w = GetWidth();
    const float l = GetLength();
    const std::uint32_t sides = GetSides();
    // Counts in 64 bits: the rim needs at least one triangle (two segments), and a part past the
    // reach of 16-bit indices is not built.
    const std::uint64_t count = std::uint64_t(sides) + 1;
    const float* p1v = GetProj1();
    const float* p2v = GetProj2();
    const float* upv = GetUp();
    // With sides at the 32-bit maximum, count is 4294967296 and not 0, so the upper limit catches
    // it. The lower limit also keeps a sides value of 0 away from the division below.
    if (GetModel() == nullptr || w == 0.0f || l == 0.0f || count < 3 || count > kTxShapeMaxVertices || p1v == nullptr ||
        p2v == nullptr || upv == nullptr)
        return;
    const VTriple p1{p1v[0], p1v[1], p1v[2]};
    const VTriple p2{p2v[0], p2v[1], p2v[2]};
    const VTriple up{upv[0], upv[1], upv[2]};
    const VTriple n = VecCross(p2, p1);
    std::vector<TXVtx3> vertices(count);
    // There is one point more than there are sides, so the last one comes back to the first, apart
    // from rounding.
    const float step = kFullTurn / float(sides);
    float angle = 0.0f;
    for (std::uint64_t k = 0; k < count; ++k, angle += step)
    {
        // With Up (0, 1, 0), Length 30 and Width 20, angle 0 gives (0, 0, 20) and a quarter turn
        // gives (30, 0, 0): the two sizes are measured from the centre to the rim, not across the
        // plate. Sine and cosine also serve as texture coordinates, from -1 to 1.
        const float s = std::sin(angle), c = std::cos(angle);
        vertices[k] =
            TXVtx3{VTriple{up.y * s * l + up.z * c * w, up.x * s * l + up.z * c * w, up.x * s * l + up.y * c * w}, up,
                   s, c, kWhite};
    }
    std::vector<unsigned short> indices;
    // A fan over count points has count - 2 triangles. Eight sides give 9 points, 7 triangles and
    // 21 indices.
    indices.reserve(3 * count - 6);
    for (std::uint64_t k = 0; k + 3 <= count; ++k)
    {
        indices.push_back(0);
        indices.push_back(static_cast<unsigned short>(k + 1));
        indices.push_back(static_cast<unsigned short>(k + 2));
    }
    // The fan as built faces along Up when Up is the y axis. It is turned over when Proj2 x Proj1
    // points against Up.
    if (VecDot(n, up) < 0.0f)
        ReverseIndices(indices.data(), static_cast<std::uint32_t>(indices.size()));
    CTxModelSubdivisionInfo info(this);
    float saved[16];
    // Taken before the old polygons are removed, and handed to TextureStep once the new one is in
    // place.
    SaveTextureMatrix(this, saved);
    RemoveAllPolygons();
    AddPolygon(static_cast<std::uint32_t>(count), vertices.data(), static_cast<std::uint32_t>(indices.size()),
               indices.data(), &info);
    PlaceByResetAndTransform(this, m);
    GeneratePhysicsVolumes(1);
    TextureStep(this, w, l, saved);
}

// --- CTxWedge ---

namespace
{

// These names must match the ones the accessors put together with snprintf; a name absent here
// would be stored without a rebuild.
bool WedgeName(const char* name)
{
    return NameIn(name, {"Up", "Height", "Proj0", "Proj1", "Proj2", "Length 1", "Length 2", "Length 3"});
}

} // namespace

CTxWedge::CTxWedge()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryNames(this, "Wedge");
}

CTxWedge::~CTxWedge()
{
    RemoveAllPolygons();
}

void CTxWedge::SetProperty(const char* name, const CTxVariant& value)
{
    CTxWorldObject::SetProperty(name, value);
    if (WedgeName(name))
    {
        float m[16];
        // RebuildMesh needs the placement after the old polygons are gone, so it gets its own
        // copy.
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

// Index 0 to 2 picks "Proj0" to "Proj2"; any other index gives a zero vector, which RebuildMesh
// would refuse as a corner.
VTriple CTxWedge::GetProj(int index)
{
    if (index < 0 || index > 2)
        return VTriple{0, 0, 0};
    char name[32];
    std::snprintf(name, sizeof(name), "Proj%d", index);
    return GetVector(this, name);
}

VTriple CTxWedge::GetUp()
{
    return GetVector(this, "Up");
}

float CTxWedge::GetLength(int index)
{
    if (index < 0 || index > 2)
        return 0.0f;
    char name[32];
    // The lengths are named from 1 while the index starts at 0, so index 0 reads "Length 1" and
    // goes with "Proj0".
    std::snprintf(name, sizeof(name), "Length %d", index + 1);
    return TxShape::GetFloat(this, name);
}

float CTxWedge::GetHeight()
{
    return TxShape::GetFloat(this, "Height");
}

void CTxWedge::SetProj(int index, const VTriple& v)
{
    if (index < 0 || index > 2)
        return;
    char name[32];
    std::snprintf(name, sizeof(name), "Proj%d", index);
    SetVector(this, name, v, false);
}

void CTxWedge::SetUp(const VTriple& v)
{
    SetVector(this, "Up", v, false);
}

void CTxWedge::SetLength(int index, float length)
{
    if (index < 0 || index > 2)
        return;
    char name[32];
    char display[32];
    // The same shift by one as in GetLength; the two must agree or a length would be written under
    // one name and read under another.
    std::snprintf(name, sizeof(name), "Length %d", index + 1);
    std::snprintf(display, sizeof(display), "Length %d (cm)", index + 1);
    TxShape::SetFloat(this, name, length, display);
}

void CTxWedge::SetHeight(float height)
{
    TxShape::SetFloat(this, "Height", height, "Height (cm)");
}

// Each bottom corner is a direction times its length, measured from the object's origin: Proj0 (1,
// 0, 0) with a first length of 50 puts A at (50, 0, 0). The top repeats the three corners, moved
// by Up times Height.
void CTxWedge::RebuildMesh(const float m[16])
{
    if (IsLoading())
        return;
    VTriple v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = VecScale(GetProj(i), GetLength(i));
    const VTriple e = VecScale(GetUp(), GetHeight());
    // Squared lengths are tested, so a zero direction and a zero size are both caught, and
    // negative sizes pass. Returning here keeps the old polygons.
    if (GetModel() == nullptr || VecDot(v[0], v[0]) == 0.0f || VecDot(v[1], v[1]) == 0.0f ||
        VecDot(v[2], v[2]) == 0.0f || VecDot(e, e) == 0.0f)
        return;
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    // Corners A, B, C, then A', B', C' above them.
    const VTriple k[6] = {v[0], v[1], v[2], VecAdd(v[0], e), VecAdd(v[1], e), VecAdd(v[2], e)};
    // The order is bottom, top, then the sides over BC, AB and CA. The side normals point outwards
    // when (B - A) x (C - A) points along e, the same condition under which the corner order below
    // faces outwards.
    const VTriple faces[5] = {
        Unit(VecScale(e, -1.0f)),
        Unit(e),
        Unit(VecCross(VecSubtract(k[2], k[1]), e)),
        Unit(VecCross(VecSubtract(k[1], k[0]), e)),
        Unit(VecCross(VecSubtract(k[0], k[2]), e)),
    };
    struct Corner
    {
        int k;
        float u, v;
        int face;
    };
    // Two triangles for the ends and two for each of three sides make 8 * 3 = 24 entries. Corners
    // are repeated and not shared, because a corner needs a different normal and texture position
    // on each face it touches.
    static const Corner kTriangles[24] = {
        {0, 0, 0, 0}, {2, 1, 1, 0}, {1, 1, 0, 0}, {3, 0, 0, 1}, {4, 1, 0, 1}, {5, 1, 1, 1}, {1, 1, 1, 2}, {2, 0, 1, 2},
        {4, 1, 0, 2}, {5, 0, 0, 2}, {4, 1, 0, 2}, {2, 0, 1, 2}, {1, 0, 1, 3}, {4, 0, 0, 3}, {3, 1, 0, 3}, {0, 1, 1, 3},
        {1, 0, 1, 3}, {3, 1, 0, 3}, {0, 0, 1, 4}, {3, 0, 0, 4}, {5, 1, 0, 4}, {2, 1, 1, 4}, {0, 0, 1, 4}, {5, 1, 0, 4},
    };
    TXVtx3 vertices[24];
    for (int i = 0; i < 24; ++i)
    {
        const Corner& c = kTriangles[i];
        vertices[i] = TXVtx3{k[c.k], faces[c.face], c.u, c.v, {0, 0, 0, 0}};
    }
    // No indices are passed, so each run of three vertices is one triangle and the table's order
    // fixes the winding.
    AddPolygon(24, vertices, 0, nullptr, &info);
    PlaceByResetAndTransform(this, m);
    GeneratePhysicsVolumes(1);
    TextureStep(this, GetLength(0), GetLength(1), nullptr);
}
