// The model file: what Save writes reads back field for field and re-saves to the same bytes;
// the reader's naming rules, skipped and failing materials, light-map sets, unknown containers,
// short and damaged input, partitions that do not fit their lists, parts saved before they made
// their originals, and the halves of a split partition taking states of their own.
#include <algorithm>
#include <cstring>
#include <functional>

#include "model_file_test_support.h"
#include "zelVFindPoly.h"
#include "zelGUID.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"
#include "zelVVtx3List_PartitionVertices.h"

using namespace zelVideoNamespace;

namespace
{

const float kShift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -2, 0.5f, 1};

// What a partition draws: the corners of its triangles in drawing order.
std::vector<VTriple> DrawnCorners(CZelVVtx3List_Partition* partition)
{
    std::vector<VTriple> out;
    CZelVVtx3List* list = partition->GetVtx3List();
    if (list == nullptr)
        return out;
    CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
    const VTriple* positions = list->GetBufferVertices();
    const ZELWORD* indices = list->GetBufferIndices();
    const ZELWORD base = list->GetIndexValueBase();
    for (ZELDWORD j = partition->GetStart(); positions != nullptr && j < partition->GetEnd(); ++j)
        out.push_back(positions[indices != nullptr ? ZELWORD(indices[j] - base) : j]);
    return out;
}

bool SameCorners(const std::vector<VTriple>& a, const std::vector<VTriple>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const VTriple& p, const VTriple& q) { return Near(p, q); });
}

