// Sandboxed states: the capped allocator, the count hook, the guarded call and the replacements
// of the library functions that could escape the sandbox or the caps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "ZelLuaPatterns.h"
#include "ZelLuaSandboxState.h"
#include "zelLua.h"

namespace
{

const char kInstructionStop[] = "script stopped: instruction limit reached";
const char kMemoryStop[] = "not enough memory: script memory limit reached";
const char kTimeStop[] = "script stopped: time limit reached";
const char kBinaryRefused[] = "precompiled chunks are not accepted";

void* SandboxAlloc(void* ud, void* block, std::size_t oldSize, std::size_t newSize)
{
    ZelLuaSandboxState* state = static_cast<ZelLuaSandboxState*>(ud);
    const std::size_t held = block != nullptr ? oldSize : 0;
    if (newSize == 0)
    {
        std::free(block);
        if (block != nullptr && block == state->m_pMainBlock)
        {
            // lua_close frees the state's own block last: the bookkeeping ends with it.
            if (state->m_pAlive != nullptr)
                *state->m_pAlive = false;
            delete state;
            return nullptr;
        }
        state->m_nInUse -= held;
        return nullptr;
    }
    if (newSize > held && state->m_nDepth > 0)
    {
        const std::size_t growth = newSize - held;
        if (state->m_nInUse + growth > state->m_nMemoryLimit)
        {
            if (state->m_eStop == ZEL_LUA_STOP_NONE)
                state->m_eStop = ZEL_LUA_STOP_MEMORY;
            return nullptr;
        }
        state->m_nUsed += growth / ZEL_LUA_BYTES_PER_INSTRUCTION;
        if (state->m_nUsed > state->m_nInstructionLimit && state->m_eStop == ZEL_LUA_STOP_NONE)
        {
            // Refused once, when the budget runs out inside a library function: Lua raises at
            // once, where the hook would only look again a thousand instructions later.
            state->m_eStop = ZEL_LUA_STOP_INSTRUCTIONS;
            return nullptr;
        }
    }
    void* result = std::realloc(block, newSize);
    if (result == nullptr)
        return nullptr;
    if (state->m_pMainBlock == nullptr)
        state->m_pMainBlock = result;
    state->m_nInUse = state->m_nInUse - held + newSize;
    return result;
}

// Raises the stop again when a script's own protected call caught it.
void PassStopOn(lua_State* L, int status)
{
    ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    if (status != 0 && state != nullptr && state->m_eStop != ZEL_LUA_STOP_NONE)
        lua_error(L);
}

// The coarse monotonic clock: a few milliseconds of resolution at a tenth of the precise clock's
// cost, plenty for a limit of seconds.
std::int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Raises the recorded stop (recorded first, so a message that fails to allocate still stops).
[[noreturn]] void RaiseStop(lua_State* L, ZelLuaSandboxState* state, EZelLuaStop reason)
{
    if (state->m_eStop == ZEL_LUA_STOP_NONE)
        state->m_eStop = reason;
    switch (state->m_eStop)
    {
    case ZEL_LUA_STOP_MEMORY: lua_pushstring(L, kMemoryStop); break;
    case ZEL_LUA_STOP_TIME: lua_pushstring(L, kTimeStop); break;
    default: lua_pushstring(L, kInstructionStop); break;
    }
    lua_error(L);
    std::abort(); // lua_error does not return
}

// Looks at the clock; while the instructions of this thread are slow, looks more often. The
// call's deadline starts at its first look, so a call that never reaches the hook (most handlers)
// never reads the clock.
void CheckTime(lua_State* L, ZelLuaSandboxState* state, bool adapt)
{
    const std::int64_t now = NowNs();
    if (state->m_nDeadlineNs == 0)
        state->m_nDeadlineNs = now + std::int64_t(state->m_nTimeLimitMs) * 1000000;
    else if (now > state->m_nDeadlineNs)
        RaiseStop(L, state, ZEL_LUA_STOP_TIME);
    if (!adapt)
        return;
    const std::int64_t last = state->m_nLastHookNs;
    state->m_nLastHookNs = now;
    if (last == 0)
        return; // the call's first look: nothing to compare with yet
    const std::int64_t elapsed = now - last;
    const int period = lua_gethookcount(L);
    int wanted = period;
    if (elapsed >= 1000000 && period > 1)
        wanted = period / 16 > 0 ? period / 16 : 1;
    else if (elapsed < 100000 && period < ZEL_LUA_HOOK_PERIOD)
        wanted = period * 4 < ZEL_LUA_HOOK_PERIOD ? period * 4 : ZEL_LUA_HOOK_PERIOD;
    if (wanted != period)
        lua_sethook(L, lua_gethook(L), LUA_MASKCOUNT, wanted);
}

void CountHook(lua_State* L, lua_Debug* ar)
{
    ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    if (state == nullptr || state->m_nDepth == 0)
        return;
    state->m_nUsed += ar != nullptr ? std::uint64_t(lua_gethookcount(L)) : 0;
    if (state->m_eStop != ZEL_LUA_STOP_NONE || state->m_nUsed > state->m_nInstructionLimit)
        RaiseStop(L, state, ZEL_LUA_STOP_INSTRUCTIONS);
    CheckTime(L, state, ar != nullptr);
}

// Charges work that a library function does without running instructions.
void Charge(lua_State* L, std::uint64_t units)
{
    ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    if (state == nullptr || state->m_nDepth == 0)
        return;
    state->m_nUsed += units;
    CountHook(L, nullptr);
}

std::size_t MemoryLimit(lua_State* L)
{
    ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    return state != nullptr ? state->m_nMemoryLimit : ZEL_LUA_DEFAULT_MEMORY_LIMIT;
}

const ZelLuaGuardHooks kStringGuardHooks = {&Charge, &MemoryLimit};

} // namespace

