// The scripting bridge over a real scripting engine: the joined level text and the prefix
// rewrite, rebuilding by an append, the call convention's "TXLUA : " lines and cap stops, the
// binder's identity and ownership rules, the registration table, the built-in scripts and
// LoadScript's wrapping.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "TxBuiltInScripts.h"
#include "TxLuaClasses.h"
#include "TxScript.h"
#include "TxScriptBridge.h"
#include "TxStream.h"
#include "chunk_record_bytes.h"
#include "world/world_fixture.h"
#include "zelChunkSet.h"
#include "zelEngineContainer.h"
#include "zelLua.h"
#include "zelLuaScript.h"
#include "zelScript.h"

namespace
{

// Keeps text messages only, one vector entry per console call, so tests can count logged errors by
// the size of the vector.
void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void* param)
{
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}

// Walks the global table and returns its string keys, leaving the stack as it found it.
std::set<std::string> Globals(lua_State* L)
{
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        // The type is tested first because lua_tostring converts a number key in place, which
        // would confuse the next lua_next.
        if (lua_type(L, -2) == LUA_TSTRING)
            names.insert(lua_tostring(L, -2));
        // Pops the value but leaves the key, which lua_next needs to continue; the last call pops
        // the key itself.
        lua_pop(L, 1);
    }
    return names;
}

} // namespace

// Puts a real engine and bridge under the world fixture, with a console that records what handlers
// log and two placed objects to carry scripts. The level state does not exist usefully until a
// test calls Parse.
class BridgeTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        engine = new CZelScriptingEngine();
        bridge = new CTxZelScriptingModule(engine);
        TumbleMgr_SetScriptingModule(bridge);
        console = new CTxConsole(CZelString("Script"), &CollectLine, &lines);
        TumbleMgr_AddConsole(console);
        first = PlacedObject("First");
        second = PlacedObject("Second");
    }

    void TearDown() override
    {
        // The level state closes first, while the bridge is still installed and the objects its
        // values may point to still exist. The rest is undone afterwards, with the base fixture
        // last, as it was set up first.
        bridge->LuaFreeState(TX_DOMINO_SET_STATE);
        first->Release();
        second->Release();
        TumbleMgr_RemoveConsole(console);
        console->Release();
        TumbleMgr_SetScriptingModule(nullptr);
        bridge->Release();
        engine->Release();
        WorldTest::TearDown();
    }

    void Attach(CTxWorldObject* object, const std::string& text)
    {
        object->AddLuaScript("Script")->SetContent(CZelString(text.c_str()));
    }

    // LuaParse over the given objects and no group.
    void Parse(std::initializer_list<CTxWorldObject*> objects, bool append = false)
    {
        T_ZELArray<CTxWorldObject*> list;
        for (CTxWorldObject* object : objects)
            list.Add(object);
        T_ZELArray<CTxWorldObjectGroup*> groups;
        // LuaParse builds the level from the given objects alone; LuaAppendParse adds their text
        // to what was parsed before and builds the state anew.
        if (append)
            bridge->LuaAppendParse(TX_DOMINO_SET_STATE, list, groups);
        else
            bridge->LuaParse(TX_DOMINO_SET_STATE, list, groups);
    }

    // Asked for again at each use because a parse replaces the state, so a pointer kept across
    // Parse would refer to a closed one.
    lua_State* State() { return bridge->GetLuaState(TX_DOMINO_SET_STATE); }

    // Runs a statement in the level state (unprefixed) and reads global name as text.
    std::string Eval(const std::string& statement, const char* name = "result")
    {
        lua_State* L = State();
        const int top = lua_gettop(L);
        EXPECT_EQ(0, ZelLuaLoadSource(L, statement.c_str(), statement.size(), "test"));
        const int failed = ZelLuaGuardedCall(L, 0, 0);
        // A failed call leaves its message on top of the stack. The "error: " mark lets tests tell
        // a Lua error from a normal result.
        std::string value = failed != 0 ? std::string("error: ") + lua_tostring(L, -1) : std::string();
        if (failed == 0)
        {
            lua_getglobal(L, name);
            // Numbers are read as text, so 2 gives "2". Booleans, tables and functions have no
            // such text and give "?", which is why the tests wrap them in type() or tostring().
            value = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "?");
        }
        // Drops the result or the message alike, so Eval can be called between pushes without
        // moving the caller's stack.
        lua_settop(L, top);
        return value;
    }

    std::string Prefix(const void* owner) { return bridge->GetScriptProcPrefix(owner).GetString(); }

    CZelScriptingEngine* engine = nullptr;
    CTxZelScriptingModule* bridge = nullptr;
    CTxConsole* console = nullptr;
    std::vector<std::string> lines;
    CTxWorldObject* first = nullptr;
    CTxWorldObject* second = nullptr;
};

