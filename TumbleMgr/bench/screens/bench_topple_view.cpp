// Frame time of the topple view watching a falling chain of 1,000 dominoes, against the same
// frames drawn by main play alone, in the same run, through the OpenGL driver at 1024 x 768:
//   (a) the topple view: CTxgToppleViewScreen::Action (the motion timers, the fall-centre walk
//       over the 1,000 moving dominoes, the occluder ray against the level model, the partition
//       state changes of the fading wall, the follow aim, the camera, the level's step) and its
//       Render (the world drawn by main play's RenderDominoSet, the Menu button);
//   (b) the baseline: the level's step and the same world drawn through main play's
//       RenderDominoSet with the same camera, without the topple view's work;
// reported as the median, the 99th percentile, the mean and the worst block's mean of blocks of
// 50 frames, the frames per second, and the ratio of the means (a) / (b) (target 1.3x). Then the
// three parts of (a)'s own work alone, each timed in windows: the fall-centre update as a whole,
// the occluder ray alone, and the fading wall's partition state changes alone.
//
// The chain is "falling" without a physics driver: every domino is in the level's motion lists
// with a long follow time, as after the first push, so every frame walks all of them.
//
// Run under an X server, from an optimised build without sanitizers, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/tumblemgr_bench_topple_view [frames]
#include <GL/gl.h>
#include <GL/glx.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "../TxBenchGLFrames.h"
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
#include "TxgToppleViewScreen.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelPlayer.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoInit.h"

