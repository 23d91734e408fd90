/*
 * Hands out equal-sized blocks from one array that doubles when it runs short. Outgrown arrays are
 * kept until FreeAll, so earlier addresses stay readable, but they show the old copy: after
 * growth, GetBlock returns the current one.
 */
#include "zelContigMemMgr.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

CZelContigMemMgr::CZelContigMemMgr(std::size_t blockSize, int initialBlockCount)
    : m_nBlockSize(blockSize ? blockSize : 1), m_nCapacity(initialBlockCount > 0 ? initialBlockCount : 1), m_nUsed(0),
      m_pBuffer(nullptr)
{
    if (m_nBlockSize <= SIZE_MAX / static_cast<std::size_t>(m_nCapacity))
        m_pBuffer = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(m_nCapacity), m_nBlockSize));
    // Zero capacity and a null buffer mark a failed start; AllocateMultiple then returns null.
    if (!m_pBuffer)
        m_nCapacity = 0;
}

CZelContigMemMgr::~CZelContigMemMgr()
{
    FreeAll();
    m_Retired.ClearAndFreeHeap();
    std::free(m_pBuffer);
}

void* CZelContigMemMgr::Allocate()
{
    return AllocateMultiple(1);
}

void* CZelContigMemMgr::Allocate(std::size_t size, const char* sourceName, int line)
{
    if (size > m_nBlockSize)
        return nullptr;
    return AllocateMultiple(1);
}

void* CZelContigMemMgr::AllocateMultiple(int n)
{
    if (n < 1 || !m_pBuffer)
        return nullptr;
    // One block always stays spare: the buffer grows when the request would reach the end.
    while (static_cast<long long>(m_nUsed) + n >= m_nCapacity)
    {
        if (m_nCapacity > INT_MAX / 2 || static_cast<std::size_t>(m_nCapacity) * 2 > SIZE_MAX / m_nBlockSize)
            return nullptr;
        // With capacity 4 and 3 blocks used, a request for 1 already doubles the array to 8.
        const int capacity = m_nCapacity * 2;
        unsigned char* buffer =
            static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(capacity), m_nBlockSize));
        if (!buffer)
            return nullptr;
        // Earlier addresses keep pointing into the retired copy.
        const std::size_t retiredCount = m_Retired.GetSize();
        m_Retired.Add(m_pBuffer);
        // An unchanged count means the old array could not be recorded, so the new one is dropped
        // and the manager stays as it was.
        if (m_Retired.GetSize() == retiredCount)
        {
            std::free(buffer);
            return nullptr;
        }
        std::memcpy(buffer, m_pBuffer, static_cast<std::size_t>(m_nCapacity) * m_nBlockSize);
        m_pBuffer = buffer;
        m_nCapacity = capacity;
    }
    void* block = m_pBuffer + static_cast<std::size_t>(m_nUsed) * m_nBlockSize;
    m_nUsed += n;
    return block;
}

void CZelContigMemMgr::Free(void* block) {}

// Ends the life of addresses in retired arrays. The current array stays, uncleared, and allocation
// restarts at block 0.
void CZelContigMemMgr::FreeAll()
{
    for (ZELDWORD i = 0; i < m_Retired.GetSize(); ++i)
        std::free(m_Retired[i]);
    m_Retired.Clear();
    m_nUsed = 0;
}

void* CZelContigMemMgr::GetBlock(int i) const
{
    if (i < 0 || i >= m_nUsed)
        return nullptr;
    return m_pBuffer + static_cast<std::size_t>(i) * m_nBlockSize;
}