bool HasMessageStartingWith(const std::vector<std::string>& messages, const std::string& start)
{
    for (const std::string& m : messages)
        if (m.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

} // namespace

class ModelFileRoundTrip : public ModelFileTest
{
protected:
    // Two subdivisions in two states, one moved, one light with every field changed.
    void Build()
    {
        CZelVStateNode plain;
        plain.SetName("plain");
        CZelVStateNode tinted;
        tinted.SetName("tinted");
        tinted.SetAmbient(Color4{0.1f, 0.2f, 0.3f, 0.4f});
        tinted.SetDiffuse(Color4{0.5f, 0.6f, 0.7f, 0.8f});
        tinted.SetCull(ZEL_CULL_FRONT);
        tinted.SetDepth(ZEL_DEPTH_TEST);
        tinted.SetSrcBlend(ZEL_BLEND_SRC_ALPHA);
        tinted.SetDstBlend(ZEL_BLEND_INV_SRC_ALPHA);
        tinted.SetLighting(1);
        ASSERT_NE(AddCube("door", &plain), nullptr);
        ASSERT_NE(AddCube("wheel", &tinted), nullptr);
        model->GetSubdivision("wheel")->SetID(41);
        model->SetMatrix("wheel", kShift, 1);

        CZelVLight* light = model->AddLight(nullptr);
        ASSERT_NE(light, nullptr);
        light->SetType(ZEL_LIGHT_SPOT);
        light->SetIlluminateDynamic(0);
        light->SetAmbientColor(Color4{0.25f, 0.5f, 0.75f, 1});
        light->SetDiffuseColor(Color4{1, 0.5f, 0.25f, 0.125f});
        light->SetSpecularColor(Color4{0.3f, 0.3f, 0.3f, 0.3f});
        light->SetPosition(VTriple{1, 2, 3});
        light->SetDirection(VTriple{0, 0, 1});
        light->SetSpotCutoff(30);
        light->SetConstantAttenuation(0.5f);
        light->SetLinearAttenuation(0.25f);
        light->SetQuadraticAttenuation(0.125f);
        light->SetEnabled(0);
        // As after its own load: every partition holds its originals.
        model->EnsureActiveVertexLists();
        // Partition fields that are not at their defaults, so that a record the reader passed
        // over would show in the re-saved bytes.
        const float scroll[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1};
        model->SetTextureMatrix("wheel", scroll, 2);
        CZelVVtx3List_Partition* door = model->GetSubdivision("door")->GetPartition(0);
        door->SetID(7);
        door->GetCastShadowGroups().Add(5);
        door->GetCaptureShadowGroups().Add(3);
        door->GetCaptureShadowGroups().Add(9);
        std::vector<VDouble> coords(door->GetOriginalVtxCount());
        for (std::size_t i = 0; i < coords.size(); ++i)
            coords[i] = VDouble{0.125f * float(i), 1 - 0.125f * float(i)};
        ASSERT_EQ(door->SetLightMapCoords(coords.data(), ZELDWORD(coords.size())), 1);
        model->BuildOctree();
    }
};

TEST_F(ModelFileRoundTrip, EveryFieldReadsBackAndTheModelResavesToTheSameBytes)
{
    Build();
    const std::vector<std::uint8_t> bytes = SavedBytes(model);
    CZelVModel* loaded = Read(bytes);

    EXPECT_EQ(StateNames(loaded), StateNames(model));
    EXPECT_EQ(SubdivisionNames(loaded), SubdivisionNames(model));
    const CZelVStateNode* a = model->GetFirstStateNode();
    const CZelVStateNode* b = loaded->GetFirstStateNode();
    for (; a != nullptr && b != nullptr; a = a->GetNextState(), b = b->GetNextState())
    {
        EXPECT_EQ(a->Compare(b), 0) << a->GetName();
        const Color4 sa = a->GetSpecular(), sb = b->GetSpecular();
        EXPECT_EQ(std::memcmp(&sa, &sb, sizeof(Color4)), 0);
    }

    for (const char* name : {"door", "wheel"})
    {
        CZelVSubdivisionInfo* before = model->GetSubdivision(name);
        CZelVSubdivisionInfo* after = loaded->GetSubdivision(name);
        ASSERT_NE(after, nullptr) << name;
        EXPECT_EQ(after->GetID(), before->GetID());
        ASSERT_EQ(after->GetPartitionCount(), before->GetPartitionCount());
        EXPECT_EQ(std::memcmp(after->GetMatrix(), before->GetMatrix(), 64), 0) << name;
        CZelVVtx3List* listBefore = before->GetPartitionVtxList(0);
        CZelVVtx3List* listAfter = after->GetPartitionVtxList(0);
        ASSERT_NE(listAfter, nullptr);
        EXPECT_EQ(HeapIndices(listAfter), HeapIndices(listBefore));
        const std::vector<VTriple> p = HeapPositions(listBefore), q = HeapPositions(listAfter);
        ASSERT_EQ(p.size(), q.size());
        for (std::size_t i = 0; i < p.size(); ++i)
            EXPECT_TRUE(Near(p[i], q[i])) << name << " vertex " << i;
    }
    // New subdivisions never reuse an ID that was read.
    EXPECT_GT(loaded->GetNextSubdivisionID(), 41u);

    ASSERT_NE(loaded->GetEnvNode(), nullptr);
    ASSERT_EQ(loaded->GetEnvNode()->GetLightCount(), 1u);
    const CZelVLight* original = model->GetEnvNode()->GetLightByIndex(0);
    const CZelVLight* read = loaded->GetEnvNode()->GetLightByIndex(0);
    EXPECT_EQ(read->Compare(*original), 0);
    EXPECT_EQ(read->GetType(), ZEL_LIGHT_SPOT);
    EXPECT_EQ(read->GetIlluminateDynamic(), 0);
    EXPECT_EQ(read->GetIlluminateLightMap(), 1);
    EXPECT_EQ(read->GetEnabled(), 1) << "the enabled flag is not stored and reads back on";
    EXPECT_TRUE(loaded->HasOctree());

    EXPECT_EQ(SavedBytes(loaded), bytes);
}

TEST_F(ModelFileRoundTrip, SaveWritesTheTreeInItsOrder)
{
    Build();
    // A material on one state and a light map on one partition: both go ahead of the states
    // and subdivisions that refer to them.
    CZelVMaterial* stone = engine->CreateMaterial("stone", nullptr, nullptr);
    ASSERT_NE(stone, nullptr);
    CZelVTexture* map = engine->Internal_CreateTexture();
    std::vector<std::uint8_t> pixels(4 * 4 * 3, 200);
    map->Load(4, 4, 24, pixels.data());
    stone->SetTexture(0, map);
    model->GetSubdivision("door")->GetPartitionVtxList(0)->GetStateNode()->SetMaterial(stone);
    model->GetSubdivision("wheel")->GetPartition(0)->SetLightMap(map);
    map->Release();

    const std::vector<std::uint8_t> bytes = SavedBytes(model, 0);
    std::vector<ZELDWORD> tags;
    ZelChunkHeader root;
    ASSERT_EQ(zelParseChunkHeader(bytes.data(), bytes.size(), root), ZEL_CHUNK_OK);
    EXPECT_EQ(root.tag, ZEL_CHUNK_MODEL);
    for (std::size_t at = root.headerSize; at < bytes.size();)
    {
        ZelChunkHeader h;
        ASSERT_EQ(zelParseChunkHeader(bytes.data() + at, bytes.size() - at, h), ZEL_CHUNK_OK);
        tags.push_back(h.tag);
        at += h.size;
    }
    const std::vector<ZELDWORD> expected = {ZEL_CHUNK_MODEL_MATERIAL, ZEL_CHUNK_LIGHTMAP_SET, ZEL_CHUNK_STATE,
                                            ZEL_CHUNK_STATE,          ZEL_CHUNK_SUBDIVISION,  ZEL_CHUNK_SUBDIVISION,
                                            ZEL_CHUNK_LIGHT,          ZEL_CHUNK_OCTREE};
    EXPECT_EQ(tags, expected);
}

TEST_F(ModelFileTest, StateContainersAreNamedUniquelyAndGetOneSubdivisionEachInReverse)
{
    RecordWriter file;
    for (const char* name : {"A", "A", "", "A"})
        file.Add(RecordWriter::State(name));
    CZelVModel* loaded = Read(file.Bytes());
    EXPECT_EQ(StateNames(loaded), (std::vector<std::string>{"A", "A_2", "unnamed", "A_3"}));
    EXPECT_EQ(SubdivisionNames(loaded), (std::vector<std::string>{"A_3", "unnamed", "A_2", "A"}));
    for (const CZelVSubdivisionInfo* s = loaded->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        EXPECT_EQ(s->GetPartitionCount(), 1u) << s->GetName();
    // The model's own rule for new names starts at _1.
    char* unique = loaded->GetUniqueStateName("A");
    EXPECT_STREQ(unique, "A_1");
    zelFree(unique);
}

TEST_F(ModelFileTest, LongStateNamesKeepTheirFirst255BytesBeforeTheNumber)
{
    const std::string name(300, 'x');
    RecordWriter file;
    for (int i = 0; i < 2; ++i)
        file.Add(RecordWriter::State(name.c_str()));
    CZelVModel* loaded = Read(file.Bytes());
    const std::string kept(255, 'x');
    EXPECT_EQ(StateNames(loaded), (std::vector<std::string>{kept, kept + "_2"}));
}

TEST_F(ModelFileTest, UnknownContainersAreReadInPlace)
{
    RecordWriter file;
    auto* wrapper = new CZelChunkSet("wrapper", 0xC0000999u);
    CZelChunkSet* state = RecordWriter::State("inside");
    wrapper->Append(state);
    delete state;
    file.Add(wrapper);
    CZelVModel* loaded = Read(file.Bytes());
    EXPECT_EQ(StateNames(loaded), std::vector<std::string>{"inside"});
}

TEST_F(ModelFileTest, EmbeddedMaterialsAreSkippedWholeWhetherKnownLoadedOrFailing)
{
    CZelVMaterial* stone = engine->CreateMaterial("stone", nullptr, nullptr);
    ASSERT_NE(stone, nullptr);

    // Each material record hides a subdivision record inside it: whatever happens to the
    // material, the model reader must not see it.
    auto material = [](const char* name) {
        auto* record = new CZelChunkSet(name, ZEL_CHUNK_MODEL_MATERIAL);
        CZelChunkSet inner("hidden", ZEL_CHUNK_SUBDIVISION);
        record->Append(&inner);
        RecordWriter::U32(*record, ZEL_CHUNK_LIGHTMAP_NUMBER, 1);
        return record;
    };
    RecordWriter file;
    file.Add(material("stone"));   // known by name: skipped
    file.Add(material("unknown")); // loaded from the record
    CZelChunkSet* state = RecordWriter::State("after");
    state->Append(0, ZEL_CHUNK_STATE_MATERIAL_NAME, "stone", ZELVAR_EMPTY, nullptr);
    file.Add(state);
    CZelChunkSet* missing = RecordWriter::State("missing");
    missing->Append(0, ZEL_CHUNK_STATE_MATERIAL_NAME, "nope", ZELVAR_EMPTY, nullptr);
    file.Add(missing);

    CZelChunkSet* byGuid = RecordWriter::State("byGuid");
    zelGUID guid{0x12345678u, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    byGuid->Append(16, ZEL_CHUNK_STATE_MATERIAL_GUID, nullptr, ZelVarType(13), &guid);
    file.Add(byGuid);

    CZelVModel* loaded = Read(file.Bytes());
    EXPECT_EQ(StateNames(loaded), (std::vector<std::string>{"after", "missing", "byGuid"}));
    EXPECT_EQ(SubdivisionNames(loaded), (std::vector<std::string>{"byGuid", "missing", "after"}));
    ASSERT_EQ(loaded->GetLoadedMaterials().GetSize(), 1u);
    EXPECT_STREQ(loaded->GetLoadedMaterials()[0]->GetName(), "unknown");
    EXPECT_EQ(loaded->GetFirstStateNode()->GetMaterial(), stone);
    EXPECT_EQ(loaded->GetFirstStateNode()->GetNextState()->GetMaterial(), nullptr);
    const std::vector<std::string> messages = Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Could not find material matching name 'nope' for model\r\n"),
              messages.end());
    const std::string guidMessage =
        std::string("Could not find material matching GUID ") + zelFormatGUID(&guid).GetString() + " for model\r\n";
    EXPECT_NE(std::find(messages.begin(), messages.end(), guidMessage), messages.end());
    stone->Release();
}

TEST_F(ModelFileTest, LightMapsTravelInSetsAndIncompleteSetsAddNothing)
{
    ASSERT_NE(AddCube("lit"), nullptr);
    ASSERT_NE(AddCube("dark"), nullptr);
    CZelVTexture* map = engine->Internal_CreateTexture();
    std::vector<std::uint8_t> pixels(4 * 4 * 3, 200);
    map->Load(4, 4, 24, pixels.data());
    model->GetSubdivision("lit")->GetPartition(0)->SetLightMap(map);
    map->Release();

    const std::vector<std::uint8_t> bytes = SavedBytes(model);
    CZelVModel* loaded = Read(bytes);
    CZelVTexture* read = loaded->GetSubdivision("lit")->GetPartition(0)->GetLightMap();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetWidth(), 4u);
    EXPECT_EQ(loaded->GetSubdivision("dark")->GetPartition(0)->GetLightMap(), nullptr);

    // The same file with the set's number made 0, or its material record turned into one the
    // set does not know: the partition naming number 1 finds nothing.
    ZelChunkHeader root;
    ASSERT_EQ(zelParseChunkHeader(bytes.data(), bytes.size(), root), ZEL_CHUNK_OK);
    ZelChunkHeader set, number, material;
    ASSERT_EQ(zelParseChunkHeader(bytes.data() + root.headerSize, bytes.size() - root.headerSize, set), ZEL_CHUNK_OK);
    ASSERT_EQ(set.tag, ZEL_CHUNK_LIGHTMAP_SET);
    const std::size_t numberAt = root.headerSize + set.headerSize;
    ASSERT_EQ(zelParseChunkHeader(bytes.data() + numberAt, bytes.size() - numberAt, number), ZEL_CHUNK_OK);
    ASSERT_EQ(number.tag, ZEL_CHUNK_LIGHTMAP_NUMBER);
    const std::size_t materialAt = numberAt + number.size;
    ASSERT_EQ(zelParseChunkHeader(bytes.data() + materialAt, bytes.size() - materialAt, material), ZEL_CHUNK_OK);
    ASSERT_EQ(material.tag, ZEL_CHUNK_MODEL_MATERIAL);
    const struct
    {
        const char* what;
        std::size_t at;
        ZELDWORD value;
    } damaged[] = {{"number 0", numberAt + number.headerSize, 0}, {"no material", materialAt + 4, 0xC0000999u}};
    for (const auto& d : damaged)
    {
        std::vector<std::uint8_t> changed = bytes;
        zelStoreLE32(changed.data() + d.at, d.value);
        CZelVModel* incomplete = Read(changed);
        EXPECT_EQ(incomplete->GetSubdivision("lit")->GetPartition(0)->GetLightMap(), nullptr) << d.what;
        EXPECT_EQ(SubdivisionNames(incomplete).size(), 2u) << d.what;
    }
}

TEST_F(ModelFileTest, ALoadEndingEarlyKeepsWhatItReadAndSaysSo)
{
    ASSERT_NE(AddCube("first"), nullptr);
    ASSERT_NE(AddCube("second"), nullptr);
    const std::vector<std::uint8_t> whole = SavedBytes(model);
    const std::size_t before = Messages().size();

    // The byte count ends inside the last record of the last subdivision: everything before it
    // remains.
    CZelVModel* cut = Read(whole, whole.size() - 8);
    EXPECT_TRUE(
        HasMessageStartingWith(Messages(), "Ostrane model object load failed.\nBytes processed before failure: "));
    EXPECT_GT(Messages().size(), before);
    EXPECT_EQ(StateNames(cut).size(), 1u);
    ASSERT_NE(cut->GetSubdivision("first"), nullptr);
    ASSERT_NE(cut->GetSubdivision("second"), nullptr);
    EXPECT_EQ(cut->GetSubdivision("first")->GetPartitionCount(), 1u);
    EXPECT_EQ(cut->GetSubdivision("first")->GetPartition(0)->GetFaceCount(),
              model->GetSubdivision("first")->GetPartition(0)->GetFaceCount());

    // A stream shorter than the byte count: the root itself does not fit, nothing is read, and
    // the failure is logged rather than passed over.
    const std::size_t afterCount = Messages().size();
    CZelVModel* shortStream =
        Read(std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2), whole.size());
    EXPECT_GT(Messages().size(), afterCount);
    EXPECT_FALSE(shortStream->IsValid());

    // The whole file read again with its exact count logs nothing.
    const std::size_t afterCut = Messages().size();
    Read(whole);
    EXPECT_EQ(Messages().size(), afterCut);
}

