/*
 * Implements a vertex list whose geometry sits in plain arrays, owned or borrowed, or in heap
 * blocks reached through two opaque handles. Loading, locking and the buffer getters forward to
 * the heap and give 0 or null without one. Partitions that draw from the list register with it;
 * copying in, loading, freeing the heap vertices and locking for writing first notify them through
 * PrepareVertexWrite.
 */
#include "zelVVtx3List.h"

#include <cstdint>
#include <cstring>

#include "zelMemory.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// A copy from zelAllocateBuffer of count elements; null for no source, no count or no memory.
template <class T>
T* Duplicate(const T* source, ZELDWORD count)
{
    if (source == nullptr || count == 0)
        return nullptr;
    // The product is formed in 64 bits so that it cannot wrap before the size check: 0x20000000
    // elements of 8 bytes need 0x100000000 bytes, which 32 bits would cut to 0.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(T);
    if (bytes > SIZE_MAX)
        return nullptr;
    T* copy = static_cast<T*>(zelAllocateBuffer(static_cast<std::size_t>(bytes), __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(static_cast<void*>(copy), source, static_cast<std::size_t>(bytes));
    return copy;
}

} // namespace

CZelVVtx3List::CZelVVtx3List(CZelVVertexBuffer* heap, const CZelVVtx3List* source, int deep)
    : m_pNext(nullptr), m_bSelfDelete(1), m_pVertices(nullptr), m_nVtxCount(0), m_pHeap(heap),
      m_eMeshType(ZEL_MESH_TRIANGLES), m_pNormals(nullptr), m_pTexCoords(nullptr), m_pTangents(nullptr),
      m_pIndices(nullptr), m_nIdxCount(0), m_hVertices(nullptr), m_hIndices(nullptr), m_pStateNode(nullptr),
      m_pImportMatrix(nullptr)
{
    if (source != nullptr)
        Copy(source, deep);
}

CZelVVtx3List::~CZelVVtx3List()
{
    // A partition that still draws from the list must not keep a pointer to it.
    while (m_RelatedPartitions.GetSize() != 0)
    {
        // Entries are taken from the end and dropped before the partition is told, so the loop
        // still ends if SetVtx3List calls back into RemovePartitionDependency. A partition that
        // has moved to another list is left alone.
        CZelVVtx3List_Partition* partition = m_RelatedPartitions[m_RelatedPartitions.GetSize() - 1];
        m_RelatedPartitions.RemoveAt(m_RelatedPartitions.GetSize() - 1);
        if (partition->GetVtx3List() == this)
            partition->SetVtx3List(nullptr);
    }
    FreePlainArrays();
}

// Frees the arrays only when the list owns them but clears the pointers in both cases, so borrowed
// arrays are just let go. The counts stay as they were; Copy sets them afterwards.
void CZelVVtx3List::FreePlainArrays()
{
    if (m_bSelfDelete)
    {
        zelFree(m_pVertices);
        zelFree(m_pNormals);
        zelFree(m_pTexCoords);
        zelFree(m_pTangents);
        zelFree(m_pIndices);
    }
    m_pVertices = nullptr;
    m_pNormals = nullptr;
    m_pTexCoords = nullptr;
    m_pTangents = nullptr;
    m_pIndices = nullptr;
}

// Takes over the plain arrays, counts, mesh type and import matrix of source; this list keeps its
// own heap, handles and partitions. A null source or the list itself counts as success and changes
// nothing. Zero means that a deep copy could not duplicate an array.
int CZelVVtx3List::Copy(const CZelVVtx3List* source, int deep)
{
    if (source == nullptr || source == this)
        return 1;
    PrepareVertexWrite();
    VTriple* vertices = source->m_pVertices;
    VTriple* normals = source->m_pNormals;
    VDouble* texCoords = source->m_pTexCoords;
    VTriple* tangents = source->m_pTangents;
    ZELWORD* indices = source->m_pIndices;
    if (deep)
    {
        // Every duplicate is made before anything changes, so a failure leaves the list whole.
        const ZELDWORD vc = source->m_nVtxCount;
        vertices = Duplicate(source->m_pVertices, vc);
        normals = Duplicate(source->m_pNormals, vc);
        texCoords = Duplicate(source->m_pTexCoords, vc);
        tangents = Duplicate(source->m_pTangents, vc);
        indices = Duplicate(source->m_pIndices, source->m_nIdxCount);
        // Duplicate also returns null when there is nothing to copy, so null counts as failure
        // only where the source had both an array and a nonzero count.
        const bool failed = (source->m_pVertices != nullptr && vc != 0 && vertices == nullptr) ||
                            (source->m_pNormals != nullptr && vc != 0 && normals == nullptr) ||
                            (source->m_pTexCoords != nullptr && vc != 0 && texCoords == nullptr) ||
                            (source->m_pTangents != nullptr && vc != 0 && tangents == nullptr) ||
                            (source->m_pIndices != nullptr && source->m_nIdxCount != 0 && indices == nullptr);
        if (failed)
        {
            zelFree(vertices);
            zelFree(normals);
            zelFree(texCoords);
            zelFree(tangents);
            zelFree(indices);
            return 0;
        }
    }
    FreePlainArrays();
    m_pVertices = vertices;
    m_pNormals = normals;
    m_pTexCoords = texCoords;
    m_pTangents = tangents;
    m_pIndices = indices;
    // A shallow copy borrows the arrays: source must keep them alive while this list uses them,
    // and AllocateVtxAry and FreeVtxAry refuse to work until a deep copy restores ownership.
    m_bSelfDelete = deep ? 1 : 0;
    m_eMeshType = source->m_eMeshType;
    m_nVtxCount = source->m_nVtxCount;
    m_nIdxCount = source->m_nIdxCount;
    m_pImportMatrix = source->m_pImportMatrix;
    return 1;
}

int CZelVVtx3List::LoadVertices(const VTriple* positions, const VTriple* normals, const VDouble* texCoords,
                                ZELDWORD count)
{
    if (m_pHeap == nullptr)
        return 0;
    // What the partitions owe goes to the block they moved, not to a new one.
    PrepareVertexWrite();
    // The heap may store 0 in a refused handle: the list keeps its block until one is granted.
    void* handle = m_hVertices;
    if (!m_pHeap->LoadVertices(positions, normals, texCoords, count, &handle))
        return 0;
    // Handle and count change together, and only after the heap has granted the block, so a
    // refusal leaves the list describing its former data.
    m_hVertices = handle;
    m_nVtxCount = count;
    return 1;
}

int CZelVVtx3List::LoadIndices(const ZELWORD* indices, ZELDWORD count)
{
    if (m_pHeap == nullptr)
        return 0;
    void* handle = m_hIndices;
    if (!m_pHeap->LoadIndices(indices, count, &handle))
        return 0;
    m_hIndices = handle;
    m_nIdxCount = count;
    return 1;
}

int CZelVVtx3List::LockVertexBuffer(int flags)
{
    // The partitions are notified before the lock is taken, not under it; a read lock skips them.
    if (flags & CZelVVertexBuffer::kLockWrite)
        PrepareVertexWrite();
    return m_pHeap != nullptr ? m_pHeap->LockVertexBuffer(flags) : 0;
}

void CZelVVtx3List::UnlockVertexBuffer()
{
    if (m_pHeap != nullptr)
        m_pHeap->UnlockVertexBuffer();
}

int CZelVVtx3List::LockIndexBuffer(int flags)
{
    // Without an index block nothing is locked. UnlockIndexBuffer applies the same test, so the
    // two calls pair up only if m_hIndices does not become null or cease to be null in between.
    if (m_pHeap == nullptr || m_hIndices == nullptr)
        return 0;
    return m_pHeap->LockIndexBuffer(flags);
}

void CZelVVtx3List::UnlockIndexBuffer()
{
    if (m_pHeap != nullptr && m_hIndices != nullptr)
        m_pHeap->UnlockIndexBuffer();
}

void CZelVVtx3List::FreeVertexBuffer()
{
    PrepareVertexWrite();
    if (m_pHeap != nullptr)
        m_pHeap->FreeVertices(m_hVertices);
    m_nVtxCount = 0;
}

void CZelVVtx3List::FreeIndexBuffer()
{
    if (m_pHeap != nullptr)
        m_pHeap->FreeIndices(m_hIndices);
    m_nIdxCount = 0;
}

// Heap indices are stored with this value added; subtracting it gives a vertex number within the
// list's own block, as Save and ExpandVertices do.
ZELWORD CZelVVtx3List::GetIndexValueBase()
{
    return m_pHeap != nullptr ? m_pHeap->GetIndexValueBase(m_hVertices) : 0;
}

VTriple* CZelVVtx3List::GetBufferVertices()
{
    return m_pHeap != nullptr ? m_pHeap->GetVertices(m_hVertices) : nullptr;
}

VTriple* CZelVVtx3List::GetBufferNormals()
{
    return m_pHeap != nullptr ? m_pHeap->GetNormals(m_hVertices) : nullptr;
}

VDouble* CZelVVtx3List::GetBufferTexCoords()
{
    return m_pHeap != nullptr ? m_pHeap->GetTexCoords(m_hVertices) : nullptr;
}

VTriple* CZelVVtx3List::GetBufferTangents()
{
    return m_pHeap != nullptr ? m_pHeap->GetTangents(m_hVertices) : nullptr;
}

ZELWORD* CZelVVtx3List::GetBufferIndices()
{
    if (m_pHeap == nullptr || m_hIndices == nullptr)
        return nullptr;
    return m_pHeap->GetIndices(m_hIndices);
}

int CZelVVtx3List::HasBufferIndices()
{
    return m_hIndices != nullptr ? 1 : 0;
}

int CZelVVtx3List::AllocateVtxAry(ZELDWORD count, const VTriple* source)
{
    // Refuses borrowed arrays and a list that already has vertices or a count, so a count left by
    // a heap load blocks the allocation too.
    if (!m_bSelfDelete || m_pVertices != nullptr || m_nVtxCount != 0 || count == 0)
        return 0;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(VTriple);
    if (bytes > SIZE_MAX)
        return 0;
    VTriple* vertices = static_cast<VTriple*>(zelAllocateBuffer(static_cast<std::size_t>(bytes), __FILE__, __LINE__));
    if (vertices == nullptr)
        return 0;
    if (source != nullptr)
        std::memcpy(static_cast<void*>(vertices), source, static_cast<std::size_t>(bytes));
    else
        std::memset(static_cast<void*>(vertices), 0, static_cast<std::size_t>(bytes));
    m_pVertices = vertices;
    m_nVtxCount = count;
    return 1;
}

int CZelVVtx3List::FreeVtxAry()
{
    if (!m_bSelfDelete || m_pVertices == nullptr)
        return 0;
    zelFree(m_pVertices);
    m_pVertices = nullptr;
    m_nVtxCount = 0;
    return 1;
}

CZelVVtx3List_Partition* CZelVVtx3List::GetRelatedPartition(ZELDWORD n) const
{
    return n < m_RelatedPartitions.GetSize() ? m_RelatedPartitions[n] : nullptr;
}

void CZelVVtx3List::AddPartitionDependency(CZelVVtx3List_Partition* partition)
{
    if (partition != nullptr)
        m_RelatedPartitions.EnsureExists(partition);
}

// Passes over mover, so a partition can have the others notified without being called itself.
void CZelVVtx3List::PrepareVertexWrite(const CZelVVtx3List_Partition* mover)
{
    for (ZELDWORD i = 0; i < m_RelatedPartitions.GetSize(); ++i)
        if (m_RelatedPartitions[i] != mover)
            m_RelatedPartitions[i]->PrepareForVertexWrite();
}

void CZelVVtx3List::RemovePartitionDependency(CZelVVtx3List_Partition* partition)
{
    for (ZELDWORD i = 0; i < m_RelatedPartitions.GetSize(); ++i)
    {
        if (m_RelatedPartitions[i] == partition)
        {
            m_RelatedPartitions.RemoveAt(i);
            return;
        }
    }
}
