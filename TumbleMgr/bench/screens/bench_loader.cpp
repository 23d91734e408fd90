// Benchmark of choosing a level, in the same run:
//   choose      a switch to the loader with the path of a 4,096-domino level (64 rows of 64 on a
//               floor, one checkpoint, three fly-by points) until the level intro has drawn its
//               first frame: the loader's activation, the background load on the core's worker,
//               the progress and result records, the hand-over on the main thread, the engine's
//               switches and the intro's activation (the run's begin) and first frame, stepped as
//               fast as the engine's idle steps can go;
//   load        TumbleMgr_Load of the same file alone (synchronously, the loader's level flags),
//               the baseline.
// Each is timed in 10 windows; the mean and the slowest window are printed, with the ratio of the
// means. The screens draw into the headless video driver; no physics module is installed.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_loader
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxStartupScreens.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "TxgBase.h"
#include "TxgLevelIntro.h"
#include "TxgLoader.h"
#include "zelBenchReport.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelRegistry.h"
#include "zelScriptingEngine.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

TX_API int TxSaveDominoSet(CTxBasicDominoSet* set, CTxStream* stream, void* templateSet = nullptr);

namespace
{

constexpr int kDominoes = 4096;
constexpr int kPerRow = 64;
constexpr int kWindows = txbench::kWindows;

class BenchHost : public CZelGameEngine
{
public:
    ~BenchHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    EZelKeyboardState GetActiveKeyboardModifiers() override { return ZEL_KEYSTATE_NONE; }
    void SetVideo(CZelVideoEngine* engine) { m_pVideoEngine = engine; }
    using CZelGameEngine::ShutdownInternalDependencies;
};

struct Timing
{
    double mean = 0;  // ms per run
    double worst = 0; // ms in the slowest window
};

Timing Time(const std::function<void()>& prepare, const std::function<void()>& body,
            const std::function<void()>& finish)
{
    using Clock = std::chrono::steady_clock;
    Timing timing;
    for (int w = 0; w < kWindows; ++w)
    {
        prepare();
        const auto start = Clock::now();
        body();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        finish();
        timing.mean += ms / kWindows;
        timing.worst = std::max(timing.worst, ms);
    }
    return timing;
}

void Print(const char* name, const Timing& t)
{
    zelBenchPrintf("%-8s mean %9.2f ms  worst window %9.2f\n", name, t.mean, t.worst);
}

void WriteLevel(const std::string& path)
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

int Forward(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
            EZelConMsgPriority priority, void* param)
{
    auto* host = static_cast<BenchHost*>(param);
    return host->OnConsoleRecv(host, console, data, format, type, priority, nullptr);
}

} // namespace

int main()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tumblemgr_bench_loader_" + std::to_string(getpid()));
    fs::create_directories(folder / "install" / "Data");
    setenv("OSTRANE_REGISTRY", (folder / "registry.ini").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixLoaderBench", "InstallPath",
                      ((folder / "install").string() + "/").c_str());
    zelSetDefaultSysPath("TumblixLoaderBench", "tumblix.ini");
    zelSetDefaultUserPath("TumblixLoaderBench", "tumblix.ini");

    TumbleMgr_Init();
    zelVideoInit();
    auto* engine = new CZelVTestEngine();
    auto* context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
    context->SetCountingOnly(1);
    engine->SetContext(context);
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);
    auto* scripting = new CZelScriptingEngine();
    auto* bridge = new CTxZelScriptingModule(scripting);
    TumbleMgr_SetScriptingModule(bridge);

    int status = 0;
    {
        BenchHost host;
        host.SetVideo(engine);
        host.SetRenderWidth(1024);
        host.SetRenderHeight(768);
        TxSetGameEngine(&host);
        auto* console = new CZelConsole("Tumblix", &Forward, &host);
        host.AddConsole(console);
        auto* wrapper = new CTxConsole(console);
        TumbleMgr_AddConsole(wrapper);

        const std::string path = (folder / "install" / "Data" / "rows.set").string();
        WriteLevel(path);
        zelBenchPrintf("level of %d dominoes in %d rows, one checkpoint, three fly-by points: %ju bytes\n", kDominoes,
                       kDominoes / kPerRow, std::uintmax_t(fs::file_size(path)));

        CZelGameInitParam init(&host, nullptr);
        auto* loader = static_cast<CTxgLoader*>(TxCreateStartupScreen("Loader"));
        auto* intro = static_cast<CTxgLevelIntro*>(TxCreateStartupScreen("LevelIntro"));
        CZelGameModule* others[] = {TxCreateStartupScreen("LoadFailed"), TxCreateStartupScreen("MainPlay"),
                                    TxCreateStartupScreen("MainMenu")};
        host.AddGameModule(loader, &init, 0);
        host.AddGameModule(intro, &init, 0);
        for (CZelGameModule* other : others)
            host.AddGameModule(other, &init, 0);
        host.SetProperty(CZelString("skipintro"), CZelVariant("0"));
        host.SetInitialModule(CZelString("MainMenu"), CZelVariant(0));
        host.PercolateGameModules();

        CZelGameFrameParam frame;
        const Timing choose =
            Time([] {},
                 [&]
                 {
                     host.RetireActiveModule(CZelString("Loader"), TxMakeHandOverVariant(path.c_str()),
                                             ZEL_RETIRE_DEACTIVATE);
                     host.PercolateGameModules();
                     while (host.GetActiveModule() == loader)
                     {
                         loader->Action(&frame);
                         if (host.RetiringActiveModule())
                             host.PercolateGameModules();
                         else
                             std::this_thread::yield();
                     }
                     intro->Render();
                 },
                 [&]
                 {
                     CTxBasicDominoSet* set = intro->GetDominoSet();
                     if (host.GetActiveModule() != intro || set == nullptr ||
                         set->GetAllDominoCount() != ZELDWORD(kDominoes))
                         status = 1;
                     host.RetireActiveModule(CZelString("MainMenu"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
                     host.PercolateGameModules();
                     // The intro readied the play screen; leaving it for the menu, play goes too,
                     // as it does when play itself is left (it would otherwise keep the level).
                     // (Play ends the level's run and lets its reference go.)
                     others[1]->Deactivate();
                     while (TxGetDominoSetCount() > 0)
                         TumbleMgr_DestroyObject(TxGetDominoSet(0));
                 });

        CTxFileStream* file = nullptr;
        CTxObject* loaded = nullptr;
        const Timing load = Time([&] { file = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ); },
                                 [&] { loaded = TumbleMgr_Load(file, file->GetTotalStreamSize(), nullptr, 0x30); },
                                 [&]
                                 {
                                     if (loaded == nullptr)
                                         status = 1;
                                     else
                                         TumbleMgr_DestroyObject(loaded);
                                     file->Release();
                                 });
        Print("choose", choose);
        Print("load", load);
        zelBenchPrintf("choose / load: %.2fx (mean)\n", load.mean > 0 ? choose.mean / load.mean : 0.0);

        host.ShutdownInternalDependencies();
        TumbleMgr_RemoveConsole(wrapper);
        wrapper->Release();
        host.RemoveConsole(console);
        console->Release();
        TxSetGameEngine(nullptr);
    }
    TumbleMgr_SetScriptingModule(nullptr);
    bridge->Release();
    scripting->Release();
    TumbleMgr_Destroy();
    video->Release();
    engine->SetContext(nullptr);
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    fs::remove_all(folder);
    if (status != 0)
        zelBenchPrintf("the runs did not reach the intro with the whole level\n");
    return status;
}
