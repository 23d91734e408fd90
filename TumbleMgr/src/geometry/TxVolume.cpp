// The collision volume base and the unit box, sphere and cylinder volumes: fitting, world matrix,
// bounds, ray hits, drawing, display meshes, records and copies.
#include "TxVolume.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "TxChunkSet.h"
#include "TxGeneratedMeshes.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxSubdivision.h"
#include "zelMath.h"

namespace
{

// A new volume, or null when memory runs out.
template <class T, class... A> T* TryNew(A&&... arguments)
{
    // The constructors of the sphere and cylinder fill vectors, so memory can also run out inside
    // the constructor; the new expression then frees the object's own storage before the handler
    // turns the exception into null. Other exceptions pass through.
    try
    {
        return new T(std::forward<A>(arguments)...);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// The unit shapes run from -0.5 to 0.5 on each axis, so a scale in a volume's matrix is directly
// its full extent along that axis.
constexpr float kHalf = 0.5f;
// FitToBox raises each extent to at least this, because a flat side would give a zero scale and a
// matrix without an inverse.
constexpr float kMinimumExtent = 1.0f;
constexpr ZELDWORD kMatrixBytes = 16 * sizeof(float);

// A point through the matrix with the homogeneous divide (a w of 0 gives the origin), as
// MatTransformVertices maps it; kept inline for the ray queries.
inline VTriple Mapped(const VTriple& p, const float m[16])
{
    const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    if (w == 1.0f)
        return VTriple{x, y, z};
    if (w == 0.0f)
        return VTriple{0.0f, 0.0f, 0.0f};
    return VTriple{x / w, y / w, z / w};
}

// The ray mapped into the volume's frame: origin and unit direction; 0 for a zero direction.
int LocalRay(const VTriple& origin, const VTriple& direction, const float inverse[16], VTriple& localOrigin,
             VTriple& localDirection)
{
    // The origin and the point one direction further are mapped separately and subtracted, which
    // cancels the translation. For example, in a volume scaled by 2, direction (4, 0, 0) becomes
    // (2, 0, 0) and is then normalised to (1, 0, 0). Lengths along the local ray are therefore not
    // world lengths.
    localOrigin = Mapped(origin, inverse);
    const VTriple tip =
        Mapped(VTriple{origin.x + direction.x, origin.y + direction.y, origin.z + direction.z}, inverse);
    localDirection = VTriple{tip.x - localOrigin.x, tip.y - localOrigin.y, tip.z - localOrigin.z};
    const float squared =
        localDirection.x * localDirection.x + localDirection.y * localDirection.y + localDirection.z * localDirection.z;
    // The negated comparison also rejects NaN, which a plain test for zero or less would let
    // through.
    if (!(squared > 0.0f) || !std::isfinite(squared))
        return 0;
    const float scale = 1.0f / std::sqrt(squared);
    localDirection = VTriple{localDirection.x * scale, localDirection.y * scale, localDirection.z * scale};
    return 1;
}

} // namespace

// --- base ---

CTxVolume::CTxVolume() = default;

CTxVolume::CTxVolume(CTxWorldObject* owner) : m_pOwner(owner)
{
    SetModel(nullptr, 1);
}

CTxVolume::~CTxVolume() = default;

void CTxVolume::CalculateWorldMatrix(float out[16]) const
{
    // Without an owner the volume's own matrix already places it in the world.
    if (m_pOwner == nullptr)
    {
        MatCopy(out, GetMatrix());
        return;
    }
    float ownerWorld[16];
    m_pOwner->GetWorldMatrix(ownerWorld);
    // Points are row vectors here, as Mapped shows, so the volume's matrix stands first: a point
    // goes into the owner's frame and from there into the world.
    MatMultiply(GetMatrix(), ownerWorld, out);
}

// Volumes are placed by affine matrices: their inverse is the 3 x 3 part's adjugate over its
// determinant and the translation turned back, far cheaper than the general inverse, which
// serves any other matrix.
static int AffineInverse(const float m[16], float out[16])
{
    // These three cofactors serve twice: with the first row they give the determinant, and divided
    // by it they form the first column of the inverse. With scales 2, 4 and 5, c00 is 20 and the
    // determinant 40, so out[0] is 0.5.
    const float c00 = m[5] * m[10] - m[6] * m[9];
    const float c01 = m[6] * m[8] - m[4] * m[10];
    const float c02 = m[4] * m[9] - m[5] * m[8];
    const float determinant = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (!std::isfinite(determinant) || determinant == 0.0f)
        return 0;
    const float f = 1.0f / determinant;
    out[0] = c00 * f;
    out[1] = (m[2] * m[9] - m[1] * m[10]) * f;
    out[2] = (m[1] * m[6] - m[2] * m[5]) * f;
    out[4] = c01 * f;
    out[5] = (m[0] * m[10] - m[2] * m[8]) * f;
    out[6] = (m[2] * m[4] - m[0] * m[6]) * f;
    out[8] = c02 * f;
    out[9] = (m[1] * m[8] - m[0] * m[9]) * f;
    out[10] = (m[0] * m[5] - m[1] * m[4]) * f;
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = 1.0f;
    // This reads the 3 x 3 part of out, so it must follow the assignments above. A scale of 2 with
    // a translation of 6 gives -(6 * 0.5) = -3.
    for (int k = 0; k < 3; ++k)
        out[12 + k] = -(m[12] * out[k] + m[13] * out[4 + k] + m[14] * out[8 + k]);
    // A very small determinant passes the test above, yet its reciprocal can overflow, so the
    // finished entries are checked too.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(out[i]))
            return 0;
    return 1;
}

// Fills world in either case; inverse may be used only when the result is 1. The ray queries need
// both: the inverse to bring the ray in, the world matrix to take the hit back out.
int CTxVolume::WorldAndInverse(float world[16], float inverse[16]) const
{
    CalculateWorldMatrix(world);
    // A fourth column of exactly 0, 0, 0, 1 marks an affine matrix. The comparison is exact, so a
    // matrix that is slightly off takes the general path below.
    if (world[3] == 0.0f && world[7] == 0.0f && world[11] == 0.0f && world[15] == 1.0f)
        return AffineInverse(world, inverse);
    const float determinant = MatDeterminant(world);
    if (!std::isfinite(determinant) || determinant == 0.0f)
        return 0;
    MatInvert(world, inverse);
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(inverse[i]))
            return 0;
    return 1;
}

// Replaces the whole matrix, so a rotation set earlier is lost. The corners may come in either
// order.
void CTxVolume::FitToBox(const VTriple& a, const VTriple& b)
{
    float extent[3] = {FloatAbs(b.x - a.x), FloatAbs(b.y - a.y), FloatAbs(b.z - a.z)};
    // Written as a negation so that a NaN extent also becomes the minimum.
    for (float& e : extent)
        if (!(e > kMinimumExtent))
            e = kMinimumExtent;
    float m[16];
    MatIdentity(m);
    // Scale on the diagonal, centre in the translation: corners (2, 0, 0) and (6, 4, 0) give
    // scales 4, 4, 1 and the centre (4, 2, 0).
    m[0] = extent[0];
    m[5] = extent[1];
    m[10] = extent[2];
    m[12] = (a.x + b.x) * kHalf;
    m[13] = (a.y + b.y) * kHalf;
    m[14] = (a.z + b.z) * kHalf;
    StoreMatrix(m);
}

void CTxVolume::FitToOwner()
{
    // Zero corners stand for a missing owner; FitToBox then makes a box of side 1 around the
    // origin. With an owner the fitted matrix is relative to it, since CalculateWorldMatrix
    // applies the owner's world matrix afterwards.
    VTriple a{0, 0, 0};
    VTriple b{0, 0, 0};
    if (m_pOwner != nullptr)
        m_pOwner->GetIdentityBounds(a, b);
    FitToBox(a, b);
}

void CTxVolume::MakeDisplayModel()
{
    // Without a video module no model is set.
    CTxVideoModule* video = GetVideoModule();
    if (video != nullptr)
        SetModel(static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr)), 1);
}

