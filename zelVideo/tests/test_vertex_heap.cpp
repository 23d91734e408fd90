// The vertex heap: blocks and handles, the overflow chain, counted locks and what they protect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "zelVVertexBuffer.h"
#include "zelVVtxBufferLock.h"

namespace
{

// Handles travel as void pointers but are plain numbers that must not be dereferenced. H and its
// inverse V let the tests write and compare them as such.
void* H(std::uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

std::uintptr_t V(void* handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

// x carries the tag of the block and y the vertex's own index, so a vertex copied from the wrong
// block or to the wrong place shows up in either value.
std::vector<VTriple> Positions(ZELDWORD count, float tag)
{
    std::vector<VTriple> v(count);
    for (ZELDWORD i = 0; i < count; ++i)
        v[i] = VTriple{tag, static_cast<float>(i), 0.0f};
    return v;
}

// A heap released by its last owner at the end of each test.
struct HeapTest : ::testing::Test
{
    // The heap counts its references, so the fixture gives its own back with Release instead of
    // deleting. This also runs when a failed ASSERT ends a test early.
    CZelVVertexBuffer* heap = new CZelVVertexBuffer;
    ~HeapTest() override { heap->Release(); }
};

} // namespace

TEST_F(HeapTest, GrowsByDoublingAndKeepsEarlierBlocks)
{
    EXPECT_EQ(heap->GetVertexCapacity(), 128u);
    EXPECT_EQ(heap->GetIndexCapacity(), 128u);

    // One vertex more than the initial 128 forces the first doubling, to 256.
    const std::vector<VTriple> first = Positions(129, 1.0f);
    void* a = nullptr;
    ASSERT_EQ(heap->LoadVertices(first.data(), nullptr, nullptr, 129, &a), 1);
    // The low part of a handle is the block's start plus one, which keeps 0 free for no block. The
    // first block starts at vertex 0 and gets 1; the second starts at 129 and gets 130.
    EXPECT_EQ(V(a), 1u);
    EXPECT_EQ(heap->GetVertexCapacity(), 256u);

    const std::vector<VTriple> second = Positions(200, 2.0f);
    void* b = nullptr;
    ASSERT_EQ(heap->LoadVertices(second.data(), second.data(), nullptr, 200, &b), 1);
    EXPECT_EQ(V(b), 130u);
    // 129 + 200 = 329 vertices do not fit in 256, so the arrays double once more.
    EXPECT_EQ(heap->GetVertexCapacity(), 512u);
    // The base is what index values must be raised by to reach this block's vertices: handle 130
    // minus one.
    EXPECT_EQ(heap->GetIndexValueBase(b), 129u);

    // The first block survived the move into larger arrays; parts without a source are zero.
    EXPECT_EQ(heap->GetVertices(a)[128].y, 128.0f);
    EXPECT_EQ(heap->GetVertices(b)[199].x, 2.0f);
    EXPECT_EQ(heap->GetNormals(b)[5].y, 5.0f);
    EXPECT_EQ(heap->GetTexCoords(b)[5].x, 0.0f);
    EXPECT_EQ(heap->GetTangents(a)[0].z, 0.0f);
}

// Index values have 16 bits, so a single heap takes at most 65535 vertices. Whatever does not fit
// goes to a second heap linked behind the first, and the caller keeps talking to the first one.
TEST_F(HeapTest, FullHeapPassesBlocksToOverflowHeap)
{
    void* full = nullptr;
    // A null source is allowed: it reserves the vertices and leaves them zero, which many tests
    // here use to fill a heap cheaply.
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 65535, &full), 1);
    EXPECT_EQ(V(full), 1u);

