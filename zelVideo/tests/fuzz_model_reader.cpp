/*
 * Fuzz entry point of the model reader: any bytes read as a model file (type 5) from a memory
 * stream must load without leaving an array, and whatever model comes out must survive the
 * operations that walk it: rebuilding its heap vertices, a transform, its checksum, and a save
 * whose bytes read back.
 *
 * Each input is read twice: as it is, and with the root's size field set to the input's length,
 * so that an input cut short still has a root that fits and its records are reached up to the
 * cut.
 *
 * Under g++ it is linked with the base library's corpus driver and run by ctest over
 * corpus/model_reader, every input also cut at every byte boundary. For open-ended runs build
 * with clang and -DZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "zelMemoryStream.h"
#include "zelVModel.h"
#include "fuzz_model_support.h"

namespace
{

void ReadOnce(CZelVideoEngine* engine, const std::uint8_t* data, std::size_t size)
{
    CZelMemoryStream* stream = new CZelMemoryStream(data, ZELDWORD(size), 0);
    CZelVModel* model =
        new CZelVModel(engine, zelVideoNamespace::ZEL_MODEL_ZEL, stream, static_cast<unsigned long>(size));
    stream->Release();

    zelFuzzTransformAndResave(engine, model);
    model->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ZelFuzzVideoEngine harness;
    ReadOnce(harness.engine, data, size);
    if (size >= 10)
    {
        std::vector<std::uint8_t> fitted(data, data + size);
        zelStoreLE32(fitted.data(), ZELDWORD(size));
        ReadOnce(harness.engine, fitted.data(), fitted.size());
    }
    return 0;
}
