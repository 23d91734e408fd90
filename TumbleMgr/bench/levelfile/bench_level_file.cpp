// Benchmark of the level file's load against reading the same bytes, in the same run:
//   load        TumbleMgr_Load of a level file of 4,096 dominoes standing in rows on a floor
//               model, a row a group, from the file to a ready level (ms per load);
//   background  the same load on the core's worker thread, timed until the load-result record
//               has arrived and the wait for the worker has returned;
//   read stage  the core load stage alone (TxReadLevelChunks over the root's children into a new
//               level); "rest" is load minus read stage (collision, model objects, groups,
//               repartitioning, status lists, circuit paths);
//   walk        every record of the same file walked with the base library's CZelChunkReader,
//               containers entered and every other record's data read (the baseline).
// Targets: a load under 1 s, and at most 5x the walk. Each is timed in 10 windows; the mean and
// the slowest window are printed, the mean processor time beside them.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_level_file
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../TxBenchWindows.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxLevelFile.h"
#include "TxMatrix.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"
#include "level_file_fixture.h"
#include "zelBenchReport.h"
#include "zelChunkReader.h"

namespace
{

constexpr int kDominoes = 4096;
constexpr int kPerRow = 64;
constexpr int kWindows = txbench::kWindows;

using LoadFunction = CTxObject* (*)(CTxStream*, ZELDWORD, void*, ZELDWORD);

struct Timing
{
    double mean = 0;  // ms per run, wall time
    double worst = 0; // ms in the slowest window
    double cpu = 0;   // ms per run, processor time
};

// Times kWindows runs of body; prepare and finish run around each, outside the timing.
Timing Time(const std::function<void()>& prepare, const std::function<void()>& body,
            const std::function<void()>& finish)
{
    using Clock = std::chrono::steady_clock;
    Timing timing;
    for (int w = 0; w < kWindows; ++w)
    {
        prepare();
        const auto start = Clock::now();
        const double cpuStart = txbench::CpuSeconds();
        body();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        timing.cpu += (txbench::CpuSeconds() - cpuStart) * 1e3 / kWindows;
        finish();
        timing.mean += ms / kWindows;
        timing.worst = std::max(timing.worst, ms);
    }
    return timing;
}

void Print(const char* name, const Timing& t)
{
    zelBenchPrintf("%-12s mean %9.2f ms  worst window %9.2f  (processor %9.2f)\n", name, t.mean, t.worst, t.cpu);
}

// The baseline: every record entered or read.
class WalkReader : public CZelChunkReader
{
public:
    using CZelChunkReader::CZelChunkReader;
    std::uint64_t bytes = 0;

protected:
    EZelChunkStatus OnChunk(CZelStream& stream) override
    {
        if (stream.GetInputChunkType() == 7)
            return ReadChildren();
        const ZELDWORD size = stream.GetInputChunkDataSize();
        if (m_Data.size() < size)
            m_Data.resize(size);
        if (size != 0 && stream.ReadChunkData(m_Data.data()) != size)
            return ZEL_CHUNK_TRUNCATED;
        bytes += size;
        return ZEL_CHUNK_OK;
    }

private:
    std::vector<unsigned char> m_Data;
};

// The level: a floor under 64 rows of 64 dominoes, each row a group.
std::vector<std::uint8_t> BuildLevel(LoadFunction load, HeadlessVideo& headless)
{
    auto* level = static_cast<CTxBasicDominoSet*>(load(nullptr, 0, nullptr, 0));
    level->SetName("Rows");
    TXVtx3 corners[4] = {{{-10, 0, -10}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{300, 0, -10}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{-10, 0, 600}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{300, 0, 600}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
    unsigned short quad[6] = {0, 1, 2, 1, 3, 2};
    headless.video->gfxAttachPolygonToModel(level->GetModel(), TXPOLY_TRIANGLES, 4, corners, 6, quad, "Floor", nullptr);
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
    {
        dominoes[i]->SetGroup(level->GetGroup(long(i / kPerRow) + 1), 1);
        if (i % kPerRow != 0)
            dominoes[i]->AddToppleNeighbor(long(i)); // the one before it in the row
    }
    CTxMemoryStream stream(0);
    TxSaveDominoSet(level, &stream);
    const auto* bytes = static_cast<const std::uint8_t*>(stream.GetBasePointer());
    std::vector<std::uint8_t> out(bytes, bytes + stream.GetTotalBytesProcessed());
    TumbleMgr_DestroyObject(level);
    return out;
}

} // namespace

int main()
{
    TumbleMgr_Init();
    LevelConsole console;
    TumbleMgr_AddConsole(console.Get());
    const LoadFunction load = FindLoad();
    if (load == nullptr)
        return 1;
    int status = 0;
    {
        HeadlessVideo headless;
        const std::vector<std::uint8_t> bytes = BuildLevel(load, headless);
        const std::string path =
            (std::filesystem::temp_directory_path() / ("tumblemgr_bench_" + std::to_string(getpid()) + ".set"))
                .string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        zelBenchPrintf("level file of %d dominoes in %d groups on a floor: %zu bytes\n", kDominoes, kDominoes / kPerRow,
                       bytes.size());

        CTxBasicDominoSet* loaded = nullptr;
        CTxFileStream* file = nullptr;
        const auto open = [&] { file = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ); };
        const auto close = [&]
        {
            if (loaded != nullptr && loaded->GetAllDominoCount() != ZELDWORD(kDominoes))
                status = 1;
            if (loaded != nullptr)
                TumbleMgr_DestroyObject(loaded);
            else if (status == 0)
            {
                // The first failure shows why.
                zelBenchPrintf("load failed:\n%s", console.Dump().c_str());
                status = 1;
            }
            loaded = nullptr;
            file->Release();
        };
        const Timing full = Time(
            open, [&] { loaded = static_cast<CTxBasicDominoSet*>(load(file, file->GetTotalStreamSize(), nullptr, 0)); },
            close);

        const Timing background = Time(
            [&]
            {
                open();
                console.Clear();
            },
            [&]
            {
                load(file, file->GetTotalStreamSize(), nullptr, TX_LOAD_IN_BACKGROUND);
                TumbleMgr_WaitForAsyncOp(60.0f);
                const auto results = console.Records(TX_CHUNK_LOAD_RESULT);
                std::uint64_t address = 0;
                if (results.size() == 1 && results[0].data.size() == sizeof(address))
                    std::memcpy(&address, results[0].data.data(), sizeof(address));
                loaded = reinterpret_cast<CTxBasicDominoSet*>(static_cast<std::uintptr_t>(address));
            },
            close);

        // The core load stage alone: the root's header by hand, then its children.
        const Timing read = Time(
            [&]
            {
                open();
                loaded = TumbleMgr_CreateDominoSet();
                loaded->SetDefaultProperties();
                file->ReadChunkHeader();
            },
            [&]
            {
                TxReadLevelChunks(loaded, file, file->GetTotalStreamSize(), nullptr);
                loaded->FreeLoadDominoTable();
            },
            close);

        std::uint64_t walked = 0;
        const Timing walk = Time(
            open,
            [&]
            {
                WalkReader reader(file->GetInternalData());
                if (reader.ReadAll() != ZEL_CHUNK_OK)
                    status = 1;
                walked = reader.bytes;
            },
            [&] { file->Release(); });

        Print("load", full);
        Print("background", background);
        Print("read stage", read);
        zelBenchPrintf("%-12s mean %9.2f ms\n", "rest", full.mean - read.mean);
        Print("walk", walk);
        zelBenchPrintf("walk read %llu data bytes\n", static_cast<unsigned long long>(walked));
        zelBenchPrintf("load %.2f ms (aim < 1000); ratio load/walk %.2fx, processor %.2fx (aim <= 5)\n", full.mean,
                       full.mean / walk.mean, full.cpu / walk.cpu);
        std::filesystem::remove(path);
    }
    TumbleMgr_RemoveConsole(console.Get());
    TumbleMgr_Destroy();
    return status;
}
