// The base of every memory manager, and the process-wide general-purpose manager itself.
//
// The base hands out blocks of the general heap. Managers form chains through GetNext and
// SetNext (the specialised pools use the link for the further pools they create and own; the
// base neither owns nor follows it). Managers live on the general heap themselves, so a manager
// never allocates itself through a manager.
//
// Allocation tracking is not offered: EnableDebugTracking has no effect and GetDebugInfo finds
// no record.
#pragma once

#include <cstddef>

#include "zelArray.h"
#include "zelObject.h"
#include "zelSync.h"

class CZelMemDebugInfo;

class ZEL_API CZelMemManager : public CZelObject
{
public:
    CZelMemManager();
    ~CZelMemManager() override;

protected:
    // The next allocation index.
    virtual ZELDWORD GetNewIndex();

public:
    // A block of the size from the general heap (a distinct block for size 0), or null when
    // the heap is exhausted. The source name and line say where the request was made.
    virtual void* Allocate(std::size_t size, const char* sourceName, int line);
    // The live allocation record whose block contains the address, or null.
    virtual CZelMemDebugInfo* GetDebugInfo(const void* block);
    // Returns a block of this manager's Allocate to the general heap; nothing for null.
    virtual void Free(void* block);
    virtual CZelMemManager* GetNext() const;
    virtual void SetNext(CZelMemManager* next);

    // 1 when the pointer is not null.
    int IsValidPointer(const void* block) const;
    void Memcpy(void* destination, const void* source, std::size_t count) const;
    // Tracking stays off whatever is asked.
    void EnableDebugTracking(int enable);

    static void* operator new(std::size_t size);
    static void operator delete(void* block);

protected:
    CZelMemManager* m_pNext;
    ZELMUTEX m_hLock;
    T_ZELArray<CZelMemDebugInfo*> m_DebugInfo;
    ZELDWORD m_nLastIndex;
    int m_bTracking;
};
