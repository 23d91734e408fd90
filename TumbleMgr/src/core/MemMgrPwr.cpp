/*
 * Hands out power-of-two slots through handles: the manager turns a size into a class, that
 * class's heap takes a free slot, and the handle keeps only the heap and the slot's index. The
 * free list holds addresses into the current buffer, so growing replaces buffer and list together.
 * Bytes are reached by locking, which is one flag for a whole heap.
 */
#include "MemMgrPwr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

CPwrHeap::~CPwrHeap()
{
    std::free(m_pBuffer);
    std::free(m_pFreeList);
}

void CPwrHeap::SetSlotSize(ZELDWORD size)
{
    if (m_pBuffer == nullptr && m_pFreeList == nullptr)
        m_nSlotSize = size;
}

bool CPwrHeap::Grow()
{
    // The first growth makes one slot and later ones double the buffer: 8-byte slots give 8, 16,
    // then 32 bytes. The 2^29 class stops at four slots, because 2^31 doubled no longer fits.
    const std::uint64_t newSize = m_pBuffer == nullptr ? std::uint64_t(m_nSlotSize) : std::uint64_t(m_nBufferSize) * 2;
    // The buffer's size is kept in 32 bits: a doubling past that fails the allocation.
    if (newSize > 0xFFFFFFFFu)
        return false;
    const std::uint64_t slots = newSize / m_nSlotSize;
    // The new list is allocated before realloc touches the buffer, so a failure of either leaves
    // the heap with its old buffer and list.
    auto* freeList = static_cast<unsigned char**>(std::malloc(slots * sizeof(unsigned char*)));
    // realloc keeps the bytes (moving them when it must): large buffers grow by remapping pages
    // instead of copying them.
    auto* buffer = freeList != nullptr ? static_cast<unsigned char*>(std::realloc(m_pBuffer, newSize)) : nullptr;
    if (buffer == nullptr)
    {
        std::free(freeList);
        return false;
    }
    // Must be read before m_nBufferSize changes: it is the index of the first new slot, 0 on the
    // first growth.
    const ZELDWORD oldSlots = SlotCount();
    std::free(m_pFreeList);
    m_pBuffer = buffer;
    m_pFreeList = freeList;
    m_nBufferSize = static_cast<ZELDWORD>(newSize);
    // Growth happens only with an empty free list: the new slots are the free ones, ascending.
    m_nFreeHead = 0;
    m_nFreeCount = 0;
    for (std::uint64_t slot = oldSlots; slot < slots; ++slot)
        m_pFreeList[m_nFreeCount++] = m_pBuffer + slot * m_nSlotSize;
    return true;
}

CPwrBlock* CPwrHeap::Allocate()
{
    if (m_nSlotSize == 0)
        return nullptr;
    if (m_nFreeCount == 0 && !Grow())
        return nullptr;
    // The list is a ring over one entry per slot: taking the first entry moves its start.
    unsigned char* slot = m_pFreeList[m_nFreeHead];
    m_nFreeHead = m_nFreeHead + 1 == SlotCount() ? 0 : m_nFreeHead + 1;
    --m_nFreeCount;
    return new CPwrBlock(this, static_cast<int>((slot - m_pBuffer) / m_nSlotSize));
}

void CPwrHeap::Release(const CPwrBlock* block)
{
    if (block == nullptr || block->GetIndex() < 0 || ZELDWORD(block->GetIndex()) >= SlotCount())
        return;
    // A slot released twice cannot overrun the list.
    if (m_nFreeCount >= SlotCount())
        return;
    // The slot goes behind the last free entry, so it is reused last: with 4 slots, head 3 and 2
    // free, it lands at (3 + 2) % 4 = 1.
    m_pFreeList[(std::uint64_t(m_nFreeHead) + m_nFreeCount) % SlotCount()] =
        m_pBuffer + std::size_t(block->GetIndex()) * m_nSlotSize;
    ++m_nFreeCount;
}

