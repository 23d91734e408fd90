// Generating the editor's content on one core: its cursors, icons, pictures and summary template
// (the editor's rows this content added, through txassetgen without a cache) against a run of an
// empty catalogue; the scripting help pages (the core's catalogues read and the pages written)
// against reading the catalogues alone, in this process; and the first-run sample and the three
// starting sets compiled the way the build does it, one txlevelc process each, against a process
// that compiles an empty floor (start-up, core and pack alone).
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

// The editor's resources this content made: its cursors, icons, tree and first-run pictures and
// the summary template.
bool Ours(const std::string& row)
{
    static const std::vector<std::string> keys = {
        "12\t210\t", "12\t162\t", "12\t221\t", "12\t176\t", "12\t161\t", "12\t160\t", "12\t171\t",
        "12\t175\t", "12\t104\t", "12\t177\t", "12\t326\t", "12\t475\t", "14\t128\t", "14\t484\t",
        "14\t268\t", "14\t439\t", "14\t494\t", "14\t495\t", "14\t522\t", "14\t523\t", "14\t238\t",
        "14\t239\t", "2\t164\t",  "2\t343\t",  "2\t490\t",  "2\t491\t",  "2\t492\t",  "23\t417\t"};
    if (row.rfind("editor\t", 0) != 0)
        return false;
    for (const std::string& key : keys)
        if (row.compare(7, key.size(), key) == 0)
            return true;
    return false;
}

// Writes a catalogue of the header and, with ours, this content's rows; answers how many rows.
int WriteCatalogue(const fs::path& path, bool ours)
{
    std::ifstream in(CATALOGUE);
    std::ofstream out(path);
    std::string line;
    int rows = 0;
    while (std::getline(in, line))
        if (line.empty() || line[0] == '#' || line.rfind("module\t", 0) == 0)
            out << line << "\n";
        else if (ours && Ours(line))
        {
            out << line << "\n";
            ++rows;
        }
    return rows;
}

// txassetgen as the build runs it, on another catalogue, without a cache.
bool Generate(const fs::path& catalogue, const fs::path& out)
{
    std::string command = std::string("'") + TXASSETGEN + "'";
    std::string all = TXASSETGEN_ARGUMENTS, part;
    bool catalogueValue = false;
    for (char c : all + "|")
    {
        if (c != '|')
        {
            part += c;
            continue;
        }
        command += " '" + (catalogueValue ? catalogue.string() : part) + "'";
        catalogueValue = part == "--catalogue";
        part.clear();
    }
    fs::remove_all(out);
    return std::system((command + " --out '" + out.string() + "' > /dev/null").c_str()) == 0;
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
    {
        const int rows = WriteCatalogue(out / "ours.tsv", true);
        WriteCatalogue(out / "none.tsv", false);
        const int generatorRuns = std::min(runs, 3);
        const Figure none = Time(generatorRuns, [&] { ok = Generate(out / "none.tsv", out / "made") && ok; });
        const Figure made = Time(generatorRuns, [&] { ok = Generate(out / "ours.tsv", out / "made") && ok; });
        zelBenchPrintf("editor resources, %d rows through txassetgen: %.1f ms (worst %.1f ms), an empty catalogue "
                       "%.1f ms (worst %.1f ms)\n",
                       rows, made.mean * 1e3, made.worst * 1e3, none.mean * 1e3, none.worst * 1e3);
    }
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
    ok = Compile(empty, out) && ok; // untimed: the program and the pack into the page cache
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
