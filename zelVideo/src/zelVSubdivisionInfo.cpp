/*
 * Groups partitions of a model under one name and ID and answers for them as a whole: bounds, ray
 * and frustum tests, matrices, animation. Bounds have two layers, identity bounds from the
 * original vertices and final bounds derived from those or from the vertices in use; both are
 * computed on demand and kept until invalidated. The cached frustum answer depends on the final
 * bounds. MergeLikePartitions replaces partitions of equal state with a single one and then
 * removes their old vertex data. The partition array holds a reference to each entry, which
 * DeletePartition and the destructor release.
 */
#include "zelVSubdivisionInfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zelChunkSet.h"
#include "zelMath.h"
#include "zelVEnvMirror.h"
#include "zelVFace.h"
#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_AnimInfo.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoEngine.h"

namespace
{

// Running minimum and maximum of a set of points.
struct BoxBuilder
{
    VTriple minimum{0, 0, 0};
    VTriple maximum{0, 0, 0};
    // Tells an empty set from a box at the origin. Without it the starting zeros would count as a
    // point, and x values 5 and 7 would give 0 to 7 instead of 5 to 7.
    bool any = false;

    void Add(const VTriple& p)
    {
        if (!any)
        {
            minimum = maximum = p;
            any = true;
            return;
        }
        minimum = VTriple{std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
        maximum = VTriple{std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
    }
};

// Bits 0, 1 and 2 of the corner number choose the maximum for x, y and z. Corner 5, binary 101, is
// maximum x, minimum y, maximum z.
void BoxCorners(const VTriple& minimum, const VTriple& maximum, VTriple* corners)
{
    for (int i = 0; i < 8; ++i)
    {
        corners[i] =
            VTriple{(i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y, (i & 4) ? maximum.z : minimum.z};
    }
}

bool Contains(const T_ZELArray<CZelVVtx3List_Partition*>& array, const CZelVVtx3List_Partition* partition)
{
    for (ZELDWORD i = 0; i < array.GetSize(); ++i)
    {
        if (array[i] == partition)
            return true;
    }
    return false;
}

// A face's corner count: its indices, or its vertices for a face without indices.
ZELDWORD CornerCount(const CZelVFace* face)
{
    return face->GetIndexCount() != 0 ? face->GetIndexCount() : face->GetVertexCount();
}

// 1 when a partition of the model other than those of skip still draws from the list.
bool ListUsedByOthers(const CZelVModel* model, const CZelVVtx3List* list)
{
    if (model == nullptr || list == nullptr)
        return false;
    // The scan covers all partitions the model still has, so the ones being removed must have left
    // their subdivision before this is asked.
    for (CZelVSubdivisionInfo* sub = model->GetFirstSubdivision(); sub != nullptr; sub = sub->GetNext())
    {
        for (ZELDWORD n = 0; n < sub->GetPartitionCount(); ++n)
        {
            if (sub->GetPartition(n)->GetVtx3List() == list)
                return true;
        }
    }
    return false;
}

} // namespace

CZelVSubdivisionInfo::CZelVSubdivisionInfo(CZelVModel* model) : m_pModel(model)
{
    if (model != nullptr)
        m_nID = model->GetNewSubdivisionID();
}

// The mirror goes back to the engine that is reached through the model, so the model must still be
// alive when a subdivision that has a mirror is destroyed.
CZelVSubdivisionInfo::~CZelVSubdivisionInfo()
{
    if (m_pEnvMirror != nullptr)
    {
        CZelVideoEngine* engine = m_pModel != nullptr ? m_pModel->GetVideoEngine() : nullptr;
        if (engine != nullptr)
            engine->ReleaseEnvMirror(m_pEnvMirror);
        m_pEnvMirror = nullptr;
    }
    if (m_pAnimInfo != nullptr)
        m_pAnimInfo->Release();
    m_pAnimInfo = nullptr;
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        // A partition someone else still holds must not keep pointing at this subdivision.
        if (m_Partitions[i]->GetRefCount() > 1 && m_Partitions[i]->GetSubInfo() == this)
            m_Partitions[i]->SetSubInfo(nullptr);
        m_Partitions[i]->Release();
    }
    m_Partitions.ClearAndFreeHeap();
}

void CZelVSubdivisionInfo::SetName(const char* name)
{
    CZelObject::SetName(name);
    if (m_pModel != nullptr)
        m_pModel->SubdivisionsChanged();
}

void CZelVSubdivisionInfo::SetIncludeInOctree(int include)
{
    m_bIncludeInOctree = include;
    if (m_pModel != nullptr)
        m_pModel->InvalidateOctree();
}

// An existing mirror is released first, so enabling twice gives a fresh mirror rather than a
// second one. The flag follows the request even when there is no engine and no mirror can be made.
void CZelVSubdivisionInfo::SetEnvironmentMappingEnabled(int enabled)
{
    CZelVideoEngine* engine = m_pModel != nullptr ? m_pModel->GetVideoEngine() : nullptr;
    if (m_pEnvMirror != nullptr && engine != nullptr)
        engine->ReleaseEnvMirror(m_pEnvMirror);
    m_pEnvMirror = nullptr;
    m_bEnvMappingEnabled = enabled ? 1 : 0;
    if (enabled && engine != nullptr)
    {
        m_pEnvMirror = engine->CreateEnvMirror();
        if (m_pEnvMirror != nullptr)
            m_pEnvMirror->Initialize();
    }
}

void CZelVSubdivisionInfo::SetAnimationInfo(CZelVVtx3List_AnimInfo* info)
{
    // Adding the reference first keeps the object alive when the same info is set again.
    if (info != nullptr)
        info->AddRef();
    if (m_pAnimInfo != nullptr)
        m_pAnimInfo->Release();
    m_pAnimInfo = info;
}

float CZelVSubdivisionInfo::GetMinAnimationFrame() const
{
    return m_pAnimInfo != nullptr ? m_pAnimInfo->GetFirstFrame() : 0.0f;
}

float CZelVSubdivisionInfo::GetMaxAnimationFrame() const
{
    return m_pAnimInfo != nullptr ? m_pAnimInfo->GetLastFrame() : 0.0f;
}

void CZelVSubdivisionInfo::SetMinAnimationFrame(float frame)
{
    if (m_pAnimInfo != nullptr)
        m_pAnimInfo->SetFirstFrame(frame);
}

void CZelVSubdivisionInfo::SetMaxAnimationFrame(float frame)
{
    if (m_pAnimInfo != nullptr)
        m_pAnimInfo->SetLastFrame(frame);
}

// Has no effect without animation info. The identity bounds survive because they come from the
// original vertices, which a frame change leaves alone; only the final bounds and the frustum
// answer are dropped.
void CZelVSubdivisionInfo::SetAnimationFrame(float frame, int recomputePlanes)
{
    if (m_pAnimInfo == nullptr)
        return;
    m_fAnimationFrame = frame;
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
        m_Partitions[i]->SetAnimationFrame(frame, recomputePlanes);
    InvalidateBounds();
}

CZelVVtx3List_Partition* CZelVSubdivisionInfo::GetPartition(ZELDWORD n) const
{
    return n < m_Partitions.GetSize() ? m_Partitions[n] : nullptr;
}

// Searches by ID, which is independent of the array position that GetPartition takes. Null if no
// partition has it.
CZelVVtx3List_Partition* CZelVSubdivisionInfo::GetPartitionByID(ZELDWORD id) const
{
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        if (m_Partitions[i]->GetID() == id)
            return m_Partitions[i];
    }
    return nullptr;
}

void CZelVSubdivisionInfo::SetPartition(ZELDWORD n, CZelVVtx3List_Partition* partition)
{
    if (n < m_Partitions.GetSize())
        m_Partitions[n] = partition;
}

CZelVVtx3List* CZelVSubdivisionInfo::GetPartitionVtxList(ZELDWORD n) const
{
    return n < m_Partitions.GetSize() ? m_Partitions[n]->GetVtx3List() : nullptr;
}

ZELDWORD CZelVSubdivisionInfo::GetPartitionVtxStart(ZELDWORD n) const
{
    return n < m_Partitions.GetSize() ? m_Partitions[n]->GetStart() : 0;
}

ZELDWORD CZelVSubdivisionInfo::GetPartitionVtxEnd(ZELDWORD n) const
{
    return n < m_Partitions.GetSize() ? m_Partitions[n]->GetEnd() : 0;
}

void CZelVSubdivisionInfo::SetPartitionVtxList(ZELDWORD n, CZelVVtx3List* list)
{
    if (n >= m_Partitions.GetSize())
        return;
    // Another list or range can mean other vertices, so this setter and the two below drop the
    // identity bounds as well.
    m_Partitions[n]->SetVtx3List(list);
    InvalidateIdentityBounds();
}

void CZelVSubdivisionInfo::SetPartitionVtxStart(ZELDWORD n, ZELDWORD start)
{
    if (n >= m_Partitions.GetSize())
        return;
    m_Partitions[n]->SetStart(start);
    InvalidateIdentityBounds();
}

void CZelVSubdivisionInfo::SetPartitionVtxEnd(ZELDWORD n, ZELDWORD end)
{
    if (n >= m_Partitions.GetSize())
        return;
    m_Partitions[n]->SetEnd(end);
    InvalidateIdentityBounds();
}

CZelVVtx3List_Partition* CZelVSubdivisionInfo::AddPartition(CZelVVtx3List* list, ZELDWORD start, ZELDWORD end,
                                                            ZELDWORD originalCount, const VTriple* originalPositions,
                                                            const VTriple* originalNormals)
{
    // The creation reference stays with the array, so no AddRef follows; a caller who wants to
    // keep the result beyond its stay in the array must add one.
    CZelVVtx3List_Partition* partition =
        new CZelVVtx3List_Partition(this, list, start, end, originalCount, originalPositions, originalNormals);
    m_Partitions.Add(partition);
    InvalidateIdentityBounds();
    return partition;
}

// Takes in an existing partition. The caller keeps its own reference and the array adds another,
// unlike the overload above.
CZelVVtx3List_Partition* CZelVSubdivisionInfo::AddPartition(CZelVVtx3List_Partition* partition)
{
    if (partition == nullptr)
        return nullptr;
    // The ID is drawn before the partition joins the array, so the one it brought along does not
    // influence the new number.
    partition->SetID(GetNewPartitionID());
    partition->SetSubInfo(this);
    partition->AddRef();
    m_Partitions.Add(partition);
    InvalidateIdentityBounds();
    return partition;
}

void CZelVSubdivisionInfo::DeletePartition(ZELDWORD n)
{
    if (n < m_Partitions.GetSize())
    {
        CZelVVtx3List_Partition* partition = m_Partitions[n];
        // Out of the array before Release, so the array never holds a pointer to a destroyed
        // partition.
        m_Partitions.RemoveAt(n);
        partition->Release();
    }
    InvalidateIdentityBounds();
}

void CZelVSubdivisionInfo::DeletePartition(CZelVVtx3List_Partition* partition)
{
    const ZELDWORD n = FindPartition(partition);
    if (n < m_Partitions.GetSize())
        DeletePartition(n);
}

ZELDWORD CZelVSubdivisionInfo::FindPartition(const CZelVVtx3List_Partition* partition) const
{
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        if (m_Partitions[i] == partition)
            return i;
    }
    // The array size stands for not found, which callers detect by comparing with GetSize.
    return m_Partitions.GetSize();
}

