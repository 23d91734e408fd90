#include "zelVVtxBufferLock.h"

#include "zelVVertexBuffer.h"

CZelVVtxBufferLock::CZelVVtxBufferLock() : m_pHeap(nullptr), m_bVertexLocked(0), m_bIndexLocked(0) {}

CZelVVtxBufferLock::CZelVVtxBufferLock(CZelVVertexBuffer* heap, int flags)
    : m_pHeap(nullptr), m_bVertexLocked(0), m_bIndexLocked(0)
{
    Lock(heap, flags);
}

CZelVVtxBufferLock::~CZelVVtxBufferLock()
{
    Unlock();
}

void CZelVVtxBufferLock::Lock(CZelVVertexBuffer* heap, int flags)
{
    // Locking again without unlocking would leave the first heap locked for good.
    Unlock();
    if (heap == nullptr)
        return;
    m_pHeap = heap;
    m_pHeap->AddRef();
    m_bVertexLocked = m_pHeap->LockVertexBuffer(flags);
    m_bIndexLocked = m_pHeap->LockIndexBuffer(flags);
}

void CZelVVtxBufferLock::Unlock()
{
    CZelVVertexBuffer* heap = m_pHeap;
    if (heap == nullptr)
        return;
    m_pHeap = nullptr;
    // A refused lock is not ours to release: releasing it would end someone else's.
    if (m_bIndexLocked)
        heap->UnlockIndexBuffer();
    if (m_bVertexLocked)
        heap->UnlockVertexBuffer();
    m_bVertexLocked = 0;
    m_bIndexLocked = 0;
    heap->Release();
}
