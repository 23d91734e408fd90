/*
 * Fuzz entry point of the camera record reader (0x80000205): TxReadCameraRecord on a camera for
 * every camera record of the input. Any bytes must leave the camera usable (recomputed, saved),
 * never a crash or a read past the record.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/camera_records, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_camera_record --prefixes TumbleMgr/tests/fuzz/corpus/camera_records
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>

#include "TxCamera.h"
#include "TxChunkSet.h"
#include "TxStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    CTxCamera camera("Fuzz");
    camera.SetWindowRect(0, 0, 640, 480, 480);
    CTxMemoryStream stream(data, length, 0);
    while (stream.GetTotalBytesProcessed() < length && stream.ReadChunkHeader() != 0)
    {
        const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
        if (end > length)
            std::abort();
        if (stream.GetInputChunkTag() == TX_CHUNK_CAMERA)
        {
            TxReadCameraRecord(&camera, &stream, end);
            if (stream.GetTotalBytesProcessed() != end)
                std::abort();
        }
        if (stream.GetTotalBytesProcessed() < end)
            stream.FastForward(end - stream.GetTotalBytesProcessed());
    }
    camera.Action(0.016f);
    VTriple hit;
    camera.GetWorldVertex(VDouble{0.25f, -0.5f}, hit);
    CTxChunkSet* saved = camera.Save();
    delete saved;
    return 0;
}
