/*
 * Serves requests from one buffer that grows to powers of two and keeps its contents. Growth
 * invalidates earlier pointers, and Free releases the buffer whatever block it is given.
 */
#include "zelReallocMemMgr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

CZelReallocMemMgr::CZelReallocMemMgr() : m_nCapacity(0), m_pBuffer(nullptr) {}

CZelReallocMemMgr::~CZelReallocMemMgr()
{
    Free(nullptr);
}

void* CZelReallocMemMgr::Allocate(std::size_t n)
{
    if (n == 0)
        return nullptr;
    // Above the highest power of two, the doubling below would overflow to 0 and not end; 100
    // rounds to 128.
    if (n > (SIZE_MAX >> 1) + 1)
        return nullptr;
    std::size_t rounded = 1;
    while (rounded < n)
        rounded <<= 1;
    if (m_nCapacity >= rounded)
        return m_pBuffer;
    void* buffer = std::malloc(rounded);
    if (!buffer)
        return nullptr;
    if (m_pBuffer)
        std::memcpy(buffer, m_pBuffer, m_nCapacity);
    std::free(m_pBuffer);
    m_pBuffer = buffer;
    m_nCapacity = rounded;
    return m_pBuffer;
}

void* CZelReallocMemMgr::Allocate(std::size_t size, const char* sourceName, int line)
{
    return Allocate(size);
}

void CZelReallocMemMgr::Free(void* block)
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_nCapacity = 0;
}
