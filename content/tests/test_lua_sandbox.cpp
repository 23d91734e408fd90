// The content tools' Lua sandbox against descriptions that would run away inside one call of the
// string library: each is stopped with a message, quickly and without harming the process, and
// the guarded functions still give the stock results.
#include <gtest/gtest.h>

#include <string>

#include "TxLuaSandbox.h"

namespace
{

// The limits the resource generator and the level compiler run descriptions under.
constexpr txlua::SandboxLimits kToolLimits{200000000, std::size_t(64) << 20};

// Runs the description in a new sandboxed state; its error message, or "" when it ran through.
std::string RunDescription(const std::string& description)
{
    txlua::SandboxState state(kToolLimits);
    lua_State* L = state.get();
    if (L == nullptr)
        return "no state";
    txlua::OpenSandbox(L);
    txlua::CountInstructions(L);
    if (luaL_loadstring(L, description.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    {
        const char* message = lua_tostring(L, -1);
        return message != nullptr ? message : "error without a message";
    }
    return "";
}

// A pattern of n optional a's followed by n a's: the matcher backtracks through 2^n ways.
std::string Backtracking(int n)
{
    std::string pattern;
    for (int i = 0; i < n; ++i)
        pattern += "a?";
    return pattern + std::string(static_cast<std::size_t>(n), 'a');
}

TEST(ToolLuaSandbox, RunawayStringCallsAreStopped)
{
    const struct
    {
        const char* what;
        std::string description;
        const char* stop;
    } cases[] = {
        {"a pattern deeper than the stack", "string.find(string.rep('a', 200000), string.rep('a?', 200000))",
         "pattern too complex"},
        {"a 3,000-long pattern that backtracks",
         "string.gsub(string.rep('a', 1000), '" + Backtracking(1000) + "', 'b')", "pattern too complex"},
        {"a shallow pattern that backtracks for ever",
         "string.gsub(string.rep('a', 100), '" + Backtracking(100) + "', 'b')", "instruction budget"},
        {"a repeat past the memory limit", "string.rep('ab', 1e9)", "resulting string too large"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string message = RunDescription(c.description);
        EXPECT_NE(std::string::npos, message.find(c.stop)) << message;
    }
}

TEST(ToolLuaSandbox, GuardedStringFunctionsGiveTheStockResults)
{
    EXPECT_EQ("",
              RunDescription("assert(string.rep('ab', 3) == 'ababab' and string.rep('x', 0) == '')\n"
                             "assert(select(2, string.gsub('hello', 'l', 'L')) == 2)\n"
                             "assert(string.find('level 12', '%d+') == 7 and string.match('k=v', '(%w)=(%w)') == 'k')\n"
                             "local n = 0 for w in string.gmatch('one two', '%a+') do n = n + 1 end assert(n == 2)"));
}

} // namespace
