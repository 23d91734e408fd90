// Benchmark of loading a machine-template set catalogue-only, as start-up and the editor do with
// big sets: a 50 MB set (1,000 templates, 500 materials each with an image, 200 sound clips, in
// one set record) is loaded from its file with load flag 8 (CTxMachineTemplateSet::Load over a
// file stream: the set's notice, attributes, source file and size, and the catalogue walk),
// against reading the same file's bytes once in 1 MB blocks with fread in the same run. Aim:
// within 1.5x. Both run 10 windows over a warm page cache; the mean and the slowest window are
// printed, and beside them the mean in processor time, which a busy machine does not inflate.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_template_sets
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../content/bench_big_set.h"
#include "TxMachine.h"
#include "TxStream.h"

int main()
{
    const Bytes set = MakeSet();
    const std::string path = WriteScratchSet(set, "tumblemgr_bench_template_sets");
    if (path.empty())
        return 1;
    std::printf("template set catalogue-only load: %.1f MB set, %d templates, %d materials, %d clips\n",
                double(set.size()) / 1e6, kTemplates, kMaterials, kClips);

    std::size_t indexed = 0;
    const Summary catalogue = Time(
        [&]
        {
            auto* stream = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ);
            CTxMachineTemplateSet templates("");
            templates.Load(stream, TX_SET_LOAD_CATALOG_ONLY);
            stream->Release();
            indexed = templates.GetCataloguedTemplateOffsets().size();
        });
    unsigned checksum = 0;
    const Summary baseline = Time(
        [&]
        {
            std::FILE* in = std::fopen(path.c_str(), "rb");
            std::vector<unsigned char> block(1 << 20);
            std::size_t got = 0;
            while (in != nullptr && (got = std::fread(block.data(), 1, block.size(), in)) > 0)
                checksum += block[got - 1];
            if (in != nullptr)
                std::fclose(in);
        });
    std::remove(path.c_str());
    if (indexed != std::size_t(kTemplates))
    {
        std::fprintf(stderr, "catalogue indexed %zu templates of %d\n", indexed, kTemplates);
        return 1;
    }
    std::printf("  set load    mean %8.3f ms  worst %8.3f ms  cpu mean %8.3f ms\n", catalogue.mean * 1e3,
                catalogue.worst * 1e3, catalogue.cpuMean * 1e3);
    std::printf("  read bytes  mean %8.3f ms  worst %8.3f ms  cpu mean %8.3f ms  (checksum %u)\n", baseline.mean * 1e3,
                baseline.worst * 1e3, baseline.cpuMean * 1e3, checksum & 1);
    std::printf("  ratio       %.2fx (aim: within 1.5x)\n", catalogue.mean / baseline.mean);
    return 0;
}
