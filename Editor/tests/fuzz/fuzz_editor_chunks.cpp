/*
 * Fuzz entry point of the editor-chunk reader the document runs over a file after its level
 * (viewports with their pane cameras, the thumbnail camera): after a valid level record, any bytes
 * must be read without a crash, never past the data, with at most four cameras per viewport and
 * an active pane inside the camera list.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/editor_chunks, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/editor_fuzz_editor_chunks --prefixes Editor/tests/fuzz/corpus/editor_chunks
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CEditorDoc.h"
#include "TxChunkSet.h"
#include "TxStream.h"

namespace
{
// An empty level record, as a level file begins.
std::vector<std::uint8_t> LevelRecord()
{
    CTxChunkSet level("Level", 0x80000100u);
    const auto* raw = static_cast<const std::uint8_t*>(level.GetRawChunk());
    return std::vector<std::uint8_t>(raw, raw + level.GetTotalSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::uint8_t> level = LevelRecord();
    if (size > 0x7FFFFFFF - level.size())
        return 0;
    std::vector<std::uint8_t> file(level);
    file.insert(file.end(), data, data + size);
    const auto length = static_cast<ZELDWORD>(file.size());
    CTxMemoryStream stream(file.data(), length, 0);
    editor::EditorChunks chunks;
    editor::ReadEditorChunks(stream, chunks);
    if (stream.GetTotalBytesProcessed() > length)
        std::abort();
    for (const auto& viewport : chunks.viewports)
    {
        if (viewport->GetCameraCount() > editor::kPaneCameraCount)
            std::abort();
        const int active = viewport->GetActiveIndex();
        if (active >= viewport->GetCameraCount() || active < -1)
            std::abort();
    }
    return 0;
}
