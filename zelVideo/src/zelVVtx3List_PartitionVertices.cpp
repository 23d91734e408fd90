/*
 * Gives one partition a view of its share of a list's positions, normals, texture coordinates and
 * tangents. A constructor takes the list's counts and array pointers, from its vertex heap under
 * lock or from the list itself, then FindRange turns the partition's start and end into a vertex
 * range and Place turns that range into pointers. A range that does not fit ends in Empty, after
 * which the view hands out null arrays. With a heap, some arrays are fetched only when a getter
 * first wants them, so the view must not outlive the heap. The destructor gives back the locks
 * that were granted.
 */
#include "zelVVtx3List_PartitionVertices.h"

#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

CZelVVtx3List_PartitionVertices::CZelVVtx3List_PartitionVertices(CZelVVtx3List_Partition* partition, int flags)
    : m_pPartition(partition)
{
    if (partition == nullptr || partition->GetVtx3List() == nullptr)
        return;
    CZelVVtx3List* list = partition->GetVtx3List();
    m_pList = list;
    m_nListVertexCount = list->GetVtxCount();
    m_nIndexCount = list->GetIdxCount();
    // Comes before any array pointer is read, so that nothing the list does to get ready for
    // writing can leave this view with an older pointer.
    if (flags & CZelVVertexBuffer::kLockWrite)
        list->PrepareVertexWrite();
    if (list->GetVertexHeap() != nullptr)
    {
        // The heap is asked directly with the list's handles: every moving partition takes a
        // view each frame. A refused lock does not stop a reader: the arrays do not move while
        // anyone holds one.
        m_pHeap = list->GetVertexHeap();
        void* vertices = list->GetVertexHandle();
        void* indices = list->GetIndexHandle();
        // The answer is kept because the destructor may unlock only what was granted here.
        m_bVertexLocked = m_pHeap->LockVertexBuffer(flags);
        if (indices != nullptr)
            m_bIndexLocked = m_pHeap->LockIndexBuffer(flags);
        m_pListPositions = m_pHeap->GetVertices(vertices);
        // Normals are asked for when first wanted: asking has what moves owe written.
        m_bNormalsFetched = 0;
        m_hVertices = vertices;
        // Leaves texture coordinates and tangents to FetchTexCoordsAndTangents; Place skips them
        // while this is 0.
        m_bFetched = 0;
        m_pIndices = indices != nullptr ? m_pHeap->GetIndices(indices) : nullptr;
        m_nIndexBase = m_pHeap->GetIndexValueBase(vertices);
    }
    else
    {
        m_pListPositions = list->GetVtxAry();
        m_pListNormals = list->GetNormalAry();
        m_pListTexCoords = list->GetTexCoordAry();
        m_pIndices = list->GetIndices();
    }

    // Ranges and index values come from files and callers: everything handed out is checked
    // against the list first, and a view that does not fit hands out nothing.
    if (!Describe(partition))
        Empty();
}

