// Generating the editor's content on one core: the scripting help pages (the core's catalogues
// read and the pages written) against reading the catalogues alone, in this process; and the
// first-run sample and the three starting sets compiled the way the build does it, one txlevelc
// process each, against a process that compiles an empty floor (start-up, core and pack alone).
// Each figure is the mean over the runs with the worst run beside it.
// Run it on one core: taskset -c 2 build/bench/bench/content_bench_authoring [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "TxLevelBuilders.h"
#include "TxScriptingHelp.h"
#include "zelBenchReport.h"

namespace fs = std::filesystem;

namespace
{

struct Figure
{
    double mean = 0, worst = 0;
};

template <typename F>
Figure Time(int runs, F&& body)
{
    using Clock = std::chrono::steady_clock;
    Figure f;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        body();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        f.mean += s / runs;
        f.worst = std::max(f.worst, s);
    }
    return f;
}

bool Compile(const fs::path& description, const fs::path& out)
{
    const std::string command = std::string("'") + TXLEVELC + "' level '" + description.string() + "' --out '" +
                                (out / "set.set").string() + "' --solution '" + (out / "set.sol").string() +
                                "' --std '" + STD_PACK + "'";
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const fs::path out = fs::temp_directory_path() / ("authoring_bench_" + std::to_string(getpid()));
    fs::create_directories(out);
    bool ok = true;
    std::size_t pages = 0;
    {
        TxHeadlessCore core(kTxLevelCompileSeed);
        std::string error;
        const Figure read = Time(runs, [&] {
            TxScriptingCatalogue catalogue;
            ok = TxReadScriptingCatalogue(catalogue, error) && ok;
        });
        const Figure write = Time(runs, [&] {
            TxScriptingCatalogue catalogue;
            ok = TxReadScriptingCatalogue(catalogue, error) && ok;
            const auto files = TxScriptingHelpFiles(catalogue);
            pages = files.size();
            fs::remove_all(out / "Help");
            ok = TxWriteScriptingHelp(files, (out / "Help").string(), error) && ok;
        });
        zelBenchPrintf("scripting help, %zu files: %.2f ms (worst %.2f ms), the catalogues alone %.2f ms "
                       "(worst %.2f ms)\n",
                       pages, write.mean * 1e3, write.worst * 1e3, read.mean * 1e3, read.worst * 1e3);
    }
    const fs::path empty = out / "empty.lua";
    std::ofstream(empty)
        << "level{name = \"Empty\"}\nfloor{name = \"Floor\", size = {10, 10}, material = \"wood_floor\"}\n";
    const int processRuns = std::min(runs, 3);
    const Figure baseline = Time(processRuns, [&] { ok = Compile(empty, out) && ok; });
    for (const char* name : {"first_set", "table_top", "empty_floor", "meadow"})
    {
        const fs::path description = fs::path(SAMPLES_SOURCE_DIR) / (std::string(name) + ".lua");
        const Figure set = Time(processRuns, [&] { ok = Compile(description, out) && ok; });
        zelBenchPrintf("%s through txlevelc: %.1f ms (worst %.1f ms), an empty floor %.1f ms (worst %.1f ms)\n", name,
                       set.mean * 1e3, set.worst * 1e3, baseline.mean * 1e3, baseline.worst * 1e3);
    }
    fs::remove_all(out);
    return ok ? 0 : 1;
}
