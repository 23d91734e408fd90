// The core's console registry and its logging to every console.
//
// The list is changed on the main thread and read by any thread that logs. g_ConsolesLock guards
// it and is a leaf lock: logging copies the list (with a reference per console) under the lock and
// logs after letting it go, so no console lock is ever taken while it is held.
#include <mutex>
#include <vector>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxMemory.h"

namespace
{

std::mutex g_ConsolesLock;
std::vector<CTxConsole*> g_Consoles;  // one reference each, in the order added

// The registered consoles, each with a reference the caller drops.
std::vector<CTxConsole*> TakeConsoles()
{
    std::lock_guard<std::mutex> hold(g_ConsolesLock);
    for (CTxConsole* console : g_Consoles)
        console->AddRef();
    return g_Consoles;
}

void DropConsoles(const std::vector<CTxConsole*>& consoles)
{
    for (CTxConsole* console : consoles)
        console->Release();
}

}  // namespace

void TumbleMgr_AddConsole(CTxConsole* console)
{
    if (console == nullptr)
        return;
    std::lock_guard<std::mutex> hold(g_ConsolesLock);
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
        std::lock_guard<std::mutex> hold(g_ConsolesLock);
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
    std::lock_guard<std::mutex> hold(g_ConsolesLock);
    return static_cast<ZELDWORD>(g_Consoles.size());
}

void TumbleMgr_Destroy()
{
    std::vector<CTxConsole*> consoles;
    {
        std::lock_guard<std::mutex> hold(g_ConsolesLock);
        consoles.swap(g_Consoles);
    }
    DropConsoles(consoles);
    TxDestroyMemManagers();
}

void LogToConsolesV(ETxConMsgType type, const char* format, va_list args)
{
    const std::vector<CTxConsole*> consoles = TakeConsoles();
    if (consoles.empty())
        return;
    CZelString text;
    if (format != nullptr && format[0] != 0)
        text.FormatV(format, args);
    for (CTxConsole* console : consoles)
        console->Log(text, type, TX_PRI_NORMAL);
    DropConsoles(consoles);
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
    const std::vector<CTxConsole*> consoles = TakeConsoles();
    for (CTxConsole* console : consoles)
        console->Log(chunkSet);
    DropConsoles(consoles);
    return static_cast<ZELDWORD>(consoles.size());
}