// The rewrite is plain text replacement, not Lua parsing: the prefix goes in after each "function"
// followed by a blank, even inside comments and strings. "function(" and "Function X" stay as they
// are, and in "functionfunction y" only the second word has the blank after it.
TEST_F(BridgeTest, EveryFunctionBlankGetsThePrefixByteForByte)
{
    struct Case
    {
        const char* text;
        const char* expected; // "@" stands for the prefix
    };
    const Case cases[] = {
        {"function OnCollide(o) end", "function @OnCollide(o) end"},
        {"-- a function here\ns = 'function x'", "-- a function @here\ns = 'function @x'"},
        {"f = function(a) end", "f = function(a) end"},
        {"f = function (a) end", "f = function @(a) end"},
        {"Function X functionfunction y", "Function X functionfunction @y"},
    };
    const std::string prefix = Prefix(first);
    char expectedPrefix[40];
    // The prefix is built from the owner's address: an object at 0x1a2b0 gets "TX1a2b0_". Two live
    // objects therefore cannot share one.
    std::snprintf(expectedPrefix, sizeof(expectedPrefix), "TX%lx_", reinterpret_cast<unsigned long>(first));
    EXPECT_EQ(expectedPrefix, prefix);
    for (const Case& c : cases)
    {
        std::string expected = c.expected;
        // Ends because the prefix contains no "@", so each round removes one mark and adds none.
        for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@'))
            expected.replace(at, 1, prefix);
        CZelString text(c.text);
        bridge->MassageScriptContent(first, text);
        EXPECT_EQ(expected, text.GetString()) << c.text;
    }
}

TEST_F(BridgeTest, TheLevelTextIsTheBuiltInsThenEachOwnersPrefixedScripts)
{
    Attach(first, "function OnCollide(o, other) hits = 'first' end");
    Attach(second, "function OnCollide(o, other) hits = 'second' end");
    Parse({first, second});
    // The built-in texts are joined without a separator since they end in a line break themselves,
    // while each object's script gets a "\n" after it.
    const std::string expected = std::string(TxLoadBuiltInScript(TX_TEXT_DEFINITIONS).GetString()) +
                                 TxLoadBuiltInScript(TX_TEXT_MATRIX_FUNCTIONS).GetString() +
                                 TxLoadBuiltInScript(TX_TEXT_GEOMETRY_FUNCTIONS).GetString() + "function " +
                                 Prefix(first) + "OnCollide(o, other) hits = 'first' end\nfunction " + Prefix(second) +
                                 "OnCollide(o, other) hits = 'second' end\n";
    EXPECT_EQ(expected, bridge->GetLevelScriptText());
    EXPECT_EQ(1, first->IsLuaEventPrepared(CTxWorldObject::LUA_EVENT_COLLIDE));
    EXPECT_EQ(1, second->IsLuaEventPrepared(CTxWorldObject::LUA_EVENT_COLLIDE));
    // The later object runs first, so the value has to change from "second" to "first". If both
    // handlers shared one name, the last definition would win and both events would give the same
    // text.
    second->OnSimulationCollide(first);
    EXPECT_EQ("second", Eval("result = hits"));
    first->OnSimulationCollide(second);
    EXPECT_EQ("first", Eval("result = hits"));
    // Both definitions were renamed, so the plain name stays undefined.
    EXPECT_EQ("nil", Eval("result = OnCollide"));
    EXPECT_EQ("function", Eval("result = type(MatIdentity)"));
}

