// Vertex lists: blocks on the model's heap, plain arrays, deep and shallow copies.
#include <gtest/gtest.h>

#include <cstdint>

#include "zelMemory.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"

namespace
{

// Copies the values into a block from zelAllocateBuffer, because a list that owns its arrays frees
// them itself and the block must come from the matching allocator. Whoever receives the pointer
// takes over the ownership.
template <class T>
T* Allocated(std::initializer_list<T> values)
{
    T* array = static_cast<T*>(zelAllocateBuffer(values.size() * sizeof(T), __FILE__, __LINE__));
    size_t i = 0;
    for (const T& v : values)
        array[i++] = v;
    return array;
}

} // namespace

// Two lists share one heap here, so each must find its own block and not the start of the heap.
TEST(VertexList, HeapListReadsItsOwnBlocks)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer;
    CZelVVtx3List first(heap);
    CZelVVtx3List second(heap);
    EXPECT_EQ(first.GetMeshType(), ZEL_MESH_TRIANGLES);
    EXPECT_EQ(first.GetSelfDelete(), 1);

    const VTriple a[2] = {{1, 0, 0}, {2, 0, 0}};
    const VTriple b[3] = {{3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    ASSERT_EQ(first.LoadVertices(a, nullptr, nullptr, 2), 1);
    ASSERT_EQ(second.LoadVertices(b, b, nullptr, 3), 1);
    EXPECT_EQ(second.GetVtxCount(), 3u);
    // The first list took heap vertices 0 and 1, so the second block starts at 2.
    EXPECT_EQ(second.GetIndexValueBase(), 2u);

    // Without an index block the index operations answer nothing.
    EXPECT_EQ(second.HasBufferIndices(), 0);
    EXPECT_EQ(second.GetBufferIndices(), nullptr);
    EXPECT_EQ(second.LockIndexBuffer(1), 0);

    // Stored indices count from the start of the heap, so the base is added to each local number:
    // 0, 2, 1 become 2, 4, 3.
    const ZELWORD base = second.GetIndexValueBase();
    const ZELWORD idx[3] = {static_cast<ZELWORD>(base + 0), static_cast<ZELWORD>(base + 2),
                            static_cast<ZELWORD>(base + 1)};
    ASSERT_EQ(second.LoadIndices(idx, 3), 1);
    EXPECT_EQ(second.HasBufferIndices(), 1);

    CZelVVtxBufferLock lock(second.GetVertexHeap(), 1);
    const VTriple* positions = second.GetBufferVertices();
    const ZELWORD* indices = second.GetBufferIndices();
    ASSERT_NE(positions, nullptr);
    ASSERT_NE(indices, nullptr);
    // indices[1] is 4, and 4 - 2 = 2 picks the third position of b, whose x is 5. The base must
    // come off because the position pointer already starts at the list's own block.
    EXPECT_EQ(positions[indices[1] - base].x, 5.0f);
    EXPECT_EQ(second.GetBufferNormals()[0].x, 3.0f);
    EXPECT_EQ(first.GetBufferVertices()[1].x, 2.0f);
    lock.Unlock();
    // This drops only the test's own reference; both lists are still alive and are destroyed after
    // it, at the end of the scope.
    heap->Release();
}

TEST(VertexList, RefusedLoadKeepsTheBlockItHad)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer;
    CZelVVtx3List list(heap);
    const VTriple a[2] = {{1, 0, 0}, {2, 0, 0}};
    ASSERT_EQ(list.LoadVertices(a, nullptr, nullptr, 2), 1);

    // While the heap is locked it accepts no new block, which is how the test forces a load to
    // fail on a list that already has vertices.
    ASSERT_EQ(heap->LockVertexBuffer(1), 1);
    EXPECT_EQ(list.LoadVertices(a, nullptr, nullptr, 2), 0);
    heap->UnlockVertexBuffer();
    EXPECT_EQ(list.GetVtxCount(), 2u);
    ASSERT_NE(list.GetBufferVertices(), nullptr);
    EXPECT_EQ(list.GetBufferVertices()[1].x, 2.0f);

    // A list made without a heap has nowhere to put blocks, so loading and locking answer 0 and
    // the buffer pointer is null.
    CZelVVtx3List plain;
    EXPECT_EQ(plain.LoadVertices(a, nullptr, nullptr, 2), 0);
    EXPECT_EQ(plain.LockVertexBuffer(1), 0);
    EXPECT_EQ(plain.GetBufferVertices(), nullptr);
    heap->Release();
}

TEST(VertexList, FreeingBlocksClearsCountsAndKeepsHandles)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer;
    CZelVVtx3List list(heap);
    // Null arrays still reserve a block: the count becomes 4 although no vertex data is given.
    ASSERT_EQ(list.LoadVertices(nullptr, nullptr, nullptr, 4), 1);
    const ZELWORD idx[3] = {0, 1, 2};
    ASSERT_EQ(list.LoadIndices(idx, 3), 1);
    void* vertexHandle = list.GetVertexHandle();
    list.FreeVertexBuffer();
    list.FreeIndexBuffer();
    EXPECT_EQ(list.GetVtxCount(), 0u);
    EXPECT_EQ(list.GetIdxCount(), 0u);
    // The handle outlives the freed block, so the count, not the handle, tells whether a list
    // still has vertices.
    EXPECT_EQ(list.GetVertexHandle(), vertexHandle);
    EXPECT_EQ(heap->GetVertexCount(), 4u); // the heap never returns single blocks
    heap->Release();
}

