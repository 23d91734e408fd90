/*
 * Stores vertex blocks (positions, normals, texture coordinates, tangents) and index blocks, and
 * names each one by a handle, a one-based position carried in a pointer. A block that does not fit
 * goes to an overflow heap chained behind this one, and its handle grows by kHeapStride for each
 * heap passed; the getters walk the same chain back to find the array. Locks, clears and mode
 * changes travel down the chain as well. Partitions may owe normals and tangents; the first heap
 * lists them, and they are written before directions are read or the heap is cleared.
 */
#include "zelVVertexBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "zelCheck.h"
#include "zelMemory.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVertexBufferMutexLock.h"

using zelVideoNamespace::EZelVThreadingMode;

namespace
{

// A handle is a number carried in a pointer; anything that is not a positive 32-bit value
// names no block.
bool HandleValue(void* handle, ZELDWORD* value)
{
    // Read as signed, so a pointer with its top bit set comes out negative and is rejected
    // together with null.
    const std::intptr_t raw = reinterpret_cast<std::intptr_t>(handle);
    if (raw <= 0 || raw > INT32_MAX)
        return false;
    *value = static_cast<ZELDWORD>(raw);
    return true;
}

void* MakeHandle(std::uint64_t value)
{
    // Callers pass position + 1, which keeps 0 free to mean "no block".
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

template <class T>
T* AllocateArray(std::uint64_t count)
{
    const std::uint64_t bytes = count * sizeof(T);
    // Dividing back exposes a product that wrapped around 64 bits; the SIZE_MAX test matters where
    // size_t is narrower. An empty request gives null too, so callers see one kind of failure.
    if (count == 0 || bytes / sizeof(T) != count || bytes > SIZE_MAX)
        return nullptr;
    return static_cast<T*>(zelAllocateBuffer(static_cast<std::size_t>(bytes), __FILE__, __LINE__));
}

// Capacity doubles from the current one (128 when there is none) until needed fits.
std::uint64_t GrownCapacity(ZELDWORD current, std::uint64_t needed)
{
    // Counted in 64 bits so that doubling past the 32-bit range cannot wrap to 0 and loop forever.
    // With no current capacity and 300 needed it goes 128, 256, 512.
    std::uint64_t capacity = current != 0 ? current : CZelVVertexBuffer::kInitialCapacity;
    while (capacity < needed)
        capacity *= 2;
    return capacity;
}

// A fresh array holding the first count elements of the old one. The rest is left unwritten:
// every block is filled when it is handed out (from its source, or with zeros), so storage past
// the count is never read, and touching it here only cost page faults on every growth.
template <class T>
T* Regrow(const T* old, ZELDWORD count, std::uint64_t capacity)
{
    // The old array is neither changed nor freed here. The caller frees it once every array it
    // needs has been obtained, so a failed growth leaves the heap as it was.
    T* fresh = AllocateArray<T>(capacity);
    if (fresh == nullptr)
        return nullptr;
    if (old != nullptr && count != 0)
        std::memcpy(static_cast<void*>(fresh), old, count * sizeof(T));
    return fresh;
}

// Fills a block from its source, or with zeros when there is none.
template <class T>
void FillBlock(T* block, const T* source, ZELDWORD count)
{
    if (source != nullptr)
        std::memcpy(static_cast<void*>(block), source, count * sizeof(T));
    else
        std::memset(static_cast<void*>(block), 0, count * sizeof(T));
}

} // namespace

CZelVVertexBuffer::CZelVVertexBuffer()
    : m_nVertexCapacity(0), m_nIndexCapacity(0), m_bCanIncreaseSize(1), m_pPositions(nullptr), m_pNormals(nullptr),
      m_pTexCoords(nullptr), m_pTangents(nullptr), m_nVertexCount(0), m_nVertexLockCount(0), m_nVertexLockMode(0),
      m_pParent(nullptr), m_pIndices(nullptr), m_nIndexCount(0), m_nIndexLockCount(0), m_nIndexLockMode(0),
      m_pOverflow(nullptr), m_eThreadingMode(zelVideoNamespace::ZEL_VTHREADING_NONE), m_hModeMutex(zelCreateMutex()),
      m_hThreadSafeMutex(zelCreateMutex())
{
    m_hTangentMutex = zelCreateMutex();
    // A heap whose first arrays could not be had starts with capacity 0 and allocates on its
    // first load instead.
    GrowVertices(kInitialCapacity);
    GrowIndices(kInitialCapacity);
}

CZelVVertexBuffer::~CZelVVertexBuffer()
{
    // Partitions still on the list refer to this heap, so they are told to forget their debt
    // before it goes away; nothing is written for them.
    for (ZELDWORD i = 0; i < m_DeferredDirections.GetSize(); ++i)
        m_DeferredDirections[i]->ForgetDeferredDirections();
    m_DeferredDirections.ClearAndFreeHeap();
    if (m_pOverflow != nullptr)
    {
        m_pOverflow->Release();
        m_pOverflow = nullptr;
    }
    // The spare is outside the chain, so releasing the overflow heap does not reach it.
    if (m_pSpareOverflow != nullptr)
    {
        m_pSpareOverflow->Release();
        m_pSpareOverflow = nullptr;
    }
    FreeVertexArrays();
    FreeIndexArray();
    zelDestroyMutex(&m_hThreadSafeMutex);
    zelDestroyMutex(&m_hModeMutex);
    zelDestroyMutex(&m_hTangentMutex);
}

// Gives the storage back, unlike EmptyVertexArrays. It also resets the count, so a caller that is
// swapping arrays has to save the count first.
void CZelVVertexBuffer::FreeVertexArrays()
{
    zelFree(m_pPositions);
    zelFree(m_pNormals);
    zelFree(m_pTexCoords);
    zelFree(m_pTangents);
    m_pPositions = nullptr;
    m_pNormals = nullptr;
    m_pTexCoords = nullptr;
    m_pTangents = nullptr;
    m_nVertexCount = 0;
    m_nVertexCapacity = 0;
    m_nVertexAllocated = 0;
    m_nTangentsZeroed.store(0);
}

void CZelVVertexBuffer::FreeIndexArray()
{
    zelFree(m_pIndices);
    m_pIndices = nullptr;
    m_nIndexCount = 0;
    m_nIndexCapacity = 0;
    m_nIndexAllocated = 0;
}

// Forgets the blocks but keeps the arrays and m_nVertexAllocated, so GrowVertices can take them up
// again without allocating. Capacity 0 makes the doubling start over: with 1024 allocated, a load
// of 200 sets the capacity to 256 on the same storage. The zeroed mark goes back to 0 because
// reused tangents hold old values.
void CZelVVertexBuffer::EmptyVertexArrays()
{
    m_nVertexCount = 0;
    m_nVertexCapacity = 0;
    m_nTangentsZeroed.store(0);
}

// LoadVertices leaves tangents unwritten; they are cleared here when first asked for.
// m_nTangentsZeroed marks how far that has gone: with a mark of 300 and a count of 500, elements
// 300 to 499 are cleared and the mark becomes 500.
void CZelVVertexBuffer::ZeroNewTangents()
{
    if (m_nTangentsZeroed.load() >= m_nVertexCount)
        return;
    // Several readers may ask at once under their read locks; one of them clears.
    zelLockMutex(&m_hTangentMutex);
    // Read again under the mutex, since another reader may have cleared the range after the first
    // test. Clearing it twice could wipe tangents written in between.
    const ZELDWORD clean = m_nTangentsZeroed.load();
    if (clean < m_nVertexCount && m_pTangents != nullptr)
    {
        std::memset(static_cast<void*>(m_pTangents + clean), 0, (m_nVertexCount - clean) * sizeof(VTriple));
        // Stored after the memset, so a reader that skips the mutex because of the new mark finds
        // the zeros already in place.
        m_nTangentsZeroed.store(m_nVertexCount);
    }
    zelUnlockMutex(&m_hTangentMutex);
}

void CZelVVertexBuffer::EmptyIndexArray()
{
    m_nIndexCount = 0;
    m_nIndexCapacity = 0;
}

int CZelVVertexBuffer::GrowVertices(ZELDWORD needed)
{
    // The pointer is tested as well as the capacity, because a heap whose first allocation failed
    // has no arrays.
    if (m_nVertexCapacity >= needed && m_pPositions != nullptr)
        return 1;
    const std::uint64_t capacity = GrownCapacity(m_nVertexCapacity, needed);
    if (m_pPositions != nullptr && m_nVertexAllocated >= capacity)
    {
        // Arrays kept by a clear are large enough: they take the new capacity as they are.
        m_nVertexCapacity = static_cast<ZELDWORD>(capacity);
        return 1;
    }
    VTriple* positions = Regrow(m_pPositions, m_nVertexCount, capacity);
    VTriple* normals = Regrow(m_pNormals, m_nVertexCount, capacity);
    VDouble* texCoords = Regrow(m_pTexCoords, m_nVertexCount, capacity);
    VTriple* tangents = Regrow(m_pTangents, m_nVertexCount, capacity);
    if (positions == nullptr || normals == nullptr || texCoords == nullptr || tangents == nullptr)
    {
        // All four arrays share one capacity: either all grow or none does.
        zelFree(positions);
        zelFree(normals);
        zelFree(texCoords);
        zelFree(tangents);
        return 0;
    }
    // FreeVertexArrays sets the count to 0, so it is kept here and put back with the new arrays.
    const ZELDWORD count = m_nVertexCount;
    FreeVertexArrays();
    m_pPositions = positions;
    m_pNormals = normals;
    m_pTexCoords = texCoords;
    m_pTangents = tangents;
    m_nVertexCount = count;
    m_nVertexCapacity = static_cast<ZELDWORD>(capacity);
    m_nVertexAllocated = m_nVertexCapacity;
    return 1;
}

int CZelVVertexBuffer::GrowIndices(ZELDWORD needed)
{
    if (m_nIndexCapacity >= needed && m_pIndices != nullptr)
        return 1;
    const std::uint64_t capacity = GrownCapacity(m_nIndexCapacity, needed);
    // An empty heap accepts an index block of any 32-bit length, so doubling can pass what
    // m_nIndexCapacity holds. A need of 3000000000 would double to 4294967296 and is refused.
    if (capacity > UINT32_MAX)
        return 0;
    if (m_pIndices != nullptr && m_nIndexAllocated >= capacity)
    {
        m_nIndexCapacity = static_cast<ZELDWORD>(capacity);
        return 1;
    }
    ZELWORD* indices = Regrow(m_pIndices, m_nIndexCount, capacity);
    if (indices == nullptr)
        return 0;
    zelFree(m_pIndices);
    m_pIndices = indices;
    m_nIndexCapacity = static_cast<ZELDWORD>(capacity);
    m_nIndexAllocated = m_nIndexCapacity;
    return 1;
}

// Returns the next heap of the chain, making it if needed, or null when memory runs out. The new
// heap copies this heap's mode, growth permission and lock state, so it behaves as if it had been
// there from the start.
CZelVVertexBuffer* CZelVVertexBuffer::CreateOverflowHeap()
{
    if (m_pOverflow == nullptr)
    {
        // Heap operations report failure by their result, never by an exception.
        // A heap taken out of the chain by a clear comes back with its arrays.
        CZelVVertexBuffer* heap = m_pSpareOverflow;
        m_pSpareOverflow = nullptr;
        if (heap == nullptr)
        {
            try
            {
                heap = new CZelVVertexBuffer;
            }
            catch (const std::bad_alloc&)
            {
                return nullptr;
            }
        }
        heap->m_pParent = this;
        heap->m_eThreadingMode.store(m_eThreadingMode.load());
        heap->m_bCanIncreaseSize = m_bCanIncreaseSize;
        // Locks taken before the heap joined the chain cover it too: their unlocks reach it,
        // and a clear must not free its arrays while they are held.
        heap->m_nVertexLockCount = m_nVertexLockCount;
        heap->m_nVertexLockMode = m_nVertexLockMode;
        heap->m_nIndexLockCount = m_nIndexLockCount;
        heap->m_nIndexLockMode = m_nIndexLockMode;
        m_pOverflow = heap;
    }
    return m_pOverflow;
}

// Empties the whole chain, the far end first. Vertices and indices are judged separately, so a
// lock on one keeps only that half. Handles start again at 1 afterwards, so an old handle may name
// a new block once something is loaded.
void CZelVVertexBuffer::Clear()
{
    // Written before the mutex is taken: the partitions ask the heap for their arrays.
    ResolveDeferredDirections();
    CZelVVertexBufferMutexLock guard(this);
    if (m_pOverflow != nullptr)
    {
        m_pOverflow->Clear();
        // A lock taken on this heap reaches the overflow heap too; an overflow heap still
        // locked keeps the arrays its lockers read, so it stays in the chain until a later
        // clear finds it free.
        if (m_pOverflow->m_nVertexLockCount <= 0 && m_pOverflow->m_nIndexLockCount <= 0)
        {
            if (m_pSpareOverflow == nullptr)
                m_pSpareOverflow = m_pOverflow;
            else
                m_pOverflow->Release();
            m_pOverflow = nullptr;
        }
    }
    if (m_nVertexLockCount <= 0)
        EmptyVertexArrays();
    if (m_nIndexLockCount <= 0)
        EmptyIndexArray();
}

// Places the block in the first heap of the chain with room, so a small block can still land here
// after a larger one went to the overflow heap. Callers must test the result: when growth is not
// allowed, *handle is left as it was.
int CZelVVertexBuffer::LoadVertices(const VTriple* positions, const VTriple* normals, const VDouble* texCoords,
                                    ZELDWORD count, void** handle)
{
    CZelVVertexBufferMutexLock guard(this);
    if (handle == nullptr)
        return 0;
    if (!m_bCanIncreaseSize)
        return 0;
    // A held lock means someone may have pointers into the arrays, which growth would free. A
    // block never spans two heaps, and one of kHeapStride or more would not fit even an empty
    // heap, so passing it on would extend the chain without end.
    if (m_nVertexLockCount > 0 || count == 0 || count >= kHeapStride)
    {
        *handle = nullptr;
        return 0;
    }
    // Keeping the total below kHeapStride keeps each handle of this heap below it too, which is
    // how Resolve tells the heaps apart. Loads of 100 and then 50 into an empty heap give handles
    // 1 and 101.
    if (static_cast<std::uint64_t>(m_nVertexCount) + count < kHeapStride)
    {
        if (!GrowVertices(m_nVertexCount + count))
        {
            *handle = nullptr;
            return 0;
        }
        const ZELDWORD at = m_nVertexCount;
        FillBlock(m_pPositions + at, positions, count);
        FillBlock(m_pNormals + at, normals, count);
        FillBlock(m_pTexCoords + at, texCoords, count);
        m_nVertexCount += count;
        *handle = MakeHandle(static_cast<std::uint64_t>(at) + 1);
        return 1;
    }
    // The overflow heap answers with a handle counted from its own start; one stride is added at
    // each level on the way back. The first block of the third heap thus gets 2 * kHeapStride + 1.
    CZelVVertexBuffer* overflow = CreateOverflowHeap();
    if (overflow == nullptr || !overflow->LoadVertices(positions, normals, texCoords, count, handle))
    {
        *handle = nullptr;
        return 0;
    }
    *handle = MakeHandle(reinterpret_cast<std::uintptr_t>(*handle) + kHeapStride);
    return 1;
}

int CZelVVertexBuffer::LoadIndices(const ZELWORD* indices, ZELDWORD count, void** handle)
{
    CZelVVertexBufferMutexLock guard(this);
    if (handle == nullptr)
        return 0;
    if (m_nIndexLockCount > 0 || count == 0)
    {
        *handle = nullptr;
        return 0;
    }
    // An empty heap takes an index block of any length, even beyond kHeapStride. Such a block gets
    // handle 1 and fills the heap, so the next load goes to the overflow heap. This also ends the
    // recursion, as a new overflow heap is empty.
    if (m_nIndexCount == 0 || static_cast<std::uint64_t>(m_nIndexCount) + count < kHeapStride)
    {
        if (!GrowIndices(m_nIndexCount + count))
        {
            *handle = nullptr;
            return 0;
        }
        const ZELDWORD at = m_nIndexCount;
        FillBlock(m_pIndices + at, indices, count);
        m_nIndexCount += count;
        *handle = MakeHandle(static_cast<std::uint64_t>(at) + 1);
        return 1;
    }
    CZelVVertexBuffer* overflow = CreateOverflowHeap();
    if (overflow == nullptr || !overflow->LoadIndices(indices, count, handle))
    {
        *handle = nullptr;
        return 0;
    }
    *handle = MakeHandle(reinterpret_cast<std::uintptr_t>(*handle) + kHeapStride);
    return 1;
}

void CZelVVertexBuffer::SetCanIncreaseSize(int allowed)
{
    CZelVVertexBufferMutexLock guard(this);
    m_bCanIncreaseSize = allowed;
    if (m_pOverflow != nullptr)
        m_pOverflow->SetCanIncreaseSize(allowed);
}

// Single blocks are not given back; their space is reused only after Clear.
void CZelVVertexBuffer::FreeVertices(void*) {}

void CZelVVertexBuffer::FreeIndices(void*) {}

// Finds the heap and the zero-based position a handle stands for. Handle kHeapStride + 5 leads to
// the first overflow heap, position 4. An exact multiple of the stride ends at 0 and names
// nothing. It takes no mutex, so callers hold the guard, and *position is written only on success.
CZelVVertexBuffer* CZelVVertexBuffer::Resolve(void* handle, ZELDWORD* position)
{
    ZELDWORD value = 0;
    if (!HandleValue(handle, &value))
        return nullptr;
    CZelVVertexBuffer* heap = this;
    while (value >= kHeapStride)
    {
        heap = heap->m_pOverflow;
        if (heap == nullptr)
            return nullptr;
        value -= kHeapStride;
    }
    if (value == 0)
        return nullptr;
    *position = value - 1;
    return heap;
}

// The guard covers only the lookup. The returned pointer stays good until the arrays grow or are
// cleared, and a vertex lock holds off both.
VTriple* CZelVVertexBuffer::GetVertices(void* handle)
{
    CZelVVertexBufferMutexLock guard(this);
    ZELDWORD position = 0;
    CZelVVertexBuffer* heap = Resolve(handle, &position);
    // A position past the count is a handle from before a clear.
    if (heap == nullptr || heap->m_pPositions == nullptr || position >= heap->m_nVertexCount)
        return nullptr;
    return heap->m_pPositions + position;
}

VTriple* CZelVVertexBuffer::GetNormals(void* handle)
{
    // Done before the guard is taken, as in Clear, because writing the directions leads back into
    // this heap.
    ResolveDeferredDirections();
    return GetStoredNormals(handle);
}

// Does not settle owed directions first, so the normals it points to may still be waiting for
// their partition to write them.
VTriple* CZelVVertexBuffer::GetStoredNormals(void* handle)
{
    CZelVVertexBufferMutexLock guard(this);
    ZELDWORD position = 0;
    CZelVVertexBuffer* heap = Resolve(handle, &position);
    if (heap == nullptr || heap->m_pNormals == nullptr || position >= heap->m_nVertexCount)
        return nullptr;
    return heap->m_pNormals + position;
}

VDouble* CZelVVertexBuffer::GetTexCoords(void* handle)
{
    CZelVVertexBufferMutexLock guard(this);
    ZELDWORD position = 0;
    CZelVVertexBuffer* heap = Resolve(handle, &position);
    if (heap == nullptr || heap->m_pTexCoords == nullptr || position >= heap->m_nVertexCount)
        return nullptr;
    return heap->m_pTexCoords + position;
}

VTriple* CZelVVertexBuffer::GetTangents(void* handle)
{
    ResolveDeferredDirections();
    return GetStoredTangents(handle);
}

VTriple* CZelVVertexBuffer::GetStoredTangents(void* handle)
{
    CZelVVertexBufferMutexLock guard(this);
    ZELDWORD position = 0;
    CZelVVertexBuffer* heap = Resolve(handle, &position);
    if (heap == nullptr || heap->m_pTangents == nullptr || position >= heap->m_nVertexCount)
        return nullptr;
    // Called on the heap that owns the block, since each heap of the chain keeps its own zeroed
    // mark.
    heap->ZeroNewTangents();
    return heap->m_pTangents + position;
}

ZELWORD* CZelVVertexBuffer::GetIndices(void* handle)
{
    CZelVVertexBufferMutexLock guard(this);
    ZELDWORD position = 0;
    CZelVVertexBuffer* heap = Resolve(handle, &position);
    if (heap == nullptr || heap->m_pIndices == nullptr || position >= heap->m_nIndexCount)
        return nullptr;
    return heap->m_pIndices + position;
}

// Returns 0 at once when the lock cannot be had. A second holder gets in only if both it and the
// current mode are exactly kLockRead; any write bit demands sole use.
int CZelVVertexBuffer::LockVertexBuffer(int flags)
{
    CZelVVertexBufferMutexLock guard(this);
    if ((flags & (kLockRead | kLockWrite)) == 0)
        return 0;
    // Only readers share; a lock never waits.
    if (m_nVertexLockCount > 0 && !(flags == kLockRead && m_nVertexLockMode == static_cast<ZELDWORD>(kLockRead)))
        return 0;
    // The rest of the chain is locked before this heap counts its own lock. A refusal further down
    // comes back before any heap has changed, so there is nothing to undo.
    if (m_pOverflow != nullptr && !m_pOverflow->LockVertexBuffer(flags))
        return 0;
    ++m_nVertexLockCount;
    m_nVertexLockMode = static_cast<ZELDWORD>(flags);
    return 1;
}

void CZelVVertexBuffer::UnlockVertexBuffer()
{
    CZelVVertexBufferMutexLock guard(this);
    // A surplus unlock is ignored, so the count cannot fall below 0.
    if (m_nVertexLockCount <= 0)
        return;
    if (m_pOverflow != nullptr)
        m_pOverflow->UnlockVertexBuffer();
    // The mode outlasts all but the last holder: with two readers, the first unlock leaves
    // kLockRead in force and the second clears it.
    if (--m_nVertexLockCount == 0)
        m_nVertexLockMode = 0;
}

int CZelVVertexBuffer::LockIndexBuffer(int flags)
{
    CZelVVertexBufferMutexLock guard(this);
    if (m_nIndexLockCount > 0 && !(flags == kLockRead && m_nIndexLockMode == static_cast<ZELDWORD>(kLockRead)))
        return 0;
    if (m_pOverflow != nullptr && !m_pOverflow->LockIndexBuffer(flags))
        return 0;
    ++m_nIndexLockCount;
    m_nIndexLockMode = static_cast<ZELDWORD>(flags);
    return 1;
}

void CZelVVertexBuffer::UnlockIndexBuffer()
{
    CZelVVertexBufferMutexLock guard(this);
    if (m_nIndexLockCount <= 0)
        return;
    if (m_pOverflow != nullptr)
        m_pOverflow->UnlockIndexBuffer();
    if (--m_nIndexLockCount == 0)
        m_nIndexLockMode = 0;
}

// Gives the low 16 bits of the zero-based position: handle 0x12346 gives 0x2345. Null is answered
// separately, as subtracting 1 from it would wrap to 0xFFFF.
ZELWORD CZelVVertexBuffer::GetIndexValueBase(void* handle)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == 0)
        return 0;
    return static_cast<ZELWORD>((value - 1) & 0xFFFFu);
}

