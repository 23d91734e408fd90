#include "zelVideoInit.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>

#include "zelContigMemMgr.h"
#include "zelFixedMemMgr.h"
#include "zelFixedRenderArray.h"
#include "zelMemory.h"
#include "zelVFace.h"
#include "zelVFixedStateNode.h"
#include "zelVFixedVtx3List.h"
#include "zelVMaterial.h"
#include "zelVPassAVL.h"
#include "zelVTempMaterial.h"
#include "zelVideoPools.h"

namespace
{

constexpr int kFacesPerPool = 4096;
constexpr int kMaterialsPerPool = 512;
constexpr int kTempMaterialsPerPool = 512;
constexpr int kOpaqueTreeNodesPerPool = 2048;
constexpr int kBlendedTreeNodesPerPool = 512;
constexpr int kStateNodesPerPool = 1024;
constexpr int kTemporaryListsPerPool = 1024;
constexpr int kRenderArrayObjectsPerPool = 1024;
constexpr int kRenderArrayBlocksPerPool = 1024;

// A pool together with the number of its blocks in use. A pool deleted by zelVideoDestroy while
// objects are still alive is retired instead and goes with its last object, so that no object is
// ever left in freed memory.
struct FixedPool
{
    CZelFixedMemMgr* memory;
    long live;
    bool retired;
};

// Every block starts with this record, which names the pool that served it (null: the general
// allocator). It is padded so the object behind it keeps the strictest alignment.
struct alignas(alignof(std::max_align_t)) BlockHeader
{
    FixedPool* pool;
};

constexpr std::size_t RoundedBlock(std::size_t objectSize)
{
    return (sizeof(BlockHeader) + objectSize + alignof(BlockHeader) - 1) / alignof(BlockHeader) * alignof(BlockHeader);
}

constexpr std::size_t kFaceBlockSize = RoundedBlock(sizeof(CZelVFace));
constexpr std::size_t kMaterialBlockSize = RoundedBlock(sizeof(CZelVMaterial));
constexpr std::size_t kTempMaterialBlockSize = RoundedBlock(sizeof(CZelVTempMaterial));

// Faces and materials are created and released by the model's thread and by loader and baker
// threads alike.
std::mutex g_poolMutex;
FixedPool* g_pFacePool = nullptr;
FixedPool* g_pMaterialPool = nullptr;
CZelContigMemMgr* g_pTempMaterials = nullptr;

// The per-frame pools. They belong to the drawing thread (a render context is used only by its
// creator thread and the pools are emptied by its frame's end), so taking blocks does not lock.
// Each pool is made by zelVideoInit, or on first need when a host draws without it.
enum EFramePool
{
    kOpaqueTreeNodes,
    kBlendedTreeNodes,
    kStateNodes,
    kTemporaryLists,
    kRenderArrayObjects,
    kRenderArrayBlocks,
    kFramePoolCount
};

struct FramePoolShape
{
    std::size_t blockSize;
    int blockCount;
};

constexpr FramePoolShape kFramePoolShapes[kFramePoolCount] = {
    {sizeof(ZelVPass1Tree), kOpaqueTreeNodesPerPool},
    {sizeof(ZelVPass3Tree), kBlendedTreeNodesPerPool},
    {sizeof(CZelVFixedStateNode), kStateNodesPerPool},
    {sizeof(CZelVFixedVtx3List), kTemporaryListsPerPool},
    {sizeof(T_ZELFixedRenderArray<void*>), kRenderArrayObjectsPerPool},
    {sizeof(void*), kRenderArrayBlocksPerPool},
};

CZelFixedMemMgr* g_pFramePools[kFramePoolCount] = {};
// Per pool, the chained pool that served the last blocks. A full pool hands each request
// down its chain one pool at a time, so starting at the pool that is filling keeps a frame of
// thousands of blocks from walking the chain for every one of them. Back to the head when the
// pools are emptied.
CZelFixedMemMgr* g_pFrameCursors[kFramePoolCount] = {};

CZelFixedMemMgr* CreateFramePool(int kind)
{
    try
    {
        CZelFixedMemMgr* pool =
            new CZelFixedMemMgr(kFramePoolShapes[kind].blockSize, kFramePoolShapes[kind].blockCount);
        if (pool->GetBase() != nullptr)
            return pool;
        delete pool;
    }
    catch (const std::bad_alloc&)
    {
    }
    return nullptr;
}

CZelFixedMemMgr* FramePool(int kind)
{
    CZelFixedMemMgr*& pool = g_pFramePools[kind];
    if (pool == nullptr)
    {
        pool = CreateFramePool(kind);
        g_pFrameCursors[kind] = pool;
    }
    return pool;
}

bool HoldsBlock(const CZelFixedMemMgr* pool, const void* block, int blockCount)
{
    const auto* base = static_cast<const unsigned char*>(pool->GetBase());
    const auto* address = static_cast<const unsigned char*>(block);
    return address >= base && address < base + pool->GetBlockSize() * std::size_t(blockCount);
}

// n consecutive blocks from the pool that is filling. The cursor moves on to the chained pool
// that served them when it can tell which one did: every pool holds at least the head's count of
// blocks, and one made for a longer run at least n. When it cannot tell, it stays, which costs a
// walk down the chain but never passes over a pool with room.
void* AllocateFrameBlocks(int kind, int n)
{
    if (FramePool(kind) == nullptr)
        return nullptr;
    CZelFixedMemMgr*& cursor = g_pFrameCursors[kind];
    void* block = n == 1 ? cursor->Allocate() : cursor->AllocateMultiple(n);
    const int known = std::max(kFramePoolShapes[kind].blockCount, n);
    if (block == nullptr || HoldsBlock(cursor, block, known))
        return block;
    for (auto* pool = static_cast<CZelFixedMemMgr*>(cursor->GetNext()); pool != nullptr;
         pool = static_cast<CZelFixedMemMgr*>(pool->GetNext()))
    {
        if (HoldsBlock(pool, block, known))
        {
            cursor = pool;
            break;
        }
    }
    return block;
}

void* AllocateFrameBlock(int kind, std::size_t size)
{
    if (size > kFramePoolShapes[kind].blockSize)
        return nullptr;
    return AllocateFrameBlocks(kind, 1);
}

void DeletePool(FixedPool* pool)
{
    delete pool->memory;
    delete pool;
}

FixedPool* CreatePool(std::size_t blockSize, int count)
{
    FixedPool* pool = new (std::nothrow) FixedPool{nullptr, 0, false};
    if (pool == nullptr)
        return nullptr;
    try
    {
        pool->memory = new CZelFixedMemMgr(blockSize, count);
    }
    catch (const std::bad_alloc&)
    {
        pool->memory = nullptr;
    }
    if (pool->memory == nullptr || pool->memory->GetBase() == nullptr)
    {
        // Without a pool the objects come from the general allocator.
        DeletePool(pool);
        return nullptr;
    }
    return pool;
}

void RetirePool(FixedPool*& pool)
{
    FixedPool* old = pool;
    pool = nullptr;
    if (old == nullptr)
        return;
    if (old->live > 0)
        old->retired = true;
    else
        DeletePool(old);
}

void* AllocateFrom(FixedPool* const& current, std::size_t limit, std::size_t size)
{
    BlockHeader* header = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_poolMutex);
        FixedPool* pool = current;
        if (pool != nullptr && size <= limit)
        {
            header = static_cast<BlockHeader*>(pool->memory->Allocate());
            if (header != nullptr)
            {
                header->pool = pool;
                ++pool->live;
            }
        }
    }
    if (header == nullptr)
    {
        header = static_cast<BlockHeader*>(zelAllocateBuffer(sizeof(BlockHeader) + size, __FILE__, __LINE__));
        if (header == nullptr)
            return nullptr;
        header->pool = nullptr;
    }
    return header + 1;
}

