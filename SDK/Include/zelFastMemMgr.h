// A bump allocator: hands out consecutive bytes and frees nothing until it is destroyed.
//
// A request that does not fit goes to the next manager of the chain, created on first need
// with twice this block's size; a request larger than that travels further down a chain of
// doubling blocks. Requests that still fit go to the first block of the chain with room.
// Every block starts on an 8-byte boundary, so numbers and pointers can be stored in it.
#pragma once

#include <cstddef>

#include "zelMemManager.h"

class ZEL_API CZelFastMemMgr : public CZelMemManager
{
public:
    // A size below 1 counts as 1.
    explicit CZelFastMemMgr(std::size_t size = 256);
    // Frees the block and deletes the chain.
    ~CZelFastMemMgr() override;

    // n bytes; null for n = 0 or when no memory is left.
    void* Allocate(std::size_t n);
    void* Allocate(std::size_t size, const char* sourceName, int line) override;
    // Single blocks are not freed.
    void Free(void* block) override;

    std::size_t GetSize() const { return m_nSize; }
    std::size_t GetUsed() const { return m_nUsed; }

private:
    std::size_t m_nSize;
    std::size_t m_nUsed;
    unsigned char* m_pBlock;
};