    const VTriple one{7.0f, 8.0f, 9.0f};
    void* next = nullptr;
    ASSERT_EQ(heap->LoadVertices(&one, nullptr, nullptr, 1, &next), 1);
    // The bits above the low 16 number the heap in the chain, so 0x10001 is the first vertex of
    // the heap after the head.
    EXPECT_EQ(V(next), 0x10001u);
    ASSERT_NE(heap->GetOverflowHeap(), nullptr);
    EXPECT_EQ(heap->GetOverflowHeap()->GetParentHeap(), heap);
    EXPECT_EQ(heap->GetVertexCount(), 65535u);
    EXPECT_EQ(heap->GetOverflowHeap()->GetVertexCount(), 1u);
    // The lookup is made on the head, which must follow the chain to the heap that the handle
    // names.
    ASSERT_NE(heap->GetVertices(next), nullptr);
    EXPECT_EQ(heap->GetVertices(next)->z, 9.0f);

    // A block no heap could index is refused outright.
    void* tooBig = H(5);
    EXPECT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 0x10000, &tooBig), 0);
    EXPECT_EQ(tooBig, nullptr);
    void* none = H(5);
    // An empty block is refused as well. Like the oversized one it sets the handle to null, which
    // is why both variables start out as 5.
    EXPECT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 0, &none), 0);
    EXPECT_EQ(none, nullptr);
    // Without a place to store the handle the block could never be found again, so the load fails.
    EXPECT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 1, nullptr), 0);
}

// The limit of 65535 applies to vertices, because index values point at them. Indices are only
// counted through, so a block of 70000 fits in an empty heap as long as its start can be expressed
// in a handle.
TEST_F(HeapTest, FirstIndexBlockMayExceedOneHeap)
{
    std::vector<ZELWORD> many(70000, 3);
    void* a = nullptr;
    ASSERT_EQ(heap->LoadIndices(many.data(), 70000, &a), 1);
    EXPECT_EQ(V(a), 1u);
    EXPECT_EQ(heap->GetIndexCount(), 70000u);

    const ZELWORD three[3] = {4, 5, 6};
    void* b = nullptr;
    ASSERT_EQ(heap->LoadIndices(three, 3, &b), 1);
    // This block would start at index 70000, which the low 16 bits of a handle cannot express. It
    // therefore opens the next heap and starts there at 0.
    EXPECT_EQ(V(b), 0x10001u);
    EXPECT_EQ(heap->GetIndices(b)[2], 6);
    EXPECT_EQ(heap->GetIndices(a)[69999], 3);
}

TEST(VertexHeapHandles, BaseAndBaseHandleArithmetic)
{
    // The heap stays empty, since both conversions are pure arithmetic on the handle and need no
    // block behind it.
    CZelVVertexBuffer* heap = new CZelVVertexBuffer;
    struct Case
    {
        std::uintptr_t handle, base, baseHandle;
    };
    // The base is the low 16 bits minus one, and the base handle keeps the heap number with the
    // position set back to 1. For 0x10081 that gives 0x81 - 1 = 0x80 and 0x10001.
    const Case cases[] = {
        {0x10001, 0x0000, 0x10001},
        {0x00081, 0x0080, 0x00001},
        {0x10081, 0x0080, 0x10001},
        {0x00001, 0x0000, 0x00001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(heap->GetIndexValueBase(H(c.handle)), c.base);
        EXPECT_EQ(V(heap->GetBaseHandle(H(c.handle))), c.baseHandle);
    }
    // Null is treated as base 0 and does not wrap around to 0xFFFF.
    EXPECT_EQ(heap->GetIndexValueBase(nullptr), 0u);
    heap->Release();
}

TEST_F(HeapTest, HandlesThatNameNoBlockGiveNull)
{
    void* a = nullptr;
    // Four vertices make 1 to 4 valid positions, so 5 in the list below is the first one out of
    // range.
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 4, &a), 1);
    const std::uintptr_t invalid[] = {
        0,                               // no block
        static_cast<std::uintptr_t>(-1), // negative
        0x80000000u,                     // negative as 32 bits
        0x10001,                         // a heap the chain does not have
        5,                               // past the vertices in use
    };
    for (std::uintptr_t h : invalid)
    {
        SCOPED_TRACE(h);
        EXPECT_EQ(heap->GetVertices(H(h)), nullptr);
        EXPECT_EQ(heap->GetNormals(H(h)), nullptr);
        EXPECT_EQ(heap->GetIndices(H(h)), nullptr);
    }
    // Clearing sets the count to 0, so a handle that was valid a moment ago now points past the
    // end and must be answered with null.
    heap->Clear();
    EXPECT_EQ(heap->GetVertices(a), nullptr); // a handle from before the clear
}

