/*
 * Holds a Lua state to a budget of bytes and one of instructions, both counted in the Budget
 * inside SandboxState. The allocator's user pointer leads to that Budget, so the allocator, the
 * count hook and the string guards share its counters with nothing but the lua_State in hand. The
 * state is made first, then OpenSandbox fills it, and CountInstructions comes last, so that
 * opening the libraries costs no instructions.
 */
#include "TxLuaSandbox.h"

#include <cstdlib>

#include "ZelLuaPatterns.h"

namespace txlua
{
namespace
{

// The instruction count is checked every this many instructions.
constexpr int kHookPeriod = 10000;

void* Allocate(void* user, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto* budget = static_cast<SandboxState::Budget*>(user);
    if (newSize == 0)
    {
        budget->used -= oldSize;
        std::free(block);
        return nullptr;
    }
    // Only growth can be refused. With 900 of 1000 bytes used, growing a block from 100 to 250
    // would make 1050, so it fails, and Lua raises its memory error with the old block intact.
    if (newSize > oldSize && budget->used + (newSize - oldSize) > budget->limits.bytes)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr)
        budget->used = budget->used - oldSize + newSize;
    return grown;
}

SandboxState::Budget* BudgetOf(lua_State* L)
{
    void* user = nullptr;
    lua_getallocf(L, &user);
    return static_cast<SandboxState::Budget*>(user);
}

void Charge(lua_State* L, long units)
{
    SandboxState::Budget* budget = BudgetOf(L);
    budget->instructions += units;
    // The count is not taken back, so once over the limit each further charge raises the error
    // again. The hook adds 10000 at a time: a limit of 25000 stops the chunk at 30000.
    if (budget->instructions > budget->limits.instructions)
        luaL_error(L, "description ran out of its instruction budget");
}

void CountHook(lua_State* L, lua_Debug*)
{
    Charge(L, kHookPeriod);
}

// The string library's work counts once the instructions do (CountInstructions).
void ChargeStringWork(lua_State* L, std::uint64_t units)
{
    if (lua_gethook(L) == CountHook)
        Charge(L, static_cast<long>(units));
}

std::size_t MemoryLimit(lua_State* L)
{
    return BudgetOf(L)->limits.bytes;
}

// The scripting library's guards of the string functions: matching charges its steps and cannot
// recurse without bound, and rep refuses a result past the memory limit before building it.
const ZelLuaGuardHooks kStringGuardHooks = {&ChargeStringWork, &MemoryLimit};

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void RemoveField(lua_State* L, const char* table, const char* name)
{
    if (table != nullptr)
        lua_getglobal(L, table);
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushnil(L);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

} // namespace

SandboxState::SandboxState(const SandboxLimits& limits)
{
    budget_.limits = limits;
    // Making the state already allocates, so the limits must be in place before this. Lua keeps
    // the address of budget_, which therefore must not move while the state lives.
    state_ = lua_newstate(Allocate, &budget_);
}

SandboxState::~SandboxState()
{
    if (state_ != nullptr)
        lua_close(state_);
}

// Errors here are raised as Lua errors, so call it inside a protected call. Without pcall, xpcall
// and coroutine a chunk cannot catch the budget error and carry on.
void OpenSandbox(lua_State* L, std::initializer_list<const char*> alsoRemoved)
{
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "module", "getfenv", "setfenv",
                             "collectgarbage", "gcinfo", "newproxy", "print", "pcall", "xpcall", "coroutine"})
        RemoveField(L, nullptr, name);
    for (const char* name : alsoRemoved)
        RemoveField(L, nullptr, name);
    RemoveField(L, LUA_MATHLIBNAME, "random");
    RemoveField(L, LUA_MATHLIBNAME, "randomseed");
    RemoveField(L, LUA_STRLIBNAME, "dump");
    lua_getglobal(L, LUA_STRLIBNAME);
    ZelLuaInstallStringGuards(L, lua_gettop(L), &kStringGuardHooks);
    lua_pop(L, 1);
}

void CountInstructions(lua_State* L)
{
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookPeriod);
}

} // namespace txlua
