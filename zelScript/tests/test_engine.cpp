// The scripting engine: named states, silent parsing, syntax checks, the safe readers, the
// library's exports and the menu prefixing rule.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "script_test_support.h"

namespace
{

TEST(ScriptingEngine, StatesAreMadeOnFirstUseAndForgottenWhenFreed)
{
    CZelScriptingEngine engine;
    lua_State* first = engine.GetLuaState("level");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine.GetLuaState("level"), first);
    EXPECT_NE(engine.GetLuaState("other"), first);

    engine.LuaParse("level", "kept = 42");
    EXPECT_EQ(GlobalText(first, "kept"), "42");
    engine.LuaFreeState("level");
    engine.LuaFreeState("level"); // absent now: nothing
    engine.LuaFreeState("never made");
    lua_State* second = engine.GetLuaState("level");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GlobalText(second, "kept"), "nil");
    engine.Destroy();
    // After Destroy the map is empty and states are made again on demand.
    EXPECT_NE(engine.GetLuaState("level"), nullptr);
}

// The engine answers a repeated name from its last lookup: that answer must never be another
// name's state, nor a state that was freed or destroyed since (ASan catches a closed one).
TEST(ScriptingEngine, ARepeatedLookupIsOnlyEverTheLiveStateOfThatName)
{
    CZelScriptingEngine engine;
    lua_State* level = engine.GetLuaState("level");
    ASSERT_NE(level, nullptr);
    engine.LuaParse("level", "kept = 1");
    for (const char* other : {"level2", "leve", "Level", ""})
        EXPECT_NE(engine.GetLuaState(other), level) << other;
    EXPECT_EQ(engine.GetLuaState(nullptr), engine.GetLuaState(""));
    EXPECT_EQ(engine.GetLuaState("level"), level);

    engine.LuaFreeState("level");
    lua_State* remade = engine.GetLuaState("level");
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(GlobalText(remade, "kept"), "nil");

    engine.LuaParse("level", "kept = 2");
    engine.Destroy();
    EXPECT_EQ(GlobalText(engine.GetLuaState("level"), "kept"), "nil");
}

