// txlevelcheck: plays one compiled level headless against its compiled solution and reports each
// scenario; the exit status is 0 when every scenario passed, 1 when one failed, 2 when the
// command line, the solution file, the physics driver or the standard set was refused.
//
//   txlevelcheck <level.set> --solution <file.sol> --std <std.ats>
//                [--scenarios idle,empty,push,solution,determinism,robustness,cutscene] [--frame <seconds>]
//                [--physics <folder of zelnewton>] [--verbose] [--trace-runs]
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TxLevelCheck.h"
#include "TxSolutionFile.h"

namespace
{

// Always returns 2, so main can write "return Usage()" for any refused command line. The text goes
// to stderr, which keeps stdout for the scenario reports.
int Usage()
{
    std::fprintf(stderr, "usage: txlevelcheck <level.set> --solution <file.sol> --std <std.ats>\n"
                         "       [--scenarios idle,empty,push,solution,determinism,robustness,cutscene]\n"
                         "       [--frame <seconds>]\n"
                         "       [--physics <folder>] [--verbose] [--trace-runs]\n");
    return 2;
}

// Reads the Linux link /proc/self/exe, so the default physics folder is the one holding the
// executable and does not depend on the working directory. The error_code overload reports an
// unreadable link without throwing, and "." stands in then.
std::string ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

} // namespace

int main(int argc, char** argv)
{
    std::string levelPath, solutionPath, stdPath, physics = ProgramFolder();
    // The cutscene scenario is left out of the default list; it runs when --scenarios names it.
    std::string scenarios = "idle,empty,push,solution,determinism,robustness";
    float frame = 1.0f / 60.0f;
    bool verbose = false;
    bool traceRuns = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option given last, without its value, fails its own test below and falls through to
        // the final else, because its leading dash also keeps it from being taken as the level
        // path.
        const bool hasValue = i + 1 < argc;
        if (arg == "--solution" && hasValue)
            solutionPath = argv[++i];
        else if (arg == "--std" && hasValue)
            stdPath = argv[++i];
        else if (arg == "--scenarios" && hasValue)
            scenarios = argv[++i];
        else if (arg == "--physics" && hasValue)
            physics = argv[++i];
        else if (arg == "--frame" && hasValue)
        {
            char* end = nullptr;
            frame = std::strtof(argv[++i], &end);
            // Three refusals: no number at all, text left over after it ("0.1x"), and a value
            // outside 0.001 to 0.5 s. The range is written as a negated "inside" test so that NaN,
            // which fails both comparisons, is refused too.
            if (end == argv[i] || *end != '\0' || !(frame >= 0.001f && frame <= 0.5f))
                return Usage();
        }
        else if (arg == "--verbose")
            verbose = true;
        else if (arg == "--trace-runs")
            traceRuns = true;
        else if (!arg.empty() && arg[0] != '-' && levelPath.empty())
            levelPath = arg;
        else
            return Usage();
    }
    if (levelPath.empty() || solutionPath.empty() || stdPath.empty())
        return Usage();
    std::vector<ETxScenario> wanted;
    // Splits at the commas. For "idle,push" (9 characters) the first comma is at 4, the next start
    // is 5, the end counts as a comma at 9, and start 10 ends the loop. The <= makes a trailing
    // comma or an empty list yield an empty name to look up, not pass unnoticed.
    for (std::size_t start = 0; start <= scenarios.size();)
    {
        std::size_t comma = scenarios.find(',', start);
        if (comma == std::string::npos)
            comma = scenarios.size();
        ETxScenario scenario{};
        if (!TxScenarioFromName(scenarios.substr(start, comma - start), scenario))
            return Usage();
        wanted.push_back(scenario);
        start = comma + 1;
    }

    TxSolution solution;
    std::string error;
    if (!TxReadSolution(solutionPath, solution, error))
    {
        std::fprintf(stderr, "txlevelcheck: %s\n", error.c_str());
        return 2;
    }
    const std::string levelName = std::filesystem::path(levelPath).filename().string();
    // Only the file name is compared, so the level may lie in any folder, but a solution written
    // for another level is refused before anything is loaded.
    if (solution.level != levelName)
    {
        std::fprintf(stderr, "txlevelcheck: %s: the solution is for \"%s\", not \"%s\"\n", solutionPath.c_str(),
                     solution.level.c_str(), levelName.c_str());
        return 2;
    }
    CTxCheckEnvironment environment;
    environment.SetVerbose(verbose);
    if (!environment.LoadPhysics(physics, error) || !environment.LoadStandardSet(stdPath, error))
    {
        std::fprintf(stderr, "txlevelcheck: %s\n", error.c_str());
        return 2;
    }
    // One checker serves all the wanted scenarios, so a winning solution run can be reused by a
    // robustness scenario that comes later in the list.
    CTxLevelChecker checker(environment.FileSource(levelPath), solution);
    if (traceRuns)
        checker.SetRunTrace(stdout);
    int failures = 0;
    double wall = 0.0, simulated = 0.0;
    for (ETxScenario scenario : wanted)
    {
        const TxScenarioResult result = checker.Check(scenario, frame);
        wall += result.wallSeconds;
        simulated += result.simulatedSeconds;
        std::printf("%s %s %s: %s (%.1f s simulated, %.2f s wall)\n",
                    result.skipped  ? "SKIP"
                    : result.passed ? "PASS"
                                    : "FAIL",
                    levelName.c_str(), TxScenarioName(scenario), result.report.c_str(), result.simulatedSeconds,
                    result.wallSeconds);
        // Flushed per scenario so that finished results are already out when stdout is a pipe or
        // file and a later scenario takes long or ends the process.
        std::fflush(stdout);
        if (!result.passed)
            ++failures;
    }
    std::printf("%s: %zu scenarios, %d failed, %.1f s simulated in %.2f s wall\n", levelName.c_str(), wanted.size(),
                failures, simulated, wall);
    return failures == 0 ? 0 : 1;
}
