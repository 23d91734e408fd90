// The core's calls into the installed scripting bridge. Every piece of script text runs through
// the engine's guarded call (memory and instruction caps); errors, cap stops included, are logged
// to the core's consoles with the script's message passed as an argument, never as a format.
#include "TxScriptBridge.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "TumbleMgr.h"
#include "TxLuaClasses.h"
#include "TxWorldObjectGroup.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"

namespace
{

// Only a string is a message; any other error value (a number, a table, nil) is unspecified.
void LogScriptError(lua_State* L)
{
    if (lua_type(L, -1) == LUA_TSTRING)
        LogToConsoles(TX_MSG_ERROR, "TXLUA : %s\n", lua_tostring(L, -1));
    else
        LogToConsoles(TX_MSG_ERROR, "TXLUA : Unspecified error\n");
}

} // namespace

CTxZelScriptingModule* TxGetScriptingBridge()
{
    return static_cast<CTxZelScriptingModule*>(TumbleMgr_GetScriptingModule());
}

lua_State* TxGetLuaState(const char* name)
{
    CTxZelScriptingModule* bridge = TxGetScriptingBridge();
    return bridge != nullptr ? bridge->GetLuaState(name) : nullptr;
}

void TxLuaFreeState(const char* name)
{
    if (CTxZelScriptingModule* bridge = TxGetScriptingBridge(); bridge != nullptr)
        bridge->LuaFreeState(name);
}

CZelString TxGetScriptProcPrefix(const void* object)
{
    char text[40];
    std::snprintf(text, sizeof(text), "TX%lx_", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(object)));
    return CZelString(text);
}

namespace
{

// Composes prefix and event into text, which holds capacity bytes; false when it does not fit.
bool ComposeScriptProcName(char* text, std::size_t capacity, const CZelString& prefix, const char* event)
{
    const std::size_t prefixLength = static_cast<std::size_t>(prefix.GetLength());
    const std::size_t eventLength = std::strlen(event);
    if (prefixLength + eventLength >= capacity)
        return false;
    std::memcpy(text, prefix.GetString(), prefixLength);
    std::memcpy(text + prefixLength, event, eventLength + 1);
    return true;
}

// A handler name is a prefix of some twenty characters and an event's name: it is composed on
// the stack, and only a longer one is built as a string.
constexpr std::size_t kComposedCapacity = 128;

} // namespace

void TxKeepScriptProcName(CZelString& name, const CZelString& prefix, const char* event)
{
    const char* current = name.GetString();
    const std::size_t prefixLength = static_cast<std::size_t>(prefix.GetLength());
    if (std::strncmp(current, prefix.GetString(), prefixLength) == 0 && std::strcmp(current + prefixLength, event) == 0)
        return;
    char text[kComposedCapacity];
    if (ComposeScriptProcName(text, sizeof(text), prefix, event))
        name = text;
    else
        name = prefix + event;
}

int TxScriptProcExists(lua_State* L, const CZelString& prefix, const char* event)
{
    if (L == nullptr)
        return 0;
    char text[kComposedCapacity];
    if (ComposeScriptProcName(text, sizeof(text), prefix, event))
        return ZelLuaIsFunc(L, text);
    return ZelLuaIsFunc(L, (prefix + event).GetString());
}

CZelString TxMassageScriptContent(const CZelString& text, const CZelString& prefix)
{
    // Byte for byte, so "function (" of an anonymous function gets the prefix too.
    static const std::string kKeyword = "function ";
    std::string out = text.GetString();
    const std::string replacement = kKeyword + prefix.GetString();
    for (std::size_t at = out.find(kKeyword); at != std::string::npos; at = out.find(kKeyword, at + replacement.size()))
        out.replace(at, kKeyword.size(), replacement);
    return CZelString(out.c_str());
}

int TxLuaParse(const char* name, const char* text)
{
    lua_State* L = TxGetLuaState(name);
    if (L == nullptr || text == nullptr)
        return 0;
    const int top = lua_gettop(L);
    lua_getglobal(L, "CTxWorldObject");
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        TxRegisterLuaClasses(L);
    int ok = 0;
    if (ZelLuaLoadSource(L, text, std::char_traits<char>::length(text), name) != 0)
        LogScriptError(L);
    else
        ok = TxLuaCall(L, 0, 0) == 0;
    lua_settop(L, top);
    return ok;
}

int TxLuaCall(lua_State* L, int nargs, int nresults)
{
    const int result = ZelLuaGuardedCall(L, nargs, nresults);
    if (result != 0)
        LogScriptError(L);
    return result;
}

std::int32_t TxGroupLuaScriptCount(CTxWorldObjectGroup* group)
{
    return group != nullptr ? group->GetLuaScriptCount() : 0;
}

CTxLuaScript* TxGroupLuaScript(CTxWorldObjectGroup* group, std::int32_t index)
{
    return group != nullptr ? group->GetLuaScript(index) : nullptr;
}

void TxGroupPrepareLuaEvents(CTxWorldObjectGroup* group)
{
    if (group != nullptr)
        group->PrepareLuaEvents();
}
