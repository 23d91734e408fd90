// Model editing: triangles lying on a plane moved to a subdivision of their own, and the normal
// operations (smooth, flatten, flip, two-sided states split into explicit back faces).
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "zelVModel.h"
#include "zelVModelEditCopy.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtx3List_PartitionVertices.h"

namespace
{

// A triangle lies on the plane when its normal and distance each lie within this of the plane's.
constexpr float kPlaneTolerance = 0.001f;

// Unchanged when zero: a degenerate triangle gives no direction rather than NaN.
VTriple Normalised(const VTriple& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? VTriple{v.x / length, v.y / length, v.z / length} : v;
}

bool Within(float value, float target)
{
    return value >= target - kPlaneTolerance && value <= target + kPlaneTolerance;
}

bool LiesOnPlane(const VTriple& p0, const VTriple& p1, const VTriple& p2, const Plane4& plane)
{
    const VTriple n = Normalised(VTripleCross(Normalised(VTripleSub(p1, p0)), Normalised(VTripleSub(p2, p0))));
    const float d = -(n.x * p0.x + n.y * p0.y + n.z * p0.z);
    return Within(n.x, plane.a) && Within(n.y, plane.b) && Within(n.z, plane.c) && Within(d, plane.d);
}

// Where the scan of one partition ended: the last triangle of the first run on the plane and
// the triangle that ended it (0 when the run reached the end).
struct PlaneRun
{
    bool found = false;
    ZELDWORD last = 0;
    ZELDWORD stop = 0;
};

PlaneRun ScanPartition(CZelVVtx3List_Partition* partition, const Plane4& plane)
{
    PlaneRun run;
    // The drawn positions, through the list's stored indices when it has them.
    CZelVVtx3List_PartitionVertices view(partition, CZelVVertexBuffer::kLockRead);
    const VTriple* positions = view.GetListPositions();
    if (view.GetCount() == 0 || positions == nullptr)
        return run;
    const ZELWORD* indices = view.GetIndices();
    const ZELWORD base = view.GetIndexValueBase();
    auto corner = [&](ZELDWORD position) -> const VTriple& {
        return positions[indices != nullptr ? ZELDWORD(ZELWORD(indices[position] - base)) : position];
    };
    for (ZELDWORD j = partition->GetStart(); j + 3 <= partition->GetEnd(); j += 3)
    {
        if (LiesOnPlane(corner(j), corner(j + 1), corner(j + 2), plane))
        {
            run.found = true;
            run.last = j;
        }
        else if (run.found)
        {
            run.stop = j;
            break;
        }
    }
    return run;
}

// The local vertex of a corner: its stored index counted from the view's first vertex, or its
// position in an unindexed range.
ZELDWORD LocalCorner(const CZelVVtx3List_PartitionVertices& view, ZELDWORD position)
{
    const ZELWORD* indices = view.GetIndices();
    if (indices != nullptr)
        return ZELDWORD(ZELWORD(indices[position] - view.GetIndexValueBase())) - view.GetFirst();
    return position - view.GetFirst();
}

template <class Visit>
void ForEachPartition(CZelVSubdivisionInfo* first, const char* name, Visit visit)
{
    for (CZelVSubdivisionInfo* sub = first; sub != nullptr; sub = sub->GetNext())
    {
        if (name != nullptr && std::strcmp(sub->GetName(), name) != 0)
            continue;
        for (ZELDWORD n = 0; n < sub->GetPartitionCount(); ++n)
            visit(sub->GetPartition(n));
    }
}

void ReapplyMatrices(CZelVVtx3List_Partition* partition)
{
    partition->SetMatrix(partition->GetMatrix(), partition->GetNormalMatrix(), 1);
}

// Each triangle of the range gives its corners' original normals the face normal; with average,
// each vertex takes the mean of the face normals of its corners instead of the last one.
void WriteFaceNormals(CZelVVtx3List_Partition* partition, bool average)
{
    partition->EnsureOriginalLists();
    {
        CZelVVtx3List_PartitionVertices view(partition, CZelVVertexBuffer::kLockRead | CZelVVertexBuffer::kLockWrite);
        const VTriple* positions = view.GetOriginalPositions();
        VTriple* normals = view.GetOriginalNormals();
        const ZELDWORD count = view.GetCount();
        if (count == 0 || positions == nullptr || normals == nullptr)
            return;
        std::vector<VTriple> sum(count, VTriple{0, 0, 0});
        std::vector<ZELDWORD> corners(count, 0);
        for (ZELDWORD j = partition->GetStart(); j + 3 <= partition->GetEnd(); j += 3)
        {
            const ZELDWORD c[3] = {LocalCorner(view, j), LocalCorner(view, j + 1), LocalCorner(view, j + 2)};
            const VTriple n = Normalised(VTripleCross(VTripleSub(positions[c[1]], positions[c[0]]),
                                                      VTripleSub(positions[c[2]], positions[c[0]])));
            for (ZELDWORD k : c)
            {
                if (!average)
                {
                    normals[k] = n;
                    continue;
                }
                sum[k] = VTriple{sum[k].x + n.x, sum[k].y + n.y, sum[k].z + n.z};
                ++corners[k];
            }
        }
        for (ZELDWORD v = 0; average && v < count; ++v)
        {
            if (corners[v] != 0)
            {
                const float k = float(corners[v]);
                normals[v] = VTriple{sum[v].x / k, sum[v].y / k, sum[v].z / k};
            }
        }
    }
    ReapplyMatrices(partition);
}

// The copy of a two-sided partition faces the other way: its winding and normals reversed.
void ReverseCopy(CZelVVtx3List_Partition* copy)
{
    copy->EnsureOriginalLists();
    const CZelVVtx3List* list = copy->GetVtx3List();
    const bool indexed = list != nullptr && list->GetIdxCount() != 0;
    if (VTriple* normals = copy->GetOriginalNormals())
    {
        for (ZELDWORD v = 0; v < copy->GetOriginalVtxCount(); ++v)
            normals[v] = VTriple{-normals[v].x, -normals[v].y, -normals[v].z};
    }
    if (indexed)
    {
        // Shared vertices: exchanging the first two indices of each triangle turns it over
        // without moving a vertex that other triangles use.
        {
            CZelVVtx3List_PartitionVertices view(copy, CZelVVertexBuffer::kLockRead | CZelVVertexBuffer::kLockWrite);
            ZELWORD* indices = view.GetIndices();
            for (ZELDWORD j = copy->GetStart(); indices != nullptr && view.GetCount() != 0 && j + 3 <= copy->GetEnd();
                 j += 3)
                std::swap(indices[j], indices[j + 1]);
        }
        ReapplyMatrices(copy);
        return;
    }
    // One vertex per corner: corners 0 and 1 of each triangle exchange everything they carry.
    const ZELDWORD count = copy->GetOriginalVtxCount();
    VTriple* positions = copy->GetOriginalVertices();
    VTriple* normals = copy->GetOriginalNormals();
    VTriple* tangents = copy->GetOriginalTanCount() == count ? copy->GetOriginalTangents() : nullptr;
    for (ZELDWORD v = 0; positions != nullptr && v + 3 <= count; v += 3)
    {
        std::swap(positions[v], positions[v + 1]);
        if (normals != nullptr)
            std::swap(normals[v], normals[v + 1]);
        if (tangents != nullptr)
            std::swap(tangents[v], tangents[v + 1]);
    }
    ReapplyMatrices(copy);
    CZelVVtx3List_PartitionVertices view(copy, CZelVVertexBuffer::kLockRead | CZelVVertexBuffer::kLockWrite);
    VDouble* texCoords = view.GetTexCoords();
    for (ZELDWORD v = 0; texCoords != nullptr && v + 3 <= view.GetCount(); v += 3)
        std::swap(texCoords[v], texCoords[v + 1]);
}

} // namespace

