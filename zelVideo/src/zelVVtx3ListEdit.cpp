// Reshaping a vertex list: one vertex per index (expand), shared vertices (collapse), and cutting
// a range out of plain arrays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtx3List_PartitionVertices.h"
#include "zelVVtxBufferLock.h"

namespace
{

// Vertices that agree to this much in every component become one.
constexpr float kCollapseTolerance = 0.0001f;

// The limit itself still counts as close. A NaN on either side makes the comparison false, so such
// vertices do not merge.
bool Close(float a, float b)
{
    return std::fabs(a - b) <= kCollapseTolerance;
}

bool Close(const VTriple& a, const VTriple& b)
{
    return Close(a.x, b.x) && Close(a.y, b.y) && Close(a.z, b.z);
}

bool Close(const VDouble& a, const VDouble& b)
{
    return Close(a.x, b.x) && Close(a.y, b.y);
}

// What one partition contributes to the expanded block, gathered before the block is written.
struct ExpandSource
{
    CZelVVtx3List_Partition* partition;
    // Number, within the list's block, of the partition's first vertex; subtracting it from a
    // vertex number gives the position in the partition's originals.
    ZELDWORD first;
    ZELDWORD count;
    // Recorded while the view was open; it decides later whether the partition receives new
    // original lists.
    bool hasOriginals;
};

// One partition's vertices after merging, gathered before anything is changed.
struct CollapsedPartition
{
    CZelVVtx3List_Partition* partition;
    // The range start to end counts former vertices. After the collapse there is one index per
    // former vertex, so the same range then selects indices.
    ZELDWORD start;
    ZELDWORD end;
    std::vector<ZELWORD> local;     // new number of each old vertex, in old order
    std::vector<VTriple> positions; // originals in new-number order
    std::vector<VTriple> normals;   // empty when the partition has none
    std::vector<VDouble> texCoords; // in new-number order
};

// Closes the gap left by removed elements. The count is the one before removal, and the caller
// lowers it afterwards. The regions may overlap, hence memmove: with 10 elements, first 4 and
// removed 3, elements 7 to 9 move to 4 to 6.
template <class T>
void RemoveElements(T* array, ZELDWORD count, ZELDWORD first, ZELDWORD removed)
{
    if (array != nullptr && removed != 0)
        std::memmove(static_cast<void*>(array + first), array + first + removed, (count - first - removed) * sizeof(T));
}

} // namespace

