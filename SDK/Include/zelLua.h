// Lua 5.1 as the scripting library offers it: the Lua C interface (exported through the library),
// the sandboxed states the scripting engine makes, the guarded call that runs script code under
// the state's caps, source-only loading, the safe value readers and the detach operation for
// bound objects.
//
// Scripts are untrusted: levels and machine templates that players share carry them. A sandboxed
// state therefore opens only the base, table, string and math libraries (no io, os, package,
// debug, dofile, loadfile, require, newproxy), refuses precompiled chunks, and has three caps:
//  - memory: the state's own allocator refuses growth past the cap while script code runs (Lua
//    raises "not enough memory"); host allocations outside a call are never refused, because an
//    allocation error outside a protected call ends the process;
//  - instructions: a count hook, set when the state is made so every coroutine inherits it,
//    charges each call; bytes that C functions allocate are charged too (one unit per
//    ZEL_LUA_BYTES_PER_INSTRUCTION), so a short loop over expensive library calls cannot run on;
//  - time: a backstop for single instructions that do much work without allocating (comparing
//    or searching long strings, concatenations whose result already exists). The hook looks at
//    the clock, and looks more often (down to every instruction) while instructions are slow.
// A cap stop cannot be caught by the script: pcall, xpcall, coroutine.resume and load pass it on.
// Library work that allocates little is charged by hand: every step of the pattern matcher
// (string.find, match, gmatch, gsub, whose recursion is also bounded), sort comparisons, the
// shifts of table.insert and table.remove, collections, print.
//
// Lua errors are C++ exceptions here (the library links Lua built as C++), so a Lua error raised
// inside a bound method unwinds its C++ frames. Never catch (...) around Lua calls without
// rethrowing. Include this header (never <lua.hpp> with another Lua library) to reach Lua.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

#include "zelTypes.h"

// Why a guarded call was stopped.
enum EZelLuaStop : int
{
    ZEL_LUA_STOP_NONE = 0,
    ZEL_LUA_STOP_INSTRUCTIONS = 1, // the per-call instruction budget ran out
    ZEL_LUA_STOP_MEMORY = 2,       // the state's memory cap was reached
    ZEL_LUA_STOP_TIME = 3,         // the call ran past its time limit
};

// Default caps of a new sandboxed state. A menu handler or a level event does a few thousand
// instructions; 50 million is far beyond any honest script and stops a runaway one within a
// fraction of a second. 64 MiB holds any level or menu script's data many times over.
constexpr std::size_t ZEL_LUA_DEFAULT_MEMORY_LIMIT = std::size_t(64) << 20;
constexpr std::uint64_t ZEL_LUA_DEFAULT_INSTRUCTION_LIMIT = 50000000;
// Far above what the instruction cap allows at normal speed: it only ends calls whose
// instructions are individually slow.
constexpr std::uint32_t ZEL_LUA_DEFAULT_TIME_LIMIT_MS = 2000;
// Instructions between two looks at the budget.
constexpr int ZEL_LUA_HOOK_PERIOD = 1000;
// Bytes of allocation charged as one instruction.
constexpr std::size_t ZEL_LUA_BYTES_PER_INSTRUCTION = 4;

// A new sandboxed state with the default caps and the four libraries; null when Lua cannot make
// one. Close it with lua_close: the allocator's bookkeeping goes with the state.
ZEL_API lua_State* ZelLuaNewSandbox();
// 1 when the state (or a coroutine of it) was made by ZelLuaNewSandbox.
ZEL_API int ZelLuaIsSandbox(lua_State* L);
// Changes a sandbox's caps; nothing for other states. Zero keeps a cap as it is.
ZEL_API void ZelLuaSetLimits(lua_State* L, std::size_t memoryBytes, std::uint64_t instructionsPerCall,
                             std::uint32_t milliseconds = 0);
// Bytes the state holds now (0 for a state that is not a sandbox).
ZEL_API std::size_t ZelLuaGetMemoryInUse(lua_State* L);

// THE way script code runs: lua_pcall's contract (function and nargs arguments on the stack;
// nresults results, or one error value, in their place; 0 or a Lua error code), under the caps.
// The outermost guarded call of a state renews its instruction budget; a call nested inside
// another (a bound method that calls back into the same state) shares the running budget, so
// nesting cannot renew it. When a cap stopped the call the error value is a text naming the cap
// and *stop tells which; after a memory stop the state is collected so the next call has room.
// On a state that is not a sandbox it is a plain lua_pcall.
ZEL_API int ZelLuaGuardedCall(lua_State* L, int nargs, int nresults, EZelLuaStop* stop = nullptr);

// Compiles source text as a function on the stack (0), or pushes a message (a Lua error code).
// Precompiled chunks (first byte 0x1B) are refused. On a sandbox the compiler's memory counts
// against the cap.
ZEL_API int ZelLuaLoadSource(lua_State* L, const char* text, std::size_t length, const char* chunkName);

// Safe readers; none raises a Lua error. A wrong type, nil or an index past the top gives 0 or
// the default.
ZEL_API int ZelLuaIsFunc(lua_State* L, const char* globalName); // the stack is left as it was
ZEL_API int ZelLuaIsNumber(lua_State* L, int index);
ZEL_API int ZelLuaIsString(lua_State* L, int index);
ZEL_API double ZelLuaGetSafeNumber(lua_State* L, int index, double defaultValue);
// A number at the index is turned into its string form in place, as Lua's conversion does; the
// text belongs to Lua and lives while that value stays on the stack.
ZEL_API const char* ZelLuaGetSafeString(lua_State* L, int index, const char* defaultValue);

// Detaches a bound object that the program is destroying from every Lua state holding a userdata
// of it: later method calls through such a userdata raise a Lua error instead of touching freed
// memory. Every bound class calls it from its destructor. Any thread may call it, as long as no
// state that holds the object is running script code on another thread at the time.
ZEL_API void ZelLuaDetachObject(const void* object);