TEST_F(ModelFileTest, PartitionsThatDoNotFitTheirListAreDroppedWithALogLine)
{
    // One state with a 3-vertex list; three subdivisions whose partitions name it: one fits, one
    // runs past its vertices, one has originals for fewer vertices than it draws.
    RecordWriter file;
    file.Add(RecordWriter::State("S"));
    auto subdivision = [](const char* name, ZELDWORD end, ZELDWORD originals) {
        auto* s = new CZelChunkSet(name, ZEL_CHUNK_SUBDIVISION);
        CZelChunkSet partition(static_cast<const char*>(nullptr), ZEL_CHUNK_PARTITION);
        RecordWriter::U32(partition, ZEL_CHUNK_PARTITION_LIST, 0, "S");
        RecordWriter::U32(partition, ZEL_CHUNK_PARTITION_START, 0);
        RecordWriter::U32(partition, ZEL_CHUNK_PARTITION_END, end);
        if (originals != 0)
        {
            std::vector<VTriple> positions(originals, VTriple{1, 1, 1});
            partition.Append(ZELDWORD(originals * sizeof(VTriple)), ZEL_CHUNK_PARTITION_POSITIONS, nullptr,
                             ZELVAR_FLOAT, positions.data());
        }
        s->Append(&partition);
        return s;
    };
    file.Add(subdivision("fits", 3, 0));
    file.Add(subdivision("past", 7, 0));
    file.Add(subdivision("short", 3, 2));
    CZelVModel* loaded = Read(file.Bytes());
    ASSERT_EQ(SubdivisionNames(loaded), (std::vector<std::string>{"fits", "past", "short"}));
    EXPECT_EQ(loaded->GetSubdivision("fits")->GetPartitionCount(), 1u);
    EXPECT_EQ(loaded->GetSubdivision("past")->GetPartitionCount(), 0u);
    EXPECT_EQ(loaded->GetSubdivision("short")->GetPartitionCount(), 0u);
    int dropped = 0;
    for (const std::string& m : Messages())
        dropped += m.find("does not fit its vertex list") != std::string::npos ? 1 : 0;
    EXPECT_EQ(dropped, 2);
}