// Clears the low 16 bits and adds the one that handles start from: 0x12346 becomes 0x10001.
void* CZelVVertexBuffer::GetBaseHandle(void* handle)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
    return MakeHandle((value & ~static_cast<std::uintptr_t>(0xFFFFu)) + 1);
}

// Outside thread-safe mode this costs one atomic read and takes no mutex, so callers then have to
// keep threads apart themselves.
void CZelVVertexBuffer::EnterThreadSafeMode()
{
    if (m_eThreadingMode.load() == zelVideoNamespace::ZEL_VTHREADING_SAFE)
        zelLockMutex(&m_hThreadSafeMutex);
}

void CZelVVertexBuffer::ExitThreadSafeMode()
{
    if (m_eThreadingMode.load() == zelVideoNamespace::ZEL_VTHREADING_SAFE)
        zelUnlockMutex(&m_hThreadSafeMutex);
}

// Answers for vertex locks only; an index lock on its own gives 0.
int CZelVVertexBuffer::IsLocked()
{
    CZelVVertexBufferMutexLock guard(this);
    return m_nVertexLockCount > 0 ? 1 : 0;
}

void CZelVVertexBuffer::SetThreadingMode(EZelVThreadingMode mode)
{
    // The change is dropped without notice while vertices are locked, so a caller that depends on
    // it has to unlock first.
    if (IsLocked())
        return;
    CZELMutexLock modeGuard(&m_hModeMutex);
    // Leaving thread-safe mode waits for the operation in progress.
    CZelVVertexBufferMutexLock guard(this);
    m_eThreadingMode.store(mode);
    if (m_pOverflow != nullptr)
        m_pOverflow->SetThreadingMode(mode);
}

