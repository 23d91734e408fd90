// Frame time of a whole shipped level in play, against the video engine drawing the same level
// with the same camera and nothing else, in the same run, through the OpenGL driver at 1024 x 768:
//   (a) the game: the main play screen's Action (the level's step, the camera, the interface, the
//       toy box) and its Render (the level, highlights, the toy box, the heads-up display and its
//       animations, the help bubbles);
//   (b) the baseline: the same camera's look and the level's own Render, nothing else;
// reported as the median, the 99th percentile, the mean and the worst block's mean of blocks of
// 50 frames, the frames per second, and the ratio of the medians (a) / (b) (target 1.5x, and 30
// frames a second or better for (a)).
//
// The level is the largest of the shipped puzzle levels (by file size) in the stage folder's
// Data, loaded with the stage's standard machine templates as the loader loads it (the load's
// time is printed too).
//
// Run under an X server, from an optimised build without sanitizers, e.g.:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/release/bench/tumblemgr_bench_level_play [frames] [stage folder]
#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../TxBenchGLFrames.h"
#include "../TxBenchHost.h"
#include "TumbleMgr.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxPlayerProfile.h"
#include "TxStockAssets.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelPlayer.h"
#include "zelVideoInit.h"

#ifndef TX_BENCH_STAGE_DIR
#define TX_BENCH_STAGE_DIR "build/release/stage"
#endif

namespace
{

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 300;
    const std::filesystem::path data = std::filesystem::path(argc > 2 ? argv[2] : TX_BENCH_STAGE_DIR) / "Data";
    std::filesystem::path levelPath;
    std::uintmax_t largest = 0;
    for (const char* name : {"trainer.set", "l1d.set", "l2d.set", "l3d.set", "l4d.set", "l5d.set", "l6d.set", "l7d.set",
                             "l8d.set", "l9d.set"})
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(data / name, error);
        if (!error && size > largest)
        {
            largest = size;
            levelPath = data / name;
        }
    }
    if (levelPath.empty())
    {
        std::fprintf(stderr, "no shipped level in %s: build the content first (scripts/build)\n", data.c_str());
        return 1;
    }
    if (!MakeGLContext())
        return 1;

    BenchGLVideo gl;
    CZelVOpenGLEngine* video = gl.engine;
    BenchGame bench(video, kWidth, kHeight);
    BenchHost& host = bench.host;

    auto* templates = new CTxMachineTemplateSet(nullptr);
    {
        CTxFileStream stream(CZelString((data / "std.ats").c_str()), TX_FILESTREAM_READ);
        if (stream.IsValid())
            templates->Load(&stream, 0xA);
    }
    CTxBasicDominoSet* level = nullptr;
    double loadSeconds = 0.0;
    {
        const auto start = Clock::now();
        CTxFileStream stream(CZelString(levelPath.c_str()), TX_FILESTREAM_READ);
        if (stream.IsValid())
            level = dynamic_cast<CTxBasicDominoSet*>(
                TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), templates, 0x10 | 0x20));
        loadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (level == nullptr)
    {
        std::fprintf(stderr, "%s did not load\n", levelPath.c_str());
        return 1;
    }

    auto* play = new CTxgMainPlayScreen();
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(play->AsModule(), &init, 0);
    CZelVariant hand;
    CTxgBase::BuildHandOver(level, nullptr, CZelVariant(0), hand);
    level->AddRef();
    host.SetInitialModule(CZelString("MainPlay"), hand);
    host.PercolateGameModules();
    play->AsModule()->OnSize(kWidth, kHeight);
    CTxoCamera* camera = play->GetCamera();

    std::int64_t total = 0;
    auto gameFrame = [&]
    {
        total += 16;
        CZelGameFrameParam frame;
        frame.SetFrameTime(16);
        frame.SetTotalTime(total);
        play->AsModule()->Action(&frame);
        play->gfxBeginRender();
        play->AsModule()->Render();
        play->gfxEndRender();
    };
    auto bareFrame = [&]
    {
        play->gfxBeginRender();
        play->gfxClear(1);
        camera->OnSize(kWidth, kHeight);
        camera->Look();
        level->Render(TXG_PLAY_RENDER_FLAGS | static_cast<int>(TX_HINT_DOMINO)); // as the play screen draws it
        play->gfxEndRender();
    };

    for (int i = 0; i < 20; ++i)
    {
        gameFrame();
        bareFrame();
        ReadOnePixel();
    }
    Stats game;
    Stats bare;
    while (int(game.frames.size()) < frames)
    {
        Block(game, gameFrame);
        Block(bare, bareFrame);
    }
    zelBenchPrintf("level %s (%ju bytes), %d frames each, %d x %d\n", levelPath.filename().c_str(), largest, frames,
                   kWidth, kHeight);
    zelBenchPrintf("the level's load (TumbleMgr_Load with the stage's templates, once): %.1f ms\n",
                   1000.0 * loadSeconds);
    Report("(a) the level in play", game);
    Report("(b) the level's Render alone", bare);
    zelBenchPrintf("frames per second (median): (a) %.1f  (b) %.1f;  (a) / (b) median %.2fx (target 1.5x, (a) 30 "
                   "or better)\n",
                   1.0 / Percentile(game.frames, 0.5), 1.0 / Percentile(bare.frames, 0.5),
                   Percentile(game.frames, 0.5) / Percentile(bare.frames, 0.5));

    host.ShutdownInternalDependencies();
    if (auto* running = dynamic_cast<CDominoSet*>(level); running != nullptr && running->IsSimulationRunning())
        running->EndSimulation(0);
    level->Release();
    templates->Release();
    return 0;
}
