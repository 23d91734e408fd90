// The standard content pack with its machine templates, as the game uses it: loading Data/std.ats
// with flags 0xA (the templates catalogued, not read), and placing each template into an empty level
// after a fresh load (its record read on demand, then AddMachine at a matrix), against the baseline
// of walking the same file's record headers bare. Each figure is the mean over the runs with the worst run beside it.
// Run it on one core:
// taskset -c 2 build/release/bench/content_bench_std_templates [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "bench_timing.h"
#include "zelBenchReport.h"
#include "zelFileStream.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Figure;
using txbench::Time;

// Every record header of the file, nested records entered, other data skipped.
std::size_t BareWalk()
{
    CZelFileStream stream(CZelString(REBUILT_PACK), ZEL_FILESTREAM_READ);
    std::size_t records = 0;
    while (stream.ReadChunkHeader() != 0)
    {
        ++records;
        if (stream.GetInputChunkType() != ZelVarType(ZEL_CHUNK_TYPE_NESTED))
            stream.FastForward(stream.GetInputChunkDataSize());
    }
    return records;
}

// The standard load: a set without a name, catalogued and linked.
bool LoadStandard(CTxMachineTemplateSet& set)
{
    CTxFileStream stream(CZelString(REBUILT_PACK), TX_FILESTREAM_READ);
    return stream.IsValid() && set.Load(&stream, TX_SET_LOAD_LINKED | TX_SET_LOAD_CATALOG_ONLY) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A load takes about a millisecond: enough runs that the page cache and the allocator settle.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    CZelVContext* context = engine->CreateContext(nullptr);
    engine->SetContext(context);
    CTxZelVideoModule* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);

    bool ok = true;
    std::size_t records = 0;
    BareWalk(); // the file in the page cache before anything is timed
    const Figure walk = Time(runs, [&] { records = BareWalk(); });
    const Figure load = Time(runs, [&] {
        CTxMachineTemplateSet set(nullptr);
        ok = LoadStandard(set) && ok;
    });
    float matrix[16];
    MatIdentity(matrix);
    matrix[12] = 10.0f;
    struct Placing
    {
        std::string name;
        Figure figure;
        std::size_t copies = 0;
    };
    std::vector<Placing> placings;
    std::vector<std::string> names;
    {
        CTxMachineTemplateSet set(nullptr);
        ok = LoadStandard(set) && ok;
        for (const auto& entry : set.GetCataloguedTemplateOffsets())
            names.emplace_back(entry.first.GetString());
    }
    for (const std::string& name : names)
    {
        // Each run loads afresh (untimed), then reads the template and places it (timed).
        Placing placing{name, {}, 0};
        for (int r = 0; r < runs; ++r)
        {
            CTxMachineTemplateSet set(nullptr);
            ok = LoadStandard(set) && ok;
            CTxBasicDominoSet level;
            T_ZELArray<CTxWorldObject*> placed;
            const Figure once = Time(1, [&] {
                set.EnsureMachineTemplateInMemory(name.c_str());
                CTxMachineTemplate* machineTemplate = set.GetMachineTemplate(name.c_str());
                ok = machineTemplate != nullptr && ok;
                level.AddMachine(machineTemplate, matrix, &placed);
            });
            placing.figure.mean += once.mean / runs;
            placing.figure.worst = std::max(placing.figure.worst, once.worst);
            placing.copies = placed.GetSize();
        }
        placings.push_back(placing);
    }

    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
    engine->SetContext(nullptr);
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    if (!ok)
    {
        std::fprintf(stderr, "the pack could not be loaded or a template placed\n");
        return 1;
    }
    zelBenchPrintf("std.ats: %zu records, %zu templates, %d runs\n", records, placings.size(), runs);
    zelBenchPrintf("bare record walk (baseline):    mean %.5f s, worst %.5f s\n", walk.mean, walk.worst);
    zelBenchPrintf("load with flags 0xA:            mean %.5f s, worst %.5f s\n", load.mean, load.worst);
    for (const Placing& p : placings)
        zelBenchPrintf("read and place %-22s mean %.5f s, worst %.5f s (%zu copies)\n", (p.name + ":").c_str(),
                       p.figure.mean, p.figure.worst, p.copies);
    return 0;
}