// One more than the largest ID in use: 1, 2 and 5 give 6, and an empty subdivision starts at 1.
// Gaps are not filled.
ZELDWORD CZelVSubdivisionInfo::GetNewPartitionID() const
{
    ZELDWORD largest = 0;
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
        largest = std::max(largest, m_Partitions[i]->GetID());
    return largest + 1;
}

// Renumbers from 1 in array order, which closes gaps; IDs remembered elsewhere may then name
// another partition.
void CZelVSubdivisionInfo::ReindexIDs()
{
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
        m_Partitions[i]->SetID(i + 1);
}

void CZelVSubdivisionInfo::SetVisible(int visible)
{
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
        m_Partitions[i]->SetVisible(visible);
}

void CZelVSubdivisionInfo::SetSelfIlluminate(int selfIlluminate)
{
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
        m_Partitions[i]->SetSelfIlluminate(selfIlluminate);
}

void CZelVSubdivisionInfo::ChangeState(CZelVStateNode* state)
{
    if (state == nullptr)
        return;
    // A partition that changes state leaves the array and joins it again at the end, so the
    // walk goes over a copy, holding each partition meanwhile.
    std::vector<CZelVVtx3List_Partition*> copy(m_Partitions.GetData(), m_Partitions.GetData() + m_Partitions.GetSize());
    // Leaving the array drops the array's reference, which may be the last one; these extra
    // references keep every partition in the copy valid until the walk is over.
    for (CZelVVtx3List_Partition* partition : copy)
        partition->AddRef();
    for (CZelVVtx3List_Partition* partition : copy)
        partition->ChangeState(state);
    for (CZelVVtx3List_Partition* partition : copy)
        partition->Release();
}

