// Scope lock of a vertex heap: locks the vertex part and then the index part with the same
// access flags, and unlocks the index part and then the vertex part.
//
// A refused lock does not stop the holder: one that met another holder's write lock still
// reads, relying on the arrays not moving while any lock is held. The scope lock releases only
// the locks it was granted, so it never ends another holder's lock, and it holds a reference on
// the heap, so the heap outlives it.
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
    // Unlocks the parts it locked, index part first, and forgets the heap; nothing when it holds
    // none.
    void Unlock();
    CZelVVertexBuffer* GetHeap() const { return m_pHeap; }
    // Whether the heap granted the vertex and the index lock.
    int HasVertexLock() const { return m_bVertexLocked; }
    int HasIndexLock() const { return m_bIndexLocked; }

private:
    CZelVVertexBuffer* m_pHeap;
    int m_bVertexLocked;
    int m_bIndexLocked;
};
