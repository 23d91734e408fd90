// The string functions of sandboxed states: string.find, match, gmatch and gsub, whose matcher
// charges its steps to the running call's budget and bounds its recursion, and string.rep, which
// refuses a result larger than the state may hold. Shared by the scripting library's sandbox and
// the content tools' one; each gives the hooks to its own budget. The functions run on the thread
// of the state they are called from, like any Lua function.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

// What the guards ask of the sandbox they serve.
struct ZelLuaGuardHooks
{
    // Charges work a library function did to the running call's budget; raises the sandbox's
    // stop (a Lua error) when the budget is spent.
    void (*chargeWork)(lua_State* L, std::uint64_t units);
    // The bytes the state may hold at most.
    std::size_t (*memoryLimit)(lua_State* L);
};

// Replaces find, match, gmatch (and gfind, gmatch's old name, when present), gsub and rep in the
// string table at stringTable (an absolute index). The hooks must outlive the state.
void ZelLuaInstallStringGuards(lua_State* L, int stringTable, const ZelLuaGuardHooks* hooks);
