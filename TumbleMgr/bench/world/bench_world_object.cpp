// Benchmark of world objects during a simulation, each against a baseline in the same run:
//   place     one step of a long chain: SetMatrix (physics flag 0, simulation running, tracking)
//             on 4,096 objects, each one part of a shared model, against the model's own
//             SetMatrix on the same parts; ns per object (aim: within 1.3x).
//   grouped   the same with the objects in groups of 64: every member's placement recalculates
//             its group's bounds over all 64 members, so the group work per member grows with
//             the group's size.
//   rollback  RollbackTo of the 4,096 objects with 3,000 stamps each, per scrub, against copying
//             their matrices; ns per object.
// Each is timed in 10 windows; the mean and the slowest window are printed, and beside them the
// mean in processor time, which a busy machine does not inflate. The tracks of the rollback take
// about 1 GB.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_world_object
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxZelVideoModule.h"
#include "zelVModel.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

using txbench::kWindows;
using txbench::Print;
using txbench::Summary;
using txbench::Windows;

using Clock = std::chrono::steady_clock;

constexpr int kStepsPerWindow = 2;
constexpr int kScrubsPerWindow = 5;
constexpr int kObjects = 4096;
constexpr int kGroupSize = 64;
constexpr int kStamps = 3000;
constexpr float kStep = 0.02f; // one stamp per object per step

// A simulation that only runs and counts time; bodies are not needed when the physics flag is 0.
class ClockPhysics : public CTxPhysicsModule
{
public:
    void AddJoint(CTxPHingeJoint*) override {}
    void AddJoint(CTxPBallAndSocketJoint*) override {}
    void DisableJoint(CTxPJoint*, int) override {}
    void Begin(CTxBasicDominoSet*) override { running = 1; }
    void ToppleDomino(CTxDomino*, const VTriple&) override {}
    void End() override { running = 0; }
    int IsRunning() override { return running; }
    void Advance(float seconds) override { elapsed += seconds; }
    float GetElapsedTime() const override { return elapsed; }
    void SetElapsedTime(float seconds) override { elapsed = seconds; }
    void GeneratePhysicsVolumes(CTxWorldObject*, unsigned int, T_ZELArray<CTxVolume*>&) const override {}
    CTxPBody* CreateSimulatorBody() override { return nullptr; }
    void DestroySimulatorBody(CTxPBody*) override {}
    void InitializeSimulatorBody(CTxPBody*) override {}
    void InitializeJoint(CTxPJoint*) override {}
    void RenderScopewellWorld() const override {}
    void UpdateWorldOrientation(CTxPJoint*) override {}

    int running = 0;
    float elapsed = 0.0f;
};

struct Scene
{
    CTxVideoModule* video = nullptr;
    ClockPhysics* physics = nullptr;
    CTxBasicDominoSet* set = nullptr;
    CZelVModel* model = nullptr;
    std::vector<CTxWorldObject*> objects;
    std::vector<std::string> names;
    std::vector<CTxWorldObjectGroup*> groups;
};

