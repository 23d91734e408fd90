// Benchmark of the level's simulation step against the physics engine driven directly, in the
// same run, on equal work:
//   level     a chain of 4,096 dominoes 3 apart on a floor in a level whose run has begun, the
//             first pushed through the level, stepped with CTxBasicDominoSet::Action (physics
//             through the bridge with the core's callbacks, then groups, objects, recalculations,
//             sounds and timers);
//   engine    the same bodies made on the engine directly, the same push, stepped with
//             CZelPhysicsEngine::Advance with a gravity callback and a contact callback that
//             applies the game's topple push to a standing domino another one touches; after
//             each step the game's rest rule takes the dominoes that came to rest out of the
//             simulation, as the level does. Both therefore set the same dominoes moving and
//             rest them (printed for each, with the contacts per step).
// Each runs 2,000 frames of 0.0125 s; printed are steps per second of processor time, the mean
// and the slowest 100-step window, and the ratio of the level's time to the engine's (target at
// most 1.3).
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   ZEL_STAGE_DIR=build/release/stage taskset -c 2 build/release/bench/tumblemgr_bench_level_step

#include "bench_chain_scene.h"

namespace
{

Run RunLevel(CZelPhysicsEngine* engine)
{
    auto module = std::make_unique<CTxZelPhysicsModule>(engine);
    BenchLevel* level = MakeChainLevel(module.get());
    module->Begin(level);
    level->RememberPreSimulationState();
    level->OnSimulationBegin();
    auto* first = static_cast<CTxDomino*>(level->dominoes[0]);
    level->BeginDominoToppling(first, first->GetForwardDirection());
    Run run = Time([&] { level->Action(kStep); });
    CountToppled(level, run);
    level->OnSimulationEnd();
    module->End();
    ReleaseChainLevel(level);
    return run;
}

} // namespace

int main()
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    std::string path(stage ? stage : ".");
    path.append("/zelnewton");
    CZelEngineContainer container(path.c_str(), "CreatePhysicsEngine", "DestroyPhysicsEngine");
    auto* engine = dynamic_cast<CZelPhysicsEngine*>(container.GetEngine());
    if (engine == nullptr)
    {
        std::fprintf(stderr, "no physics driver at %s\n", path.c_str());
        return 1;
    }
    engine->Init();
    const Run direct = RunEngine(engine, true, true);
    const Run level = RunLevel(engine);
    Report("engine", direct);
    Report("level", level);
    zelBenchPrintf("ratio    level / engine time %.3f (target at most 1.3)\n", level.Total() / direct.Total());
    engine->Destroy();
    return 0;
}
