// Benchmark of the content pack's catalogue walk: a 50 MB template set (1,000 templates, 500
// materials each with an image, 200 sound clips, inside one set record) is catalogued from its file
// (CatalogChunks over a file stream), against reading the same file's bytes once in 1 MB blocks.
// Aim: within 2x. Both run 10 windows over a warm page cache; the mean and the slowest window are
// printed, and beside them the mean in processor time, which a busy machine does not inflate.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_content
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../content/bench_big_set.h"
#include "TxContentPack.h"
#include "TxStream.h"

int main()
{
    const Bytes set = MakeSet();
    const std::string path = WriteScratchSet(set, "tumblemgr_bench_content");
    if (path.empty())
        return 1;
    std::printf("content pack catalogue: %.1f MB set, %d templates, %d materials, %d clips\n", double(set.size()) / 1e6,
                kTemplates, kMaterials, kClips);

    std::size_t indexed = 0;
    const Summary catalogue = Time(
        [&]
        {
            CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
            CTxContentPack pack(TX_CONTENTPACK_CATALOG);
            pack.CatalogChunks(&stream, stream.GetTotalStreamSize(), 0);
            T_ZELArray<CZelString*> names;
            pack.GetMachineTemplatesByCategory(CZelString("Ramps"), names);
            indexed = names.GetSize();
            for (ZELDWORD i = 0; i < names.GetSize(); ++i)
                delete names[i];
        });
    // The walk alone, over the bytes in memory: what the file adds is the rest.
    const Summary walk = Time(
        [&]
        {
            CTxMemoryStream stream(set.data(), ZELDWORD(set.size()), 0);
            CTxContentPack pack(TX_CONTENTPACK_CATALOG);
            pack.CatalogChunks(&stream, ZELDWORD(set.size()), 0);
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
    std::printf("  catalogue   mean %8.3f ms  worst %8.3f ms  cpu mean %8.3f ms\n", catalogue.mean * 1e3,
                catalogue.worst * 1e3, catalogue.cpuMean * 1e3);
    std::printf("  (in memory  mean %8.3f ms  worst %8.3f ms  cpu mean %8.3f ms)\n", walk.mean * 1e3, walk.worst * 1e3,
                walk.cpuMean * 1e3);
    std::printf("  read bytes  mean %8.3f ms  worst %8.3f ms  cpu mean %8.3f ms  (checksum %u)\n", baseline.mean * 1e3,
                baseline.worst * 1e3, baseline.cpuMean * 1e3, checksum & 1);
    std::printf("  ratio       %.2fx (aim: within 2x)\n", catalogue.mean / baseline.mean);
    return 0;
}
