#include "zelFastMemMgr.h"

#include <cstdint>
#include <cstdlib>

namespace
{

// Blocks start on this boundary so that callers may keep numbers and pointers in them.
const std::size_t kAlignment = 8;

} // namespace

CZelFastMemMgr::CZelFastMemMgr(std::size_t size)
    : m_nSize(size ? size : 1), m_nUsed(0), m_pBlock(static_cast<unsigned char*>(std::malloc(m_nSize)))
{
    if (!m_pBlock)
        m_nSize = 0;
}

CZelFastMemMgr::~CZelFastMemMgr()
{
    delete m_pNext;
    m_pNext = nullptr;
    std::free(m_pBlock);
}

void* CZelFastMemMgr::Allocate(std::size_t n)
{
    if (n == 0)
        return nullptr;
    const std::size_t start = (m_nUsed + kAlignment - 1) & ~(kAlignment - 1);
    if (m_pBlock && start <= m_nSize && n <= m_nSize - start)
    {
        m_nUsed = start + n;
        return m_pBlock + start;
    }
    if (!m_pNext)
    {
        // A request no doubling can serve fails here instead of chaining blocks until the
        // heap gives out.
        if (m_nSize == 0 || m_nSize > SIZE_MAX / 2)
            return nullptr;
        CZelFastMemMgr* next = new CZelFastMemMgr(m_nSize * 2);
        if (next->m_nSize == 0)
        {
            delete next;
            return nullptr;
        }
        m_pNext = next;
    }
    return static_cast<CZelFastMemMgr*>(m_pNext)->Allocate(n);
}

void* CZelFastMemMgr::Allocate(std::size_t size, const char* sourceName, int line)
{
    return Allocate(size);
}

void CZelFastMemMgr::Free(void* block) {}
