// Benchmark of a world object's simulation step and its script events, each against a baseline
// in the same run:
//   step    Action plus one OnSimulationCollide on each of 4,096 objects without scripts, against
//           a loop of empty virtual calls over the same objects (aim: within 3x; no Lua work);
//   action  the "OnAction" event of 4,096 objects with a handler each, against a bare guarded
//           call of the same functions (aim: within 1.5x).
// Each is timed in 10 windows; the mean and the slowest window are printed in ns per object,
// with the mean in processor time beside them, which a busy machine does not inflate.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_world_object_events
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxScriptBridge.h"
#include "TxWorldObject.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"

namespace
{

using txbench::kWindows;
using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kStepsPerWindow = 20;
constexpr int kObjects = 4096;

// The baseline's empty virtual call.
class Empty : public CTxWorldObject
{
public:
    // Kept out of line, so each call is a real call through the virtual table.
    __attribute__((noinline)) virtual int Nothing(float dt) { return dt > 1.0f ? 1 : 0; }
};

} // namespace

int main()
{
    auto* engine = new CZelScriptingEngine();
    auto* bridge = new CTxZelScriptingModule(engine);
    TumbleMgr_SetScriptingModule(bridge);
    std::vector<Empty*> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(new Empty());
    const double units = double(kObjects) * kStepsPerWindow;

    int sink = 0;
    const Summary empty = Windows(units,
                                  [&]
                                  {
                                      for (int s = 0; s < kStepsPerWindow; ++s)
                                          for (CTxWorldObject* object : objects)
                                          {
                                              Empty* volatile opaque = static_cast<Empty*>(object);
                                              sink += opaque->Nothing(0.01f) + opaque->Nothing(0.0f);
                                          }
                                  });
    const Summary step = Windows(units,
                                 [&]
                                 {
                                     for (int s = 0; s < kStepsPerWindow; ++s)
                                         for (CTxWorldObject* object : objects)
                                             sink += object->Action(0.01f) + object->OnSimulationCollide(nullptr);
                                 });
    std::printf("one step of %d objects without scripts (Action and one contact each), against empty virtual calls\n",
                kObjects);
    Print("empty", "object", empty);
    Print("step", "object", step);
    std::printf("ratio %.2f (aim: within 3)\n\n", step.mean / empty.mean);

    // Each object's handler, as the level's parse leaves it.
    std::string script = "total = 0\n";
    for (CTxWorldObject* object : objects)
        script += TxMassageScriptContent(CZelString("function OnAction(o, dt) total = total + dt end\n"),
                                         TxGetScriptProcPrefix(object))
                      .GetString();
    if (!TxLuaParse(TX_DOMINO_SET_STATE, script.c_str()))
    {
        std::printf("the handlers did not parse\n");
        return 1;
    }
    std::vector<std::string> names;
    for (CTxWorldObject* object : objects)
    {
        object->PrepareLuaEvents();
        object->SetExecuteActionLoopFlag(1);
        names.push_back(std::string(TxGetScriptProcPrefix(object).GetString()) + "OnAction");
    }
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    const Summary bare = Windows(units,
                                 [&]
                                 {
                                     for (int s = 0; s < kStepsPerWindow; ++s)
                                         for (std::size_t i = 0; i < objects.size(); ++i)
                                         {
                                             const int top = lua_gettop(L);
                                             lua_getglobal(L, names[i].c_str());
                                             CZelLuaBinder<CTxWorldObject>::push(L, objects[i], false);
                                             lua_pushnumber(L, 0.01);
                                             ZelLuaGuardedCall(L, 2, 0);
                                             lua_settop(L, top);
                                         }
                                 });
    const Summary action = Windows(units,
                                   [&]
                                   {
                                       for (int s = 0; s < kStepsPerWindow; ++s)
                                           for (CTxWorldObject* object : objects)
                                               object->Action(0.01f);
                                   });
    std::printf("\"OnAction\" of %d objects with a handler each, against a bare guarded call of the same functions\n",
                kObjects);
    Print("bare", "object", bare);
    Print("action", "object", action);
    std::printf("ratio %.2f (aim: within 1.5)\n", action.mean / bare.mean);

    for (Empty* object : objects)
        object->Release();
    TxLuaFreeState(TX_DOMINO_SET_STATE);
    TumbleMgr_SetScriptingModule(nullptr);
    bridge->Release();
    engine->Release();
    return sink == 12345 ? 2 : 0;
}