// The running value passes through the partitions in array order, each one continuing from the
// last.
void CZelVSubdivisionInfo::GetChecksum(ZELDWORD& crc)
{
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
        m_Partitions[i]->GetChecksum(crc);
}

// Partition 0 answers for the whole subdivision here and in the two getters below, which fits
// SetMatrix, since that gives all partitions the same matrices. Null when there are none.
const float* CZelVSubdivisionInfo::GetMatrix() const
{
    return m_Partitions.GetSize() != 0 ? m_Partitions[0]->GetMatrix() : nullptr;
}

const float* CZelVSubdivisionInfo::GetNormalMatrix() const
{
    return m_Partitions.GetSize() != 0 ? m_Partitions[0]->GetNormalMatrix() : nullptr;
}

const float* CZelVSubdivisionInfo::GetAnimTrackMatrix() const
{
    return m_Partitions.GetSize() != 0 ? m_Partitions[0]->GetAnimTrackMatrix() : nullptr;
}

// Ignored while m_bUseOriginalVertices is off. The identity bounds stay valid because the original
// vertices do not move.
void CZelVSubdivisionInfo::SetMatrix(const float* matrix, const float* normalMatrix, int recomputePlanes)
{
    if (!m_bUseOriginalVertices)
        return;
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
        m_Partitions[i]->SetMatrix(matrix, normalMatrix, recomputePlanes);
    InvalidateBounds();
    // Comes after the invalidation, so that bounds requested during the move reflect the new
    // matrix.
    if (m_bInOctree && m_pModel != nullptr)
        m_pModel->DisplaceOctreeSubdivision(this);
}

