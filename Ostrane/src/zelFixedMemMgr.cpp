/*
 * Hands out blocks of one size from a single buffer and chains further pools through m_pNext when
 * it runs out. Fresh blocks come from the untouched tail by raising m_nUsed, while freed ones wait
 * in m_FreeBlocks for the next single request. Allocation, freeing and lookup by index pass down
 * the chain until a pool can answer. Nothing here takes a lock.
 */
#include "zelFixedMemMgr.h"

#include <cstdint>

#include "zelMemory.h"

// Sizes and counts are raised to at least 1, which also keeps the modulo in Contains valid. If the
// total would overflow, no memory is taken and m_pBase stays null.
CZelFixedMemMgr::CZelFixedMemMgr(std::size_t blockSize, int blockCount)
    : m_nBlockSize(blockSize ? blockSize : 1), m_nBlockCount(blockCount > 0 ? blockCount : 1), m_nUsed(0),
      m_pBase(nullptr)
{
    // A zero count would hand every request down an endless chain of empty pools.
    if (m_nBlockSize <= SIZE_MAX / static_cast<std::size_t>(m_nBlockCount))
        m_pBase = static_cast<unsigned char*>(
            zelAllocateBuffer(m_nBlockSize * static_cast<std::size_t>(m_nBlockCount), "zelFixedMemMgr", 14));
}

CZelFixedMemMgr::~CZelFixedMemMgr()
{
    // Each pool deletes its successor, so the whole chain goes with the first.
    delete static_cast<CZelFixedMemMgr*>(m_pNext);
    m_pNext = nullptr;
    zelFree(m_pBase);
}

// The count matters only when the pool is created; an existing one is returned whatever its size.
CZelFixedMemMgr* CZelFixedMemMgr::NextPool(int blockCount)
{
    if (!m_pNext)
        m_pNext = new CZelFixedMemMgr(m_nBlockSize, blockCount);
    return static_cast<CZelFixedMemMgr*>(m_pNext);
}

void* CZelFixedMemMgr::Allocate()
{
    // A pool without memory serves nothing, rather than chaining pools that fail alike.
    if (!m_pBase)
        return nullptr;
    if (m_FreeBlocks.GetSize() > 0)
    {
        // Taking the last entry means no others have to move.
        void* block = m_FreeBlocks[m_FreeBlocks.GetSize() - 1];
        m_FreeBlocks.RemoveAt(m_FreeBlocks.GetSize() - 1);
        return block;
    }
    if (m_nUsed < m_nBlockCount)
        return m_pBase + static_cast<std::size_t>(m_nUsed++) * m_nBlockSize;
    return NextPool(m_nBlockCount)->Allocate();
}

void* CZelFixedMemMgr::Allocate(std::size_t size, const char* sourceName, int line)
{
    if (size > m_nBlockSize)
        return nullptr;
    return Allocate();
}

void* CZelFixedMemMgr::AllocateMultiple(int n)
{
    if (n < 1 || !m_pBase)
        return nullptr;
    if (n == 1)
        return Allocate();
    // A run must be contiguous, so freed blocks are not considered. With 8 of 10 blocks used, a
    // request for 4 goes to the next pool, and the 2 left still serve single requests.
    if (n <= m_nBlockCount - m_nUsed)
    {
        void* block = m_pBase + static_cast<std::size_t>(m_nUsed) * m_nBlockSize;
        m_nUsed += n;
        return block;
    }
    return NextPool(n > m_nBlockCount ? n : m_nBlockCount)->AllocateMultiple(n);
}

// Accepts only the start of a block below m_nUsed. With base 1000, size 16 and 3 used, 1016
// passes, but 1020 and 1048 do not.
bool CZelFixedMemMgr::Contains(const void* block) const
{
    if (!m_pBase || m_nUsed == 0)
        return false;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(m_pBase);
    const std::uintptr_t end = base + static_cast<std::uintptr_t>(m_nUsed) * m_nBlockSize;
    return address >= base && address < end && (address - base) % m_nBlockSize == 0;
}

void CZelFixedMemMgr::Free(void* block)
{
    if (!block)
        return;
    // Blocks of a run are given back one by one. A pointer that no pool in the chain recognises is
    // ignored.
    if (Contains(block))
        m_FreeBlocks.Add(block);
    else if (m_pNext)
        m_pNext->Free(block);
}

// The buffers and the chain are kept for reuse, but every block handed out so far is up for
// allocation again.
void CZelFixedMemMgr::FreeAll()
{
    if (m_pNext)
        static_cast<CZelFixedMemMgr*>(m_pNext)->FreeAll();
    m_nUsed = 0;
    m_FreeBlocks.Clear();
}

// Freed blocks keep their index. If the first pool has used 10, index 12 is block 2 of the next.
void* CZelFixedMemMgr::GetBlock(int i) const
{
    if (i < 0)
        return nullptr;
    if (i < m_nUsed)
        return m_pBase + static_cast<std::size_t>(i) * m_nBlockSize;
    if (!m_pNext)
        return nullptr;
    return static_cast<const CZelFixedMemMgr*>(m_pNext)->GetBlock(i - m_nUsed);
}

int CZelFixedMemMgr::GetBlockCount() const
{
    int count = m_nUsed;
    if (m_pNext)
        count += static_cast<const CZelFixedMemMgr*>(m_pNext)->GetBlockCount();
    return count;
}
