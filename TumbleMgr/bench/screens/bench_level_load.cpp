// A level's load as the player sees it, from the switch the level select makes when a level box
// is chosen (its camera fly ended) to the level's first frame, through the OpenGL driver at
// 1024 x 768, for two levels in the same run:
//   - the largest of the shipped puzzle levels (by file size) in the stage folder's Data;
//   - a level of 4,096 dominoes (64 rows of 64 on a floor, one checkpoint, three fly-by points).
// Each load is the loader's activation with the level's path (the background load on the core's
// worker, its progress and result records, the hand-over), the loader's frames drawn whenever it
// asks for one (its backdrop room, the caption and the progress bar), the engine's switches, the
// intro's activation (the level's run begins) and the intro's first frame, each frame ending by
// reading one pixel back so the driver has finished it. The baseline, in the same run and window,
// is reading the level file's bytes with fread. Reported per level: mean, median, 99th percentile
// and slowest window of the load and the baseline, their ratio, the loader's progress frames drawn
// meanwhile (fewest, mean) and the time to the first of them; then the machine's load and the
// process's peak resident size. Aim: at most 1 s with the progress drawn meanwhile. The level
// select's camera fly before its switch (1 s of frames) is added for the click's figure; the first
// load of each level (cold caches, first uploads) is printed apart.
//
// The screens run without the game's start-up module, so the standard machine-template set is not
// loaded: the loader loads the level as the game does when no std.ats is installed.
//
// Run under an X server, from an optimised build without sanitizers, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/tumblemgr_bench_level_load [windows] [stage folder]
#include <GL/gl.h>
#include <GL/glx.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../TxBenchGLFrames.h"
#include "../TxBenchHost.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxStartupScreens.h"
#include "TxStream.h"
#include "TxZelScriptingModule.h"
#include "TxgBase.h"
#include "TxgLevelIntro.h"
#include "TxgLoader.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelRegistry.h"
#include "zelScriptingEngine.h"

#ifndef TX_BENCH_STAGE_DIR
#define TX_BENCH_STAGE_DIR "build/release/stage"
#endif

TX_API int TxSaveDominoSet(CTxBasicDominoSet* set, CTxStream* stream, void* templateSet = nullptr);

namespace
{

namespace fs = std::filesystem;

constexpr int kDominoes = 4096;
constexpr int kPerRow = 64;
constexpr double kAimSeconds = 1.0;
constexpr auto kGiveUp = std::chrono::seconds(120);
constexpr std::int64_t kFrameMs = 16; // the game's frame step while the loader waits
// The level select's camera fly to the chosen box between the click and its switch to the loader
// (CTxgLevelSelect's fly time, counted in frame time): added to the load for click to first frame.
constexpr double kLevelSelectFlySeconds = 1.0;

void WriteMaxLevel(const std::string& path)
{
    auto* level = static_cast<CDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
    level->SetName("Rows");
    std::vector<float> matrices(std::size_t(kDominoes) * 16);
    for (int n = 0; n < kDominoes; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = float(n % kPerRow) * 4.0f;
        m[13] = 1.0f;
        m[14] = float(n / kPerRow) * 8.0f;
    }
    T_ZELArray<CTxDomino*> dominoes;
    level->AddDominoes(kDominoes, matrices.data(), &dominoes, 0);
    for (ZELDWORD i = 0; i < dominoes.GetSize(); ++i)
        dominoes[i]->SetGroup(level->GetGroup(long(i / kPerRow) + 1), 1);
    float view[16];
    MatIdentity(view);
    view[13] = 60.0f;
    view[14] = 300.0f;
    level->AddCheckpoint('A', view);
    for (int f = 0; f < 3; ++f)
    {
        view[12] = float(f) * 100.0f;
        level->AddFlyByPoint(view);
    }
    CTxMemoryStream stream(0);
    TxSaveDominoSet(level, &stream);
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(stream.GetBasePointer()), std::streamsize(stream.GetTotalBytesProcessed()));
    TumbleMgr_DestroyObject(level);
}

fs::path LargestShippedLevel(const fs::path& data)
{
    fs::path found;
    std::uintmax_t largest = 0;
    for (const char* name : {"trainer.set", "l1d.set", "l2d.set", "l3d.set", "l4d.set", "l5d.set", "l6d.set", "l7d.set",
                             "l8d.set", "l9d.set"})
    {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(data / name, error);
        if (!error && size > largest)
        {
            largest = size;
            found = data / name;
        }
    }
    return found;
}