// The frustum answer was computed from the final bounds and must fall with them.
void CZelVSubdivisionInfo::InvalidateBounds()
{
    m_bBoundsValid = 0;
    m_bFrustumCacheValid = 0;
}

// For changes to the vertices themselves; final bounds can be derived from the identity bounds, so
// they go too.
void CZelVSubdivisionInfo::InvalidateIdentityBounds()
{
    m_bIdentityBoundsValid = 0;
    InvalidateBounds();
}

// Boxes the original vertices of all partitions, before any matrix. Partitions without original
// positions are skipped. If no point is found the box is all zeros and m_bIdentityBoundsNotEmpty
// is 0, but the result still counts as valid, so the search is not repeated.
void CZelVSubdivisionInfo::EnsureIdentityBounds()
{
    if (m_bIdentityBoundsValid)
        return;
    BoxBuilder box;
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        CZelVVtx3List_Partition* partition = m_Partitions[i];
        partition->EnsureOriginalLists();
        const VTriple* positions = partition->GetOriginalVertices();
        if (positions == nullptr)
            continue;
        for (ZELDWORD v = 0; v < partition->GetOriginalVtxCount(); ++v)
            box.Add(positions[v]);
    }
    m_IdentityMin = box.minimum;
    m_IdentityMax = box.maximum;
    m_bIdentityBoundsNotEmpty = box.any ? 1 : 0;
    m_bIdentityBoundsValid = 1;
}

// Returns 0 when there are no vertices; both corners are then zero and do not describe a real box.
int CZelVSubdivisionInfo::GetIdentityBounds(VTriple& minimum, VTriple& maximum)
{
    EnsureIdentityBounds();
    minimum = m_IdentityMin;
    maximum = m_IdentityMax;
    return m_bIdentityBoundsNotEmpty;
}

// Boxes only the vertices that the partitions' ranges really draw, read from the heap buffer or
// from the list's plain arrays. EnsureBounds uses it when the original vertices are not in use.
int CZelVSubdivisionInfo::ComputeUsedVertexBounds(VTriple& minimum, VTriple& maximum)
{
    BoxBuilder box;
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        CZelVVtx3List_Partition* partition = m_Partitions[i];
        CZelVVtx3List* list = partition->GetVtx3List();
        if (list == nullptr)
            continue;
        CZelVVertexBuffer* heap = list->GetVertexHeap();
        // Declared inside the loop body so that the lock lasts while this list is read and ends
        // with each pass, including the early continue.
        CZelVVtxBufferLock lock(heap, 1);
        const VTriple* positions = heap != nullptr ? list->GetBufferVertices() : list->GetVtxAry();
        const ZELWORD* indices = heap != nullptr ? list->GetBufferIndices() : list->GetIndices();
        const ZELWORD base = heap != nullptr ? list->GetIndexValueBase() : 0;
        const ZELDWORD vertexCount = list->GetVtxCount();
        if (positions == nullptr)
            continue;
        const ZELDWORD start = partition->GetStart();
        if (list->GetIdxCount() != 0 && indices != nullptr)
        {
            // Ranges and index values may come from a file: both are checked where they are used.
            const ZELDWORD end = std::min(partition->GetEnd(), list->GetIdxCount());
            for (ZELDWORD j = start; j < end; ++j)
            {
                // Takes off the base that heap indices carry. A value below the base wraps to a
                // large 16-bit number: 98 with base 100 gives 65534, which the vertex count test
                // then turns away.
                const ZELWORD local = ZELWORD(indices[j] - base);
                if (local < vertexCount)
                    box.Add(positions[local]);
            }
        }
        else
        {
            const ZELDWORD end = std::min(partition->GetEnd(), vertexCount);
            for (ZELDWORD j = start; j < end; ++j)
                box.Add(positions[j]);
        }
    }
    minimum = box.minimum;
    maximum = box.maximum;
    return box.any ? 1 : 0;
}

