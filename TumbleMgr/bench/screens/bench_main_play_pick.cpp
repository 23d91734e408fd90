// The main play screen's cursor pick per mouse move on a level of 4,096 dominoes standing on a
// floor, seen from a checkpoint above one end, against the level's pick alone in the same run:
//   move   CTxgMainPlayScreen::OnMouseMove at 1,024 cursor positions over the whole picture (the
//          heads-up display's tracking, the hover timer, the pick over mask 0x1400203, the hover
//          change, the camera, hand and toy-box tracking); target below 1 ms a move;
//   pick   FindClosestObject of the level with the same eye, rays and mask.
// Each is timed in 10 windows; the mean and the slowest window are printed, and beside them the
// mean in processor time, with the slowest single move after a warm-up pass and the very first
// move (which loads what the display and the camera load lazily). Headless video driver (no
// drawing). Hits of the pick include the floor, which is no object: the move counts only moves
// that leave an object hovered.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_main_play_pick
#include <algorithm>
#include <chrono>
#include <vector>

#include "../TxBenchHost.h"
#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxStockAssets.h"
#include "TxZelVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelPlayer.h"
#include "zelVFindPoly.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Print;
using txbench::Summary;
using txbench::Windows;

constexpr int kDominoes = 4096;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kGrid = 32; // kGrid x kGrid cursor positions

float Spot(int n, int axis)
{
    return axis == 0 ? float(n % 64) * 4.0f : float(n / 64) * 8.0f;
}

// The benchmark on the game core over the given engine, taken down before the engine.
void Run(CZelVideoEngine* engine)
{
    BenchGame bench(engine, kWidth, kHeight);
    BenchHost& host = bench.host;
    host.HoldCursor(0, 0);
    CTxZelVideoModule* video = bench.bridge;

    // The level: a floor under 4,096 dominoes and one checkpoint above the near end.
    auto* level = new CDominoSet();
    level->SetName("Bench");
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
    level->AddDominoes(kDominoes, matrices.data(), nullptr, 0);
    AddBenchCheckpoint(level);

    // The screen, handed the level as the intro would.
    auto* screen = new CTxgMainPlayScreen();
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(screen->AsModule(), &init, 0);
    CZelVariant data;
    CTxgBase::BuildHandOver(level, nullptr, CZelVariant(0), data);
    level->AddRef();
    host.SetInitialModule(CZelString("MainPlay"), data);
    host.PercolateGameModules();
    CZelGameFrameParam frame;
    screen->Action(&frame);

    std::vector<std::pair<int, int>> cursors;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
            cursors.push_back({(i * kWidth + kWidth / 2) / kGrid, (j * kHeight + kHeight / 2) / kGrid});

    // --- the screen's move: the first (cold) move alone, a warm-up pass, then the windows ---
    const auto coldStart = std::chrono::steady_clock::now();
    host.HoldCursor(cursors[0].first, cursors[0].second);
    screen->AsModule()->OnMouseMove(cursors[0].first, cursors[0].second);
    const double cold = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - coldStart).count();
    for (const auto& [x, y] : cursors)
    {
        host.HoldCursor(x, y);
        screen->AsModule()->OnMouseMove(x, y);
    }
    long hovered = 0;
    double slowest = 0;
    const Summary moves =
        Windows(double(cursors.size()),
                [&]
                {
                    for (const auto& [x, y] : cursors)
                    {
                        host.HoldCursor(x, y);
                        const auto start = std::chrono::steady_clock::now();
                        screen->AsModule()->OnMouseMove(x, y);
                        const double ns =
                            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
                        slowest = std::max(slowest, ns);
                        hovered += screen->HasHoveredObject();
                    }
                });

    // --- the level's pick alone, same eye, rays and mask ---
    CTxoCamera* camera = screen->GetCamera();
    float projection[16];
    camera->GetProjectionMatrix(projection);
    std::vector<VTriple> rays;
    for (const auto& [x, y] : cursors)
        rays.push_back(camera->GetRayDirection(screen->AsModule()->ScreenToViewportX(x),
                                               screen->AsModule()->ScreenToViewportY(y), projection));
    const VTriple origin = camera->GetEye();
    long hits = 0;
    const Summary picks = Windows(double(rays.size()),
                                  [&]
                                  {
                                      for (const VTriple& ray : rays)
                                      {
                                          CTxWorldObject* out = nullptr;
                                          ZelFindPolyResult result;
                                          hits +=
                                              level->FindClosestObject(origin, ray, out, result, TXG_PICK_MASK, 1, 0);
                                      }
                                  });

    Print("move", "move", moves);
    Print("pick", "ray", picks);
    zelBenchPrintf("slowest single move %.1f ns (target below 1 ms); the first move of all %.1f ns\n", slowest, cold);
    zelBenchPrintf("move / pick: %.2fx (%ld hovered, %ld hits over %d windows)\n", moves.mean / picks.mean, hovered,
                   hits, txbench::kWindows);

    host.ShutdownInternalDependencies();
    level->Release();
}

} // namespace

int main()
{
    zelVideoInit();
    auto* engine = new CZelVTestEngine();
    CZelVContext* context = engine->CreateContext(nullptr);
    engine->SetContext(context);
    Run(engine);
    engine->SetContext(nullptr);
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
