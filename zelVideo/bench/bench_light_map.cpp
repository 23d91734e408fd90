// Light-map bake: a room (floor, four walls, 200 boxes in 100 stacks of two, four point lights)
// baked with 1, 2, 4 and 8 lumel threads, against the same shadow rays (every 8th one the bake
// casts, logged by an untimed bake) cast directly through the model's FindClosestPolygon on one
// thread, in the same run. Reports, per thread count, the lumel step's rays/s in all and per
// thread, its speed-up over one thread and the whole bake's time; mean and worst of the runs.
//
// Usage: zelvideo_bench_light_map [runs] [quality]   (defaults 1 and 4)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zelVEnvNode.h"
#include "zelVFindPoly.h"
#include "zelVLight.h"
#include "zelVLightMapProcessor.h"
#include "zelVLightMapRectNode.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// An axis-aligned box as 12 triangles wound outwards, in its own subdivision.
void AddBox(CZelVModel* model, const char* name, VTriple lo, VTriple hi, const CZelVStateNode* state)
{
    std::vector<float> positions, normals;
    for (int i = 0; i < 8; ++i)
    {
        const float x = (i & 1) ? hi.x : lo.x, y = (i & 2) ? hi.y : lo.y, z = (i & 4) ? hi.z : lo.z;
        positions.insert(positions.end(), {x, y, z});
        normals.insert(normals.end(), {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    }
    const ZELWORD faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<ZELWORD> indices;
    for (const auto& f : faces)
        indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, positions.data(), normals.data(), nullptr, nullptr, indices.data(),
                             ZELDWORD(indices.size()), name, 0, state);
}

// A rectangle from corner along edges a and b, facing a × b.
void AddPanel(CZelVModel* model, const char* name, VTriple corner, VTriple a, VTriple b, const CZelVStateNode* state)
{
    const VTriple p[4] = {corner,
                          {corner.x + a.x, corner.y + a.y, corner.z + a.z},
                          {corner.x + a.x + b.x, corner.y + a.y + b.y, corner.z + a.z + b.z},
                          {corner.x + b.x, corner.y + b.y, corner.z + b.z}};
    const VTriple n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    std::vector<float> positions, normals;
    for (const VTriple& v : p)
    {
        positions.insert(positions.end(), {v.x, v.y, v.z});
        normals.insert(normals.end(), {n.x, n.y, n.z});
    }
    const ZELWORD indices[6] = {0, 1, 2, 0, 2, 3};
    model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, positions.data(), normals.data(), nullptr, nullptr, indices, 6,
                             name, 0, state);
}

// A room of 160 x 80 x 160 units: large enough for the octree to split into cells of 40 x 20 x 40
// (cells stop splitting at extents of 20), so that a shadow ray tests a few dozen faces.
void BuildRoom(CZelVModel* model)
{
    CZelVStateNode state;
    const float size = 160.0f, height = 80.0f, box = 10.0f, spacing = 15.0f;
    AddPanel(model, "floor", {0, 0, 0}, {0, 0, size}, {size, 0, 0}, &state);
    AddPanel(model, "wall north", {0, 0, 0}, {size, 0, 0}, {0, height, 0}, &state);
    AddPanel(model, "wall south", {0, 0, size}, {0, height, 0}, {size, 0, 0}, &state);
    AddPanel(model, "wall west", {0, 0, 0}, {0, height, 0}, {0, 0, size}, &state);
    AddPanel(model, "wall east", {size, 0, 0}, {0, 0, size}, {0, height, 0}, &state);
    int n = 0;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column)
            for (int level = 0; level < 2; ++level)
            {
                const float x = 6.0f + float(column) * spacing, z = 6.0f + float(row) * spacing;
                const float y = float(level) * box;
                const std::string name = "box" + std::to_string(n++);
                AddBox(model, name.c_str(), {x, y, z}, {x + box, y + box, z + box}, &state);
            }
    const VTriple lights[4] = {{40, 60, 40}, {120, 60, 40}, {40, 60, 120}, {120, 60, 120}};
    for (const VTriple& position : lights)
    {
        CZelVLight* light = model->AddLight(nullptr);
        light->SetType(zelVideoNamespace::ZEL_LIGHT_POINT);
        light->SetPosition(position);
        light->SetAmbientColor({0.05f, 0.05f, 0.05f, 1});
        light->SetDiffuseColor({0.8f, 0.8f, 0.7f, 1});
        light->SetLinearAttenuation(0.01f);
    }
}

struct BakeTiming
{
    double lumels = 0; // seconds of the lumel step
    double total = 0;  // seconds of the whole bake
    ZELDWORD rays = 0;
    ZELDWORD textures = 0;
};

