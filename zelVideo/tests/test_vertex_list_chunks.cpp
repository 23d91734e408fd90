// A vertex list's records in a model file: what Save writes and what the record readers take
// back, relocated to another heap position, and what they refuse from damaged data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zelChunk.h"
#include "zelChunkSet.h"
#include "zelMemory.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"

namespace
{

// One record taken out of a saved set, without its header. The payload is a copy, so it does not
// depend on the life of the set.
struct Record
{
    ZELDWORD tag;
    ZELDWORD type;
    std::vector<std::uint8_t> data;
};

// Walks the records nested in the root chunk. It starts behind the root's header and ends at the
// root's size, so the root must parse before the loop can use its fields.
std::vector<Record> Records(const CZelChunkSet* set)
{
    std::vector<Record> out;
    const auto* bytes = static_cast<const std::uint8_t*>(set->GetRawChunk());
    ZelChunkHeader root;
    EXPECT_EQ(zelParseChunkHeader(bytes, set->GetTotalSize(), root), ZEL_CHUNK_OK);
    EXPECT_EQ(root.tag, ZEL_CHUNK_VTXLIST);
    EXPECT_EQ(root.nameLength, 0u);
    for (std::size_t at = root.headerSize; at < root.size;)
    {
        ZelChunkHeader h;
        // Parsing gets only the bytes left in the root. A bad header ends the walk, which the
        // callers notice as a wrong number of records.
        if (zelParseChunkHeader(bytes + at, root.size - at, h) != ZEL_CHUNK_OK)
            break;
        out.push_back(Record{h.tag, h.type, std::vector<std::uint8_t>(bytes + at + h.headerSize, bytes + at + h.size)});
        // The size covers header and payload together, so adding it lands on the next header.
        at += h.size;
    }
    return out;
}

// Copies the bytes because the payload has no guaranteed alignment for a ZELDWORD. The record must
// hold at least 4 bytes.
ZELDWORD U32(const Record& r)
{
    ZELDWORD v = 0;
    std::memcpy(&v, r.data.data(), 4);
    return v;
}

// Occupies the first count vertices of the heap, so the next block starts there.
void Occupy(CZelVVertexBuffer* heap, ZELDWORD count)
{
    void* handle = nullptr;
    ASSERT_EQ(heap->LoadVertices(nullptr, nullptr, nullptr, count, &handle), 1);
}

TEST(VertexListChunks, IndicesAreStoredLocallyAndRelocatedWhenRead)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer();
    Occupy(heap, 100);
    CZelVVtx3List* list = new CZelVVtx3List(heap);
    std::vector<VDouble> texCoords(8);
    // Steps of one eighth are exact in a float, so the coordinates can later be compared with
    // plain equality.
    for (int i = 0; i < 8; ++i)
        texCoords[i] = VDouble{float(i) / 8, 1.0f - float(i) / 8};
    ASSERT_EQ(list->LoadVertices(nullptr, nullptr, texCoords.data(), 8), 1);
    ASSERT_EQ(list->GetIndexValueBase(), 100);
    // These are heap-wide values in a block that starts at 100. Saving takes the base off, so 105,
    // 100, 107 are written as 5, 0, 7.
    const ZELWORD stored[3] = {105, 100, 107};
    ASSERT_EQ(list->LoadIndices(stored, 3), 1);

    CZelChunkSet* set = list->Save();
    const std::vector<Record> records = Records(set);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].tag, ZEL_CHUNK_VTXLIST_TEXCOORDS);
    // Eight pairs of two 4-byte floats make 64 bytes.
    EXPECT_EQ(records[0].data.size(), 64u);
    EXPECT_EQ(records[1].tag, ZEL_CHUNK_VTXLIST_COUNT);
    EXPECT_EQ(U32(records[1]), 8u);
    EXPECT_EQ(records[2].tag, ZEL_CHUNK_VTXLIST_PLAIN_TEXCOORDS);
    EXPECT_EQ(U32(records[2]), 0u);
    ASSERT_EQ(records[3].tag, ZEL_CHUNK_VTXLIST_INDICES);
    // Each index takes two bytes, low byte first.
    const std::vector<std::uint8_t> local = {5, 0, 0, 0, 7, 0};
    EXPECT_EQ(records[3].data, local);

    // Read back where the block starts at 40.
    CZelVVertexBuffer* other = new CZelVVertexBuffer();
    Occupy(other, 40);
    CZelVVtx3List* back = new CZelVVtx3List(other);
    // The saved order matters. The texture coordinates come first and create the block of 64 / 8 =
    // 8 vertices, so the count record that follows is answered with 0. The indices come last, when
    // there is a block to check and relocate them against.
    for (const Record& r : records)
    {
        const ZELDWORD size = ZELDWORD(r.data.size());
        if (r.tag == ZEL_CHUNK_VTXLIST_TEXCOORDS)
        {
            EXPECT_EQ(back->ReadTexCoordRecord(r.data.data(), size), 1);
        }
        else if (r.tag == ZEL_CHUNK_VTXLIST_COUNT)
        {
            EXPECT_EQ(back->ReadVertexCountRecord(r.data.data(), size), 0); // the block exists already
        }
        else if (r.tag == ZEL_CHUNK_VTXLIST_INDICES)
        {
            EXPECT_EQ(back->ReadIndexRecord(r.data.data(), size), 1);
        }
    }
    ASSERT_EQ(back->GetVtxCount(), 8u);
    ASSERT_EQ(back->GetIdxCount(), 3u);
    // Local 5 and 7 gain the new base of 40 and become 45 and 47.
    EXPECT_EQ(back->GetBufferIndices()[0], 45);
    EXPECT_EQ(back->GetBufferIndices()[2], 47);
    EXPECT_EQ(back->GetBufferTexCoords()[7].y, texCoords[7].y);
    CZelChunkSet* again = back->Save();
    // Identical bytes from a block at 40 and a block at 100 show that the heap position does not
    // get into the file.
    EXPECT_EQ(std::memcmp(again->GetRawChunk(), set->GetRawChunk(), set->GetTotalSize()), 0);
    delete again;
    delete set;
    back->Release();
    list->Release();
    other->Release();
    heap->Release();
}

