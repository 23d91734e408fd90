// The partition's chunk records: every field survives saving and reading, and records of outside
// origin (wrong sizes, ranges and corners past the list, crafted order) are skipped or checked at
// use, so no later operation leaves its arrays.
#include "geometry_test_support.h"

#include <cstring>

#include "partition_record_feed.h"
#include "zelVFace.h"
#include "zelVStateNode.h"
#include "zelVTestDriver.h"
#include "zelVVtx3List_PartitionVertices.h"

namespace
{

const std::vector<VTriple> kStrip = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
// Indices 3 to 8 name vertices 0, 2, 3, 1, 4 and 5, so a partition over the second and third
// triangles still needs all six vertices. The save test relies on this when it expects six
// originals.
const std::vector<ZELWORD> kStripIndices = {0, 1, 2, 0, 2, 3, 1, 4, 5};

// Copies the whole chunk, header included, so comparing two results compares tags and sizes too,
// and the copy outlives the set.
std::vector<unsigned char> Bytes(const CZelChunkSet* set)
{
    const auto* raw = static_cast<const unsigned char*>(set->GetRawChunk());
    return std::vector<unsigned char>(raw, raw + set->GetTotalSize());
}

// Sixteen values rising by one from the seed. With seeds 20 apart no two layers share a value (0
// to 15, 20 to 35 and so on), so a swapped layer or element shows.
std::vector<float> Matrix(float seed)
{
    std::vector<float> m(16);
    for (int i = 0; i < 16; ++i)
        m[i] = seed + float(i);
    return m;
}

} // namespace

class PartitionRecords : public GeometryTest
{
protected:
    void SetUp() override
    {
        GeometryTest::SetUp();
        engine = new CZelVTestEngine();
        // Two named states: "stone" draws lists other and shared (in that chain order), "wood"
        // draws one list.
        stone = new CZelVStateNode();
        stone->SetName("stone");
        wood = new CZelVStateNode();
        wood->SetName("wood");
        stone->SetNextState(wood);
        shared = TakenList(kStrip, kStripIndices);
        // A newly added list goes to the front of the chain: shared, added first, ends at position
        // 1 and other at position 0. Swapping the two additions would break the records below that
        // name shared by position.
        stone->AddVertexList(shared);
        other = TakenList(kStrip, {});
        stone->AddVertexList(other);
        wood->AddVertexList(TakenList(kStrip, {}));
    }

    void TearDown() override
    {
        // The partitions go while the state nodes still hold the lists they refer to. Clearing the
        // inherited vector then leaves no pointer to a released partition in it.
        for (CZelVVtx3List_Partition* p : partitions)
            p->Release();
        partitions.clear();
        stone->Release();
        wood->Release();
        for (CZelVTexture* t : textures)
            t->Release();
        engine->Destroy();
        engine->Release();
        GeometryTest::TearDown();
    }

    // A heap list the state node owns.
    CZelVVtx3List* TakenList(const std::vector<VTriple>& positions, const std::vector<ZELWORD>& indices)
    {
        CZelVVtx3List* list = HeapList(positions, indices, std::vector<VTriple>(positions.size(), VTriple{0, 0, 1}));
        // HeapList has just put the new list at the back of the fixture's own vector. Taking it
        // off again leaves the state node as owner, so the fixture does not release it a second
        // time.
        lists.pop_back();
        return list;
    }

    // A fresh partition reading the records of the set.
    CZelVVtx3List_Partition* ReadBack(const CZelChunkSet* set, const T_ZELMap<ZELDWORD, CZelVTexture*>& table)
    {
        CZelVVtx3List_Partition* p = Partition(nullptr);
        const std::uint8_t* records = nullptr;
        std::size_t size = 0;
        // A fatal gtest assertion cannot be used in a function that returns a value, so a failure
        // is recorded here and the reading goes on.
        EXPECT_TRUE(SetChildren(set, records, size));
        FeedPartitionRecords(p, records, size, stone, table);
        return p;
    }

