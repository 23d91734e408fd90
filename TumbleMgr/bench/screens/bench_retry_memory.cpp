// Memory over repeated tries of a level of 4,096 dominoes, through the OpenGL driver at 1024 x 768:
// each cycle is a push in main play (the first domino, through the level), 30 frames of play, the
// lost game (the lose screen's first frame), "Try Again" (the restart's fade until main play is
// back) and one frame of play. The resident size is read after every cycle; printed are the size
// after the first cycle, after the fifth and after the last, the growth from the fifth to the last
// (aim: none beyond the allocator's noise), the peak resident size, and the mean and slowest
// cycle, against one main play frame in the same run.
//
// Run under an X server, from an optimised build without sanitizers, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/tumblemgr_bench_retry_memory [cycles]
#include <GL/gl.h>
#include <GL/glx.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../TxBenchGLFrames.h"
#include "../TxBenchHost.h"
#include "TumbleMgr.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxStartupScreens.h"
#include "TxZelVideoModule.h"
#include "TxgLose.h"
#include "TxgMainPlayScreen.h"
#include "zelGameParams.h"

namespace
{

constexpr int kDominoes = 4096;
constexpr int kPlayFrames = 30;
constexpr int kSettledCycle = 5;

double ResidentMiB()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* in = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(in, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(in);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    const int cycles = argc > 1 ? std::max(kSettledCycle + 1, std::atoi(argv[1])) : 30;
    if (!MakeGLContext())
        return 1;
    const std::filesystem::path docs =
        std::filesystem::temp_directory_path() / ("bench_retry_memory_" + std::to_string(getpid()));
    std::filesystem::create_directories(docs);
    const RemoveOnExit removeDocs{docs};
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("XDG_CONFIG_HOME", docs.c_str(), 1);

    BenchGLVideo gl;
    BenchGame bench(gl.engine, kWidth, kHeight);
    BenchHost& host = bench.host;
    host.HoldCursor(kWidth / 2, kHeight / 2);

    auto* level = new CDominoSet();
    level->SetName("Bench");
    std::vector<float> matrices(std::size_t(kDominoes) * 16);
    for (int n = 0; n < kDominoes; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = float(n % 64) * 4.0f;
        m[14] = float(n / 64) * 8.0f;
    }
    T_ZELArray<CTxDomino*> dominoes;
    level->AddDominoes(kDominoes, matrices.data(), &dominoes, 0);
    AddBenchCheckpoint(level);
    CTxDomino* pushed = dominoes[0];

    CZelGameInitParam init(&host, nullptr);
    auto* play = new CTxgMainPlayScreen();
    host.AddGameModule(play->AsModule(), &init, 0);
    CZelGameModule* lose = TxCreateStartupScreen("LoseGame");
    CZelGameModule* restart = TxCreateStartupScreen("Restart");
    host.AddGameModule(lose, &init, 0);
    host.AddGameModule(restart, &init, 0);
    for (const char* name : {"MainMenu", "Loader", "LevelSelect"})
        host.AddGameModule(TxCreateStartupScreen(name), &init, 0);

    CZelVariant data;
    level->AddRef();
    CTxgBase::BuildHandOver(level, nullptr, CZelVariant(0), data);
    host.SetInitialModule(CZelString("MainPlay"), data);
    host.PercolateGameModules();

    std::int64_t total = 0;
    const auto frameOf = [&](CZelGameModule* module)
    {
        total += 16;
        CZelGameFrameParam frame;
        frame.SetFrameTime(16);
        frame.SetTotalTime(total);
        module->Action(&frame);
        if (host.RetiringActiveModule())
        {
            host.PercolateGameModules();
            return;
        }
        play->gfxBeginRender();
        module->Render();
        play->gfxEndRender();
        ReadOnePixel(); // the frame is finished, as a swap finishes it
    };

    for (int i = 0; i < 5; ++i)
        frameOf(play->AsModule());
    Stats frames;
    Block(frames, [&] { frameOf(play->AsModule()); });

    std::vector<double> resident;
    std::vector<double> cycleSeconds;
    bool lost = false;
    for (int c = 0; c < cycles; ++c)
    {
        const auto start = Clock::now();
        level->BeginDominoToppling(pushed, pushed->GetForwardDirection());
        for (int i = 0; i < kPlayFrames; ++i)
            frameOf(play->AsModule());
        play->OnGameEnded(0);
        host.PercolateGameModules();
        lost = host.GetActiveModule() == lose;
        if (!lost)
            break;
        frameOf(lose);
        static_cast<CTxgLose*>(lose)->TryAgain();
        host.PercolateGameModules();
        for (int guard = 0; guard < 1000 && host.GetActiveModule() != play->AsModule(); ++guard)
            frameOf(host.GetActiveModule());
        if (host.GetActiveModule() != play->AsModule())
        {
            lost = false;
            break;
        }
        frameOf(play->AsModule());
        ReadOnePixel();
        cycleSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        resident.push_back(ResidentMiB());
    }
    if (!lost || int(resident.size()) < cycles)
    {
        std::fprintf(stderr, "a cycle did not go through the lose screen and back to play (%zu of %d)\n",
                     resident.size(), cycles);
        host.ShutdownInternalDependencies();
        level->Release();
        return 1;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double meanCycle = 0.0;
    double slowestCycle = 0.0;
    for (double s : cycleSeconds)
    {
        meanCycle += s / double(cycleSeconds.size());
        slowestCycle = std::max(slowestCycle, s);
    }
    zelBenchPrintf("%d cycles of push, %d frames of play, lose, \"Try Again\" on %d dominoes, %d x %d\n", cycles,
                   kPlayFrames, kDominoes, kWidth, kHeight);
    Report("main play frame", frames);
    zelBenchPrintf("cycle mean %.1f ms, slowest %.1f ms (%.1f main play frames)\n", 1000.0 * meanCycle,
                   1000.0 * slowestCycle, meanCycle / Percentile(frames.frames, 0.5));
    zelBenchPrintf("resident after cycle 1 %.1f MiB, after cycle %d %.1f MiB, after cycle %d %.1f MiB; growth from "
                   "cycle %d to %d: %.1f MiB (aim: none); peak %.1f MiB\n",
                   resident.front(), kSettledCycle, resident[kSettledCycle - 1], cycles, resident.back(), kSettledCycle,
                   cycles, resident.back() - resident[kSettledCycle - 1], double(usage.ru_maxrss) / 1024.0);

    host.ShutdownInternalDependencies();
    level->Release();
    return 0;
}