void FreeTo(void* block)
{
    if (block == nullptr)
        return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    FixedPool* pool = header->pool;
    if (pool == nullptr)
    {
        zelFree(header);
        return;
    }
    std::lock_guard<std::mutex> guard(g_poolMutex);
    pool->memory->Free(header);
    if (--pool->live == 0 && pool->retired)
        DeletePool(pool);
}

} // namespace

void zelVideoInit()
{
    std::lock_guard<std::mutex> guard(g_poolMutex);
    if (g_pMaterialPool == nullptr)
        g_pMaterialPool = CreatePool(kMaterialBlockSize, kMaterialsPerPool);
    FramePool(kOpaqueTreeNodes);
    FramePool(kBlendedTreeNodes);
    FramePool(kStateNodes);
    if (g_pTempMaterials == nullptr)
    {
        try
        {
            g_pTempMaterials = new CZelContigMemMgr(kTempMaterialBlockSize, kTempMaterialsPerPool);
        }
        catch (const std::bad_alloc&)
        {
            g_pTempMaterials = nullptr;
        }
    }
    FramePool(kTemporaryLists);
    FramePool(kRenderArrayObjects);
    if (g_pFacePool == nullptr)
        g_pFacePool = CreatePool(kFaceBlockSize, kFacesPerPool);
    FramePool(kRenderArrayBlocks);
}