namespace
{

int SafePcall(lua_State* L)
{
    luaL_checkany(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    PassStopOn(L, status);
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

// The message handler xpcall installs around the script's own. A stop raised by the count hook
// reaches the handler while Lua still has hooks switched off, so script code run there could
// never be stopped: after a stop the error goes on untouched. Upvalue 1: the script's handler.
int GuardedMessageHandler(lua_State* L)
{
    ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    if (state != nullptr && state->m_eStop != ZEL_LUA_STOP_NONE)
        return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int SafeXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, &GuardedMessageHandler, 1);
    lua_insert(L, 1); // the message handler goes below the function
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    PassStopOn(L, status);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// coroutine.resume: the library's own, called through, with the stop passed on.
int SafeResume(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, count, LUA_MULTRET);
    if (!lua_toboolean(L, 1))
        PassStopOn(L, 1);
    return lua_gettop(L);
}

int RefuseBinary(lua_State* L)
{
    lua_pushnil(L);
    lua_pushstring(L, kBinaryRefused);
    return 2;
}

// loadstring (text [, chunk name])
int SafeLoadString(lua_State* L)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    if (length > 0 && text[0] == LUA_SIGNATURE[0])
        return RefuseBinary(L);
    if (luaL_loadbuffer(L, text, length, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// load (reader [, chunk name]): the pieces are gathered first, so the reader runs as ordinary
// guarded script code and the whole text can be checked before it reaches the compiler.
int SafeLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    luaL_Buffer text;
    luaL_buffinit(L, &text);
    for (;;)
    {
        lua_pushvalue(L, 1);
        const int status = lua_pcall(L, 0, 1, 0);
        if (status != 0)
        {
            PassStopOn(L, status);
            lua_pushnil(L);
            lua_insert(L, -2);
            return 2;
        }
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            return luaL_error(L, "reader function must return a string");
        if (lua_objlen(L, -1) == 0)
        {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&text);
    }
    luaL_pushresult(&text);
    std::size_t length = 0;
    const char* source = lua_tolstring(L, -1, &length);
    if (length > 0 && source[0] == LUA_SIGNATURE[0])
        return RefuseBinary(L);
    if (luaL_loadbuffer(L, source, length, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// print: as the library's, with the bytes written charged to the budget.
int SafePrint(lua_State* L)
{
    const int count = lua_gettop(L);
    std::uint64_t written = 0;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i)
    {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (text == nullptr)
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        if (i > 1)
            std::fputs("\t", stdout);
        std::fwrite(text, 1, length, stdout);
        written += length;
        lua_pop(L, 1);
    }
    std::fputs("\n", stdout);
    Charge(L, written / ZEL_LUA_BYTES_PER_INSTRUCTION);
    return 0;
}

// The order function handed to table.sort: charges each comparison, so a sort without a Lua
// comparator (or with a C one) counts too. Upvalue 1: the script's comparator or nil.
int ChargedLess(lua_State* L)
{
    Charge(L, 4);
    if (lua_isnil(L, lua_upvalueindex(1)))
    {
        lua_pushboolean(L, lua_lessthan(L, 1, 2));
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

int SafeSort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    lua_pushcclosure(L, &ChargedLess, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 0);
    return 0;
}

// table.insert and table.remove: moving the elements above the position is one instruction for
// the script, whatever the table's length.
int ChargedShift(lua_State* L)
{
    if (lua_istable(L, 1))
        Charge(L, lua_objlen(L, 1) / 4);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// collectgarbage: a full collection or a step walks the whole heap in one instruction.
int SafeCollectGarbage(lua_State* L)
{
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0)
    {
        ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
        if (state != nullptr)
            Charge(L, state->m_nInUse / 8);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces table[name] by a closure of function over the old value (and extra upvalues already
// pushed); the table is at tableIndex (absolute).
void Wrap(lua_State* L, int tableIndex, const char* name, lua_CFunction function, int extra = 0)
{
    lua_getfield(L, tableIndex, name);
    if (extra > 0)
        lua_insert(L, -1 - extra);
    lua_pushcclosure(L, function, 1 + extra);
    lua_setfield(L, tableIndex, name);
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
    lua_settop(L, 0);
}

int OpenSandboxLibraries(lua_State* L)
{
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);

    const int globals = LUA_GLOBALSINDEX;
    for (const char* name : {"dofile", "loadfile", "require", "module", "newproxy", "io", "os", "package", "debug"})
    {
        lua_pushnil(L);
        lua_setfield(L, globals, name);
    }
    lua_register(L, "pcall", SafePcall);
    lua_register(L, "xpcall", SafeXpcall);
    lua_register(L, "loadstring", SafeLoadString);
    lua_register(L, "load", SafeLoad);
    lua_register(L, "print", SafePrint);
    Wrap(L, globals, "collectgarbage", SafeCollectGarbage);

    lua_getglobal(L, "coroutine");
    Wrap(L, lua_gettop(L), "resume", SafeResume);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_TABLIBNAME);
    Wrap(L, lua_gettop(L), "sort", SafeSort);
    Wrap(L, lua_gettop(L), "insert", ChargedShift);
    Wrap(L, lua_gettop(L), "remove", ChargedShift);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_STRLIBNAME);
    const int strings = lua_gettop(L);
    ZelLuaInstallStringGuards(L, strings, &kStringGuardHooks);
    lua_settop(L, 0);
    return 0;
}

int Panic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "zelScript: unprotected Lua error: %s\n", message != nullptr ? message : "(no message)");
    return 0;
}

} // namespace

ZelLuaSandboxState* ZelLuaSandboxState::Of(lua_State* L)
{
    void* ud = nullptr;
    if (L == nullptr || lua_getallocf(L, &ud) != &SandboxAlloc)
        return nullptr;
    return static_cast<ZelLuaSandboxState*>(ud);
}

lua_State* ZelLuaNewSandbox()
{
    ZelLuaSandboxState* state = new ZelLuaSandboxState();
    bool alive = true;
    state->m_pAlive = &alive;
    lua_State* L = lua_newstate(&SandboxAlloc, state);
    if (L == nullptr)
    {
        // Lua frees its own block when a state fails half-way, and the bookkeeping with it.
        if (alive)
            delete state;
        return nullptr;
    }
    state->m_pAlive = nullptr;
    lua_atpanic(L, &Panic);
    if (lua_cpcall(L, &OpenSandboxLibraries, nullptr) != 0)
    {
        lua_close(L);
        return nullptr;
    }
    lua_sethook(L, &CountHook, LUA_MASKCOUNT, ZEL_LUA_HOOK_PERIOD);
    return L;
}

int ZelLuaIsSandbox(lua_State* L)
{
    return ZelLuaSandboxState::Of(L) != nullptr ? 1 : 0;
}

void ZelLuaSetLimits(lua_State* L, std::size_t memoryBytes, std::uint64_t instructionsPerCall,
                     std::uint32_t milliseconds)
{
    ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    if (state == nullptr)
        return;
    if (memoryBytes != 0)
        state->m_nMemoryLimit = memoryBytes;
    if (instructionsPerCall != 0)
        state->m_nInstructionLimit = instructionsPerCall;
    if (milliseconds != 0)
        state->m_nTimeLimitMs = milliseconds;
}

std::size_t ZelLuaGetMemoryInUse(lua_State* L)
{
    ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    return state != nullptr ? state->m_nInUse : 0;
}

namespace
{

// Arms the caps for one guarded stretch; the outermost one renews the budget.
class CapScope
{
public:
    explicit CapScope(ZelLuaSandboxState* state) : m_pState(state)
    {
        if (m_pState->m_nDepth == 0)
        {
            m_pState->m_nUsed = 0;
            m_pState->m_eStop = ZEL_LUA_STOP_NONE;
            m_pState->m_nLastHookNs = 0;
            m_pState->m_nDeadlineNs = 0;
        }
        ++m_pState->m_nDepth;
    }
    ~CapScope() { --m_pState->m_nDepth; }
    CapScope(const CapScope&) = delete;
    CapScope& operator=(const CapScope&) = delete;

private:
    ZelLuaSandboxState* m_pState;
};

} // namespace

int ZelLuaGuardedCall(lua_State* L, int nargs, int nresults, EZelLuaStop* stop)
{
    if (stop != nullptr)
        *stop = ZEL_LUA_STOP_NONE;
    ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    if (state == nullptr)
        return lua_pcall(L, nargs, nresults, 0);
    int status = 0;
    {
        CapScope scope(state);
        status = lua_pcall(L, nargs, nresults, 0);
    }
    const EZelLuaStop reason = state->m_eStop;
    if (state->m_nDepth > 0)
    {
        // Nested: the outer call runs under the same budget and reports the stop itself. Its
        // host caller may swallow this error, so the next instruction of the outer script
        // raises the stop again.
        if (reason != ZEL_LUA_STOP_NONE)
            lua_sethook(L, &CountHook, LUA_MASKCOUNT, 1);
        if (stop != nullptr && status != 0)
            *stop = reason;
        return status;
    }
    state->m_eStop = ZEL_LUA_STOP_NONE;
    if (status == 0 || reason == ZEL_LUA_STOP_NONE)
        return status;
    if (stop != nullptr)
        *stop = reason;
    lua_pop(L, 1);
    char message[160];
    if (reason == ZEL_LUA_STOP_TIME)
    {
        std::snprintf(message, sizeof(message), "%s (%u ms per call)", kTimeStop, unsigned(state->m_nTimeLimitMs));
    }
    else if (reason == ZEL_LUA_STOP_MEMORY)
    {
        std::snprintf(message, sizeof(message), "%s (%zu bytes)", kMemoryStop, state->m_nMemoryLimit);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    else
    {
        std::snprintf(message, sizeof(message), "%s (%llu per call)", kInstructionStop,
                      static_cast<unsigned long long>(state->m_nInstructionLimit));
    }
    lua_pushstring(L, message);
    return status;
}

int ZelLuaLoadSource(lua_State* L, const char* text, std::size_t length, const char* chunkName)
{
    if (text == nullptr)
        text = "";
    if (length > 0 && text[0] == LUA_SIGNATURE[0])
    {
        lua_pushstring(L, kBinaryRefused);
        return LUA_ERRSYNTAX;
    }
    ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    if (state == nullptr)
        return luaL_loadbuffer(L, text, length, chunkName);
    int status = 0;
    {
        CapScope scope(state);
        status = luaL_loadbuffer(L, text, length, chunkName);
    }
    if (state->m_nDepth == 0)
        state->m_eStop = ZEL_LUA_STOP_NONE;
    return status;
}
