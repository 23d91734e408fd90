/*
 * Fuzz entry point of the 3DF texture reader: any bytes read as a 3DF header, and loaded as a
 * texture whose type is detected, must neither fault nor leave an image behind for 3DF data.
 *
 * Under g++ it is linked with the base library's corpus driver and run by ctest over
 * corpus/3df_reader, every input also cut at every byte boundary. For open-ended runs build
 * with clang and -DZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>

#include "zelMemoryStream.h"
#include "zelV3DF.h"
#include "zelVTestDriver.h"
#include "zelVTexture.h"
#include "zelVideoInit.h"

namespace
{

struct Harness
{
    Harness()
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
    }
    CZelVTestEngine* engine;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness harness;
    CZelMemoryStream* stream = new CZelMemoryStream(data, ZELDWORD(size), 0);
    Zel3DFHeader header;
    if (CZel3DF::ReadHeader(stream, header) && header.levelCount < 1)
        std::abort();
    stream->Rewind();
    const bool is3DF = CZelVideoEngine::DetectMaterialType(stream) == zelVideoNamespace::ZEL_MATERIAL_3DF;
    CZelVTexture* texture = harness.engine->Internal_CreateTexture();
    texture->Load(zelVideoNamespace::ZEL_MATERIAL_DETECT, stream, 0);
    if (is3DF && texture->GetImage() != nullptr)
        std::abort();
    texture->Release();
    stream->Release();
    return 0;
}
