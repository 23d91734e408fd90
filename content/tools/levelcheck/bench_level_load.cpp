// Benchmark of what the level checker pays before and after each of its runs, level by level: the
// level's load from its bytes in memory (TumbleMgr_Load with the standard pack, flags 0, the way
// every run of the checker loads it), the start of its simulation (BeginSimulation: physics bodies,
// the level's scripts), the end of it (EndSimulation) and the level's release; beside the baseline
// measured in the same run: every record of the same bytes walked with the base library's
// CZelChunkReader, containers entered and every other record's data read. Each figure is the mean
// per level of kWindows windows of kPerWindow levels, with the slowest window (per level) beside
// it and the mean processor time.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   ZEL_STAGE_DIR=build/release/stage taskset -c 2 build/release/bench/content_bench_level_load
//       [--std <std.ats>] [<level.set>...]
// Without arguments it takes the stage's std.ats and every staged puzzle (the trainer, l1d to l9d).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "TxLevelCheck.h"
#include "TxStream.h"
#include "zelBenchReport.h"
#include "zelChunkReader.h"

namespace
{

using Clock = std::chrono::steady_clock;

// The puzzles timed when no level is named, as the stage holds them.
constexpr const char* kShippedPuzzles[] = {"trainer.set", "l1d.set", "l2d.set", "l3d.set", "l4d.set",
                                           "l5d.set",     "l6d.set", "l7d.set", "l8d.set", "l9d.set"};
constexpr int kWindows = 10;
constexpr int kPerWindow = 4;
// The value type of a record whose data are child records.
constexpr unsigned char kContainerType = 7;

// One stage's time, gathered over the windows: per level, in milliseconds.
struct Timing
{
    double wall = 0.0, worst = 0.0, processor = 0.0;
    double windowWall = 0.0;
    void Add(double wallSeconds, double processorSeconds)
    {
        wall += wallSeconds;
        windowWall += wallSeconds;
        processor += processorSeconds;
    }
    void EndWindow()
    {
        worst = std::max(worst, windowWall);
        windowWall = 0.0;
    }
    void Print(const std::string& level, const char* stage) const
    {
        constexpr double kLevels = kWindows * kPerWindow;
        zelBenchPrintf("%-10s %-8s mean %8.3f ms  slowest window %8.3f ms  (processor %8.3f ms)\n", level.c_str(),
                       stage, 1e3 * wall / kLevels, 1e3 * worst / kPerWindow, 1e3 * processor / kLevels);
    }
};

// Times body into timing.
template <typename Body>
auto Timed(Timing& timing, Body&& body)
{
    const auto start = Clock::now();
    const double processor = zelBenchProcessorSeconds();
    auto result = body();
    timing.Add(std::chrono::duration<double>(Clock::now() - start).count(), zelBenchProcessorSeconds() - processor);
    return result;
}

// The baseline: every record entered or read.
class WalkReader : public CZelChunkReader
{
public:
    using CZelChunkReader::CZelChunkReader;

protected:
    EZelChunkStatus OnChunk(CZelStream& stream) override
    {
        if (stream.GetInputChunkType() == kContainerType)
            return ReadChildren();
        const ZELDWORD size = stream.GetInputChunkDataSize();
        if (m_Data.size() < size)
            m_Data.resize(size);
        if (size != 0 && stream.ReadChunkData(m_Data.data()) != size)
            return ZEL_CHUNK_TRUNCATED;
        return ZEL_CHUNK_OK;
    }

private:
    std::vector<unsigned char> m_Data;
};

bool Walk(std::vector<char>& bytes)
{
    CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    WalkReader reader(stream.GetInternalData());
    return reader.ReadAll() == ZEL_CHUNK_OK;
}

// Every stage of one level, kWindows x kPerWindow times: false when the level does not load.
bool TimeLevel(CTxCheckEnvironment& environment, const std::string& path)
{
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::vector<char> bytes;
    {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const TxLevelSource source = environment.FileSource(path);
    Timing walk, load, begin, end, release;
    for (int window = 0; window < kWindows; ++window)
    {
        for (int i = 0; i < kPerWindow; ++i)
        {
            if (!Timed(walk, [&] { return Walk(bytes); }))
            {
                std::fprintf(stderr, "%s: the records do not walk\n", path.c_str());
                return false;
            }
            std::string error;
            CTxBasicDominoSet* level = Timed(load, [&] { return source.load(error); });
            auto* set = dynamic_cast<CDominoSet*>(level);
            if (set == nullptr)
            {
                std::fprintf(stderr, "%s\n", error.empty() ? (path + ": not a level").c_str() : error.c_str());
                if (level != nullptr)
                    source.release(level);
                return false;
            }
            Timed(begin, [&] { return set->BeginSimulation(); });
            Timed(end, [&] { return set->EndSimulation(1); });
            Timed(release, [&] {
                source.release(level);
                return 0;
            });
        }
        for (Timing* timing : {&walk, &load, &begin, &end, &release})
            timing->EndWindow();
    }
    walk.Print(name, "walk");
    load.Print(name, "load");
    begin.Print(name, "begin");
    end.Print(name, "end");
    release.Print(name, "release");
    zelBenchPrintf("%-10s load, begin, end and release %8.3f ms processor a run; load %.1fx the walk\n", name.c_str(),
                   1e3 * (load.processor + begin.processor + end.processor + release.processor) /
                       (kWindows * kPerWindow),
                   load.processor / walk.processor);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    const std::string folder = stage != nullptr ? stage : ".";
    std::string stdPath;
    std::vector<std::string> levels;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--std" && i + 1 < argc)
            stdPath = argv[++i];
        else
            levels.push_back(arg);
    }
    // Without arguments: the staged standard pack and every staged puzzle.
    if (stdPath.empty())
        stdPath = folder + "/Data/std.ats";
    if (levels.empty())
        for (const char* name : kShippedPuzzles)
            if (std::filesystem::exists(folder + "/Data/" + name))
                levels.push_back(folder + "/Data/" + name);
    if (levels.empty())
    {
        std::fprintf(stderr, "usage: content_bench_level_load [--std <std.ats>] [<level.set>...]\n");
        return 2;
    }
    CTxCheckEnvironment environment;
    std::string error;
    if (!environment.LoadPhysics(folder, error) || !environment.LoadStandardSet(stdPath, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (const std::string& level : levels)
        if (!TimeLevel(environment, level))
            return 1;
    return 0;
}
