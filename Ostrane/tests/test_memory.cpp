// Memory managers: the process-wide allocator and the four pools.
#include <gtest/gtest.h>

#include <cstring>

#include "zelContigMemMgr.h"
#include "zelFastMemMgr.h"
#include "zelFixedMemMgr.h"
#include "zelInit.h"
#include "zelMemManager.h"
#include "zelMemory.h"
#include "zelReallocMemMgr.h"

// Exercises the process-wide allocator and then the pool classes, judging them by returned
// addresses and by the counters their accessors report. Comparing addresses shows which pool
// served a request, when a freed block is reused and when storage has grown. The allocator test
// works between zelInit and zelDestroy, because the manager is state shared by the process. Each
// pool is a local object, so its test starts from an empty pool and needs no such bracket.
TEST(GlobalAllocator, AllocatesFreesAndChecksPointers)
{
    zelInit();
    ASSERT_NE(zelGetMemManager(), nullptr);
    char* block = static_cast<char*>(zelAllocateBuffer(64, __FILE__, __LINE__));
    ASSERT_NE(block, nullptr);
    // The count of 13 takes in the terminator after the twelve characters, which the string
    // comparison below relies on.
    zelMemcpy(block, "twelve bytes", 13);
    EXPECT_STREQ(block, "twelve bytes");
    EXPECT_EQ(zelIsValidPointer(block), 1);
    EXPECT_EQ(zelIsValidPointer(nullptr), 0);
    EXPECT_EQ(zelGetMemManager()->GetDebugInfo(block), nullptr); // no tracking
    zelFree(block);
    zelFree(nullptr);

    void* empty = zelAllocateBuffer(0, __FILE__, __LINE__);
    EXPECT_NE(empty, nullptr); // a zero-size request still gets a block of its own
    zelFree(empty);
    zelDestroy();
    EXPECT_EQ(zelGetMemManager(), nullptr);
}

TEST(FixedPool, ChainsWhenFullAndReusesTheLastFreedBlock)
{
    // Three blocks of 16 bytes per pool, so the fourth request must chain: blocks[0] to blocks[2]
    // lie in this pool and blocks[3] is the base of the next.
    CZelFixedMemMgr pool(16, 3);
    void* blocks[4];
    for (void*& block : blocks)
        block = pool.Allocate();
    // The count and the block index both run across the chain: 3 blocks here plus 1 chained gives
    // 4, and index 3 is the chained pool's first block.
    EXPECT_EQ(pool.GetBlockCount(), 4);
    ASSERT_NE(pool.GetNext(), nullptr);
    EXPECT_EQ(pool.GetNext()->GetNext(), nullptr);
    EXPECT_EQ(static_cast<char*>(blocks[1]) - static_cast<char*>(blocks[0]), 16);
    EXPECT_EQ(blocks[3], static_cast<CZelFixedMemMgr*>(pool.GetNext())->GetBase());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pool.GetBlock(i), blocks[i]);
    EXPECT_EQ(pool.GetBlock(4), nullptr);
    EXPECT_EQ(pool.GetBlock(-1), nullptr);

    pool.Free(blocks[1]);
    EXPECT_EQ(pool.Allocate(), blocks[1]);
    // The free is made on the head pool although the block lies in the next one, so callers need
    // not know which pool owns a block.
    pool.Free(blocks[3]); // belongs to the chained pool
    pool.Free(blocks[0]);
    EXPECT_EQ(pool.Allocate(), blocks[0]); // this pool's freed block first
    EXPECT_EQ(pool.Allocate(), blocks[3]); // then the chain's

    EXPECT_EQ(pool.Allocate(17, __FILE__, __LINE__), nullptr); // larger than a block
    int unrelated = 0;
    pool.Free(&unrelated); // not a block of any pool: ignored

    // Resetting also discards the order of earlier frees: the next block is the first one at the
    // base again.
    pool.FreeAll();
    EXPECT_EQ(pool.GetBlockCount(), 0);
    EXPECT_EQ(pool.Allocate(), pool.GetBase());
}

TEST(FixedPool, AllocateMultipleTakesConsecutiveFreshBlocks)
{
    CZelFixedMemMgr pool(16, 3);
    EXPECT_EQ(pool.AllocateMultiple(0), nullptr);
    // A run must be contiguous, so five blocks cannot be split around a pool of three. The whole
    // run goes to a chained pool large enough for it, and the first pool stays empty, which is why
    // the later run of two starts at its base.
    void* five = pool.AllocateMultiple(5);
    CZelFixedMemMgr* next = static_cast<CZelFixedMemMgr*>(pool.GetNext());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(five, next->GetBase());
    EXPECT_EQ(next->GetBlockCount(), 5);
    std::memset(five, 0xAB, 5 * 16); // all five are usable

    void* two = pool.AllocateMultiple(2);
    EXPECT_EQ(two, pool.GetBase()); // fits in the first pool

    CZelFixedMemMgr roomy(16, 6);
    void* pair = roomy.AllocateMultiple(2);
    // The pair occupies blocks 0 and 1, and only block 0 is freed. The next run starts at byte 32
    // (2 * 16), past everything already handed out.
    roomy.Free(pair);
    EXPECT_EQ(roomy.AllocateMultiple(2), static_cast<char*>(roomy.GetBase()) + 32); // fresh only
    EXPECT_EQ(roomy.Allocate(), pair); // a single block reuses the freed one
}

