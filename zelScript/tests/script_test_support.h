// Shared helpers of the scripting tests: running a snippet through the guarded call and reading
// globals back.
#pragma once

#include <cstring>
#include <string>

#include "zelScript.h"

struct ScriptRun
{
    int status = 0;
    EZelLuaStop stop = ZEL_LUA_STOP_NONE;
    std::string message;
};

// Compiles and runs code in L as the engine's callers do; the stack is left as it was.
inline ScriptRun RunGuarded(lua_State* L, const char* code)
{
    ScriptRun run;
    const int top = lua_gettop(L);
    run.status = ZelLuaLoadSource(L, code, std::strlen(code), "=test");
    if (run.status == 0)
        run.status = ZelLuaGuardedCall(L, 0, 0, &run.stop);
    if (run.status != 0)
        run.message = ZelLuaGetSafeString(L, -1, "");
    lua_settop(L, top);
    return run;
}

inline std::string GlobalText(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    std::string text = lua_isnil(L, -1)       ? "nil"
                       : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                              : ZelLuaGetSafeString(L, -1, "?");
    lua_pop(L, 1);
    return text;
}

inline std::string TypeOf(lua_State* L, const char* expression)
{
    std::string code = std::string("return type(") + expression + ")";
    luaL_loadstring(L, code.c_str());
    lua_call(L, 0, 1);
    std::string type = lua_tostring(L, -1);
    lua_pop(L, 1);
    return type;
}
