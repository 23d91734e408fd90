/*
 * Fuzz entry point of the 3DS reader: any bytes read as a 3DS model (type 4) from a memory
 * stream must load without faults or leaks, and whatever model comes out must survive the
 * operations that walk it: an animation frame, a transform, its bounds and checksum, and a save
 * in the model format that reads back.
 *
 * Each input is read twice: as it is, and with the main chunk's length set to the input's
 * length, so that an input cut short still has a main chunk that fits.
 *
 * Under g++ it is linked with the base library's corpus driver and run by ctest over
 * corpus/3ds_reader, every input also cut at every byte boundary (make_corpus_3ds.cpp writes
 * the seeds). For open-ended runs build with clang and -DZEL_LIBFUZZER=ON.
 */
#include <cstdint>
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
        new CZelVModel(engine, zelVideoNamespace::ZEL_MODEL_3DS, stream, static_cast<unsigned long>(size));
    stream->Release();

    model->SetAnimationFrame(nullptr, 0.5f, 1);
    VTriple minimum, maximum;
    model->GetBounds(nullptr, minimum, maximum);
    zelFuzzTransformAndResave(engine, model);
    model->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ZelFuzzVideoEngine harness;
    ReadOnce(harness.engine, data, size);
    if (size >= 6)
    {
        std::vector<std::uint8_t> fitted(data, data + size);
        zelStoreLE32(fitted.data() + 2, ZELDWORD(size));
        ReadOnce(harness.engine, fitted.data(), fitted.size());
    }
    return 0;
}
