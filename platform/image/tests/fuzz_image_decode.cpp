/*
 * Fuzz entry point of the image decoders: any bytes, in every format and with detection, must
 * end in a clean result (a valid image of consistent size or an invalid one), never a crash, a
 * read past the data or an allocation over the caps.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/decode, every input also cut at every byte boundary:
 *   build/<dir>/tests/zelimage_fuzz_decode --prefixes platform/image/tests/corpus/decode
 *
 * For open-ended runs, build with clang and libFuzzer:
 *   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZEL_ONLY="Ostrane;platform/image" \
 *       -DZEL_BUILD_BENCHMARKS=OFF -DZEL_SANITIZE=fuzzer-no-link,address,undefined -DZEL_LIBFUZZER=ON
 *   cmake --build build-fuzz --target zelimage_fuzz_decode
 *   mkdir -p /tmp/image-corpus && build-fuzz/tests/zelimage_fuzz_decode \
 *       -max_len=65536 -max_total_time=3600 /tmp/image-corpus platform/image/tests/corpus/decode
 */
#include <cstdint>
#include <cstdlib>

#include "CxImage.h"

namespace
{

void Check(const CxImage& image)
{
    if (!image.IsValid())
        return;
    const std::uint64_t pixels = std::uint64_t(image.GetWidth()) * image.GetHeight();
    if (image.GetWidth() > CxImage::kMaxSide || image.GetHeight() > CxImage::kMaxSide || pixels > CxImage::kMaxPixels ||
        image.GetBits() == nullptr || image.GetBpp() != 24)
        std::abort();
    // Touch the first and last byte of each plane, so a short plane shows as an overflow.
    volatile std::uint8_t sink = image.GetBits()[0];
    sink = image.GetBits()[pixels * 3 - 1];
    if (image.AlphaIsValid())
    {
        sink = image.AlphaGetPointer()[0];
        sink = image.AlphaGetPointer()[pixels - 1];
    }
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int kFormats[] = {ZEL_IMAGE_FORMAT_UNKNOWN, ZEL_IMAGE_FORMAT_BMP, ZEL_IMAGE_FORMAT_GIF,
                                   ZEL_IMAGE_FORMAT_JPEG,    ZEL_IMAGE_FORMAT_PNG, ZEL_IMAGE_FORMAT_TIFF,
                                   ZEL_IMAGE_FORMAT_TGA,     ZEL_IMAGE_FORMAT_PCX};
    for (int format : kFormats)
    {
        CxImage image;
        image.Decode(data, size, format);
        Check(image);
    }
    return 0;
}
