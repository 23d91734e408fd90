// Benchmark of copying a group into a level against loading the same objects from a level file,
// in the same run:
//   copy   CopyGroupToDominoSet of a group of 2,000 dominoes and 100 plain objects (each with its
//          part of the source level's model) into a level that holds 2,000 dominoes already: names
//          made unique, parts appended, dominoes written into the shared model, one repartition;
//   load   TumbleMgr_Load of a level file holding the same 2,000 dominoes and 100 objects on the
//          same model (the baseline: the other way the same objects enter a level).
// The target level is made before each copy window and destroyed after it, outside the timing;
// likewise the file stream of each load. Each is timed in 10 windows; the mean and the slowest
// window are printed, the mean processor time beside them.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_group_copy
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
#include "TxWorldObjectIterator.h"
#include "level_file_fixture.h"
#include "zelBenchReport.h"

namespace
{

constexpr int kDominoes = 2000;
constexpr int kObjects = 100;
constexpr int kPerRow = 50;
constexpr int kWindows = txbench::kWindows;

struct Timing
{
    double mean = 0;  // ms per run, wall time
    double worst = 0; // ms in the slowest window
    double cpu = 0;   // ms per run, processor time
};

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
    zelBenchPrintf("%-6s mean %9.2f ms  worst window %9.2f  (processor %9.2f)\n", name, t.mean, t.worst, t.cpu);
}

// A level of count dominoes in rows of 50, lifted by y.
CTxBasicDominoSet* DominoLevel(LoadFunction load, int count, float y)
{
    auto* level = static_cast<CTxBasicDominoSet*>(load(nullptr, 0, nullptr, 0));
    std::vector<float> matrices(std::size_t(count) * 16);
    for (int n = 0; n < count; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = float(n % kPerRow) * 4.0f;
        m[13] = y;
        m[14] = float(n / kPerRow) * 8.0f;
    }
    level->AddDominoes(ZELDWORD(count), matrices.data(), nullptr, 0);
    level->SetCanRepartitionDominoModel(1);
    return level;
}

// The source: 2,000 dominoes and 100 boxes, each box its own part of the level's model.
CTxBasicDominoSet* SourceLevel(LoadFunction load, HeadlessVideo& headless)
{
    CTxBasicDominoSet* level = DominoLevel(load, kDominoes, 1.0f);
    level->SetName("Source");
    for (int i = 0; i < kObjects; ++i)
    {
        const float x = float(i % 10) * 5.0f;
        const float z = float(i / 10) * 5.0f;
        TXVtx3 corners[4] = {{{x, 2, z}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                             {{x + 1, 2, z}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                             {{x, 2, z + 1}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                             {{x + 1, 2, z + 1}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
        unsigned short quad[6] = {0, 1, 2, 1, 3, 2};
        const std::string name = "Box" + std::to_string(i + 1);
        headless.video->gfxAttachPolygonToModel(level->GetModel(), TXPOLY_TRIANGLES, 4, corners, 6, quad, name.c_str(),
                                                nullptr);
        auto* box = new CTxWorldObject();
        box->SetName(name.c_str());
        level->AddWorldObject(box, 0);
        box->SetModel(level->GetModel(), 0);
        box->CalculateBounds();
        box->Release();
    }
    return level;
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
        CTxBasicDominoSet* source = SourceLevel(load, headless);
        auto* group = new CTxWorldObjectGroup();
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* o = source->GetFirstObject(0xFFFFFFFFu, iterator); o != nullptr;
             o = source->GetNextObject(iterator))
            group->CTxGroup::AddElement(o);

        CTxMemoryStream stream(0);
        TxSaveDominoSet(source, &stream);
        const auto* bytes = static_cast<const std::uint8_t*>(stream.GetBasePointer());
        const std::string path =
            (std::filesystem::temp_directory_path() / ("tumblemgr_bench_copy_" + std::to_string(getpid()) + ".set"))
                .string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes), std::streamsize(stream.GetTotalBytesProcessed()));
        zelBenchPrintf("group of %u objects (%d dominoes, %d boxes) into a level of %d dominoes; file of %u bytes\n",
                       group->GetSize(), kDominoes, kObjects, kDominoes, stream.GetTotalBytesProcessed());

        CTxBasicDominoSet* target = nullptr;
        const Timing copy = Time([&] { target = DominoLevel(load, kDominoes, 0.0f); },
                                 [&] { target->CopyGroupToDominoSet(group, nullptr, 1, nullptr); },
                                 [&]
                                 {
                                     if (target->GetAllDominoCount() != ZELDWORD(2 * kDominoes))
                                         status = 1;
                                     TumbleMgr_DestroyObject(target);
                                 });

        CTxBasicDominoSet* loaded = nullptr;
        CTxFileStream* file = nullptr;
        const Timing read =
            Time([&] { file = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ); },
                 [&] { loaded = static_cast<CTxBasicDominoSet*>(load(file, file->GetTotalStreamSize(), nullptr, 0)); },
                 [&]
                 {
                     if (loaded == nullptr || loaded->GetAllDominoCount() != ZELDWORD(kDominoes))
                         status = 1;
                     if (loaded != nullptr)
                         TumbleMgr_DestroyObject(loaded);
                     file->Release();
                 });

        Print("copy", copy);
        Print("load", read);
        zelBenchPrintf("ratio copy/load %.2fx, processor %.2fx\n", copy.mean / read.mean, copy.cpu / read.cpu);
        if (status != 0)
            zelBenchPrintf("a copy or load did not hold every domino:\n%s", console.Dump().c_str());
        std::filesystem::remove(path);
        group->Clear(0);
        group->Release();
        TumbleMgr_DestroyObject(source);
    }
    TumbleMgr_RemoveConsole(console.Get());
    TumbleMgr_Destroy();
    return status;
}