TEST_F(BridgeTest, ALevelWithoutScriptsHoldsLibrariesClassesAndBuiltInsOnly)
{
    // A separate state from the same engine supplies the names that are there without any level
    // text, so only what the bridge adds is examined below.
    const std::set<std::string> baseline = Globals(engine->GetLuaState("Baseline"));
    Parse({});
    const std::string builtIns = bridge->GetLevelScriptText();
    std::size_t count = 0;
    const TxLuaClassRow* rows = TxGetLuaClassRows(&count);
    for (const std::string& name : Globals(State()))
    {
        if (baseline.count(name) != 0)
            continue;
        bool bound = false;
        // A row without a register function binds no table, so its name does not excuse a global.
        for (std::size_t i = 0; i < count; ++i)
            bound = bound || (rows[i].registerClass != nullptr && name == rows[i].luaName);
        // Defined at the start of a line of the built-in text ("NAME   =" or "function NAME(").
        bool builtIn = name == "sinus" || name == "cosinus";
        // A hit may be just the start of a longer name: after "TXG_CMD" in "TXG_CMD_NULL" comes
        // "_" instead of "=", so the search goes on to the next line that starts the same way.
        for (std::size_t at = builtIns.find("\n" + name); at != std::string::npos && !builtIn;
             at = builtIns.find("\n" + name, at + 1))
        {
            const std::size_t after = builtIns.find_first_not_of(' ', at + 1 + name.size());
            builtIn = after != std::string::npos && builtIns[after] == '=';
        }
        builtIn = builtIn || builtIns.find("function " + name + "(") != std::string::npos;
        EXPECT_TRUE(bound || builtIn) << name;
    }
    EXPECT_EQ("table", Eval("result = type(CTxWorldObject)"));
}

TEST_F(BridgeTest, ASyntaxErrorAnywhereLeavesNoHandlerAtAll)
{
    Attach(first, "function OnCollide(o) end");
    // A blank before the parenthesis of an anonymous function turns it into a broken definition.
    Attach(second, "handler = function (o) end");
    Parse({first, second});
    // The rewrite turns the second script into "handler = function TX..._(o) end", a name where
    // Lua allows none. The level text is loaded as one piece, so the first object's correct
    // handler and the built-ins are lost with it.
    EXPECT_EQ(0, first->IsLuaEventPrepared(CTxWorldObject::LUA_EVENT_COLLIDE));
    EXPECT_EQ("nil", Eval("result = TXG_CMD_NULL"));
    EXPECT_EQ("nil", Eval("result = MatIdentity"));
}

TEST_F(BridgeTest, AnOwnHelperCalledByItsPlainNameFailsAndIsLogged)
{
    // Only the definition is renamed; the call inside the handler still says Helper, which is nil
    // in the level state. The event returns 1 all the same, and the failure shows only as a logged
    // line.
    Attach(first, "function Helper() return 1 end\nfunction OnCollide(o, other) return Helper() end");
    Parse({first});
    EXPECT_EQ(1, first->OnSimulationCollide(nullptr));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("TXLUA : "));
    EXPECT_NE(std::string::npos, lines[0].find("Helper"));
}

