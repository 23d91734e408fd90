// Frame time while 4,096 dominoes fall, through the OpenGL driver at 1024 x 768, in the same run:
//   (a) a fall frame: the physics step of a chain of 4,096 dominoes falling on a floor (the
//       level's Action of 16 ms through the physics bridge and the stage's physics driver, the
//       first domino pushed at the start), then the topple view's frame over a field of 4,096
//       dominoes that are all in motion (its Action and Render: the fall-centre walk, the camera,
//       the world drawn by main play);
//   (b) the baseline: main play's drawing alone of the same field with the same camera.
// Reported are the median, the 99th percentile, the mean and the slowest block's mean of blocks of
// 50 frames of (a) and (b), the frames per second of (a) (aim: 30 or better) and the mean share of
// (a) taken by the physics step beside the drawing's, with the dominoes moving and at rest in the
// chain at the end, and the peak resident size.
//
// Run under an X server, from an optimised build without sanitizers, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/tumblemgr_bench_topple_fall [frames] [stage folder]
#include <GL/gl.h>
#include <GL/glx.h>

#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../TxBenchGLFrames.h"
#include "../TxBenchHost.h"
#include "../physics/bench_chain_scene.h"
#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxZelVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "TxgToppleViewScreen.h"
#include "zelGameParams.h"

#ifndef TX_BENCH_STAGE_DIR
#define TX_BENCH_STAGE_DIR "build/release/stage"
#endif

namespace
{

constexpr int kFieldRows = 64;
constexpr int kFieldColumns = 64;
constexpr float kFrameSeconds = 0.016f;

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
        v[i] = TXVtx3{{corners[i].x, corners[i].y, corners[i].z}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}};
    unsigned short quad[6] = {0, 2, 1, 1, 2, 3};
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v, 6, quad, name, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 300;
    const std::string stage = argc > 2 ? argv[2] : TX_BENCH_STAGE_DIR;
    CZelEngineContainer container((stage + "/zelnewton").c_str(), "CreatePhysicsEngine", "DestroyPhysicsEngine");
    auto* physics = dynamic_cast<CZelPhysicsEngine*>(container.GetEngine());
    if (physics == nullptr)
    {
        std::fprintf(stderr, "no physics driver in %s\n", stage.c_str());
        return 1;
    }
    physics->Init();
    if (!MakeGLContext())
        return 1;

    BenchGLVideo gl;
    CZelVOpenGLEngine* video = gl.engine;
    BenchGame bench(video, kWidth, kHeight);
    BenchHost& host = bench.host;
    CTxZelVideoModule* bridge = bench.bridge;

    // The falling chain: its own level on the physics bridge, the first domino pushed.
    auto physicsModule = std::make_unique<CTxZelPhysicsModule>(physics);
    BenchLevel* chain = MakeChainLevel(physicsModule.get());
    physicsModule->Begin(chain);
    chain->RememberPreSimulationState();
    chain->OnSimulationBegin();
    auto* first = static_cast<CTxDomino*>(chain->dominoes[0]);
    chain->BeginDominoToppling(first, first->GetForwardDirection());

    // The drawn field: a floor under 64 rows of 64 dominoes, every one of them in motion.
    auto* level = new CDominoSet();
    level->SetName("Bench");
    void* model = bridge->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    const float farX = float(kFieldColumns) * 4.0f + 20.0f;
    const float farZ = float(kFieldRows) * 8.0f + 20.0f;
    const VTriple floor[4] = {{-20, 0, -20}, {farX, 0, -20}, {-20, 0, farZ}, {farX, 0, farZ}};
    AddQuad(bridge, model, "Floor", floor);
    level->SetModel(static_cast<CZelVModel*>(model), 1);
    std::vector<float> matrices(std::size_t(kDominoes) * 16);
    for (int n = 0; n < kDominoes; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = float(n % kFieldColumns) * 4.0f;
        m[14] = float(n / kFieldColumns) * 8.0f;
    }
    T_ZELArray<CTxDomino*> dominoes;
    level->AddDominoes(kDominoes, matrices.data(), &dominoes, 0);
    AddBenchCheckpoint(level, 0xFF, {128.0f, 120.0f, -120.0f}, {128.0f, 0.0f, 200.0f});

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
    double stepSeconds = 0.0;
    double drawSeconds = 0.0;
    auto fallFrame = [&]
    {
        total += 16;
        const auto start = Clock::now();
        chain->Action(kFrameSeconds);
        const auto stepped = Clock::now();
        CZelGameFrameParam frame;
        frame.SetFrameTime(16);
        frame.SetTotalTime(total);
        view->AsModule()->Action(&frame);
        view->gfxBeginRender();
        view->AsModule()->Render();
        view->gfxEndRender();
        ReadOnePixel();
        stepSeconds += std::chrono::duration<double>(stepped - start).count();
        drawSeconds += std::chrono::duration<double>(Clock::now() - stepped).count();
    };
    auto drawFrame = [&]
    {
        play->gfxBeginRender();
        play->gfxClear(1);
        camera->OnSize(kWidth, kHeight);
        camera->Look();
        play->RenderDominoSet(level);
        play->gfxEndRender();
    };

    for (int i = 0; i < 10; ++i)
    {
        drawFrame();
        ReadOnePixel();
    }
    Stats fall;
    Stats drawn;
    while (int(fall.frames.size()) < frames)
    {
        Block(fall, fallFrame);
        Block(drawn, drawFrame);
    }
    Run counted;
    CountToppled(chain, counted);

    const double framesTimed = double(fall.frames.size());
    zelBenchPrintf("%d dominoes falling (a chain on the physics driver) and %d drawn in the topple view, %d x %d, %d "
                   "frames each; renderer %s\n",
                   kDominoes, kDominoes, kWidth, kHeight, frames,
                   reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    Report("(a) fall frame", fall);
    Report("(b) main play's drawing alone", drawn);
    const double step = stepSeconds / framesTimed;
    const double draw = drawSeconds / framesTimed;
    zelBenchPrintf("(a) physics step mean %.3f ms (%.0f%%), topple view frame mean %.3f ms (%.0f%%)\n", 1000.0 * step,
                   100.0 * step / (step + draw), 1000.0 * draw, 100.0 * draw / (step + draw));
    zelBenchPrintf("frames per second (median): (a) %.1f (aim 30 or better)  (b) %.1f; (a) p99 / median %.2f\n",
                   1.0 / Percentile(fall.frames, 0.5), 1.0 / Percentile(drawn.frames, 0.5),
                   Percentile(fall.frames, 0.99) / Percentile(fall.frames, 0.5));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    zelBenchPrintf("chain: %d set moving, %d at rest; peak resident size %.1f MiB\n", counted.moved, counted.rested,
                   double(usage.ru_maxrss) / 1024.0);

    host.ShutdownInternalDependencies();
    if (level->IsSimulationRunning())
        level->EndSimulation(0);
    level->Release();
    chain->OnSimulationEnd();
    physicsModule->End();
    ReleaseChainLevel(chain);
    return 0;
}