// Each row: the lock requests made in order on one part, and the answers expected.
struct LockCase
{
    // Shown by SCOPED_TRACE, so that a failure names its row.
    const char* name;
    bool index; // lock the index part instead of the vertex part
    // 1 asks to read, 2 to write and 3 for both. Only a request of exactly 1 can share the part
    // with others.
    std::vector<int> flags;
    // Runs parallel to flags: entry i is the answer to request i.
    std::vector<int> granted;
};

// None of the granted locks is released between requests, so each answer depends on the ones
// before it. 5 contains the read bit and is still refused beside a reader, because sharing
// compares the whole value. A request of 0 differs between the parts: vertices refuse it, while a
// free index part grants it and then shuts out the next reader.
TEST(VertexHeapLocks, SharedReadersAndExclusiveOthers)
{
    const LockCase cases[] = {
        {"two readers", false, {1, 1, 1}, {1, 1, 1}},
        {"writer after reader", false, {1, 2}, {1, 0}},
        {"reader after writer", false, {2, 1}, {1, 0}},
        {"read-modify excludes readers", false, {3, 1}, {1, 0}},
        {"reader after read-modify", false, {1, 3}, {1, 0}},
        {"vertex lock without access", false, {0}, {0}},
        {"higher bits do not share", false, {1, 5}, {1, 0}},
        {"index lock without access on a free part", true, {0, 1}, {1, 0}},
        {"index readers share", true, {1, 1}, {1, 1}},
        {"index writer excludes", true, {2, 2}, {1, 0}},
    };
    for (const LockCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new heap for each row keeps the locks of one case from influencing the next.
        CZelVVertexBuffer* heap = new CZelVVertexBuffer;
        for (size_t i = 0; i < c.flags.size(); ++i)
        {
            const int got = c.index ? heap->LockIndexBuffer(c.flags[i]) : heap->LockVertexBuffer(c.flags[i]);
            EXPECT_EQ(got, c.granted[i]) << "request " << i;
        }
        heap->Release();
    }
}

TEST_F(HeapTest, UnlockingTheLastLockFreesThePart)
{
    ASSERT_EQ(heap->LockVertexBuffer(1), 1);
    ASSERT_EQ(heap->LockVertexBuffer(1), 1);
    heap->UnlockVertexBuffer();
    // Two readers were counted and one has left. The part becomes free only at zero, so a writer
    // still has to wait.
    EXPECT_EQ(heap->LockVertexBuffer(2), 0); // one reader is still there
    heap->UnlockVertexBuffer();
    EXPECT_EQ(heap->IsLocked(), 0);
    EXPECT_EQ(heap->LockVertexBuffer(2), 1);
    heap->UnlockVertexBuffer();
    heap->UnlockVertexBuffer(); // one unlock too many changes nothing
    // A count driven below zero by the extra unlock would spoil later requests; this one must be
    // granted as usual.
    EXPECT_EQ(heap->LockVertexBuffer(1), 1);
    heap->UnlockVertexBuffer();
    // The two parts lock independently.
    ASSERT_EQ(heap->LockVertexBuffer(2), 1);
    EXPECT_EQ(heap->LockIndexBuffer(2), 1);
    heap->UnlockIndexBuffer();
    heap->UnlockVertexBuffer();
}

