/*
 * Fuzz entry point of the world object records: the object record reader (ReadWorldObjectChunk,
 * volume records included) and the replay record reader (LoadReplayData). Any bytes must give an
 * object or null, never a crash or a read past the record; a read object must save again.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/world_object_records, every input also cut at every byte boundary. By hand, after a
 * sanitizer build in build/test:
 *   build/test/tests/tumblemgr_fuzz_world_object_records --prefixes TumbleMgr/tests/fuzz/corpus/world_object_records
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 *
 * The input is read as a sequence of records: object records go to ReadWorldObjectChunk, replay
 * records to LoadReplayData of an object in a level, the others are skipped.
 */
#include <cstdint>
#include <cstdlib>

#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxWorldObject.h"

namespace
{

bool IsObjectRecord(ZELDWORD tag)
{
    return tag == TX_CHUNK_WORLD_OBJECT || tag == TX_CHUNK_WORLD_OBJECT_OLD || tag == TX_CHUNK_LASER ||
           tag == TX_CHUNK_GEAR_SOCKET;
}

void Touch(CTxWorldObject& object)
{
    CTxChunkSet saved;
    object.Save(&saved);
    ZELDWORD sum = 0;
    object.GetChecksum(sum);
    CTxWorldObject copy;
    object.CopyCollisionInfo(&copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    auto* set = new CTxBasicDominoSet();
    auto* target = new CTxWorldObject();
    target->SetWorld(set);
    target->BeginSimOrientationTracking();
    CTxMemoryStream stream(data, length, 0);
    while (stream.GetTotalBytesProcessed() < length && stream.ReadChunkHeader() != 0)
    {
        const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
        if (end > length)
            std::abort();
        const ZELDWORD tag = stream.GetInputChunkTag();
        if (IsObjectRecord(tag))
        {
            CTxWorldObject* object = ReadWorldObjectChunk(set, nullptr, &stream, end, 0);
            if (stream.GetTotalBytesProcessed() > end)
                std::abort();
            if (object != nullptr)
            {
                Touch(*object);
                object->Release();
            }
        }
        else if (tag == TX_CHUNK_REPLAY)
        {
            target->LoadReplayData(&stream, end);
            if (stream.GetTotalBytesProcessed() != end)
                std::abort();
        }
        if (stream.GetTotalBytesProcessed() < end)
            stream.FastForward(end - stream.GetTotalBytesProcessed());
    }
    target->Release();
    set->Release();
    return 0;
}