// Gives every index its own vertex and drops the index block. Slot j of the indices becomes vertex
// j, so the partitions' start and end stay valid and simply change from index range to vertex
// range. A new block is filled from the old one and from the partitions' originals, then the list
// switches over and the partitions get their new originals. It needs a heap, vertices and indices,
// and returns 0 otherwise.
int CZelVVtx3List::ExpandVertices()
{
    if (m_pHeap == nullptr || m_nIdxCount == 0 || m_hIndices == nullptr || m_hVertices == nullptr)
        return 0;
    const ZELDWORD indexCount = m_nIdxCount;
    const ZELDWORD oldCount = m_nVtxCount;

    // Originals come first, each under its own view, before this list locks its heap.
    std::vector<ExpandSource> sources;
    for (ZELDWORD p = 0; p < GetRelatedPartitionCount(); ++p)
    {
        CZelVVtx3List_Partition* partition = GetRelatedPartition(p);
        partition->EnsureOriginalLists();
        CZelVVtx3List_PartitionVertices view(partition, CZelVVertexBuffer::kLockRead);
        sources.push_back(
            ExpandSource{partition, view.GetFirst(), view.GetCount(), view.GetOriginalPositions() != nullptr});
    }

    // A separate null handle asks for a second block, so the old vertices stay readable while the
    // new ones are written.
    void* newHandle = nullptr;
    if (!m_pHeap->LoadVertices(nullptr, nullptr, nullptr, indexCount, &newHandle) || newHandle == nullptr)
        return 0;

    // New originals are collected here first, because the loop still reads the partitions' present
    // lists while it fills the block.
    std::vector<std::vector<VTriple>> newOriginals(sources.size());
    std::vector<std::vector<VTriple>> newNormals(sources.size());
    {
        PrepareVertexWrite();
        CZelVVtxBufferLock lock(m_pHeap, CZelVVertexBuffer::kLockRead | CZelVVertexBuffer::kLockWrite);
        const ZELWORD base = m_pHeap->GetIndexValueBase(m_hVertices);
        const ZELWORD* indices = m_pHeap->GetIndices(m_hIndices);
        const VTriple* oldPositions = m_pHeap->GetVertices(m_hVertices);
        const VTriple* oldNormals = m_pHeap->GetNormals(m_hVertices);
        const VDouble* oldTexCoords = m_pHeap->GetTexCoords(m_hVertices);
        VTriple* positions = m_pHeap->GetVertices(newHandle);
        VTriple* normals = m_pHeap->GetNormals(newHandle);
        VDouble* texCoords = m_pHeap->GetTexCoords(newHandle);
        if (indices == nullptr || positions == nullptr)
            return 0;
        for (std::size_t s = 0; s < sources.size(); ++s)
        {
            CZelVVtx3List_Partition* partition = sources[s].partition;
            partition->ClearFaceList();
            const ZELDWORD start = partition->GetStart();
            // Clipped to the size of the new block, since j is used to write into it.
            const ZELDWORD end = partition->GetEnd() < indexCount ? partition->GetEnd() : indexCount;
            const VTriple* originals = partition->GetOriginalVertices();
            const VTriple* originalNormals = partition->GetOriginalNormals();
            for (ZELDWORD j = start; j < end; ++j)
            {
                // Stored indices include the old block's base. With base 100, a stored 112 is
                // vertex 12; if the partition's first vertex is 10, its original is number 2.
                const ZELDWORD v = static_cast<ZELWORD>(indices[j] - base);
                if (v >= oldCount)
                    continue;
                // This unsigned difference wraps when v lies before the partition's first vertex,
                // so it counts only together with the test v >= first below.
                const ZELDWORD o = v - sources[s].first;
                // A partition without originals keeps its vertices as they are drawn.
                const bool fromOriginals = sources[s].hasOriginals && v >= sources[s].first && o < sources[s].count &&
                                           o < partition->GetOriginalVtxCount();
                if (fromOriginals)
                {
                    positions[j] = originals[o];
                    if (normals != nullptr && originalNormals != nullptr)
                        normals[j] = originalNormals[o];
                }
                else if (oldPositions != nullptr)
                {
                    positions[j] = oldPositions[v];
                    if (normals != nullptr && oldNormals != nullptr)
                        normals[j] = oldNormals[v];
                }
                if (texCoords != nullptr && oldTexCoords != nullptr)
                    texCoords[j] = oldTexCoords[v];
            }
            if (sources[s].hasOriginals && start < end)
            {
                // At this point the range holds originals rather than drawn positions, with drawn
                // positions only where no original was found, so it can serve directly as the
                // partition's new list.
                newOriginals[s].assign(positions + start, positions + end);
                if (normals != nullptr && originalNormals != nullptr)
                    newNormals[s].assign(normals + start, normals + end);
            }
        }
    }
    // From here on the list describes the new block: no index handle, no index count, and as many
    // vertices as there were indices. The partitions are updated only after this switch.
    m_hIndices = nullptr;
    m_hVertices = newHandle;
    m_nVtxCount = indexCount;
    m_nIdxCount = 0;
    for (std::size_t s = 0; s < sources.size(); ++s)
    {
        CZelVVtx3List_Partition* partition = sources[s].partition;
        if (!newOriginals[s].empty())
            partition->SetOriginalLists(static_cast<ZELDWORD>(newOriginals[s].size()), newOriginals[s].data(),
                                        newNormals[s].empty() ? nullptr : newNormals[s].data());
        else if (sources[s].hasOriginals)
            partition->ClearOriginalLists();
        // Original positions were written to the block, so each partition's own matrices are set
        // again once its originals are in place.
        partition->SetMatrix(partition->GetMatrix(), partition->GetNormalMatrix(), 1);
    }
    return 1;
}

