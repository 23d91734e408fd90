// Placing and animating a model's parts by subdivision name.
#include <cmath>
#include <cstring>

#include "zelMath.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

// A null name visits every subdivision, otherwise those listed under the name. The next pointer is
// read after fn returns, so fn must not unlink or free the subdivision it is given.
template <class Fn>
void CZelVModel::ForEachNamed(const char* name, Fn fn) const
{
    if (name == nullptr)
    {
        for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
            fn(s);
        return;
    }
    std::size_t count = 0;
    CZelVSubdivisionInfo* const* named = NamedSubdivisions(name, count);
    for (std::size_t i = 0; i < count; ++i)
        fn(named[i]);
}

// The inverse transpose keeps normals perpendicular to their surface under uneven scaling: a scale
// of 2 along x becomes 0.5 here, so results need not have unit length. Returns 0 when it falls
// back to the identity.
int CZelVModel::ComputeNormalMatrix(const float m[16], float n[16])
{
    // The general 4 × 4 inverse by cofactors, in double so that near-singular scales keep their
    // precision; its transpose is written straight into n.
    double a[16];
    for (int i = 0; i < 16; ++i)
        a[i] = m[i];
    double inv[16];
    const double det = MatrixAdjugate(a, inv);
    if (!std::isfinite(det) || det == 0.0)
    {
        // A flattening matrix has no inverse: the normals keep their directions rather than
        // becoming NaN.
        std::memcpy(n, kIdentity, sizeof kIdentity);
        return 0;
    }
    // The swapped indexes do the transposing, for example inv[1] lands in n[4]; dividing by the
    // determinant turns the adjugate into the inverse.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            n[4 * col + row] = float(inv[4 * row + col] / det);
    // The inverse's translation, elements 12 to 14, has been transposed into 3, 7 and 11. Normals
    // are directions and must not pick it up.
    n[3] = n[7] = n[11] = 0;
    n[12] = n[13] = n[14] = 0;
    return 1;
}

void CZelVModel::Transform(const char* name, const float matrix[16], int recomputePlanes)
{
    float normalMatrix[16];
    ComputeNormalMatrix(matrix, normalMatrix);
    ForEachNamed(name, [&](CZelVSubdivisionInfo* s) {
        // The partitions directly: the subdivision's own SetMatrix would refuse when original
        // vertices are off.
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            s->GetPartition(p)->Transform(matrix, normalMatrix, recomputePlanes);
        s->InvalidateBounds();
        // Octree cells list faces by the bounds they had when it was built or read, so a part
        // whose vertices move can't stay in them.
        if (HasOctree() && s->IsInOctree())
            DisplaceOctreeSubdivision(s);
    });
}

// Goes through the subdivision rather than its partitions, so unlike Transform it is subject to
// the refusal when original vertices are off.
void CZelVModel::SetMatrix(const char* name, const float matrix[16], int recomputePlanes)
{
    float normalMatrix[16];
    ComputeNormalMatrix(matrix, normalMatrix);
    ForEachNamed(name, [&](CZelVSubdivisionInfo* s) { s->SetMatrix(matrix, normalMatrix, recomputePlanes); });
}

const float* CZelVModel::GetMatrix(const char* name) const
{
    const CZelVSubdivisionInfo* s = GetSubdivision(name);
    return s != nullptr ? s->GetMatrix() : nullptr;
}

void CZelVModel::TextureTransform(const char* name, const float matrix[16], unsigned long layer)
{
    // Tested before the cast: where unsigned long has 64 bits, 0x100000000 would otherwise narrow
    // to layer 0.
    if (layer > 3)
        return;
    ForEachNamed(name, [&](CZelVSubdivisionInfo* s) {
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            s->GetPartition(p)->TextureTransform(matrix, ZELDWORD(layer));
    });
}

void CZelVModel::SetTextureMatrix(const char* name, const float matrix[16], unsigned long layer)
{
    if (layer > 3)
        return;
    ForEachNamed(name, [&](CZelVSubdivisionInfo* s) {
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            s->GetPartition(p)->SetTextureMatrix(matrix, ZELDWORD(layer));
    });
}

const float* CZelVModel::GetTextureMatrix(const char* name, unsigned long layer) const
{
    const CZelVSubdivisionInfo* s = GetSubdivision(name);
    if (s == nullptr || s->GetPartitionCount() == 0)
        return nullptr;
    // The first partition answers for the whole part, since SetTextureMatrix hands every partition
    // the same matrix. A layer too big for 32 bits is passed as 4, still out of range, instead of
    // wrapping round to a valid one.
    return s->GetPartition(0)->GetTextureMatrix(ZELDWORD(layer > 0xFFFFFFFFul ? 4 : layer));
}

void CZelVModel::SetAnimationFrame(const char* name, float frame, int recomputePlanes)
{
    // An installed callback replaces the built-in animation entirely and receives the name as
    // given, null included.
    if (m_pfnSetAnimationFrame != nullptr)
    {
        m_pfnSetAnimationFrame(this, name, frame, recomputePlanes != 0);
        return;
    }
    ForEachNamed(name, [&](CZelVSubdivisionInfo* s) { s->SetAnimationFrame(frame, recomputePlanes); });
}

void CZelVModel::GetAnimationFrameRange(float& minimum, float& maximum)
{
    if (m_pfnGetFrameRange != nullptr)
    {
        m_pfnGetFrameRange(this, minimum, maximum);
        return;
    }
    // Starting from 0 means the built-in range always contains frame 0: a single part running from
    // 5 to 20 reports 0 to 20.
    minimum = maximum = 0;
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        const float low = s->GetMinAnimationFrame();
        const float high = s->GetMaxAnimationFrame();
        if (low < minimum)
            minimum = low;
        if (high > maximum)
            maximum = high;
    }
}

void CZelVModel::EnsureActiveVertexLists()
{
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        // An identity transform sends each partition through its Transform without moving
        // anything, so planes need no recomputing, and the bounds and octree steps of the model's
        // Transform are left out.
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            s->GetPartition(p)->Transform(kIdentity, kIdentity, 0);
    }
}
