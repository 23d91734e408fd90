// Picking: 10,000 rays through a model's octree against the same rays through the subdivision
// search with the octree freed, in the same run, on one subdivision of 10,000 scattered
// triangles and on 1,000 subdivisions of 20, each around its own centre (picking_scene.h, shared
// with the octree tests). Reports rays/s of the mean and of the worst window of 1,000 rays, and
// the octree's ratio to the subdivision search.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "zelVFindPoly.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"
#include "picking_scene.h"
#include "zelBenchReport.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kRays = 10000;
constexpr int kWindow = 1000;

struct Timing
{
    double mean = 0;  // rays per second over all rays
    double worst = 0; // rays per second of the slowest window
    int hits = 0;
};

Timing Run(CZelVModel* model, const std::vector<ZelFindPolyIn>& rays)
{
    Timing t;
    double total = 0, slowest = 0;
    for (size_t start = 0; start < rays.size(); start += kWindow)
    {
        const Clock::time_point a = Clock::now();
        for (size_t i = start; i < start + kWindow && i < rays.size(); ++i)
        {
            ZelFindPolyResult r;
            t.hits += model->FindClosestPolygon(rays[i], r);
        }
        const double s = std::chrono::duration<double>(Clock::now() - a).count();
        total += s;
        slowest = std::max(slowest, s);
    }
    t.mean = double(rays.size()) / total;
    t.worst = double(kWindow) / slowest;
    return t;
}

void Scenario(CZelVideoEngine* engine, const char* title, int subdivisions, int trianglesEach)
{
    CZelVModel* model = engine->CreateModel();
    const std::vector<ZelFindPolyIn> rays = picking_scene::Build(model, subdivisions, trianglesEach, kRays);
    const Clock::time_point b0 = Clock::now();
    model->BuildOctree();
    const double build = std::chrono::duration<double>(Clock::now() - b0).count();
    const Timing tree = Run(model, rays);
    model->FreeOctree();
    const Timing plain = Run(model, rays);
    zelBenchPrintf("%s (%d triangles, octree built in %.3f s):\n", title, subdivisions * trianglesEach, build);
    zelBenchPrintf("  octree:             %10.0f rays/s mean, %10.0f rays/s worst window (%d hits)\n", tree.mean,
                   tree.worst, tree.hits);
    zelBenchPrintf("  subdivision search: %10.0f rays/s mean, %10.0f rays/s worst window (%d hits)\n", plain.mean,
                   plain.worst, plain.hits);
    zelBenchPrintf("  ratio octree / search: %.1fx mean, %.1fx worst window (aim >= 20x on one subdivision)\n",
                   tree.mean / plain.mean, tree.worst / plain.worst);
    engine->FreeModel(model);
}
} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    zelBenchPrintf("picking: %d rays, windows of %d\n", kRays, kWindow);
    Scenario(engine, "one subdivision", 1, 10000);
    Scenario(engine, "1,000 subdivisions", 1000, 20);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
