/*
 * Fuzz entry point of the newest-profile search's header read: any bytes are a profile's first
 * record header or not, and nothing is read past them. The input is copied into a buffer of its
 * exact size, so a read past its end is caught by AddressSanitizer.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/profile_headers, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_profile_header --prefixes TumbleMgr/tests/fuzz/corpus/profile_headers
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "TumbleMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (copy == nullptr)
        return 0;
    if (size != 0)
        std::memcpy(copy, data, size);
    const int profile = TxIsProfileHeader(copy, static_cast<ZELDWORD>(size));
    // A profile header is at least a size field, the tag, a name terminator and a type.
    if (profile != 0 && size < 10)
        std::abort();
    std::free(copy);
    return 0;
}