TEST_F(BridgeTest, AnAppendRebuildsFromAllTextSoFar)
{
    Attach(first, "counter = 1\nfunction OnCollide(o, other) counter = counter + 1 made = CTxWorldObject() end");
    Parse({first});
    first->OnSimulationCollide(nullptr);
    // The text set counter to 1 and the handler raised it once.
    EXPECT_EQ("2", Eval("result = counter"));
    // The core takes a reference on the script-made object, as a group or payload would.
    lua_State* L = State();
    lua_getglobal(L, "made");
    // check hands out the bare pointer without taking a reference: the count of 2 below is Lua's
    // own plus the AddRef made here.
    CTxWorldObject* made = CZelLuaBinder<CTxWorldObject>::check(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(nullptr, made);
    made->AddRef();
    EXPECT_EQ(2, made->GetRefCount());
    // The core pushing it later keeps Lua's first ownership.
    CZelLuaBinder<CTxWorldObject>::push(L, made, false);
    lua_pop(L, 1);

    Attach(second, "function OnCollide(o, other) counter = counter + 10 end");
    Parse({second}, true);
    // The first object's text ran again in a fresh state, so counter is back at 1 and the object
    // stored by the old handler is gone from the globals.
    EXPECT_EQ("1", Eval("result = counter"));
    EXPECT_EQ("nil", Eval("result = made"));
    // The old state's collection let go of Lua's reference only.
    EXPECT_EQ(1, made->GetRefCount());
    made->Release();
    // The first object's handler, prepared before, is defined again under the same name.
    first->OnSimulationCollide(nullptr);
    second->OnSimulationCollide(nullptr);
    // 1 from the text, plus 1 from the first object's handler, plus 10 from the second's.
    EXPECT_EQ("12", Eval("result = counter"));
    EXPECT_TRUE(lines.empty());
}

TEST_F(BridgeTest, ErrorsAreLoggedVerbatimAndTheStackIsPutBack)
{
    struct Case
    {
        const char* body;
        const char* line;
    };
    // Level 0 keeps Lua from putting the source position in front of the message. The percent
    // signs must come out unchanged, so the message may not serve as a format string. A number
    // counts as unspecified too, although Lua could convert it to text.
    const Case cases[] = {
        {"error('50%s off %d', 0)", "TXLUA : 50%s off %d\n"},
        {"error({})", "TXLUA : Unspecified error\n"},
        {"error(42, 0)", "TXLUA : Unspecified error\n"},
        {"error()", "TXLUA : Unspecified error\n"},
    };
    for (const Case& c : cases)
    {
        lines.clear();
        // Without this the previous round's script would stay attached and be parsed along with
        // the new one.
        first->ClearLuaScripts();
        Attach(first, std::string("function OnCollide(o, other) ") + c.body + " end");
        Parse({first});
        // Measured after Parse because the parse made a new state with a stack of its own.
        const int top = lua_gettop(State());
        EXPECT_EQ(1, first->OnSimulationCollide(nullptr));
        EXPECT_EQ(top, lua_gettop(State()));
        ASSERT_EQ(1u, lines.size()) << c.body;
        EXPECT_EQ(c.line, lines[0]) << c.body;
    }
}

TEST_F(BridgeTest, ARunawayHandlerStopsAndTheNextEventRuns)
{
    // The counter rises before the trouble starts, so aborted calls are counted too. The first
    // call loops forever, the second grows a table without end, and the third returns normally.
    Attach(first, "calls = 0\nfunction OnCollide(o, other) calls = calls + 1\n"
                  "if calls == 1 then while true do end end\n"
                  "if calls == 2 then local t = {} while true do t[#t + 1] = string.rep('x', 4096) end end end");
    Parse({first});
    // Lower limits on this state make both runaway calls stop soon. They are set after Parse,
    // since the state they apply to must exist first.
    ZelLuaSetLimits(State(), std::size_t(8) << 20, 2000000);
    first->OnSimulationCollide(nullptr);
    first->OnSimulationCollide(nullptr);
    first->OnSimulationCollide(nullptr);
    EXPECT_EQ("3", Eval("result = calls"));
    // Two aborted calls give two lines; the third adds none, which shows that the state is still
    // usable.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[0].find("TXLUA : "));
    EXPECT_EQ(0u, lines[1].find("TXLUA : "));
}

TEST_F(BridgeTest, TheBinderKeepsOneValuePerObjectAndItsFirstOwnership)
{
    Parse({});
    lua_State* L = State();
    const int top = lua_gettop(L);
    // A null object is pushed as nil, with a return value of 0, so scripts can test for it.
    EXPECT_EQ(0, CZelLuaBinder<CTxWorldObject>::push(L, nullptr, false));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, top);

    CZelLuaBinder<CTxWorldObject>::push(L, first, false);
    CZelLuaBinder<CTxWorldObject>::push(L, first, true); // the first ownership holds
    // Raw equality shows that both pushes gave the same Lua value, not two values around one
    // pointer. Scripts can therefore compare objects and use them as table keys.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_setglobal(L, "held");
    lua_settop(L, top);
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<void*>(first));
    EXPECT_EQ(std::string("CTxWorldObject (") + address + ")", Eval("result = tostring(held)"));
    // The class table is itself the metatable, so a function a script adds to it, such as Wobble,
    // can be called at once on values that already exist.
    EXPECT_EQ("true", Eval("result = tostring(getmetatable(held) == CTxWorldObject)"));
    EXPECT_EQ("7", Eval("CTxWorldObject.Wobble = function(o) return 7 end result = held:Wobble()"));

    // check leaves the stack as it was, whatever the value.
    lua_pushnil(L);
    lua_pushnumber(L, 3);
    lua_newtable(L);
    lua_getglobal(L, "held");
    // Slots top + 1 to top + 3 hold nil, 3 and an empty table, which all give null instead of
    // raising an error; top + 4 holds the real object.
    for (int index = top + 1; index <= top + 3; ++index)
        EXPECT_EQ(nullptr, CZelLuaBinder<CTxWorldObject>::check(L, index));
    EXPECT_EQ(first, CZelLuaBinder<CTxWorldObject>::check(L, top + 4));
    EXPECT_EQ(top + 4, lua_gettop(L));
    lua_settop(L, top);

    // Closing the state spares the core's object.
    bridge->LuaFreeState(TX_DOMINO_SET_STATE);
    // The count is still 1 because the first push said that Lua does not own the object; had the
    // second push's true taken effect, closing the state would have taken a reference away.
    EXPECT_EQ(1, first->GetRefCount());
}

