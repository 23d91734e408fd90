// Benchmark of the physics bridge against the physics engine driven directly, in the same run:
//   bridge    a chain of 4,096 dominoes 3 apart on a floor, the first pushed with ToppleDomino,
//             stepped with CTxZelPhysicsModule::Advance (gravity from each domino's mass,
//             contacts put to both world objects, moves copied back into the objects);
//   engine    the same bodies made on the engine directly, the same push, stepped with
//             CZelPhysicsEngine::Advance with a gravity callback and a contact callback that
//             applies the game's topple push to a standing domino another one touches, as the
//             dominoes do through the bridge, so that both set the same dominoes moving.
// Each runs 2,000 fixed steps of 0.0125 s (one Advance per step); printed are steps per second of
// processor time, contacts per step, the dominoes set moving, the mean and the slowest 100-step
// window, and the ratio of the bridge's time to the engine's (target at most 1.2).
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   ZEL_STAGE_DIR=build/release/stage taskset -c 2 build/release/bench/tumblemgr_bench_physics

#include "bench_chain_scene.h"

namespace
{

Run RunBridge(CZelPhysicsEngine* engine)
{
    auto module = std::make_unique<CTxZelPhysicsModule>(engine);
    BenchLevel* level = MakeChainLevel(module.get());
    module->Begin(level);
    auto* first = static_cast<CTxDomino*>(level->dominoes[0]);
    module->ToppleDomino(first, first->GetForwardDirection());
    Run run = Time([&] { module->Advance(kStep); });
    CountToppled(level, run);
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
    const Run direct = RunEngine(engine, true, false);
    const Run bridge = RunBridge(engine);
    Report("engine", direct);
    Report("bridge", bridge);
    zelBenchPrintf("ratio    bridge / engine time %.3f (target at most 1.2)\n", bridge.Total() / direct.Total());
    engine->Destroy();
    return 0;
}
