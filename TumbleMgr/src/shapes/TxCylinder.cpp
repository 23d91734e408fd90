// Cylinders and spheres.
#include <cmath>
#include <cstdint>
#include <vector>

#include "TxGeneratedMeshes.h"
#include "TxMatrix.h"
#include "TxShapeSupport.h"
#include "TxShapes.h"
#include "TxSubdivision.h"
#include "TxVolume.h"

using namespace TxShape;

namespace
{

constexpr std::uint32_t kMaxSides = 1000;

// A volume's matrix: a unit volume scaled by the three sizes, centred at the point of the
// owner's own frame.
void PlaceVolume(CTxVolume* volume, const VTriple& size, const VTriple& centre)
{
    float m[16];
    MatIdentity(m);
    m[0] = size.x;
    m[5] = size.y;
    m[10] = size.z;
    m[12] = centre.x;
    m[13] = centre.y;
    m[14] = centre.z;
    volume->SetMatrix(m, 0);
}

} // namespace

// --- CTxCylinder ---

CTxCylinder::CTxCylinder()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryNames(this, "Cylinder");
}

CTxCylinder::~CTxCylinder()
{
    RemoveAllPolygons();
}

void CTxCylinder::SetProperty(const char* name, const CTxVariant& value)
{
    CTxWorldObject::SetProperty(name, value);
    if (NameIn(name, {"Up", "Radius", "Sides", "Length"}))
    {
        float m[16];
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

int CTxCylinder::OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted)
{
    if (!CTxObject::OnPropertyChanging(name, newValue, adjusted))
        return 0;
    if (NameIn(name, {"Radius", "Length"}))
        ClampSize(adjusted, adjusted);
    else if (NameIn(name, {"Sides"}))
        ClampCount(adjusted, 3, adjusted);
    return 1;
}

VTriple CTxCylinder::GetUp()
{
    return GetVector(this, "Up");
}

float CTxCylinder::GetRadius()
{
    return TxShape::GetFloat(this, "Radius");
}

float CTxCylinder::GetLength()
{
    return TxShape::GetFloat(this, "Length");
}

std::uint32_t CTxCylinder::GetSides()
{
    return GetCount(this, "Sides");
}

void CTxCylinder::SetUp(const VTriple& v)
{
    SetVector(this, "Up", v, false);
}

void CTxCylinder::SetRadius(float radius)
{
    TxShape::SetFloat(this, "Radius", radius, "Radius (cm)");
}

void CTxCylinder::SetLength(float length)
{
    TxShape::SetFloat(this, "Length", length, "Length (cm)");
}

void CTxCylinder::SetSides(std::uint32_t sides)
{
    SetCount(this, "Sides", sides);
}

void CTxCylinder::RebuildMesh(const float m[16])
{
    if (IsLoading())
        return;
    const std::uint32_t n = GetSides();
    const float radius = GetRadius();
    const float length = GetLength();
    const VTriple axis = GetUp();
    if (GetModel() == nullptr || n <= 2 || n > kMaxSides || radius == 0.0f || VecDot(axis, axis) == 0.0f)
        return;
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    float identity[16];
    MatIdentity(identity);
    AddCylinderPolygons(this, &info, identity, n, radius, length, axis);
    SetMatrix(m, 1);
    GeneratePhysicsVolumes(1);
    TextureStep(this, length, length, nullptr);
}

void CTxCylinder::GeneratePhysicsVolumes(int flag)
{
    const ETXPhysicsBodyType type = GetPhysicsBodyType();
    if (type != TX_BODY_INTERACTIVE && type != TX_BODY_IMMOBILE)
    {
        CTxWorldObject::GeneratePhysicsVolumes(flag);
        return;
    }
    DeleteAllPhysicsVolumes();
    CalculateBounds();
    if (type == TX_BODY_IMMOBILE)
        AddPhysicsVolume(new CTxPolyVolume(this));
    // The volume is the round cylinder the mesh approximates: its ring points reach the radius
    // only at some angles, and a volume fitted to their bounds would be elliptic (or flat, for a
    // ring of few sides), a shape the engine can only meet point by point and which rolls with
    // a wobble. Its axis is the mesh's y axis, the only one the ring formula builds a circle across.
    auto* volume = new CTxCylinderVolume(this);
    VTriple low{}, high{};
    GetIdentityBounds(low, high);
    const VTriple up = GetUp();
    const float radius = GetRadius();
    // The ring is centred on the frame's origin across y; the mesh stands on the origin.
    if (up.x == 0.0f && up.z == 0.0f && radius > 0.0f && high.y > low.y)
        PlaceVolume(volume, VTriple{2.0f * radius, high.y - low.y, 2.0f * radius},
                    VTriple{0.0f, (low.y + high.y) * 0.5f, 0.0f});
    AddPhysicsVolume(volume);
}

// --- CTxSphere ---

CTxSphere::CTxSphere()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryNames(this, "Sphere");
}

