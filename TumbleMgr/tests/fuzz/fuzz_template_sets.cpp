/*
 * Fuzz entry point of the machine-template set readers: a set loaded whole (from the stream's
 * start and from inside its first record), a set only catalogued, and one template record read
 * on its own, over any bytes, must end without a crash, never read past the data, and record only
 * offsets inside it.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/template_sets, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_template_sets --prefixes TumbleMgr/tests/fuzz/corpus/template_sets
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 *
 * No video, audio or scripting bridge is installed, so materials, models, clips and scripts are
 * not decoded here (their readers have fuzz targets of their own); templates, their objects,
 * dominoes, groups, joints, cords, properties and categories are made.
 */
#include <cstdint>
#include <cstdlib>

#include "TxMachine.h"
#include "TxStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    for (int enter = 0; enter < 2; ++enter)
    {
        CTxMachineTemplateSet set("");
        CTxMemoryStream stream(data, length, 0);
        if (enter != 0 && stream.ReadChunkHeader() == 0)
            break;
        set.Load(&stream, 0);
        if (stream.GetTotalBytesProcessed() > length)
            std::abort();
    }
    {
        CTxMachineTemplateSet set("");
        CTxMemoryStream stream(data, length, 0);
        set.Load(&stream, TX_SET_LOAD_CATALOG_ONLY | TX_SET_LOAD_LINKED);
        if (stream.GetTotalBytesProcessed() > length)
            std::abort();
        for (const auto& entry : set.GetCataloguedTemplateOffsets())
            if (entry.second >= length)
                std::abort();
        for (const auto& entry : set.GetCataloguedMaterialOffsets())
            if (entry.second >= length)
                std::abort();
        // Loading from the catalogue reads the source file; a memory set has none.
        set.EnsureMachineTemplateInMemory("T");
    }
    {
        CTxMachineTemplate machineTemplate(nullptr, "T", nullptr, nullptr, nullptr, nullptr, nullptr);
        CTxMemoryStream stream(data, length, 0);
        if (stream.ReadChunkHeader() != 0)
            machineTemplate.ReadTemplateRecord(&stream);
        if (stream.GetTotalBytesProcessed() > length)
            std::abort();
    }
    return 0;
}
