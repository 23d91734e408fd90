// The sandbox's pattern functions must answer exactly as Lua's own do: each expression is run in
// a plain state with Lua's library and in a sandbox, and the results (or error messages) compared.
// Then the cases Lua's matcher cannot bound: backtracking over long subjects and deep patterns.
#include <gtest/gtest.h>

#include <string>

#include "script_test_support.h"

namespace
{

// Lua snippets run as source text and are judged by the text they leave behind. Evaluate puts an
// expression in place of the @ in this template, runs it and reads back the global result, so the
// answers of two separate states compare as strings. The template writes each value with its type
// and counts values with select, so a number differs from its text and trailing nils are not lost.
// The second test skips the template: it runs whole statements under set caps and checks how each
// was stopped.
const char kSerialise[] = R"(
local function serialise(ok, ...)
  local parts = { tostring(ok) }
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) .. ":" .. tostring(v)
  end
  return table.concat(parts, "|")
end
local function all(s, p)
  local out = {}
  for a, b in string.gmatch(s, p) do out[#out + 1] = tostring(a) .. "," .. tostring(b) end
  return table.concat(out, ";")
end
result = serialise(pcall(function() return @ end))
)";

// Serves the plain state and the sandbox alike. For string.find('hello world', 'l+') the text is
// true|number:3|number:4. Both states get the same chunk name, so the position at the start of an
// error message cannot make them differ.
std::string Evaluate(lua_State* L, const std::string& expression)
{
    std::string code = kSerialise;
    // The template holds a single @ and is searched once, so an @ inside the expression would be
    // left alone.
    code.replace(code.find('@'), 1, expression);
    if (luaL_loadbuffer(L, code.data(), code.size(), "=expr") != 0)
        return std::string("compile: ") + lua_tostring(L, -1);
    // The template's own pcall already turns pattern errors into text. Returning here for anything
    // that gets past it keeps a value of result left by an earlier expression from being read as
    // this one's answer.
    if (ZelLuaGuardedCall(L, 0, 0) != 0)
        return std::string("run: ") + lua_tostring(L, -1);
    return GlobalText(L, "result");
}

TEST(SandboxPatterns, AnswerAsLuasOwnFunctions)
{
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    CZelScriptingEngine engine;
    lua_State* sandbox = engine.GetLuaState("patterns");

    // Malformed patterns stand near the end, where the error text is what gets compared. Start
    // positions cover the edges: -3 in the 11 characters of 'hello world' means position 9, so
    // 'l+' is found at 10, while 10 lies past the end of 'hello'.
    const char* expressions[] = {
        "string.find('hello world', 'o w')",
        "string.find('hello world', 'l+')",
        "string.find('hello world', 'l+', 5)",
        "string.find('hello world', 'l+', -3)",
        "string.find('hello', '')",
        "string.find('hello', '', 10)",
        "string.find('a.b', '.', 1, true)",
        "string.find('a+b', '+', 1, true)",
        "string.find('abc', 'b', -100)",
        "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.find('abc', '()b()')",
        "string.find('THE (quick) fox', '%((%a+)%)')",
        "string.find('f(a(b)c)d', '%b()')",
        "string.find('THE (quick) fox', '%f[%a]%a+', 5)",
        "string.find('abc', '^b')",
        "string.find('abc', '^a')",
        "string.find('abc', 'c$')",
        "string.find('a$c', '$c')",
        "string.find('aaab', 'a-b')",
        "string.find('aaab', 'a*')",
        "string.find('', 'a*')",
        "string.find('x', '[%a_][%w_]*')",
        "string.find('a-z', '[a%-z]+')",
        "string.find(']]', '[]]')",
        "string.find('abc', '[^a]+')",
        "string.find('123abc', '%d+%a?')",
        "string.find('\\0x', '%z')",
        "string.find('aXb', '%u')",
        "string.find('aXb', '%U+')",
        "string.find('hello hello', '(h%a+) %1')",
        "string.match('2024-05-06', '(%d+)-(%d+)-(%d+)')",
        "string.match('  trim  ', '^%s*(.-)%s*$')",
        "string.match('abc', '()')",
        "string.match('abc', 'x')",
        "string.match(12345, '3(4)')",
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', 'o', '0', 1)",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello world', '%w+', '%0 %0')",
        "string.gsub('abc', '', '-')",
        "string.gsub('abc', '^', '>')",
        "string.gsub('a=1, b=2', '(%w+)=(%w+)', '%2=%1')",
        "string.gsub('$name is $age', '%$(%w+)', { name = 'Ann', age = 7 })",
        "string.gsub('1 2 3', '%d', function(d) return d * 2 end)",
        "string.gsub('1 2 3', '%d', function(d) if d == '2' then return false end return 'x' end)",
        "string.gsub('abc', '%w', '%%')",
        "string.gsub('abc', 'b', '%')",
        "all('one two  three', '%a+')",
        "all('k1=v1, k2=v2', '(%w+)=(%w+)')",
        "all('abc', '')",
        "all('^a^a', '^a')",
        "string.gfind ~= nil",
        "string.find('abc', '%')",
        "string.find('abc', '[a')",
        "string.find('abc', '(()')",
        "string.find('abc', '%1')",
        "string.find('abc', 'a)')",
        "string.find('abc', '%b')",
        "string.find('abc', '%fa')",
        "string.gsub('abc', '(a)', '%2')",
        "string.gsub('abc', 'a', true)",
        "string.gsub('abc', 'a', {a = {}})",
        "string.rep('ab', 3, 'x')",
    };
    for (const char* expression : expressions)
        EXPECT_EQ(Evaluate(sandbox, expression), Evaluate(plain, expression)) << expression;
    lua_close(plain);
}

