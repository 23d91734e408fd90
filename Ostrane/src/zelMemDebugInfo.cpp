/*
 * Records where a tracked memory block came from and gives such records storage of their own.
 * Their operator new and delete go straight to malloc and free, so creating a record never passes
 * through the memory manager.
 */
#include "zelMemDebugInfo.h"

#include <cstdlib>
#include <new>

CZelMemDebugInfo::CZelMemDebugInfo(const char* sourceName, int line)
    : m_strFile(sourceName), m_nLine(line), m_pBlock(nullptr), m_nSize(0), m_nIndex(0), m_eStatus(ZEL_DEBUG_STATUS_LIVE)
{
}

CZelMemDebugInfo::CZelMemDebugInfo(const char* sourceName, int line, void* block, std::size_t size, ZELDWORD index)
    : m_strFile(sourceName), m_nLine(line), m_pBlock(block), m_nSize(size), m_nIndex(index),
      m_eStatus(ZEL_DEBUG_STATUS_LIVE)
{
}

void* CZelMemDebugInfo::operator new(std::size_t size)
{
    void* block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void CZelMemDebugInfo::operator delete(void* block)
{
    std::free(block);
}
