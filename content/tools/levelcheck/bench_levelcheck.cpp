// Benchmark of the level checker: simulated seconds per wall second of each scenario of each level,
// the solution run five times (mean and slowest run), and the whole check (every scenario from a
// fresh checker) five times: its mean and slowest processor and wall time against the 1 s a level
// may take, and its mean against the solution run alone, the baseline measured in the same run;
// beside the raw domino throughput of the physics engine alone (the physics benchmark's chain of
// 4,096 dominoes stepped directly, with the game's rest rule). Throughputs are compared as
// domino-seconds per wall second (dominoes times simulated seconds). Processor time is the
// process's own, which other programs on a busy machine do not inflate.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   ZEL_STAGE_DIR=build/release/stage taskset -c 2 build/release/bench/content_bench_levelcheck
//       [--std <std.ats>] [<level.set> <level.sol>]...
// The small walled row made in code (its wall moved aside, then the push) is always checked;
// compiled levels are checked when given.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The chain scene's level half is not used here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include "bench_chain_scene.h"
#pragma GCC diagnostic pop
#include "TxLevelCheck.h"
#include "TxSolutionFile.h"
#include "tests/row_level.h"

namespace
{

constexpr int kSolutionRuns = 5;
constexpr int kFullChecks = 5;
// What one level's whole check may take on an optimised build.
constexpr double kFullCheckTarget = 1.0;
constexpr ETxScenario kCheckScenarios[] = {ETxScenario::Idle,     ETxScenario::Empty,       ETxScenario::PushOnly,
                                           ETxScenario::Solution, ETxScenario::Determinism, ETxScenario::Robustness};

// Mean and slowest of a set of timings.
struct Spread
{
    double sum = 0.0, worst = 0.0;
    int count = 0;
    void Add(double value)
    {
        sum += value;
        worst = std::max(worst, value);
        ++count;
    }
    double Mean() const { return count != 0 ? sum / count : 0.0; }
};

struct Level
{
    std::string name;
    TxLevelSource source;
    TxSolution solution;
    std::uint32_t dominoes = 0;
};

void CheckLevel(const Level& level, double rawDominoSecondsPerSecond)
{
    using Clock = std::chrono::steady_clock;
    CTxLevelChecker checker(level.source, level.solution);
    double total = 0.0;
    for (ETxScenario scenario : kCheckScenarios)
    {
        const TxScenarioResult result = checker.Check(scenario);
        total += result.wallSeconds;
        if (result.skipped)
        {
            zelBenchPrintf("%-14s %-12s skipped: the level has no solution\n", level.name.c_str(),
                           TxScenarioName(scenario));
            continue;
        }
        zelBenchPrintf("%-14s %-12s %8.1f simulated s per wall s  (%.1f s in %.3f s)%s\n", level.name.c_str(),
                       TxScenarioName(scenario), result.simulatedSeconds / result.wallSeconds, result.simulatedSeconds,
                       result.wallSeconds, result.passed ? "" : "  FAILED");
    }
    if (!level.solution.present)
    {
        zelBenchPrintf("%-14s first check %8.3f s wall (target under 20 s)\n", level.name.c_str(), total);
        return;
    }
    Spread solutionWall, solutionProcessor;
    double simulated = 0.0;
    for (int i = 0; i < kSolutionRuns; ++i)
    {
        const auto start = Clock::now();
        const double processor = zelBenchProcessorSeconds();
        const TxRunResult run = checker.Run(ETxScenario::Solution, 1.0f / 60.0f);
        solutionProcessor.Add(zelBenchProcessorSeconds() - processor);
        solutionWall.Add(std::chrono::duration<double>(Clock::now() - start).count());
        simulated = run.simulated;
    }
    const double mean = solutionWall.Mean();
    zelBenchPrintf("%-14s solution x%d  mean %8.3f s  slowest run %8.3f s  %8.1f simulated s per wall s"
                   "  (processor mean %.3f s, slowest %.3f s)\n",
                   level.name.c_str(), kSolutionRuns, mean, solutionWall.worst, simulated / mean,
                   solutionProcessor.Mean(), solutionProcessor.worst);
    // The whole check again, each time from a fresh checker (as the program checks a level).
    Spread fullWall, fullProcessor;
    for (int i = 0; i < kFullChecks; ++i)
    {
        CTxLevelChecker fresh(level.source, level.solution);
        const auto start = Clock::now();
        const double processor = zelBenchProcessorSeconds();
        for (ETxScenario scenario : kCheckScenarios)
            fresh.Check(scenario);
        fullProcessor.Add(zelBenchProcessorSeconds() - processor);
        fullWall.Add(std::chrono::duration<double>(Clock::now() - start).count());
    }
    zelBenchPrintf("%-14s full check x%d  processor mean %8.3f s  slowest %8.3f s  wall mean %8.3f s  slowest "
                   "%8.3f s  (target under %.0f s)%s\n",
                   level.name.c_str(), kFullChecks, fullProcessor.Mean(), fullProcessor.worst, fullWall.Mean(),
                   fullWall.worst, kFullCheckTarget, fullProcessor.Mean() < kFullCheckTarget ? "" : "  OVER");
    zelBenchPrintf("%-14s full check %8.1f solution runs (processor, means)\n", level.name.c_str(),
                   fullProcessor.Mean() / solutionProcessor.Mean());
    zelBenchPrintf("%-14s dominoes %u  %10.1f domino-s per wall s  (raw engine %10.1f, share %.3f)\n",
                   level.name.c_str(), level.dominoes, level.dominoes * simulated / mean, rawDominoSecondsPerSecond,
                   level.dominoes * simulated / mean / rawDominoSecondsPerSecond);
    zelBenchPrintf("%-14s first check %8.3f s wall (target under 20 s)\n", level.name.c_str(), total);
}

} // namespace

