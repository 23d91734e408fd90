#include "zelVideoInit.h"

#include <cstddef>
#include <mutex>
#include <new>

#include "zelFixedMemMgr.h"
#include "zelMemory.h"
#include "zelVFace.h"
#include "zelVideoPools.h"

namespace
{

constexpr int kFacesPerPool = 4096;

// A pool together with the number of its blocks in use. A pool deleted by zelVideoDestroy while
// faces are still alive is retired instead and goes with its last face, so that no face is ever
// left in freed memory.
struct FacePool
{
    CZelFixedMemMgr* memory;
    long live;
    bool retired;
};

// Every block starts with this record, which names the pool that served it (null: the general
// allocator). It is padded so the object behind it keeps the strictest alignment.
struct alignas(alignof(std::max_align_t)) BlockHeader
{
    FacePool* pool;
};

// Rounded so that every block of a pool starts on the header's alignment.
constexpr std::size_t kFaceBlockSize =
    (sizeof(BlockHeader) + sizeof(CZelVFace) + alignof(BlockHeader) - 1) / alignof(BlockHeader) * alignof(BlockHeader);

// Faces are created and released by the model's thread and by loader and baker threads alike.
std::mutex g_poolMutex;
FacePool* g_pFacePool = nullptr;

void DeletePool(FacePool* pool)
{
    delete pool->memory;
    delete pool;
}

} // namespace

void zelVideoInit()
{
    std::lock_guard<std::mutex> guard(g_poolMutex);
    if (g_pFacePool != nullptr)
        return;
    FacePool* pool = new (std::nothrow) FacePool{nullptr, 0, false};
    if (pool == nullptr)
        return;
    try
    {
        pool->memory = new CZelFixedMemMgr(kFaceBlockSize, kFacesPerPool);
    }
    catch (const std::bad_alloc&)
    {
        pool->memory = nullptr;
    }
    if (pool->memory == nullptr || pool->memory->GetBase() == nullptr)
    {
        // Without a pool faces come from the general allocator.
        DeletePool(pool);
        return;
    }
    g_pFacePool = pool;
}

void zelVideoDestroy()
{
    std::lock_guard<std::mutex> guard(g_poolMutex);
    FacePool* pool = g_pFacePool;
    g_pFacePool = nullptr;
    if (pool == nullptr)
        return;
    if (pool->live > 0)
        pool->retired = true;
    else
        DeletePool(pool);
}

void* zelVideoAllocateFace(std::size_t size)
{
    BlockHeader* header = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_poolMutex);
        FacePool* pool = g_pFacePool;
        if (pool != nullptr && size <= sizeof(CZelVFace))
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

void zelVideoFreeFace(void* block)
{
    if (block == nullptr)
        return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    FacePool* pool = header->pool;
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
