/*
 * Lets Lua scripts build a menu visual from an id and five coordinates, and read the values back
 * one number at a time from the corners its base class holds.
 */
#include "zelLuaMenuVisual.h"

#include "ZelLuaArguments.h"

const char CZelLuaMenuVisual::luaclassName[] = "CZelLuaMenuVisual";

const CZelLuaBinder<CZelLuaMenuVisual>::LuaRegType CZelLuaMenuVisual::luamethods[] = {
    {"GetID", &CZelLuaMenuVisual::GetID},
    {"GetX1", &CZelLuaMenuVisual::GetX1},
    {"GetY1", &CZelLuaMenuVisual::GetY1},
    {"GetX2", &CZelLuaMenuVisual::GetX2},
    {"GetY2", &CZelLuaMenuVisual::GetY2},
    {"GetZ", &CZelLuaMenuVisual::GetZ},
    {nullptr, nullptr},
};

// Arguments are read by position, and one that is missing or not a number counts as 0. Coordinates
// are narrowed to float, so 0.1 does not stay exactly 0.1.
CZelLuaMenuVisual::CZelLuaMenuVisual(lua_State* L)
    : CZelMenuVisual(ZelLuaTruncateId(ZelLuaGetSafeNumber(L, 1, 0)), float(ZelLuaGetSafeNumber(L, 2, 0)),
                     float(ZelLuaGetSafeNumber(L, 3, 0)), float(ZelLuaGetSafeNumber(L, 4, 0)),
                     float(ZelLuaGetSafeNumber(L, 5, 0)), float(ZelLuaGetSafeNumber(L, 6, 0)))
{
}

CZelLuaMenuVisual::~CZelLuaMenuVisual()
{
    ZelLuaDetachObject(this);
}

int CZelLuaMenuVisual::GetID(lua_State* L)
{
    lua_pushnumber(L, _GetID());
    return 1;
}

int CZelLuaMenuVisual::GetX1(lua_State* L)
{
    lua_pushnumber(L, GetFirstCorner().x);
    return 1;
}

int CZelLuaMenuVisual::GetY1(lua_State* L)
{
    lua_pushnumber(L, GetFirstCorner().y);
    return 1;
}

int CZelLuaMenuVisual::GetX2(lua_State* L)
{
    lua_pushnumber(L, GetSecondCorner().x);
    return 1;
}

int CZelLuaMenuVisual::GetY2(lua_State* L)
{
    lua_pushnumber(L, GetSecondCorner().y);
    return 1;
}

int CZelLuaMenuVisual::GetZ(lua_State* L)
{
    // The constructor takes a single z, so the first corner's value is the one reported.
    lua_pushnumber(L, GetFirstCorner().z);
    return 1;
}