// View for a partition that moves its vertices. It takes stored normals at once instead of leaving
// them to FetchNormals, hands out no indices, and remembers the vertex range in the partition's
// m_MoveCheck, so that later views can skip the walk over the index values.
CZelVVtx3List_PartitionVertices::CZelVVtx3List_PartitionVertices(CZelVVtx3List_Partition* partition, int flags, SMoving)
    : m_pPartition(partition)
{
    if (partition == nullptr || partition->GetVtx3List() == nullptr)
        return;
    CZelVVtx3List* list = partition->GetVtx3List();
    m_pList = list;
    m_nListVertexCount = list->GetVtxCount();
    m_nIndexCount = list->GetIdxCount();
    if (list->GetVertexHeap() == nullptr)
    {
        m_pListPositions = list->GetVtxAry();
        m_pListNormals = list->GetNormalAry();
        m_pListTexCoords = list->GetTexCoordAry();
        m_pIndices = list->GetIndices();
        if (!Describe(partition))
            Empty();
        // The indices served only the range check; the heap path below drops them in the same way.
        m_pIndices = nullptr;
        return;
    }

    m_pHeap = list->GetVertexHeap();
    void* vertices = list->GetVertexHandle();
    void* indices = list->GetIndexHandle();
    m_bVertexLocked = m_pHeap->LockVertexBuffer(flags);
    // The moving partition writes these: what other partitions owe stays owed.
    m_bStored = 1;
    m_pListPositions = m_pHeap->GetVertices(vertices);
    m_pListNormals = m_pHeap->GetStoredNormals(vertices);
    m_hVertices = vertices;
    m_bFetched = 0;
    m_nIndexBase = m_pHeap->GetIndexValueBase(vertices);

    CZelVVtx3List_Partition::SMoveCheck& check = partition->m_MoveCheck;
    // The remembered range is reused only if list, handles, counts, start and end are all
    // unchanged; a difference in one of them brings a new walk.
    const bool same = check.valid && check.list == list && check.vertices == vertices && check.indices == indices &&
                      check.listVertexCount == m_nListVertexCount && check.indexCount == m_nIndexCount &&
                      check.start == partition->GetStart() && check.end == partition->GetEnd();
    ZELDWORD first = 0;
    ZELDWORD count = 0;
    int fits = 0;
    if (same)
    {
        first = check.first;
        count = check.count;
        fits = 1;
    }
    else
    {
        // Cleared before the walk, so a range that does not fit leaves no old result behind and
        // the next view checks again.
        check.valid = false;
        // The index part is locked only while its values are walked.
        const int indexLocked = indices != nullptr ? m_pHeap->LockIndexBuffer(flags) : 0;
        m_pIndices = indices != nullptr ? m_pHeap->GetIndices(indices) : nullptr;
        fits = FindRange(partition, first, count);
        m_pIndices = nullptr;
        // Unlocked here and not noted in m_bIndexLocked, so the destructor does not unlock a
        // second time.
        if (indexLocked)
            m_pHeap->UnlockIndexBuffer();
        if (fits)
            check = CZelVVtx3List_Partition::SMoveCheck{
                list,  vertices, indices, m_nListVertexCount, m_nIndexCount, partition->GetStart(), partition->GetEnd(),
                first, count,    true};
    }
    // The remembered range is placed with the same checks against the list as a fresh one.
    if (!fits || !Place(partition, first, count))
        Empty();
}

// Both fetched flags are set to 1 so that a later getter returns null instead of asking the heap
// again. The heap pointer and lock flags stay, since the destructor still needs them.
void CZelVVtx3List_PartitionVertices::Empty()
{
    m_pListPositions = nullptr;
    m_pListNormals = nullptr;
    m_pListTexCoords = nullptr;
    m_pListTangents = nullptr;
    m_bFetched = 1;
    m_bNormalsFetched = 1;
    m_pIndices = nullptr;
    m_nIndexCount = 0;
    m_nCount = 0;
    m_nFirst = 0;
    m_pPositions = nullptr;
    m_pNormals = nullptr;
    m_pTexCoords = nullptr;
    m_pTangents = nullptr;
    m_pOriginalPositions = nullptr;
    m_pOriginalNormals = nullptr;
}

int CZelVVtx3List_PartitionVertices::Describe(CZelVVtx3List_Partition* partition)
{
    ZELDWORD first = 0;
    ZELDWORD count = 0;
    return FindRange(partition, first, count) && Place(partition, first, count);
}

// Finds the vertices a partition covers. In an indexed list start and end count indices, and the
// range runs from the lowest to the highest vertex named: indices 7, 4, 9 with base 0 give first 4
// and count 6. Without indices start and end are vertex numbers, end not included.
int CZelVVtx3List_PartitionVertices::FindRange(CZelVVtx3List_Partition* partition, ZELDWORD& first,
                                               ZELDWORD& count) const
{
    const ZELDWORD start = partition->GetStart();
    const ZELDWORD end = partition->GetEnd();
    if (start > end)
        return 0;
    if (m_nIndexCount > 0)
    {
        if (m_pIndices == nullptr || end > m_nIndexCount)
            return 0;
        // Every vertex the range names must lie inside the list.
        ZELWORD lowest = 0xFFFF;
        ZELWORD highest = 0;
        for (ZELDWORD i = start; i < end; ++i)
        {
            // Heap index values include the base, which is taken off to get a number within the
            // list. A value below the base wraps high: 3 with base 5 becomes 65534, which the test
            // on highest then refuses for any list of at most that many vertices.
            const ZELWORD local = static_cast<ZELWORD>(m_pIndices[i] - m_nIndexBase);
            lowest = local < lowest ? local : lowest;
            highest = local > highest ? local : highest;
        }
        // An empty range has walked nothing and leaves highest at 0, so it is not tested.
        if (start < end && highest >= m_nListVertexCount)
            return 0;
        // A partition over all indices takes all vertices, including those no index names: 36
        // indices on 24 vertices give first 0 and count 24.
        if (start == 0 && end == m_nIndexCount && end >= m_nListVertexCount)
        {
            first = 0;
            count = m_nListVertexCount;
        }
        else
        {
            first = lowest;
            count = start < end ? ZELDWORD(highest) + 1 - lowest : 0;
        }
    }
    else
    {
        if (end > m_nListVertexCount)
            return 0;
        first = start;
        count = end - start;
    }
    return 1;
}

