// The class binder: tables and weak modes, one userdata per live object, ownership, method calls
// without their object, and objects the program destroys while scripts still hold them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "script_test_support.h"

namespace
{

// A bound class that counts itself: alive is constructions minus destructions, calls is method
// entries. The tests read these to tell whether Lua deleted an object and whether a method body
// ran at all.
class Widget
{
public:
    Widget() { ++alive; }
    // The constructor scripts reach. A missing or non-numeric first argument gives -1, so
    // Widget.new() holds -1 while Widget(5) holds 5.
    explicit Widget(lua_State* L) : value(int(ZelLuaGetSafeNumber(L, 1, -1))) { ++alive; }
    ~Widget()
    {
        --alive;
        // Every destruction must detach, because a script may still hold the userdata; afterwards
        // its calls raise an error instead of reaching freed memory.
        ZelLuaDetachObject(this);
    }

    int Get(lua_State* L)
    {
        ++calls;
        lua_pushnumber(L, value);
        return 1;
    }

    int Add(lua_State* L)
    {
        // Counted before the argument is checked, so a count of zero proves the binder refused the
        // call before entering the method.
        ++calls;
        // Index 1 is the script's first argument, not the object: w:Add(4) finds 4 here.
        value += int(luaL_checknumber(L, 1));
        return 0;
    }

    int value = 0;
    static int alive;
    static int calls;
    static const char luaclassName[];
    static const CZelLuaBinder<Widget>::LuaRegType luamethods[];
};

int Widget::alive = 0;
int Widget::calls = 0;
const char Widget::luaclassName[] = "Widget";
// Pairs of script name and member function; the null pair ends the list.
const CZelLuaBinder<Widget>::LuaRegType Widget::luamethods[] = {
    {"Get", &Widget::Get},
    {"Add", &Widget::Add},
    {nullptr, nullptr},
};

// A second registered class, whose objects serve as the wrong kind of userdata where a Widget is
// expected.
class Gadget
{
public:
    explicit Gadget(lua_State*) {}
    int Poke(lua_State*) { return 0; }
    static const char luaclassName[];
    static const CZelLuaBinder<Gadget>::LuaRegType luamethods[];
};

const char Gadget::luaclassName[] = "Gadget";
const CZelLuaBinder<Gadget>::LuaRegType Gadget::luamethods[] = {{"Poke", &Gadget::Poke}, {nullptr, nullptr}};

class BinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are static and would otherwise carry over from the test before.
        Widget::alive = 0;
        Widget::calls = 0;
        L = engine.GetLuaState("binder");
        lua_pushinteger(L, 99); // the binder must leave what it finds on the stack
        CZelLuaBinder<Widget>::Register(L);
        CZelLuaBinder<Gadget>::Register(L);
        EXPECT_EQ(lua_gettop(L), 1);
        // Removes the marker, so tests can use absolute stack indices from 1.
        lua_settop(L, 0);
    }

    // Leaves the stack as it was: push adds one value and lua_setglobal takes it off. luaOwned
    // decides whether the collector may delete the widget.
    void SetGlobal(const char* name, Widget* widget, bool luaOwned)
    {
        CZelLuaBinder<Widget>::push(L, widget, luaOwned);
        lua_setglobal(L, name);
    }

    std::string Run(const char* code)
    {
        const ScriptRun run = RunGuarded(L, code);
        return run.status == 0 ? "ok" : run.message;
    }

    void Collect() { lua_gc(L, LUA_GCCOLLECT, 0); }

    // The state belongs to the engine and L only borrows it. Widgets local to a test body are
    // destroyed before this fixture, so they detach while the state is still open.
    CZelScriptingEngine engine;
    lua_State* L = nullptr;
};

