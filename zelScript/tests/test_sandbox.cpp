// Sandboxed states: what a hostile script can reach, and that it can neither hang nor exhaust the
// host. Most runs use a lowered instruction cap so runaway scripts stop quickly; one run keeps the
// default to show it is what a new state gets.
#include <gtest/gtest.h>

#include "script_test_support.h"

namespace
{

constexpr std::uint64_t kTestInstructions = 2000000;
constexpr std::size_t kTestMemory = std::size_t(8) << 20;
// Well above what the instruction cap takes at normal speed, even on a loaded machine.
constexpr std::uint32_t kTestMilliseconds = 1000;
// Caps a test wants out of the way, whatever the machine's load.
constexpr std::uint64_t kOutOfReachInstructions = std::uint64_t(1) << 50;
constexpr std::uint32_t kOutOfReachMilliseconds = 600000;

class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = engine.GetLuaState("sandbox");
        ASSERT_NE(L, nullptr);
        ZelLuaSetLimits(L, kTestMemory, kTestInstructions, kTestMilliseconds);
    }

    // After any stop the state must still run ordinary code, with a fresh budget.
    void ExpectUsable()
    {
        const ScriptRun after = RunGuarded(L, "usable = 0 for i = 1, 1000 do usable = usable + 1 end");
        EXPECT_EQ(after.status, 0) << after.message;
        EXPECT_EQ(GlobalText(L, "usable"), "1000");
    }

    CZelScriptingEngine engine;
    lua_State* L = nullptr;
};

TEST_F(SandboxTest, OnlyTheFourLibrariesAndTheMenuClassesAreReachable)
{
    for (const char* name : {"io", "os", "require", "package", "debug", "dofile", "loadfile", "newproxy", "module"})
        EXPECT_EQ(TypeOf(L, name), "nil") << name;
    for (const char* name :
         {"string", "table", "math", "coroutine", "CZelLuaMenuModule", "CZelLuaMenuVisual", "CZelLuaMenuSelection"})
        EXPECT_EQ(TypeOf(L, name), "table") << name;
    for (const char* name : {"pcall", "xpcall", "load", "loadstring", "string.rep", "string.dump", "table.sort"})
        EXPECT_EQ(TypeOf(L, name), "function") << name;
}

TEST_F(SandboxTest, PrecompiledChunksAreRefusedEverywhere)
{
    struct Case
    {
        const char* code;
    } cases[] = {
        {"f, msg = loadstring(string.dump(function() return 1 end))"},
        {"local dumped = string.dump(function() return 1 end)\n"
         "local done = false\n"
         "f, msg = load(function() if done then return nil end done = true return dumped end)"},
        {"f, msg = loadstring('\\27Lua')"},
    };
    for (const Case& c : cases)
    {
        const ScriptRun run = RunGuarded(L, c.code);
        ASSERT_EQ(run.status, 0) << run.message;
        EXPECT_EQ(GlobalText(L, "f"), "nil") << c.code;
        EXPECT_NE(GlobalText(L, "msg").find("precompiled"), std::string::npos) << c.code;
    }

    // The host entries refuse them as well.
    luaL_loadstring(L, "return string.dump(function() marker = 1 end)");
    lua_call(L, 0, 1);
    std::size_t length = 0;
    const char* bytes = lua_tolstring(L, -1, &length);
    const std::string dumped(bytes, length);
    lua_pop(L, 1);
    EXPECT_NE(ZelLuaLoadSource(L, dumped.data(), dumped.size(), "=bin"), 0);
    lua_pop(L, 1);
    EXPECT_EQ(engine.LuaTestParse(dumped.c_str()), 0);
    engine.LuaParse("sandbox", dumped.c_str());
    EXPECT_EQ(GlobalText(L, "marker"), "nil");

    // Source text still loads through both script entries.
    const ScriptRun source = RunGuarded(L, "g = loadstring('return 7')() + load(function() "
                                           "if not sent then sent = true return 'return 1' end end)()");
    EXPECT_EQ(source.status, 0) << source.message;
    EXPECT_EQ(GlobalText(L, "g"), "8");
}

TEST_F(SandboxTest, DefaultCapsStopAnEndlessLoopAndKeepWhatRanBefore)
{
    lua_State* fresh = engine.GetLuaState("defaults");
    engine.LuaParse("defaults", "x = 1 while true do end");
    EXPECT_EQ(GlobalText(fresh, "x"), "1");
    engine.LuaParse("defaults", "y = 2");
    EXPECT_EQ(GlobalText(fresh, "y"), "2");
}

