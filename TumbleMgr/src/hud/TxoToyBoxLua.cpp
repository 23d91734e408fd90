// The Lua classes "CTxoToyBox" (level scripts switch the column, ask for the toy in hand and
// steer where it goes) and "CTxoToyBoxNode" (a toy, without methods).
#include <cmath>

#include "TxoToyBox.h"
#include "zelLua.h"

const char CTxoToyBoxNode::luaclassName[] = "CTxoToyBoxNode";
const CZelLuaBinder<CTxoToyBoxNode>::LuaRegType CTxoToyBoxNode::luamethods[] = {
    {nullptr, nullptr},
};

// Scripts never make toys: a node made from Lua is empty.
CTxoToyBoxNode::CTxoToyBoxNode(lua_State* /*L*/) : CTxoToyBoxNode(static_cast<CTxToyBoxItem*>(nullptr)) {}

const char CTxoToyBox::luaclassName[] = "CTxoToyBox";
const CZelLuaBinder<CTxoToyBox>::LuaRegType CTxoToyBox::luamethods[] = {
    {"SetVisible", &CTxoToyBox::LuaSetVisible},
    {"HasActiveToy", &CTxoToyBox::LuaHasActiveToy},
    {"GetActiveToy", &CTxoToyBox::LuaGetActiveToy},
    {"SetUseObjectMoveOverrideMatrix", &CTxoToyBox::LuaSetUseObjectMoveOverrideMatrix},
    {"SetActiveObjectMoveOverrideMatrix", &CTxoToyBox::LuaSetActiveObjectMoveOverrideMatrix},
    {nullptr, nullptr},
};

CTxoToyBox::CTxoToyBox(lua_State* /*L*/) : CTxoToyBox() {}

int CTxoToyBox::LuaSetVisible(lua_State* L)
{
    SetEnabled(static_cast<int>(std::trunc(ZelLuaGetSafeNumber(L, 1, 0.0))));
    return 0;
}

int CTxoToyBox::LuaHasActiveToy(lua_State* L)
{
    lua_pushnumber(L, m_pActiveToy != nullptr ? 1 : 0);
    return 1;
}

int CTxoToyBox::LuaGetActiveToy(lua_State* L)
{
    if (m_pActiveToy == nullptr)
        lua_pushnil(L);
    else
        CZelLuaBinder<CTxoToyBoxNode>::push(L, m_pActiveToy, false);
    return 1;
}

int CTxoToyBox::LuaSetUseObjectMoveOverrideMatrix(lua_State* L)
{
    m_bUseOverride = static_cast<int>(std::trunc(ZelLuaGetSafeNumber(L, 1, 0.0)));
    return 0;
}

int CTxoToyBox::LuaSetActiveObjectMoveOverrideMatrix(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE || lua_objlen(L, 1) != 16)
        return 0;
    for (int i = 0; i < 16; ++i)
    {
        lua_rawgeti(L, 1, i + 1);
        m_Override[i] = static_cast<float>(ZelLuaGetSafeNumber(L, -1, 0.0));
        lua_pop(L, 1);
    }
    return 0;
}