TEST_F(ModelFileTest, DamagedOctreeRecordsOfEitherLayoutLeaveNoTreeAndReadingGoesOn)
{
    RecordWriter file;
    auto* octree = new CZelChunkSet(static_cast<const char*>(nullptr), ZEL_CHUNK_OCTREE);
    const std::uint8_t junk[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    octree->Append(sizeof junk, ZEL_CHUNK_OCTREE_OLD_NODES, nullptr, ZELVAR_BINARY, junk);
    octree->Append(sizeof junk, ZEL_CHUNK_OCTREE_NODES, nullptr, ZELVAR_BINARY, junk);
    octree->Append(0, ZEL_CHUNK_OCTREE_DISPLACED, "nobody", ZELVAR_EMPTY, nullptr);
    file.Add(octree);
    file.Add(RecordWriter::State("after"));
    CZelVModel* loaded = Read(file.Bytes());
    EXPECT_EQ(StateNames(loaded), std::vector<std::string>{"after"});
    EXPECT_FALSE(loaded->HasOctree()) << "a node table that does not read leaves no tree";
}

TEST_F(ModelFileTest, MaterialsAreWrittenUnlessFlagOneAndResolveThroughTheRegistry)
{
    CZelVMaterial* stone = engine->CreateMaterial("stone", nullptr, nullptr);
    CZelVTexture* texture = engine->Internal_CreateTexture();
    std::vector<std::uint8_t> pixels(2 * 2 * 3, 90);
    texture->Load(2, 2, 24, pixels.data());
    stone->SetTexture(0, texture);
    texture->Release();
    CZelVStateNode state;
    stone->AddRef();
    state.SetMaterial(stone);
    ASSERT_NE(AddCube("c", &state), nullptr);
    state.SetMaterial(nullptr);
    stone->Release();

    auto countMaterials = [](const std::vector<std::uint8_t>& bytes) {
        int n = 0;
        ZelChunkHeader root;
        zelParseChunkHeader(bytes.data(), bytes.size(), root);
        for (std::size_t at = root.headerSize; at < bytes.size();)
        {
            ZelChunkHeader h;
            if (zelParseChunkHeader(bytes.data() + at, bytes.size() - at, h) != ZEL_CHUNK_OK)
                break;
            n += h.tag == ZEL_CHUNK_MODEL_MATERIAL ? 1 : 0;
            at += h.size;
        }
        return n;
    };
    EXPECT_EQ(countMaterials(SavedBytes(model, 0)), 1);
    EXPECT_EQ(countMaterials(SavedBytes(model, 1)), 0);
    // Either way the reader finds the material already registered.
    for (int flags : {0, 1})
    {
        CZelVModel* loaded = Read(SavedBytes(model, flags));
        ASSERT_NE(loaded->GetFirstStateNode(), nullptr);
        EXPECT_EQ(loaded->GetFirstStateNode()->GetMaterial(), engine->GetMaterial("stone")) << flags;
        EXPECT_EQ(loaded->GetLoadedMaterials().GetSize(), 0u);
    }
    stone->Release();
}

// A host hook hears of every record the reader reads, in file order, with its name and data;
// containers come with no data. The records are only made when a hook is set.
TEST_F(ModelFileRoundTrip, AReadingHookHearsEveryRecordWithItsNameAndData)
{
    Build();
    const std::vector<std::uint8_t> bytes = SavedBytes(model);
    struct Heard
    {
        ZELDWORD tag;
        std::string name;
        std::vector<std::uint8_t> data;
        bool operator==(const Heard& o) const { return tag == o.tag && name == o.name && data == o.data; }
    };
    std::vector<Heard> expected;
    std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end) {
        while (at < end)
        {
            ZelChunkHeader h;
            ASSERT_EQ(zelParseChunkHeader(bytes.data() + at, end - at, h), ZEL_CHUNK_OK);
            const bool container = h.type == ZELVAR_CHUNKSET;
            const std::uint8_t* data = bytes.data() + at + h.headerSize;
            expected.push_back(
                {h.tag, std::string(h.name, h.nameLength),
                 container ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(data, data + h.dataSize)});
            if (container)
                walk(at + h.headerSize, at + h.size);
            at += h.size;
        }
    };
    walk(0, bytes.size());

    std::vector<Heard> heard;
    engine->SetOnReadingModelChunk(
        [](CZelVModel*, const CZelChunk& chunk, void* user) {
            const auto* data = static_cast<const std::uint8_t*>(chunk.GetData());
            static_cast<std::vector<Heard>*>(user)->push_back(
                {chunk.GetTag(), chunk.GetName().GetString(),
                 data != nullptr ? std::vector<std::uint8_t>(data, data + chunk.GetDataSize())
                                 : std::vector<std::uint8_t>()});
        },
        &heard);
    CZelVModel* loaded = Read(bytes);
    engine->SetOnReadingModelChunk(nullptr, nullptr);
    ASSERT_GT(expected.size(), 20u);
    EXPECT_TRUE(heard == expected) << heard.size() << " records heard of " << expected.size();
    EXPECT_EQ(SavedBytes(loaded), bytes);
}