TEST(VertexList, DeepAndShallowCopiesOfPlainArrays)
{
    CZelVVtx3List source;
    source.SetVtxAry(Allocated<VTriple>({{1, 2, 3}, {4, 5, 6}}));
    source.SetTexCoordAry(Allocated<VDouble>({{0.5f, 0.25f}, {1, 1}}));
    source.SetIndices(Allocated<ZELWORD>({0, 1, 1}));
    source.SetVtxCount(2);
    source.SetIdxCount(3);
    source.SetMeshType(ZEL_MESH_LINES);

    // The third argument chooses the kind of copy: 1 duplicates the arrays and owns the
    // duplicates, 0 shares the source's pointers and clears the self-delete flag.
    CZelVVtx3List deep(nullptr, &source, 1);
    EXPECT_EQ(deep.GetSelfDelete(), 1);
    EXPECT_NE(deep.GetVtxAry(), source.GetVtxAry());
    EXPECT_EQ(deep.GetVtxAry()[1].z, 6.0f);
    EXPECT_EQ(deep.GetTexCoordAry()[0].y, 0.25f);
    EXPECT_EQ(deep.GetIndices()[2], 1);
    EXPECT_EQ(deep.GetNormalAry(), nullptr); // the source has none
    EXPECT_EQ(deep.GetMeshType(), ZEL_MESH_LINES);
    EXPECT_EQ(deep.GetIdxCount(), 3u);

    {
        CZelVVtx3List shallow(nullptr, &source, 0);
        EXPECT_EQ(shallow.GetSelfDelete(), 0);
        EXPECT_EQ(shallow.GetVtxAry(), source.GetVtxAry());
        // A deep copy over a sharing list must not free the arrays it only shared.
        ASSERT_EQ(shallow.Copy(&deep, 1), 1);
        EXPECT_EQ(shallow.GetSelfDelete(), 1);
        EXPECT_NE(shallow.GetVtxAry(), deep.GetVtxAry());
    }
    // Read after the inner list is gone, so neither its deep copy nor its destructor has freed the
    // source's arrays.
    EXPECT_EQ(source.GetVtxAry()[0].x, 1.0f);

    // A shallow copy over an owning list frees what it owned.
    deep.Copy(&source, 0);
    EXPECT_EQ(deep.GetVtxAry(), source.GetVtxAry());
    // Copying from null or from itself answers 1 and changes nothing. A self copy that freed its
    // arrays first would have nothing left to copy from.
    EXPECT_EQ(deep.Copy(nullptr, 1), 1);
    EXPECT_EQ(deep.Copy(&deep, 1), 1);
    EXPECT_EQ(deep.GetVtxAry(), source.GetVtxAry());
}

TEST(VertexList, PlainPositionArrayAllocation)
{
    CZelVVtx3List list;
    const VTriple p[2] = {{1, 1, 1}, {2, 2, 2}};
    ASSERT_EQ(list.AllocateVtxAry(2, p), 1);
    EXPECT_EQ(list.GetVtxCount(), 2u);
    EXPECT_EQ(list.GetVtxAry()[1].y, 2.0f);
    // A second allocation is refused rather than replacing an array that the list still holds.
    EXPECT_EQ(list.AllocateVtxAry(2, p), 0); // already has positions
    ASSERT_EQ(list.FreeVtxAry(), 1);
    EXPECT_EQ(list.GetVtxCount(), 0u);
    EXPECT_EQ(list.FreeVtxAry(), 0);
    EXPECT_EQ(list.AllocateVtxAry(0, nullptr), 0);

    // Without source positions the new array is filled with zeros, checked here on its last
    // element.
    ASSERT_EQ(list.AllocateVtxAry(3, nullptr), 1);
    EXPECT_EQ(list.GetVtxAry()[2].z, 0.0f);
    list.SetSelfDelete(0);
    // With the flag cleared the list will not free this array, so the test keeps the pointer,
    // detaches it from the list and frees it itself.
    VTriple* kept = list.GetVtxAry();
    EXPECT_EQ(list.FreeVtxAry(), 0); // not its own to free
    list.SetVtxAry(nullptr);
    zelFree(kept);
}

TEST(VertexList, RelatedPartitionsAreKeptOnce)
{
    auto* p1 = new CZelVVtx3List_Partition(nullptr, nullptr, 0, 0, 0, nullptr, nullptr);
    auto* p2 = new CZelVVtx3List_Partition(nullptr, nullptr, 0, 0, 0, nullptr, nullptr);
    {
        CZelVVtx3List list;
        list.AddPartitionDependency(p1);
        list.AddPartitionDependency(p2);
        // Adding p1 again, or null, leaves the count at 2. Partitions keep the order in which they
        // were added, so index 1 is p2 and index 2 is past the end.
        list.AddPartitionDependency(p1);
        list.AddPartitionDependency(nullptr);
        ASSERT_EQ(list.GetRelatedPartitionCount(), 2u);
        EXPECT_EQ(list.GetRelatedPartition(1), p2);
        EXPECT_EQ(list.GetRelatedPartition(2), nullptr);
        list.RemovePartitionDependency(p1);
        ASSERT_EQ(list.GetRelatedPartitionCount(), 1u);
        // Removing p1 closes the gap, and p2 moves from index 1 to index 0.
        EXPECT_EQ(list.GetRelatedPartition(0), p2);
    }
    p1->Release();
    p2->Release();
}
