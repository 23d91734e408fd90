// Texture loading against bare libpng, in the same run: a 1024 × 1024 PNG at 24 and 32 bits
// through CZelVTexture::Load and through LoadZelMaterial of a material file holding it, and a
// 1000 × 1000 PNG that Load also resamples to 1024 × 1024, reported apart. Prints MB/s of
// decoded pixels (mean and worst run) and the ratio of the mean times to libpng's.
// Run it from the optimised build without sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/zelvideo_bench_texture [runs]
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CxImage.h"
#include "bench_timing.h"
#include "zelChunkSet.h"
#include "zelFileStream.h"
#include "zelMemoryStream.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{

// Smooth gradients with noise: compresses like a real texture, not like a flat colour.
CxImage MakePicture(std::uint32_t side, bool alpha)
{
    CxImage image(side, side, alpha ? 32 : 24);
    std::uint32_t seed = 12345;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            const std::uint8_t noise = static_cast<std::uint8_t>(seed >> 28);
            image.SetPixelColor(
                x, y, static_cast<std::uint8_t>(x / 4 + noise), static_cast<std::uint8_t>(y / 4 + noise),
                static_cast<std::uint8_t>((x + y) / 8 + noise), static_cast<std::uint8_t>(255 - noise * 8));
        }
    return image;
}

std::vector<std::uint8_t> EncodePng(const CxImage& image)
{
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    image.Encode(bytes, size, ZEL_IMAGE_FORMAT_PNG);
    std::vector<std::uint8_t> out(bytes, bytes + size);
    CxImage::FreeMemory(bytes);
    return out;
}

// Decodes into a new buffer each time, as a loader does (uninitialised: libpng writes it all).
std::size_t DecodeWithLibpng(const std::vector<std::uint8_t>& png, bool alpha)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        std::abort();
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const std::size_t size = PNG_IMAGE_SIZE(image);
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
    if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr))
        std::abort();
    return pixels[size - 1];
}

void Report(const char* what, double megabytes, const Timing& t, const Timing& baseline)
{
    zelBenchPrintf("%-44s %8.1f MB/s mean %8.1f MB/s worst   %.2fx libpng\n", what, megabytes / t.mean,
                   megabytes / t.worst, t.mean / baseline.mean);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    const std::filesystem::path folder = std::filesystem::temp_directory_path();

    struct Case
    {
        std::uint32_t side;
        bool alpha;
    };
    for (const Case& c : {Case{1024, false}, Case{1024, true}, Case{1000, false}})
    {
        const std::vector<std::uint8_t> png = EncodePng(MakePicture(c.side, c.alpha));
        const double megabytes = double(c.side) * c.side * (c.alpha ? 4 : 3) / 1e6;
        std::size_t sink = 0;
        const Timing libpng = TimeRuns(runs, [&] { sink += DecodeWithLibpng(png, c.alpha); });
        zelBenchPrintf("%u x %u, %d-bit, PNG of %zu bytes (%zu):\n", c.side, c.side, c.alpha ? 32 : 24, png.size(),
                       sink % 10);
        Report("  libpng alone", megabytes, libpng, libpng);

        const Timing load = TimeRuns(runs, [&] {
            CZelVTexture* texture = engine->Internal_CreateTexture();
            CZelMemoryStream* stream = new CZelMemoryStream(png.data(), ZELDWORD(png.size()), 0);
            texture->Load(zelVideoNamespace::ZEL_MATERIAL_PNG, stream, 0);
            stream->Release();
            texture->Release();
        });
        Report(c.side == 1024 ? "  texture Load" : "  texture Load, resampled to 1024 x 1024", megabytes, load, libpng);
        if (c.side != 1024)
            continue;

        // A material file holding the same PNG as its layer 0.
        CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
        CZelMemoryStream* source = new CZelMemoryStream(png.data(), ZELDWORD(png.size()), 0);
        material->Load(zelVideoNamespace::ZEL_MATERIAL_PNG, source, 0, 0, 0);
        source->Release();
        material->SetName("bench");
        CZelChunkSet* set = material->Save(1);
        const std::string file = (folder / "zelvideo_bench_material.bin").string();
        {
            CZelFileStream* out = new CZelFileStream(CZelString(file.c_str()), ZEL_FILESTREAM_CREATE);
            out->WriteChunk(set);
            out->Release();
        }
        delete set;
        const Timing fromFile = TimeRuns(runs, [&] {
            CZelFileStream* in = new CZelFileStream(CZelString(file.c_str()), ZEL_FILESTREAM_READ);
            CZelVMaterial* loaded = engine->CreateMaterial(nullptr, nullptr, nullptr);
            loaded->LoadZelMaterial(in, long(in->GetTotalStreamSize()));
            loaded->Release();
            in->Release();
        });
        Report("  LoadZelMaterial of a file holding it", megabytes, fromFile, libpng);
        std::filesystem::remove(file);
        material->Release();
    }
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