TEST_F(HeapTest, LockedArraysNeitherMoveNorAreFreed)
{
    const std::vector<VTriple> data = Positions(100, 3.0f);
    void* block = nullptr;
    ASSERT_EQ(heap->LoadVertices(data.data(), nullptr, nullptr, 100, &block), 1);
    const ZELWORD idx[3] = {0, 1, 2};
    void* indexBlock = nullptr;
    ASSERT_EQ(heap->LoadIndices(idx, 3, &indexBlock), 1);
    // The address is kept to prove later that the arrays stayed where they were, not merely that
    // their contents survived.
    VTriple* before = heap->GetVertices(block);

    ASSERT_EQ(heap->LockVertexBuffer(1), 1);
    void* refused = H(9);
    // 100 more vertices need 200 places where there are 128, so the arrays would have to move
    // while the reader holds pointers into them. The load is refused, the handle is set to null
    // and the count stays.
    EXPECT_EQ(heap->LoadVertices(data.data(), nullptr, nullptr, 100, &refused), 0);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(heap->GetVertexCount(), 100u);

    // Clear decides for each part separately and skips a locked one without reporting it, so a
    // caller cannot assume that the heap is empty afterwards.
    heap->Clear();
    // The locked vertex part kept its arrays and count; the free index part was emptied.
    EXPECT_EQ(heap->GetVertexCount(), 100u);
    EXPECT_EQ(heap->GetVertices(block), before);
    EXPECT_EQ(before[99].y, 99.0f);
    EXPECT_EQ(heap->GetIndexCount(), 0u);
    EXPECT_EQ(heap->GetIndices(indexBlock), nullptr);
    heap->UnlockVertexBuffer();

    // And the other way round.
    ASSERT_EQ(heap->LoadIndices(idx, 3, &indexBlock), 1);
    ZELWORD* indices = heap->GetIndices(indexBlock);
    ASSERT_EQ(heap->LockIndexBuffer(1), 1);
    void* refusedIndices = H(9);
    // Only six indices would be in use, so this refusal comes from the reader's lock and not from
    // a lack of room.
    EXPECT_EQ(heap->LoadIndices(idx, 3, &refusedIndices), 0);
    EXPECT_EQ(refusedIndices, nullptr);
    heap->Clear();
    EXPECT_EQ(heap->GetIndices(indexBlock), indices);
    EXPECT_EQ(indices[2], 2);
    // This time the vertex part was free and lost its block, while the locked index part kept its
    // address and values.
    EXPECT_EQ(heap->GetVertexCount(), 0u);
    heap->UnlockIndexBuffer();

    // Once free, the heap grows anew from 128.
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 1, &block), 1);
    EXPECT_EQ(V(block), 1u);
    EXPECT_EQ(heap->GetVertexCapacity(), 128u);
}

TEST_F(HeapTest, LocksReachTheWholeChain)
{
    void* full = nullptr;
    // Filling the head completely makes the single vertex below open a second heap, which gives
    // the lock a chain to cover.
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 65535, &full), 1);
    const VTriple one{1.0f, 2.0f, 3.0f};
    void* tail = nullptr;
    ASSERT_EQ(heap->LoadVertices(&one, nullptr, nullptr, 1, &tail), 1);
    CZelVVertexBuffer* overflow = heap->GetOverflowHeap();
    ASSERT_NE(overflow, nullptr);

    ASSERT_EQ(heap->LockVertexBuffer(2), 1);
    // The lock was requested on the head only. It must reach the overflow heap too, because a
    // handle from the head can lead to arrays there.
    EXPECT_EQ(overflow->IsLocked(), 1);
    EXPECT_EQ(heap->LockVertexBuffer(2), 0); // refused before it reaches the chain
    VTriple* tailPosition = heap->GetVertices(tail);

    // Clearing while the chain is locked keeps the locked overflow heap and its arrays.
    heap->Clear();
    // Removing the overflow heap now would leave tailPosition pointing at freed memory.
    ASSERT_EQ(heap->GetOverflowHeap(), overflow);
    EXPECT_EQ(heap->GetVertices(tail), tailPosition);
    EXPECT_EQ(tailPosition->z, 3.0f);

    heap->UnlockVertexBuffer();
    EXPECT_EQ(overflow->IsLocked(), 0);
    // With the chain unlocked the same call succeeds and detaches the overflow heap. The saved
    // pointer is not used after this.
    heap->Clear();
    EXPECT_EQ(heap->GetOverflowHeap(), nullptr);
}

