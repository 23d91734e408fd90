// Picking: 10,000 rays through a model's octree against the same rays through the subdivision
// search with the octree freed, in the same run, on one subdivision of 10,000 scattered
// triangles and on 1,000 subdivisions of 20, each around its own centre. Reports rays/s of the mean and of the worst window
// of 1,000 rays, and the octree's ratio to the subdivision search.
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

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kRays = 10000;
constexpr int kWindow = 1000;
constexpr float kExtent = 1000;

// count triangles around centre within radius (the whole model when radius is 0).
void AddScatter(CZelVModel* model, const char* name, int count, std::mt19937& rng, VTriple centre, float radius)
{
    std::uniform_real_distribution<float> whole(10, kExtent - 10), near(-radius, radius), offset(-6, 6);
    auto where = [&](int axis) {
        const float c = axis == 0 ? centre.x : (axis == 1 ? centre.y : centre.z);
        return radius > 0 ? c + near(rng) : whole(rng);
    };
    std::vector<float> positions;
    std::vector<ZELWORD> indices;
    CZelVStateNode state;
    for (int t = 0; t < count; ++t)
    {
        const float c[3] = {where(0), where(1), where(2)};
        for (int k = 0; k < 3; ++k)
        {
            positions.insert(positions.end(), {c[0] + offset(rng), c[1] + offset(rng), c[2] + offset(rng)});
            indices.push_back(ZELWORD(indices.size()));
        }
        // One list holds at most 0xFFFF vertices.
        if (indices.size() + 3 > 0xFFF0 || t + 1 == count)
        {
            model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(), nullptr,
                                     nullptr, nullptr, indices.data(), ZELDWORD(indices.size()), name, 0, &state);
            positions.clear();
            indices.clear();
        }
    }
}

struct Timing
{
    double mean = 0;   // rays per second over all rays
    double worst = 0;  // rays per second of the slowest window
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
    std::mt19937 rng(17);
    char name[32];
    std::uniform_real_distribution<float> place(40, kExtent - 40);
    for (int s = 0; s < subdivisions; ++s)
    {
        std::snprintf(name, sizeof name, "part%d", s);
        // Objects of many parts sit in their own places; a single part spans the model.
        const VTriple centre{place(rng), place(rng), place(rng)};
        AddScatter(model, name, trianglesEach, rng, centre, subdivisions > 1 ? 25.0f : 0.0f);
    }
    // Rays from inside the model towards random points, as a shadow ray or a pick would run.
    std::uniform_real_distribution<float> inside(0, kExtent);
    std::vector<ZelFindPolyIn> rays(kRays);
    for (ZelFindPolyIn& q : rays)
    {
        q.origin = VTriple{inside(rng), inside(rng), inside(rng)};
        const VTriple to{inside(rng), inside(rng), inside(rng)};
        q.direction = VTriple{to.x - q.origin.x, to.y - q.origin.y, to.z - q.origin.z};
    }
    const Clock::time_point b0 = Clock::now();
    model->BuildOctree();
    const double build = std::chrono::duration<double>(Clock::now() - b0).count();
    const Timing tree = Run(model, rays);
    model->FreeOctree();
    const Timing plain = Run(model, rays);
    std::printf("%s (%d triangles, octree built in %.3f s):\n", title, subdivisions * trianglesEach, build);
    std::printf("  octree:             %10.0f rays/s mean, %10.0f rays/s worst window (%d hits)\n", tree.mean,
                tree.worst, tree.hits);
    std::printf("  subdivision search: %10.0f rays/s mean, %10.0f rays/s worst window (%d hits)\n", plain.mean,
                plain.worst, plain.hits);
    std::printf("  ratio octree / search: %.1fx mean, %.1fx worst window (aim >= 20x on one subdivision)\n",
                tree.mean / plain.mean, tree.worst / plain.worst);
    engine->FreeModel(model);
}
}  // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    std::printf("picking: %d rays, windows of %d\n", kRays, kWindow);
    Scenario(engine, "one subdivision", 1, 10000);
    Scenario(engine, "1,000 subdivisions", 1000, 20);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
