// The core's classes bound into the level state, in their fixed order of registration. Each row
// names the class's Lua name and its registration (CZelLuaBinder<T>::Register); a class whose
// row has no registration is not bound yet and is left out of every state.
#pragma once

#include <cstddef>

struct lua_State;

struct TxLuaClassRow
{
    const char* luaName;
    void (*registerClass)(lua_State* L); // null: not bound yet
};

// The 17 rows in registration order.
const TxLuaClassRow* TxGetLuaClassRows(std::size_t* count);
// Registers every bound class in the state, in order; the stack is as before.
void TxRegisterLuaClasses(lua_State* L);
