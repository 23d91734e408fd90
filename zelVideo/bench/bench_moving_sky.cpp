// A turning sky: each frame turns a sky dome of 800 triangles (a UV sphere of 20 bands, radius
// 1000, as a level's sky) a little with its planes to be recomputed, as a level with a laser
// does, then casts one ray that meets a box 16 away, as the laser's beam does. The baseline,
// in the same run, computes every plane, normal and tangent at each move and tests every face
// of the dome by its plane (SetEagerFaceWork); the default leaves planes and directions for
// their readers and passes over the dome beyond the hit. A second pair of runs only turns the
// dome, as a headless check's frames do, to show what the moves alone cost. Reports frames/s
// of the mean and of the worst window of 1,000 frames, the ratio, and whether both answered
// every ray alike and left the same normals and tangents.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zelBenchReport.h"
#include "zelVFindPoly.h"
#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVTestDriver.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoInit.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kFrames = 20000;
constexpr int kWindow = 1000;
constexpr int kBands = 20;
constexpr float kSkyRadius = 1000.0f;
// The sky turns 0.01 radians a second (the editor's sky script) at 60 frames a second.
constexpr float kTurnPerFrame = 0.01f / 60.0f;

struct Timing
{
    double mean = 0;  // frames per second over all frames
    double worst = 0; // frames per second of the slowest window
    std::vector<float> answers;
    // The dome's normals and tangents after the last frame, as a reader gets them.
    std::vector<float> directions;
};

// The list's normals and tangents, read as the renderer does.
std::vector<float> Directions(CZelVVtx3List* list)
{
    std::vector<float> out;
    CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
    for (const VTriple* a : {list->GetBufferNormals(), list->GetBufferTangents()})
        for (ZELDWORD i = 0; a != nullptr && i < list->GetVtxCount(); ++i)
            out.insert(out.end(), {a[i].x, a[i].y, a[i].z});
    return out;
}

void Sphere(std::vector<float>& positions, std::vector<ZELWORD>& indices)
{
    const float step = 6.2831853f / float(kBands);
    for (int row = 0; row <= kBands; ++row)
        for (int column = 0; column <= kBands; ++column)
        {
            const float latitude = float(row) * step / 2.0f;
            const float longitude = float(column) * step;
            positions.insert(positions.end(),
                             {std::cos(longitude) * std::sin(latitude) * kSkyRadius, std::cos(latitude) * kSkyRadius,
                              std::sin(longitude) * std::sin(latitude) * kSkyRadius});
        }
    for (int row = 0; row < kBands; ++row)
        for (int column = 0; column < kBands; ++column)
        {
            const auto a = ZELWORD(row * (kBands + 1) + column);
            const auto b = ZELWORD(a + kBands + 1);
            indices.insert(indices.end(), {a, ZELWORD(a + 1), b, ZELWORD(a + 1), ZELWORD(b + 1), b});
        }
}

// A box of half side 2 whose near wall lies 16 from the origin along +x.
void Box(std::vector<float>& positions, std::vector<ZELWORD>& indices)
{
    for (int k = 0; k < 8; ++k)
        positions.insert(positions.end(), {k & 1 ? 20.0f : 16.0f, k & 2 ? 2.0f : -2.0f, k & 4 ? 2.0f : -2.0f});
    indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
}

Timing Run(CZelVModel* model, CZelVVtx3List_Partition* sky, int eager, bool cast)
{
    CZelVVtx3List_Partition::SetEagerFaceWork(eager);
    ZelFindPolyIn beam;
    beam.origin = VTriple{0.0f, 0.5f, 0.25f};
    beam.direction = VTriple{1.0f, 0.0f, 0.0f};
    Timing t;
    double total = 0, slowest = 0;
    float turn[16];
    float world[16];
    MatrixIdentity(world);
    for (int start = 0; start < kFrames; start += kWindow)
    {
        const Clock::time_point a = Clock::now();
        for (int frame = start; frame < start + kWindow; ++frame)
        {
            MatrixRotationAxis(VTriple{0, 1, 0}, kTurnPerFrame, turn);
            float turned[16];
            MatrixMultiply(world, turn, turned);
            MatrixCopy(world, turned);
            sky->SetMatrix(world, world, 1);
            if (!cast)
                continue;
            ZelFindPolyResult r;
            t.answers.push_back(model->FindClosestPolygon(beam, r) ? r.distance : -1.0f);
        }
        const double s = std::chrono::duration<double>(Clock::now() - a).count();
        total += s;
        slowest = std::max(slowest, s);
    }
    t.directions = Directions(sky->GetVtx3List());
    CZelVVtx3List_Partition::SetEagerFaceWork(0);
    t.mean = double(kFrames) / total;
    t.worst = double(kWindow) / slowest;
    return t;
}
} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    CZelVModel* model = engine->CreateModel();
    CZelVStateNode open;
    open.SetCull(ZEL_CULL_NONE);
    std::vector<float> positions;
    std::vector<ZELWORD> indices;
    Box(positions, indices);
    model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(), nullptr, nullptr,
                             nullptr, indices.data(), ZELDWORD(indices.size()), "sensor", 0, &open);
    positions.clear();
    indices.clear();
    Sphere(positions, indices);
    CZelVVtx3List_Partition* sky =
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(), nullptr, nullptr,
                                 nullptr, indices.data(), ZELDWORD(indices.size()), "sky", 0, &open);
    zelBenchPrintf("turning sky: %d frames, windows of %d, a dome of %zu triangles and a box 16 away\n", kFrames,
                   kWindow, indices.size() / 3);
    // A normal-mapped sky: its tangents turn with it too.
    sky->EnsureTangentVectors();
    const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    };
    bool allSame = true;
    for (const bool cast : {true, false})
    {
        const Timing eager = Run(model, sky, 1, cast);
        const Timing lazy = Run(model, sky, 0, cast);
        const bool sameAnswers = same(eager.answers, lazy.answers);
        const bool sameDirections = same(eager.directions, lazy.directions) && !eager.directions.empty();
        allSame = allSame && sameAnswers && sameDirections;
        zelBenchPrintf("%s\n", cast ? " turn and cast the beam:" : " turn only:");
        zelBenchPrintf("  planes, normals at each move, all faces searched:%10.0f frames/s mean, %10.0f frames/s worst "
                       "window\n",
                       eager.mean, eager.worst);
        zelBenchPrintf("  planes, normals when read, far faces passed:     %10.0f frames/s mean, %10.0f frames/s worst "
                       "window\n",
                       lazy.mean, lazy.worst);
        zelBenchPrintf("  ratio: %.1fx mean, %.1fx worst window; answers %s, normals and tangents %s\n",
                       lazy.mean / eager.mean, lazy.worst / eager.worst, sameAnswers ? "the same" : "DIFFER",
                       sameDirections ? "the same" : "DIFFER");
    }
    engine->FreeModel(model);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return allSame ? 0 : 1;
}