double ReadBytes(const fs::path& file)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    const auto begin = Clock::now();
    if (std::FILE* in = std::fopen(file.c_str(), "rb"))
    {
        while (std::fread(buffer.data(), 1, buffer.size(), in) > 0)
        {
        }
        std::fclose(in);
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

int Forward(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
            EZelConMsgPriority priority, void* param)
{
    auto* host = static_cast<BenchHost*>(param);
    return host->OnConsoleRecv(host, console, data, format, type, priority, nullptr);
}

struct LoadRun
{
    double seconds = 0.0;
    double firstProgress = -1.0; // seconds to the loader's first drawn frame; -1 when none
    int progressFrames = 0;
    bool reached = false; // the intro drew the level
    // Where the time went: the loader's activation (the file opened, the worker started), the
    // loader's progress frames, the switch to the intro (the hand-over, the intro's activation and
    // the level's run begin) and the intro's first frame; the rest is the wait on the worker.
    double activation = 0.0;
    double progressDrawing = 0.0;
    double handOver = 0.0;
    double firstFrame = 0.0;
};

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Screens
{
    BenchHost* host = nullptr;
    CTxgLoader* loader = nullptr;
    CTxgLevelIntro* intro = nullptr;
    CZelGameModule* play = nullptr;
    std::vector<CTxBasicDominoSet*> kept; // the menu's room and the loader's backdrop
};

// One load: the switch to the loader with the level's path to the intro's first frame.
LoadRun LoadOnce(const Screens& screens, const std::string& path, std::int64_t& total)
{
    BenchHost& host = *screens.host;
    LoadRun run;
    const auto begin = Clock::now();
    // As the level select switches once its camera has flown to the chosen box (the path in a
    // hand-over record, as its Retire wraps it).
    host.RetireActiveModule(CZelString("Loader"), TxMakeHandOverVariant(path.c_str()), ZEL_RETIRE_DEACTIVATE);
    host.PercolateGameModules();
    run.activation = Since(begin);
    while (host.GetActiveModule() == screens.loader && Clock::now() - begin < kGiveUp)
    {
        total += kFrameMs;
        CZelGameFrameParam frame;
        frame.SetFrameTime(kFrameMs);
        frame.SetTotalTime(total);
        screens.loader->Action(&frame);
        if (host.RetiringActiveModule())
        {
            const auto start = Clock::now();
            host.PercolateGameModules();
            run.handOver += Since(start);
            continue;
        }
        if (screens.loader->GetRedrawFrames() > 0)
        {
            const auto start = Clock::now();
            screens.loader->gfxBeginRender();
            screens.loader->Render();
            screens.loader->gfxEndRender();
            ReadOnePixel();
            run.progressDrawing += Since(start);
            if (run.progressFrames++ == 0)
                run.firstProgress = Since(begin);
        }
        else
            std::this_thread::yield();
    }
    if (host.GetActiveModule() == screens.intro)
    {
        const auto start = Clock::now();
        screens.intro->gfxBeginRender();
        screens.intro->Render();
        screens.intro->gfxEndRender();
        ReadOnePixel();
        run.firstFrame = Since(start);
        CTxBasicDominoSet* set = screens.intro->GetDominoSet();
        run.reached = set != nullptr && set->GetAllDominoCount() > 0;
    }
    run.seconds = Since(begin);
    return run;
}

// Back to the menu with the level gone, as leaving play for the menu leaves it (the screens' own
// sets stay).
void LeaveLevel(const Screens& screens)
{
    screens.host->RetireActiveModule(CZelString("MainMenu"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
    screens.host->PercolateGameModules();
    screens.play->Deactivate();
    std::vector<CTxBasicDominoSet*> levels;
    for (ZELDWORD i = 0; i < TxGetDominoSetCount(); ++i)
        if (std::find(screens.kept.begin(), screens.kept.end(), TxGetDominoSet(i)) == screens.kept.end())
            levels.push_back(TxGetDominoSet(i));
    for (CTxBasicDominoSet* level : levels)
        TumbleMgr_DestroyObject(level);
}

void PrintTimes(const char* name, const std::vector<double>& seconds)
{
    double worst = 0.0;
    for (double s : seconds)
        worst = std::max(worst, s);
    zelBenchPrintf("  %-10s mean %8.1f ms  median %8.1f ms  p99 %8.1f ms  worst window %8.1f ms\n", name,
                   1000.0 * Mean(seconds), 1000.0 * Percentile(seconds, 0.5), 1000.0 * Percentile(seconds, 0.99),
                   1000.0 * worst);
}

// Times the level's load in the given number of windows (one load and one read of its bytes each,
// after one load not timed); false when a load did not reach the level.
bool BenchLevel(const Screens& screens, const fs::path& path, int windows, std::int64_t& total)
{
    const LoadRun warm = LoadOnce(screens, path.string(), total);
    LeaveLevel(screens);
    if (!warm.reached)
    {
        std::fprintf(stderr, "%s did not reach the level's first frame\n", path.c_str());
        return false;
    }
    std::vector<double> loads;
    std::vector<double> reads;
    std::vector<double> firsts;
    int fewest = 0;
    double frames = 0.0;
    LoadRun phases; // means over the windows
    for (int w = 0; w < windows; ++w)
    {
        const LoadRun run = LoadOnce(screens, path.string(), total);
        LeaveLevel(screens);
        if (!run.reached)
        {
            std::fprintf(stderr, "%s did not reach the level's first frame (window %d)\n", path.c_str(), w + 1);
            return false;
        }
        loads.push_back(run.seconds);
        reads.push_back(ReadBytes(path));
        if (run.firstProgress >= 0.0)
            firsts.push_back(run.firstProgress);
        fewest = w == 0 ? run.progressFrames : std::min(fewest, run.progressFrames);
        phases.seconds += run.seconds / windows;
        phases.activation += run.activation / windows;
        phases.progressDrawing += run.progressDrawing / windows;
        phases.handOver += run.handOver / windows;
        phases.firstFrame += run.firstFrame / windows;
        frames += double(run.progressFrames) / double(windows);
    }
    zelBenchPrintf("%s (%ju bytes), %d windows after a first load (%.1f ms, %d progress frames):\n",
                   path.filename().c_str(), std::uintmax_t(fs::file_size(path)), windows, 1000.0 * warm.seconds,
                   warm.progressFrames);
    PrintTimes("load", loads);
    PrintTimes("read bytes", reads);
    zelBenchPrintf("  load / read bytes %.1fx (mean); aim: load %.0f ms or less: %s\n", Mean(loads) / Mean(reads),
                   1000.0 * kAimSeconds, Percentile(loads, 0.99) <= kAimSeconds ? "met" : "missed");
    zelBenchPrintf("  click to first frame with the level select's %.0f ms camera fly: %.1f ms mean, %.1f ms worst\n",
                   1000.0 * kLevelSelectFlySeconds, 1000.0 * (kLevelSelectFlySeconds + Mean(loads)),
                   1000.0 * (kLevelSelectFlySeconds + Percentile(loads, 1.0)));
    zelBenchPrintf("  loader progress frames drawn meanwhile: fewest %d, mean %.1f per load; first after %.1f ms "
                   "(mean)\n",
                   fewest, frames, firsts.empty() ? 0.0 : 1000.0 * Mean(firsts));
    const double waiting =
        phases.seconds - phases.activation - phases.progressDrawing - phases.handOver - phases.firstFrame;
    zelBenchPrintf("  where the load's time goes (mean ms): loader activation %.1f, waiting on the worker %.1f, "
                   "progress frames %.1f, switch to the intro %.1f, the intro's first frame %.1f\n",
                   1000.0 * phases.activation, 1000.0 * waiting, 1000.0 * phases.progressDrawing,
                   1000.0 * phases.handOver, 1000.0 * phases.firstFrame);
    return fewest > 0;
}

// The file alone loaded synchronously with the loader's flags, with the stage's standard
// machine templates and without them (the screens here load without them), mean of a few loads.
void PrintFileLoads(const fs::path& level, const fs::path& data)
{
    constexpr int kLoads = 5;
    auto* templates = new CTxMachineTemplateSet(nullptr);
    {
        CTxFileStream stream(CZelString((data / "std.ats").c_str()), TX_FILESTREAM_READ);
        if (stream.IsValid())
            templates->Load(&stream, 0xA);
    }
    double seconds[2] = {0.0, 0.0};
    for (int i = 0; i < kLoads; ++i)
        for (int with = 0; with < 2; ++with)
        {
            const auto begin = Clock::now();
            CTxFileStream stream(CZelString(level.c_str()), TX_FILESTREAM_READ);
            CTxObject* loaded =
                TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), with != 0 ? templates : nullptr, 0x10 | 0x20);
            seconds[with] += std::chrono::duration<double>(Clock::now() - begin).count() / kLoads;
            if (loaded != nullptr)
                TumbleMgr_DestroyObject(loaded);
        }
    zelBenchPrintf("  the file alone (TumbleMgr_Load, the loader's flags, %d loads): %.1f ms mean without the "
                   "standard templates, %.1f ms with std.ats\n",
                   kLoads, 1000.0 * seconds[0], 1000.0 * seconds[1]);
    templates->Release();
}

} // namespace