// Computes the final bounds by one of two routes. With original vertices it transforms the
// identity box by partition 0's matrices, which is cheap after a move; otherwise it reads the
// vertices in use.
void CZelVSubdivisionInfo::EnsureBounds()
{
    if (m_bBoundsValid)
        return;
    VTriple minimum{0, 0, 0};
    VTriple maximum{0, 0, 0};
    int notEmpty = 0;
    if (m_bUseOriginalVertices)
    {
        if (m_Partitions.GetSize() != 0)
        {
            EnsureIdentityBounds();
            float world[16];
            // The animation track applies first, then the partition's matrix.
            MatrixMultiply(m_Partitions[0]->GetAnimTrackMatrix(), m_Partitions[0]->GetMatrix(), world);
            VTriple corners[8];
            BoxCorners(m_IdentityMin, m_IdentityMax, corners);
            // Only the eight corners are transformed and boxed again, so a rotated box can come
            // out larger than its contents: a unit cube turned 45 degrees about one axis becomes
            // about 1.41 wide in two directions.
            TransformPoints(corners, m_TransformedCorners, world, 8);
            BoxBuilder box;
            for (const VTriple& corner : m_TransformedCorners)
                box.Add(corner);
            notEmpty = m_bIdentityBoundsNotEmpty;
            // An empty identity box would turn into a point at the matrix's translation, so the
            // zero bounds are kept instead.
            if (notEmpty)
            {
                minimum = box.minimum;
                maximum = box.maximum;
            }
        }
    }
    else
    {
        notEmpty = ComputeUsedVertexBounds(minimum, maximum);
    }
    m_BoundsMin = minimum;
    m_BoundsMax = maximum;
    m_bBoundsNotEmpty = notEmpty;
    m_bBoundsValid = 1;
}

int CZelVSubdivisionInfo::GetBounds(VTriple& minimum, VTriple& maximum)
{
    EnsureBounds();
    minimum = m_BoundsMin;
    maximum = m_BoundsMax;
    return m_bBoundsNotEmpty;
}

// The middle of the final bounds, not an average of the vertices; the origin when there are none.
VTriple CZelVSubdivisionInfo::GetCenter()
{
    EnsureBounds();
    return VTriple{(m_BoundsMin.x + m_BoundsMax.x) * 0.5f, (m_BoundsMin.y + m_BoundsMax.y) * 0.5f,
                   (m_BoundsMin.z + m_BoundsMax.z) * 0.5f};
}

int CZelVSubdivisionInfo::RayIntersectsBounds(const VTriple& origin, const VTriple& direction)
{
    EnsureBounds();
    const VBox box{m_BoundsMin, m_BoundsMax};
    VTriple point;
    return RayIntersectsBox(origin, direction, box, &point);
}

// Returns 0 only when all eight corners lie behind the same one of six planes. A box outside the
// frustum but not wholly behind any single plane is still reported as visible, which costs drawing
// time but loses nothing. Null planes also count as visible.
int CZelVSubdivisionInfo::FrustumIntersectsBounds(const Plane4* planes)
{
    if (planes == nullptr)
        return 1;
    const bool dirtyBox = m_pModel != nullptr && m_pModel->GetUseDirtyBoxRendering();
    // The kept answer is used only if the model renders with dirty boxes, the bounds have not
    // changed since and the planes match byte for byte.
    if (m_bBoundsValid && m_bFrustumCacheValid && dirtyBox &&
        std::memcmp(planes, m_FrustumCache, sizeof m_FrustumCache) == 0)
        return m_nFrustumResult;
    EnsureBounds();
    VTriple corners[8];
    BoxCorners(m_BoundsMin, m_BoundsMax, corners);
    int result = 1;
    for (int p = 0; p < 6 && result; ++p)
    {
        const Plane4& plane = planes[p];
        int outside = 0;
        for (const VTriple& c : corners)
        {
            // The plane normals point inward. For a = 1 and b, c, d = 0, a box from x = -3 to -1
            // has all eight corners outside and is rejected; one from -1 to 1 has four outside and
            // stays.
            if (plane.a * c.x + plane.b * c.y + plane.c * c.z < -plane.d)
                ++outside;
        }
        if (outside == 8)
            result = 0;
    }
    // The answer is kept with the planes it answers and holds until the bounds change.
    std::memcpy(m_FrustumCache, planes, sizeof m_FrustumCache);
    m_nFrustumResult = result;
    m_bFrustumCacheValid = 1;
    return result;
}