void zelVideoDestroy()
{
    std::lock_guard<std::mutex> guard(g_poolMutex);
    RetirePool(g_pFacePool);
    RetirePool(g_pMaterialPool);
    delete g_pTempMaterials;
    g_pTempMaterials = nullptr;
    for (int kind = 0; kind < kFramePoolCount; ++kind)
    {
        delete g_pFramePools[kind];
        g_pFramePools[kind] = nullptr;
        g_pFrameCursors[kind] = nullptr;
    }
}

void* zelVideoAllocateFace(std::size_t size)
{
    return AllocateFrom(g_pFacePool, sizeof(CZelVFace), size);
}

void zelVideoFreeFace(void* block)
{
    FreeTo(block);
}

void* zelVideoAllocateMaterial(std::size_t size)
{
    return AllocateFrom(g_pMaterialPool, kMaterialBlockSize - sizeof(BlockHeader), size);
}

void zelVideoFreeMaterial(void* block)
{
    FreeTo(block);
}

void* zelVideoAllocateTempMaterial(std::size_t size)
{
    std::lock_guard<std::mutex> guard(g_poolMutex);
    if (g_pTempMaterials == nullptr || size > g_pTempMaterials->GetBlockSize())
        return nullptr;
    return g_pTempMaterials->AllocateMultiple(1);
}

void zelVideoEmptyFramePools()
{
    {
        std::lock_guard<std::mutex> guard(g_poolMutex);
        if (g_pTempMaterials != nullptr)
            g_pTempMaterials->FreeAll();
    }
    for (int kind = 0; kind < kFramePoolCount; ++kind)
    {
        if (g_pFramePools[kind] != nullptr)
            g_pFramePools[kind]->FreeAll();
        g_pFrameCursors[kind] = g_pFramePools[kind];
    }
}

void* zelVideoAllocatePassTreeNode(int blended, std::size_t size)
{
    return AllocateFrameBlock(blended != 0 ? kBlendedTreeNodes : kOpaqueTreeNodes, size);
}

void* zelVideoAllocateFixedStateNode(std::size_t size)
{
    return AllocateFrameBlock(kStateNodes, size);
}

void* zelVideoAllocateTemporaryList(std::size_t size)
{
    return AllocateFrameBlock(kTemporaryLists, size);
}

void* zelVideoAllocateRenderArrayObject(std::size_t size)
{
    return AllocateFrameBlock(kRenderArrayObjects, size);
}

void* zelVideoAllocateRenderArrayBlocks(int n)
{
    if (n < 1)
        return nullptr;
    return AllocateFrameBlocks(kRenderArrayBlocks, n);
}
