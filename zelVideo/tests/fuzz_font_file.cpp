/*
 * Fuzz entry point of the font file reader: any bytes must read into a font without leaving an
 * array or a record, and whatever font comes out must bind and free cleanly.
 *
 * Each input is read twice: as it is, and with the root's size field set to the input's length,
 * so that an input cut short still has a root that fits and its records are reached up to the
 * cut. (A whole glyph sheet is larger than a fuzz input; a sheet record of any other size is
 * passed over, which the corpus covers.)
 *
 * Under g++ it is linked with the base library's corpus driver and run by ctest over
 * corpus/font_file, every input also cut at every byte boundary. For open-ended runs build with
 * clang and -DZEL_LIBFUZZER=ON (see Ostrane/tests/fuzz_chunk_reader.cpp).
 */
#include <cstdint>
#include <vector>

#include "zelChunk.h"
#include "zelMemoryStream.h"
#include "zelVFont.h"
#include "fuzz_model_support.h"

namespace
{

void ReadAndWalk(CZelVTestEngine* engine, const void* data, std::size_t size)
{
    CZelVFont* font = engine->CreateFontA();
    if (font == nullptr)
        return;
    CZelMemoryStream* stream = new CZelMemoryStream(data, ZELDWORD(size), 0);
    font->Load(zelVideoNamespace::ZEL_FONT_DEFAULT, stream, long(size), 0);
    stream->Release();
    // A font that kept a sheet hands its material to the device like any other.
    engine->BindPending();
    font->Release();
    engine->BindPending();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ZelFuzzVideoEngine harness;
    ReadAndWalk(harness.engine, data, size);
    if (size >= 10)
    {
        std::vector<std::uint8_t> fitted(data, data + size);
        zelStoreLE32(fitted.data(), ZELDWORD(size));
        ReadAndWalk(harness.engine, fitted.data(), fitted.size());
    }
    return 0;
}