// Owed directions are listed on this heap alone, so a call made on any heap of the chain works on
// the same list.
CZelVVertexBuffer* CZelVVertexBuffer::FirstHeap()
{
    CZelVVertexBuffer* root = this;
    while (root->m_pParent != nullptr)
        root = root->m_pParent;
    return root;
}

// Puts a partition on the list of those whose directions are still to be written. Deferring it
// again to the same heap changes nothing, so it is listed once.
void CZelVVertexBuffer::DeferDirections(CZelVVtx3List_Partition* partition)
{
    CZelVVertexBuffer* root = FirstHeap();
    if (partition == nullptr || partition->m_pDirectionsHeap == root)
        return;
    ZEL_CHECK(partition->m_pDirectionsHeap == nullptr, "a partition owes directions to one heap at a time");
    root->m_DeferredDirections.Add(partition);
    // The count is published after the list has changed, letting ResolveDeferredDirections see
    // from one atomic read whether there is anything to do.
    root->m_nDeferredDirections.store(root->m_DeferredDirections.GetSize(), std::memory_order_release);
    partition->m_pDirectionsHeap = root;
}

// Takes a partition off the list without writing its directions. One that owes nothing to this
// chain is left alone.
void CZelVVertexBuffer::CancelDeferredDirections(CZelVVtx3List_Partition* partition)
{
    CZelVVertexBuffer* root = FirstHeap();
    if (partition == nullptr || partition->m_pDirectionsHeap != root)
        return;
    partition->m_pDirectionsHeap = nullptr;
    T_ZELArray<CZelVVtx3List_Partition*>& owed = root->m_DeferredDirections;
    for (ZELDWORD i = owed.GetSize(); i-- > 0;)
        if (owed[i] == partition)
        {
            owed.RemoveAt(i);
            break;
        }
    root->m_nDeferredDirections.store(owed.GetSize(), std::memory_order_release);
}