// Discards the existing face lists first, so the faces are made anew, whereas FillCollisionInfo
// below keeps those that exist and adds the edge lists.
void CZelVSubdivisionInfo::BuildCollisionInfo()
{
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        m_Partitions[i]->ClearFaceList();
        m_Partitions[i]->EnsureFaceList(m_bOptimizeFaces);
    }
}

void CZelVSubdivisionInfo::FillCollisionInfo()
{
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        m_Partitions[i]->EnsureFaceList(m_bOptimizeFaces);
        m_Partitions[i]->EnsureEdgeList();
    }
}

// Decides whether two partitions may become one. Their states must compare equal, and visibility,
// ray collision and self-illumination must match, because the merged partition has one value for
// each. Neither may have a light map: the merge carries over just position, normal and one pair of
// texture coordinates.
int CZelVSubdivisionInfo::AreAlike(CZelVVtx3List_Partition* a, CZelVVtx3List_Partition* b)
{
    const CZelVVtx3List* la = a->GetVtx3List();
    const CZelVVtx3List* lb = b->GetVtx3List();
    if (la == nullptr || lb == nullptr || la->GetStateNode() == nullptr || lb->GetStateNode() == nullptr)
        return 0;
    return la->GetStateNode()->Compare(lb->GetStateNode()) == 0 && a->GetLightMap() == nullptr &&
           b->GetLightMap() == nullptr && a->GetVisible() == b->GetVisible() &&
           a->DoesAllowRayCollisions() == b->DoesAllowRayCollisions() &&
           a->GetSelfIlluminate() == b->GetSelfIlluminate();
}

// Compares each pair once and stops at the first match. A 1 does not promise a merge, since
// partitions without faces are left alone.
int CZelVSubdivisionInfo::HasLikePartitions() const
{
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        for (ZELDWORD j = i + 1; j < m_Partitions.GetSize(); ++j)
        {
            if (AreAlike(m_Partitions[i], m_Partitions[j]))
                return 1;
        }
    }
    return 0;
}

void CZelVSubdivisionInfo::MergeLikePartitions()
{
    if (m_Partitions.GetSize() == 0 || m_pModel == nullptr)
        return;
    // Partitions that are left as they were (no faces to merge) are not grouped again, so the
    // scan always moves on and ends.
    T_ZELArray<CZelVVtx3List_Partition*> leftAlone;
    while (MergeNextGroup(leftAlone))
    {
    }
    leftAlone.ClearAndFreeHeap();
}