TEST_F(BinderTest, RegistrationBuildsTheClassTablesAndWeakTables)
{
    Widget widget;
    SetGlobal("w", &widget, false);
    // The global Widget is the metatable itself, and the class table has a metatable of its own
    // whose __call makes Widget(5) work.
    EXPECT_EQ(Run("local mt = getmetatable(w)\n"
                  "assert(mt == Widget and rawequal(Widget.Get, w.Get) and type(Widget.new) == 'function')\n"
                  "assert(type(getmetatable(Widget).__call) == 'function')"),
              "ok");
    luaL_getmetatable(L, "Widget");
    const int metatable = lua_gettop(L);
    struct Field
    {
        const char* name;
        const char* mode;
    } fields[] = {{"userdata", "v"}, {"do not trash", "k"}};
    // Weak values let a listed userdata be collected although the table still names it; weak keys
    // drop an entry once its key is gone.
    for (const Field& field : fields)
    {
        lua_getfield(L, metatable, field.name);
        ASSERT_TRUE(lua_istable(L, -1)) << field.name;
        lua_getfield(L, -1, "__mode");
        EXPECT_STREQ(lua_tostring(L, -1), field.mode);
        lua_pop(L, 2);
    }
    for (const char* name : {"__tostring", "__gc"})
    {
        lua_getfield(L, metatable, name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    lua_getfield(L, metatable, "__index");
    lua_getglobal(L, "Widget");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
}

TEST_F(BinderTest, RegisteringAgainKeepsTheMetatableItsObjectsCarry)
{
    Widget widget;
    widget.value = 7;
    SetGlobal("w", &widget, false);
    luaL_getmetatable(L, "Widget");
    // The address is only compared, never followed, to tell whether the second Register kept the
    // same table. With a new one, w would go on carrying the old.
    const void* before = lua_topointer(L, -1);
    lua_settop(L, 0);
    CZelLuaBinder<Widget>::Register(L);
    luaL_getmetatable(L, "Widget");
    EXPECT_EQ(lua_topointer(L, -1), before);
    lua_getglobal(L, "w");
    EXPECT_EQ(CZelLuaBinder<Widget>::check(L, -1), &widget);
    lua_settop(L, 0);
    EXPECT_EQ(Run("assert(w:Get() == 7 and rawequal(getmetatable(w), Widget))"), "ok");
}

TEST_F(BinderTest, OneUserdataPerLiveObjectAndProgramObjectsOutliveTheCollector)
{
    Widget widget;
    widget.value = 3;
    CZelLuaBinder<Widget>::push(L, &widget, false);
    CZelLuaBinder<Widget>::push(L, &widget, false);
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    EXPECT_EQ(CZelLuaBinder<Widget>::check(L, 1), &widget);
    lua_settop(L, 0);

    // The two stack slots held the only strong references to the userdata, so this collection must
    // take it.
    Collect();
    EXPECT_EQ(Widget::alive, 1); // program-owned: never deleted by Lua
    luaL_getmetatable(L, "Widget");
    lua_getfield(L, -1, "userdata");
    // The table is keyed by the object's address as a light userdata; the raw read keeps
    // metamethods out of the answer.
    lua_pushlightuserdata(L, &widget);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1)) << "the weak table kept a dropped userdata";
    lua_settop(L, 0);

    // The first userdata is gone, so this push has to make another for the same object: 3 plus 4
    // gives 7.
    SetGlobal("w", &widget, false);
    EXPECT_EQ(Run("w:Add(4) v = w:Get()"), "ok");
    EXPECT_EQ(GlobalText(L, "v"), "7");
}

TEST_F(BinderTest, ObjectsMadeInLuaBelongToLua)
{
    // The colon form passes the class table as an extra first argument, yet b must still get 6.
    // The joined values 5, 6, 7 and the default -1 read "567-1".
    EXPECT_EQ(Run("a = Widget(5) b = Widget:new(6) c = Widget.new(7) d = Widget.new()\n"
                  "values = a:Get() .. b:Get() .. c:Get() .. d:Get()"),
              "ok");
    EXPECT_EQ(GlobalText(L, "values"), "567-1");
    EXPECT_EQ(Widget::alive, 4);
    EXPECT_EQ(Run("a = nil b = nil c = nil d = nil"), "ok");
    Collect();
    EXPECT_EQ(Widget::alive, 0);
}

TEST_F(BinderTest, ToStringNamesTheClassAndTheAddress)
{
    Widget widget;
    SetGlobal("w", &widget, false);
    EXPECT_EQ(Run("text = tostring(w)"), "ok");
    char expected[64];
    // Built from the integer value, because the text %p gives differs between platforms.
    std::snprintf(expected, sizeof(expected), "Widget (0x%llx)",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&widget)));
    EXPECT_EQ(GlobalText(L, "text"), expected);
}

