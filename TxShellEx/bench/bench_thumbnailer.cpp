// The thumbnailer on a large level against the picture's own work, in the same run: a level of
// 4,096 dominoes (several MB) with a 256 × 256 JPEG preview, thumbnailed to 128 pixels (walk,
// read, decode, resample, PNG, temporary file and rename) against decoding and resampling the
// same JPEG bytes held in memory, and against that plus the PNG encoding. Prints the mean and the worst run of each, their ratio (target:
// within 1.5x) and the bytes the walk read against the file's size.
// Run it from the optimised build without sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/txshellex_bench_thumbnailer [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../tests/LevelFixture.h"
#include "TxThumbnail.h"
#include "zelBenchReport.h"

namespace
{

using namespace txfixture;

constexpr ZELDWORD kDominoes = 4096;
// Bytes of each domino's data record: with its records, about a kilobyte a domino.
constexpr std::size_t kDominoPayload = 1000;
constexpr std::uint32_t kPreviewSide = 256;
constexpr std::uint32_t kThumbnailSize = 128;

struct Timing
{
    double mean = 0.0;  // seconds
    double worst = 0.0; // the slowest run
};

template <class F>
Timing TimeRuns(int runs, F&& operation)
{
    operation(); // warm-up: page cache, first-touch allocations
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        operation();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    Timing t;
    for (double s : times)
        t.mean += s;
    t.mean /= double(times.size());
    t.worst = *std::max_element(times.begin(), times.end());
    return t;
}

// A photograph-like preview: gradients with noise, so the JPEG is of a realistic size.
CxImage MakePreview()
{
    CxImage image(kPreviewSide, kPreviewSide, 24);
    std::uint32_t seed = 12345;
    for (std::uint32_t y = 0; y < kPreviewSide; ++y)
        for (std::uint32_t x = 0; x < kPreviewSide; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            const std::uint8_t noise = std::uint8_t(seed >> 28);
            image.SetPixelColor(x, y, std::uint8_t(x + noise), std::uint8_t(y + noise), std::uint8_t((x + y) / 2));
        }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    const Bytes jpeg = Encode(MakePreview(), ZEL_IMAGE_FORMAT_JPEG);
    const Bytes level = Level(jpeg, kDominoes, kDominoPayload);

    std::string name = (std::filesystem::temp_directory_path() / "txthumbbench.XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(name.data());
    const std::string input = (folder / "big.set").string();
    const std::string output = (folder / "thumb.png").string();
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(level.data()), std::streamsize(level.size()));

    const Timing alone = TimeRuns(runs, [&] {
        CxImage image(jpeg.data(), jpeg.size(), ZEL_IMAGE_FORMAT_UNKNOWN);
        if (!TxFitThumbnail(image, kThumbnailSize))
            std::abort();
    });
    // The same plus the PNG encoding the thumbnail needs: what the walk and the file work add.
    const Timing withPng = TimeRuns(runs, [&] {
        CxImage image(jpeg.data(), jpeg.size(), ZEL_IMAGE_FORMAT_UNKNOWN);
        if (!TxFitThumbnail(image, kThumbnailSize) || Encode(image, ZEL_IMAGE_FORMAT_PNG).empty())
            std::abort();
    });
    const Timing thumbnailer = TimeRuns(runs, [&] {
        if (TxWriteThumbnail(input, output, kThumbnailSize) != TX_THUMBNAIL_OK)
            std::abort();
    });
    CTxFileReadStream stream(input);
    std::vector<std::uint8_t> bytes;
    if (TxFindPreviewImage(stream, bytes) != TX_THUMBNAIL_OK)
        std::abort();

    zelBenchPrintf("level of %u dominoes: %.2f MB, preview JPEG %u x %u: %zu bytes, %d runs\n", unsigned(kDominoes),
                   double(level.size()) / 1e6, unsigned(kPreviewSide), unsigned(kPreviewSide), jpeg.size(), runs);
    zelBenchPrintf("decode and resample alone: %.3f ms mean %.3f ms worst\n", alone.mean * 1e3, alone.worst * 1e3);
    zelBenchPrintf("decode, resample and PNG alone: %.3f ms mean %.3f ms worst\n", withPng.mean * 1e3,
                   withPng.worst * 1e3);
    zelBenchPrintf("thumbnailer to %u px: %.3f ms mean %.3f ms worst %.2fx decode and resample %.2fx with PNG\n",
                   unsigned(kThumbnailSize), thumbnailer.mean * 1e3, thumbnailer.worst * 1e3,
                   thumbnailer.mean / alone.mean, thumbnailer.mean / withPng.mean);
    zelBenchPrintf("bytes read: %llu of %zu (%.3f %% of the file, image %zu bytes)\n",
                   static_cast<unsigned long long>(stream.GetBytesRead()), level.size(),
                   100.0 * double(stream.GetBytesRead()) / double(level.size()), jpeg.size());
    std::filesystem::remove_all(folder);
    return 0;
}