CZelVSubdivisionInfo* CZelVModel::SeparatePartitionFacesFromPlane(const char* name, const Plane4& plane)
{
    CZelVSubdivisionInfo* source = GetSubdivision(name);
    if (source == nullptr)
        return nullptr;
    CZelVSubdivisionInfo* target = nullptr;
    // Each pass moves one triangle, so every pass shrinks the source and the loop ends.
    for (bool moved = true; moved;)
    {
        moved = false;
        for (ZELDWORD n = 0; n < source->GetPartitionCount() && !moved; ++n)
        {
            CZelVVtx3List_Partition* partition = source->GetPartition(n);
            const CZelVVtx3List* list = partition->GetVtx3List();
            if (list == nullptr || list->GetVertexHeap() == nullptr || source->GetAnimationInfo() != nullptr ||
                partition->GetEnd() - partition->GetStart() <= 3 || partition->GetEnd() < partition->GetStart())
                continue;
            const PlaneRun run = ScanPartition(partition, plane);
            if (!run.found || (run.last == partition->GetStart() && (run.stop == 0 || run.stop == partition->GetEnd())))
                continue;
            // A run starting at the partition's start is cut off behind it alone: splitting at
            // the start too would leave an empty partition behind.
            CZelVVtx3List_Partition* single =
                run.last == partition->GetStart() ? partition : partition->Split(run.last, 1);
            if (single == nullptr)
                continue;
            if (run.stop > run.last && single->Split(run.stop, 1) == nullptr)
                continue;
            if (target == nullptr)
            {
                const CZelString wanted = CZelString(source->GetName()) + "_copy";
                const CZelString unique = GetUniqueSubdivisionName(wanted.GetString());
                target = new CZelVSubdivisionInfo(this);
                target->CZelObject::SetName(unique.GetString());
                target->SetNext(m_pSubdivisions);
                m_pSubdivisions = target;
                IndexSubdivisionAtFront(target);
            }
            target->AddPartition(single);
            source->DeletePartition(single);
            moved = true;
        }
    }
    source->BuildCollisionInfo();
    if (target != nullptr)
        target->BuildCollisionInfo();
    return target;
}

