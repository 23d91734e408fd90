// Benchmark of the concrete level's object walk and run begin and end, in the same run:
//   walk      GetFirstObject/GetNextObject with mask -1 over a level of 4,096 dominoes, 300 plain
//             objects, 36 checkpoints (with their centre markers) and six parrots;
//   array     a loop over the same pointers held in one array (the baseline; target: the walk at
//             most 3 times its time);
//   run       BeginSimulation followed by EndSimulation(1) on that level, with a physics module
//             that makes no bodies.
// Printed are the time per object (walk, array) or per begin-and-end pair (run), the mean and the
// worst of ten windows, and the ratio of the walk to the array.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   ZEL_STAGE_DIR=build/release/stage taskset -c 2 build/release/bench/tumblemgr_bench_domino_set
#include <cstdint>
#include <cstdio>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxPhysicsModule.h"
#include "TxWorldObjectIterator.h"

namespace
{

constexpr int kDominoes = 4096;
constexpr int kObjects = 300;
constexpr int kWalks = 200;
constexpr int kRuns = 20;

// Runs without bodies: the level's begin and end do all their own steps.
class BenchPhysics : public CTxPhysicsModule
{
public:
    void AddJoint(CTxPHingeJoint*) override {}
    void AddJoint(CTxPBallAndSocketJoint*) override {}
    void DisableJoint(CTxPJoint*, int) override {}
    void Begin(CTxBasicDominoSet*) override { m_bRunning = 1; }
    void ToppleDomino(CTxDomino*, const VTriple&) override {}
    void End() override { m_bRunning = 0; }
    int IsRunning() override { return m_bRunning; }
    void Advance(float seconds) override { m_fElapsed += seconds; }
    float GetElapsedTime() const override { return m_fElapsed; }
    void SetElapsedTime(float seconds) override { m_fElapsed = seconds; }
    void GeneratePhysicsVolumes(CTxWorldObject*, unsigned int, T_ZELArray<CTxVolume*>&) const override {}
    CTxPBody* CreateSimulatorBody() override { return nullptr; }
    void DestroySimulatorBody(CTxPBody*) override {}
    void InitializeSimulatorBody(CTxPBody*) override {}
    void InitializeJoint(CTxPJoint*) override {}
    void RenderScopewellWorld() const override {}
    void UpdateWorldOrientation(CTxPJoint*) override {}

private:
    int m_bRunning = 0;
    float m_fElapsed = 0.0f;
};

// Kept so that neither loop is optimised away.
volatile std::uintptr_t g_Sink = 0;

} // namespace

int main()
{
    auto* physics = new BenchPhysics();
    TumbleMgr_SetPhysicsModule(physics);
    auto* level = new CDominoSet();
    for (int i = 0; i < kDominoes; ++i)
    {
        auto* domino = new CTxDomino(level, level);
        level->AddWorldObject(domino, 0);
        domino->Release();
    }
    char name[32];
    for (int i = 0; i < kObjects; ++i)
    {
        auto* object = new CTxWorldObject();
        std::snprintf(name, sizeof(name), "Box%d", i);
        object->SetName(name);
        level->AddWorldObject(object, 0);
        object->Release();
    }
    const char keys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 36; ++i)
    {
        auto* checkpoint = new CTxCheckpoint(static_cast<unsigned char>(keys[i]));
        std::snprintf(name, sizeof(name), "Checkpoint %c", keys[i]);
        checkpoint->SetName(name);
        level->AddWorldObject(checkpoint, 0);
        checkpoint->Release();
    }
    for (const char* parrotName : {"Rufio", "Tamsin", "Pimento", "Kestra", "Biscuit", "Juniper"})
    {
        auto* parrot = new CTxWorldObject();
        parrot->SetName(parrotName);
        parrot->SetHint(0x400000);
        level->AddWorldObject(parrot, 0);
        parrot->Release();
    }

    std::vector<CTxWorldObject*> pointers;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = level->GetNextObject(iterator))
        pointers.push_back(object);
    const double units = double(pointers.size()) * kWalks;
    zelBenchPrintf("objects walked: %zu\n", pointers.size());

    const txbench::Summary walk =
        txbench::Windows(units,
                         [&]
                         {
                             std::uintptr_t sum = 0;
                             for (int r = 0; r < kWalks; ++r)
                             {
                                 CTxWorldObjectIterator it;
                                 for (CTxWorldObject* o = level->GetFirstObject(0xFFFFFFFFu, it); o != nullptr;
                                      o = level->GetNextObject(it))
                                     sum += reinterpret_cast<std::uintptr_t>(o) ^ o->GetHint();
                             }
                             g_Sink = g_Sink + sum;
                         });
    const txbench::Summary array = txbench::Windows(units,
                                                    [&]
                                                    {
                                                        std::uintptr_t sum = 0;
                                                        for (int r = 0; r < kWalks; ++r)
                                                            for (CTxWorldObject* o : pointers)
                                                                sum +=
                                                                    reinterpret_cast<std::uintptr_t>(o) ^ o->GetHint();
                                                        g_Sink = g_Sink + sum;
                                                    });
    const txbench::Summary run = txbench::Windows(kRuns,
                                                  [&]
                                                  {
                                                      for (int r = 0; r < kRuns; ++r)
                                                      {
                                                          level->BeginSimulation();
                                                          level->EndSimulation(1);
                                                      }
                                                  });
    txbench::Print("walk", "object", walk);
    txbench::Print("array", "object", array);
    txbench::Print("run", "begin+end", run);
    zelBenchPrintf("walk / array: %.2f (target at most 3)\n", walk.mean / array.mean);

    level->Release();
    TumbleMgr_SetPhysicsModule(nullptr);
    physics->Release();
    return 0;
}