CTxSphere::~CTxSphere()
{
    RemoveAllPolygons();
}

void CTxSphere::SetProperty(const char* name, const CTxVariant& value)
{
    CTxWorldObject::SetProperty(name, value);
    if (NameIn(name, {"Radius", "Iterations"}))
    {
        float m[16];
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

int CTxSphere::OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted)
{
    if (!CTxObject::OnPropertyChanging(name, newValue, adjusted))
        return 0;
    if (NameIn(name, {"Radius"}))
        ClampSize(adjusted, adjusted);
    else if (NameIn(name, {"Iterations"}))
        ClampCount(adjusted, 5, adjusted);
    return 1;
}

float CTxSphere::GetRadius()
{
    return TxShape::GetFloat(this, "Radius");
}

void CTxSphere::SetRadius(float radius)
{
    TxShape::SetFloat(this, "Radius", radius, "Radius (cm)");
}

std::uint32_t CTxSphere::GetIterations()
{
    return GetCount(this, "Iterations");
}

void CTxSphere::SetIterations(std::uint32_t iterations)
{
    SetCount(this, "Iterations", iterations);
}

void CTxSphere::RebuildMesh(const float m[16])
{
    if (IsLoading())
        return;
    const std::uint32_t n = GetIterations();
    const float radius = GetRadius();
    if (GetModel() == nullptr || n <= 1 || radius == 0.0f)
        return;
    // Counts in 64 bits: a part past the reach of 16-bit indices is not built.
    const std::uint64_t vertexCount = (std::uint64_t(n) + 1) * (std::uint64_t(n) + 1);
    if (vertexCount > kTxShapeMaxVertices)
        return;
    std::vector<TXVtx3> vertices(GetSphereVertexCount(n));
    std::vector<ZELWORD> indices(GetSphereIndexCount(n));
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    BuildUVSphere(n, radius, vertices.data(), indices.data(), GetBoolean(this, "FlipNormals", false) ? 1 : 0);
    AddPolygon(static_cast<std::uint32_t>(vertices.size()), vertices.data(), static_cast<std::uint32_t>(indices.size()),
               indices.data(), &info);
    PlaceByResetAndTransform(this, m);
    GeneratePhysicsVolumes(1);
    if (GetBoolean(this, "AllowTiling", GetProperty("AllowTiling") == nullptr))
        TextureStep(this, radius, radius, nullptr);
}

void CTxSphere::GeneratePhysicsVolumes(int flag)
{
    const ETXPhysicsBodyType type = GetPhysicsBodyType();
    if (type != TX_BODY_INTERACTIVE && type != TX_BODY_IMMOBILE)
    {
        CTxWorldObject::GeneratePhysicsVolumes(flag);
        return;
    }
    DeleteAllPhysicsVolumes();
    CalculateBounds();
    if (type == TX_BODY_IMMOBILE)
        AddPhysicsVolume(new CTxPolyVolume(this));
    // The volume is the round sphere the mesh approximates, as wide as the mesh is from pole to
    // pole: its rings reach the radius across only at some angles, and a volume fitted to their
    // bounds would be a flattened ellipsoid, which the engine meets point by point and which
    // rolls with a wobble and a drift.
    auto* volume = new CTxSphereVolume(this, kTxSphereVolumeDetail);
    VTriple low{}, high{};
    GetIdentityBounds(low, high);
    // The sphere is built about the frame's origin, its poles on the y axis.
    const float diameter = high.y - low.y;
    if (diameter > 0.0f)
        PlaceVolume(volume, VTriple{diameter, diameter, diameter}, VTriple{0.0f, (low.y + high.y) * 0.5f, 0.0f});
    AddPhysicsVolume(volume);
}