TEST_F(HeapTest, OverflowHeapMadeUnderALockIsCoveredByIt)
{
    // 65536 indices use up all the starts that a handle can express in the head, so the next index
    // block has to go to an overflow heap.
    std::vector<ZELWORD> many(0x10000, 1);
    void* first = nullptr;
    ASSERT_EQ(heap->LoadIndices(many.data(), 0x10000, &first), 1);
    void* block = nullptr;
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 4, &block), 1);

    // Two readers of the vertex part; the index part is free, so an index block still lands
    // and opens the overflow heap.
    ASSERT_EQ(heap->LockVertexBuffer(1), 1);
    // Two locks instead of one, so the test can tell whether the new heap takes over the number of
    // locks or only the fact that there is one.
    ASSERT_EQ(heap->LockVertexBuffer(1), 1);
    void* tail = nullptr;
    ASSERT_EQ(heap->LoadIndices(many.data(), 3, &tail), 1);
    CZelVVertexBuffer* overflow = heap->GetOverflowHeap();
    ASSERT_NE(overflow, nullptr);
    // The heap did not exist when the locks were taken. It must start with them, since the unlocks
    // that follow will run through the whole chain.
    EXPECT_EQ(overflow->IsLocked(), 1);

    // Had the new heap counted just one lock, this unlock would free it and the Clear below would
    // take it away under the remaining reader.
    heap->UnlockVertexBuffer();
    heap->Clear();
    // One reader is left: the chain keeps the overflow heap and its vertex arrays.
    EXPECT_EQ(heap->GetOverflowHeap(), overflow);
    EXPECT_EQ(overflow->IsLocked(), 1);
    EXPECT_EQ(overflow->GetVertexCapacity(), 128u);
    heap->UnlockVertexBuffer();
    EXPECT_EQ(overflow->IsLocked(), 0);
}

TEST_F(HeapTest, GrowthSwitchRefusesVertexBlocksOnly)
{
    void* first = nullptr;
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 65535, &first), 1);
    void* second = nullptr;
    // These ten vertices open the overflow heap, which then has plenty of room left. Later
    // refusals are therefore due to the switch and not to space.
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 10, &second), 1);

    heap->SetCanIncreaseSize(0);
    // A recognisable value, so that an untouched handle can be told from one set to null. Refusals
    // for a lock or an invalid count do set it to null; this one does not.
    void* kept = H(0x1234);
    EXPECT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 1, &kept), 0);
    EXPECT_EQ(V(kept), 0x1234u); // a refusal for growth leaves the handle alone
    // The overflow heap has room and still refuses.
    EXPECT_EQ(heap->GetOverflowHeap()->LoadVertices(nullptr, nullptr, nullptr, 1, &kept), 0);
    const ZELWORD idx[2] = {1, 2};
    void* indexBlock = nullptr;
    // The switch concerns vertices only, so indices still load while it is off.
    EXPECT_EQ(heap->LoadIndices(idx, 2, &indexBlock), 1);

    heap->SetCanIncreaseSize(1);
    // Switching growth back on at the head is enough for the chain to accept vertices again.
    EXPECT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 1, &kept), 1);
}

TEST_F(HeapTest, ThreadingModeChangesOnlyWhileVerticesAreFree)
{
    void* full = nullptr;
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 65535, &full), 1);
    // Opens an overflow heap, so that the mode change below has to travel along the chain. The
    // handle is overwritten because neither block is looked at again.
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 1, &full), 1);

    ASSERT_EQ(heap->LockVertexBuffer(1), 1);
    // The call gives no answer, so the refusal can only be seen by reading the mode back. Changing
    // how access is guarded while a lock is held could leave its unlock working under other rules.
    heap->SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_SAFE);
    EXPECT_EQ(heap->GetThreadingMode(), zelVideoNamespace::ZEL_VTHREADING_NONE);
    heap->UnlockVertexBuffer();

    heap->SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_SAFE);
    EXPECT_EQ(heap->GetThreadingMode(), zelVideoNamespace::ZEL_VTHREADING_SAFE);
    // Both heaps must agree on the mode, because calls on the head go on to the overflow heap.
    EXPECT_EQ(heap->GetOverflowHeap()->GetThreadingMode(), zelVideoNamespace::ZEL_VTHREADING_SAFE);
    heap->SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_NONE);
    EXPECT_EQ(heap->GetOverflowHeap()->GetThreadingMode(), zelVideoNamespace::ZEL_VTHREADING_NONE);
}

