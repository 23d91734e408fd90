/*
 * Fuzz entry point of a vertex list's record readers: any sequence of records fed to a list on
 * a heap must leave a list whose indices name its own vertices, whose arrays hold what its counts
 * say, and whose saved records read back into the same records.
 *
 * Input: one byte giving how many heap vertices sit before the list's block (so indices are
 * relocated), then records as a model file holds them (size, tag, name, type, data).
 *
 * Under g++ it is linked with the base library's corpus driver and run by ctest over
 * corpus/vertex_list_records, every input also cut at every byte boundary. For open-ended runs
 * build with clang and -DZEL_LIBFUZZER=ON, as for the image decoders.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zelChunk.h"
#include "zelChunkSet.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"

namespace
{

// Hands every record of a sequence to the list's reader of its tag.
void Feed(CZelVVtx3List* list, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at < size;)
    {
        ZelChunkHeader h;
        if (zelParseChunkHeader(data + at, size - at, h) != ZEL_CHUNK_OK)
            return;
        const std::uint8_t* body = data + at + h.headerSize;
        switch (h.tag)
        {
        case ZEL_CHUNK_VTXLIST_TEXCOORDS: list->ReadTexCoordRecord(body, h.dataSize); break;
        case ZEL_CHUNK_VTXLIST_COUNT: list->ReadVertexCountRecord(body, h.dataSize); break;
        case ZEL_CHUNK_VTXLIST_INDICES: list->ReadIndexRecord(body, h.dataSize); break;
        default: break;
        }
        at += h.size;
    }
}

void CheckList(CZelVVtx3List* list)
{
    const ZELDWORD count = list->GetVtxCount();
    if (count == 0)
        return;
    if (!list->LockVertexBuffer(CZelVVertexBuffer::kLockRead))
        std::abort();
    volatile float sink = list->GetBufferTexCoords()[count - 1].y;
    sink = list->GetBufferVertices()[count - 1].z;
    (void)sink;
    list->UnlockVertexBuffer();
    if (list->GetIdxCount() == 0)
        return;
    if (!list->LockIndexBuffer(CZelVVertexBuffer::kLockRead))
        std::abort();
    const ZELWORD base = list->GetIndexValueBase();
    const ZELWORD* indices = list->GetBufferIndices();
    for (ZELDWORD i = 0; i < list->GetIdxCount(); ++i)
        if (ZELWORD(indices[i] - base) >= count)
            std::abort();
    list->UnlockIndexBuffer();
}

// The records inside a saved list's container.
void Children(const CZelChunkSet* set, const std::uint8_t*& data, std::size_t& size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(set->GetRawChunk());
    ZelChunkHeader root;
    if (zelParseChunkHeader(bytes, set->GetTotalSize(), root) != ZEL_CHUNK_OK)
        std::abort();
    data = bytes + root.headerSize;
    size = root.dataSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    CZelVVertexBuffer* heap = new CZelVVertexBuffer();
    void* before = nullptr;
    if (data[0] != 0)
        heap->LoadVertices(nullptr, nullptr, nullptr, data[0], &before);
    CZelVVtx3List* list = new CZelVVtx3List(heap);
    Feed(list, data + 1, size - 1);
    CheckList(list);

    CZelChunkSet* saved = list->Save();
    const std::uint8_t* records = nullptr;
    std::size_t length = 0;
    Children(saved, records, length);
    CZelVVertexBuffer* other = new CZelVVertexBuffer();
    CZelVVtx3List* back = new CZelVVtx3List(other);
    Feed(back, records, length);
    CheckList(back);
    CZelChunkSet* again = back->Save();
    if (again->GetTotalSize() != saved->GetTotalSize() ||
        std::memcmp(again->GetRawChunk(), saved->GetRawChunk(), saved->GetTotalSize()) != 0)
        std::abort();
    delete again;
    delete saved;
    back->Release();
    other->Release();
    list->Release();
    heap->Release();
    return 0;
}