void CTxVolume::Render()
{
    // Both checks come before the push, so an early return leaves the matrix stack and the render
    // state lock balanced.
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr || GetModel() == nullptr)
        return;
    float world[16];
    CalculateWorldMatrix(world);
    video->gfxPushMatrix();
    video->gfxMatMul(world);
    video->gfxLockRenderState(-1);
    video->gfxRenderModel(GetModel());
    video->gfxUnlockRenderState();
    video->gfxPopMatrix();
}

void CTxVolume::Transform(const float t[16], int)
{
    if (t == nullptr)
        return;
    // The product goes to a separate buffer because the current matrix is still an operand. t is
    // the second factor, so it acts after the existing placement.
    float product[16];
    MatMultiply(GetMatrix(), t, product);
    SetMatrix(product, 1);
}

void CTxVolume::SetMatrix(const float m[16], int)
{
    // A null matrix leaves the current placement as it is.
    if (m != nullptr)
        StoreMatrix(m);
}

// The box's eight mapped corners give the bounds component by component, so a turned volume
// still has its minimum below its maximum.
static void BoundsOfMappedBox(CTxVolume& volume, const VTriple& low, const VTriple& high, const float world[16])
{
    VTriple minimum{0, 0, 0};
    VTriple maximum{0, 0, 0};
    // Bits 0, 1 and 2 of k choose the high side in x, y and z: k = 5 gives high.x, low.y, high.z.
    for (int k = 0; k < 8; ++k)
    {
        const VTriple corner{(k & 1) ? high.x : low.x, (k & 2) ? high.y : low.y, (k & 4) ? high.z : low.z};
        const VTriple p = Mapped(corner, world);
        // The first corner seeds both results. Starting from zero would draw the origin into the
        // bounds: a box from 4 to 6 would come out as 0 to 6.
        if (k == 0)
        {
            minimum = maximum = p;
            continue;
        }
        minimum = VTriple{std::fmin(minimum.x, p.x), std::fmin(minimum.y, p.y), std::fmin(minimum.z, p.z)};
        maximum = VTriple{std::fmax(maximum.x, p.x), std::fmax(maximum.y, p.y), std::fmax(maximum.z, p.z)};
    }
    volume.SetBounds(minimum, maximum);
}