TEST_F(BridgeTest, AnObjectTheCoreDestroysIsDetachedFromTheState)
{
    Parse({});
    CTxWorldObject* doomed = PlacedObject("Doomed");
    CZelLuaBinder<CTxWorldObject>::push(State(), doomed, false);
    lua_setglobal(State(), "held");
    // Lua held the object without owning it, so this destroys it while the global still refers to
    // it. The method call must then end in a Lua error instead of reaching freed memory.
    doomed->Release();
    EXPECT_EQ(0u, Eval("result = held:GetID()").find("error: "));
}

TEST_F(BridgeTest, EveryMethodToleratesAScriptMadeObjectAndBadCalls)
{
    Parse({});
    // A script-made object belongs to no level and has no body; methods called without their
    // arguments, with a dot instead of a colon or on a stranger raise Lua errors at worst.
    EXPECT_EQ("56", Eval("local o = CTxWorldObject() result = 0\n"
                         "for name, f in pairs(CTxWorldObject) do result = result + 1\n"
                         "  if name ~= 'new' then pcall(f, o) pcall(f, o, 1, 2, 3, 4, 5, 6) pcall(f) pcall(f, 7)\n"
                         "    pcall(f, o, o, o) pcall(f, {}) end end"));
    // "new" called with a dot and nothing else still makes an object.
    EXPECT_EQ("CTxWorldObject (", Eval("result = tostring(CTxWorldObject.new()):sub(1, 16)"));
}

TEST_F(BridgeTest, ClassesRegisterInTheirFixedOrderAndNames)
{
    const char* const expected[] = {
        "CTxBasicDominoSet", "CDominoSet",        "CTxWorldObject", "CTxDomino",          "CTxWorldObjectGroup",
        "CTxoHelpBubble",    "TxoGameCmdPayload", "CTxoToyBox",     "CTxoToyBoxNode",     "CTxoUI",
        "CTxCheckpoint",     "CTxFlyByPoint",     "CTxParrot",      "CTxParticleEmitter", "CTxParticle",
        "CTxTriggerBox",     "CTxoUserAction"};
    std::size_t count = 0;
    const TxLuaClassRow* rows = TxGetLuaClassRows(&count);
    ASSERT_EQ(17u, count);
    Parse({});
    for (std::size_t i = 0; i < count; ++i)
    {
        EXPECT_STREQ(expected[i], rows[i].luaName);
        // A row without a register function keeps its place in the order, but its name stays nil
        // in the state.
        EXPECT_EQ(rows[i].registerClass != nullptr ? "table" : "nil",
                  Eval(std::string("result = type(") + rows[i].luaName + ")"))
            << rows[i].luaName;
    }
    // The world-object table: its 55 rows and "new".
    EXPECT_EQ("56", Eval("result = 0 for k in pairs(CTxWorldObject) do result = result + 1 end"));
}

