// The core's console registry and its logging to every console.
//
// The list is changed on the main thread and read by any thread that logs. g_ConsolesLock guards
// it and is held while logging, so a console stays registered (and alive) until every message
// under way has reached it: reference counts are plain and are only touched by Add, Remove and
// Destroy. Lock order: the registry lock, then a console's own lock. The lock is recursive, so a
// console callback may log to the consoles again on its own thread; a callback must not wait for
// another thread that logs to the consoles.
#include <mutex>
#include <vector>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxMemory.h"
#include "TxRegistry.h"
#include "TxStockAssets.h"

namespace
{

using Hold = std::lock_guard<std::recursive_mutex>;

std::recursive_mutex g_ConsolesLock;
std::vector<CTxConsole*> g_Consoles; // one reference each, in the order added

} // namespace

void TumbleMgr_AddConsole(CTxConsole* console)
{
    if (console == nullptr)
        return;
    Hold hold(g_ConsolesLock);
    for (CTxConsole* listed : g_Consoles)
        if (listed == console)
            return;
    console->AddRef();
    g_Consoles.push_back(console);
}

void TumbleMgr_RemoveConsole(CTxConsole* console)
{
    CTxConsole* removed = nullptr;
    {
        Hold hold(g_ConsolesLock);
        for (auto it = g_Consoles.begin(); it != g_Consoles.end(); ++it)
        {
            if (*it == console)
            {
                removed = *it;
                g_Consoles.erase(it);
                break;
            }
        }
    }
    if (removed != nullptr)
        removed->Release();
}

ZELDWORD TumbleMgr_GetConsoleCount()
{
    Hold hold(g_ConsolesLock);
    return static_cast<ZELDWORD>(g_Consoles.size());
}

void TumbleMgr_Destroy()
{
    TxRegistryShutdown();
    std::vector<CTxConsole*> consoles;
    {
        Hold hold(g_ConsolesLock);
        consoles.swap(g_Consoles);
    }
    for (CTxConsole* console : consoles)
        console->Release();
    // The stock assets and parrot models (their workers joined) go while their video engine is there.
    TxStockAssetsShutdown();
    TumbleMgr_SetVideoModule(nullptr);
    TumbleMgr_SetPhysicsModule(nullptr);
    TumbleMgr_SetScriptingModule(nullptr);
    TumbleMgr_SetAudioModule(nullptr);
    TxDestroyMemManagers();
}

void LogToConsolesV(ETxConMsgType type, const char* format, va_list args)
{
    Hold hold(g_ConsolesLock);
    if (g_Consoles.empty())
        return;
    CZelString text;
    if (format != nullptr && format[0] != 0)
        text.FormatV(format, args);
    // By index: a callback may add a console on this thread meanwhile.
    for (std::size_t i = 0; i < g_Consoles.size(); ++i)
        g_Consoles[i]->Log(text, type, TX_PRI_NORMAL);
}

void LogToConsoles(ETxConMsgType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogToConsolesV(type, format, args);
    va_end(args);
}

ZELDWORD LogChunkToConsoles(const CTxChunkSet* chunkSet)
{
    Hold hold(g_ConsolesLock);
    const std::size_t count = g_Consoles.size();
    for (std::size_t i = 0; i < g_Consoles.size(); ++i)
        g_Consoles[i]->Log(chunkSet);
    return static_cast<ZELDWORD>(count);
}