// Takes the bounds from the display model. When there is no video module, no model or no model
// bounds, the previous bounds stay in place.
void CTxVolume::CalculateBounds()
{
    CTxVideoModule* video = GetVideoModule();
    VTriple low{0, 0, 0};
    VTriple high{0, 0, 0};
    if (video == nullptr || GetModel() == nullptr || video->gfxGetModelBounds(GetModel(), nullptr, low, high) == 0)
        return;
    float world[16];
    CalculateWorldMatrix(world);
    BoundsOfMappedBox(*this, low, high, world);
}

// Needs neither a video module nor a model. For a shape that does not fill the cube, such as a
// turned cylinder, the result encloses the shape but can be larger than it.
void CTxVolume::SetUnitCubeBounds()
{
    float world[16];
    CalculateWorldMatrix(world);
    BoundsOfMappedBox(*this, VTriple{-kHalf, -kHalf, -kHalf}, VTriple{kHalf, kHalf, kHalf}, world);
}

// The base has no shape to offer a body; the box, sphere and cylinder add themselves.
void CTxVolume::AddToBody(CTxPBody*) {}

// Supplies an object of the right class for Copy, which fills in the rest; the derived volumes
// each return their own type.
CTxVolume* CTxVolume::MakeCopy(CTxWorldObject* owner) const
{
    return TryNew<CTxVolume>(owner);
}

// Copies into *target, or creates the object first when *target is null. If that allocation fails,
// *target remains null, and the caller has to check for it.
void CTxVolume::Copy(CTxObject** target, CTxWorldObject* owner)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
    {
        *target = MakeCopy(owner);
        if (*target == nullptr)
        {
            Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
    }
    CTxObject::Copy(target);
    // An existing target that is not a volume receives just the CTxObject part.
    auto* copy = dynamic_cast<CTxVolume*>(*target);
    if (copy == nullptr)
        return;
    // This has to come after MakeCopy, because a constructor given an owner may fit the matrix to
    // that owner; the source's placement replaces that fit.
    copy->StoreMatrix(GetMatrix());
    copy->CopyModel(this);
}

// The shapes share one layout, a record holding a single matrix child, so the tag alone tells a
// box from a sphere or a cylinder.
void CTxVolume::SaveMatrixRecord(CTxChunkSet* chunkSet, ZELDWORD tag) const
{
    if (chunkSet == nullptr)
        return;
    CTxChunkSet record("", tag);
    record.Append(kMatrixBytes, TX_CHUNK_VOLUME_MATRIX, "", TXVAR_FLOAT, GetMatrix());
    chunkSet->Append(&record);
}

// --- box ---

CTxBoxVolume::CTxBoxVolume()
{
    SetName("Box");
}

CTxBoxVolume::CTxBoxVolume(CTxWorldObject* owner) : CTxVolume(owner)
{
    SetName("Box");
    // Without an owner there is nothing to fit to, and the matrix keeps its initial value.
    if (owner != nullptr)
        FitToOwner();
}