TEST_F(BinderTest, CheckAcceptsOnlyItsOwnClass)
{
    Widget widget;
    lua_pushnil(L);
    lua_pushnumber(L, 1);
    lua_pushstring(L, "w");
    lua_newtable(L);
    // The address of a real Widget, but as a bare light userdata: check must go by the kind of
    // value, not by where it points.
    lua_pushlightuserdata(L, &widget);
    EXPECT_EQ(Run("g = Gadget()"), "ok");
    lua_getglobal(L, "g");
    // A full userdata without a metatable; its bytes are never set, so check must refuse it
    // without reading them as an object.
    lua_newuserdata(L, sizeof(void*));
    const int top = lua_gettop(L);
    for (int index = 1; index <= top; ++index)
        EXPECT_EQ(CZelLuaBinder<Widget>::check(L, index), nullptr) << index;
    // With seven values pushed this asks for index 12, past the top, and must also give null.
    EXPECT_EQ(CZelLuaBinder<Widget>::check(L, top + 5), nullptr);
    EXPECT_EQ(lua_gettop(L), top);
    lua_settop(L, 0);
}

TEST_F(BinderTest, AMethodWithoutItsObjectRaisesAndNeverRuns)
{
    Widget widget;
    SetGlobal("w", &widget, false);
    EXPECT_EQ(Run("g = Gadget()"), "ok");
    // In turn: no argument, a number, the class table, an object of another class, and a plain
    // table followed by a valid number.
    for (const char* code : {"w.Get()", "w.Get(5)", "Widget.Get(Widget)", "w.Get(g)", "w.Add({}, 1)"})
    {
        EXPECT_NE(Run(code).find("without its object"), std::string::npos) << code;
    }
    EXPECT_EQ(Widget::calls, 0);
}

TEST_F(BinderTest, DestroyedObjectsAreDetachedFromEveryState)
{
    lua_State* other = engine.GetLuaState("other");
    CZelLuaBinder<Widget>::Register(other);
    Widget* widget = new Widget();
    SetGlobal("w", widget, false);
    // Each state gets its own userdata for the one object, so its destructor has both to detach.
    CZelLuaBinder<Widget>::push(other, widget, false);
    lua_setglobal(other, "w");

    delete widget; // the scripts outlive it
    for (lua_State* state : {L, other})
    {
        const ScriptRun run = RunGuarded(state, "w:Add(1)");
        EXPECT_NE(run.message.find("no longer exists"), std::string::npos) << run.message;
        // Printing a detached object must still succeed, unlike calling its methods.
        EXPECT_EQ(RunGuarded(state, "t = tostring(w)").status, 0);
    }
    EXPECT_EQ(Widget::calls, 0);

    // A new object, wherever it lands, gets a userdata of its own.
    Widget* next = new Widget();
    // The allocator may reuse the freed address. An entry left under that address would hand back
    // the dead userdata, and n:Add(2) would raise.
    SetGlobal("n", next, false);
    EXPECT_EQ(Run("n:Add(2) v = n:Get()"), "ok");
    EXPECT_EQ(GlobalText(L, "v"), "2");
    EXPECT_EQ(Run("w = nil"), "ok");
    // Collecting the old, detached userdata must leave the new object alone.
    Collect();
    delete next;
}

TEST_F(BinderTest, PushingAnUnregisteredClassRaisesAScriptError)
{
    lua_State* bare = engine.GetLuaState("bare");
    // The push is wrapped in a C function so that its error is raised inside the guarded run;
    // outside a protected call Lua would panic.
    lua_register(bare, "make", [](lua_State* state) -> int {
        static Widget widget;
        CZelLuaBinder<Widget>::push(state, &widget, false);
        return 1;
    });
    const ScriptRun run = RunGuarded(bare, "make()");
    EXPECT_NE(run.message.find("Widget missing metatable"), std::string::npos) << run.message;
    // Null becomes nil before any metatable is needed, so this works even in a state where the
    // class is not registered.
    CZelLuaBinder<Widget>::push(bare, nullptr, false);
    EXPECT_TRUE(lua_isnil(bare, -1));
    lua_settop(bare, 0);
}

} // namespace