TEST_F(SandboxTest, RunawayScriptsAreStopped)
{
    // Each row loops forever in a different way; a cap must end every one, and the state must
    // stay usable afterwards. Loops of cheap instructions meet the instruction cap (library work
    // is charged to it); loops of single slow instructions that allocate nothing meet the time
    // limit.
    struct Case
    {
        const char* code;
        EZelLuaStop stop;
    } cases[] = {
        {"while true do end", ZEL_LUA_STOP_INSTRUCTIONS},
        {"while true do pcall(function() while true do end end) end", ZEL_LUA_STOP_INSTRUCTIONS},
        {"while true do xpcall(function() while true do end end, function() while true do end end) end",
         ZEL_LUA_STOP_INSTRUCTIONS},
        {"while true do pcall(pcall, pcall, function() while true do end end) end", ZEL_LUA_STOP_INSTRUCTIONS},
        {"local co = coroutine.create(function() while true do end end) while true do coroutine.resume(co) end",
         ZEL_LUA_STOP_INSTRUCTIONS},
        {"while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
         ZEL_LUA_STOP_INSTRUCTIONS},
        {"local f = coroutine.wrap(function() while true do end end) f()", ZEL_LUA_STOP_INSTRUCTIONS},
        {"while true do load(function() while true do end end) end", ZEL_LUA_STOP_INSTRUCTIONS},
        {"local function f() return f() end f()", ZEL_LUA_STOP_INSTRUCTIONS},
        {"local s = string.rep('x', 1000000) while true do pcall(string.upper, s) end", ZEL_LUA_STOP_INSTRUCTIONS},
        {"local t = {} for i = 1, 100000 do t[i] = i end while true do collectgarbage() end",
         ZEL_LUA_STOP_INSTRUCTIONS},
        {"local t = {} for i = 1, 20000 do t[i] = (i * 7919) % 20011 end while true do table.sort(t) end",
         ZEL_LUA_STOP_INSTRUCTIONS},
        {"local s = string.rep('x', 1000000) while true do local y = s .. 'a' end", ZEL_LUA_STOP_TIME},
        {"local s = string.rep('x', 1000000) while true do local y = s:find('y', 1, true) end",
         ZEL_LUA_STOP_INSTRUCTIONS},
        {"local t = {} for i = 1, 100000 do t[i] = i end while true do table.insert(t, 1, 0) table.remove(t, 1) end",
         ZEL_LUA_STOP_INSTRUCTIONS},
        {"local s = string.rep('x', 1000000) local t = s:sub(1, -2) .. 'y' while true do local b = s < t end",
         ZEL_LUA_STOP_TIME},
    };
    for (const Case& c : cases)
    {
        // Which cap a row meets must not depend on how fast this machine is: the cap a row is
        // not about is set far out of reach.
        if (c.stop == ZEL_LUA_STOP_TIME)
            ZelLuaSetLimits(L, 0, kOutOfReachInstructions, kTestMilliseconds);
        else
            ZelLuaSetLimits(L, 0, kTestInstructions, kOutOfReachMilliseconds);
        const ScriptRun run = RunGuarded(L, c.code);
        EXPECT_NE(run.status, 0) << c.code;
        EXPECT_EQ(run.stop, c.stop) << c.code << ": " << run.message;
        EXPECT_NE(run.message.find("limit reached"), std::string::npos) << c.code << ": " << run.message;
        ExpectUsable();
    }
}

TEST_F(SandboxTest, MemoryBombsStopOnTheMemoryCapAndTheStateRecovers)
{
    // Enough instructions that memory runs out first.
    ZelLuaSetLimits(L, 0, ZEL_LUA_DEFAULT_INSTRUCTION_LIMIT, 10000);
    const char* cases[] = {
        "local s = 'x' while true do s = s .. s end",
        "local t = {} local i = 0 while true do i = i + 1 t[i] = {i} end",
        "local ok = pcall(function() local s = 'x' while true do s = s .. s end end) caught = true",
        "big = string.rep('x', 1e9)",
    };
    for (const char* code : cases)
    {
        const ScriptRun run = RunGuarded(L, code);
        EXPECT_NE(run.status, 0) << code;
        EXPECT_EQ(GlobalText(L, "caught"), "nil") << "a script's pcall caught the memory stop";
        EXPECT_LT(ZelLuaGetMemoryInUse(L), kTestMemory);
        if (run.stop == ZEL_LUA_STOP_MEMORY)
            EXPECT_NE(run.message.find("not enough memory"), std::string::npos) << run.message;
        else
            EXPECT_NE(run.message.find("too large"), std::string::npos) << code << ": " << run.message;
        ExpectUsable();
    }
}

