// Content generation: all resources made from nothing (no cache), and the check of an
// up-to-date output folder over a filled cache, against the baseline of reading every output
// file once (what any check of the outputs must at least do). Each figure is the mean over the
// runs with the worst run beside it; the per-kind making times of the last clean run follow.
// Run it on one core: taskset -c 2 build/release/bench/content_bench_generate [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>
#include "zelBenchReport.h"

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string GeneratorCommand(const fs::path& out, const std::string& cache)
{
    std::string command = Quoted(TXASSETGEN);
    std::string all = TXASSETGEN_ARGUMENTS, part;
    for (char c : all + "|")
    {
        if (c != '|')
        {
            part += c;
            continue;
        }
        command += " " + Quoted(part);
        part.clear();
    }
    return command + " --out " + Quoted(out.string()) + " --cache " + Quoted(cache);
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Run(const std::string& command)
{
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return Seconds(start);
}

double ReadAll(const fs::path& root)
{
    const auto start = Clock::now();
    std::size_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
        {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()).size();
        }
    const double seconds = Seconds(start);
    return bytes > 0 ? seconds : 0.0;
}

void Print(const char* name, const std::vector<double>& times)
{
    double sum = 0;
    for (double t : times)
        sum += t;
    zelBenchPrintf("%-40s mean %8.3f s   worst %8.3f s   (%zu runs)\n", name, sum / double(times.size()),
                   *std::max_element(times.begin(), times.end()), times.size());
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string pattern = (fs::temp_directory_path() / "txassetgen-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path root = pattern;
    std::vector<double> clean, check, baseline;
    for (int i = 0; i < runs; ++i)
    {
        const fs::path out = root / ("clean" + std::to_string(i));
        const bool last = i + 1 == runs;
        clean.push_back(Run(GeneratorCommand(out, "") + (last ? " --timings 1 >/dev/null" : " >/dev/null")));
    }
    const std::string cache = (root / "cache").string();
    Run(GeneratorCommand(root / "checked", cache) + " >/dev/null");
    for (int i = 0; i < runs; ++i)
    {
        check.push_back(Run(GeneratorCommand(root / "checked", cache) + " >/dev/null"));
        baseline.push_back(ReadAll(root / "checked"));
    }
    Print("generation from a clean cache", clean);
    Print("check with nothing changed (filled cache)", check);
    Print("baseline: reading every output file", baseline);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