namespace
{

constexpr int kDominoes = 1000;

// Main play opening the topple view as its topple gate does.
class GatePlay : public CTxgMainPlayScreen
{
public:
    void OpenToppleView(CTxDomino* domino)
    {
        auto* record = new _TXTOPPLEVIEWPARAM{this, domino, {0.0f, 0.0f, 1.0f}};
        m_bEndSimulationOnDeactivate = 0;
        CTxgBase::Retire(CZelString("ToppleView"), CZelVariant(static_cast<void*>(record), 0, 0),
                         ZEL_RETIRE_DEACTIVATE);
    }
};

void AddQuad(CTxVideoModule* video, void* model, const char* name, const VTriple corners[4])
{
    TXVtx3 v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = TXVtx3{{corners[i].x, corners[i].y, corners[i].z}, {0, 0, -1}, 0, 0, {1, 1, 1, 1}};
    unsigned short quad[12] = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v, 12, quad, name, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 300;
    if (!MakeGLContext())
        return 1;

    BenchGLVideo gl;
    CZelVOpenGLEngine* video = gl.engine;
    BenchGame bench(video, kWidth, kHeight);
    BenchHost& host = bench.host;
    CTxZelVideoModule* bridge = bench.bridge;

    // The level: a floor, a wall between the overhead camera's side and the chain, 1,000
    // dominoes in a row along x and an overhead checkpoint.
    auto* level = new CDominoSet();
    level->SetName("Bench");
    void* model = bridge->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    const VTriple floor[4] = {{-20, 0, -20}, {4020, 0, -20}, {-20, 0, 20}, {4020, 0, 20}};
    AddQuad(bridge, model, "Floor", floor);
    const VTriple wall[4] = {{-20, 0, -30}, {4020, 0, -30}, {-20, 400, -30}, {4020, 400, -30}};
    AddQuad(bridge, model, "Wall", wall);
    level->SetModel(static_cast<CZelVModel*>(model), 1);
    std::vector<float> matrices(std::size_t(kDominoes) * 16);
    for (int n = 0; n < kDominoes; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = float(n) * 4.0f;
    }
    T_ZELArray<CTxDomino*> dominoes;
    level->AddDominoes(kDominoes, matrices.data(), &dominoes, 0);
    AddBenchCheckpoint(level, 0xFF, {2000.0f, 300.0f, -400.0f}, {2000.0f, 0.0f, 0.0f});

    // Main play takes the level; the push opens the topple view (no parrot: it topples at once).
    auto* play = new GatePlay();
    auto* view = new CTxgToppleViewScreen();
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(play->AsModule(), &init, 0);
    host.AddGameModule(view->AsModule(), &init, 0);
    CZelVariant data;
    CTxgBase::BuildHandOver(level, nullptr, CZelVariant(0), data);
    level->AddRef();
    host.SetInitialModule(CZelString("MainPlay"), data);
    host.PercolateGameModules();
    play->OpenToppleView(dominoes[0]);
    host.PercolateGameModules();
    view->AsModule()->OnSize(kWidth, kHeight);
    for (ZELDWORD i = 0; i < dominoes.GetSize(); ++i)
    {
        level->AddDominoInMotion(dominoes[i]);
        level->AddObjectInMotion(dominoes[i], 1.0e6f);
    }
    CTxoCamera* camera = play->GetCamera();

    std::int64_t total = 0;
    auto toppleFrame = [&]
    {
        total += 16;
        CZelGameFrameParam frame;
        frame.SetFrameTime(16);
        frame.SetTotalTime(total);
        view->AsModule()->Action(&frame);
        view->gfxBeginRender();
        view->AsModule()->Render();
        view->gfxEndRender();
    };
    auto playFrame = [&]
    {
        level->Action(0.016f);
        play->gfxBeginRender();
        play->gfxClear(1);
        camera->OnSize(kWidth, kHeight);
        camera->Look();
        play->RenderDominoSet(level);
        play->gfxEndRender();
    };

    for (int i = 0; i < 20; ++i)
    {
        toppleFrame();
        playFrame();
        ReadOnePixel();
    }
    Stats topple;
    Stats plain;
    while (int(topple.frames.size()) < frames)
    {
        Block(topple, toppleFrame);
        Block(plain, playFrame);
    }
    Report("(a) the topple view", topple);
    Report("(b) main play's drawing alone", plain);
    zelBenchPrintf("frames per second: (a) %.1f  (b) %.1f;  (a) / (b) mean %.2fx (target 1.3x)\n",
                   1.0 / Mean(topple.frames), 1.0 / Mean(plain.frames), Mean(topple.frames) / Mean(plain.frames));
    zelBenchPrintf("moving objects %d, wall subdivisions fading %u\n", view->GetMovingCount(),
                   unsigned(view->GetFadeMap().GetCount()));

    // The topple view's own work, part by part.
    const txbench::Summary centre = txbench::Windows(200.0,
                                                     [&]
                                                     {
                                                         for (int i = 0; i < 200; ++i)
                                                             view->UpdateFallCentre(0.016f);
                                                     });
    auto* levelModel = static_cast<CZelVModel*>(model);
    const VTriple from = camera->GetEye();
    const VTriple to = view->GetFallCentre();
    VTriple along{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    along = VTriple{along.x / length, along.y / length, along.z / length};
    long hits = 0;
    const txbench::Summary ray = txbench::Windows(200.0,
                                                  [&]
                                                  {
                                                      for (int i = 0; i < 200; ++i)
                                                      {
                                                          ZelFindPolyIn query;
                                                          query.origin = from;
                                                          query.direction = along;
                                                          query.flags = ZEL_FINDPOLY_ALL | ZEL_FINDPOLY_COLLECT;
                                                          ZelFindPolyResult result;
                                                          hits += levelModel->FindClosestPolygon(query, result);
                                                      }
                                                  });
    CZelVSubdivisionInfo* wallSubdivision = levelModel->GetSubdivision("Wall");
    int flip = 0;
    const txbench::Summary states = txbench::Windows(
        200.0,
        [&]
        {
            for (int i = 0; i < 200; ++i)
                for (ZELDWORD p = 0; wallSubdivision != nullptr && p < wallSubdivision->GetPartitionCount(); ++p)
                {
                    CZelVVtx3List_Partition* partition = wallSubdivision->GetPartition(p);
                    auto* state = new CZelVStateNode(partition->GetVtx3List()->GetStateNode(), 0);
                    Color4 c = state->GetDiffuse();
                    c.a = (flip++ & 1) != 0 ? 0.5f : 0.6f;
                    state->SetDiffuse(c);
                    state->SetSrcBlend(ZEL_BLEND_SRC_ALPHA);
                    state->SetDstBlend(ZEL_BLEND_INV_SRC_ALPHA);
                    partition->ChangeState(state);
                    state->Release();
                }
        });
    txbench::Print("fall centre", "frame", centre);
    txbench::Print("occluder ray", "frame", ray);
    txbench::Print("wall states", "frame", states);
    zelBenchPrintf("fall-centre walk alone (centre - ray - states): %.1f ns a frame; %ld ray hits\n",
                   centre.mean - ray.mean - states.mean, hits);

    host.ShutdownInternalDependencies();
    if (level->IsSimulationRunning())
        level->EndSimulation(0);
    level->Release();
    return 0;
}
