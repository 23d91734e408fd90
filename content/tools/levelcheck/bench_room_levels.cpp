// Benchmark of the menu room and the end cut as the game reads them: the time TumbleMgr_Load takes
// for Data/mainmenu.set and Data/endcut.set (with the standard pack, as the game loads them), beside
// the loader's backdrop Data/loader.set in the same run; and the end cut's cutscene scenario in the
// level checker (its 14 simulated seconds to "rollpreview") beside the menu room's idle scenario,
// each against the 20 s a level's whole check may take. Each figure is the mean of its runs with
// the slowest run beside it.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   ZEL_STAGE_DIR=build/release/stage taskset -c 2 build/release/bench/content_bench_room_levels
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxLevelCheck.h"
#include "TxSolutionFile.h"
#include "zelBenchReport.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kLoads = 20;
constexpr int kScenarioRuns = 5;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Loads the file kLoads times: false when a load fails.
bool TimeLoads(CTxCheckEnvironment& environment, const std::string& folder, const char* file)
{
    TxLevelSource source = environment.FileSource(folder + "/Data/" + file);
    double sum = 0.0, worst = 0.0;
    std::uint32_t dominoes = 0;
    for (int i = 0; i < kLoads; ++i)
    {
        std::string error;
        const auto start = Clock::now();
        CTxBasicDominoSet* level = source.load(error);
        const double wall = Seconds(start);
        if (level == nullptr)
        {
            std::fprintf(stderr, "%s: %s\n", file, error.c_str());
            return false;
        }
        dominoes = level->GetAllDominoCount();
        source.release(level);
        sum += wall;
        worst = std::max(worst, wall);
    }
    zelBenchPrintf("load %-13s x%d  mean %8.2f ms  slowest %8.2f ms  (%u dominoes)\n", file, kLoads,
                   1000.0 * sum / kLoads, 1000.0 * worst, dominoes);
    return true;
}

// Runs the scenario kScenarioRuns times on the file (no solution: the level's own limits).
void TimeScenario(CTxCheckEnvironment& environment, const std::string& folder, const char* file, ETxScenario scenario)
{
    TxSolution none;
    none.level = file;
    CTxLevelChecker checker(environment.FileSource(folder + "/Data/" + file), none);
    double sum = 0.0, worst = 0.0, simulated = 0.0;
    bool passed = true;
    for (int i = 0; i < kScenarioRuns; ++i)
    {
        const TxScenarioResult result = checker.Check(scenario);
        sum += result.wallSeconds;
        worst = std::max(worst, result.wallSeconds);
        simulated = result.simulatedSeconds;
        passed = passed && result.passed;
    }
    const double mean = sum / kScenarioRuns;
    zelBenchPrintf("%-13s %-9s x%d  mean %7.3f s  slowest %7.3f s  %6.1f simulated s per wall s  "
                   "(budget 20 s)%s\n",
                   file, TxScenarioName(scenario), kScenarioRuns, mean, worst, simulated / mean,
                   passed ? "" : "  FAILED");
}

} // namespace

int main()
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    const std::string folder = stage != nullptr ? stage : ".";
    CTxCheckEnvironment environment;
    std::string error;
    if (!environment.LoadPhysics(folder, error) || !environment.LoadStandardSet(folder + "/Data/std.ats", error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The baseline first: the loader's backdrop, sixty dominoes on a table.
    for (const char* file : {"loader.set", "mainmenu.set", "endcut.set"})
        if (!TimeLoads(environment, folder, file))
            return 1;
    TimeScenario(environment, folder, "mainmenu.set", ETxScenario::Idle);
    TimeScenario(environment, folder, "endcut.set", ETxScenario::Cutscene);
    return 0;
}