TEST_F(HeapTest, ThreadSafeModeSerialisesLoadsAndLocks)
{
    // Set before the first thread starts, since the mode can change only while the vertices are
    // free.
    heap->SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_SAFE);
    constexpr int kThreads = 4;
    constexpr int kLoads = 500;
    // One list per thread, so the threads share nothing but the heap and the lists need no guard
    // of their own.
    std::vector<std::vector<std::uintptr_t>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop changes it while the thread runs. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLoads; ++i)
            {
                void* h = nullptr;
                if (heap->LoadVertices(nullptr, nullptr, nullptr, 3, &h))
                    handles[t].push_back(V(h));
                // Unlock only after a granted request: an unlock without one would take away the
                // lock of another thread.
                if (heap->LockVertexBuffer(1))
                    heap->UnlockVertexBuffer();
            }
        });
    }
    // The lists and the heap's count may be read only after all threads have finished.
    for (std::thread& thread : threads)
        thread.join();
    // Loads refused while another thread held its read lock are fine; granted ones never overlap.
    std::vector<std::uintptr_t> all;
    for (const auto& list : handles)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    // Blocks hold 3 vertices, so sorted handles such as 1, 4, 7 must lie at least 3 apart; a
    // smaller gap means that two threads were given the same vertices.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i] - all[i - 1], 3u);
    // At most 4 * 500 * 3 = 6000 vertices are loaded, far below 65535. All of them stay in the
    // head, and its count alone must account for every granted load.
    EXPECT_EQ(heap->GetVertexCount(), 3u * all.size());
    EXPECT_EQ(heap->IsLocked(), 0);
}

namespace
{

// Records the order of lock calls the scope lock makes.
class RecordingHeap : public CZelVVertexBuffer
{
public:
    std::string calls;
    int LockVertexBuffer(int flags) override
    {
        // Recorded before the call is passed on, so a refused request appears as well. The base
        // class still does the real locking.
        calls += "V" + std::to_string(flags);
        return CZelVVertexBuffer::LockVertexBuffer(flags);
    }
    void UnlockVertexBuffer() override
    {
        calls += "v";
        CZelVVertexBuffer::UnlockVertexBuffer();
    }
    int LockIndexBuffer(int flags) override
    {
        calls += "I" + std::to_string(flags);
        return CZelVVertexBuffer::LockIndexBuffer(flags);
    }
    void UnlockIndexBuffer() override
    {
        calls += "i";
        CZelVVertexBuffer::UnlockIndexBuffer();
    }
    // Opens RemapIndices to the tests, which could not call it on the heap from outside.
    int Remap(ZELDWORD first, ZELDWORD last, ZELWORD delta) { return RemapIndices(first, last, delta); }
};

} // namespace

TEST(VertexHeapScopeLock, LocksVerticesThenIndicesAndUnlocksInReverse)
{
    RecordingHeap* heap = new RecordingHeap;
    {
        CZelVVtxBufferLock lock(heap, 1);
        EXPECT_EQ(heap->calls, "V1I1");
        EXPECT_EQ(lock.HasVertexLock(), 1);
        EXPECT_EQ(lock.HasIndexLock(), 1);
        // The scope lock holds a reference of its own next to the test's, and gives it back
        // together with the locks.
        EXPECT_EQ(heap->GetRefCount(), 2);
    }
    // The destructor releases indices first and vertices last, the reverse of how they were taken.
    EXPECT_EQ(heap->calls, "V1I1iv");
    EXPECT_EQ(heap->IsLocked(), 0);
    EXPECT_EQ(heap->GetRefCount(), 1);

    // A scope lock without a heap must be harmless: locking null and unlocking again leave it
    // empty.
    CZelVVtxBufferLock idle;
    idle.Lock(nullptr, 1);
    idle.Unlock();
    EXPECT_EQ(idle.GetHeap(), nullptr);
    heap->Release();
}

