/*
 * Routes the program's buffer calls through one global manager that the first allocation creates
 * on demand. Creation and deletion take the mutex, while the other calls just load the atomic
 * pointer. Freeing and pointer checks never create a manager and work without one.
 */
#include "zelMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "RuntimeHooks.h"
#include "zelMemManager.h"

namespace
{

std::atomic<CZelMemManager*> g_pManager{nullptr};
std::mutex g_managerMutex; // guards creation and deletion of the manager

CZelMemManager* Manager()
{
    CZelMemManager* manager = g_pManager.load(std::memory_order_acquire);
    if (manager)
        return manager;
    zelCreateGlobalMemManager();
    return g_pManager.load(std::memory_order_acquire);
}

} // namespace

void zelCreateGlobalMemManager()
{
    std::lock_guard<std::mutex> guard(g_managerMutex);
    // Checked again under the lock, since two threads may both have found no manager; the second
    // then keeps the first one's. The release store pairs with the acquire loads, so readers see a
    // fully built object.
    if (!g_pManager.load(std::memory_order_relaxed))
        g_pManager.store(new CZelMemManager(), std::memory_order_release);
}

void zelDestroyGlobalMemManager()
{
    std::lock_guard<std::mutex> guard(g_managerMutex);
    delete g_pManager.exchange(nullptr, std::memory_order_acq_rel);
}

CZelMemManager* zelGetMemManager()
{
    return g_pManager.load(std::memory_order_acquire);
}

void* zelAllocateBuffer(std::size_t size, const char* sourceName, int line)
{
    return Manager()->Allocate(size, sourceName, line);
}

void zelFree(void* block)
{
    if (!block)
        return;
    CZelMemManager* manager = g_pManager.load(std::memory_order_acquire);
    // Falling back to free matches the manager, whose blocks come from malloc, so blocks may
    // outlive it.
    if (manager)
        manager->Free(block);
    else
        std::free(block);
}

int zelIsValidPointer(const void* block)
{
    CZelMemManager* manager = g_pManager.load(std::memory_order_acquire);
    if (manager)
        return manager->IsValidPointer(block);
    return block ? 1 : 0;
}

void zelMemcpy(void* destination, const void* source, std::size_t count)
{
    if (count)
        std::memmove(destination, source, count);
}
