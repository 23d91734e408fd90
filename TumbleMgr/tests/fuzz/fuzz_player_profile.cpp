/*
 * Fuzz entry point of the player profile's reader: any bytes load as a profile (a whole saved
 * game included) without reading past them, and what was read saves and loads back to the same
 * record. The input is copied into a buffer of its exact size, so a read past its end is caught
 * by AddressSanitizer.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/player_profiles, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_player_profile --prefixes TumbleMgr/tests/fuzz/corpus/player_profiles
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TxPlayerProfile.h"
#include "TxStream.h"

namespace
{

std::vector<std::uint8_t> Saved(CTxoPlayerProfile& profile)
{
    CTxMemoryStream stream(64);
    profile.Save("", 0, &stream);
    const auto* base = static_cast<const std::uint8_t*>(stream.GetBasePointer());
    return std::vector<std::uint8_t>(base, base + stream.GetTotalBytesProcessed());
}

void Load(CTxoPlayerProfile& profile, const std::uint8_t* bytes, std::size_t size)
{
    CTxMemoryStream stream(bytes, static_cast<ZELDWORD>(size), 0);
    profile.Load("fuzz.txs", &stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    std::vector<std::uint8_t> copy(data, data + size);
    CTxoPlayerProfile profile;
    Load(profile, copy.data(), copy.size());
    if (profile.IsParrotRescued(0) != 1)
        std::abort();
    // What was read is a consistent profile: its record reads back to the same record.
    const std::vector<std::uint8_t> first = Saved(profile);
    CTxoPlayerProfile again;
    Load(again, first.data(), first.size());
    if (Saved(again) != first)
        std::abort();
    return 0;
}
