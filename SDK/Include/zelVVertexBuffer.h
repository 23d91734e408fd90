// The vertex heap of a model: one set of vertex arrays and one index array that every vertex
// list of the model carves its blocks from.
//
// Positions, normals, texture coordinates and tangents are four parallel arrays sharing one
// capacity and one count; indices are 16 bits wide, so a heap holds at most 65,535 vertices and
// a block that does not fit goes to an overflow heap chained behind this one. A block is named
// by a handle: depth × 0x10000 + position + 1, where depth counts the heaps of the chain from 0
// and position is the block's first element in that heap; 0 means no block. Vertex and index
// blocks have separate position spaces. Handles are always given to the first heap of a chain.
//
// Locks are counters, not mutual exclusion, and never wait: several read locks (flags 1) may be
// held at once, any other lock excludes every further lock of that part, and a conflicting
// request fails at once. While a part is locked its arrays neither move nor are freed, which is
// all a reader needs to walk them. Blocks are never freed singly; Clear empties the chain.
//
// A moved partition may leave its normals and tangents owed (CZelVVtx3List_Partition's
// SetMatrix registers it with DeferDirections on the first heap): GetNormals, GetTangents and
// Clear first have every owed partition of the chain write them, so whoever reads or drops them
// sees what a transform at the move would have written. The partition that writes its own
// directions asks with GetStoredNormals and GetStoredTangents, which write nothing.
//
// Threads: registering and writing owed directions belong to the thread that uses the models;
// readers on other threads (a light-map bake's workers) may call GetNormals and GetTangents only
// while nothing is owed.
#pragma once

#include <atomic>

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelSync.h"
#include "zelTypes.h"
#include "zelVideoTypes.h"

class CZelVVtx3List_Partition;

class ZEL_API CZelVVertexBuffer : public CZelObject
{
public:
    // Lock access flags: callers use 1 to read, 2 to write new contents, 3 to read and modify.
    static constexpr int kLockRead = 1;
    static constexpr int kLockWrite = 2;
    static constexpr ZELDWORD kInitialCapacity = 128;
    // Heap positions and chain depths are packed into one handle with this stride.
    static constexpr ZELDWORD kHeapStride = 0x10000;

    // Arrays for 128 elements each, growth allowed, threading mode 0, no chain.
    CZelVVertexBuffer();
    // Frees every array of the chain, locked or not: a heap is destroyed only when its last
    // reference goes, and the scope lock holds a reference for as long as it locks. Partitions
    // still owing directions forget them: nobody can read them any more.
    ~CZelVVertexBuffer() override;

    // Two heaps never share arrays.
    CZelVVertexBuffer(const CZelVVertexBuffer&) = delete;
    CZelVVertexBuffer& operator=(const CZelVVertexBuffer&) = delete;

    // Empties the chain, after owed directions are written. A locked part keeps its arrays and count; an overflow heap is dropped
    // only when it holds no lock, otherwise it is emptied and kept so that its locked arrays
    // stay valid. Handles issued before a clear must not be used afterwards.
    virtual void Clear();
    // Reserves a vertex block of count elements and copies the given arrays into it (a null
    // array leaves that part of the block as it was, zero for fresh storage). 1 on success with
    // the handle in *handle; 0 when refused. A refusal because growth is off leaves *handle as
    // it was; any other refusal (a vertex lock, a count of 0 or of 0x10000 and more, no memory)
    // stores 0.
    virtual int LoadVertices(const VTriple* positions, const VTriple* normals, const VDouble* texCoords, ZELDWORD count,
                             void** handle);
    // As LoadVertices for an index block, whatever the growth setting. The first block of a heap
    // may be longer than 65,535 indices.
    virtual int LoadIndices(const ZELWORD* indices, ZELDWORD count, void** handle);
    // Allows or forbids new vertex blocks on the whole chain.
    virtual void SetCanIncreaseSize(int allowed);
    // Single blocks are never returned: space comes back only with Clear.
    virtual void FreeVertices(void* handle);
    virtual void FreeIndices(void* handle);
    // The block's first element, or null for a handle that names no block.
    virtual VTriple* GetVertices(void* handle);
    virtual VTriple* GetNormals(void* handle);
    virtual VDouble* GetTexCoords(void* handle);
    virtual VTriple* GetTangents(void* handle);
    virtual ZELWORD* GetIndices(void* handle);
    // GetNormals and GetTangents without having owed directions written first.
    VTriple* GetStoredNormals(void* handle);
    VTriple* GetStoredTangents(void* handle);

