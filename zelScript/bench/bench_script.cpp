// What the sandbox costs, each against its baseline in the same run:
//  1. an empty handler through the guarded call on a sandboxed state, against a bare lua_pcall on
//     a state without hook;
//  2. a bound method called through the class binder, against a bare C closure doing the same;
//  3. a loop of 10^7 instructions with the count hook, against the same loop without it.
// Windows of the two sides alternate so that drift hits both; each line gives the mean and the
// worst window per operation and the ratio of the means. Run it from the optimised build without
// sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/zelscript_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "zelScript.h"
#include "zelBenchReport.h"

namespace
{

using Clock = std::chrono::steady_clock;

struct Result
{
    double mean = 0;  // ns per operation
    double worst = 0; // ns per operation in the slowest window
};

// Runs baseline and candidate windows alternately; each window does `operations` operations.
void Compare(const char* title, int windows, long operations, const std::function<void()>& baseline,
             const std::function<void()>& candidate, double target)
{
    Result sides[2];
    const std::function<void()>* runs[2] = {&baseline, &candidate};
    for (int w = 0; w < windows; ++w)
    {
        for (int side = 0; side < 2; ++side)
        {
            const Clock::time_point start = Clock::now();
            (*runs[side])();
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / operations;
            sides[side].mean += ns / windows;
            sides[side].worst = std::max(sides[side].worst, ns);
        }
    }
    const double ratio = sides[1].mean / sides[0].mean;
    zelBenchPrintf("%s\n  baseline  mean %9.2f ns  worst window %9.2f ns\n"
                   "  candidate mean %9.2f ns  worst window %9.2f ns\n  ratio %.3f (target at most %.2f)%s\n\n",
                   title, sides[0].mean, sides[0].worst, sides[1].mean, sides[1].worst, ratio, target,
                   ratio <= target ? "" : "  ABOVE TARGET");
}

lua_State* PlainState()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    return L;
}

void Run(lua_State* L, const char* code)
{
    if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        zelBenchPrintf("script failed: %s\n", lua_tostring(L, -1));
}

class Counter
{
public:
    explicit Counter(lua_State*) {}
    ~Counter() { ZelLuaDetachObject(this); }
    int Get(lua_State* L)
    {
        lua_pushnumber(L, ++value);
        return 1;
    }
    double value = 0;
    static const char luaclassName[];
    static const CZelLuaBinder<Counter>::LuaRegType luamethods[];
};

const char Counter::luaclassName[] = "Counter";
const CZelLuaBinder<Counter>::LuaRegType Counter::luamethods[] = {{"Get", &Counter::Get}, {nullptr, nullptr}};

// The same work as Counter::Get, as a plain C closure over the object.
int BareGet(lua_State* L)
{
    Counter* counter = static_cast<Counter*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushnumber(L, ++counter->value);
    return 1;
}

} // namespace

int main()
{
    constexpr long kCalls = 200000;
    constexpr int kWindows = 25;

    // 1. Guarded call against a bare protected call.
    lua_State* plain = PlainState();
    lua_State* sandbox = ZelLuaNewSandbox();
    Run(plain, "function handler() end");
    Run(sandbox, "function handler() end");
    lua_getglobal(plain, "handler");
    lua_getglobal(sandbox, "handler");
    Compare(
        "empty handler: lua_pcall on a plain state vs ZelLuaGuardedCall on a sandbox", kWindows, kCalls,
        [&] {
            for (long i = 0; i < kCalls; ++i)
            {
                lua_pushvalue(plain, 1);
                lua_pcall(plain, 0, 0, 0);
            }
        },
        [&] {
            for (long i = 0; i < kCalls; ++i)
            {
                lua_pushvalue(sandbox, 1);
                ZelLuaGuardedCall(sandbox, 0, 0);
            }
        },
        1.2);

    // 2. Bound method against a bare C closure, both called from a Lua loop on a plain state.
    lua_State* bound = PlainState();
    CZelLuaBinder<Counter>::Register(bound);
    Counter counter(bound);
    CZelLuaBinder<Counter>::push(bound, &counter, false);
    lua_setglobal(bound, "c");
    lua_pushlightuserdata(bound, &counter);
    lua_pushcclosure(bound, &BareGet, 1);
    lua_setglobal(bound, "bare");
    char loop[160];
    std::snprintf(loop, sizeof(loop), "for i = 1, %ld do bare(c) end", kCalls);
    char methodLoop[160];
    std::snprintf(methodLoop, sizeof(methodLoop), "for i = 1, %ld do c:Get() end", kCalls);
    Compare(
        "method call: bare C closure vs bound method through the binder", kWindows, kCalls, [&] { Run(bound, loop); },
        [&] { Run(bound, methodLoop); }, 2.0);

    // 3. 10^7 instructions (5 million iterations of two instructions) with and without the hook.
    constexpr long kInstructions = 10000000;
    const char* count = "local n = 0 for i = 1, 5000000 do n = n + 1 end";
    lua_State* hooked = ZelLuaNewSandbox();
    ZelLuaLoadSource(hooked, count, std::char_traits<char>::length(count), "=loop");
    lua_State* unhooked = PlainState();
    luaL_loadstring(unhooked, count);
    Compare(
        "10^7 instructions: no hook vs the count hook inside a guarded call", 10, kInstructions,
        [&] {
            lua_pushvalue(unhooked, 1);
            lua_pcall(unhooked, 0, 0, 0);
        },
        [&] {
            lua_pushvalue(hooked, 1);
            ZelLuaGuardedCall(hooked, 0, 0);
        },
        1.05);

    lua_close(plain);
    lua_close(sandbox);
    lua_close(bound);
    lua_close(hooked);
    lua_close(unhooked);
    return 0;
}
