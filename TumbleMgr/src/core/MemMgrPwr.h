// The core's power-of-two block allocator for records that grow while a simulation runs (the
// orientation track of every world object).
//
// 30 size classes, one per power of two from 1 byte to 2^29 bytes; each class is a heap of equal
// slots in one buffer that doubles when it runs out and never shrinks. An allocation is a handle
// (heap and slot index), not an address, because a heap's buffer moves when it grows: reach the
// bytes with Lock, which answers null while another block of the same class is locked. An address
// from Lock is valid until the next allocation in that class, or until the block is resized or
// freed. No thread lock: the manager is used only on the thread that steps, rolls back and saves
// the simulation. The core has one manager (TxGetPwrManager), alive while the module is loaded.
#pragma once

#include "zelTypes.h"

class CMemMgr_Pwr;
class CPwrBlock;

class CPwrHeap
{
public:
    CPwrHeap() = default;
    virtual ~CPwrHeap();
    CPwrHeap(const CPwrHeap&) = delete;
    CPwrHeap& operator=(const CPwrHeap&) = delete;

    // A handle for a free slot, growing the buffer when none is free; null when the slot size is
    // 0 or the buffer cannot grow (no memory, or its size would not fit 32 bits).
    CPwrBlock* Allocate();
    // Appends the block's slot to the free list when its index lies inside the buffer.
    void Release(const CPwrBlock* block);
    // The slot's address, or null when the heap is already locked (or the index is outside).
    void* LockSlot(int index);
    void UnlockSlot() { m_bLocked = 0; }
    // Only while the heap has neither buffer nor free list.
    void SetSlotSize(ZELDWORD size);
    void SetManager(CMemMgr_Pwr* manager) { m_pManager = manager; }
    CMemMgr_Pwr* GetManager() const { return m_pManager; }

    ZELDWORD GetSlotSize() const { return m_nSlotSize; }
    ZELDWORD GetBufferSize() const { return m_nBufferSize; }
    ZELDWORD GetFreeCount() const { return m_nFreeCount; }
    // The index of the free-list entry, in list order.
    int GetFreeIndex(ZELDWORD entry) const;
    int IsLocked() const { return m_bLocked; }

private:
    bool Grow();
    ZELDWORD SlotCount() const { return m_nSlotSize != 0 ? m_nBufferSize / m_nSlotSize : 0; }

    CMemMgr_Pwr* m_pManager = nullptr;
    unsigned char m_bLocked = 0;
    ZELDWORD m_nSlotSize = 0;
    ZELDWORD m_nBufferSize = 0;
    unsigned char* m_pBuffer = nullptr;
    ZELDWORD m_nFreeCount = 0;
    ZELDWORD m_nFreeHead = 0;              // first entry of the free list, which wraps around
    unsigned char** m_pFreeList = nullptr; // room for one entry per slot
};

class CPwrBlock
{
public:
    CPwrBlock(CPwrHeap* heap, int index) : m_pHeap(heap), m_nIndex(index) {}
    virtual ~CPwrBlock() = default;

    // The block's bytes, or null without a heap or while its class is locked.
    void* Lock();
    void Unlock();
    // As CMemMgr_Pwr::Resize.
    ZELDWORD Resize(ZELDWORD size);

    CPwrHeap* GetHeap() const { return m_pHeap; }
    int GetIndex() const { return m_nIndex; }

private:
    friend class CMemMgr_Pwr;
    CPwrHeap* m_pHeap;
    int m_nIndex;
};

class CMemMgr_Pwr
{
public:
    static constexpr int kClassCount = 30;
    static constexpr ZELDWORD kLargestSlot = ZELDWORD(1) << (kClassCount - 1);

    CMemMgr_Pwr();
    virtual ~CMemMgr_Pwr();
    CMemMgr_Pwr(const CMemMgr_Pwr&) = delete;
    CMemMgr_Pwr& operator=(const CMemMgr_Pwr&) = delete;

    // A block in the smallest class that holds size bytes (0 and 1: the 1-byte class); null above
    // 2^29 bytes or when the class cannot grow. The caller owns the handle.
    CPwrBlock* Allocate(ZELDWORD size);
    // Returns the slot and deletes the handle; nothing for null.
    void Free(CPwrBlock* block);
    // The block's slot size afterwards. A block whose slot is too small moves, bytes and all, to
    // the class for size. 0 (block unchanged) for a block without heap or with a negative index,
    // for sizes above 2^29, or when the move cannot take both classes' locks or memory.
    ZELDWORD Resize(CPwrBlock* block, ZELDWORD size);

    CPwrHeap& GetHeap(int sizeClass) { return m_Heaps[sizeClass]; }
    // The class for size, or -1 above 2^29.
    static int ClassOf(ZELDWORD size);

private:
    CPwrHeap m_Heaps[kClassCount];
};

// The core's manager.
CMemMgr_Pwr& TxGetPwrManager();