// Handles one group of like partitions. Returns 1 if it merged them or put at least one on
// leftAlone, so that the caller should scan again, and 0 once no group of two remains.
int CZelVSubdivisionInfo::MergeNextGroup(T_ZELArray<CZelVVtx3List_Partition*>& leftAlone)
{
    std::vector<CZelVVtx3List_Partition*> group;
    for (ZELDWORD i = 0; i < m_Partitions.GetSize() && group.size() < 2; ++i)
    {
        CZelVVtx3List_Partition* first = m_Partitions[i];
        if (Contains(leftAlone, first))
            continue;
        // Starts the group afresh for each candidate; the outer loop stops as soon as a second
        // member has joined.
        group.assign(1, first);
        for (ZELDWORD j = i + 1; j < m_Partitions.GetSize(); ++j)
        {
            if (!Contains(leftAlone, m_Partitions[j]) && AreAlike(first, m_Partitions[j]))
                group.push_back(m_Partitions[j]);
        }
    }
    if (group.size() < 2)
        return 0;
    CZelVVtx3List_Partition* first = group[0];

    // The merged partition takes partition 0's matrices; its vertices are stored in that space.
    float matrix[16], normalMatrix[16], inverse[16], inverseNormal[16];
    // Copies are needed because partition 0 may itself be one of the members deleted further down.
    MatrixCopy(matrix, m_Partitions[0]->GetMatrix());
    MatrixCopy(normalMatrix, m_Partitions[0]->GetNormalMatrix());
    MatrixInverse(matrix, inverse);
    MatrixInverse(normalMatrix, inverseNormal);

    std::vector<CZelVVtx3List_Partition*> members;
    for (CZelVVtx3List_Partition* member : group)
    {
        member->EnsureFaceList(1);
        if (member->GetFaceCount() != 0)
            members.push_back(member);
        else
            leftAlone.Add(member); // nothing to merge: it stays as it is
    }
    // One member with faces has nothing to merge with. It joins the ones already set aside, or the
    // next scan would find the same group again.
    if (members.size() < 2)
    {
        for (CZelVVtx3List_Partition* member : members)
            leftAlone.Add(member);
        return 1;
    }

    std::vector<PolyVert> corners;
    for (CZelVVtx3List_Partition* member : members)
    {
        CZelVVtx3List* list = member->GetVtx3List();
        CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
        for (ZELDWORD f = 0; f < member->GetFaceCount(); ++f)
        {
            const CZelVFace* face = member->GetFace(f);
            const ZELDWORD n = CornerCount(face);
            // Splits each face into a fan around corner 0: a quad gives 0, 1, 2 and 0, 2, 3. Faces
            // with fewer than three corners contribute nothing.
            for (ZELDWORD k = 2; k < n; ++k)
            {
                for (ZELDWORD c : {ZELDWORD(0), k - 1, k})
                {
                    PolyVert v{};
                    const VTriple position = face->GetVertex(c);
                    const VTriple normal = face->GetNormal(c);
                    const VDouble uv = face->GetTexCoord(c);
                    // The inverse cancels the matrix that SetMatrix applies afterwards. If
                    // partition 0 is shifted by 10 along x, a face corner at x = 12 is stored as 2
                    // and ends up at 12 again.
                    TransformPoints(&position, &v.pos, inverse, 1);
                    TransformPoints(&normal, &v.normal, inverseNormal, 1);
                    v.u = uv.x;
                    v.v = uv.y;
                    corners.push_back(v);
                }
            }
        }
    }

    // Added before the members go, so that a refused merge loses nothing.
    CZelVVtx3List_Partition* merged = nullptr;
    // Sized for the worst case of one index per corner. The value left in unique is passed on
    // below as the vertex count.
    std::vector<ZELWORD> indices(corners.size());
    ZELDWORD unique = ZELDWORD(corners.size());
    ZELDWORD indexCount = 0;
    if (!corners.empty())
        zelGenerateIndicesFromVertexList(corners.data(), unique, indices.data(), indexCount);
    if (indexCount != 0)
    {
        // Positions, normals and texture coordinates all lie inside PolyVert, hence three pointers
        // into the first corner and one shared stride. Any member's state node would do, as they
        // compare equal.
        merged = m_pModel->AddPolygonToSubdivision(ZEL_MESH_TRIANGLES, unique, &corners[0].pos.x, &corners[0].normal.x,
                                                   &corners[0].u, indices.data(), indexCount, this,
                                                   long(sizeof(PolyVert)), first->GetVtx3List()->GetStateNode());
    }
    if (merged == nullptr)
    {
        for (CZelVVtx3List_Partition* member : members)
            leftAlone.Add(member);
        return 1;
    }
    // The original lists are asked for while the vertices are still as stored above, before the
    // matrix is applied.
    merged->EnsureOriginalLists();
    merged->SetMatrix(matrix, normalMatrix, 1);
    merged->SetAllowRayCollisions(first->DoesAllowRayCollisions());
    merged->SetSelfIlluminate(first->GetSelfIlluminate());
    merged->SetVisible(first->GetVisible());

    for (CZelVVtx3List_Partition* member : members)
    {
        // DeletePartition drops the array's reference; this one keeps the member usable until its
        // vertex data has been dealt with.
        member->AddRef();
        DeletePartition(member);
    }
    // A separate loop, because every member must be out of the array first. Otherwise a list
    // shared by two members would still look used by the second.
    for (CZelVVtx3List_Partition* member : members)
    {
        // A list that another partition still draws from keeps its vertices.
        if (!ListUsedByOthers(m_pModel, member->GetVtx3List()))
            ReleasePartitionVertexData(member);
        member->Release();
    }
    return 1;
}

