// Planes and boxes.
#include <cmath>

#include "TxGeneratedMeshes.h"
#include "TxMatrix.h"
#include "TxShapeSupport.h"
#include "TxShapes.h"
#include "TxSubdivision.h"
#include "TxVolume.h"

using namespace TxShape;

// --- CTxPlane ---

CTxPlane::CTxPlane() : CTxPlane("Plane") {}

// The kind completes the factory names, so it has to match the table in TxCreateShape: "Box" gives
// "CreateTxBox".
CTxPlane::CTxPlane(const char* kind)
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryNames(this, kind);
}

// The volumes go first, while the polygons of the object they belong to still exist.
CTxPlane::~CTxPlane()
{
    DeleteAllPhysicsVolumes();
    RemoveAllPolygons();
}

void CTxPlane::SetProperty(const char* name, const CTxVariant& value)
{
    // The value is stored before the rebuild because RebuildMesh reads its sizes and vectors back
    // from the properties.
    CTxWorldObject::SetProperty(name, value);
    if (NameIn(name, {"Width", "Length", "Up", "Proj1", "Proj2"}))
    {
        float m[16];
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

int CTxPlane::OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted)
{
    if (!CTxObject::OnPropertyChanging(name, newValue, adjusted))
        return 0;
    // The base class fills adjusted first and the clamp then works on that result. A 0 from the
    // base ends the change before any clamping.
    if (NameIn(name, {"Length", "Width"}))
        ClampSize(adjusted, adjusted);
    return 1;
}

// Null when the property is missing or is not a 12-byte binary value. The pointer leads into the
// stored property, so copy the floats before setting it again.
const float* CTxPlane::GetProj1()
{
    return GetVectorPointer(this, "Proj1");
}

// Stored at unit length, so the edge length comes from Width alone: (0, 0, 5) with a Width of 10
// gives an edge of 10, not 50.
void CTxPlane::SetProj1(const VTriple& v)
{
    SetVector(this, "Proj1", v, true);
}

const float* CTxPlane::GetProj2()
{
    return GetVectorPointer(this, "Proj2");
}

void CTxPlane::SetProj2(const VTriple& v)
{
    SetVector(this, "Proj2", v, true);
}

const float* CTxPlane::GetUp()
{
    return GetVectorPointer(this, "Up");
}

void CTxPlane::SetUp(const VTriple& v)
{
    SetVector(this, "Up", v, true);
}

// A missing property reads as 0, which RebuildMesh takes as not ready to build.
float CTxPlane::GetWidth()
{
    return GetFloat(this, "Width");
}

void CTxPlane::SetWidth(float width)
{
    SetFloat(this, "Width", width, "Width (cm)");
}

float CTxPlane::GetLength()
{
    return GetFloat(this, "Length");
}

void CTxPlane::SetLength(float length)
{
    SetFloat(this, "Length", length, "Length (cm)");
}

void CTxPlane::RebuildMesh(const float m[16])
{
    if (IsLoading())
        return;
    const float w = GetWidth();
    const float l = GetLength();
    // Two triangles over the four corners, wound for a normal along P2 x P1. When that normal
    // points against Up, the list becomes 0, 1, 2, 0, 2, 3 and the normal is negated with it, so
    // winding and lighting stay in agreement.
    unsigned short indices[6] = {0, 2, 1, 0, 3, 2};
    const float* p1v = GetProj1();
    const float* p2v = GetProj2();
    const float* upv = GetUp();
    if (GetModel() == nullptr || w == 0.0f || l == 0.0f || p1v == nullptr || p2v == nullptr || upv == nullptr)
        return;
    const VTriple p1{p1v[0], p1v[1], p1v[2]};
    const VTriple p2{p2v[0], p2v[1], p2v[2]};
    const VTriple up{upv[0], upv[1], upv[2]};
    VTriple n = VecCross(p2, p1);
    if (VecDot(n, up) < 0.0f)
    {
        ReverseIndices(indices, 6);
        n = VecScale(n, -1.0f);
    }
    CTxModelSubdivisionInfo info(this);
    float saved[16];
    // Read before the polygons are removed, so that TextureStep can put the same mapping back when
    // there is no editor module.
    SaveTextureMatrix(this, saved);
    RemoveAllPolygons();
    const Color4 none{0, 0, 0, 0};
    TXVtx3 vertices[4] = {
        {{0, 0, 0}, n, 0, 1, none},
        {VecScale(p1, w), n, 1, 1, none},
        {VecAdd(VecScale(p1, w), VecScale(p2, l)), n, 1, 0, none},
        {VecScale(p2, l), n, 0, 0, none},
    };
    AddPolygon(4, vertices, 6, indices, &info);
    // The object's matrix is reset to identity on the way, so m must not point at the object's own
    // matrix.
    PlaceByResetAndTransform(this, m);
    GeneratePhysicsVolumes(1);
    TextureStep(this, w, l, saved);
}

// --- CTxBox ---

CTxBox::CTxBox() : CTxBox("Box") {}

CTxBox::CTxBox(const char* kind) : CTxPlane(kind) {}

void CTxBox::SetProperty(const char* name, const CTxVariant& value)
{
    CTxPlane::SetProperty(name, value);
    if (!NameIn(name, {"Height", "Width", "Length", "RelatedCamera"}))
        return;
    // The lowest world point keeps its height.
    VTriple before{}, after{}, high{};
    // The bounds are measured on both sides of the rebuild, and the difference in their lowest y
    // moves the box back.
    GetBounds(before, high);
    float m[16];
    MatCopy(m, GetMatrix());
    RebuildMesh(m);
    GetBounds(after, high);
    float shift[16];
    MatIdentity(shift);
    // Element 13 is the y translation. If the lowest point was at 2 and is at -1 after the
    // rebuild, the box moves up by 3.
    shift[13] = before.y - after.y;
    Transform(shift, 1);
}

int CTxBox::OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted)
{
    if (!CTxPlane::OnPropertyChanging(name, newValue, adjusted))
        return 0;
    if (NameIn(name, {"Height"}))
        ClampSize(adjusted, adjusted);
    return 1;
}