void* CPwrHeap::LockSlot(int index)
{
    if (m_bLocked || index < 0 || ZELDWORD(index) >= SlotCount())
        return nullptr;
    m_bLocked = 1;
    return m_pBuffer + std::size_t(index) * m_nSlotSize;
}

int CPwrHeap::GetFreeIndex(ZELDWORD entry) const
{
    if (entry >= m_nFreeCount)
        return -1;
    return static_cast<int>((m_pFreeList[(std::uint64_t(m_nFreeHead) + entry) % SlotCount()] - m_pBuffer) /
                            m_nSlotSize);
}

void* CPwrBlock::Lock()
{
    return m_pHeap != nullptr ? m_pHeap->LockSlot(m_nIndex) : nullptr;
}

// The heap's flag does not record which slot was locked, so call this only after this block's own
// Lock succeeded.
void CPwrBlock::Unlock()
{
    if (m_pHeap != nullptr)
        m_pHeap->UnlockSlot();
}

ZELDWORD CPwrBlock::Resize(ZELDWORD size)
{
    return m_pHeap != nullptr && m_pHeap->GetManager() != nullptr ? m_pHeap->GetManager()->Resize(this, size) : 0;
}

CMemMgr_Pwr::CMemMgr_Pwr()
{
    for (int i = 0; i < kClassCount; ++i)
    {
        m_Heaps[i].SetSlotSize(ZELDWORD(1) << i);
        m_Heaps[i].SetManager(this);
    }
}

CMemMgr_Pwr::~CMemMgr_Pwr() = default;

int CMemMgr_Pwr::ClassOf(ZELDWORD size)
{
    if (size > kLargestSlot)
        return -1;
    int sizeClass = 0;
    // Rounds up to a power of two: 100 gives class 7 (128 bytes), 64 gives class 6. The limit
    // above keeps the shift inside 32 bits.
    while ((ZELDWORD(1) << sizeClass) < size)
        ++sizeClass;
    return sizeClass;
}

CPwrBlock* CMemMgr_Pwr::Allocate(ZELDWORD size)
{
    const int sizeClass = ClassOf(size);
    return sizeClass < 0 ? nullptr : m_Heaps[sizeClass].Allocate();
}

void CMemMgr_Pwr::Free(CPwrBlock* block)
{
    if (block == nullptr)
        return;
    if (block->m_pHeap != nullptr)
        block->m_pHeap->Release(block);
    delete block;
}

ZELDWORD CMemMgr_Pwr::Resize(CPwrBlock* block, ZELDWORD size)
{
    if (block == nullptr || block->m_pHeap == nullptr || block->m_nIndex < 0)
        return 0;
    CPwrHeap* heap = block->m_pHeap;
    const ZELDWORD slotSize = heap->GetSlotSize();
    if (slotSize >= size)
        return slotSize;
    // The requested size exceeds the old slot, so the new one lies in another heap: growing that
    // heap cannot move the old bytes, and both locks can be held at once.
    CPwrBlock* moved = Allocate(size);
    if (moved == nullptr)
        return 0;
    void* from = block->Lock();
    void* to = from != nullptr ? moved->Lock() : nullptr;
    if (to == nullptr)
    {
        // A lock already held by the caller: the block stays where it is.
        if (from != nullptr)
            block->Unlock();
        Free(moved);
        return 0;
    }
    std::memcpy(to, from, slotSize);
    block->Unlock();
    moved->Unlock();
    // Release reads the index from the handle, so it must run before the handle takes over the new
    // slot.
    heap->Release(block);
    block->m_pHeap = moved->m_pHeap;
    block->m_nIndex = moved->m_nIndex;
    moved->m_pHeap = nullptr;
    delete moved;
    return block->m_pHeap->GetSlotSize();
}

CMemMgr_Pwr& TxGetPwrManager()
{
    static CMemMgr_Pwr manager;
    return manager;
}
