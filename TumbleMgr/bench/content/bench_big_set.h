// What the two catalogue benchmarks share: a 50 MB machine-template set built in memory (1,000
// templates, 500 materials each with an image, 200 sound clips, inside one set record), written
// to a scratch file, and the timing of a run over 10 windows after one warming run (mean, slowest
// window, mean processor time).
#pragma once

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TxContentPack.h"

namespace
{

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWindows = 10;
constexpr int kTemplates = 1000;
constexpr int kMaterials = 500;
constexpr int kClips = 200;
// 128 * 128 * 4 = 65,536 bytes. Over 500 materials that is about 32.8 MB, to which 1,000 models
// add 6.1 MB and 200 clips 12.3 MB: some 51 MB in all, so changing a count or size here moves the
// set away from its stated 50 MB.
constexpr std::size_t kImageBytes = 64 * 1024; // a 128 x 128 image of 32 bits
constexpr std::size_t kModelBytes = 6 * 1024;
constexpr std::size_t kClipBytes = 60 * 1024;

// Shifting out the low byte first fixes the order whatever the host's own: 14 becomes 0E 00 00 00.
void PutLE32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes Record(std::uint32_t tag, const std::string& name, std::uint8_t type, const Bytes& data = {})
{
    Bytes out;
    // The length counts the whole record, itself included: 4 bytes of length, 4 of tag, the name's
    // closing zero and the type byte make the 10. An empty name with 4 bytes of data gives 14.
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

// The same number gives the same id, which is how a template's part names its material without a
// lookup.
Bytes Guid(int n)
{
    Bytes out(16, 0);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(n >> (8 * i));
    out[15] = 0x5A;
    return out;
}

// Built from the inside out, since a record's length is written ahead of its data and so the data
// must be complete first. Type 7 goes to the records whose data is itself a run of records.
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
        // The remainder keeps the id within the materials written above: templates 0 and 500 both
        // use material 0, so each material serves two templates.
        Bytes part = Record(TX_CHUNK_PACK_MODEL_MATERIAL, "", 13, Guid(t % kMaterials));
        Append(part, Record(0xC0000118u, "", 1, model));
        // Every template goes under Ramps; the catalogue benchmark counts that category and fails
        // unless it finds kTemplates names.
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

// All three are in seconds per run; callers scale them for printing.
struct Summary
{
    double mean = 0, worst = 0, cpuMean = 0;
};

// Calls run 11 times in all, so its body must stand repeating and leave nothing behind that
// changes the next run.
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
        // Each window adds its tenth, so the sum is already the mean when the loop ends.
        s.mean += seconds / kWindows;
        s.cpuMean += (CpuSeconds() - cpu) / kWindows;
        if (seconds > s.worst)
            s.worst = seconds;
    }
    return s;
}

} // namespace

namespace
{

// Writes the set to a scratch file named after the stem and the process; empty when it cannot.
std::string WriteScratchSet(const Bytes& set, const char* stem)
{
    // The process number keeps benchmarks running at once off each other's file. The caller
    // removes the file when done.
    const std::string path = std::string("/tmp/") + stem + "_" + std::to_string(getpid()) + ".bin";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // With items of one byte, fwrite returns the bytes accepted, so a short write counts as a
    // failure.
    const bool written = out != nullptr && std::fwrite(set.data(), 1, set.size(), out) == set.size();
    if (out != nullptr)
        std::fclose(out);
    if (!written)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return std::string();
    }
    return path;
}

} // namespace