CTxBoxVolume::CTxBoxVolume(const VTriple& a, const VTriple& b)
{
    SetName("Box");
    FitToBox(a, b);
}

void CTxBoxVolume::Render()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr)
        return;
    TXVtx3 vertices[kTxUnitBoxVertexCount];
    ZELWORD indices[kTxUnitBoxIndexCount];
    // The mesh is rebuilt on the stack for each call, so a box draws without a display model. It
    // has unit size; the world matrix gives it its dimensions.
    BuildUnitBox(vertices, indices);
    float world[16];
    CalculateWorldMatrix(world);
    video->gfxPushMatrix();
    video->gfxMatMul(world);
    video->gfxDrawPolygon(TXPOLY_TRIANGLES, kTxUnitBoxVertexCount, vertices, kTxUnitBoxIndexCount, indices);
    video->gfxPopMatrix();
}

void CTxBoxVolume::CalculateBounds()
{
    SetUnitCubeBounds();
}

void CTxBoxVolume::AddToBody(CTxPBody* body)
{
    if (body != nullptr)
        body->AddVolume(this);
}

// The ray is moved into the volume's frame, where even a turned or stretched box is the
// axis-aligned unit cube. On a result of 0, hit is left untouched.
int CTxBoxVolume::FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit)
{
    float world[16];
    float inverse[16];
    VTriple p;
    VTriple d;
    // The order matters: LocalRay reads the inverse that WorldAndInverse has just filled, and sets
    // p and d.
    if (!WorldAndInverse(world, inverse) || !LocalRay(origin, direction, inverse, p, d))
        return 0;
    const VBox box{{-kHalf, -kHalf, -kHalf}, {kHalf, kHalf, kHalf}};
    VTriple local;
    if (!RayIntersectsBox(p, d, box, &local))
        return 0;
    hit = Mapped(local, world);
    return 1;
}

void CTxBoxVolume::SaveDetails(CTxChunkSet* chunkSet)
{
    SaveMatrixRecord(chunkSet, TX_CHUNK_BOX_VOLUME);
}

CTxVolume* CTxBoxVolume::MakeCopy(CTxWorldObject* owner) const
{
    return TryNew<CTxBoxVolume>(owner);
}

// --- sphere ---

CTxSphereVolume::CTxSphereVolume(std::uint32_t detail) : m_nDetail(detail)
{
    SetName("Sphere");
    BuildUnitSphere(detail);
}

CTxSphereVolume::CTxSphereVolume(CTxWorldObject* owner, std::uint32_t detail) : CTxVolume(owner), m_nDetail(detail)
{
    SetName("Sphere");
    if (owner != nullptr)
        FitToOwner();
    BuildUnitSphere(detail);
}

CTxSphereVolume::~CTxSphereVolume()
{
    DeleteUnitSphere();
}

void CTxSphereVolume::BuildUnitSphere(std::uint32_t detail)
{
    // The buffers are sized by the same detail that is passed to BuildUVSphere, and the two must
    // agree.
    std::vector<TXVtx3> vertices(GetSphereVertexCount(detail));
    std::vector<ZELWORD> indices(GetSphereIndexCount(detail));
    MakeDisplayModel();
    // A radius of one half gives a diameter of 1, so the drawn sphere matches the one the ray test
    // uses.
    BuildUVSphere(detail, kHalf, vertices.data(), indices.data(), 0);
    CTxModelSubdivisionInfo info;
    AddPolygon(static_cast<std::uint32_t>(vertices.size()), vertices.data(), static_cast<std::uint32_t>(indices.size()),
               indices.data(), &info);
}

void CTxSphereVolume::DeleteUnitSphere()
{
    // SetModel frees the owned display model through the video module.
    SetModel(nullptr, 0);
}

void CTxSphereVolume::AddToBody(CTxPBody* body)
{
    if (body != nullptr)
        body->AddVolume(this);
}

