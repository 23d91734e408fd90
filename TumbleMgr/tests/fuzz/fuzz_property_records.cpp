/*
 * Fuzz entry point of the object model's property readers: a property tree, a single property
 * record and a value record read from any bytes must end in success or the failure value, never a
 * crash, a read past the record or an allocation larger than the record.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/property_records, every input also cut at every byte boundary. By hand, after a
 * sanitizer build in build/test:
 *   build/test/tests/tumblemgr_fuzz_property_records --prefixes TumbleMgr/tests/fuzz/corpus/property_records
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON as the chunk reader's fuzz target says.
 *
 * The input is read as a sequence of records, the way an object's record is: 0x80000126 goes to
 * ReadPropertyTree, 0x80000107 to the single-record reader, any other record to ReadVariantChunk.
 */
#include <cstdint>
#include <cstdlib>

#include "TumbleMgr.h"
#include "TxObject.h"
#include "TxProperty.h"
#include "TxStream.h"
#include "zelMemory.h"

namespace
{

// Walks every property so sanitizers see each one read.
void Touch(CTxObject& object)
{
    CTxObjectPropIterator walk(&object);
    ZELDWORD running = 0;
    for (CTxProperty* property = walk.GetFirstProperty(); property != nullptr; property = walk.GetNextProperty())
    {
        property->GetChecksum(running);
        (void)property->GetValue().AsString();
        (void)property->GetValue().AsNumber();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    CTxMemoryStream stream(data, length, 0);
    CTxObject object;
    while (stream.GetTotalBytesProcessed() < length && stream.ReadChunkHeader() != 0)
    {
        const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
        if (end > length)
            std::abort();
        stream.SetProcessedChunkFlag(0);
        if (stream.GetInputChunkTag() == TX_CHUNK_PROPERTY_TREE)
        {
            object.ReadPropertyTree(&stream, end);
            stream.SetProcessedChunkFlag(1);
        }
        else if (stream.GetInputChunkTag() == TX_CHUNK_PROPERTY)
        {
            object.ReadPropertyChunk(&stream, end);
            stream.SetProcessedChunkFlag(1);
        }
        else
        {
            _TXVARIANT record;
            if (ReadVariantChunk(&stream, &record) == 0)
            {
                if (record.type == TXVAR_BINARY || record.type == TXVAR_STRING || record.type == TXVAR_WSTRING)
                    zelFree(record.value.pVal);
                stream.SetProcessedChunkFlag(1);
            }
        }
        // Every reader stops inside its record.
        if (stream.GetTotalBytesProcessed() > end)
            std::abort();
        if (!stream.GetProcessedChunkFlag())
            stream.FastForward(end - stream.GetTotalBytesProcessed());
        Touch(object);
    }
    return 0;
}
