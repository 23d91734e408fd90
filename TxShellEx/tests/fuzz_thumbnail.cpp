/*
 * Fuzz entry point of the thumbnailer's walk and decode: over any bytes the walk must end cleanly
 * (a decoded picture or a reason for none), never crash, read past the data or allocate more than
 * the data holds; a picture it gives must fit to a thumbnail size.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/walk, every input also cut at every byte boundary. By hand, after a sanitizer build:
 *   build/test/tests/txshellex_fuzz_thumbnail --prefixes TxShellEx/tests/corpus/walk
 * The corpus is written by make_corpus (built beside this target):
 *   build/test/tests/txshellex_make_corpus TxShellEx/tests/corpus/walk
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>

#include "TxThumbnail.h"
#include "zelMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    CZelMemoryStream stream(data, length, 0);
    CxImage image;
    const ETxThumbnailResult result = TxLoadPreviewImage(stream, image);
    if (stream.GetTotalBytesProcessed() > length)
        std::abort();
    if ((result == TX_THUMBNAIL_OK) != image.IsValid())
        std::abort();
    if (result == TX_THUMBNAIL_OK)
    {
        // Small sizes keep the run fast; both directions of resampling are covered.
        if (!TxFitThumbnail(image, 3) || (image.GetWidth() != 3 && image.GetHeight() != 3))
            std::abort();
    }
    return 0;
}
