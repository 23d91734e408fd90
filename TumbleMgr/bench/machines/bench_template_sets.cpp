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

#include "TxMachine.h"
#include "TxStream.h"

namespace
{

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWindows = 10;
constexpr int kTemplates = 1000;
constexpr int kMaterials = 500;
constexpr int kClips = 200;
constexpr std::size_t kImageBytes = 64 * 1024; // a 128 x 128 image of 32 bits
constexpr std::size_t kModelBytes = 6 * 1024;
constexpr std::size_t kClipBytes = 60 * 1024;

void PutLE32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes Record(std::uint32_t tag, const std::string& name, std::uint8_t type, const Bytes& data = {})
{
    Bytes out;
    PutLE32(out, static_cast<std::uint32_t>(10 + name.size() + data.size()));
    PutLE32(out, tag);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.push_back(type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

Bytes Guid(int n)
{
    Bytes out(16, 0);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(n >> (8 * i));
    out[15] = 0x5A;
    return out;
}

Bytes MakeSet()
{
    Bytes children;
    for (const char* category : {"Ramps", "Levers", "Wheels"})
        Append(children, Record(TX_CHUNK_PACK_TEMPLATE_CATEGORY, category, 0));
    Append(children, Record(TX_CHUNK_PACK_MATERIAL_CATEGORY, "Stone", 0));
    Append(children, Record(TX_CHUNK_PACK_SOUNDCLIP_CATEGORY, "Bangs", 0));
    const Bytes image(kImageBytes, 0x7F);
    for (int m = 0; m < kMaterials; ++m)
    {
        Bytes data = Record(0xC0000122u, "", 3, Bytes{128, 0, 0, 0});
        Append(data, Record(0xC0000123u, "", 3, Bytes{128, 0, 0, 0}));
        Append(data, Record(0xC0000127u, "", 1, image));
        Append(data, Record(TX_CHUNK_PACK_GUID, "", 13, Guid(m)));
        Append(data, Record(TX_CHUNK_PACK_CATEGORY, "Stone", 0));
        Append(children, Record(TX_CHUNK_PACK_MATERIAL, "Material" + std::to_string(m), 7, data));
    }
    const Bytes model(kModelBytes, 0x11);
    for (int t = 0; t < kTemplates; ++t)
    {
        Bytes part = Record(TX_CHUNK_PACK_MODEL_MATERIAL, "", 13, Guid(t % kMaterials));
        Append(part, Record(0xC0000118u, "", 1, model));
        Bytes data = Record(TX_CHUNK_PACK_CATEGORY, "Ramps", 0);
        Append(data, Record(0x80000200u, "model", 7, Record(TX_CHUNK_PACK_MODEL_PART, "part", 7, part)));
        Append(children, Record(TX_CHUNK_PACK_TEMPLATE, "Template" + std::to_string(t), 7, data));
    }
    const Bytes sound(kClipBytes, 0x22);
    for (int c = 0; c < kClips; ++c)
    {
        Bytes data = Record(TX_CHUNK_PACK_CATEGORY, "Bangs", 0);
        Append(data, Record(0xC0000301u, "", 3, Bytes{3, 0, 0, 0}));
        Append(data, Record(0xC0000302u, "", 1, sound));
        Append(children, Record(TX_CHUNK_PACK_SOUNDCLIP, "Clip" + std::to_string(c), 7, data));
    }
    return Record(TX_CHUNK_PACK_TEMPLATE_SET, "Set", 7, children);
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Summary
{
    double mean = 0, worst = 0, cpuMean = 0;
};

template <class F> Summary Time(F&& run)
{
    Summary s;
    run(); // warms the page cache and the code
    for (int w = 0; w < kWindows; ++w)
    {
        const double cpu = CpuSeconds();
        const auto start = Clock::now();
        run();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        s.mean += seconds / kWindows;
        s.cpuMean += (CpuSeconds() - cpu) / kWindows;
        if (seconds > s.worst)
            s.worst = seconds;
    }
    return s;
}

} // namespace

int main()
{
    const Bytes set = MakeSet();
    const std::string path = "/tmp/tumblemgr_bench_template_sets_" + std::to_string(getpid()) + ".bin";
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(set.data(), 1, set.size(), out) != set.size())
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(out);
    }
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
