/*
 * Fuzz entry point of the group replay record (0x8000060D): LoadReplayData of a group in a level
 * with a running track. Any bytes must leave the group usable, never a crash or a read past the
 * record; the group must save its replay record and give its checksum afterwards.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/group_replay_records, every input also cut at every byte boundary. By hand, after a
 * sanitizer build in build/test:
 *   build/test/tests/tumblemgr_fuzz_group_replay_record --prefixes TumbleMgr/tests/fuzz/corpus/group_replay_records
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>

#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    auto* set = new CTxBasicDominoSet();
    auto* group = new CTxWorldObjectGroup(1, "Crane");
    group->SetWorld(set);
    group->BeginSimOrientationTracking();
    CTxMemoryStream stream(data, length, 0);
    while (stream.GetTotalBytesProcessed() < length && stream.ReadChunkHeader() != 0)
    {
        const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
        if (end > length)
            std::abort();
        if (stream.GetInputChunkTag() == TX_CHUNK_GROUP_REPLAY)
        {
            group->LoadReplayData(&stream, end);
            if (stream.GetTotalBytesProcessed() != end)
                std::abort();
        }
        if (stream.GetTotalBytesProcessed() < end)
            stream.FastForward(end - stream.GetTotalBytesProcessed());
    }
    CTxChunkSet saved;
    group->SetPropertyChangedDuringSimulation(1);
    group->SaveReplayData(&saved, 1.0f);
    ZELDWORD sum = 0;
    group->GetChecksum(sum);
    group->Release();
    set->Release();
    return 0;
}