// Detaches the partition from its list and removes the data it drew. For a heap list the whole
// buffer is freed, so the caller must have made sure that no other partition needs it. For a plain
// list only the partition's range is cut out, and later ranges are moved down.
void CZelVSubdivisionInfo::ReleasePartitionVertexData(CZelVVtx3List_Partition* partition)
{
    if (partition == nullptr)
        return;
    CZelVVtx3List* list = partition->GetVtx3List();
    if (list == nullptr)
        return;
    if (list->GetVertexHeap() != nullptr)
    {
        list->FreeVertexBuffer();
        if (list->HasBufferIndices())
            list->FreeIndexBuffer();
        partition->SetVtx3List(nullptr);
        InvalidateIdentityBounds();
        return;
    }

    const ZELDWORD vertexCount = list->GetVtxCount();
    const ZELDWORD indexCount = list->GetIndices() != nullptr ? list->GetIdxCount() : 0;
    const ZELDWORD start = partition->GetStart();
    const bool indexed = indexCount != 0;
    // The stored end may lie beyond the data, so it is cut to the index or vertex count, whichever
    // the range refers to.
    const ZELDWORD end = std::min(partition->GetEnd(), indexed ? indexCount : vertexCount);
    partition->SetVtx3List(nullptr);
    InvalidateIdentityBounds();
    if (start >= end)
        return;
    bool removed = false;
    if (indexed)
    {
        // The vertices to cut are the span the range's indices use; the list renumbers the index
        // values past them.
        const ZELWORD* indices = list->GetIndices();
        // Starts at the largest value so that the first index replaces it. Indices 7, 9, 8 give
        // low = 7 and high = 10, a span of three vertices.
        ZELDWORD low = 0xFFFFFFFFu;
        ZELDWORD high = 0; // one past the last
        for (ZELDWORD j = start; j < end; ++j)
        {
            low = std::min<ZELDWORD>(low, indices[j]);
            high = std::max<ZELDWORD>(high, ZELDWORD(indices[j]) + 1);
        }
        high = std::min(high, vertexCount);
        // Vertices that another range still names stay; then only the indices go.
        removed = (low < high && list->RemovePlainRange(low, high - low, start, end - start)) ||
                  list->RemovePlainRange(0, 0, start, end - start);
    }
    else
    {
        // Without indices the range itself names the vertices, so no index positions are removed.
        removed = list->RemovePlainRange(start, end - start, 0, 0) != 0;
    }
    if (!removed || m_pModel == nullptr)
        return;
    // Later ranges over the list move down by the index positions (or vertices) removed.
    const ZELDWORD shift = end - start;
    for (CZelVSubdivisionInfo* sub = m_pModel->GetFirstSubdivision(); sub != nullptr; sub = sub->GetNext())
    {
        for (ZELDWORD n = 0; n < sub->GetPartitionCount(); ++n)
        {
            CZelVVtx3List_Partition* other = sub->GetPartition(n);
            if (other == partition || other->GetVtx3List() != list || other->GetStart() < end)
                continue;
            // With 30 to 60 cut out, a range of 90 to 120 becomes 60 to 90. Ranges that start
            // before the cut's end keep their numbers.
            other->SetStart(other->GetStart() - shift);
            other->SetEnd(other->GetEnd() - shift);
            sub->InvalidateIdentityBounds();
        }
    }
}

// Writes the ID, the environment mapping flag and one child set per partition; a partition that
// yields no set is left out. The returned set belongs to the caller.
CZelChunkSet* CZelVSubdivisionInfo::Save(const ZelLightMapNumbers* lightMaps)
{
    CZelChunkSet* set = new CZelChunkSet(GetName(), ZEL_CHUNK_SUBDIVISION);
    const ZELDWORD id = m_nID;
    const ZELDWORD envMapping = m_bEnvMappingEnabled ? 1 : 0;
    set->Append(4, ZEL_CHUNK_SUBDIVISION_ID, "", ZELVAR_LONG, &id);
    set->Append(4, ZEL_CHUNK_SUBDIVISION_ENVMAP, "", ZELVAR_LONG, &envMapping);
    for (ZELDWORD i = 0; i < m_Partitions.GetSize(); ++i)
    {
        CZelChunkSet* child = m_Partitions[i]->Save(lightMaps);
        if (child == nullptr)
            continue;
        set->Append(child);
        delete child;
    }
    return set;
}

// Accepts exactly four bytes. Otherwise it returns 0 and the present ID stays.
int CZelVSubdivisionInfo::ReadIDRecord(const void* data, ZELDWORD size)
{
    if (data == nullptr || size != 4)
        return 0;
    std::memcpy(&m_nID, data, 4);
    return 1;
}

int CZelVSubdivisionInfo::ReadEnvMappingRecord(const void* data, ZELDWORD size)
{
    if (data == nullptr || size != 4)
        return 0;
    ZELDWORD value = 0;
    std::memcpy(&value, data, 4);
    // Only a request is noted and any nonzero value counts as on; no mirror is created while
    // reading.
    m_bNeedInitEnvMapping = value != 0 ? 1 : 0;
    return 1;
}
