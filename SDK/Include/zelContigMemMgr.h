// A growing array of equal-sized blocks, all contiguous in one current buffer.
//
// When a request would reach the capacity, the buffer doubles: the whole old buffer is copied
// into a new one and the old one is kept (retired) until FreeAll or destruction, so addresses
// handed out before a growth stay readable but point into the retired copy.
#pragma once

#include <cstddef>

#include "zelArray.h"
#include "zelMemManager.h"

class ZEL_API CZelContigMemMgr : public CZelMemManager
{
public:
    // Sizes and counts below 1 count as 1.
    CZelContigMemMgr(std::size_t blockSize, int initialBlockCount);
    ~CZelContigMemMgr() override;

    // AllocateMultiple(1).
    void* Allocate();
    // As Allocate(); null for a size above the block size.
    void* Allocate(std::size_t size, const char* sourceName, int line) override;
    // The next n blocks of the current buffer, growing it while the blocks handed out plus n
    // reach or exceed the capacity; null for n below 1 or when no memory is left.
    void* AllocateMultiple(int n);
    // Single blocks are not freed.
    void Free(void* block) override;
    // Frees the retired buffers; nothing is handed out any more (the current buffer stays).
    void FreeAll();

    // Block i of the current buffer for 0 <= i < GetBlockCount(), else null.
    void* GetBlock(int i) const;
    void* GetBase() const { return m_pBuffer; }
    int GetBlockCount() const { return m_nUsed; }
    std::size_t GetBlockSize() const { return m_nBlockSize; }
    int GetCapacity() const { return m_nCapacity; }

private:
    T_ZELArray<void*> m_Retired;
    std::size_t m_nBlockSize;
    int m_nCapacity;
    int m_nUsed;
    unsigned char* m_pBuffer;
};