int main(int argc, char** argv)
{
    const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const fs::path stage = fs::absolute(argc > 2 ? argv[2] : TX_BENCH_STAGE_DIR);
    const fs::path shipped = LargestShippedLevel(stage / "Data");
    if (shipped.empty() || !fs::exists(stage / "Data" / "loader.set"))
    {
        std::fprintf(stderr, "no shipped levels or loader.set in %s/Data: build the content first (scripts/build)\n",
                     stage.c_str());
        return 1;
    }
    if (!MakeGLContext())
        return 1;

    const fs::path folder = fs::temp_directory_path() / ("tumblix_bench_level_load_" + std::to_string(getpid()));
    fs::create_directories(folder / "docs");
    const RemoveOnExit removeFolder{folder};
    setenv("OSTRANE_REGISTRY", (folder / "registry.ini").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixLevelLoadBench", "InstallPath", (stage.string() + "/").c_str());
    zelSetDefaultSysPath("TumblixLevelLoadBench", "tumblix.ini");
    zelSetDefaultUserPath("TumblixLevelLoadBench", "tumblix.ini");

    int status = 0;
    {
        BenchGLVideo gl;
        BenchGame bench(gl.engine, kWidth, kHeight);
        BenchHost& host = bench.host;
        CZelScriptingEngine scripting;
        auto* scriptingBridge = new CTxZelScriptingModule(&scripting);
        TumbleMgr_SetScriptingModule(scriptingBridge);
        auto* console = new CZelConsole("Tumblix", &Forward, &host);
        host.AddConsole(console);
        auto* wrapper = new CTxConsole(console);
        TumbleMgr_AddConsole(wrapper);

        const fs::path maxLevel = folder / "rows.set";
        WriteMaxLevel(maxLevel.string());

        CZelGameInitParam init(&host, nullptr);
        Screens screens;
        screens.host = &host;
        screens.loader = static_cast<CTxgLoader*>(TxCreateStartupScreen("Loader"));
        screens.intro = static_cast<CTxgLevelIntro*>(TxCreateStartupScreen("LevelIntro"));
        screens.play = TxCreateStartupScreen("MainPlay");
        host.AddGameModule(screens.loader, &init, 0);
        host.AddGameModule(screens.intro, &init, 0);
        host.AddGameModule(screens.play, &init, 0);
        for (const char* name : {"LoadFailed", "MainMenu"})
            host.AddGameModule(TxCreateStartupScreen(name), &init, 0);
        host.SetProperty(CZelString("skipintro"), CZelVariant("0"));
        host.SetInitialModule(CZelString("MainMenu"), CZelVariant(0));
        host.PercolateGameModules();
        for (ZELDWORD i = 0; i < TxGetDominoSetCount(); ++i)
            screens.kept.push_back(TxGetDominoSet(i));

        zelBenchPrintf("level load from the level select's switch to the level's first frame, %d x %d, OpenGL driver\n",
                       kWidth, kHeight);
        std::int64_t total = 0;
        for (const fs::path& level : {shipped, maxLevel})
        {
            if (!BenchLevel(screens, level, windows, total))
                status = 1;
            PrintFileLoads(level, stage / "Data");
        }

        double load[3] = {0, 0, 0};
        if (getloadavg(load, 3) == 3)
            zelBenchPrintf("machine load %.2f %.2f %.2f (1, 5, 15 min) on %ld cores\n", load[0], load[1], load[2],
                           sysconf(_SC_NPROCESSORS_ONLN));
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        zelBenchPrintf("the process's peak resident size %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);

        host.ShutdownInternalDependencies();
        TumbleMgr_RemoveConsole(wrapper);
        wrapper->Release();
        host.RemoveConsole(console);
        console->Release();
        TumbleMgr_SetScriptingModule(nullptr);
        scriptingBridge->Release();
        while (TxGetDominoSetCount() > 0)
            TumbleMgr_DestroyObject(TxGetDominoSet(0));
    }
    if (status != 0)
        zelBenchPrintf("a load did not reach the level, or drew no progress frame\n");
    return status;
}