void CZelVVertexBuffer::ResolveDeferredDirections()
{
    CZelVVertexBuffer* root = FirstHeap();
    if (root->m_nDeferredDirections.load(std::memory_order_acquire) == 0)
        return;
    // Partitions of one list never owe at once (a move has the list's other partitions write
    // theirs first), and different lists have disjoint blocks: the order does not matter.
    T_ZELArray<CZelVVtx3List_Partition*>& owed = root->m_DeferredDirections;
    while (owed.GetSize() != 0)
    {
        // The partition leaves the list, the count and its own heap pointer before it writes. If
        // writing asks this heap for directions, the nested call does not find the same partition
        // again.
        CZelVVtx3List_Partition* partition = owed[owed.GetSize() - 1];
        owed.RemoveAt(owed.GetSize() - 1);
        root->m_nDeferredDirections.store(owed.GetSize(), std::memory_order_release);
        partition->m_pDirectionsHeap = nullptr;
        partition->WriteDeferredDirections();
    }
}

// Discards what is owed instead of writing it, for when the results are no longer wanted. The loop
// relies on ForgetDeferredDirections leaving this list unchanged.
void CZelVVertexBuffer::DropDeferredDirections()
{
    CZelVVertexBuffer* root = FirstHeap();
    T_ZELArray<CZelVVtx3List_Partition*>& owed = root->m_DeferredDirections;
    for (ZELDWORD i = 0; i < owed.GetSize(); ++i)
        owed[i]->ForgetDeferredDirections();
    owed.Clear();
    root->m_nDeferredDirections.store(0, std::memory_order_release);
}

