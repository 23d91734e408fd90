// Scope guard of a vertex heap's thread-safe mode: the heap's mutex is held from construction to
// destruction while the heap's threading mode is 1, and nothing happens otherwise.
#pragma once

#include "zelTypes.h"

class CZelVVertexBuffer;

class ZEL_API CZelVVertexBufferMutexLock
{
public:
    // A null heap makes the guard do nothing.
    explicit CZelVVertexBufferMutexLock(CZelVVertexBuffer* heap);
    ~CZelVVertexBufferMutexLock();

    CZelVVertexBufferMutexLock(const CZelVVertexBufferMutexLock&) = delete;
    CZelVVertexBufferMutexLock& operator=(const CZelVVertexBufferMutexLock&) = delete;

private:
    CZelVVertexBuffer* m_pHeap;
    // Whether the mutex was taken: a mode switched meanwhile must not unbalance it.
    bool m_bTaken;
};