float CTxBox::GetHeight()
{
    return GetFloat(this, "Height");
}

void CTxBox::SetHeight(float height)
{
    SetFloat(this, "Height", height, "Height (cm)");
}

// The box is built in local space with an identity matrix and placed by SetMatrix afterwards. A
// zero size or missing vector returns before the old polygons are removed.
void CTxBox::RebuildMesh(const float m[16])
{
    if (IsLoading() || GetModel() == nullptr)
        return;
    const float w = GetWidth();
    const float l = GetLength();
    const float h = GetHeight();
    const float* p1v = GetProj1();
    const float* p2v = GetProj2();
    const float* upv = GetUp();
    if (w == 0.0f || l == 0.0f || h == 0.0f || p1v == nullptr || p2v == nullptr || upv == nullptr)
        return;
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    float identity[16];
    MatIdentity(identity);
    AddBoxPolygons(this, &info, identity, w, l, h, VTriple{p1v[0], p1v[1], p1v[2]}, VTriple{p2v[0], p2v[1], p2v[2]},
                   VTriple{upv[0], upv[1], upv[2]});
    SetMatrix(m, 1);
    GeneratePhysicsVolumes(1);
    // With null for the saved matrix, the texture matrix is left alone when there is no editor
    // module.
    TextureStep(this, w, l, nullptr);
}

// An interactive body gets a box volume, an immobile one a polygon volume followed by a box
// volume, and other body types use the plane's volumes. The old volumes are deleted first, so
// repeated rebuilds do not pile them up.
void CTxBox::GeneratePhysicsVolumes(int flag)
{
    const ETXPhysicsBodyType type = GetPhysicsBodyType();
    if (type != TX_BODY_INTERACTIVE && type != TX_BODY_IMMOBILE)
    {
        CTxPlane::GeneratePhysicsVolumes(flag);
        return;
    }
    DeleteAllPhysicsVolumes();
    CalculateBounds();
    if (type == TX_BODY_IMMOBILE)
        AddPhysicsVolume(new CTxPolyVolume(this));
    AddPhysicsVolume(new CTxBoxVolume(this));
}