TEST_F(BridgeTest, BuiltInScriptsGiveTheirConstantsAndFunctions)
{
    for (int number : {TX_TEXT_DEFINITIONS, TX_TEXT_MATRIX_FUNCTIONS, TX_TEXT_GEOMETRY_FUNCTIONS})
    {
        const std::string text = TxLoadBuiltInScript(number).GetString();
        ASSERT_GT(text.size(), 2u);
        EXPECT_EQ("\r\n", text.substr(text.size() - 2));
        // Each line feed must follow a carriage return, so the texts use CRLF throughout.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            EXPECT_EQ('\r', text[at - 1]) << number;
    }
    // A number that belongs to no built-in text gives an empty string, not an error.
    EXPECT_TRUE(TxLoadBuiltInScript(164).IsEmpty());

    Parse({});
    struct Case
    {
        const char* statement;
        const char* expected;
    };
    // Matrices are 16 numbers by rows, with the translation in elements 13 to 15. In the MatMul
    // case the last row 5, 6, 7, 1 is scaled by 2, 3, 4 to 10, 18, 28, 1, so the left matrix is
    // applied first. With element 16 at zero, MatTransform gives zeros instead of dividing by it,
    // and Normalize does the same for a vector of no length. For 0, 3, 4 the length is 5, hence
    // 0.6 and 0.8.
    const Case cases[] = {
        {"result = TXG_CMD_NULL", "-32768"},
        {"result = TXG_CMD_ADD_TOYBOX_ITEM", "-32735"},
        {"result = TXG_CMD_SPIN_OBJECT", "-32746"},
        {"result = TXG_POPUP_MORE_INFO", "-32754"},
        {"result = TX_PARROT_NAME3", "Biscuit"},
        {"result = STANDARD_DOMINO_HEIGHT", "5.01"},
        {"result = TXTS_NOT_A_TOPPLE_LINK", "-1"},
        {"result = TX_PLAYSOUND_LOOP", "1"},
        {"local a = {1,2,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1} local b = {} MatBuildByScale(2, 3, 4, b) local r = {}\n"
         "MatMul(a, b, r) result = table.concat(r, ',')",
         "2,6,0,0,0,3,0,0,0,0,4,0,10,18,28,1"},
        {"local m = {} MatBuildByRotation(0, 0, 1, math.pi / 2, m) result = string.format('%.3f %.3f %.3f', sinus, "
         "cosinus, m[2])",
         "1.000 0.000 -1.000"},
        {"local m = {} MatBuildByTranslation(1, 2, 3, m) local x, y, z = MatTransform(1, 1, 1, m) "
         "result = x .. ' ' .. y .. ' ' .. z",
         "2 3 4"},
        {"local m = {} MatIdentity(m) m[16] = 0 local x, y, z = MatTransform(1, 2, 3, m) "
         "result = x .. ' ' .. y .. ' ' .. z",
         "0 0 0"},
        {"local x, y, z = Normalize(0, 0, 0) result = x .. ' ' .. y .. ' ' .. z", "0 0 0"},
        {"local x, y, z = Normalize(0, 3, 4) result = x .. ' ' .. y .. ' ' .. z", "0 0.6 0.8"},
        {"result = string.format('%.4f', ToDegrees(ToRadians(90)))", "90.0000"},
        {"result = Magnitude(3, 4, 0)", "5"},
        {"result = Distance({}, {})", "error: "},
    };
    for (const Case& c : cases)
    {
        const std::string value = Eval(c.statement);
        if (std::string(c.expected) == "error: ")
            EXPECT_EQ(0u, value.find("error: ")) << c.statement;
        else
            EXPECT_EQ(c.expected, value) << c.statement;
    }
    // Distance of two world objects: the length between their centres.
    float at[16];
    Translation(3, 4, 0, at);
    second->SetMatrix(at, 0);
    const VTriple a = first->GetCenter();
    const VTriple b = second->GetCenter();
    // Computed from the centres the objects report, so the test does not depend on where the
    // fixture placed the first one. The tolerance covers the difference between float here and
    // Lua's double arithmetic.
    const float expected = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    CZelLuaBinder<CTxWorldObject>::push(State(), first, false);
    lua_setglobal(State(), "a");
    CZelLuaBinder<CTxWorldObject>::push(State(), second, false);
    lua_setglobal(State(), "b");
    EXPECT_NEAR(expected, std::stod(Eval("result = Distance(a, b)")), 1e-4);
}