    CZelVTestEngine* engine = nullptr;
    CZelVStateNode* stone = nullptr;
    CZelVStateNode* wood = nullptr;
    CZelVVtx3List* shared = nullptr;
    CZelVVtx3List* other = nullptr;
    std::vector<CZelVTexture*> textures;
};

TEST_F(PartitionRecords, EveryFieldSurvivesSavingAndReading)
{
    CZelVTexture* lightMap = engine->Internal_CreateTexture();
    textures.push_back(lightMap);
    CZelVVtx3List_Partition* p = Partition(shared, 3, 9);
    p->SetID(9);
    // Setting the matrix also makes the partition take its originals, which fills the position and
    // normal lists compared further down.
    p->SetMatrix(Translation(1, 2, 3).data(), RotationY(0.5f).data(), 1);
    for (ZELDWORD layer = 0; layer < 4; ++layer)
        p->SetTextureMatrix(Matrix(float(layer) * 20).data(), layer);
    // Five pairs against six originals: the count read back has to come from the record and not
    // from the number of vertices.
    const VDouble coords[5] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}};
    p->SetLightMapCoords(coords, 5);
    p->SetLightMap(lightMap);
    p->GetCastShadowGroups().Add(4);
    p->GetCastShadowGroups().Add(9);
    p->GetCaptureShadowGroups().Add(2);
    p->EnsureFaceList(1);
    // The range 3 to 9 holds six indices, hence two faces.
    ASSERT_EQ(p->GetFaceCount(), 2u);

    // The two maps are inverses: saving turns the texture pointer into the number 3, and reading
    // turns 3 back into the pointer.
    T_ZELMap<CZelVTexture*, ZELDWORD> numbers;
    numbers.SetAt(lightMap, 3);
    T_ZELMap<ZELDWORD, CZelVTexture*> table;
    table.SetAt(3, lightMap);
    CZelChunkSet* saved = p->Save(&numbers);
    EXPECT_EQ(saved->GetTag(), ZEL_CHUNK_PARTITION);

    CZelVVtx3List_Partition* back = ReadBack(saved, table);
    EXPECT_EQ(back->GetID(), 9u);
    EXPECT_EQ(back->GetVtx3List(), shared) << "found by state name and chain position";
    EXPECT_EQ(back->GetStart(), 3u);
    EXPECT_EQ(back->GetEnd(), 9u);
    EXPECT_EQ(std::memcmp(back->GetMatrix(), p->GetMatrix(), 64), 0);
    EXPECT_EQ(std::memcmp(back->GetNormalMatrix(), p->GetNormalMatrix(), 64), 0);
    EXPECT_EQ(std::memcmp(back->GetAnimTrackMatrix(), p->GetAnimTrackMatrix(), 64), 0);
    for (ZELDWORD layer = 0; layer < 4; ++layer)
        EXPECT_EQ(std::memcmp(back->GetTextureMatrix(layer), p->GetTextureMatrix(layer), 64), 0);
    ASSERT_EQ(back->GetOriginalVtxCount(), 6u);
    EXPECT_EQ(std::memcmp(back->GetOriginalVertices(), p->GetOriginalVertices(), 6 * 12), 0);
    EXPECT_EQ(std::memcmp(back->GetOriginalNormals(), p->GetOriginalNormals(), 6 * 12), 0);
    ASSERT_EQ(back->GetLightMapCoordCount(), 5u);
    EXPECT_EQ(std::memcmp(back->GetLightMapCoords(), coords, sizeof(coords)), 0);
    EXPECT_EQ(back->GetLightMap(), lightMap);
    ASSERT_EQ(back->GetCastShadowGroups().GetSize(), 2u);
    EXPECT_EQ(back->GetCastShadowGroups()[1], 9u);
    ASSERT_EQ(back->GetCaptureShadowGroups().GetSize(), 1u);
    EXPECT_EQ(back->GetFaceCount(), 2u);

    // What was read saves to the same bytes.
    CZelChunkSet* again = back->Save(&numbers);
    EXPECT_EQ(Bytes(again), Bytes(saved));
    delete again;
    delete saved;
}

