// CMemMgr_Pwr: size classes, slot order, growth, locks and moves between classes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "MemMgrPwr.h"

namespace
{

// Checks an allocator that rounds each request up to a power of two and serves it from the heap
// for that slot size, where heap n holds slots of 2^n bytes. A block is a handle made of a heap
// and a slot index; its bytes are reached only between Lock and Unlock, which lets a heap grow its
// buffer or a resize change the class without the handle changing. ClassSize reads a block's slot
// size through its heap and gives -1 for no block or no heap, so such a case fails a comparison
// instead of crashing.
int ClassSize(const CPwrBlock* block)
{
    return block != nullptr && block->GetHeap() != nullptr ? static_cast<int>(block->GetHeap()->GetSlotSize()) : -1;
}

struct PwrFixture : ::testing::Test
{
    // A fresh manager for each test, so buffer sizes, free counts and slot indexes start from
    // nothing.
    std::unique_ptr<CMemMgr_Pwr> manager = std::make_unique<CMemMgr_Pwr>();
};

} // namespace

TEST_F(PwrFixture, SizesPickTheSmallestClassThatHoldsThem)
{
    CPwrBlock* zero = manager->Allocate(0);
    CPwrBlock* one = manager->Allocate(1);
    CPwrBlock* record = manager->Allocate(68);
    CPwrBlock* largest = manager->Allocate(CMemMgr_Pwr::kLargestSlot + 1);
    EXPECT_EQ(1, ClassSize(zero));
    EXPECT_EQ(1, ClassSize(one));
    // 68 bytes do not fit the 64-byte class, so the next power of two, 128, is taken.
    EXPECT_EQ(128, ClassSize(record));
    EXPECT_EQ(nullptr, largest);
    for (CPwrBlock* block : {zero, one, record})
        manager->Free(block);
    manager->Free(nullptr);
}

TEST_F(PwrFixture, SlotsComeInAscendingOrderAndFreedSlotsQueueBehindFreeOnes)
{
    CPwrHeap& heap = manager->GetHeap(4);
    CPwrBlock* a = manager->Allocate(16);
    EXPECT_EQ(0, a->GetIndex());
    EXPECT_EQ(16u, heap.GetBufferSize());
    CPwrBlock* b = manager->Allocate(16);
    EXPECT_EQ(1, b->GetIndex());
    CPwrBlock* c = manager->Allocate(16);
    EXPECT_EQ(2, c->GetIndex());
    // The buffer doubles as needed: 16 bytes for one slot, 32 for two, 64 for four. Three slots
    // are in use, so only index 3 is free.
    EXPECT_EQ(64u, heap.GetBufferSize());
    ASSERT_EQ(1u, heap.GetFreeCount());
    EXPECT_EQ(3, heap.GetFreeIndex(0));

    // Index 0 joins the queue behind index 3, so the next two allocations get 3 and then 0.
    manager->Free(a);
    CPwrBlock* d = manager->Allocate(16);
    EXPECT_EQ(3, d->GetIndex());
    CPwrBlock* e = manager->Allocate(16);
    EXPECT_EQ(0, e->GetIndex());
    for (CPwrBlock* block : {b, c, d, e})
        manager->Free(block);
}

TEST_F(PwrFixture, ResizeMovesOnlyPastTheSlotAndKeepsTheBytes)
{
    CPwrBlock* block = manager->Allocate(68);
    char* bytes = static_cast<char*>(block->Lock());
    // Twelve bytes are the eleven letters and the terminator, which the string comparison after
    // the move relies on.
    std::memcpy(bytes, "orientation", 12);
    block->Unlock();
    // 100 bytes still fit the 128-byte slot, so nothing moves; the answer is the slot size, not
    // the size asked for.
    EXPECT_EQ(128u, manager->Resize(block, 100));
    EXPECT_EQ(128, ClassSize(block));
    EXPECT_EQ(256u, block->Resize(136));
    EXPECT_EQ(256, ClassSize(block));
    EXPECT_STREQ("orientation", static_cast<char*>(block->Lock()));
    block->Unlock();
    // The old slot went back to its class.
    EXPECT_EQ(1u, manager->GetHeap(7).GetFreeCount());
    // A request above the largest class answers 0 and leaves the block in its old slot.
    EXPECT_EQ(0u, manager->Resize(block, CMemMgr_Pwr::kLargestSlot + 1));
    EXPECT_EQ(256, ClassSize(block));
    CPwrBlock orphan(nullptr, 0);
    EXPECT_EQ(0u, manager->Resize(&orphan, 4));
    EXPECT_EQ(nullptr, orphan.Lock());
    manager->Free(block);
}

TEST_F(PwrFixture, BytesSurviveDoublingOfTheirClass)
{
    CPwrBlock* first = manager->Allocate(32);
    std::memcpy(first->Lock(), "first slot bytes", 17);
    first->Unlock();
    CPwrBlock* blocks[9];
    for (CPwrBlock*& block : blocks)
        block = manager->Allocate(32);
    // Ten blocks need a buffer of 16 slots, since doubling goes 1, 2, 4, 8, 16.
    EXPECT_EQ(16u * 32, manager->GetHeap(5).GetBufferSize());
    // The block is locked again because growing may have moved the buffer; the address used for
    // the copy must not be kept.
    EXPECT_STREQ("first slot bytes", static_cast<char*>(first->Lock()));
    first->Unlock();
    for (CPwrBlock* block : blocks)
        manager->Free(block);
    manager->Free(first);
}

TEST_F(PwrFixture, OneLockedBlockPerClass)
{
    CPwrBlock* a = manager->Allocate(8);
    CPwrBlock* b = manager->Allocate(8);
    CPwrBlock* other = manager->Allocate(64);
    ASSERT_NE(nullptr, a->Lock());
    // The lock belongs to the whole class: a holds the 8-byte class, so b gets null, while the
    // 64-byte block can still be locked.
    EXPECT_EQ(nullptr, b->Lock());
    EXPECT_NE(nullptr, other->Lock());
    // A move needs both classes' locks: a held lock leaves the block where it is.
    EXPECT_EQ(0u, manager->Resize(b, 40));
    EXPECT_EQ(8, ClassSize(b));
    a->Unlock();
    EXPECT_NE(nullptr, b->Lock());
    b->Unlock();
    other->Unlock();
    for (CPwrBlock* block : {a, b, other})
        manager->Free(block);
}

TEST(PwrHeap, DoublingPastThirtyTwoBitsFailsTheAllocation)
{
    // One 2 GiB slot (address space only: its pages are never touched). Doubling would need a
    // buffer of 4 GiB, whose size no longer fits 32 bits.
    CPwrHeap heap;
    heap.SetSlotSize(0x80000000u);
    CPwrBlock* first = heap.Allocate();
    ASSERT_NE(nullptr, first);
    // Two slots would take 2 * 0x80000000 = 0x100000000 bytes, one more than 32 bits can hold. The
    // allocation fails and the existing buffer and block stay as they were.
    EXPECT_EQ(nullptr, heap.Allocate());
    EXPECT_EQ(0x80000000u, heap.GetBufferSize());
    EXPECT_EQ(0, first->GetIndex());
    delete first;
    CPwrHeap unsized;
    // A heap whose slot size was not set refuses to allocate.
    EXPECT_EQ(nullptr, unsized.Allocate());
}
