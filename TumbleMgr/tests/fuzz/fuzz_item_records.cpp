/*
 * Fuzz entry point of the item records: toy-box item records (0x80000320) and unlock item records
 * (0x80000900) read with their Load, and the whole input read as a stand-alone toy-box item
 * stream. Any bytes must give an item, never a crash or a read past the record; a read item must
 * save again and give its checksum.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/item_records, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_item_records --prefixes TumbleMgr/tests/fuzz/corpus/item_records
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>

#include "TxChunkSet.h"
#include "TxContentPack.h"
#include "TxStream.h"
#include "TxUnlockItem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    {
        CTxMemoryStream stream(data, length, 0);
        while (stream.GetTotalBytesProcessed() < length && stream.ReadChunkHeader() != 0)
        {
            const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
            if (end > length)
                std::abort();
            const ZELDWORD tag = stream.GetInputChunkTag();
            CTxChunkSet saved;
            if (tag == 0x80000320u)
            {
                auto* item = new CTxToyBoxItem();
                item->Load(stream.GetInputChunkName(), &stream, end);
                if (stream.GetTotalBytesProcessed() != end)
                    std::abort();
                item->Save(&saved);
                item->Release();
            }
            else if (tag == 0x80000900u)
            {
                auto* item = new CTxUnlockItem();
                item->Load(stream.GetInputChunkName(), &stream, end);
                if (stream.GetTotalBytesProcessed() != end)
                    std::abort();
                ZELDWORD sum = 0;
                item->GetChecksum(sum);
                item->Save(&saved);
                item->Release();
            }
            if (stream.GetTotalBytesProcessed() < end)
                stream.FastForward(end - stream.GetTotalBytesProcessed());
        }
    }
    {
        CTxMemoryStream stream(data, length, 0);
        CTxToyBoxItem* item = CTxToyBoxItem::LoadFromStream(&stream, length);
        if (stream.GetTotalBytesProcessed() > length)
            std::abort();
        if (item != nullptr)
            item->Release();
    }
    return 0;
}