TEST(ScriptingEngine, LuaParseIsSilentAndKeepsWhatRanBeforeAnError)
{
    CZelScriptingEngine engine;
    CZelConsole* console = new CZelConsole("test");
    engine.AddConsole(console);
    console->Release(); // the engine holds it
    lua_State* L = engine.GetLuaState("s");

    engine.LuaParse("s", "a = 1 b = nosuchfunction() c = 3");
    EXPECT_EQ(GlobalText(L, "a"), "1");
    EXPECT_EQ(GlobalText(L, "c"), "nil");
    engine.LuaParse("s", "d = "); // does not compile: nothing changes
    EXPECT_EQ(GlobalText(L, "d"), "nil");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(console->GetMessageCount(), 0u);

    // A cap stop of the engine's own call is the one thing it reports.
    ZelLuaSetLimits(L, 0, 100000);
    engine.LuaParse("s", "x = 1 while true do end");
    EXPECT_EQ(GlobalText(L, "x"), "1");
    ASSERT_EQ(console->GetMessageCount(), 1u);
    EXPECT_NE(std::string(console->GetConsoleMessage(0).GetString()).find("instruction limit"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(ScriptingEngine, LuaTestParseOnlyCompiles)
{
    CZelScriptingEngine engine;
    struct Case
    {
        const char* text;
        int result;
    } cases[] = {
        {"x = ", 0}, {"tested = 1", 1}, {"nosuchfunction()", 1}, // fails only when run
        {"", 1},     {"\x1bLua", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.LuaTestParse(c.text), c.result) << c.text;
    // Nothing ran anywhere.
    EXPECT_EQ(GlobalText(engine.GetLuaState("any"), "tested"), "nil");
}

TEST(ScriptingEngine, SafeReadersReturnDefaultsForWrongValues)
{
    CZelScriptingEngine engine;
    lua_State* L = engine.GetLuaState("s");
    lua_pushstring(L, "12");      // 1
    lua_pushstring(L, "letters"); // 2
    lua_pushnil(L);               // 3
    lua_newtable(L);              // 4
    lua_pushnumber(L, 5);         // 5
    struct Case
    {
        int index;
        double number;
        const char* text;
    } cases[] = {
        {1, 12, "12"},      {2, -1, "letters"},   {3, -1, "default"},  {4, -1, "default"},
        {6, -1, "default"}, {100, -1, "default"}, {-6, -1, "default"}, {0, -1, "default"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ZelLuaGetSafeNumber(L, c.index, -1), c.number) << c.index;
        EXPECT_STREQ(ZelLuaGetSafeString(L, c.index, "default"), c.text) << c.index;
    }
    // A number read as text becomes a string in its slot.
    EXPECT_EQ(ZelLuaIsString(L, 5), 1);
    EXPECT_STREQ(ZelLuaGetSafeString(L, 5, "default"), "5");
    EXPECT_EQ(lua_type(L, 5), LUA_TSTRING);
    EXPECT_EQ(lua_gettop(L), 5);

    lua_settop(L, 0);
    engine.LuaParse("s", "function present() end notfunction = 1");
    lua_pushinteger(L, 7);
    EXPECT_EQ(ZelLuaIsFunc(L, "present"), 1);
    EXPECT_EQ(ZelLuaIsFunc(L, "notfunction"), 0);
    EXPECT_EQ(ZelLuaIsFunc(L, "absent"), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    // A metatable on the globals is not run by the host's look-up.
    engine.LuaParse("s", "setmetatable(_G, { __index = function() while true do end end })");
    EXPECT_EQ(ZelLuaIsFunc(L, "absent"), 0);
}

TEST(ScriptingEngine, BothExportPairsAreThere)
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    ASSERT_NE(stage, nullptr);
    const std::string path = std::string(stage) + "/zelscript.so";
    void* module = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const char* name : {"CreateScriptingEngine", "DestroyScriptingEngine", "ZelCreateScriptingEngine",
                             "ZelDestroyScriptingEngine", "lua_pcall", "luaL_newmetatable"})
        EXPECT_NE(dlsym(module, name), nullptr) << name;

    using Create = CZelScriptingEngine* (*)();
    using Destroy = void (*)(CZelScriptingEngine*);
    auto create = reinterpret_cast<Create>(dlsym(module, "CreateScriptingEngine"));
    auto destroy = reinterpret_cast<Destroy>(dlsym(module, "DestroyScriptingEngine"));
    CZelScriptingEngine* engine = create();
    engine->LuaParse("s", "x = 1");
    destroy(engine);

    engine = ZelCreateScriptingEngine();
    engine->Init();
    engine->Destroy();
    ZelDestroyScriptingEngine(engine);
    ZelDestroyScriptingEngine(nullptr);
    dlclose(module);
}

// A menu for the prefixing rule: only its script matters.
class PrefixMenus : public ::testing::Test
{
protected:
    CZelLuaMenuModule* AddMenu(const char* script)
    {
        CZelLuaMenuModule* menu = new CZelLuaMenuModule(nullptr, &engine, "menu", CZelString(script));
        menus.Add(menu);
        return menu;
    }

    void TearDown() override
    {
        for (ZELDWORD i = 0; i < menus.GetSize(); ++i)
            menus[i]->Release();
    }

    std::string Prefixed(CZelMenuModule* menu, const char* name)
    {
        return std::string(engine.CalculateLuaScriptPrefix(menu).GetString()) + name;
    }

    std::string TypeOfGlobal(const std::string& name)
    {
        lua_State* L = engine.GetLuaState(ZEL_MENU_STATE_NAME);
        lua_getglobal(L, name.c_str());
        const std::string type = lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return type;
    }

    CZelScriptingEngine engine;
    T_ZELArray<CZelMenuModule*> menus;
};

TEST_F(PrefixMenus, ThePrefixIsTheWholeAddressInLowerCaseHexadecimal)
{
    const void* address = reinterpret_cast<const void*>(std::uintptr_t(0x7fab12345678cdefULL));
    EXPECT_STREQ(engine.CalculateLuaScriptPrefix(address).GetString(), "ZEL7fab12345678cdef_");
    EXPECT_STREQ(engine.CalculateLuaScriptPrefix(reinterpret_cast<const void*>(std::uintptr_t(0x1a2b))).GetString(),
                 "ZEL1a2b_");
}

TEST_F(PrefixMenus, EachMenuGetsItsOwnFunctionsAndSharesItsVariables)
{
    CZelLuaMenuModule* first = AddMenu("x = 1 function OnInit(m) end local function helper() end\n"
                                       "function\tTabbed() end anonymous = function(a) return a end");
    CZelLuaMenuModule* second = AddMenu("x = 2 function OnInit(m) end t = {} function t:m() end after = 1");
    engine.ParseMenuScripts(menus);

    EXPECT_EQ(TypeOfGlobal(Prefixed(first, "OnInit")), "function");
    EXPECT_EQ(TypeOfGlobal(Prefixed(second, "OnInit")), "function");
    EXPECT_EQ(TypeOfGlobal("OnInit"), "nil");
    EXPECT_EQ(GlobalText(engine.GetLuaState(ZEL_MENU_STATE_NAME), "x"), "2");
    // A local function is renamed too, so it is neither a global nor under its own name.
    EXPECT_EQ(TypeOfGlobal("helper"), "nil");
    EXPECT_EQ(TypeOfGlobal(Prefixed(first, "helper")), "nil");
    // A tab or a parenthesis after the keyword is left alone.
    EXPECT_EQ(TypeOfGlobal("Tabbed"), "function");
    EXPECT_EQ(TypeOfGlobal("anonymous"), "function");
    // A method definition names the prefixed table, which does not exist: the run stops there.
    EXPECT_EQ(TypeOfGlobal("after"), "nil");
}

TEST_F(PrefixMenus, AnAnonymousFunctionWithABlankFailsEveryMenu)
{
    CZelLuaMenuModule* first = AddMenu("function OnInit(m) end");
    AddMenu("callback = function (a) return a end");
    engine.ParseMenuScripts(menus);
    EXPECT_EQ(TypeOfGlobal(Prefixed(first, "OnInit")), "nil");
}

} // namespace