// One bake as the model runs it, on this thread, with the given lumel threads.
BakeTiming Bake(CZelVideoEngine* engine, CZelVModel* model, const CZelVLightMapParameters& parameters, ZELDWORD threads,
                std::vector<ZelLightMapRay>* log)
{
    BakeTiming t;
    const Clock::time_point start = Clock::now();
    CZelVLightMapProcessor* processor = new CZelVLightMapProcessor();
    T_ZELArray<LightMapLightInfo> lights;
    for (ZELDWORD i = 0; i < model->GetEnvNode()->GetLightCount(); ++i)
    {
        LightMapLightInfo info;
        info.light = model->GetEnvNode()->GetLightByIndex(i);
        lights.Add(info);
    }
    processor->SetModel(model);
    processor->SetLights(lights);
    processor->SetParameters(parameters);
    processor->SetLumelThreadCount(threads);
    processor->SetShadowRayLog(log, 8);
    model->SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_SAFE);
    processor->ClearLightMaps();
    processor->BuildSubdivisionList();
    processor->ExpandVertexLists();
    processor->EnsureFaceLists();
    processor->BuildOctree();
    processor->BuildUVFaceList();
    processor->PackFaceLists();
    processor->ComputeLightMapUVs();
    t.textures = processor->GetTrees().GetSize();
    const Clock::time_point lumels = Clock::now();
    processor->PopulateLumels();
    t.lumels = Seconds(lumels);
    processor->SmoothLumels();
    processor->CreateLightMapTextures();
    processor->Cleanup();
    model->SetThreadingMode(zelVideoNamespace::ZEL_VTHREADING_NONE);
    t.rays = processor->GetRaysCast();
    processor->Release();
    (void)engine;
    t.total = Seconds(start);
    return t;
}

// The logged rays cast directly, as the bake casts them; seconds.
double CastDirectly(CZelVModel* model, const std::vector<ZelLightMapRay>& rays, int& hits)
{
    hits = 0;
    const Clock::time_point start = Clock::now();
    for (const ZelLightMapRay& ray : rays)
    {
        ZelFindPolyIn query;
        query.origin = ray.origin;
        query.direction = ray.direction;
        query.octreeNode = ray.startLeaf;
        query.flags =
            ZEL_FINDPOLY_OPAQUE_ONLY | ZEL_FINDPOLY_OCTREE_ONLY | ZEL_FINDPOLY_NO_LOCK | ZEL_FINDPOLY_LIGHTMAP_CAST;
        ZelFindPolyResult result;
        hits += model->FindClosestPolygon(query, result);
    }
    return Seconds(start);
}

struct Series
{
    std::vector<double> values;
    double Mean() const
    {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.empty() ? 0 : sum / double(values.size());
    }
    double Worst() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    CZelVLightMapParameters parameters;
    parameters.quality = argc > 2 ? float(std::atof(argv[2])) : 4.0f;

    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    CZelVContext* context = engine->CreateContext(nullptr);
    engine->SetContext(context);
    CZelVModel* model = engine->CreateModel();
    BuildRoom(model);

    const ZELDWORD threadCounts[] = {1, 2, 4, 8};
    Series lumelTime[4], totalTime[4], direct;
    ZELDWORD rays = 0, textures = 0;
    std::size_t logged = 0;
    for (int run = 0; run < runs; ++run)
    {
        // The direct rays need the octree of the bake that logged them: they go right after it.
        std::vector<ZelLightMapRay> log;
        Bake(engine, model, parameters, 1, &log);
        int hits = 0;
        direct.values.push_back(CastDirectly(model, log, hits) / double(log.size()));
        logged = log.size();
        for (int i = 0; i < 4; ++i)
        {
            const BakeTiming t = Bake(engine, model, parameters, threadCounts[i], nullptr);
            lumelTime[i].values.push_back(t.lumels);
            totalTime[i].values.push_back(t.total);
            rays = t.rays;
            textures = t.textures;
        }
    }

    zelBenchPrintf("light-map bake: room of 205 subdivisions, 4 point lights, quality %.1f: %u light-map textures, "
                   "%u shadow rays a bake, %d runs\n",
                   double(parameters.quality), unsigned(textures), unsigned(rays), runs);
    const double directMean = 1.0 / direct.Mean(), directWorst = 1.0 / direct.Worst();
    zelBenchPrintf("  direct FindClosestPolygon, 1 thread (%zu logged rays): %.0f rays/s mean, %.0f worst\n", logged,
                   directMean, directWorst);
    const double oneThread = lumelTime[0].Mean();
    for (int i = 0; i < 4; ++i)
    {
        const double mean = double(rays) / lumelTime[i].Mean(), worst = double(rays) / lumelTime[i].Worst();
        zelBenchPrintf("  %u lumel thread%s: %.0f rays/s mean (%.0f per thread), %.0f worst; speed-up %.2fx; "
                       "lumels %.2f s, whole bake %.2f s mean, %.2f s worst\n",
                       unsigned(threadCounts[i]), threadCounts[i] == 1 ? " " : "s", mean,
                       mean / double(threadCounts[i]), worst, oneThread / lumelTime[i].Mean(), lumelTime[i].Mean(),
                       totalTime[i].Mean(), totalTime[i].Worst());
    }
    zelBenchPrintf("  one lumel thread against direct rays: %.2fx the time per ray (aim: within 1.5x)\n",
                   (lumelTime[0].Mean() / double(rays)) * directMean);

    engine->FreeModel(model);
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