int CZelVVtx3List_PartitionVertices::Place(CZelVVtx3List_Partition* partition, ZELDWORD first, ZELDWORD count)
{
    // Subtracting instead of adding first and count keeps the test right where their sum would
    // overflow.
    if (count > 0 && (first > m_nListVertexCount || count > m_nListVertexCount - first))
        return 0;
    m_nFirst = first;
    m_nCount = count;
    if (count == 0)
        return 1;

    if (m_pListPositions != nullptr)
        m_pPositions = m_pListPositions + first;
    // An array not fetched yet is skipped here; its fetch method adds m_nFirst later.
    if (m_bNormalsFetched && m_pListNormals != nullptr)
        m_pNormals = m_pListNormals + first;
    if (m_bFetched && m_pListTexCoords != nullptr)
        m_pTexCoords = m_pListTexCoords + first;

    // Originals shared with another partition cover the list from vertex 0.
    const ZELDWORD offset = (m_nIndexCount == 0 && !partition->GetOwnsOriginals()) ? partition->GetStart() : 0;
    const ZELDWORD originals = partition->GetOriginalVtxCount();
    // Originals are handed out only if they cover the whole range: offset 10 with 6 vertices needs
    // at least 16 of them.
    if (offset <= originals && count <= originals - offset)
    {
        if (partition->GetOriginalVertices() != nullptr)
            m_pOriginalPositions = partition->GetOriginalVertices() + offset;
        if (partition->GetOriginalNormals() != nullptr)
            m_pOriginalNormals = partition->GetOriginalNormals() + offset;
    }
    return 1;
}

CZelVVtx3List_PartitionVertices::~CZelVVtx3List_PartitionVertices()
{
    if (m_bIndexLocked)
        m_pHeap->UnlockIndexBuffer();
    if (m_bVertexLocked)
        m_pHeap->UnlockVertexBuffer();
}

// Asks the heap once, on first use. The flag is set before the calls, so a null answer is final
// too. A moving view takes the stored tangents, as its constructor did with the normals.
void CZelVVtx3List_PartitionVertices::FetchTexCoordsAndTangents() const
{
    if (m_bFetched)
        return;
    m_bFetched = 1;
    m_pListTexCoords = m_pHeap->GetTexCoords(m_hVertices);
    m_pListTangents = m_bStored ? m_pHeap->GetStoredTangents(m_hVertices) : m_pHeap->GetTangents(m_hVertices);
    if (m_nCount == 0)
        return;
    if (m_pListTexCoords != nullptr)
        m_pTexCoords = m_pListTexCoords + m_nFirst;
    if (m_pListTangents != nullptr)
        m_pTangents = m_pListTangents + m_nFirst;
}

// Does for normals what FetchTexCoordsAndTangents does for the other two arrays, with a flag of
// its own so that wanting one does not fetch the other.
void CZelVVtx3List_PartitionVertices::FetchNormals() const
{
    if (m_bNormalsFetched)
        return;
    m_bNormalsFetched = 1;
    m_pListNormals = m_pHeap->GetNormals(m_hVertices);
    if (m_nCount != 0 && m_pListNormals != nullptr)
        m_pNormals = m_pListNormals + m_nFirst;
}

VTriple* CZelVVtx3List_PartitionVertices::GetNormals() const
{
    FetchNormals();
    return m_pNormals;
}

// Starts at vertex 0 of the list, while GetNormals starts at the partition's first vertex; the
// other List getters differ in the same way.
VTriple* CZelVVtx3List_PartitionVertices::GetListNormals() const
{
    FetchNormals();
    return m_pListNormals;
}

VDouble* CZelVVtx3List_PartitionVertices::GetTexCoords() const
{
    FetchTexCoordsAndTangents();
    return m_pTexCoords;
}

VTriple* CZelVVtx3List_PartitionVertices::GetTangents() const
{
    FetchTexCoordsAndTangents();
    return m_pTangents;
}

VDouble* CZelVVtx3List_PartitionVertices::GetListTexCoords() const
{
    FetchTexCoordsAndTangents();
    return m_pListTexCoords;
}

VTriple* CZelVVtx3List_PartitionVertices::GetListTangents() const
{
    FetchTexCoordsAndTangents();
    return m_pListTangents;
}
