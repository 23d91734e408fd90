// The main thread's stall when a game is saved on a level of 4,096 dominoes, against one frame of
// main play on the same level, in the same run, through the OpenGL driver at 1024 x 768:
//   frame      one main play frame: Action (16 ms) and Render, ended by reading a pixel back;
//   thumbnail  the save screen's first frame after it opens from play: the saved view drawn twice,
//              the frame buffer read and scaled to the 128 x 128 picture, the room update;
//   save       the save screen's request: the description confirmed, then the frame that takes
//              the snapshot of the profile and the level and starts the save thread;
//   auto-save  the win screen's click that begins its "Puzzle Select" auto-save (the newest save
//              found and its title read, the request) and the frame that starts the thread.
// The frame is timed in 4 blocks of 50 frames (median, 99th percentile, mean, the slowest
// block's mean); each stall is timed 10 times (mean and slowest), and printed as a share of the
// mean frame. The threads' writing is waited for outside the timing.
//
// Run under an X server from an optimised build without sanitizers, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/tumblemgr_bench_end_screens
#include <GL/gl.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../TxBenchGLFrames.h"
#include "../TxBenchHost.h"
#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxStockAssets.h"
#include "TxZelVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "TxgSaveGame.h"
#include "TxgWin.h"
#include "TxoWnd.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelPlayer.h"
#include "zelVideoInit.h"

namespace
{

constexpr int kDominoes = 4096;
constexpr int kFrameBlocks = 4;
constexpr int kRuns = 10;

// The screen the win leaves to: it only hands the level back to play.
class LevelSelectStandIn : public CTxgBase
{
public:
    LevelSelectStandIn() : CTxgBase(CZelString("LevelSelect")) {}
};

void Step(CZelGameFrameParam& frame, std::int64_t& total)
{
    total += 16;
    frame.SetFrameTime(16);
    frame.SetTotalTime(total);
}

// Frames of the active screen until the condition holds (at most a minute).
template <class Pred> bool RunUntil(BenchHost& host, std::int64_t& total, Pred done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        CZelGameFrameParam frame;
        Step(frame, total);
        if (CZelGameModule* active = host.GetActiveModule())
            active->Action(&frame);
        if (host.RetiringActiveModule())
            host.PercolateGameModules();
        std::this_thread::yield();
    }
    return true;
}

} // namespace