int main(int argc, char** argv)
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    const std::string folder = stage != nullptr ? stage : ".";
    std::string stdPath;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--std" && i + 1 < argc)
            stdPath = argv[++i];
        else if (i + 1 < argc)
        {
            files.emplace_back(arg, argv[i + 1]);
            ++i;
        }
        else
        {
            std::fprintf(stderr, "usage: content_bench_levelcheck [--std <std.ats>] [<level.set> <level.sol>]...\n");
            return 2;
        }
    }

    // The raw engine first, on its own driver instance.
    double raw = 0.0;
    {
        const std::string path = folder + "/zelnewton";
        CZelEngineContainer container(path.c_str(), "CreatePhysicsEngine", "DestroyPhysicsEngine");
        auto* engine = dynamic_cast<CZelPhysicsEngine*>(container.GetEngine());
        if (engine == nullptr)
        {
            std::fprintf(stderr, "no physics driver at %s\n", path.c_str());
            return 1;
        }
        engine->Init();
        const Run direct = RunEngine(engine, true, true);
        Report("engine", direct);
        raw = double(kDominoes) * kSteps * kStep / direct.Total();
        zelBenchPrintf("engine         %10.1f domino-s per wall s (%d dominoes, %.1f simulated s)\n", raw, kDominoes,
                       double(kSteps * kStep));
        engine->Destroy();
    }

    CTxCheckEnvironment environment;
    std::string error;
    if (!environment.LoadPhysics(folder, error) || (!stdPath.empty() && !environment.LoadStandardSet(stdPath, error)))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<Level> levels;
    Level row;
    row.name = "row (code)";
    row.source = RowSource(ERow::Walled);
    TxParseSolution("row.sol",
                    "txsolution 1\nlevel row.set\nsettle 0.5\nlimit 8\npushes 1\n"
                    "move 0 1 0 0 0 0 1 0 0 0 0 1 0 20 4 -10.5 1 Wall\npush 0.25 1 0 0 -1\n",
                    row.solution, error);
    row.dominoes = kRowDominoes;
    levels.push_back(row);
    for (const auto& [set, sol] : files)
    {
        Level level;
        level.name = set.substr(set.find_last_of('/') + 1);
        level.source = environment.FileSource(set);
        if (!TxReadSolution(sol, level.solution, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::string loadError;
        CTxBasicDominoSet* loaded = level.source.load(loadError);
        if (loaded == nullptr)
        {
            std::fprintf(stderr, "%s\n", loadError.c_str());
            return 1;
        }
        level.dominoes = loaded->GetAllDominoCount();
        level.source.release(loaded);
        levels.push_back(level);
    }
    const auto start = std::chrono::steady_clock::now();
    for (const Level& level : levels)
        CheckLevel(level, raw);
    zelBenchPrintf("all levels     %8.3f s wall\n",
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