TEST_F(PartitionRecords, ListRecordFindsTheListByNameAndPosition)
{
    struct Case
    {
        const char* name;
        ZELDWORD position;
        int taken;
        int expectShared; // 1 shared, 0 null, -1 unchanged
    };
    // The stone state has two lists, at positions 0 and 1. Position 2 runs past them: the record
    // is still taken and the list becomes null. An unknown name, even one differing only in case,
    // is refused and the partition keeps its list.
    const Case cases[] = {
        {"stone", 1, 1, 1},
        {"stone", 2, 1, 0},
        {"Stone", 1, 0, -1},
        {"granite", 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.position);
        // Starting on the other list lets the test tell an unchanged partition from one that found
        // shared or was set to null.
        CZelVVtx3List_Partition* p = Partition(other);
        EXPECT_EQ(p->ReadListRecord(c.name, &c.position, 4, stone), c.taken);
        CZelVVtx3List* want = c.expectShared == 1 ? shared : (c.expectShared == 0 ? nullptr : other);
        EXPECT_EQ(p->GetVtx3List(), want);
    }
    EXPECT_EQ(Partition(nullptr)->ReadListRecord("stone", "\1\0\0\0\0", 5, stone), 0) << "wrong size";
}

TEST_F(PartitionRecords, DamagedRecordsAreSkippedWithoutTouchingThePartition)
{
    struct Case
    {
        const char* name;
        ZELDWORD tag;
        ZELDWORD size;
    };
    const Case cases[] = {
        {"three-byte ID", ZEL_CHUNK_PARTITION_ID, 3},
        {"eight-byte start", ZEL_CHUNK_PARTITION_START, 8},
        {"end past the list's indices", ZEL_CHUNK_PARTITION_END, 4},
        {"short matrix", ZEL_CHUNK_PARTITION_MATRIX, 60},
        {"long normal matrix", ZEL_CHUNK_PARTITION_NORMAL_MATRIX, 68},
        {"texture matrices of a layer and a half", ZEL_CHUNK_PARTITION_TEXTURE_MATRICES, 96},
        {"positions of 13 bytes", ZEL_CHUNK_PARTITION_POSITIONS, 13},
        {"normals not matching the positions", ZEL_CHUNK_PARTITION_NORMALS, 24},
        {"light-map coordinates of 12 bytes", ZEL_CHUNK_PARTITION_LIGHTMAP_COORDS, 12},
        {"marker of two bytes", ZEL_CHUNK_PARTITION_CAST_GROUP, 2},
        {"empty face chunk", ZEL_CHUNK_PARTITION_FACES, 0},
        {"unknown tag", 0xC0000199u, 4},
    };
    // Bytes of 0x7F make the end record read as 0x7F7F7F7F, far past the nine indices, so that
    // case fails by its value although its size is right. The buffer is larger than the biggest
    // size in the table.
    std::vector<unsigned char> data(512, 0x7F);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CZelVVtx3List_Partition* p = Partition(shared);
        // Six original positions are in place so that the 24 bytes of normals, enough for two
        // vertices, disagree with them.
        p->SetOriginalLists(6, kStrip.data(), nullptr);
        CZelChunkSet* before = p->Save(nullptr);
        EXPECT_EQ(p->ReadRecord(c.tag, data.data(), c.size), 0);
        CZelChunkSet* after = p->Save(nullptr);
        EXPECT_EQ(Bytes(after), Bytes(before));
        delete before;
        delete after;
    }
    CZelVVtx3List_Partition* p = Partition(shared);
    EXPECT_EQ(p->ReadRecord(ZEL_CHUNK_PARTITION_ID, nullptr, 4), 0);
    T_ZELMap<ZELDWORD, CZelVTexture*> empty;
    const ZELDWORD number = 1;
    // The number 1 has no entry in the table, so the record is refused and the light map stays
    // null.
    EXPECT_EQ(p->ReadLightMapRecord(&number, 4, empty), 0);
    EXPECT_EQ(p->GetLightMap(), nullptr);
}