// Does the reverse of ExpandVertices: merges equal vertices within each partition and creates an
// index block with one index per former vertex. It works in three steps: compute the merged
// vertices of all partitions, obtain both new blocks, then fill them and switch over. Vertices of
// different partitions are not merged, since each partition keeps its own originals. It needs a
// heap list without indices and at least one partition.
int CZelVVtx3List::CollapseVertices()
{
    if (m_pHeap == nullptr || m_nIdxCount != 0 || m_hIndices != nullptr || m_hVertices == nullptr ||
        GetRelatedPartitionCount() == 0)
        return 0;
    // Sorting works on a copy, so the order in which the partitions are registered does not
    // change.
    std::vector<CZelVVtx3List_Partition*> partitions;
    for (ZELDWORD p = 0; p < GetRelatedPartitionCount(); ++p)
        partitions.push_back(GetRelatedPartition(p));
    std::stable_sort(partitions.begin(), partitions.end(),
                     [](const CZelVVtx3List_Partition* a, const CZelVVtx3List_Partition* b) {
                         return a->GetStart() < b->GetStart();
                     });
    // The partitions must tile the vertices exactly.
    ZELDWORD previousEnd = 0;
    // For 10 vertices, ranges 0 to 4 and 4 to 10 pass. Ranges 0 to 4 and 5 to 10 fail, because
    // vertex 4 would belong to no partition and get no index.
    for (CZelVVtx3List_Partition* partition : partitions)
    {
        if (partition->GetStart() != previousEnd || partition->GetEnd() < partition->GetStart())
            return 0;
        previousEnd = partition->GetEnd();
    }
    if (previousEnd != m_nVtxCount)
        return 0;

    // Everything is worked out first: a partition that cannot be collapsed, or a heap that
    // refuses the new blocks, leaves the list and its partitions as they were.
    std::vector<CollapsedPartition> collapsed;
    ZELDWORD totalUnique = 0;
    for (CZelVVtx3List_Partition* partition : partitions)
        partition->EnsureOriginalLists();
    {
        PrepareVertexWrite();
        CZelVVtxBufferLock lock(m_pHeap, CZelVVertexBuffer::kLockRead | CZelVVertexBuffer::kLockWrite);
        const VDouble* texCoords = m_pHeap->GetTexCoords(m_hVertices);
        for (CZelVVtx3List_Partition* partition : partitions)
        {
            CollapsedPartition out{partition, partition->GetStart(), partition->GetEnd(), {}, {}, {}, {}};
            const ZELDWORD n = out.end - out.start;
            const VTriple* originals = partition->GetOriginalVertices();
            const VTriple* normals = partition->GetOriginalNormals();
            if (n != 0 && (originals == nullptr || partition->GetOriginalVtxCount() < n))
                return 0;
            // Light-map coordinates take part in the comparison only if there is one for each
            // vertex of the partition.
            const VDouble* lightMap =
                partition->GetLightMapCoordCount() >= n ? partition->GetLightMapCoords() : nullptr;
            const VDouble* ownTexCoords = texCoords != nullptr ? texCoords + out.start : nullptr;

            std::vector<ZELDWORD> order(n);
            for (ZELDWORD i = 0; i < n; ++i)
                order[i] = i;
            // Exact comparison gives the sort a consistent order, which a tolerance would not, as
            // closeness does not carry over from one pair to the next. Candidates for merging end
            // up near each other.
            std::stable_sort(order.begin(), order.end(), [originals](ZELDWORD a, ZELDWORD b) {
                const VTriple& p = originals[a];
                const VTriple& q = originals[b];
                if (p.x != q.x)
                    return p.x < q.x;
                if (p.y != q.y)
                    return p.y < q.y;
                return p.z < q.z;
            });
            // Only a record and the anchor of its run are compared.
            std::vector<ZELDWORD> anchorOf(n);
            ZELDWORD anchor = 0;
            for (ZELDWORD k = 0; k < n; ++k)
            {
                const ZELDWORD r = order[k];
                // Normals and both kinds of coordinates must agree as well, so a vertex on a
                // texture seam stays split. Comparing with the anchor stops a run from drifting:
                // for x values 0, 0.00005 and 0.00012, the second joins the first, and the third
                // starts a new run.
                const bool duplicate = k > 0 && Close(originals[r], originals[anchor]) &&
                                       (normals == nullptr || Close(normals[r], normals[anchor])) &&
                                       (ownTexCoords == nullptr || Close(ownTexCoords[r], ownTexCoords[anchor])) &&
                                       (lightMap == nullptr || Close(lightMap[r], lightMap[anchor]));
                if (!duplicate)
                    anchor = r;
                anchorOf[r] = anchor;
            }
            // Unique vertices are numbered in their old order.
            std::vector<ZELDWORD> number(n, 0);
            ZELDWORD unique = 0;
            // Numbers are given out in a pass of their own because an anchor can come later in the
            // old order than its duplicates. Anchors 0, 1, 0, 3, 1 yield three unique vertices and
            // the local numbers 0, 1, 0, 2, 1.
            for (ZELDWORD i = 0; i < n; ++i)
                if (anchorOf[i] == i)
                {
                    number[i] = unique++;
                    out.positions.push_back(originals[i]);
                    if (normals != nullptr)
                        out.normals.push_back(normals[i]);
                    // A zero pair fills in for missing coordinates, so this list stays as long as
                    // positions.
                    out.texCoords.push_back(ownTexCoords != nullptr ? ownTexCoords[i] : VDouble{0.0f, 0.0f});
                }
            out.local.resize(n);
            for (ZELDWORD i = 0; i < n; ++i)
                out.local[i] = static_cast<ZELWORD>(number[anchorOf[i]]);
            totalUnique += unique;
            collapsed.push_back(std::move(out));
        }
    }
    if (totalUnique == 0 || totalUnique >= CZelVVertexBuffer::kHeapStride)
        return 0;

    // Both handles are local until the blocks are filled, so the list's own handles still name its
    // old data if the heap refuses.
    void* vertexHandle = nullptr;
    void* indexHandle = nullptr;
    if (!m_pHeap->LoadVertices(nullptr, nullptr, nullptr, totalUnique, &vertexHandle) || vertexHandle == nullptr)
        return 0;
    if (!m_pHeap->LoadIndices(nullptr, m_nVtxCount, &indexHandle) || indexHandle == nullptr)
        return 0;
    {
        PrepareVertexWrite();
        CZelVVtxBufferLock lock(m_pHeap, CZelVVertexBuffer::kLockWrite);
        const ZELWORD base = m_pHeap->GetIndexValueBase(vertexHandle);
        ZELWORD* indices = m_pHeap->GetIndices(indexHandle);
        VDouble* texCoords = m_pHeap->GetTexCoords(vertexHandle);
        if (indices == nullptr)
            return 0;
        // Counts the unique vertices of the partitions already written. With base 200 and 3
        // vertices before, local number 1 is stored as 204.
        ZELDWORD before = 0;
        for (const CollapsedPartition& part : collapsed)
        {
            for (std::size_t i = 0; i < part.local.size(); ++i)
                indices[part.start + i] = static_cast<ZELWORD>(base + before + part.local[i]);
            if (texCoords != nullptr)
                std::copy(part.texCoords.begin(), part.texCoords.end(), texCoords + before);
            before += static_cast<ZELDWORD>(part.positions.size());
        }
    }
    m_hVertices = vertexHandle;
    m_hIndices = indexHandle;
    // The index count takes the old vertex count, so it must be set before that count is replaced.
    m_nIdxCount = m_nVtxCount;
    m_nVtxCount = totalUnique;
    for (CollapsedPartition& part : collapsed)
    {
        CZelVVtx3List_Partition* partition = part.partition;
        partition->ClearFaceList();
        // The light-map coordinates stay as they were, one per former vertex.
        partition->SetOriginalLists(static_cast<ZELDWORD>(part.positions.size()), part.positions.data(),
                                    part.normals.empty() ? nullptr : part.normals.data());
        // The recorded range is set again after the new originals are in, now selecting indices.
        // SetMatrix follows last, when originals and range are final; the code above put only
        // texture coordinates into the new block.
        partition->SetStart(part.start);
        partition->SetEnd(part.end);
        partition->SetMatrix(partition->GetMatrix(), partition->GetNormalMatrix(), 1);
    }
    return 1;
}

