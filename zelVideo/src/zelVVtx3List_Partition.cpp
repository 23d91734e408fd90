#include "zelVVtx3List_Partition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zelCRC32.h"
#include "zelMath.h"
#include "zelMemory.h"
#include "zelVFace.h"
#include "zelVGeometryArrays.h"
#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTexture.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_AnimInfo.h"
#include "zelVVtx3List_PartitionVertices.h"
#include "zelVVtxBufferLock.h"

using zelVideoGeometry::AllocateZeroed;
using zelVideoGeometry::Duplicate;

namespace
{

// The product that applies first, then second (first × second is second applied first).
void Then(const float* first, const float* second, float* out)
{
    MatrixMultiply(first, second, out);
}

// The point through the matrix, divided by w; zero where w is 0.
VTriple TransformPoint(const float* m, const VTriple& p)
{
    VTriple out;
    TransformPoints(&p, &out, m, 1);
    return out;
}

// A direction through the matrix's linear part: normals and tangents are not moved by a
// translation.
VTriple TransformDirection(const float* m, const VTriple& v)
{
    return VTriple{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// A zero vector stays zero rather than turning into a non-number: the squared length is kept
// within the finite positive floats. Every partition's normals go through here each time it
// moves, so it is written without branches, for the loops over them to vectorise.
inline VTriple Normalised(const VTriple& v)
{
    const float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    const float bounded =
        std::min(std::max(lengthSquared, std::numeric_limits<float>::min()), std::numeric_limits<float>::max());
    const float scale = 1.0f / std::sqrt(bounded);
    return VTriple{v.x * scale, v.y * scale, v.z * scale};
}

#if defined(__SSE2__)
// Points source[0..count / 4 * 4) through the matrix, four at a time, each coordinate with the
// same products and sums in the same order as TransformPoints (and, with divide, the same
// division by w and zero where w is 0), so every bit is the same; only the points are shuffled
// into lanes. Returns how many points were done.
ZELDWORD TransformFourAtATime(const float* m, const VTriple* source, VTriple* target, ZELDWORD count, bool divide)
{
    const __m128 row[4][4] = {
        {_mm_set1_ps(m[0]), _mm_set1_ps(m[4]), _mm_set1_ps(m[8]), _mm_set1_ps(m[12])},
        {_mm_set1_ps(m[1]), _mm_set1_ps(m[5]), _mm_set1_ps(m[9]), _mm_set1_ps(m[13])},
        {_mm_set1_ps(m[2]), _mm_set1_ps(m[6]), _mm_set1_ps(m[10]), _mm_set1_ps(m[14])},
        {_mm_set1_ps(m[3]), _mm_set1_ps(m[7]), _mm_set1_ps(m[11]), _mm_set1_ps(m[15])},
    };
    const auto place = [](const __m128(&r)[4], __m128 x, __m128 y, __m128 z) {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, r[0]), _mm_mul_ps(y, r[1])), _mm_mul_ps(z, r[2])), r[3]);
    };
    ZELDWORD i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const float* in = &source[i].x;
        // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3.
        const __m128 a = _mm_loadu_ps(in);
        const __m128 b = _mm_loadu_ps(in + 4);
        const __m128 c = _mm_loadu_ps(in + 8);
        const __m128 x = _mm_shuffle_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 0, 3, 0)),
                                        _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
        const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 0, 1)),
                                        _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                        _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
        __m128 px = place(row[0], x, y, z);
        __m128 py = place(row[1], x, y, z);
        __m128 pz = place(row[2], x, y, z);
        if (divide)
        {
            const __m128 w = place(row[3], x, y, z);
            const __m128 zero = _mm_cmpeq_ps(w, _mm_setzero_ps());
            px = _mm_andnot_ps(zero, _mm_div_ps(px, w));
            py = _mm_andnot_ps(zero, _mm_div_ps(py, w));
            pz = _mm_andnot_ps(zero, _mm_div_ps(pz, w));
        }
        float* out = &target[i].x;
        _mm_storeu_ps(out, _mm_shuffle_ps(_mm_shuffle_ps(px, py, _MM_SHUFFLE(0, 0, 0, 0)),
                                          _mm_shuffle_ps(pz, px, _MM_SHUFFLE(1, 1, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(out + 4,
                      _mm_shuffle_ps(_mm_shuffle_ps(py, pz, _MM_SHUFFLE(1, 1, 1, 1)),
                                     _mm_shuffle_ps(px, py, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(out + 8,
                      _mm_shuffle_ps(_mm_shuffle_ps(pz, px, _MM_SHUFFLE(3, 3, 2, 2)),
                                     _mm_shuffle_ps(py, pz, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
    }
    return i;
}
#endif

// Points through the matrix with the division by w. A matrix whose last row is (0, 0, 0, 1)
// gives w = 1 exactly, so the division changes nothing and is left out. Every moving partition's
// positions go through here each time it moves.
void TransformPositions(const float* matrix, const VTriple* source, VTriple* target, ZELDWORD count)
{
    float m[16];
    std::memcpy(m, matrix, sizeof(m));
    const bool divide = m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f;
    ZELDWORD done = 0;
#if defined(__SSE2__)
    done = TransformFourAtATime(m, source, target, count, divide);
#endif
    if (divide)
    {
        TransformPoints(source + done, target + done, m, count - done);
        return;
    }
    for (ZELDWORD i = done; i < count; ++i)
    {
        const VTriple p = source[i];
        target[i] = VTriple{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
    }
}

// Directions through the matrix's linear part, made unit length; target and source do not
// overlap. Every partition's normals go through here each time it moves: the square roots and
// divisions of a run of directions are done four at a time, with the same results as one by one.
void TransformDirections(const float* matrix, const VTriple* source, VTriple* target, ZELDWORD count)
{
    float m[16];
    std::memcpy(m, matrix, sizeof(m));
    constexpr ZELDWORD kRun = 64;
    alignas(16) float scale[kRun];
    for (ZELDWORD done = 0; done < count; done += kRun)
    {
        const ZELDWORD n = count - done < kRun ? count - done : kRun;
        for (ZELDWORD i = 0; i < n; ++i)
        {
            const VTriple d = TransformDirection(m, source[done + i]);
            target[done + i] = d;
            // A zero direction stays zero: the squared length is kept within the finite floats.
            scale[i] = std::min(std::max(d.x * d.x + d.y * d.y + d.z * d.z, std::numeric_limits<float>::min()),
                                std::numeric_limits<float>::max());
        }
        ZELDWORD i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4)
            _mm_store_ps(scale + i, _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(_mm_load_ps(scale + i))));
#endif
        for (; i < n; ++i)
            scale[i] = 1.0f / std::sqrt(scale[i]);
        for (i = 0; i < n; ++i)
        {
            VTriple& d = target[done + i];
            d = VTriple{d.x * scale[i], d.y * scale[i], d.z * scale[i]};
        }
    }
}

} // namespace

CZelVVtx3List_Partition::CZelVVtx3List_Partition(CZelVSubdivisionInfo* subdivision, CZelVVtx3List* list, ZELDWORD start,
                                                 ZELDWORD end, ZELDWORD originalCount, const VTriple* originalPositions,
                                                 const VTriple* originalNormals)
    : m_nID(subdivision != nullptr ? subdivision->GetNewPartitionID() : 1), m_pSubdivision(subdivision),
      m_pList(nullptr), m_nStart(start), m_nEnd(end), m_bVisible(1), m_bAllowRayCollisions(1), m_pLightMap(nullptr),
      m_pLightMapCoords(nullptr), m_nLightMapCoordCount(0), m_nSelfIlluminate(0), m_bOwnsOriginals(1),
      m_pOriginalPositions(nullptr), m_pOriginalNormals(nullptr), m_nOriginalCount(0), m_pOriginalTangents(nullptr),
      m_nOriginalTangentCount(0), m_nUseShadowCapY(0), m_fShadowCapY(0.0f)
{
    MatrixIdentity(m_TrackMatrix);
    MatrixIdentity(m_Matrix);
    MatrixIdentity(m_NormalMatrix);
    for (float* m : m_TextureMatrices)
        MatrixIdentity(m);
    if (start == 0 && end == 0 && list != nullptr)
        m_nEnd = list->GetIdxCount() != 0 ? list->GetIdxCount() : list->GetVtxCount();
    SetVtx3List(list);
    if (originalCount != 0)
    {
        m_pOriginalPositions = Duplicate(originalPositions, originalCount);
        m_pOriginalNormals = Duplicate(originalNormals, originalCount);
        if (m_pOriginalPositions != nullptr || m_pOriginalNormals != nullptr)
            m_nOriginalCount = originalCount;
    }
}

CZelVVtx3List_Partition::~CZelVVtx3List_Partition()
{
    // The list outlives the partition: it gets what the last move owes it.
    ResolvePendingDirections();
    ReleaseFaces();
    ClearLightMap();
    FreeOriginalTangents();
    ClearOriginalLists();
    // The list must not keep a pointer to a partition that is gone.
    if (m_pList != nullptr)
        m_pList->RemovePartitionDependency(this);
}

void CZelVVtx3List_Partition::SetVtx3List(CZelVVtx3List* list)
{
    ResolvePendingDirections();
    if (list == m_pList)
        return;
    if (m_pList != nullptr)
        m_pList->RemovePartitionDependency(this);
    m_pList = list;
    m_Placement.valid = false;
    if (list != nullptr)
        list->AddPartitionDependency(this);
}

const float* CZelVVtx3List_Partition::GetTextureMatrix(ZELDWORD layer) const
{
    return layer < kTextureLayers ? m_TextureMatrices[layer] : nullptr;
}

void CZelVVtx3List_Partition::SetTextureMatrix(const float* matrix, ZELDWORD layer)
{
    if (matrix != nullptr && layer < kTextureLayers)
        MatrixCopy(m_TextureMatrices[layer], matrix);
}

void CZelVVtx3List_Partition::TextureTransform(const float* matrix, ZELDWORD layer)
{
    if (matrix == nullptr || layer >= kTextureLayers)
        return;
    float product[16];
    Then(m_TextureMatrices[layer], matrix, product);
    MatrixCopy(m_TextureMatrices[layer], product);
}

void CZelVVtx3List_Partition::SetLightMap(CZelVTexture* lightMap)
{
    if (lightMap != nullptr)
        lightMap->AddRef();
    if (m_pLightMap != nullptr)
        m_pLightMap->Release();
    m_pLightMap = lightMap;
}

int CZelVVtx3List_Partition::SetLightMapCoords(const VDouble* coords, ZELDWORD count)
{
    VDouble* copy = nullptr;
    if (coords != nullptr && count != 0)
    {
        copy = Duplicate(coords, count);
        if (copy == nullptr)
            return 0;
    }
    zelFree(m_pLightMapCoords);
    m_pLightMapCoords = copy;
    m_nLightMapCoordCount = copy != nullptr ? count : 0;
    return 1;
}

void CZelVVtx3List_Partition::ClearLightMap()
{
    if (m_pLightMap != nullptr)
        m_pLightMap->Release();
    m_pLightMap = nullptr;
    zelFree(m_pLightMapCoords);
    m_pLightMapCoords = nullptr;
    m_nLightMapCoordCount = 0;
}

int CZelVVtx3List_Partition::SetOriginalLists(ZELDWORD count, const VTriple* positions, const VTriple* normals)
{
    ResolvePendingDirections();
    VTriple* newPositions = nullptr;
    VTriple* newNormals = nullptr;
    if (count != 0)
    {
        newPositions = Duplicate(positions, count);
        newNormals = Duplicate(normals, count);
        if ((positions != nullptr && newPositions == nullptr) || (normals != nullptr && newNormals == nullptr))
        {
            zelFree(newPositions);
            zelFree(newNormals);
            return 0;
        }
    }
    ClearOriginalLists();
    m_pOriginalPositions = newPositions;
    m_pOriginalNormals = newNormals;
    m_nOriginalCount = (newPositions != nullptr || newNormals != nullptr) ? count : 0;
    m_bOwnsOriginals = 1;
    // Tangents built for the old originals no longer match them.
    if (m_nOriginalTangentCount != m_nOriginalCount)
        FreeOriginalTangents();
    return 1;
}

void CZelVVtx3List_Partition::ClearOriginalLists()
{
    ResolvePendingDirections();
    if (m_bOwnsOriginals)
    {
        zelFree(m_pOriginalPositions);
        zelFree(m_pOriginalNormals);
    }
    // Shared arrays belong to the partition that made them: only the pointers go.
    m_pOriginalPositions = nullptr;
    m_pOriginalNormals = nullptr;
    m_nOriginalCount = 0;
    m_bOwnsOriginals = 1;
}

void CZelVVtx3List_Partition::FreeOriginalTangents()
{
    ResolvePendingDirections();
    zelFree(m_pOriginalTangents);
    m_pOriginalTangents = nullptr;
    m_nOriginalTangentCount = 0;
}

int CZelVVtx3List_Partition::ReadOriginalsFromList(VTriple*& positions, VTriple*& normals, ZELDWORD& count) const
{
    positions = nullptr;
    normals = nullptr;
    count = 0;
    // A read view changes nothing of the partition: it only reads the range and the originals.
    CZelVVtx3List_PartitionVertices view(const_cast<CZelVVtx3List_Partition*>(this), CZelVVertexBuffer::kLockRead);
    const ZELDWORD viewCount = view.GetCount();
    if (viewCount == 0 || view.GetPositions() == nullptr)
        return 0;
    positions = AllocateZeroed<VTriple>(viewCount);
    if (positions == nullptr)
        return 0;
    float inverse[16];
    MatrixInverse(m_Matrix, inverse);
    for (ZELDWORD i = 0; i < viewCount; ++i)
        positions[i] = TransformPoint(inverse, view.GetPositions()[i]);
    if (view.GetNormals() != nullptr)
    {
        normals = AllocateZeroed<VTriple>(viewCount);
        if (normals != nullptr)
        {
            float normalInverse[16];
            MatrixInverse(m_NormalMatrix, normalInverse);
            for (ZELDWORD i = 0; i < viewCount; ++i)
                normals[i] = TransformDirection(normalInverse, view.GetNormals()[i]);
        }
    }
    count = viewCount;
    return 1;
}

void CZelVVtx3List_Partition::EnsureOriginalLists()
{
    if (m_pSubdivision != nullptr && !m_pSubdivision->GetUseOriginalPartitionVertices())
        return;
    if (m_nOriginalCount != 0 || m_pList == nullptr)
        return;
    VTriple* positions = nullptr;
    VTriple* normals = nullptr;
    ZELDWORD count = 0;
    if (!ReadOriginalsFromList(positions, normals, count))
        return;
    if (!m_bOwnsOriginals)
        ClearOriginalLists();
    m_pOriginalPositions = positions;
    m_pOriginalNormals = normals;
    m_nOriginalCount = count;
    m_bOwnsOriginals = 1;
    if (m_pSubdivision != nullptr)
        m_pSubdivision->InvalidateIdentityBounds();
}

int CZelVVtx3List_Partition::s_bEagerFaceWork = 0;

void CZelVVtx3List_Partition::SetEagerFaceWork(int eager)
{
    s_bEagerFaceWork = eager;
}

void CZelVVtx3List_Partition::SetMatrix(const float* matrix, const float* normalMatrix, int recompute)
{
    // Moving partitions is the per-frame path: most already hold their originals.
    if (m_nOriginalCount == 0)
        EnsureOriginalLists();
    // Planes still owed are computed from the vertices as they stand before this move overwrites
    // them, unless this move recomputes them anyway.
    if (m_pList != nullptr)
        m_pList->PrepareVertexWrite(this);
    if (!recompute)
        ResolveStaleFacePlanes();
    const bool eager = recompute && s_bEagerFaceWork;
    // Normals and tangents wait for their first reader on a heap list, whose readers all ask the
    // heap for them.
    const bool owedDirections = !s_bEagerFaceWork && m_pList != nullptr && m_pList->GetVertexHeap() != nullptr;
    {
        CZelVVtx3List_PartitionVertices view(this, CZelVVertexBuffer::kLockWrite,
                                             CZelVVtx3List_PartitionVertices::SMoving{});
        const ZELDWORD count = view.GetCount();
        if (matrix != nullptr)
            MatrixCopy(m_Matrix, matrix);
        const bool normalsKept = m_pOriginalNormals != nullptr && view.GetNormals() != nullptr;
        if (normalMatrix != nullptr && normalsKept)
            MatrixCopy(m_NormalMatrix, normalMatrix);

        if (matrix != nullptr)
        {
            float world[16];
            Then(m_TrackMatrix, m_Matrix, world);
            const bool placed = view.GetPositions() != nullptr && view.GetOriginalPositions() != nullptr;
            if (placed)
                TransformPositions(world, view.GetOriginalPositions(), view.GetPositions(), count);
            // The face reach holds for positions written from the originals whose planes follow
            // them, on a heap list, which nobody writes without a lock.
            m_Placement.valid = placed && recompute && m_pList->GetVertexHeap() != nullptr;
            MatrixCopy(m_Placement.world, world);
            m_Placement.list = m_pList;
            m_Placement.start = m_nStart;
            m_Placement.end = m_nEnd;
        }
        if (normalMatrix != nullptr)
        {
            // Someone else's lock may be a reader that asked the heap for the arrays already.
            if (owedDirections && view.HasVertexLock())
                m_pList->GetVertexHeap()->DeferDirections(this);
            else
            {
                if (m_pDirectionsHeap != nullptr)
                    m_pDirectionsHeap->CancelDeferredDirections(this);
                TransformStoredDirections(view);
            }
        }
        // Another holder's write lock would refuse the planes' read locks later: they are
        // computed now, through the vertices this view holds.
        if (recompute && !eager && m_pList != nullptr && m_pList->GetVertexHeap() != nullptr && !view.HasVertexLock())
        {
            CZelVFace::CalculatePlanes(m_Faces, this, m_pList->GetBufferVertices(), m_pList->GetVtxCount());
            m_bFacePlanesStale = 0;
            return;
        }
    }
    if (eager)
    {
        CZelVFace::CalculatePlanes(m_Faces);
        m_bFacePlanesStale = 0;
    }
    else if (recompute)
    {
        // A partition turning every frame with nobody reading its planes marks them once.
        if (m_bFacesAllMarked)
            CZelVFace::MarkTouchedPlanesStale(m_TouchedFaces);
        else
        {
            m_bFacesAllMarked = CZelVFace::MarkPlanesStale(m_Faces, this);
            m_TouchedFaces.Clear();
        }
        m_bFacePlanesStale = m_Faces.GetSize() != 0 ? 1 : 0;
    }
}

void CZelVVtx3List_Partition::TransformStoredDirections(const CZelVVtx3List_PartitionVertices& view)
{
    const ZELDWORD count = view.GetCount();
    if (view.GetNormals() != nullptr && view.GetOriginalNormals() != nullptr)
        TransformDirections(m_NormalMatrix, view.GetOriginalNormals(), view.GetNormals(), count);
    if (m_pOriginalTangents != nullptr && view.GetTangents() != nullptr && count == m_nOriginalTangentCount)
        TransformDirections(m_NormalMatrix, m_pOriginalTangents, view.GetTangents(), count);
}

void CZelVVtx3List_Partition::WritePendingDirections()
{
    if (m_pDirectionsHeap != nullptr)
        m_pDirectionsHeap->CancelDeferredDirections(this);
    WriteDeferredDirections();
}

void CZelVVtx3List_Partition::WriteDeferredDirections()
{
    // No lock is taken: this runs on the way to a reader, who may hold one, and the arrays do
    // not move while anyone does. The view asks for the arrays as stored.
    constexpr int kNoLock = 0;
    CZelVVtx3List_PartitionVertices view(this, kNoLock, CZelVVtx3List_PartitionVertices::SMoving{});
    TransformStoredDirections(view);
}

void CZelVVtx3List_Partition::ResolveStaleFacePlanes()
{
    if (!m_bFacePlanesStale)
        return;
    CZelVFace::ResolveStalePlanes(m_Faces);
    m_bFacePlanesStale = 0;
}

void CZelVVtx3List_Partition::PrepareForVertexWrite()
{
    ResolvePendingDirections();
    ResolveStaleFacePlanes();
    m_Placement.valid = false;
}

void CZelVVtx3List_Partition::Transform(const float* matrix, const float* normalMatrix, int recompute)
{
    float newMatrix[16];
    float newNormalMatrix[16];
    if (matrix != nullptr)
        Then(m_Matrix, matrix, newMatrix);
    if (normalMatrix != nullptr)
        Then(m_NormalMatrix, normalMatrix, newNormalMatrix);
    SetMatrix(matrix != nullptr ? newMatrix : nullptr, normalMatrix != nullptr ? newNormalMatrix : nullptr, recompute);
}

void CZelVVtx3List_Partition::SetAnimationFrame(float frame, int recompute)
{
    if (m_pSubdivision != nullptr && m_pSubdivision->GetAnimationInfo() != nullptr)
        m_pSubdivision->GetAnimationInfo()->GetTrackMatrix(frame, m_TrackMatrix);
    float identity[16];
    MatrixIdentity(identity);
    Transform(identity, identity, recompute);
}

float CZelVVtx3List_Partition::GetAnimationFrame() const
{
    return m_pSubdivision != nullptr ? m_pSubdivision->GetAnimationFrame() : 0.0f;
}

void CZelVVtx3List_Partition::EnsureTangentVectors()
{
    if (m_pOriginalTangents != nullptr || m_pList == nullptr || m_pList->GetIdxCount() == 0)
        return;
    EnsureOriginalLists();
    {
        CZelVVtx3List_PartitionVertices view(this, CZelVVertexBuffer::kLockRead);
        const ZELDWORD count = view.GetCount();
        const VTriple* originals = view.GetOriginalPositions();
        if (count == 0 || originals == nullptr || view.GetIndices() == nullptr)
            return;
        VTriple* tangents = AllocateZeroed<VTriple>(count);
        if (tangents == nullptr)
            return;
        const ZELWORD* indices = view.GetIndices();
        const ZELWORD base = view.GetIndexValueBase();
        const ZELDWORD first = view.GetFirst();
        // The view has checked that every index of the range lies in [first, first + count).
        for (ZELDWORD i = m_nStart; i + 3 <= m_nEnd; i += 3)
        {
            ZELDWORD corner[3];
            for (int k = 0; k < 3; ++k)
                corner[k] = static_cast<ZELWORD>(indices[i + k] - base) - first;
            VTriple d{originals[corner[1]].x - originals[corner[0]].x, originals[corner[1]].y - originals[corner[0]].y,
                      originals[corner[1]].z - originals[corner[0]].z};
            d = Normalised(d);
            for (int k = 0; k < 3; ++k)
            {
                tangents[corner[k]].x += d.x;
                tangents[corner[k]].y += d.y;
                tangents[corner[k]].z += d.z;
            }
        }
        for (ZELDWORD i = 0; i < count; ++i)
            tangents[i] = Normalised(tangents[i]);
        m_pOriginalTangents = tangents;
        m_nOriginalTangentCount = count;
    }
    SetMatrix(m_Matrix, m_NormalMatrix, 0);
}

void CZelVVtx3List_Partition::GetChecksum(ZELDWORD& running)
{
    EnsureOriginalLists();
    zelCalcDWordChecksum32(m_nOriginalCount, running);
    if (m_pOriginalPositions != nullptr)
        zelCalcBlockChecksum32(m_pOriginalPositions, m_nOriginalCount * ZELDWORD(sizeof(VTriple)), running);
    if (m_pOriginalNormals != nullptr)
        zelCalcBlockChecksum32(m_pOriginalNormals, m_nOriginalCount * ZELDWORD(sizeof(VTriple)), running);
    zelCalcBlockChecksum32(m_Matrix, ZELDWORD(sizeof(m_Matrix)), running);
}

void CZelVVtx3List_Partition::ChangeState(CZelVStateNode* state)
{
    if (state == nullptr || m_pList == nullptr)
        return;
    CZelVStateNode* old = m_pList->GetStateNode();
    if (state == old || (old != nullptr && old->Compare(state) == 0))
        return;
    CZelVModel* model = m_pSubdivision != nullptr ? m_pSubdivision->GetModel() : nullptr;
    if (model == nullptr && old != nullptr)
        model = old->GetModel();
    if (model == nullptr)
        return;
    // A list that other partitions draw from stays in its state with them: split halves share
    // one list, and only this partition is to change.
    if (IsListShared() && !TakeOwnList())
        return;
    CZelVStateNode* target = model->FindMatchingState(state);
    if (target == nullptr)
    {
        target = new CZelVStateNode(state, 0);
        model->AddState(target);
    }
    // Removing the list from its node may release this partition's last holder.
    AddRef();
    CZelVVtx3List* list = m_pList;
    const char* name = m_pSubdivision != nullptr ? m_pSubdivision->GetName() : nullptr;
    if (old != nullptr)
        old->RemoveVertexList(list, this);
    target->AddVertexList(list, this, name);
    Release();
}

ZELDWORD CZelVVtx3List_Partition::GetViewFirst() const
{
    CZelVVtx3List_PartitionVertices view(const_cast<CZelVVtx3List_Partition*>(this), CZelVVertexBuffer::kLockRead);
    return view.GetCount() != 0 ? view.GetFirst() : kNoVertex;
}

void CZelVVtx3List_Partition::TakeLightMapOf(const CZelVVtx3List_Partition& source, ZELDWORD sourceFirst)
{
    if (source.m_pLightMap == nullptr || source.m_pLightMapCoords == nullptr || sourceFirst == kNoVertex)
        return;
    ZELDWORD first = 0;
    ZELDWORD count = 0;
    {
        CZelVVtx3List_PartitionVertices view(this, CZelVVertexBuffer::kLockRead);
        first = view.GetFirst();
        count = view.GetCount();
    }
    // The source's coordinates count from its first vertex; this range's vertices lie among them.
    if (count == 0 || first < sourceFirst || std::uint64_t(first - sourceFirst) + count > source.m_nLightMapCoordCount)
        return;
    if (SetLightMapCoords(source.m_pLightMapCoords + (first - sourceFirst), count))
        SetLightMap(source.m_pLightMap);
}

int CZelVVtx3List_Partition::IsListShared() const
{
    // A list of plain arrays is a shared mesh whose owner writes into them (the level's domino
    // model): its partitions change state together.
    if (m_pList == nullptr || m_pList->GetVertexHeap() == nullptr)
        return 0;
    for (ZELDWORD i = 0; i < m_pList->GetRelatedPartitionCount(); ++i)
        if (m_pList->GetRelatedPartition(i) != this)
            return 1;
    return 0;
}

namespace
{
// The vertices a partition's range uses and, for an indexed range, its corners numbered from the
// first of them: what a list of the partition's own holds.
struct OwnGeometry
{
    std::vector<VTriple> positions;
    std::vector<VTriple> normals;
    std::vector<VDouble> texCoords;
    std::vector<ZELWORD> indices;
};

// A new list on the old one's heap holding the geometry; null when the heap refuses a block.
CZelVVtx3List* MakeOwnList(const CZelVVtx3List& old, const OwnGeometry& own)
{
    auto* list = new CZelVVtx3List(old.GetVertexHeap());
    list->SetMeshType(old.GetMeshType());
    bool made =
        list->LoadVertices(own.positions.data(), own.normals.empty() ? nullptr : own.normals.data(),
                           own.texCoords.empty() ? nullptr : own.texCoords.data(), ZELDWORD(own.positions.size())) != 0;
    if (made && !own.indices.empty())
    {
        std::vector<ZELWORD> stored(own.indices);
        const ZELWORD base = list->GetIndexValueBase();
        for (ZELWORD& value : stored)
            value = ZELWORD(value + base);
        made = list->LoadIndices(stored.data(), ZELDWORD(stored.size())) != 0;
    }
    if (made)
        return list;
    list->Release();
    return nullptr;
}
} // namespace

int CZelVVtx3List_Partition::TakeOwnList()
{
    CZelVVtx3List* old = m_pList;
    if (old == nullptr)
        return 0;
    OwnGeometry own;
    {
        CZelVVtx3List_PartitionVertices view(this, CZelVVertexBuffer::kLockRead);
        const ZELDWORD count = view.GetCount();
        if (count == 0 || view.GetPositions() == nullptr)
            return 0;
        own.positions.assign(view.GetPositions(), view.GetPositions() + count);
        if (view.GetNormals() != nullptr)
            own.normals.assign(view.GetNormals(), view.GetNormals() + count);
        if (view.GetTexCoords() != nullptr)
            own.texCoords.assign(view.GetTexCoords(), view.GetTexCoords() + count);
        // The view has checked that every corner of the range lies within its vertices.
        if (view.GetIndexCount() > 0 && view.GetIndices() != nullptr)
            for (ZELDWORD j = m_nStart; j < m_nEnd; ++j)
                own.indices.push_back(
                    ZELWORD(ZELWORD(view.GetIndices()[j] - view.GetIndexValueBase()) - view.GetFirst()));
    }
    CZelVVtx3List* list = MakeOwnList(*old, own);
    if (list == nullptr)
        return 0;
    // The faces name corners of the old list; they are built again when wanted.
    ClearFaceList();
    // The new list starts at the range's first vertex, from which the originals, tangents and
    // light-map coordinates count already.
    if (old->GetStateNode() != nullptr)
        old->GetStateNode()->AddVertexList(list);
    SetVtx3List(list);
    m_nStart = 0;
    m_nEnd = own.indices.empty() ? ZELDWORD(own.positions.size()) : ZELDWORD(own.indices.size());
    SetMatrix(m_Matrix, m_NormalMatrix, 0);
    return 1;
}

void CZelVVtx3List_Partition::RemoveTriangle(ZELDWORD position)
{
    if (position < m_nStart || position >= m_nEnd || m_nEnd - m_nStart <= 2)
        return;
    // The triangle holding the position; a range that ends inside it has nothing to remove.
    const ZELDWORD triangle = m_nStart + (position - m_nStart) / 3 * 3;
    if (triangle + 3 > m_nEnd)
        return;
    ClearFaceList();
    {
        CZelVVtx3List_PartitionVertices view(this, CZelVVertexBuffer::kLockRead | CZelVVertexBuffer::kLockWrite);
        const ZELDWORD last = m_nEnd - 3;
        if (triangle < last && m_pList != nullptr)
        {
            if (view.GetIndexCount() > 0)
            {
                // The view has checked the range against the index array.
                ZELWORD* indices = view.GetIndices();
                if (indices == nullptr)
                    return;
                for (int k = 0; k < 3; ++k)
                    indices[triangle + k] = indices[last + k];
            }
            else
            {
                if (view.GetCount() == 0)
                    return;
                for (int k = 0; k < 3; ++k)
                {
                    const ZELDWORD to = triangle + k;
                    const ZELDWORD from = last + k;
                    if (view.GetListPositions() != nullptr)
                        view.GetListPositions()[to] = view.GetListPositions()[from];
                    if (view.GetListNormals() != nullptr)
                        view.GetListNormals()[to] = view.GetListNormals()[from];
                    if (view.GetListTexCoords() != nullptr)
                        view.GetListTexCoords()[to] = view.GetListTexCoords()[from];
                    const ZELDWORD oTo = to - m_nStart;
                    const ZELDWORD oFrom = from - m_nStart;
                    if (view.GetOriginalPositions() != nullptr)
                        view.GetOriginalPositions()[oTo] = view.GetOriginalPositions()[oFrom];
                    if (view.GetOriginalNormals() != nullptr)
                        view.GetOriginalNormals()[oTo] = view.GetOriginalNormals()[oFrom];
                    if (m_pOriginalTangents != nullptr && oFrom < m_nOriginalTangentCount)
                        m_pOriginalTangents[oTo] = m_pOriginalTangents[oFrom];
                    if (m_pLightMapCoords != nullptr && oFrom < m_nLightMapCoordCount)
                        m_pLightMapCoords[oTo] = m_pLightMapCoords[oFrom];
                }
            }
        }
    }
    m_nEnd -= 3;
}

CZelVVtx3List_Partition* CZelVVtx3List_Partition::Split(ZELDWORD position, int rebuildOriginals)
{
    if (position < m_nStart || position >= m_nEnd)
        return nullptr;
    if (m_pSubdivision != nullptr && m_pSubdivision->GetAnimationInfo() != nullptr)
        return nullptr;
    ResolvePendingDirections();
    EnsureOriginalLists();
    CZelVVtx3List_Partition* split =
        new CZelVVtx3List_Partition(m_pSubdivision, m_pList, position, m_nEnd, 0, nullptr, nullptr);
    MatrixCopy(split->m_TrackMatrix, m_TrackMatrix);
    MatrixCopy(split->m_Matrix, m_Matrix);
    MatrixCopy(split->m_NormalMatrix, m_NormalMatrix);
    for (ZELDWORD layer = 0; layer < kTextureLayers; ++layer)
        MatrixCopy(split->m_TextureMatrices[layer], m_TextureMatrices[layer]);
    const ZELDWORD firstBefore = GetViewFirst();
    split->m_bVisible = m_bVisible;
    split->m_bAllowRayCollisions = m_bAllowRayCollisions;
    split->m_nSelfIlluminate = m_nSelfIlluminate;
    for (ZELDWORD i = 0; i < m_CastGroups.GetSize(); ++i)
        split->m_CastGroups.Add(m_CastGroups[i]);
    for (ZELDWORD i = 0; i < m_CaptureGroups.GetSize(); ++i)
        split->m_CaptureGroups.Add(m_CaptureGroups[i]);
    split->TakeLightMapOf(*this, firstBefore);
    split->m_bOwnsOriginals = m_bOwnsOriginals;
    if (!m_bOwnsOriginals)
    {
        split->m_pOriginalPositions = m_pOriginalPositions;
        split->m_pOriginalNormals = m_pOriginalNormals;
        split->m_nOriginalCount = m_nOriginalCount;
    }
    else if (rebuildOriginals)
    {
        split->EnsureOriginalLists();
    }
    m_nEnd = position;
    if (m_bOwnsOriginals && rebuildOriginals)
    {
        FreeOriginalTangents();
        ClearOriginalLists();
        EnsureOriginalLists();
    }
    // The kept range may start at a later vertex than the whole did.
    TakeLightMapOf(*this, firstBefore);
    ClearFaceList();
    if (m_pSubdivision != nullptr)
    {
        // The subdivision takes its own reference; the new partition is the subdivision's.
        m_pSubdivision->AddPartition(split);
        split->Release();
    }
    return split;
}

CZelVFace* CZelVVtx3List_Partition::GetFace(ZELDWORD n) const
{
    return n < m_Faces.GetSize() ? m_Faces[n] : nullptr;
}

int CZelVVtx3List_Partition::GetFaceIndex(const CZelVFace* face) const
{
    for (ZELDWORD i = 0; i < m_Faces.GetSize(); ++i)
        if (m_Faces[i] == face)
            return static_cast<int>(i);
    return -1;
}

void CZelVVtx3List_Partition::AddFace(CZelVFace* face)
{
    if (face == nullptr)
        return;
    face->AddRef();
    m_Faces.Add(face);
    // The face's plane is as its maker gave it, not necessarily its corners'.
    FacesChanged();
    m_bFacePlanesStale = m_bFacePlanesStale || face->IsPlaneStale();
}

void CZelVVtx3List_Partition::ClearFaceList()
{
    if (m_pSubdivision != nullptr && m_pSubdivision->GetModel() != nullptr)
        m_pSubdivision->GetModel()->DisplaceOctreeSubdivision(m_pSubdivision);
    ReleaseFaces();
}

void CZelVVtx3List_Partition::ReleaseFaces()
{
    for (ZELDWORD i = 0; i < m_Faces.GetSize(); ++i)
    {
        // A holder that outlives the partition (a physics volume) would otherwise compute the
        // plane later from other vertices, or from none.
        if (m_Faces[i]->IsPlaneStale() && m_Faces[i]->GetRefCount() > 1)
            m_Faces[i]->GetPlane();
        m_Faces[i]->StopWatching(this);
        m_Faces[i]->Release();
    }
    m_Faces.ClearAndFreeHeap();
    m_bFacePlanesStale = 0;
    FacesChanged();
}

void CZelVVtx3List_Partition::FacesChanged()
{
    ++m_nFacesGeneration;
    m_bFacesAllMarked = 0;
    m_TouchedFaces.Clear();
    m_Placement.valid = false;
}

void CZelVVtx3List_Partition::EnsureFaceList(int optimise)
{
    if (m_Faces.GetSize() != 0 || m_pList == nullptr || m_nStart >= m_nEnd || m_pList->GetVtxCount() == 0)
        return;
    FacesChanged();
    if (optimise)
    {
        CZelVFace::BuildFaceArray(this, m_Faces, m_nStart, m_nEnd);
        return;
    }
    CZelVVertexBuffer* heap = m_pList->GetVertexHeap();
    CZelVVtxBufferLock lock(heap, CZelVVertexBuffer::kLockRead);
    const VTriple* positions = heap != nullptr ? m_pList->GetBufferVertices() : m_pList->GetVtxAry();
    if (positions == nullptr)
        return;
    const ZELDWORD indexCount = m_pList->GetIdxCount();
    const ZELWORD* indices = nullptr;
    ZELWORD base = 0;
    if (indexCount > 0)
    {
        indices = heap != nullptr ? m_pList->GetBufferIndices() : m_pList->GetIndices();
        base = heap != nullptr ? m_pList->GetIndexValueBase() : 0;
        if (indices == nullptr)
            return;
    }
    // A range past the list (from a damaged file) has no geometry to build from.
    const ZELDWORD limit = indexCount > 0 ? indexCount : m_pList->GetVtxCount();
    if (m_nEnd > limit)
        return;
    for (ZELDWORD i = m_nStart; i + 3 <= m_nEnd; i += 3)
    {
        ZELWORD corners[3];
        for (int k = 0; k < 3; ++k)
            corners[k] = indices != nullptr ? indices[i + k] : static_cast<ZELWORD>(i + k);
        CZelVFace* face = nullptr;
        if (heap != nullptr)
            face = new CZelVFace(this, 3, corners, base, nullptr);
        else
            face = new CZelVFace(m_pList->GetVtxCount(), m_pList->GetVtxAry(), 3, corners, 0, 0, nullptr);
        m_Faces.Add(face);
    }
}

void CZelVVtx3List_Partition::EnsureEdgeList()
{
    // A face whose corners cannot be read builds no edges: its plane is computed here too, so
    // that threads sharing the faces afterwards only read them.
    ResolveStaleFacePlanes();
    for (ZELDWORD i = 0; i < m_Faces.GetSize(); ++i)
        m_Faces[i]->EnsureEdges();
}