// The shared model with one small part per object, the objects in the level, tracking.
void Build(Scene& scene)
{
    scene.model = static_cast<CZelVModel*>(scene.video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr));
    scene.set->SetModel(scene.model, 1);
    for (int o = 0; o < kObjects; ++o)
    {
        scene.names.push_back("Part" + std::to_string(o));
        TXVtx3 v[3] = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                       {{1, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                       {{0, 1, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
        scene.video->gfxAttachPolygonToModel(scene.model, TXPOLY_TRIANGLES, 3, v, 0, nullptr,
                                             scene.names.back().c_str(), nullptr);
        auto* object = new CTxWorldObject();
        object->SetName(scene.names.back().c_str());
        object->SetModel(scene.model, 0);
        object->SetWorld(scene.set);
        scene.objects.push_back(object);
    }
    scene.physics->running = 1;
    for (CTxWorldObject* object : scene.objects)
        object->BeginSimOrientationTracking();
}

void Group(Scene& scene)
{
    for (int o = 0; o < kObjects; ++o)
    {
        if (o % kGroupSize == 0)
            scene.groups.push_back(new CTxWorldObjectGroup(static_cast<long>(scene.groups.size() + 1)));
        scene.objects[o]->SetGroup(scene.groups.back(), 1);
    }
}

void Place(Scene& scene, int step, float matrix[16])
{
    scene.physics->elapsed = static_cast<float>(step) * kStep;
    for (int o = 0; o < kObjects; ++o)
    {
        matrix[12] = static_cast<float>(o % 64) + 0.001f * step;
        matrix[13] = static_cast<float>(o / 64);
        scene.objects[o]->SetMatrix(matrix, 0);
    }
}

void PlaceParts(Scene& scene, int step, float matrix[16])
{
    for (int o = 0; o < kObjects; ++o)
    {
        matrix[12] = static_cast<float>(o % 64) + 0.001f * step;
        matrix[13] = static_cast<float>(o / 64);
        scene.model->SetMatrix(scene.names[o].c_str(), matrix, 0);
    }
}

} // namespace

int main()
{
    zelVideoInit();
    auto* engine = new CZelVTestEngine();
    CZelVContext* context = engine->CreateContext(nullptr);
    engine->SetContext(context);
    Scene scene;
    scene.video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(scene.video);
    scene.physics = new ClockPhysics();
    TumbleMgr_SetPhysicsModule(scene.physics);
    scene.set = new CTxBasicDominoSet();
    Build(scene);

    float matrix[16];
    MatIdentity(matrix);
    const double placeUnits = double(kObjects) * kStepsPerWindow;
    int step = 1;
    const Summary parts = Windows(placeUnits,
                                  [&](int)
                                  {
                                      for (int s = 0; s < kStepsPerWindow; ++s)
                                          PlaceParts(scene, step++, matrix);
                                  });
    const Summary place = Windows(placeUnits,
                                  [&](int)
                                  {
                                      for (int s = 0; s < kStepsPerWindow; ++s)
                                          Place(scene, step++, matrix);
                                  });
    Group(scene);
    const Summary partsAgain = Windows(placeUnits,
                                       [&](int)
                                       {
                                           for (int s = 0; s < kStepsPerWindow; ++s)
                                               PlaceParts(scene, step++, matrix);
                                       });
    const Summary grouped = Windows(placeUnits,
                                    [&](int)
                                    {
                                        for (int s = 0; s < kStepsPerWindow; ++s)
                                            Place(scene, step++, matrix);
                                    });

    // Long tracks: 3,000 stamps each, the present after the last.
    for (CTxWorldObject* object : scene.objects)
    {
        object->SetGroup(nullptr, 1);
        object->BeginSimOrientationTracking();
        for (int s = object->GetSimOrientationStampCount(); s < kStamps; ++s)
        {
            matrix[12] = static_cast<float>(s);
            object->AddSimOrientationBlock(static_cast<float>(s) * kStep, matrix);
        }
    }
    const float end = static_cast<float>(kStamps) * kStep;
    scene.physics->elapsed = end;
    std::vector<float> shown(kObjects * 16);
    const double scrubUnits = double(kObjects) * kScrubsPerWindow;
    const Summary copy =
        Windows(scrubUnits,
                [&](int window)
                {
                    for (int scrub = 0; scrub < kScrubsPerWindow; ++scrub)
                    {
                        const int offset = (window * kScrubsPerWindow + scrub) % 7;
                        for (int o = 0; o < kObjects; ++o)
                            std::memcpy(&shown[o * 16], scene.objects[(o + offset) % kObjects]->GetMatrix(),
                                        16 * sizeof(float));
                    }
                });
    float checksum = 0;
    const Summary rollback = Windows(scrubUnits,
                                     [&](int window)
                                     {
                                         for (int scrub = 0; scrub < kScrubsPerWindow; ++scrub)
                                         {
                                             const float t = end *
                                                             static_cast<float>(window * kScrubsPerWindow + scrub) /
                                                             static_cast<float>(kWindows * kScrubsPerWindow);
                                             for (CTxWorldObject* object : scene.objects)
                                                 checksum += object->RollbackTo(t);
                                         }
                                     });

    std::printf(
        "%d objects, each one part of a shared model; SetMatrix with physics flag 0 while running and tracking\n",
        kObjects);
    Print("model SetMatrix", "object", parts);
    Print("object SetMatrix", "object", place);
    std::printf("ratio %.2fx (processor %.2fx)\n", place.mean / parts.mean, place.cpuMean / parts.cpuMean);
    std::printf("in groups of %d\n", kGroupSize);
    Print("model SetMatrix", "object", partsAgain);
    Print("object SetMatrix", "object", grouped);
    std::printf("ratio %.2fx (processor %.2fx)\n", grouped.mean / partsAgain.mean,
                grouped.cpuMean / partsAgain.cpuMean);
    std::printf("RollbackTo of %d objects with %d stamps each, per scrub\n", kObjects, kStamps);
    Print("copy", "object", copy);
    Print("RollbackTo", "object", rollback);
    std::printf("ratio %.2fx (processor %.2fx)  [checksum %g]\n", rollback.mean / copy.mean,
                rollback.cpuMean / copy.cpuMean, static_cast<double>(checksum + shown[1]));

    for (CTxWorldObject* object : scene.objects)
        object->Release();
    for (CTxWorldObjectGroup* group : scene.groups)
        group->Release();
    scene.set->Release();
    TumbleMgr_SetPhysicsModule(nullptr);
    scene.physics->Release();
    TumbleMgr_SetVideoModule(nullptr);
    scene.video->Release();
    engine->SetContext(nullptr);
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