// Two states of one name but different colours (callers name states freely, and merged models
// bring their own): partitions name their state in the file, so each must come back drawing
// its own list in its own state.
TEST_F(ModelFileTest, StatesSharingANameKeepTheirOwnPartitionsThroughAFile)
{
    CZelVStateNode red, blue;
    red.SetDiffuse(Color4{1, 0, 0, 1});
    blue.SetDiffuse(Color4{0, 0, 1, 1});
    ASSERT_NE(AddCube("red", &red), nullptr);
    ASSERT_NE(AddCube("blue", &blue), nullptr);
    // As two imported models that both name a state after their material "A" leave it after a
    // merge.
    for (const char* name : {"red", "blue"})
        model->GetSubdivision(name)->GetPartitionVtxList(0)->GetStateNode()->SetName("A");
    model->Transform("blue", kShift, 1);
    model->EnsureActiveVertexLists();

    const std::vector<std::uint8_t> bytes = SavedBytes(model);
    CZelVModel* loaded = Read(bytes);
    EXPECT_EQ(StateNames(loaded).size(), 2u);
    for (const char* name : {"red", "blue"})
    {
        CZelVSubdivisionInfo* before = model->GetSubdivision(name);
        CZelVSubdivisionInfo* after = loaded->GetSubdivision(name);
        ASSERT_NE(after, nullptr) << name;
        ASSERT_EQ(after->GetPartitionCount(), 1u) << name;
        CZelVVtx3List* listAfter = after->GetPartitionVtxList(0);
        ASSERT_NE(listAfter, nullptr) << name;
        EXPECT_EQ(listAfter->GetStateNode()->Compare(before->GetPartitionVtxList(0)->GetStateNode()), 0) << name;
        const std::vector<VTriple> p = HeapPositions(before->GetPartitionVtxList(0)), q = HeapPositions(listAfter);
        ASSERT_EQ(p.size(), q.size()) << name;
        for (std::size_t i = 0; i < p.size(); ++i)
            EXPECT_TRUE(Near(p[i], q[i])) << name << " vertex " << i;
    }
    EXPECT_NE(loaded->GetSubdivision("red")->GetPartitionVtxList(0),
              loaded->GetSubdivision("blue")->GetPartitionVtxList(0));
    EXPECT_EQ(SavedBytes(loaded), bytes);
}

