/*
 * Lets Lua scripts build a menu selection from an id and a text, and read both back through the
 * methods listed in the binder's table.
 */
#include "zelLuaMenuSelection.h"

#include "ZelLuaArguments.h"

const char CZelLuaMenuSelection::luaclassName[] = "CZelLuaMenuSelection";

const CZelLuaBinder<CZelLuaMenuSelection>::LuaRegType CZelLuaMenuSelection::luamethods[] = {
    {"GetID", &CZelLuaMenuSelection::GetID},
    {"GetText", &CZelLuaMenuSelection::GetText},
    {nullptr, nullptr},
};

// An argument that cannot be read becomes 0 or an empty text; an id of 7.9 becomes 7.
CZelLuaMenuSelection::CZelLuaMenuSelection(lua_State* L)
    : CZelMenuSelection(ZelLuaTruncateId(ZelLuaGetSafeNumber(L, 1, 0)), CZelString(ZelLuaGetSafeString(L, 2, "")))
{
}

CZelLuaMenuSelection::~CZelLuaMenuSelection()
{
    ZelLuaDetachObject(this);
}

int CZelLuaMenuSelection::GetID(lua_State* L)
{
    lua_pushnumber(L, _GetID());
    return 1;
}

int CZelLuaMenuSelection::GetText(lua_State* L)
{
    const CZelString text = _GetText();
    // The explicit length keeps text with embedded NULs whole.
    lua_pushlstring(L, text.GetString(), std::size_t(text.GetLength()));
    return 1;
}