TEST_F(BridgeTest, LoadScriptWrapsLuaAndModuleScriptsOnly)
{
    using namespace chunkbytes;
    auto saved = [](CZelScript* script)
    {
        CZelChunkSet* set = script->Save();
        const auto* raw = static_cast<const unsigned char*>(set->GetRawChunk());
        // The bytes are copied before the chunk set is released, because the raw pointer refers to
        // memory the set holds. The helper also uses up the script passed to it.
        Bytes bytes(raw, raw + set->GetTotalSize());
        set->Release();
        script->Release();
        return bytes;
    };
    auto load = [&](const Bytes& bytes)
    {
        // The stream lasts only for this call, so the loaded script has to hold its own copy of
        // the content that the checks read later.
        CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        return bridge->LoadScript(&stream);
    };
    auto* lua = new CZelLuaScript();
    lua->SetContent(CZelString("x = 1"));
    CTxScript* loadedLua = load(saved(lua));
    ASSERT_NE(nullptr, loadedLua);
    EXPECT_EQ(TX_SCRIPT_LUA, loadedLua->GetType());
    EXPECT_STREQ("x = 1", static_cast<CTxLuaScript*>(loadedLua)->GetContent().GetString());
    // The wrapper arrives with a single reference, which belongs to the caller.
    EXPECT_EQ(1, loadedLua->GetRefCount());
    loadedLua->Release();

    auto* module = new CZelDLLScript();
    module->SetScriptFilename(CZelString("gears.dll"));
    CTxScript* loadedModule = load(saved(module));
    ASSERT_NE(nullptr, loadedModule);
    EXPECT_EQ(TX_SCRIPT_MODULE, loadedModule->GetType());
    EXPECT_STREQ("gears.dll", static_cast<CTxDLLScript*>(loadedModule)->GetScriptFilename().GetString());
    loadedModule->Release();

    Bytes type3;
    Put32(type3, 3);
    // Three inputs give null: a script record whose type is 3, one with a source but no type, and
    // an empty stream.
    EXPECT_EQ(nullptr, load(Record(ZEL_CHUNK_SCRIPT, "s", 7, Record(ZEL_CHUNK_SCRIPT_TYPE, "", 3, type3))));
    EXPECT_EQ(nullptr, load(Record(ZEL_CHUNK_SCRIPT, "s", 7, Record(ZEL_CHUNK_SCRIPT_SOURCE, "", 7, Bytes{'x', 0}))));
    EXPECT_EQ(nullptr, load(Bytes{}));
}

TEST(BridgeOverModule, TheBridgeRunsOverTheEngineTheGameLoadsByName)
{
    // The container is declared first and so outlives the bridge that uses its engine. The engine
    // is not released by hand here, unlike in the fixture; the container was given the name of the
    // function that destroys it.
    CZelEngineContainer container("zelscript.so", "CreateScriptingEngine", "DestroyScriptingEngine");
    ASSERT_NE(nullptr, container.GetEngine());
    auto* bridge = new CTxZelScriptingModule(static_cast<CZelScriptingEngine*>(container.GetEngine()));
    TumbleMgr_SetScriptingModule(bridge);
    auto* object = new CTxWorldObject();
    object->AddLuaScript("Part")->SetContent(CZelString("function OnCollide(o, other) seen = TXG_CMD_NULL end"));
    T_ZELArray<CTxWorldObject*> objects;
    objects.Add(object);
    T_ZELArray<CTxWorldObjectGroup*> groups;
    bridge->LuaParse(TX_DOMINO_SET_STATE, objects, groups);
    // Preparation finds the handler under its prefixed name, as with an engine made directly.
    EXPECT_EQ(1, object->IsLuaEventPrepared(CTxWorldObject::LUA_EVENT_COLLIDE));
    object->OnSimulationCollide(nullptr);
    lua_State* L = bridge->GetLuaState(TX_DOMINO_SET_STATE);
    lua_getglobal(L, "seen");
    // The handler copied a built-in constant into a global, so this value shows that the built-in
    // text and the object's script ran in the same state.
    EXPECT_EQ(-32768.0, lua_tonumber(L, -1));
    lua_pop(L, 1);
    // The state is closed before the object is released and the bridge is uninstalled, the same
    // order as in the fixture's TearDown.
    bridge->LuaFreeState(TX_DOMINO_SET_STATE);
    object->Release();
    TumbleMgr_SetScriptingModule(nullptr);
    bridge->Release();
}