int CTxSphereVolume::FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit)
{
    float world[16];
    float inverse[16];
    VTriple p;
    VTriple d;
    if (!WorldAndInverse(world, inverse) || !LocalRay(origin, direction, inverse, p, d))
        return 0;
    VTriple local;
    // The squared distance from the centre less the squared radius: negative means that the ray
    // starts inside.
    const float c = VecDot(p, p) - kHalf * kHalf;
    if (c < 0.0f)
    {
        // From inside, the ray leaves through the far side (the library answers the crossing
        // behind the origin).
        const float b = VecDot(p, d);
        // This is the larger root of t² + 2bt + c = 0, which holds because d has unit length. With
        // c negative the square root exceeds |b|, so t is positive. From (0.3, 0, 0) along +x, b
        // is 0.3 and c is -0.16; the root is 0.5, t is 0.2 and the hit lies at x = 0.5.
        local = VecAdd(p, VecScale(d, -b + std::sqrt(b * b - c)));
    }
    else if (!RayIntersectsSphere(p, d, VTriple{0, 0, 0}, kHalf, &local))
        return 0;
    hit = Mapped(local, world);
    return 1;
}

void CTxSphereVolume::SaveDetails(CTxChunkSet* chunkSet)
{
    SaveMatrixRecord(chunkSet, TX_CHUNK_SPHERE_VOLUME);
}

CTxVolume* CTxSphereVolume::MakeCopy(CTxWorldObject* owner) const
{
    return TryNew<CTxSphereVolume>(owner, kTxSphereVolumeDetail);
}

// --- cylinder ---

CTxCylinderVolume::CTxCylinderVolume()
{
    SetName("Cylinder");
}

CTxCylinderVolume::CTxCylinderVolume(CTxWorldObject* owner) : CTxVolume(owner)
{
    SetName("Cylinder");
    if (owner != nullptr)
        FitToOwner();
    BuildUnitCylinder();
}

CTxCylinderVolume::CTxCylinderVolume(const float* matrix)
{
    SetName("Cylinder");
    float m[16];
    // A null matrix means identity: a cylinder of height 1 and radius 0.5 at the origin.
    if (matrix != nullptr)
        MatCopy(m, matrix);
    else
        MatIdentity(m);
    StoreMatrix(m);
    BuildUnitCylinder();
}

// Shares its name with the free mesh builder, so the call to that one needs the leading :: to get
// past the member.
void CTxCylinderVolume::BuildUnitCylinder()
{
    std::vector<TXVtx3> vertices(kTxUnitCylinderVertexCount);
    std::vector<ZELWORD> indices(kTxUnitCylinderIndexCount);
    MakeDisplayModel();
    ::BuildUnitCylinder(vertices.data(), indices.data());
    CTxModelSubdivisionInfo info;
    AddPolygon(kTxUnitCylinderVertexCount, vertices.data(), kTxUnitCylinderIndexCount, indices.data(), &info);
}

void CTxCylinderVolume::CalculateBounds()
{
    SetUnitCubeBounds();
}

void CTxCylinderVolume::AddToBody(CTxPBody* body)
{
    if (body != nullptr)
        body->AddVolume(this);
}

int CTxCylinderVolume::FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit)
{
    float world[16];
    float inverse[16];
    VTriple p;
    VTriple d;
    if (!WorldAndInverse(world, inverse) || !LocalRay(origin, direction, inverse, p, d))
        return 0;
    VTriple local;
    // In its own frame the cylinder stands along y around the origin, with radius 0.5 and height
    // 1; the matrix supplies the real proportions.
    if (!RayIntersectsCylinder(p, d, VTriple{0, 1, 0}, VTriple{0, 0, 0}, kHalf, 1.0f, &local))
        return 0;
    if (d.x == 0.0f && d.z == 0.0f)
    {
        // Along the axis the library gives no point: the ray meets the cap it enters by, or the
        // one it leaves by from inside.
        const bool inside = std::fabs(p.y) <= kHalf;
        // From y = 2 pointing down the ray enters by the top cap at 0.5; from y = 0 pointing up it
        // leaves by the same cap.
        const float y = inside ? (d.y > 0 ? kHalf : -kHalf) : (d.y > 0 ? -kHalf : kHalf);
        // A negative product puts the cap behind the origin: from y = 2 pointing up, the chosen
        // cap is -0.5 and (-0.5 - 2) * 1 is below zero, so there is no hit.
        if ((y - p.y) * d.y < 0.0f)
            return 0;
        // The ray moves in y alone, so x and z are those of its origin.
        local = VTriple{p.x, y, p.z};
    }
    hit = Mapped(local, world);
    return 1;
}

void CTxCylinderVolume::SaveDetails(CTxChunkSet* chunkSet)
{
    SaveMatrixRecord(chunkSet, TX_CHUNK_CYLINDER_VOLUME);
}

CTxVolume* CTxCylinderVolume::MakeCopy(CTxWorldObject* owner) const
{
    return TryNew<CTxCylinderVolume>(owner);
}
