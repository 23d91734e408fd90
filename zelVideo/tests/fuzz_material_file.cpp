/*
 * Fuzz entry point of the material file reader (LoadZelMaterial): any bytes must read into a
 * material without leaving an array or a record, and whatever material comes out must save
 * (once bound, as the game saves it) and read back from its own bytes.
 *
 * Each input is read twice: as it is, and with the root's size field set to the input's length,
 * so that an input cut short still has a root that fits and its records are reached up to the
 * cut.
 *
 * Under g++ it is linked with the base library's corpus driver and run by ctest over
 * corpus/material_file, every input also cut at every byte boundary. For open-ended runs build
 * with clang and -DZEL_LIBFUZZER=ON (see Ostrane/tests/fuzz_chunk_reader.cpp).
 */
#include <cstdint>
#include <vector>

#include "zelChunkSet.h"
#include "zelMemoryStream.h"
#include "zelVMaterial.h"
#include "fuzz_model_support.h"

namespace
{

CZelVMaterial* Read(CZelVideoEngine* engine, const void* data, std::size_t size)
{
    CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
    CZelMemoryStream* stream = new CZelMemoryStream(data, ZELDWORD(size), 0);
    material->LoadZelMaterial(stream, long(size));
    stream->Release();
    return material;
}

void ReadSaveAndReadBack(CZelVTestEngine* engine, const void* data, std::size_t size)
{
    CZelVMaterial* material = Read(engine, data, size);
    engine->BindPending();
    for (int withAlpha : {0, 1})
    {
        CZelChunkSet* saved = material->Save(withAlpha);
        if (saved == nullptr)
            continue;
        CZelVMaterial* again = Read(engine, saved->GetRawChunk(), saved->GetTotalSize());
        delete saved;
        again->Release();
    }
    material->Release();
    engine->BindPending();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ZelFuzzVideoEngine harness;
    ReadSaveAndReadBack(harness.engine, data, size);
    if (size >= 10)
    {
        std::vector<std::uint8_t> fitted(data, data + size);
        zelStoreLE32(fitted.data(), ZELDWORD(size));
        ReadSaveAndReadBack(harness.engine, fitted.data(), fitted.size());
    }
    return 0;
}
