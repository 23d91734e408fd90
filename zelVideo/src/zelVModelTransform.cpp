// Placing and animating a model's parts by subdivision name.
#include <cmath>
#include <cstring>

#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool Matches(const CZelVSubdivisionInfo* subdivision, const char* name)
{
    return name == nullptr || std::strcmp(subdivision->GetName(), name) == 0;
}

} // namespace

int CZelVModel::ComputeNormalMatrix(const float m[16], float n[16])
{
    // The general 4 × 4 inverse by cofactors, in double so that near-singular scales keep their
    // precision; its transpose is written straight into n.
    double a[16];
    for (int i = 0; i < 16; ++i)
        a[i] = m[i];
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (!std::isfinite(det) || det == 0.0)
    {
        // A flattening matrix has no inverse: the normals keep their directions rather than
        // becoming NaN.
        std::memcpy(n, kIdentity, sizeof kIdentity);
        return 0;
    }
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            n[4 * col + row] = float(inv[4 * row + col] / det);
    n[3] = n[7] = n[11] = 0;
    n[12] = n[13] = n[14] = 0;
    return 1;
}

void CZelVModel::Transform(const char* name, const float matrix[16], int recomputePlanes)
{
    float normalMatrix[16];
    ComputeNormalMatrix(matrix, normalMatrix);
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        if (!Matches(s, name))
            continue;
        // The partitions directly: the subdivision's own SetMatrix would refuse when original
        // vertices are off.
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            s->GetPartition(p)->Transform(matrix, normalMatrix, recomputePlanes);
        s->InvalidateBounds();
        if (HasOctree() && s->IsInOctree())
            DisplaceOctreeSubdivision(s);
    }
}

void CZelVModel::SetMatrix(const char* name, const float matrix[16], int recomputePlanes)
{
    float normalMatrix[16];
    ComputeNormalMatrix(matrix, normalMatrix);
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        if (Matches(s, name))
            s->SetMatrix(matrix, normalMatrix, recomputePlanes);
    }
}

const float* CZelVModel::GetMatrix(const char* name) const
{
    const CZelVSubdivisionInfo* s = GetSubdivision(name);
    return s != nullptr ? s->GetMatrix() : nullptr;
}

void CZelVModel::TextureTransform(const char* name, const float matrix[16], unsigned long layer)
{
    if (layer > 3)
        return;
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        if (!Matches(s, name))
            continue;
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            s->GetPartition(p)->TextureTransform(matrix, ZELDWORD(layer));
    }
}

void CZelVModel::SetTextureMatrix(const char* name, const float matrix[16], unsigned long layer)
{
    if (layer > 3)
        return;
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        if (!Matches(s, name))
            continue;
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            s->GetPartition(p)->SetTextureMatrix(matrix, ZELDWORD(layer));
    }
}

const float* CZelVModel::GetTextureMatrix(const char* name, unsigned long layer) const
{
    const CZelVSubdivisionInfo* s = GetSubdivision(name);
    if (s == nullptr || s->GetPartitionCount() == 0)
        return nullptr;
    return s->GetPartition(0)->GetTextureMatrix(ZELDWORD(layer > 0xFFFFFFFFul ? 4 : layer));
}

void CZelVModel::SetAnimationFrame(const char* name, float frame, int recomputePlanes)
{
    if (m_pfnSetAnimationFrame != nullptr)
    {
        m_pfnSetAnimationFrame(this, name, frame, recomputePlanes != 0);
        return;
    }
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        if (Matches(s, name))
            s->SetAnimationFrame(frame, recomputePlanes);
    }
}

void CZelVModel::GetAnimationFrameRange(float& minimum, float& maximum)
{
    if (m_pfnGetFrameRange != nullptr)
    {
        m_pfnGetFrameRange(this, minimum, maximum);
        return;
    }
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
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            s->GetPartition(p)->Transform(kIdentity, kIdentity, 0);
    }
}
