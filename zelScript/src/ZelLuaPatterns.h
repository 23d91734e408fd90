// The pattern functions of sandboxed states (string.find, match, gmatch, gsub), whose matcher
// charges its steps to the running call.
#pragma once

#include <cstdint>

#include "zelLua.h"

// Replaces the four functions (and gfind, gmatch's old name, when present) in the string table
// at stringTable (an absolute index).
void ZelLuaInstallPatterns(lua_State* L, int stringTable);

// Charges work a library function did to the running call's budget; raises the stop when the
// budget or the time is spent. Nothing outside a guarded call or on other states.
void ZelLuaChargeWork(lua_State* L, std::uint64_t units);