int main()
{
    if (!MakeGLContext())
        return 1;
    const std::filesystem::path docs =
        std::filesystem::temp_directory_path() / ("bench_end_screens_" + std::to_string(getpid()));
    std::filesystem::create_directories(docs);
    const RemoveOnExit removeDocs{docs};
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);

    BenchGLVideo gl;
    CZelVOpenGLEngine* video = gl.engine;
    BenchGame bench(video, kWidth, kHeight);
    BenchHost& host = bench.host;
    host.HoldCursor(kWidth / 2, kHeight / 2);

    // The level: 4,096 dominoes in rows, one checkpoint above the near end, a file of its own in
    // the user's folder (a saved level names its file).
    auto* level = new CDominoSet();
    level->SetName("Bench");
    const std::string file = std::string(GetUserFolderPath().GetString()) + "bench.set";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out != nullptr)
        std::fclose(out);
    level->SetFilePath(CZelString(file.c_str()));
    std::vector<float> matrices(std::size_t(kDominoes) * 16);
    for (int n = 0; n < kDominoes; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = float(n % 64) * 4.0f;
        m[14] = float(n / 64) * 8.0f;
    }
    level->AddDominoes(kDominoes, matrices.data(), nullptr, 0);
    AddBenchCheckpoint(level);

    CZelGameInitParam init(&host, nullptr);
    auto* play = new CTxgMainPlayScreen();
    host.AddGameModule(play->AsModule(), &init, 0);
    auto* save = new CTxgSaveGame();
    host.AddGameModule(save, &init, 0);
    auto* win = new CTxgWin();
    host.AddGameModule(win, &init, 0);
    host.AddGameModule(new LevelSelectStandIn(), &init, 0);
    for (const char* name : {"MainMenu", "Loader"})
        host.AddGameModule(new CTxgBase(CZelString(name)), &init, 0);

    // Play begins, holding one reference of the level (the bench keeps its own throughout).
    const auto enterPlay = [&](bool initial)
    {
        CZelVariant data;
        level->AddRef();
        CTxgBase::BuildHandOver(level, nullptr, CZelVariant(0), data);
        if (initial)
            host.SetInitialModule(CZelString("MainPlay"), data);
        else
            host.RetireActiveModule(CZelString("MainPlay"), data, ZEL_RETIRE_DEACTIVATE);
        host.PercolateGameModules();
    };
    enterPlay(true);
    std::int64_t total = 0;

    const auto playFrame = [&]
    {
        CZelGameFrameParam frame;
        Step(frame, total);
        play->AsModule()->Action(&frame);
        play->gfxBeginRender();
        play->AsModule()->Render();
        play->gfxEndRender();
    };
    for (int i = 0; i < 5; ++i)
        playFrame();
    Stats frames;
    for (int b = 0; b < kFrameBlocks; ++b)
        Block(frames, playFrame);
    const double frameMs = 1000.0 * Mean(frames.frames);

    // The save screen from play, each window a whole visit; only its two stalls are timed.
    const CZelVariant playAddress(static_cast<void*>(play), 0, 0);
    int saved = 0;
    std::vector<double> thumbnailNs;
    std::vector<double> requestNs;
    for (int w = 0; w < kRuns; ++w)
    {
        play->Retire(CZelString("SaveGame"), playAddress, ZEL_RETIRE_PARK);
        host.PercolateGameModules();
        CZelGameFrameParam frame;
        Step(frame, total);
        auto start = std::chrono::steady_clock::now();
        save->Action(&frame);
        ReadOnePixel();
        thumbnailNs.push_back(
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());

        CZelReallocMemMgr memory;
        CTxoGameCmdPayload typed(&memory);
        typed.AddTextField("Bench");
        typed.FormatData();
        Step(frame, total);
        start = std::chrono::steady_clock::now();
        save->OnGameCmd(0, TXG_CMD_PROMPT_OK, const_cast<void*>(typed.GetFormattedData()),
                        typed.GetFormattedDataSize());
        save->Action(&frame);
        requestNs.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
        if (RunUntil(host, total, [&] { return save->GetMessageBoxWnd() != nullptr; }))
            ++saved;
        save->OnGameCmd(0, TXG_CMD_MESSAGE_OK, nullptr, 0);
        host.PercolateGameModules();
    }

    // The win's auto-save, each window a whole win from play and back.
    std::vector<double> autoSaveNs;
    int autoSaved = 0;
    for (int w = 0; w < kRuns; ++w)
    {
        play->OnGameEnded(1);
        host.PercolateGameModules();
        if (host.GetActiveModule() != win)
            break;
        win->AdvanceStage(); // the board
        CZelGameFrameParam frame;
        Step(frame, total);
        const auto start = std::chrono::steady_clock::now();
        win->AdvanceStage(); // no tokens, no rescue: the auto-save
        win->Action(&frame);
        autoSaveNs.push_back(
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
        if (RunUntil(host, total, [&] { return host.GetActiveModule() != win; }))
            ++autoSaved;
        enterPlay(false);
    }

    Report("main play frame", frames);
    const auto stall = [&](const char* name, const std::vector<double>& ns)
    {
        double mean = 0.0;
        double worst = 0.0;
        for (double v : ns)
        {
            mean += v / 1e6 / double(ns.size());
            worst = std::max(worst, v / 1e6);
        }
        zelBenchPrintf("%-30s mean %8.3f ms  worst %8.3f ms  (%.2f frames, %zu runs)\n", name, mean, worst,
                       mean / frameMs, ns.size());
    };
    stall("save screen thumbnail", thumbnailNs);
    stall("save screen request", requestNs);
    stall("win auto-save", autoSaveNs);
    zelBenchPrintf("%d of %d saves and %d of %zu auto-saves written\n", saved, kRuns, autoSaved, autoSaveNs.size());

    host.ShutdownInternalDependencies();
    level->Release();
    return 0;
}
