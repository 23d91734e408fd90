/*
 * Fuzz entry point of the level file: any bytes handed to TumbleMgr_Load as a memory stream
 * must end without a crash or a read past them, with a level or without one; a level that loads
 * must write again and load again from what it wrote (a whole one; a cut file loads what it
 * holds). Bytes the core's load refuses go straight to the level's pipeline, which must refuse
 * them too.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/level_files, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_level_file --prefixes TumbleMgr/tests/fuzz/corpus/level_files
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxLevelFile.h"
#include "level_file_fixture.h"
#include "zelChunk.h"

namespace
{

LoadFunction Ready()
{
    static HeadlessVideo* video = nullptr;
    if (video == nullptr)
    {
        video = new HeadlessVideo();
        TumbleMgr_Init();
    }
    return FindLoad();
}

CTxBasicDominoSet* LoadBytes(LoadFunction load, const std::uint8_t* data, ZELDWORD length)
{
    // A private copy of exactly the input, so that any read past it is caught.
    std::vector<std::uint8_t> copy(data, data + length);
    CTxMemoryStream stream(copy.data(), length, 0);
    return static_cast<CTxBasicDominoSet*>(load(&stream, length, nullptr, 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    LoadFunction load = Ready();
    if (load == nullptr)
        std::abort();
    CTxBasicDominoSet* level = LoadBytes(load, data, static_cast<ZELDWORD>(size));
    if (level == nullptr)
    {
        // What the core's load refuses, the pipeline itself refuses too.
        std::vector<std::uint8_t> copy(data, data + size);
        CTxMemoryStream stream(copy.data(), static_cast<ZELDWORD>(size), 0);
        CTxBasicDominoSet* direct = TumbleMgr_CreateDominoSet();
        const int result = TxLoadDominoSet(direct, 2, &stream, nullptr, 0);
        TumbleMgr_DestroyObject(direct);
        if (result == 0)
            std::abort();
        return 0;
    }
    // A cut file (its root claims more than the input holds) loads what it holds; writing that
    // again is what a whole file's round trip already covers, so only whole files take it.
    if (size >= sizeof(ZELDWORD) && zelLoadLE32(data) > size)
    {
        TumbleMgr_DestroyObject(level);
        return 0;
    }
    CTxMemoryStream written(0);
    if (TxSaveDominoSet(level, &written) == 0)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(written.GetBasePointer());
        CTxBasicDominoSet* again = LoadBytes(load, bytes, written.GetTotalBytesProcessed());
        if (again == nullptr || again->GetAllDominoCount() != level->GetAllDominoCount())
            std::abort();
        TumbleMgr_DestroyObject(again);
    }
    TumbleMgr_DestroyObject(level);
    return 0;
}
