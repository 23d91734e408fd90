// The record of one allocation, for managers that track their allocations.
#pragma once

#include <cstddef>

#include "zelObject.h"
#include "zelString.h"

enum EZelDebugStatus
{
    ZEL_DEBUG_STATUS_LIVE = 0,
    ZEL_DEBUG_STATUS_RELEASED = 1,
};

class ZEL_API CZelMemDebugInfo : public CZelObject
{
public:
    // A record of the place only: no block, size 0, live.
    CZelMemDebugInfo(const char* sourceName, int line);
    CZelMemDebugInfo(const char* sourceName, int line, void* block, std::size_t size, ZELDWORD index);

    const CZelString& GetFile() const { return m_strFile; }
    int GetLine() const { return m_nLine; }
    void* GetPointer() const { return m_pBlock; }
    std::size_t GetSize() const { return m_nSize; }
    ZELDWORD GetIndex() const { return m_nIndex; }
    EZelDebugStatus GetStatus() const { return m_eStatus; }
    void SetStatus(EZelDebugStatus status) { m_eStatus = status; }

    // Records live on the general heap: a manager must not allocate them through itself.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

private:
    CZelString m_strFile;
    int m_nLine;
    void* m_pBlock;
    std::size_t m_nSize;
    ZELDWORD m_nIndex;
    EZelDebugStatus m_eStatus;
};
