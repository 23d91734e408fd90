/*
 * Serves raw blocks from the C heap and answers which tracked record covers an address. Allocate
 * and Free are plain malloc and free, so a block carries no header. The manager releases its debug
 * records when it is destroyed and takes its own storage from malloc, so creating it needs no
 * manager.
 */
#include "zelMemManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "zelMemDebugInfo.h"

CZelMemManager::CZelMemManager() : m_pNext(nullptr), m_hLock(zelCreateMutex()), m_nLastIndex(0), m_bTracking(0) {}

CZelMemManager::~CZelMemManager()
{
    zelDestroyMutex(&m_hLock);
    for (ZELDWORD i = 0; i < m_DebugInfo.GetSize(); ++i)
        m_DebugInfo[i]->Release();
    m_DebugInfo.ClearAndFreeHeap();
}

void* CZelMemManager::Allocate(std::size_t size, const char* sourceName, int line)
{
    // A request for nothing still gets a block of its own, as operator new requires.
    return std::malloc(size ? size : 1);
}

// Scans linearly and accepts addresses inside a block, not just its start. The range is half open:
// a live block at 1000 of size 16 matches 1000 to 1015, but not 1016.
CZelMemDebugInfo* CZelMemManager::GetDebugInfo(const void* block)
{
    const unsigned char* address = static_cast<const unsigned char*>(block);
    for (ZELDWORD i = 0; i < m_DebugInfo.GetSize(); ++i)
    {
        CZelMemDebugInfo* info = m_DebugInfo[i];
        const unsigned char* start = static_cast<const unsigned char*>(info->GetPointer());
        if (info->GetStatus() == ZEL_DEBUG_STATUS_LIVE && address >= start && address < start + info->GetSize())
            return info;
    }
    return nullptr;
}

void CZelMemManager::Free(void* block)
{
    std::free(block);
}

CZelMemManager* CZelMemManager::GetNext() const
{
    return m_pNext;
}

void CZelMemManager::SetNext(CZelMemManager* next)
{
    m_pNext = next;
}

int CZelMemManager::IsValidPointer(const void* block) const
{
    return block ? 1 : 0;
}

void CZelMemManager::Memcpy(void* destination, const void* source, std::size_t count) const
{
    // memmove lets the two ranges overlap.
    if (count)
        std::memmove(destination, source, count);
}

void CZelMemManager::EnableDebugTracking(int enable) {}

ZELDWORD CZelMemManager::GetNewIndex()
{
    // Incrementing first makes the first index 1, which leaves 0 to records built without one.
    return ++m_nLastIndex;
}

void* CZelMemManager::operator new(std::size_t size)
{
    void* block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void CZelMemManager::operator delete(void* block)
{
    std::free(block);
}