    // Owed directions (see above), kept on the first heap of the chain whichever heap is asked.
    // DeferDirections registers a partition once and remembers the heap in it; cancelling
    // unregisters it without writing. ResolveDeferredDirections has every registered partition
    // write its directions.
    void DeferDirections(CZelVVtx3List_Partition* partition);
    void CancelDeferredDirections(CZelVVtx3List_Partition* partition);
    void ResolveDeferredDirections();
    // Unregisters every owed partition of the chain without having it write: for the holder of
    // the heap's last reference, about to let it go, when nobody is left to read them.
    void DropDeferredDirections();
    // Take or release one lock on the vertex part (or the index part) of the whole chain; 1 when
    // granted. A vertex lock needs flags with bit 1 or bit 2 set; an index lock accepts any
    // flags on a free index part.
    virtual int LockVertexBuffer(int flags);
    virtual void UnlockVertexBuffer();
    virtual int LockIndexBuffer(int flags);
    virtual void UnlockIndexBuffer();
    // The block's position in its own heap: the value its list adds to local indices.
    virtual ZELWORD GetIndexValueBase(void* handle);
    // The handle of position 0 of the heap holding the block.
    virtual void* GetBaseHandle(void* handle);

    // This heap's counts, without the chain.
    ZELDWORD GetVertexCount() const { return m_nVertexCount; }
    ZELDWORD GetIndexCount() const { return m_nIndexCount; }
    ZELDWORD GetVertexCapacity() const { return m_nVertexCapacity; }
    ZELDWORD GetIndexCapacity() const { return m_nIndexCapacity; }
    // The next heap of the chain, or null; the heap this one extends, or null.
    CZelVVertexBuffer* GetOverflowHeap() const { return m_pOverflow; }
    CZelVVertexBuffer* GetParentHeap() const { return m_pParent; }

    // Take and release the thread-safe mutex while the threading mode is 1.
    void EnterThreadSafeMode();
    void ExitThreadSafeMode();
    // 1 while the vertex part holds a lock.
    int IsLocked();
    // Refused while the vertex part is locked; otherwise applies to the whole chain.
    void SetThreadingMode(zelVideoNamespace::EZelVThreadingMode mode);
    zelVideoNamespace::EZelVThreadingMode GetThreadingMode() const { return m_eThreadingMode.load(); }

protected:
    // Adds delta (modulo 2^16) to every index value v of the chain for which the value's place
    // in the chain (heap depth × 0x10000 + v) lies in [first, last], under an index lock with
    // flags 3 on the whole chain. 0, changing nothing, while someone else holds an index lock.
    int RemapIndices(ZELDWORD first, ZELDWORD last, ZELWORD delta);

private:
    friend class CZelVVertexBufferMutexLock;

    // The heap of the chain holding the block named by handle, with the block's position there;
    // null for a handle that names no heap.
    CZelVVertexBuffer* Resolve(void* handle, ZELDWORD* position);
    CZelVVertexBuffer* CreateOverflowHeap();
    int GrowVertices(ZELDWORD needed);
    int GrowIndices(ZELDWORD needed);
    void FreeVertexArrays();
    void FreeIndexArray();
    // Empty the part (count and capacity 0) but keep its arrays for the next loads.
    void EmptyVertexArrays();
    void EmptyIndexArray();
    // Tangents are zeroed when first asked for rather than when a block is handed out (no load
    // has a tangent source): this clears the tangents of the blocks loaded since the last call.
    void ZeroNewTangents();

    ZELDWORD m_nVertexCapacity;
    ZELDWORD m_nIndexCapacity;
    int m_bCanIncreaseSize;
    VTriple* m_pPositions;
    VTriple* m_pNormals;
    VDouble* m_pTexCoords;
    VTriple* m_pTangents;
    ZELDWORD m_nVertexCount;
    ZELLONG m_nVertexLockCount;
    ZELDWORD m_nVertexLockMode;
    CZelVVertexBuffer* m_pParent;
    ZELWORD* m_pIndices;
    ZELDWORD m_nIndexCount;
    ZELLONG m_nIndexLockCount;
    ZELDWORD m_nIndexLockMode;
    CZelVVertexBuffer* m_pOverflow; // one reference held
    // Clear keeps what it empties for reuse: the arrays' real sizes (at least the capacities)
    // and the overflow heap it took out of the chain (one reference held, or null). A heap that
    // is filled again after a clear then neither allocates nor faults its memory in anew.
    ZELDWORD m_nVertexAllocated = 0;
    ZELDWORD m_nIndexAllocated = 0;
    CZelVVertexBuffer* m_pSpareOverflow = nullptr;
    CZelVVertexBuffer* FirstHeap();

    // The partitions owing directions (first heap only; no references: a partition cancels on
    // its destruction) and their number, read without lock on the way to every normal.
    T_ZELArray<CZelVVtx3List_Partition*> m_DeferredDirections;
    std::atomic<ZELDWORD> m_nDeferredDirections{0};
    // Tangents below this count are zero or written by callers; the rest are not yet cleared.
    std::atomic<ZELDWORD> m_nTangentsZeroed{0};
    ZELMUTEX m_hTangentMutex = nullptr;
    std::atomic<zelVideoNamespace::EZelVThreadingMode> m_eThreadingMode;
    ZELMUTEX m_hModeMutex;
    ZELMUTEX m_hThreadSafeMutex;
};
