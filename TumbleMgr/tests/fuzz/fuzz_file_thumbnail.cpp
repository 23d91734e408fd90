/*
 * Fuzz entry point of the preview-picture walk of level and saved-game files
 * (LoadStreamThumbnail): over any bytes it must end without a crash and never read past the data.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/file_thumbnails, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_file_thumbnail --prefixes TumbleMgr/tests/fuzz/corpus/file_thumbnails
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 *
 * No video bridge is installed, so the material after the marker is found but not decoded (the
 * material reader has a fuzz target of its own).
 */
#include <cstdint>
#include <cstdlib>

#include "TxObjectTips.h"
#include "TxStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    CTxMemoryStream stream(data, length, 0);
    if (LoadStreamThumbnail(&stream) != nullptr)
        std::abort();
    if (stream.GetTotalBytesProcessed() > length)
        std::abort();
    return 0;
}