TEST_F(SandboxTest, HostAllocationsOutsideACallNeverMeetTheCap)
{
    const char code[] = "copy = hostText .. 'x'";
    ASSERT_EQ(ZelLuaLoadSource(L, code, sizeof(code) - 1, "=test"), 0);
    ZelLuaSetLimits(L, 256 * 1024, 0);
    const std::string big(1 << 20, 'h');
    lua_pushlstring(L, big.data(), big.size());
    lua_setglobal(L, "hostText");
    EXPECT_GT(ZelLuaGetMemoryInUse(L), std::size_t(256 * 1024));
    // Script code now finds no room, and says so; the host's value is intact.
    EZelLuaStop stop = ZEL_LUA_STOP_NONE;
    EXPECT_NE(ZelLuaGuardedCall(L, 0, 0, &stop), 0);
    EXPECT_EQ(stop, ZEL_LUA_STOP_MEMORY);
    lua_pop(L, 1);
    lua_getglobal(L, "hostText");
    EXPECT_EQ(lua_objlen(L, -1), big.size());
    lua_pop(L, 1);
}

TEST_F(SandboxTest, EveryOutermostCallHasAFreshBudgetButNestedCallsShareIt)
{
    // About 60 % of the budget per run: two runs in a row both finish.
    const char* work = "local n = 0 for i = 1, 400000 do n = n + 1 end done = (done or 0) + 1";
    EXPECT_EQ(RunGuarded(L, work).status, 0);
    EXPECT_EQ(RunGuarded(L, work).status, 0);
    EXPECT_EQ(GlobalText(L, "done"), "2");

    // A host function that calls back into the same state must not renew the budget.
    lua_register(L, "callBack", [](lua_State* state) -> int {
        lua_pushvalue(state, 1);
        ZelLuaGuardedCall(state, 0, 0);
        return 0;
    });
    const ScriptRun nested = RunGuarded(L, "for i = 1, 5 do callBack(function() "
                                           "local n = 0 for j = 1, 400000 do n = n + 1 end end) end");
    EXPECT_EQ(nested.stop, ZEL_LUA_STOP_INSTRUCTIONS);
    ExpectUsable();
}

TEST_F(SandboxTest, LibraryFunctionsWithoutInstructionsAreBounded)
{
    // An empty text repeated without end would loop inside the library.
    EXPECT_EQ(RunGuarded(L, "r = string.rep('', 2^52)").status, 0);
    EXPECT_EQ(GlobalText(L, "r"), "");
    // A pattern that nests deeper than the matcher allows would recurse past the C stack.
    const ScriptRun deep = RunGuarded(L, "string.find(string.rep('a', 1000), string.rep('a?', 100000))");
    EXPECT_NE(deep.status, 0);
    EXPECT_NE(deep.message.find("pattern too complex"), std::string::npos) << deep.message;
    // Ordinary patterns, plain searches and replacements keep working.
    EXPECT_EQ(RunGuarded(L, "p = string.gsub('a-b-c', '%-', '+') .. string.find('x?y', '?', 1, true)").status, 0);
    EXPECT_EQ(GlobalText(L, "p"), "a+b+c2");
    EXPECT_EQ(RunGuarded(L, "t = {3, 1, 2} table.sort(t, function(a, b) return a > b end) s = table.concat(t)").status,
              0);
    EXPECT_EQ(GlobalText(L, "s"), "321");
}

TEST(SandboxPlainState, GuardedCallOnAStateMadeElsewhereIsAPlainProtectedCall)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    EXPECT_EQ(ZelLuaIsSandbox(L), 0);
    EXPECT_EQ(RunGuarded(L, "error('boom')").message, "test:1: boom");
    const ScriptRun ok = RunGuarded(L, "for i = 1, 3000000 do end");
    EXPECT_EQ(ok.status, 0);
    lua_close(L);
}

} // namespace
