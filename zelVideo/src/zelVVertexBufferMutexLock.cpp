/*
 * Holds a heap's mutex for one scope if its threading mode is the safe one, remembering the
 * acquisition so a later mode change cannot unbalance the unlock.
 */
#include "zelVVertexBufferMutexLock.h"

#include "zelVVertexBuffer.h"

CZelVVertexBufferMutexLock::CZelVVertexBufferMutexLock(CZelVVertexBuffer* heap) : m_pHeap(heap), m_bTaken(false)
{
    if (m_pHeap != nullptr && m_pHeap->m_eThreadingMode.load() == zelVideoNamespace::ZEL_VTHREADING_SAFE)
    {
        zelLockMutex(&m_pHeap->m_hThreadSafeMutex);
        m_bTaken = true;
    }
}

CZelVVertexBufferMutexLock::~CZelVVertexBufferMutexLock()
{
    if (m_bTaken)
        zelUnlockMutex(&m_pHeap->m_hThreadSafeMutex);
}
