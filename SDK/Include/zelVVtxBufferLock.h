// Scope lock of a vertex heap: locks the vertex part and then the index part with the same
// access flags, and unlocks the index part and then the vertex part.
//
// The results of the lock calls are not kept: a holder that met another holder's write lock
// still reads, relying on the arrays not moving while any lock is held. The scope lock holds a
// reference on the heap, so the heap outlives it.
#pragma once

#include "zelObject.h"

class CZelVVertexBuffer;

class ZEL_API CZelVVtxBufferLock : public CZelObject
{
public:
    // Holds nothing.
    CZelVVtxBufferLock();
    // Lock(heap, flags).
    CZelVVtxBufferLock(CZelVVertexBuffer* heap, int flags);
    // Unlock().
    ~CZelVVtxBufferLock() override;

    // Releases what it holds first, then holds the heap (null: nothing) and locks both parts.
    void Lock(CZelVVertexBuffer* heap, int flags);
    // Unlocks both parts of the held heap and forgets it; nothing when it holds none.
    void Unlock();
    CZelVVertexBuffer* GetHeap() const { return m_pHeap; }

private:
    CZelVVertexBuffer* m_pHeap;
};