// Adds delta to each stored index whose place in the whole chain lies from first to last, both
// included. With first 10, last 20 and delta 5, a 12 in the first heap becomes 17 and a 21 stays.
// Returns 0 with nothing changed if the indices are locked.
int CZelVVertexBuffer::RemapIndices(ZELDWORD first, ZELDWORD last, ZELWORD delta)
{
    CZelVVertexBuffer* root = this;
    while (root->m_pParent != nullptr)
        root = root->m_pParent;
    // One lock on the first heap covers the whole chain. Writing under another holder's lock
    // would change values it is reading.
    if (!root->LockIndexBuffer(kLockRead | kLockWrite))
        return 0;
    std::uint64_t offset = 0;
    for (CZelVVertexBuffer* heap = root; heap != nullptr; heap = heap->m_pOverflow, offset += kHeapStride)
    {
        for (ZELDWORD i = 0; i < heap->m_nIndexCount; ++i)
        {
            // Stored values count from the start of their own heap, so the heap's offset is added
            // for the comparison only. A 3 in the first overflow heap stands for kHeapStride + 3.
            const std::uint64_t place = offset + heap->m_pIndices[i];
            if (place >= first && place <= last)
                heap->m_pIndices[i] = static_cast<ZELWORD>(heap->m_pIndices[i] + delta);
        }
    }
    root->UnlockIndexBuffer();
    return 1;
}
