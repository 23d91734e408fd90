// A pool of equal-sized blocks that chains a further pool when it is full.
//
// Freed blocks are reused last-freed first. A pool hands requests it cannot serve to the next
// pool of its chain, which it creates on first need and owns. Blocks never move.
#pragma once

#include <cstddef>

#include "zelArray.h"
#include "zelMemManager.h"

class ZEL_API CZelFixedMemMgr : public CZelMemManager
{
public:
    // Sizes and counts below 1 count as 1.
    CZelFixedMemMgr(std::size_t blockSize, int blockCount);
    // Deletes the chained pools, then frees this pool's memory.
    ~CZelFixedMemMgr() override;

    // One block: the most recently freed one of this pool, else the next fresh one, else one
    // from the chain.
    void* Allocate();
    // As Allocate(); null for a size above the block size.
    void* Allocate(std::size_t size, const char* sourceName, int line) override;
    // n consecutive fresh blocks (freed blocks are not used); null for n below 1. When they do
    // not fit, the chain serves them, its first new pool holding at least n blocks.
    void* AllocateMultiple(int n);
    // A block of this pool goes onto its freed list; any other goes down the chain and is
    // ignored when no pool holds it.
    void Free(void* block) override;
    // Every pool of the chain becomes all fresh again; the memory is kept.
    void FreeAll();

    // The i-th block handed out from fresh parts, through this pool and then the chain; null
    // out of range.
    void* GetBlock(int i) const;
    // Blocks handed out from fresh parts, chain included.
    int GetBlockCount() const;
    std::size_t GetBlockSize() const { return m_nBlockSize; }
    void* GetBase() const { return m_pBase; }

private:
    CZelFixedMemMgr* NextPool(int blockCount);
    bool Contains(const void* block) const;

    std::size_t m_nBlockSize;
    int m_nBlockCount;
    int m_nUsed; // blocks handed out from the fresh part
    unsigned char* m_pBase;
    T_ZELArray<void*> m_FreeBlocks;
};
