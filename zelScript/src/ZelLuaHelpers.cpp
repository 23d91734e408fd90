// The safe readers: they check the index against the stack before Lua sees it, so no index a
// script or a caller passes can reach past the stack.
#include "zelLua.h"

namespace
{

bool ValidIndex(lua_State* L, int index)
{
    if (L == nullptr || index == 0)
        return false;
    if (index <= LUA_REGISTRYINDEX)
        return true; // pseudo-indices: registry, environment, globals, upvalues
    const int top = lua_gettop(L);
    return index > 0 ? index <= top : -index <= top;
}

} // namespace

int ZelLuaIsFunc(lua_State* L, const char* globalName)
{
    if (L == nullptr || globalName == nullptr || !lua_checkstack(L, 2))
        return 0;
    // A raw read: a metatable a script gave its globals must not run outside a guarded call.
    lua_pushstring(L, globalName);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const int isFunction = lua_isfunction(L, -1) ? 1 : 0;
    lua_pop(L, 1);
    return isFunction;
}

int ZelLuaIsNumber(lua_State* L, int index)
{
    return ValidIndex(L, index) && lua_isnumber(L, index) ? 1 : 0;
}

int ZelLuaIsString(lua_State* L, int index)
{
    return ValidIndex(L, index) && lua_isstring(L, index) ? 1 : 0;
}

double ZelLuaGetSafeNumber(lua_State* L, int index, double defaultValue)
{
    return ZelLuaIsNumber(L, index) ? lua_tonumber(L, index) : defaultValue;
}

const char* ZelLuaGetSafeString(lua_State* L, int index, const char* defaultValue)
{
    return ZelLuaIsString(L, index) ? lua_tostring(L, index) : defaultValue;
}
