// The bookkeeping of one sandboxed state: the allocator's user data, shared by the state and all
// its coroutines, read by the count hook and the guarded call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelLua.h"

struct ZelLuaSandboxState
{
    // The sandbox behind a state or coroutine; null for a state made some other way.
    static ZelLuaSandboxState* Of(lua_State* L);

    std::size_t m_nInUse = 0;
    std::size_t m_nMemoryLimit = ZEL_LUA_DEFAULT_MEMORY_LIMIT;
    std::uint64_t m_nUsed = 0; // instructions (and charged work) of the running call
    std::uint64_t m_nInstructionLimit = ZEL_LUA_DEFAULT_INSTRUCTION_LIMIT;
    std::uint32_t m_nTimeLimitMs = ZEL_LUA_DEFAULT_TIME_LIMIT_MS;
    std::int64_t m_nDeadlineNs = 0; // of the running call, on the monotonic clock
    std::int64_t m_nLastHookNs = 0;
    int m_nDepth = 0; // guarded stretches running; the caps hold only inside one
    EZelLuaStop m_eStop = ZEL_LUA_STOP_NONE;
    void* m_pMainBlock = nullptr; // the state's own block, freed last by lua_close
    bool* m_pAlive = nullptr;     // cleared when the bookkeeping is deleted during creation
};
