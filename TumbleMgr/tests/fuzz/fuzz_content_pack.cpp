/*
 * Fuzz entry point of the content pack readers: the catalogue walk (CatalogChunks) and the loaded
 * walk (ReadChunks, from the start and from inside the first record) over any bytes must end
 * without a crash, never read past the data, and record only offsets inside it.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/content_packs, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_content_pack --prefixes TumbleMgr/tests/fuzz/corpus/content_packs
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 *
 * No video or audio bridge is installed, so materials and clips are not decoded here (their
 * readers have fuzz targets of their own); templates and category names are made.
 */
#include <cstdint>
#include <cstdlib>

#include "TxContentPack.h"
#include "TxMachine.h"
#include "TxStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    {
        CTxContentPack pack(TX_CONTENTPACK_CATALOG);
        CTxMemoryStream stream(data, length, 0);
        pack.CatalogChunks(&stream, length, 0);
        if (stream.GetTotalBytesProcessed() > length)
            std::abort();
        T_ZELArray<CZelString*> names;
        pack.GetToyBoxItems(names);
        for (ZELDWORD i = 0; i < names.GetSize(); ++i)
        {
            if (pack.GetToyBoxItemChunkOffset(names[i]->GetString()) >= length)
                std::abort();
            delete names[i];
        }
        T_ZELArray<zelGUID> guids;
        pack.GetMaterialsByCategory(CZelString(""), guids);
        for (ZELDWORD i = 0; i < guids.GetSize(); ++i)
            if (pack.GetMaterialChunkOffset(guids[i]) >= length)
                std::abort();
    }
    for (int enter = 0; enter < 2; ++enter)
    {
        CTxContentPack pack;
        CTxMemoryStream stream(data, length, 0);
        if (enter != 0 && stream.ReadChunkHeader() == 0)
            break;
        CTxMachineTemplate* made = nullptr;
        pack.ReadChunks(&stream, length, &made, 0);
        if (stream.GetTotalBytesProcessed() > length)
            std::abort();
    }
    return 0;
}