TEST(SandboxPatterns, BacktrackingAndDeepPatternsAreBounded)
{
    CZelScriptingEngine engine;
    lua_State* L = engine.GetLuaState("patterns");
    // The time cap is out of reach: every stop here must be the instruction cap's, however loaded
    // the machine.
    ZelLuaSetLimits(L, 0, 2000000, 600000);
    struct Case
    {
        const char* code;
        // ZEL_LUA_STOP_NONE marks a row that must end in an ordinary Lua error and not at a cap.
        EZelLuaStop stop;
        // Looked for anywhere in the message, so a position in front of it does not matter.
        const char* message;
    } cases[] = {
        // Quadratic and worse backtracking over a long subject: one call, no instructions.
        {"string.find(string.rep('a', 200000), '.-.-b')", ZEL_LUA_STOP_INSTRUCTIONS, "limit reached"},
        {"string.gsub(string.rep('a', 200000), 'a*a*a*b', '')", ZEL_LUA_STOP_INSTRUCTIONS, "limit reached"},
        {"string.find(string.rep('a', 100000), string.rep('a', 50000) .. 'b', 1, true)", ZEL_LUA_STOP_INSTRUCTIONS,
         "limit reached"},
        {"for w in string.gmatch(string.rep('(', 100000), '%b()') do end", ZEL_LUA_STOP_INSTRUCTIONS, "limit reached"},
        // A pattern deep enough to overflow the C stack.
        {"string.find(string.rep('a', 1000), string.rep('a?', 100000))", ZEL_LUA_STOP_NONE, "pattern too complex"},
    };
    for (const Case& c : cases)
    {
        const ScriptRun run = RunGuarded(L, c.code);
        EXPECT_NE(run.status, 0) << c.code;
        EXPECT_EQ(run.stop, c.stop) << c.code << ": " << run.message;
        EXPECT_NE(run.message.find(c.message), std::string::npos) << c.code << ": " << run.message;
        // All rows share one state, so a budget still spent or a matcher left unusable by the stop
        // shows here, next to the row that caused it.
        EXPECT_EQ(RunGuarded(L, "ok = string.find('still', 'i+')").status, 0);
    }
}

} // namespace