// A node table of the older layout (no neighbour lists) inside the model file builds the tree;
// the tree then saves in the current layout, which for a one-leaf tree differs from the old
// only by six empty neighbour lists.
TEST_F(ModelFileTest, AnOlderOctreeTableIsReadFromTheFile)
{
    ASSERT_NE(AddCube("box"), nullptr);
    model->EnsureActiveVertexLists();
    model->BuildOctree();
    const std::vector<std::uint8_t> current = SavedBytes(model);

    // The octree container is the root's last record and holds only the node table.
    ZelChunkHeader root, octree, table;
    ASSERT_EQ(zelParseChunkHeader(current.data(), current.size(), root), ZEL_CHUNK_OK);
    std::size_t octreeAt = root.headerSize;
    for (;;)
    {
        ASSERT_EQ(zelParseChunkHeader(current.data() + octreeAt, current.size() - octreeAt, octree), ZEL_CHUNK_OK);
        if (octreeAt + octree.size == current.size())
            break;
        octreeAt += octree.size;
    }
    ASSERT_EQ(octree.tag, ZEL_CHUNK_OCTREE);
    const std::size_t tableAt = octreeAt + octree.headerSize;
    ASSERT_EQ(zelParseChunkHeader(current.data() + tableAt, current.size() - tableAt, table), ZEL_CHUNK_OK);
    ASSERT_EQ(table.tag, ZEL_CHUNK_OCTREE_NODES);
    ASSERT_EQ(tableAt + table.size, current.size()) << "one leaf, nothing displaced";

    std::vector<std::uint8_t> old(current.begin(), current.end() - 24);
    for (std::size_t at : {std::size_t(0), octreeAt, tableAt})
        zelStoreLE32(old.data() + at, zelLoadLE32(old.data() + at) - 24);
    zelStoreLE32(old.data() + tableAt + 4, ZEL_CHUNK_OCTREE_OLD_NODES);

    CZelVModel* loaded = Read(old);
    ASSERT_TRUE(loaded->HasOctree());
    // Saved before picking: a pick gives the faces edge planes, which their record then carries.
    EXPECT_EQ(SavedBytes(loaded), current);
    ZelFindPolyIn down;
    down.origin = VTriple{0.5f, 5, 0.5f};
    down.direction = VTriple{0, -1, 0};
    down.flags = ZEL_FINDPOLY_OCTREE_ONLY;
    ZelFindPolyResult hit;
    ASSERT_TRUE(loaded->FindClosestPolygon(down, hit));
    EXPECT_FLOAT_EQ(hit.distance, 4);
}

