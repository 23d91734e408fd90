// Benchmark of the dominoes and the level's picks, each against a baseline in the same run:
//   sync   SyncWithPhysicsMatrix of 4,096 dominoes (16 vertices and normals each, from the box in
//          each domino's own frame); against the same transform written as a plain loop over
//          flat arrays (world matrix, its inverse transposed for the normals, 16 points and 16
//          normals a domino); ns per domino. Target: at most 1.5x the loop.
//   pick   FindClosestObject over the dominoes and the world model (mask 0x3) of a level of
//          4,096 dominoes standing on a floor, 1,024 rays aimed down at dominoes; against the
//          video engine's two polygon searches alone (the world model, then the domino model,
//          the nearer kept); ns per ray. Target: at most 1.2x the two searches.
// Each is timed in 10 windows; the mean and the slowest window are printed, and beside them the
// mean in processor time, which a busy machine does not inflate.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_dominoes
#include <cmath>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxZelVideoModule.h"
#include "zelVFindPoly.h"
#include "zelVTestDriver.h"
#include "zelVVtx3List.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kDominoes = 4096;
constexpr int kRays = 1024;

float Spot(int n, int axis)
{
    return axis == 0 ? float(n % 64) * 4.0f : float(n / 64) * 8.0f;
}

} // namespace

int main()
{
    zelVideoInit();
    auto* engine = new CZelVTestEngine();
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);

    auto* level = new CTxBasicDominoSet();
    // The floor: one quad under every domino.
    void* floor = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    TXVtx3 corners[4] = {{{-10, 0, -10}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{300, 0, -10}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{-10, 0, 600}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{300, 0, 600}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
    unsigned short quad[12] = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
    video->gfxAttachPolygonToModel(floor, TXPOLY_TRIANGLES, 4, corners, 12, quad, "Floor", nullptr);
    level->SetModel(static_cast<CZelVModel*>(floor), 1);

    std::vector<float> matrices(std::size_t(kDominoes) * 16);
    for (int n = 0; n < kDominoes; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = Spot(n, 0);
        m[14] = Spot(n, 1);
    }
    T_ZELArray<CTxDomino*> dominoes;
    level->AddDominoes(kDominoes, matrices.data(), &dominoes, 0);

    // --- sync ---
    for (ZELDWORD i = 0; i < dominoes.GetSize(); ++i)
        dominoes[i]->EnsureOriginalVertices();
    float b0[16];
    MatIdentity(b0);
    std::vector<float> b1(std::size_t(kDominoes) * 16);
    const Summary sync = Windows(kDominoes,
                                 [&](int w)
                                 {
                                     for (ZELDWORD i = 0; i < dominoes.GetSize(); ++i)
                                     {
                                         float* m = b1.data() + std::size_t(i) * 16;
                                         MatBuildAxisRotation(VTriple{0, 1, 0}, 0.01f * float(w + 1), m);
                                         m[12] = Spot(int(i), 0);
                                         m[14] = Spot(int(i), 1);
                                         dominoes[i]->SyncWithPhysicsMatrix(b0, m);
                                     }
                                 });
    // The loop: the same points and normals from flat arrays.
    std::vector<VTriple> boxPoints(std::size_t(kDominoes) * 16), boxNormals(std::size_t(kDominoes) * 16);
    std::vector<VTriple> points(boxPoints.size()), normals(boxNormals.size());
    CZelVVtx3List* list = level->GetDominoVertexList();
    for (std::size_t k = 0; k < boxPoints.size(); ++k)
    {
        boxPoints[k] = list->GetVtxAry()[k];
        boxNormals[k] = list->GetNormalAry()[k];
    }
    const Summary loop = Windows(kDominoes,
                                 [&](int w)
                                 {
                                     for (int i = 0; i < kDominoes; ++i)
                                     {
                                         float m[16], inverse[16], normal[16];
                                         MatBuildAxisRotation(VTriple{0, 1, 0}, 0.01f * float(w + 1), m);
                                         m[12] = Spot(i, 0);
                                         m[14] = Spot(i, 1);
                                         MatInvert(m, inverse);
                                         MatTranspose(inverse, normal);
                                         normal[3] = normal[7] = normal[11] = normal[12] = normal[13] = normal[14] = 0;
                                         const std::size_t at = std::size_t(i) * 16;
                                         MatTransformVertices(boxPoints.data() + at, points.data() + at, m, 16);
                                         MatTransformVertices(boxNormals.data() + at, normals.data() + at, normal, 16);
                                     }
                                 });
    Print("sync", "domino", sync);
    Print("loop", "domino", loop);
    zelBenchPrintf("sync / loop: %.2fx (target 1.5x)\n", sync.mean / loop.mean);

    // --- pick ---
    // Put the dominoes back upright at their spots (the sync turned them).
    for (ZELDWORD i = 0; i < dominoes.GetSize(); ++i)
        dominoes[i]->SetMatrix(matrices.data() + std::size_t(i) * 16, 1);
    std::vector<VTriple> origins;
    for (int r = 0; r < kRays; ++r)
    {
        const int n = (r * 37) % kDominoes;
        origins.push_back(VTriple{Spot(n, 0) + 0.3f, 40.0f, Spot(n, 1) + 0.1f});
    }
    const VTriple down{0, -1, 0};
    long hits = 0;
    const Summary pick = Windows(kRays,
                                 [&]
                                 {
                                     for (const VTriple& origin : origins)
                                     {
                                         CTxWorldObject* out = nullptr;
                                         ZelFindPolyResult result;
                                         hits += level->FindClosestObject(origin, down, out, result, 0x3u, 0, 0);
                                     }
                                 });
    long baseHits = 0;
    const Summary searches = Windows(
        kRays,
        [&]
        {
            for (VTriple origin : origins)
            {
                VTriple end = VecAdd(origin, down);
                ZelFindPolyResult world, domino;
                const int a = video->gfxFindClosestPolygon(level->GetModel(), nullptr, origin, end, nullptr, world, 0);
                const int b =
                    video->gfxFindClosestPolygon(level->GetDominoModel(), nullptr, origin, end, nullptr, domino, 0);
                baseHits += (a != 0 || b != 0) ? 1 : 0;
            }
        });
    Print("pick", "ray", pick);
    Print("two searches", "ray", searches);
    zelBenchPrintf("pick / searches: %.2fx (target 1.2x; %ld and %ld hits)\n", pick.mean / searches.mean, hits,
                   baseHits);

    level->Unload();
    level->Release();
    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
