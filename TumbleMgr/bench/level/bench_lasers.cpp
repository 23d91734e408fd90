// Benchmark of the laser trace against its baseline in the same run:
//   trace  RecalculatePath of eight lasers, each between two facing mirrors (20 legs a trace), in a
//          level of 4,096 dominoes and 200 boxes; against the same 20 ray casts a trace makes,
//          made with the level's FindClosestObject alone (the same origins, directions and mask);
//          ns per trace. Target: at most 1.2x the ray casts.
// Each is timed in 10 windows; the mean and the slowest window are printed, and beside them the
// mean in processor time, which a busy machine does not inflate.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_lasers
#include <cstdio>
#include <string>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxLaser.h"
#include "TxMatrix.h"
#include "TxZelVideoModule.h"
#include "zelVFindPoly.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kDominoes = 4096;
constexpr int kBoxes = 200;
constexpr int kLasers = 8;
constexpr int kTraces = 50; // traces of every laser per window

// A two-sided quad part of the level's model across x at x, centred on (y, z).
void Wall(CTxVideoModule* video, void* model, const char* name, float x, float y, float z, float half)
{
    TXVtx3 v[4] = {{{x, y - half, z - half}, {1, 0, 0}, 0, 0, {1, 1, 1, 1}},
                   {{x, y - half, z + half}, {1, 0, 0}, 0, 0, {1, 1, 1, 1}},
                   {{x, y + half, z - half}, {1, 0, 0}, 0, 0, {1, 1, 1, 1}},
                   {{x, y + half, z + half}, {1, 0, 0}, 0, 0, {1, 1, 1, 1}}};
    unsigned short quad[12] = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v, 12, quad, name, nullptr);
}

CTxWorldObject* Filed(CTxBasicDominoSet* level, const char* name, ETXLaserBehaviorType behaviour)
{
    auto* object = new CTxWorldObject();
    object->SetName(name);
    object->SetLaserBehavior(behaviour, 0);
    level->AddWorldObject(object, 0);
    object->Release();
    return object;
}

} // namespace

int main()
{
    zelVideoInit();
    auto* engine = new CZelVTestEngine();
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);

    auto* level = new CTxBasicDominoSet();
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    // 200 boxes (as walls of the level's model) in a field beside the mirrors.
    for (int b = 0; b < kBoxes; ++b)
    {
        const std::string name = "Box" + std::to_string(b);
        Wall(video, model, name.c_str(), 400.0f + float(b % 20) * 5.0f, 2.0f, float(b / 20) * 5.0f, 1.0f);
    }
    // Eight pairs of facing mirrors, 40 apart, in rows above the dominoes.
    for (int l = 0; l < kLasers; ++l)
    {
        const float z = float(l) * 10.0f;
        Wall(video, model, ("MirrorA" + std::to_string(l)).c_str(), -20.0f, 30.0f, z, 4.0f);
        Wall(video, model, ("MirrorB" + std::to_string(l)).c_str(), 20.0f, 30.0f, z, 4.0f);
    }
    level->SetModel(static_cast<CZelVModel*>(model), 1);
    for (int b = 0; b < kBoxes; ++b)
        Filed(level, ("Box" + std::to_string(b)).c_str(), TX_LASER_BLOCK);
    for (int l = 0; l < kLasers; ++l)
    {
        Filed(level, ("MirrorA" + std::to_string(l)).c_str(), TX_LASER_REFLECT);
        Filed(level, ("MirrorB" + std::to_string(l)).c_str(), TX_LASER_REFLECT);
    }
    std::vector<float> matrices(std::size_t(kDominoes) * 16);
    for (int n = 0; n < kDominoes; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = float(n % 64) * 4.0f - 128.0f;
        m[14] = float(n / 64) * 8.0f;
    }
    T_ZELArray<CTxDomino*> dominoes;
    level->AddDominoes(kDominoes, matrices.data(), &dominoes, 0);

    std::vector<CTxLaser*> lasers;
    for (int l = 0; l < kLasers; ++l)
    {
        auto* laser = new CTxLaser();
        laser->SetName(("Laser" + std::to_string(l)).c_str());
        level->AddWorldObject(laser, 0);
        laser->Release();
        float m[16];
        MatIdentity(m);
        m[13] = 30.0f;
        m[14] = float(l) * 10.0f;
        laser->SetMatrix(m, 1);
        lasers.push_back(laser);
    }
    // The casts one trace makes: from the centre, then one unit past each hit.
    for (CTxLaser* laser : lasers)
        laser->RecalculatePath();
    struct Cast
    {
        VTriple origin;
        VTriple direction;
    };
    std::vector<std::vector<Cast>> casts(lasers.size());
    std::size_t legs = 0;
    for (std::size_t l = 0; l < lasers.size(); ++l)
    {
        VTriple origin = lasers[l]->GetCenter();
        VTriple direction = lasers[l]->GetBeamDirection();
        for (ZELDWORD n = 0; n < lasers[l]->GetPathNodeCount(); ++n)
        {
            casts[l].push_back({origin, direction});
            const LASER_PATH_NODE* node = lasers[l]->GetPathNode(n);
            origin = VecAdd(node->point, node->direction);
            direction = node->direction;
        }
        legs += casts[l].size();
    }
    zelBenchPrintf("%zu lasers, %zu legs a pass (20 expected each)\n", lasers.size(), legs);

    const double traces = double(kTraces) * double(kLasers);
    const Summary trace = Windows(traces,
                                  [&]
                                  {
                                      for (int t = 0; t < kTraces; ++t)
                                          for (CTxLaser* laser : lasers)
                                              laser->RecalculatePath();
                                  });
    long hits = 0;
    const Summary rays =
        Windows(traces,
                [&]
                {
                    for (int t = 0; t < kTraces; ++t)
                        for (const std::vector<Cast>& path : casts)
                            for (const Cast& cast : path)
                            {
                                CTxWorldObject* out = nullptr;
                                ZelFindPolyResult result;
                                hits += level->FindClosestObject(cast.origin, cast.direction, out, result, 0x3u, 0, 0);
                            }
                });
    Print("trace", "trace", trace);
    Print("ray casts", "trace", rays);
    zelBenchPrintf("traces per second %.0f, ray-cast baseline %.0f; trace / casts: %.2fx (target 1.2x); %ld hits\n",
                   1e9 / trace.mean, 1e9 / rays.mean, trace.mean / rays.mean, hits);

    level->Unload();
    level->Release();
    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
