/*
 * Fuzz entry point of the shared domino model's records (0x80000110 positions, 0x80000111
 * normals, 0x80000113 texture coordinates, 0x80000114 indices): any bytes read as a sequence of
 * records into a level must end without a crash, leave every index below the vertex count, every
 * partition inside the indices and every domino inside the positions, and the model must write
 * again and read back.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/domino_models, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_domino_model --prefixes TumbleMgr/tests/fuzz/corpus/domino_models
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 *
 * The models are made by the video module over the headless test engine.
 */
#include <cstdint>
#include <cstdlib>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxDomino.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTestDriver.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoInit.h"

namespace
{

// The engine and the video module, made once for the whole run.
void EnsureVideo()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    zelVideoInit();
    auto* engine = new CZelVTestEngine();
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);
    video->Release();
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void ReadAll(CTxBasicDominoSet& level, const std::uint8_t* data, ZELDWORD length)
{
    CTxMemoryStream stream(data, length, 0);
    while (stream.GetTotalBytesProcessed() < length && stream.ReadChunkHeader() != 0)
    {
        stream.SetProcessedChunkFlag(0);
        level.ReadDominoModelChunkData(&stream);
        if (stream.GetProcessedChunkFlag() == 0)
            stream.FastForward(stream.GetInputChunkDataSize());
    }
    Check(stream.GetTotalBytesProcessed() <= length);
}

void CheckModel(CTxBasicDominoSet& level)
{
    CZelVVtx3List* list = level.GetDominoVertexList();
    if (list == nullptr)
    {
        Check(level.GetDominoCount() == 0);
        return;
    }
    const ZELDWORD vertices = list->GetVtxCount();
    const ZELDWORD indices = list->GetIdxCount();
    Check(vertices <= level.GetDominoModelCapacity() * 16 && indices <= level.GetDominoModelCapacity() * 36);
    Check(vertices <= 65536);
    for (ZELDWORD i = 0; i < indices; ++i)
        Check(list->GetIndices()[i] < vertices);
    for (CZelVSubdivisionInfo* s = level.GetDominoModel()->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            Check(s->GetPartition(p)->GetStart() <= s->GetPartition(p)->GetEnd() &&
                  s->GetPartition(p)->GetEnd() <= indices);
    for (ZELDWORD slot = 0; slot < level.GetLoadDominoCount(); ++slot)
    {
        CTxDomino* domino = level.GetLoadDomino(slot);
        Check(domino != nullptr && domino->GetVertexBase() == list->GetVtxAry() &&
              ZELDWORD(domino->GetVtxIndexGroup()) == slot && (slot + 1) * 16 <= vertices);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    EnsureVideo();
    const ZELDWORD length = ZELDWORD(size);
    for (int allow = 0; allow < 2; ++allow)
    {
        CTxBasicDominoSet level;
        level.SetCanRepartitionDominoModel(allow);
        if (allow != 0)
            level.LoadEmptyDominoSet();
        ReadAll(level, data, length);
        CheckModel(level);
        level.SetCanRepartitionDominoModel(1);
        level.RepartitionDominoModel();
        CheckModel(level);

        CTxChunkSet written;
        level.WriteDominoChunks(&written);
        if (written.GetTotalSize() == 0)
            continue;
        CTxBasicDominoSet again;
        again.SetCanRepartitionDominoModel(1);
        ReadAll(again, static_cast<const std::uint8_t*>(written.GetRawChunk()), written.GetTotalSize());
        CheckModel(again);
        if (level.GetDominoCount() != 0)
            Check(again.GetDominoCount() == level.GetDominoCount());
    }
    return 0;
}
