/*
 * Fuzz entry point of the file-kind detection: any bytes, as a stream and as a file, must give one
 * of the kinds (1, 2, 5 or 6) without a crash or a read past the data; the preview consumes
 * nothing, and the header read stops within the data and agrees with a kind the preview found.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/file_kinds, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_file_kinds --prefixes TumbleMgr/tests/fuzz/corpus/file_kinds
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "TxResources.h"
#include "TxStream.h"

namespace
{

bool IsKind(EDominosetType kind)
{
    return kind == TX_DOMINOSET_UNKNOWN || kind == TX_DOMINOSET_LEVEL || kind == TX_DOMINOSET_MACHINE_TEMPLATE ||
           kind == TX_DOMINOSET_TOY_BOX_ITEM;
}

// One file per process, written and removed for every input.
const std::string& ScratchFile()
{
    static const std::string path = "/tmp/tumblemgr_fuzz_file_kinds_" + std::to_string(getpid()) + ".bin";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    // An exact-size copy, so that the sanitizers see any read past the data.
    std::vector<std::uint8_t> bytes(data, data + size);
    CTxMemoryStream stream(bytes.data(), length, 0);
    const EDominosetType previewed = TumbleMgr_GetStreamChunkType(&stream);
    if (!IsKind(previewed) || stream.GetTotalBytesProcessed() != 0)
        std::abort();
    const EDominosetType read = ReadStreamChunkType(&stream);
    // The preview looks at most 1024 bytes ahead (names up to 512 characters): a header it cannot
    // see may still be read whole. What the preview recognises, the read agrees with.
    if (!IsKind(read) || (previewed != TX_DOMINOSET_UNKNOWN && read != previewed) ||
        stream.GetTotalBytesProcessed() > length)
        std::abort();

    std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (file == nullptr)
        return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    const EDominosetType stored = TumbleMgr_GetFileType(ScratchFile().c_str());
    std::remove(ScratchFile().c_str());
    if (written && stored != read)
        std::abort();
    return 0;
}