// Parts fresh from AddPolygonToModel (and parts of a subdivision that keeps no originals) hold
// their vertices only on the heap until something asks for their originals. Saved through the
// engine and loaded back, each must draw the same corners and normals as before, and its file
// must be the one it gets once its originals are made; saving leaves the model as it was.
TEST_F(ModelFileTest, PartsWithoutOriginalsKeepTheirGeometryThroughTheEngine)
{
    // Two triangles without indices, one normal each way.
    const float strip[] = {0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 0, 0, 2, 3, 0, 0, 3, 1};
    const float stripNormals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    const struct
    {
        const char* name;
        std::function<void()> build;
    } cases[] = {
        {"indexed polygons", [&] { ASSERT_NE(AddCube("box"), nullptr); }},
        {"polygons without indices",
         [&] {
             CZelVStateNode state;
             ASSERT_NE(model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 6, strip, stripNormals, nullptr, nullptr, nullptr,
                                                0, "strip", 0, &state),
                       nullptr);
         }},
        {"a second part over the back half of a list",
         [&] {
             CZelVVtx3List_Partition* box = AddCube("box");
             ASSERT_NE(box, nullptr);
             ASSERT_NE(model->AddSubdivision("back", box->GetVtx3List(), 18, 36), nullptr);
         }},
        {"a moved subdivision that keeps no originals",
         [&] {
             ASSERT_NE(AddCube("box"), nullptr);
             model->GetSubdivision("box")->SetUseOriginalPartitionVertices(0);
             model->Transform("box", kShift, 1);
         }},
    };
    // Each partition's own vertices, in subdivision and partition order.
    const auto corners = [](const CZelVModel* m, std::vector<VTriple>& positions, std::vector<VTriple>& normals) {
        for (CZelVSubdivisionInfo* s = m->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
            {
                CZelVVtx3List_PartitionVertices view(s->GetPartition(p), CZelVVertexBuffer::kLockRead);
                for (ZELDWORD i = 0; i < view.GetCount(); ++i)
                {
                    positions.push_back(view.GetPositions()[i]);
                    normals.push_back(view.GetNormals()[i]);
                }
            }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->FreeModel(model);
        model = engine->CreateModel();
        ASSERT_NE(model, nullptr);
        c.build();
        if (HasFatalFailure())
            return;
        std::vector<VTriple> positions, normals;
        corners(model, positions, normals);
        ASSERT_FALSE(positions.empty());

        unsigned long size = 0;
        ASSERT_EQ(engine->SaveModel(ZEL_MODEL_ZEL, model, nullptr, &size, 1, 1, nullptr), 0u);
        std::vector<std::uint8_t> bytes(size);
        ASSERT_EQ(engine->SaveModel(ZEL_MODEL_ZEL, model, bytes.data(), &size, 0, 1, nullptr), 0u);
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            EXPECT_EQ(s->GetPartition(0)->GetOriginalVtxCount(), 0u) << "saving made originals in " << s->GetName();

        CZelMemoryStream* stream = Stream(bytes);
        CZelVModel* loaded = engine->LoadModel(stream, long(bytes.size()), c.name, ZEL_MODEL_ZEL, 0);
        stream->Release();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(SubdivisionNames(loaded), SubdivisionNames(model));
        std::vector<VTriple> loadedPositions, loadedNormals;
        corners(loaded, loadedPositions, loadedNormals);
        ASSERT_EQ(loadedPositions.size(), positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            EXPECT_TRUE(Near(loadedPositions[i], positions[i])) << "position " << i;
            EXPECT_TRUE(Near(loadedNormals[i], normals[i])) << "normal " << i;
        }
        engine->FreeModel(loaded);

        // Once the partitions have made their originals the model saves to the same bytes.
        for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            s->GetPartition(0)->EnsureOriginalLists();
        EXPECT_EQ(SavedBytes(model), bytes);
    }
}