TEST_F(PartitionRecords, CraftedRangesAndOriginalsAreCheckedWhenUsed)
{
    // The range is read before the list that it does not fit, the originals are fewer than the
    // range's vertices, and the light-map coordinates fewer than the originals.
    const ZELDWORD start = 3, end = 500, position = 1;
    const std::vector<VTriple> two = {{7, 7, 7}, {8, 8, 8}};
    const VDouble coord{1, 1};
    CZelVVtx3List_Partition* p = Partition(nullptr);
    ASSERT_EQ(p->ReadRecord(ZEL_CHUNK_PARTITION_START, &start, 4), 1);
    // With a list attached an end past its indices is refused, as the test above shows. Here no
    // list is known yet, so 500 is accepted, and attaching the list later does not reject it
    // either. The check therefore has to happen at each use.
    ASSERT_EQ(p->ReadRecord(ZEL_CHUNK_PARTITION_END, &end, 4), 1);
    ASSERT_EQ(p->ReadRecord(ZEL_CHUNK_PARTITION_POSITIONS, two.data(), 24), 1);
    ASSERT_EQ(p->ReadRecord(ZEL_CHUNK_PARTITION_LIGHTMAP_COORDS, &coord, 8), 1);
    ASSERT_EQ(p->ReadListRecord("stone", &position, 4, stone), 1);
    ASSERT_EQ(p->GetVtx3List(), shared);

    const std::vector<VTriple> before = Positions(shared);
    {
        CZelVVtx3List_PartitionVertices view(p, CZelVVertexBuffer::kLockRead);
        EXPECT_EQ(view.GetCount(), 0u);
    }
    p->SetMatrix(Translation(1, 0, 0).data(), RotationY(1).data(), 1);
    p->Transform(Translation(1, 0, 0).data(), nullptr, 1);
    p->EnsureTangentVectors();
    p->EnsureFaceList(1);
    EXPECT_EQ(p->GetFaceCount(), 0u) << "triangles past the list make no faces";
    p->RemoveTriangle(6);
    ZELDWORD crc = 0;
    p->GetChecksum(crc);
    EXPECT_EQ(Positions(shared).size(), before.size());
    // Each operation above ran on the range 3 to 500 of a list with nine indices. The tolerance of
    // zero demands that none of them moved a vertex at all.
    for (std::size_t i = 0; i < before.size(); ++i)
        ExpectNear3(Positions(shared)[i], before[i], 0.0f);

    // Within the list's indices but with too few originals, nothing is written either.
    const ZELDWORD fits = 9;
    // The range 3 to 9 now fits the list but needs six originals where two were read, so the move
    // is refused for a different reason than before.
    ASSERT_EQ(p->ReadRecord(ZEL_CHUNK_PARTITION_END, &fits, 4), 1);
    p->SetMatrix(Translation(1, 0, 0).data(), nullptr, 1);
    for (std::size_t i = 0; i < before.size(); ++i)
        ExpectNear3(Positions(shared)[i], before[i], 0.0f);
    p->EnsureFaceList(0);
    EXPECT_EQ(p->GetFaceCount(), 2u);
    CZelVVtx3List_Partition* tail = p->Split(6, 1);
    ASSERT_NE(tail, nullptr);
    // This partition has no subdivision to keep the split-off part, so the fixture's vector takes
    // it for release in TearDown.
    partitions.push_back(tail);
    EXPECT_EQ(shared->ExpandVertices(), 1);
    // Expanding gives each of the nine indices a vertex of its own, even with these partitions
    // attached to the list.
    EXPECT_EQ(shared->GetVtxCount(), 9u);
    shared->CollapseVertices();
    CZelChunkSet* saved = p->Save(nullptr);
    delete saved;
}
