// One buffer that grows in powers of two and keeps its contents.
//
// A buffer returned by Allocate stays valid only until the next Allocate that grows it.
#pragma once

#include <cstddef>

#include "zelMemManager.h"

class ZEL_API CZelReallocMemMgr : public CZelMemManager
{
public:
    CZelReallocMemMgr();
    // Frees the buffer.
    ~CZelReallocMemMgr() override;

    // The buffer, grown to n rounded up to a power of two when it is smaller; the old contents
    // are kept. Null for n = 0, or when no memory is left (the old buffer then stays).
    void* Allocate(std::size_t n);
    void* Allocate(std::size_t size, const char* sourceName, int line) override;
    // Frees the buffer and forgets its capacity, whatever block is passed.
    void Free(void* block) override;
    void Free() { Free(nullptr); }

    void* GetData() const { return m_pBuffer; }
    std::size_t GetCapacity() const { return m_nCapacity; }

private:
    std::size_t m_nCapacity;
    void* m_pBuffer;
};