// Split halves draw from one list, in the model and in its file, as files written before always
// had them. A new state for one half (a material dropped on it) must leave the other half drawing
// in the state it had, whether the halves were split just now or read from such a file.
TEST_F(ModelFileTest, AHalfOfASplitPartitionTakesANewStateAloneAlsoWhenReadFromAFile)
{
    constexpr ZELDWORD kHalf = 18;
    CZelVStateNode grey;
    grey.SetDiffuse(Color4{0.5f, 0.5f, 0.5f, 1});
    CZelVVtx3List_Partition* whole = AddCube("box", &grey);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(whole->Split(kHalf, 1), nullptr);
    const std::vector<std::uint8_t> splitFile = SavedBytes(model);
    CZelVModel* fromFile = Read(splitFile);

    CZelVStateNode red(&grey, 0);
    red.SetDiffuse(Color4{1, 0, 0, 1});
    for (CZelVModel* m : {model, fromFile})
    {
        SCOPED_TRACE(m == model ? "split in the model" : "read from a file");
        CZelVSubdivisionInfo* box = m->GetSubdivision("box");
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->GetPartitionCount(), 2u);
        CZelVVtx3List_Partition* first = box->GetPartition(0);
        CZelVVtx3List_Partition* second = box->GetPartition(1);
        ASSERT_EQ(first->GetVtx3List(), second->GetVtx3List()) << "the halves share their list";
        const std::vector<VTriple> firstCorners = DrawnCorners(first);
        const std::vector<VTriple> secondCorners = DrawnCorners(second);
        ASSERT_EQ(firstCorners.size(), kHalf);

        first->ChangeState(&red);

        ASSERT_NE(first->GetVtx3List(), nullptr);
        ASSERT_NE(second->GetVtx3List(), nullptr);
        EXPECT_EQ(first->GetVtx3List()->GetStateNode()->Compare(&red), 0) << "the changed half";
        EXPECT_EQ(second->GetVtx3List()->GetStateNode()->Compare(&grey), 0) << "the other half keeps its state";
        EXPECT_TRUE(SameCorners(DrawnCorners(first), firstCorners));
        EXPECT_TRUE(SameCorners(DrawnCorners(second), secondCorners));
        EXPECT_EQ(box->GetPartition(1), first) << "a partition that changes state goes last, as before";

        // Written and read again, each half keeps its own state and triangles.
        CZelVModel* again = Read(SavedBytes(m));
        CZelVSubdivisionInfo* reread = again->GetSubdivision("box");
        ASSERT_NE(reread, nullptr);
        ASSERT_EQ(reread->GetPartitionCount(), 2u);
        EXPECT_EQ(reread->GetPartitionVtxList(0)->GetStateNode()->Compare(&grey), 0);
        EXPECT_EQ(reread->GetPartitionVtxList(1)->GetStateNode()->Compare(&red), 0);
        EXPECT_TRUE(SameCorners(DrawnCorners(reread->GetPartition(0)), secondCorners));
        EXPECT_TRUE(SameCorners(DrawnCorners(reread->GetPartition(1)), firstCorners));
    }
}

// The half a split makes is as lit and shadowed as the whole was: it keeps the light map with
// the coordinates of its own vertices, and the shadow groups.
TEST_F(ModelFileTest, BothHalvesOfASplitKeepTheLightMapCoordinatesOfTheirVerticesAndTheShadowGroups)
{
    // Three triangles; the last one uses vertices 1 to 5, the first two vertices 0 to 3.
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0};
    const std::vector<ZELWORD> indices = {0, 1, 2, 0, 2, 3, 1, 4, 5};
    CZelVStateNode plain;
    CZelVVtx3List_Partition* whole = model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 6, positions.data(), nullptr, nullptr,
                                                              nullptr, indices.data(), 9, "strip", 0, &plain);
    ASSERT_NE(whole, nullptr);
    CZelVTexture* map = engine->Internal_CreateTexture();
    std::vector<VDouble> coords;
    for (int v = 0; v < 6; ++v)
        coords.push_back(VDouble{float(v), float(10 + v)});
    ASSERT_EQ(whole->SetLightMapCoords(coords.data(), 6), 1);
    whole->SetLightMap(map);
    whole->GetCastShadowGroups().Add(4);
    whole->GetCaptureShadowGroups().Add(2);

    CZelVVtx3List_Partition* last = whole->Split(6, 1);
    ASSERT_NE(last, nullptr);

    struct Half
    {
        const char* what;
        CZelVVtx3List_Partition* partition;
        ZELDWORD firstVertex;
        ZELDWORD vertexCount;
    };
    for (const Half& half : {Half{"kept", whole, 0, 4}, Half{"split off", last, 1, 5}})
    {
        SCOPED_TRACE(half.what);
        const CZelVVtx3List_Partition* p = half.partition;
        EXPECT_EQ(p->GetLightMap(), map);
        ASSERT_EQ(p->GetLightMapCoordCount(), half.vertexCount);
        for (ZELDWORD k = 0; k < half.vertexCount; ++k)
            EXPECT_FLOAT_EQ(p->GetLightMapCoords()[k].y, float(10 + half.firstVertex + k)) << k;
        ASSERT_EQ(p->GetCastShadowGroups().GetSize(), 1u);
        EXPECT_EQ(p->GetCastShadowGroups()[0], 4u);
        ASSERT_EQ(p->GetCaptureShadowGroups().GetSize(), 1u);
        EXPECT_EQ(p->GetCaptureShadowGroups()[0], 2u);
    }
    map->Release();
}
