// In-editor play of a 4,096-domino chain through the play thread and the step handshake (a frame
// that draws nothing and answers every step at once) against the silent-play screen's Action
// called in a plain loop with the same 20 ms steps, in the same run, the two taking turns for a
// few rounds. Figures: steps per second of each one's fastest round, over the whole round and in
// its slowest window of steps. Target: the play thread within 1.1 x the plain loop's time.
// Run it from the optimised build without sanitizers:
//   build/bench/bench/editor_bench_play [steps]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CPlaySimulator.h"
#include "CScriptedEditorUi.h"
#include "EditorSettings.h"
#include "TumbleMgr.h"
#include "TxDominoSet.h"
#include "levelfile/level_file_fixture.h"
#include "world/world_fixture.h"
#include "bench_environment.h"
#include "zelBenchReport.h"
#include "zelConfig.h"
#include "zelGameModule.h"
#include "zelGameParams.h"
#include "zelInit.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kDominoes = 4096;
constexpr float kSpacing = 1.5f;
constexpr int kDefaultSteps = 2000;
constexpr int kWindow = 100;
constexpr std::uint32_t kStepMs = 20;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

// A frame that hands every posted task to the benchmark's loop and draws nothing.
class BenchFrame : public editor::IPlayFrame
{
public:
    void PostToInterface(std::function<void()> task) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Tasks.push_back(std::move(task));
        }
        m_Wake.notify_one();
    }
    // Runs the next task, waiting for it.
    void RunNext()
    {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Wake.wait(lock, [this] { return !m_Tasks.empty(); });
            task = std::move(m_Tasks.front());
            m_Tasks.pop_front();
        }
        task();
    }
    CTxBasicDominoSet* GetPlaySet() override { return set; }
    void DeselectTool() override {}
    void EnableAllToolbarButtons(bool) override {}
    void EnableToolbarButton(const std::string&, int) override {}
    void EnablePropertySheet(bool) override {}
    void ClearFocusObject() override {}
    void RefreshViews() override {}
    CTxWorldObject* GetContextObject() override { return nullptr; }
    VTriple GetContextPoint() override { return VTriple{0, 0, 0}; }

    CTxBasicDominoSet* set = nullptr;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Tasks;
};

struct Run
{
    double totalSeconds = 0;
    double worstWindowSeconds = 0;
};

// Times steps in windows of kWindow; step(i) takes step i.
Run TimeSteps(int steps, const std::function<void()>& step)
{
    Run run;
    const auto start = Clock::now();
    auto windowStart = start;
    for (int i = 1; i <= steps; ++i)
    {
        step();
        if (i % kWindow == 0)
        {
            const auto now = Clock::now();
            run.worstWindowSeconds =
                std::max(run.worstWindowSeconds, std::chrono::duration<double>(now - windowStart).count());
            windowStart = now;
        }
    }
    run.totalSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

Run Faster(const Run& best, const Run& run)
{
    return best.totalSeconds == 0 || run.totalSeconds < best.totalSeconds ? run : best;
}

// The silent-play screen's Action in a plain loop, the same steps as play takes.
Run PlainLoop(CZelGameModule& screen, int steps)
{
    TumbleMgr_BeginSimulation();
    screen.Init(nullptr);
    screen.Activate(nullptr);
    CZelGameFrameParam frame;
    frame.SetFrameTime(kStepMs);
    const Run run = TimeSteps(steps, [&] { screen.Action(&frame); });
    screen.Deactivate();
    TumbleMgr_EndSimulation(1);
    return run;
}

// Play through the play thread, each step answered by the loop as the frame's redraw would be.
Run PlayThread(BenchFrame& bench, int steps)
{
    auto manual = std::make_unique<editor::CManualPlayClock>();
    editor::CManualPlayClock* clock = manual.get();
    editor::CPlaySimulator play(bench, std::move(manual));
    play.Play();
    // The first step comes at the clock's start (0 ms); the clock moves before each answer.
    clock->Advance(kStepMs);
    bench.RunNext();
    const Run run = TimeSteps(steps, [&] {
        clock->Advance(kStepMs);
        bench.RunNext();
    });
    play.Stop();
    return run;
}

void Report(const char* what, const Run& run, int steps)
{
    zelBenchPrintf("%s: %.0f steps per second (worst window of %d steps: %.0f steps per second)\n", what,
                   steps / std::max(run.totalSeconds, 1e-9), kWindow, kWindow / std::max(run.worstWindowSeconds, 1e-9));
}
} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::max(kWindow, std::atoi(argv[1])) : kDefaultSteps;
    const editor_bench::ScratchEnvironment environment;
    int status = 0;
    {
        HeadlessVideo headless;
        TumbleMgr_Init();
        auto* physics = new FakePhysics();
        TumbleMgr_SetPhysicsModule(physics);
        CTxBasicDominoSet* level = TumbleMgr_CreateDominoSet();
        {
            const DominoFilingBatch filing(*level);
            for (int i = 0; i < kDominoes; ++i)
                AddBoxDomino(*level, kSpacing * static_cast<float>(i));
        }
        TumbleMgr_SetActiveDominoSet(level);
        CZelGameModule* screen = TumbleMgr_GetGameModule("SilentPlay");

        // The two runs take turns, each from the level's start, and each keeps its fastest round:
        // a busy machine slows single rounds of either, never the best of several.
        BenchFrame bench;
        bench.set = level;
        Run plain;
        Run threaded;
        for (int round = 0; round < kRounds; ++round)
        {
            plain = Faster(plain, PlainLoop(*screen, steps));
            threaded = Faster(threaded, PlayThread(bench, steps));
        }
        zelBenchPrintf("chain of %d dominoes, %d steps of %u ms, fastest of %d rounds\n", kDominoes, steps, kStepMs,
                       kRounds);
        Report("play thread with the step handshake", threaded, steps);
        Report("silent-play screen's Action in a plain loop", plain, steps);
        zelBenchPrintf("play thread time: %.2f x the plain loop's\n",
                       threaded.totalSeconds / std::max(plain.totalSeconds, 1e-9));
        TumbleMgr_SetActiveDominoSet(nullptr);
        TumbleMgr_DestroyObject(level);
        TumbleMgr_Destroy();
        TumbleMgr_SetPhysicsModule(nullptr);
        physics->Release();
    }
    return status;
}
