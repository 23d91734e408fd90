// The Lua class "CTxoUserAction": level scripts read the hand's action and snapping and place the
// hand through a matrix of their own.
#include <cmath>

#include "TxoUserAction.h"
#include "zelLua.h"

// The two matrix setters write separate fields, a flag and sixteen floats, so neither call changes
// what the other stored.
const char CTxoUserAction::luaclassName[] = "CTxoUserAction";

const CZelLuaBinder<CTxoUserAction>::LuaRegType CTxoUserAction::luamethods[] = {
    {"GetCurrentAction", &CTxoUserAction::LuaGetCurrentAction},
    {"GetUsingSmartSnapPos", &CTxoUserAction::LuaGetUsingSmartSnapPos},
    {"SetUseObjectMoveOverrideMatrix", &CTxoUserAction::LuaSetUseObjectMoveOverrideMatrix},
    {"SetActiveObjectMoveOverrideMatrix", &CTxoUserAction::LuaSetActiveObjectMoveOverrideMatrix},
    {nullptr, nullptr},
};

CTxoUserAction::CTxoUserAction(lua_State* /*L*/) : CTxoUserAction() {}

int CTxoUserAction::LuaGetCurrentAction(lua_State* L)
{
    lua_pushnumber(L, GetCurrentActionCode());
    return 1;
}

int CTxoUserAction::LuaGetUsingSmartSnapPos(lua_State* L)
{
    lua_pushnumber(L, m_bSnapped != 0 ? 1 : 0);
    return 1;
}

int CTxoUserAction::LuaSetUseObjectMoveOverrideMatrix(lua_State* L)
{
    // Truncation goes toward zero: 1.9 stores 1, while 0.9 stores 0.
    m_bUseOverride = static_cast<int>(std::trunc(ZelLuaGetSafeNumber(L, 1, 0.0)));
    return 0;
}

int CTxoUserAction::LuaSetActiveObjectMoveOverrideMatrix(lua_State* L)
{
    // A table of another length is ignored whole, so the former matrix stays complete instead of
    // being half replaced.
    if (lua_type(L, 1) != LUA_TTABLE || lua_objlen(L, 1) != 16)
        return 0;
    for (int i = 0; i < 16; ++i)
    {
        lua_rawgeti(L, 1, i + 1);
        // The type test comes first because lua_tonumber would also convert a string such as "2";
        // here such an entry becomes 0.
        m_Override[i] = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return 0;
}
