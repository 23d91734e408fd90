// A menu entry as script menus see it: Lua class "CZelLuaMenuSelection" with GetID and GetText.
#pragma once

#include "zelLuaBinder.h"
#include "zelMenuSelection.h"

class ZEL_API CZelLuaMenuSelection : public CZelMenuSelection
{
public:
    CZelLuaMenuSelection(ZELDWORD id, const CZelString& text) : CZelMenuSelection(id, text) {}
    // Made from Lua: optional id and text arguments.
    explicit CZelLuaMenuSelection(lua_State* L);
    // Detaches the entry from the scripts still holding it.
    ~CZelLuaMenuSelection() override;

    int GetID(lua_State* L);
    int GetText(lua_State* L);

    static const char luaclassName[];
    static const CZelLuaBinder<CZelLuaMenuSelection>::LuaRegType luamethods[];
};