TEST(VertexHeapScopeLock, ReadersShareAndRefusedLocksLeaveOthersAlone)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer;
    {
        CZelVVtxBufferLock reader(heap, 1);
        CZelVVtxBufferLock second(heap, 1);
        EXPECT_EQ(second.HasVertexLock(), 1);
        {
            // The vertex request fails because two readers are present. The writer must then hold
            // neither part, and its destructor must not unlock what it never got.
            CZelVVtxBufferLock writer(heap, 2);
            EXPECT_EQ(writer.HasVertexLock(), 0);
            EXPECT_EQ(writer.HasIndexLock(), 0);
        }
        // The refused writer released nothing: both readers still hold the heap.
        EXPECT_EQ(heap->LockVertexBuffer(2), 0);
        second.Unlock();
        // One reader has left early through Unlock, but the other still keeps writers out.
        EXPECT_EQ(heap->LockVertexBuffer(2), 0);
    }
    // Both scope locks have ended, so the part is free and an exclusive request succeeds.
    EXPECT_EQ(heap->LockVertexBuffer(2), 1);
    heap->UnlockVertexBuffer();
    heap->Release();
}

TEST(VertexHeapScopeLock, HeapOutlivesItsOwnerWhileLocked)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer;
    void* block = nullptr;
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 8, &block), 1);
    // Takes the second reference, which is what keeps the arrays alive after the owner's Release
    // below.
    CZelVVtxBufferLock lock(heap, 1);
    VTriple* positions = heap->GetVertices(block);
    heap->Release(); // the owner lets go while the reader still walks the arrays
    EXPECT_EQ(positions[7].x, 0.0f);
    lock.Unlock(); // the last reference: the heap goes now
}

TEST(VertexHeapScopeLock, LockingAgainReleasesTheFirstHeap)
{
    CZelVVertexBuffer* a = new CZelVVertexBuffer;
    CZelVVertexBuffer* b = new CZelVVertexBuffer;
    CZelVVtxBufferLock lock(a, 2);
    // Lock gives up whatever it held before taking the new heap. Otherwise a would stay locked
    // with nobody left to unlock it.
    lock.Lock(b, 2);
    EXPECT_EQ(a->IsLocked(), 0);
    EXPECT_EQ(b->IsLocked(), 1);
    lock.Unlock();
    a->Release();
    b->Release();
}

TEST(VertexHeapRemap, ShiftsValuesInRangeUnlessReadersHoldIndices)
{
    RecordingHeap* heap = new RecordingHeap;
    // 1 and 2 are the ends of the range remapped below, 0 and 5 lie just outside and further out,
    // and 0xFFFF tests the overflow.
    const ZELWORD values[5] = {0, 1, 2, 5, 0xFFFF};
    void* block = nullptr;
    ASSERT_EQ(heap->LoadIndices(values, 5, &block), 1);

    ASSERT_EQ(heap->LockIndexBuffer(1), 1);
    // Remapping rewrites the indices in place, so it is refused while a reader holds them, and the
    // values must be untouched.
    EXPECT_EQ(heap->Remap(1, 2, 10), 0);
    EXPECT_EQ(heap->GetIndices(block)[1], 1);
    heap->UnlockIndexBuffer();

    // Both ends of the range are included: 1 becomes 11 and 2 becomes 12, while 0 and 5 keep their
    // values.
    EXPECT_EQ(heap->Remap(1, 2, 10), 1);
    // 0xFFFF + 2 = 0x10001, of which 16 bits keep 1.
    EXPECT_EQ(heap->Remap(0xFFFF, 0xFFFF, 2), 1); // wraps modulo 2^16
    const ZELWORD* after = heap->GetIndices(block);
    EXPECT_EQ(after[0], 0);
    EXPECT_EQ(after[1], 11);
    EXPECT_EQ(after[2], 12);
    EXPECT_EQ(after[3], 5);
    EXPECT_EQ(after[4], 1);
    EXPECT_EQ(heap->LockIndexBuffer(2), 1); // the remap released its lock
    heap->UnlockIndexBuffer();
    heap->Release();
}

