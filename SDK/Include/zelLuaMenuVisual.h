// A menu decoration as script menus see it: Lua class "CZelLuaMenuVisual" with GetID, GetX1,
// GetY1, GetX2, GetY2 and GetZ (the values it was made with).
#pragma once

#include "zelLuaBinder.h"
#include "zelMenuVisual.h"

class ZEL_API CZelLuaMenuVisual : public CZelMenuVisual
{
public:
    CZelLuaMenuVisual(ZELDWORD id, float x1, float y1, float x2, float y2, float z)
        : CZelMenuVisual(id, x1, y1, x2, y2, z)
    {
    }
    // Made from Lua: optional id, x1, y1, x2, y2 and z arguments.
    explicit CZelLuaMenuVisual(lua_State* L);
    // Detaches the visual from the scripts still holding it.
    ~CZelLuaMenuVisual() override;

    int GetID(lua_State* L);
    int GetX1(lua_State* L);
    int GetY1(lua_State* L);
    int GetX2(lua_State* L);
    int GetY2(lua_State* L);
    int GetZ(lua_State* L);

    static const char luaclassName[];
    static const CZelLuaBinder<CZelLuaMenuVisual>::LuaRegType luamethods[];
};