TEST(FixedPool, ZeroCountOrSizeStillServes)
{
    // Neither zero may lead to a null block or stop the chain from growing: two requests in a row
    // succeed and both are counted.
    CZelFixedMemMgr pool(0, 0);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 2);
}

TEST(ContiguousPool, DoublesWhenARequestWouldReachTheCapacity)
{
    // Growth comes when handed-out plus requested blocks reach the capacity, not when they exceed
    // it. The third request makes 3 of 4 and changes nothing; the fourth makes 4 and doubles the
    // pool to 8.
    CZelContigMemMgr pool(8, 4);
    void* first = pool.Allocate();
    pool.Allocate();
    pool.Allocate();
    EXPECT_EQ(pool.GetCapacity(), 4);
    // Seven characters and the terminator fill the 8-byte block exactly.
    std::memcpy(first, "block 0", 8);
    pool.Allocate(); // 3 handed out + 1 reaches 4
    EXPECT_EQ(pool.GetCapacity(), 8);
    EXPECT_EQ(pool.GetBlockCount(), 4);
    EXPECT_STREQ(static_cast<char*>(pool.GetBlock(0)), "block 0"); // copied across
    EXPECT_STREQ(static_cast<char*>(first), "block 0");            // the retired copy stays readable
    EXPECT_EQ(pool.GetBlock(3), static_cast<char*>(pool.GetBase()) + 24);
    EXPECT_EQ(pool.GetBlock(4), nullptr);

    // 14 blocks do not fit in 8, and one doubling to 16 is enough. The run starts at index 4,
    // straight after the single blocks.
    void* run = pool.AllocateMultiple(10); // 4 + 10 needs 16
    EXPECT_EQ(pool.GetCapacity(), 16);
    EXPECT_EQ(run, pool.GetBlock(4));
    EXPECT_EQ(pool.AllocateMultiple(0), nullptr);

    pool.FreeAll();
    EXPECT_EQ(pool.GetBlockCount(), 0);
    EXPECT_EQ(pool.Allocate(), pool.GetBase());
}

TEST(FastPool, OverflowGoesToADoublingChain)
{
    CZelFastMemMgr pool; // 256 bytes
    EXPECT_EQ(pool.GetSize(), 256u);
    EXPECT_EQ(pool.Allocate(0), nullptr);
    // 200 bytes leave 56 of 256, so the request for 100 opens the second pool, while the later 50
    // still fits here and ends at 250.
    char* a = static_cast<char*>(pool.Allocate(200));
    char* b = static_cast<char*>(pool.Allocate(100));
    CZelFastMemMgr* second = static_cast<CZelFastMemMgr*>(pool.GetNext());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSize(), 512u);
    // The figure is the requested size, not 100 rounded up to the 8-byte boundary at 104.
    EXPECT_EQ(second->GetUsed(), 100u);
    char* c = static_cast<char*>(pool.Allocate(50));
    EXPECT_EQ(c, a + 200); // still fits in the first block
    EXPECT_NE(b, nullptr);

    // Larger than the next doubling: travels further down the chain.
    char* big = static_cast<char*>(pool.Allocate(1500));
    ASSERT_NE(big, nullptr);
    std::memset(big, 1, 1500);
    // The chain keeps doubling by size of pool, not by size of request: a 1024-byte pool follows
    // the 512-byte one even though 1500 bytes fit in neither.
    ASSERT_NE(second->GetNext(), nullptr);
    EXPECT_EQ(static_cast<CZelFastMemMgr*>(second->GetNext())->GetSize(), 1024u);
}

TEST(FastPool, BlocksStartOnEightByteBoundaries)
{
    CZelFastMemMgr pool(64);
    char* first = static_cast<char*>(pool.Allocate(3));
    char* second = static_cast<char*>(pool.Allocate(8));
    // Three bytes are followed by padding up to offset 8, and the double then starts at offset 16.
    EXPECT_EQ(second - first, 8);
    double* number = static_cast<double*>(pool.Allocate(sizeof(double)));
    *number = 1.5; // aligned storage: no misaligned access
    EXPECT_EQ(*number, 1.5);
}

TEST(ReallocBuffer, GrowsInPowersOfTwoKeepingItsContents)
{
    CZelReallocMemMgr buffer;
    EXPECT_EQ(buffer.Allocate(0), nullptr);
    unsigned char* first = static_cast<unsigned char*>(buffer.Allocate(100));
    EXPECT_EQ(buffer.GetCapacity(), 128u);
    // Fills the whole capacity of 128, not just the 100 bytes asked for, so the later check proves
    // that growth carries over everything the buffer could hold.
    for (int i = 0; i < 128; ++i)
        first[i] = static_cast<unsigned char>(i);
    // 120 is still within 128, so the address must not change; 129 is the first size that forces
    // the next power of two.
    EXPECT_EQ(buffer.Allocate(120), first);
    unsigned char* grown = static_cast<unsigned char*>(buffer.Allocate(129));
    EXPECT_EQ(buffer.GetCapacity(), 256u);
    EXPECT_EQ(buffer.GetData(), grown);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(grown[i], i);
    buffer.Free();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    // After Free the capacity is worked out afresh from the request: 1 is itself a power of two,
    // so nothing of the old 256 remains.
    EXPECT_NE(buffer.Allocate(1), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 1u);
}