TEST(VertexListChunks, EmptyHeapListAndPlainListsWriteWhatTheyHave)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer();
    CZelVVtx3List* empty = new CZelVVtx3List(heap);
    CZelChunkSet* set = empty->Save();
    std::vector<Record> records = Records(set);
    // Without indices there is no index record, but the other three are written even when they are
    // empty or zero.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].tag, ZEL_CHUNK_VTXLIST_TEXCOORDS);
    EXPECT_TRUE(records[0].data.empty());
    EXPECT_EQ(U32(records[1]), 0u);
    EXPECT_EQ(U32(records[2]), 0u);
    delete set;

    CZelVVtx3List* plain = new CZelVVtx3List();
    // The list takes over both arrays and frees them, so they come from the library's allocator.
    auto* tex = static_cast<VDouble*>(zelAllocateBuffer(sizeof(VDouble) * 2, __FILE__, __LINE__));
    tex[0] = VDouble{1, 2};
    tex[1] = VDouble{3, 4};
    auto* idx = static_cast<ZELWORD*>(zelAllocateBuffer(sizeof(ZELWORD) * 3, __FILE__, __LINE__));
    idx[0] = 1;
    idx[1] = 0;
    idx[2] = 1;
    plain->SetTexCoordAry(tex);
    plain->SetIndices(idx);
    plain->SetVtxCount(2);
    plain->SetIdxCount(3);
    set = plain->Save();
    records = Records(set);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].data.size(), 16u);
    // This count is 0 for the heap lists above and 2 here, because these coordinates live in the
    // list's own array.
    EXPECT_EQ(U32(records[2]), 2u);
    EXPECT_EQ(records[3].data.size(), 6u);
    // A plain list takes nothing from records.
    EXPECT_EQ(plain->ReadTexCoordRecord(records[0].data.data(), 16), 0);
    EXPECT_EQ(plain->ReadIndexRecord(records[3].data.data(), 6), 0);
    delete set;
    plain->Release();
    empty->Release();
    heap->Release();
}

TEST(VertexListChunks, DamagedRecordsAreRefusedWithoutTouchingTheList)
{
    CZelVVertexBuffer* heap = new CZelVVertexBuffer();
    CZelVVtx3List* list = new CZelVVtx3List(heap);
    // 0x10000 is one more than 0xFFFF, the largest value a 16-bit index can hold.
    const ZELDWORD huge = 0x10000;
    const ZELDWORD four = 4;
    const std::uint8_t odd[7] = {};
    EXPECT_EQ(list->ReadVertexCountRecord(&huge, 4), 0);
    EXPECT_EQ(list->ReadVertexCountRecord(&four, 3), 0); // short
    EXPECT_EQ(list->ReadTexCoordRecord(odd, 7), 0);      // not whole pairs
    EXPECT_EQ(list->GetVtxCount(), 0u);
    // A valid count still works after the refusals, and the block of 4 it creates is what the
    // index checks below are measured against.
    EXPECT_EQ(list->ReadVertexCountRecord(&four, 4), 1);
    const ZELWORD pastEnd[3] = {0, 1, 4}; // 4 is not a vertex of a block of 4
    EXPECT_EQ(list->ReadIndexRecord(pastEnd, 6), 0);
    // Five bytes are not a whole number of 2-byte indices.
    EXPECT_EQ(list->ReadIndexRecord(pastEnd, 5), 0);
    EXPECT_EQ(list->GetIdxCount(), 0u);
    // More pairs than the block holds: only what fits is copied.
    std::vector<VDouble> many(10, VDouble{0.5f, 0.25f});
    // Ten pairs meet a block of four vertices: the read succeeds, the other six pairs are left out
    // and the block does not grow.
    EXPECT_EQ(list->ReadTexCoordRecord(many.data(), ZELDWORD(many.size() * sizeof(VDouble))), 1);
    EXPECT_EQ(list->GetVtxCount(), 4u);
    EXPECT_EQ(list->GetBufferTexCoords()[3].x, 0.5f);
    list->Release();
    heap->Release();
}

} // namespace