void CZelVModel::SmoothNormals(const char* name, EZelSmoothNormalsType type)
{
    for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
    {
        if (name != nullptr && std::strcmp(sub->GetName(), name) != 0)
            continue;
        const CZelString subName(sub->GetName());
        CollapseVertexLists(subName.GetString());
        for (ZELDWORD n = 0; n < sub->GetPartitionCount(); ++n)
        {
            CZelVVtx3List_Partition* partition = sub->GetPartition(n);
            if (type == ZEL_SMOOTH_NORMALS_AVERAGE)
            {
                WriteFaceNormals(partition, true);
            }
            else if (type == ZEL_SMOOTH_NORMALS_FROM_CENTRE)
            {
                partition->EnsureOriginalLists();
                const VTriple* positions = partition->GetOriginalVertices();
                VTriple* normals = partition->GetOriginalNormals();
                for (ZELDWORD v = 0; positions != nullptr && normals != nullptr && v < partition->GetOriginalVtxCount();
                     ++v)
                    normals[v] = Normalised(positions[v]);
                ReapplyMatrices(partition);
            }
        }
    }
}

void CZelVModel::FlattenNormals(const char* name)
{
    if (name == nullptr || GetSubdivision(name) == nullptr)
        return;
    ExpandVertexLists(name);
    ForEachPartition(m_pSubdivisions, name, [](CZelVVtx3List_Partition* p) { WriteFaceNormals(p, false); });
}

void CZelVModel::FlipNormals(const char* name)
{
    ForEachPartition(m_pSubdivisions, name, [](CZelVVtx3List_Partition* p) {
        p->EnsureOriginalLists();
        if (VTriple* normals = p->GetOriginalNormals())
        {
            for (ZELDWORD v = 0; v < p->GetOriginalVtxCount(); ++v)
                normals[v] = VTriple{-normals[v].x, -normals[v].y, -normals[v].z};
        }
        ReapplyMatrices(p);
    });
}

void CZelVModel::SplitTwoSidedState(CZelVStateNode* state)
{
    if (state == nullptr || state->GetCull() != ZEL_CULL_NONE)
        return;
    state->SetCull(ZEL_CULL_BACK);
    for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
    {
        // The copies join this subdivision: only the partitions it had before are split.
        const ZELDWORD count = sub->GetPartitionCount();
        const CZelString subName(sub->GetName());
        for (ZELDWORD n = 0; n < count; ++n)
        {
            CZelVVtx3List_Partition* partition = sub->GetPartition(n);
            if (partition->GetVtx3List() == nullptr || partition->GetVtx3List()->GetStateNode() != state)
                continue;
            if (CZelVVtx3List_Partition* copy = Append(partition, subName.GetString(), state))
                ReverseCopy(copy);
        }
    }
}
