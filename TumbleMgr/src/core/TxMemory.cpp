/*
 * Gives each kind of model allocation its own named manager, held in an atomic pointer. Allocating
 * and freeing a non-null block both go through GetManager, so either makes a manager that is
 * absent.
 */
#include "TxMemory.h"

#include <atomic>
#include <mutex>
#include <new>

#include "zelMemManager.h"

namespace
{

constexpr int kManagerCount = 3;
// Indexed by ETxMemManager, so the order must follow that enum.
constexpr const char* kManagerNames[kManagerCount] = {"TxObject", "TxProperty", "TxVariant"};

std::atomic<CZelMemManager*> g_Managers[kManagerCount];
// Guards making and deleting the managers; allocations that find one made take no lock.
std::mutex g_ManagersLock;

CZelMemManager* GetManager(ETxMemManager which)
{
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // manager built and named.
    CZelMemManager* manager = g_Managers[which].load(std::memory_order_acquire);
    if (manager != nullptr)
        return manager;
    std::lock_guard<std::mutex> hold(g_ManagersLock);
    // Looks again under the lock, since another thread may have made the manager meanwhile.
    manager = g_Managers[which].load(std::memory_order_relaxed);
    if (manager == nullptr)
    {
        manager = new CZelMemManager();
        manager->SetName(kManagerNames[which]);
        g_Managers[which].store(manager, std::memory_order_release);
    }
    return manager;
}

} // namespace

void* TxAllocate(ETxMemManager which, std::size_t size, int line)
{
    void* block = GetManager(which)->Allocate(size, kManagerNames[which], line);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void TxFree(ETxMemManager which, void* block)
{
    if (block != nullptr)
        GetManager(which)->Free(block);
}

void TxDestroyMemManagers()
{
    // The lock holds off only threads making a manager; no thread may be allocating or freeing
    // during this call.
    std::lock_guard<std::mutex> hold(g_ManagersLock);
    for (auto& slot : g_Managers)
        delete slot.exchange(nullptr, std::memory_order_acq_rel);
}

int TxMemManagerExists(ETxMemManager which)
{
    return g_Managers[which].load(std::memory_order_acquire) != nullptr;
}