TEST_F(HeapTest, RefillAfterClearStartsFromTheInitialCapacityAndNeverShowsOldData)
{
    // Fill a chain of two heaps with marked data, clear, and load blocks without sources again:
    // the kept arrays must read as fresh storage.
    const std::vector<VTriple> marked = Positions(60000, 5.0f);
    // Two blocks of 60000 exceed 65535 together, so the second one lands in an overflow heap and
    // both heaps get marked.
    const std::vector<VDouble> tex(60000, VDouble{3.0f, 4.0f});
    // The second round fills the heap after a Clear, so reuse is tried with data as well as with
    // empty blocks. It also checks that the tangents marked in round one are zero again.
    for (int round = 0; round < 2; ++round)
    {
        void* a = nullptr;
        void* b = nullptr;
        ASSERT_EQ(heap->LoadVertices(marked.data(), marked.data(), tex.data(), 60000, &a), 1);
        ASSERT_EQ(heap->LoadVertices(marked.data(), marked.data(), tex.data(), 60000, &b), 1);
        ASSERT_NE(heap->GetOverflowHeap(), nullptr);
        for (void* handle : {a, b})
        {
            // LoadVertices takes no tangents, so they are marked through the pointer to give this
            // array old data as well.
            VTriple* tangents = heap->GetTangents(handle);
            ASSERT_NE(tangents, nullptr);
            EXPECT_EQ(tangents[59999].y, 0.0f); // blocks come with zero tangents
            for (ZELDWORD i = 0; i < 60000; ++i)
                tangents[i] = VTriple{7.0f, 7.0f, 7.0f};
        }
        const ZELWORD indices[3] = {9, 9, 9};
        void* ix = nullptr;
        ASSERT_EQ(heap->LoadIndices(indices, 3, &ix), 1);
        heap->Clear();
        EXPECT_EQ(heap->GetVertexCount(), 0u);
        // The capacity is reported as 0 after a Clear, and the next load starts again from 128.
        EXPECT_EQ(heap->GetVertexCapacity(), 0u);
        EXPECT_EQ(heap->GetIndexCapacity(), 0u);
        EXPECT_EQ(heap->GetOverflowHeap(), nullptr);
    }
    void* fresh = nullptr;
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 100, &fresh), 1);
    EXPECT_EQ(V(fresh), 1u);
    EXPECT_EQ(heap->GetVertexCapacity(), 128u);
    void* second = nullptr;
    // 100 + 65500 = 65600 is more than 65535, so this block opens an overflow heap again and both
    // heaps of the chain are checked for leftovers.
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, 65500, &second), 1);
    ASSERT_NE(heap->GetOverflowHeap(), nullptr);
    EXPECT_EQ(heap->GetOverflowHeap()->GetParentHeap(), heap);
    for (void* handle : {fresh, second})
    {
        const ZELDWORD count = handle == fresh ? 100 : 65500;
        // Samples every 97th vertex instead of all of them: 0 and 97 in the small block, and up to
        // 65475 in the large one.
        for (ZELDWORD i = 0; i < count; i += 97)
        {
            EXPECT_EQ(heap->GetVertices(handle)[i].x, 0.0f);
            EXPECT_EQ(heap->GetNormals(handle)[i].x, 0.0f);
            EXPECT_EQ(heap->GetTexCoords(handle)[i].x, 0.0f);
            EXPECT_EQ(heap->GetTangents(handle)[i].x, 0.0f);
        }
    }
    void* ix = nullptr;
    // Indices without a source must read as zero too, not as the 9s loaded in the rounds above.
    ASSERT_EQ(heap->LoadIndices(nullptr, 3, &ix), 1);
    EXPECT_EQ(heap->GetIndices(ix)[2], 0);
}