// Cuts vertices and a run of indices out of plain arrays and renumbers what remains. All checks
// come before the first move, so a return of 0 leaves the arrays untouched. A list with a heap is
// refused.
int CZelVVtx3List::RemovePlainRange(ZELDWORD firstVertex, ZELDWORD vertexCount, ZELDWORD indexStart,
                                    ZELDWORD indexCount)
{
    if (m_pHeap != nullptr)
        return 0;
    // Comparing with the remainder avoids the sum firstVertex + vertexCount, which could wrap for
    // large arguments.
    if (firstVertex > m_nVtxCount || vertexCount > m_nVtxCount - firstVertex)
        return 0;
    if (indexCount != 0 && (m_pIndices == nullptr || indexStart > m_nIdxCount || indexCount > m_nIdxCount - indexStart))
        return 0;
    const ZELDWORD removedEnd = firstVertex + vertexCount;
    // A remaining index must not lose its vertex.
    for (ZELDWORD i = 0; i < m_nIdxCount && m_pIndices != nullptr; ++i)
    {
        const bool removed = indexCount != 0 && i >= indexStart && i < indexStart + indexCount;
        if (!removed && m_pIndices[i] >= firstVertex && m_pIndices[i] < removedEnd)
            return 0;
    }
    // All four arrays are closed up with the old vertex count, which is lowered only afterwards.
    RemoveElements(m_pVertices, m_nVtxCount, firstVertex, vertexCount);
    RemoveElements(m_pNormals, m_nVtxCount, firstVertex, vertexCount);
    RemoveElements(m_pTexCoords, m_nVtxCount, firstVertex, vertexCount);
    RemoveElements(m_pTangents, m_nVtxCount, firstVertex, vertexCount);
    m_nVtxCount -= vertexCount;
    if (m_pIndices != nullptr)
    {
        RemoveElements(m_pIndices, m_nIdxCount, indexStart, indexCount);
        m_nIdxCount -= indexCount;
        // Removing vertices 4 to 6 makes removedEnd 7: index 8 becomes 5 and index 2 stays.
        // Indices from 4 to 6 cannot occur here, as the check above refused them.
        for (ZELDWORD i = 0; i < m_nIdxCount; ++i)
            if (m_pIndices[i] >= removedEnd)
                m_pIndices[i] = static_cast<ZELWORD>(m_pIndices[i] - vertexCount);
    }
    return 1;
}
