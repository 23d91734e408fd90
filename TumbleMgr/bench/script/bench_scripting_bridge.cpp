// Benchmark of the scripting bridge, each against a baseline in the same run:
//   event   an event call through the core's convention (stack guard, binder push of the object,
//           guarded call of an empty handler, "TXLUA : " check) against a bare lua_pcall of the
//           same handler with the same argument already at hand (aim: within 1.5x); the same
//           bare call through the engine's guard is printed beside them;
//   parse   LuaParse of 500 scripted objects of 40 lines each (classes, built-ins, prefixing,
//           compiling and running the joined text, preparing every object), then one
//           LuaAppendParse of one more object, against the engine compiling and running the
//           same joined text in a fresh state.
// Each is timed in 10 windows; the mean and the slowest window are printed with the mean in
// processor time beside them.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_scripting_bridge
#include <cstdio>
#include <string>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxScriptBridge.h"
#include "TxWorldObject.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"

namespace
{

using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kCallsPerWindow = 200000;
constexpr int kObjects = 500;

// 40 lines: three handlers and helper state, as a scripted machine part has.
std::string ObjectScript(int n)
{
    char line[64];
    std::snprintf(line, sizeof(line), "-- part %d\n", n);
    std::string text = line;
    text += "function OnSimulationBegin(o)\n  o:SetExecuteActionLoopFlag(1)\nend\n";
    text += "function OnCollide(o, other)\n  local x, y, z = o:GetCenter()\n  return 0\nend\n";
    text += "function OnAction(o, dt)\n";
    for (int i = 0; i < 28; ++i)
    {
        std::snprintf(line, sizeof(line), "  local v%d = dt * %d\n", i, i);
        text += line;
    }
    text += "end\n";
    return text;
}

} // namespace

int main()
{
    auto* engine = new CZelScriptingEngine();
    auto* bridge = new CTxZelScriptingModule(engine);
    TumbleMgr_SetScriptingModule(bridge);

    // Event calls.
    auto* object = new CTxWorldObject();
    object->AddLuaScript("Part")->SetContent(CZelString("function OnCursorOn(o) end"));
    T_ZELArray<CTxWorldObject*> one;
    one.Add(object);
    T_ZELArray<CTxWorldObjectGroup*> noGroups;
    bridge->LuaParse(TX_DOMINO_SET_STATE, one, noGroups);
    lua_State* L = bridge->GetLuaState(TX_DOMINO_SET_STATE);
    std::string name = bridge->GetScriptProcPrefix(object).GetString();
    name += "OnCursorOn";
    CZelLuaBinder<CTxWorldObject>::push(L, object, false);
    const int held = lua_gettop(L);
    const Summary bare = Windows(kCallsPerWindow,
                                 [&]
                                 {
                                     for (int i = 0; i < kCallsPerWindow; ++i)
                                     {
                                         lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
                                         lua_pushvalue(L, held);
                                         lua_pcall(L, 1, 0, 0);
                                     }
                                 });
    const Summary guarded = Windows(kCallsPerWindow,
                                    [&]
                                    {
                                        for (int i = 0; i < kCallsPerWindow; ++i)
                                        {
                                            lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
                                            lua_pushvalue(L, held);
                                            ZelLuaGuardedCall(L, 1, 0);
                                        }
                                    });
    lua_settop(L, held - 1);
    const Summary event = Windows(kCallsPerWindow,
                                  [&]
                                  {
                                      for (int i = 0; i < kCallsPerWindow; ++i)
                                      {
                                          const int top = lua_gettop(L);
                                          lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
                                          CZelLuaBinder<CTxWorldObject>::push(L, object, false);
                                          TxLuaCall(L, 1, 0);
                                          lua_settop(L, top);
                                      }
                                  });
    std::printf("an empty event handler through the call convention, against a bare lua_pcall of it\n");
    Print("bare", "call", bare);
    Print("guarded", "call", guarded);
    Print("event", "call", event);
    std::printf("ratio %.2f, in processor time %.2f (aim: within 1.5); the engine's guard alone %.2f\n\n",
                event.mean / bare.mean, event.cpuMean / bare.cpuMean, guarded.cpuMean / bare.cpuMean);

    // Level parse.
    std::vector<CTxWorldObject*> objects;
    T_ZELArray<CTxWorldObject*> list;
    for (int i = 0; i < kObjects; ++i)
    {
        auto* part = new CTxWorldObject();
        part->AddLuaScript("Part")->SetContent(CZelString(ObjectScript(i).c_str()));
        objects.push_back(part);
        list.Add(part);
    }
    auto* extra = new CTxWorldObject();
    extra->AddLuaScript("Part")->SetContent(CZelString(ObjectScript(kObjects).c_str()));
    T_ZELArray<CTxWorldObject*> appended;
    appended.Add(extra);
    bridge->LuaParse(TX_DOMINO_SET_STATE, list, noGroups);
    const std::string joined = bridge->GetLevelScriptText();
    const Summary compile = Windows(1,
                                    [&]
                                    {
                                        engine->LuaFreeState("Baseline");
                                        engine->LuaParse("Baseline", joined.c_str());
                                    });
    const Summary parse = Windows(1, [&] { bridge->LuaParse(TX_DOMINO_SET_STATE, list, noGroups); });
    const Summary append = Windows(1,
                                   [&]
                                   {
                                       bridge->LuaParse(TX_DOMINO_SET_STATE, list, noGroups);
                                       bridge->LuaAppendParse(TX_DOMINO_SET_STATE, appended, noGroups);
                                   });
    std::printf("%d scripted objects of 40 lines (%zu bytes of level text), against compiling and running that text\n",
                kObjects, joined.size());
    Print("compile+run", "level", compile);
    Print("LuaParse", "level", parse);
    Print("parse+append", "level", append);
    std::printf("ratio %.2f, in processor time %.2f (parse against compile+run)\n", parse.mean / compile.mean,
                parse.cpuMean / compile.cpuMean);

    for (CTxWorldObject* part : objects)
        part->Release();
    extra->Release();
    object->Release();
    bridge->LuaFreeState(TX_DOMINO_SET_STATE);
    engine->LuaFreeState("Baseline");
    TumbleMgr_SetScriptingModule(nullptr);
    bridge->Release();
    engine->Release();
    return 0;
}
