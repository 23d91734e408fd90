#include "zelVideoInit.h"

#include <cstddef>
#include <mutex>
#include <new>

#include "zelContigMemMgr.h"
#include "zelFixedMemMgr.h"
#include "zelMemory.h"
#include "zelVFace.h"
#include "zelVMaterial.h"
#include "zelVTempMaterial.h"
#include "zelVideoPools.h"

namespace
{

constexpr int kFacesPerPool = 4096;
constexpr int kMaterialsPerPool = 512;
constexpr int kTempMaterialsPerPool = 512;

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
    if (g_pFacePool == nullptr)
        g_pFacePool = CreatePool(kFaceBlockSize, kFacesPerPool);
}

void zelVideoDestroy()
{
    std::lock_guard<std::mutex> guard(g_poolMutex);
    RetirePool(g_pFacePool);
    RetirePool(g_pMaterialPool);
    delete g_pTempMaterials;
    g_pTempMaterials = nullptr;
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
    std::lock_guard<std::mutex> guard(g_poolMutex);
    if (g_pTempMaterials != nullptr)
        g_pTempMaterials->FreeAll();
}
