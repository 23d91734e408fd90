// Level compiling: each level description (content/src/levels and the compiler's test levels) run
// and built through the core and written by its writer, in this process on one core, against the
// baseline of loading the written file with TumbleMgr_Load (what the game does with it), in the
// same run. Then every shipped level compiled the way the build does it, one txlevelc process
// each, for the content budget. Each figure is the mean over the runs with the worst run beside it.
// Run it on one core: taskset -c 2 build/release/bench/content_bench_level_compile [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "TumbleMgr.h"
#include "TxLevelBuilders.h"
#include "TxLevelLua.h"
#include "TxMachine.h"
#include "TxStream.h"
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

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<fs::path> Descriptions()
{
    std::vector<fs::path> found;
    for (const char* folder : {TXLEVELC_LEVELS_SOURCE_DIR, TXLEVELC_TESTS_DIR})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".lua")
                found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    bool ok = true;
    {
        TxHeadlessCore core(kTxLevelCompileSeed);
        std::string error;
        CTxMachineTemplateSet* pack = TxLoadStdPack(TXLEVELC_STD_PACK, error);
        if (pack == nullptr)
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (const fs::path& path : Descriptions())
        {
            const std::string source = ReadText(path);
            TxLevelBuildInput input;
            input.file = path.filename().string();
            input.setFileName = path.stem().string() + ".set";
            input.pack = pack;
            input.referencePack = path.stem() != "loader";
            TxCompiledLevel level;
            const Figure compile = Time(runs, [&] {
                std::vector<TxBuilderCall> calls;
                ok = TxRunLevelDescription(source, input.file, TxLevelBuilderNames(), calls, error) &&
                     TxBuildLevel(calls, input, level, error) && ok;
            });
            if (!ok)
            {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            const Figure load = Time(runs, [&] {
                CTxMemoryStream stream(level.setBytes.data(), ZELDWORD(level.setBytes.size()), 0);
                CTxObject* loaded = TumbleMgr_Load(&stream, ZELDWORD(level.setBytes.size()), pack, 0);
                ok = loaded != nullptr && ok;
                if (loaded != nullptr)
                    TumbleMgr_DestroyObject(loaded);
            });
            zelBenchPrintf("%s (%zu bytes): compile %.2f ms (worst %.2f ms), TumbleMgr_Load %.2f ms (worst %.2f ms), "
                           "%.1f x the load\n",
                           input.file.c_str(), level.setBytes.size(), compile.mean * 1e3, compile.worst * 1e3,
                           load.mean * 1e3, load.worst * 1e3, compile.mean / std::max(load.mean, 1e-9));
        }
        TumbleMgr_DestroyObject(pack);
    }
    // The build's way: one process per shipped level, the pack catalogued by each.
    const fs::path out = fs::temp_directory_path() / ("txlevelc_bench_" + std::to_string(getpid()));
    fs::create_directories(out);
    int levels = 0;
    const Figure all = Time(std::min(runs, 3), [&] {
        levels = 0;
        for (const auto& entry : fs::directory_iterator(TXLEVELC_LEVELS_SOURCE_DIR))
        {
            if (entry.path().extension() != ".lua")
                continue;
            const std::string name = entry.path().stem().string();
            const std::string command = std::string("'") + TXLEVELC_PATH + "' level '" + entry.path().string() +
                                        "' --out '" + (out / (name + ".set")).string() + "' --solution '" +
                                        (out / (name + ".sol")).string() + "' --std '" + TXLEVELC_STD_PACK + "'" +
                                        (name == "loader" ? " --no-template-set" : "");
            ok = std::system(command.c_str()) == 0 && ok;
            ++levels;
        }
    });
    fs::remove_all(out);
    zelBenchPrintf("all %d shipped levels through txlevelc, one process each: %.2f s (worst %.2f s)\n", levels,
                   all.mean, all.worst);
    return ok ? 0 : 1;
}
