// The level's shared domino model: creation, growth and its refusals, filing dominoes, the
// partitions of alike runs, the pick faces, the material, and its four records in and out.
#include <cstdint>
#include <string>
#include <vector>

#include "TxChunkSet.h"
#include "TxConsole.h"
#include "TxDomino.h"
#include "TxStockAssets.h"
#include "TxStream.h"
#include "world/world_fixture.h"
#include "zelVFace.h"
#include "zelVMaterial.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// A 1 x 2 x 0.4 box in the slot layout: front 0-3, back 4-7, then the ring top, right, bottom,
// left whose neighbouring faces share vertices.
constexpr float kW = 0.5f, kH = 1.0f, kD = 0.2f;
// A slot is 16 vertices with the box centred on the origin, so x = 3 puts vertex 0 at 2.5. The 8
// corners appear twice, once in the front and back faces and once in the ring. AddBox also copies
// these values as the normals; they are not unit vectors.
const VTriple kBox[16] = {{-kW, kH, kD},  {-kW, -kH, kD},  {kW, kH, kD},   {kW, -kH, kD},
                          {-kW, kH, -kD}, {-kW, -kH, -kD}, {kW, kH, -kD},  {kW, -kH, -kD},
                          {-kW, kH, kD},  {-kW, kH, -kD},  {kW, kH, kD},   {kW, kH, -kD},
                          {kW, -kH, kD},  {kW, -kH, -kD},  {-kW, -kH, kD}, {-kW, -kH, -kD}};
// Six faces of two triangles, 6 indices each, in the order front, back, top, right, bottom, left.
// The numbers are local to one slot (0 to 15), so whoever copies them has to add the slot's first
// vertex.
const ZELWORD kBoxIndices[36] = {0,  2,  3,  1,  0,  3,  5,  4,  7,  6,  7,  4,  8,  10, 11, 9,  8,  11,
                                 10, 12, 13, 11, 10, 13, 12, 14, 15, 13, 12, 15, 14, 8,  9,  15, 14, 9};

// Puts a box centred at (x, 0, z) into the next slot (as the domino's placement does) and files a
// domino over it; null when the model has no room.
CTxDomino* AddBox(CTxBasicDominoSet& level, float x, float z = 0.0f)
{
    // The model is made on the first box, so a test can start from a bare level.
    // LoadEmptyDominoSet reports success with 0, whereas EnsureDominoModelCapacity below reports
    // failure with 0.
    if (level.GetDominoModel() == nullptr && level.LoadEmptyDominoSet() != 0)
        return nullptr;
    // Room has to be made before any array pointer or count is taken, because growth replaces the
    // four arrays and pointers read earlier would be stale.
    if (level.EnsureDominoModelCapacity(1) == 0)
        return nullptr;
    CZelVVtx3List* list = level.GetDominoVertexList();
    // The counts before the append are the new slot's start. For the third box v is 32 and i is
    // 72.
    const ZELDWORD v = list->GetVtxCount();
    const ZELDWORD i = list->GetIdxCount();
    for (int k = 0; k < 16; ++k)
    {
        list->GetVtxAry()[v + k] = VTriple{kBox[k].x + x, kBox[k].y, kBox[k].z + z};
        list->GetNormalAry()[v + k] = kBox[k];
        list->GetTexCoordAry()[v + k] = VDouble{0.0f, 0.0f};
    }
    // Indices count from the start of the whole vertex array, hence the added v. The largest
    // possible value is 15 + 16 * 4095 = 65535, which still fits the 16-bit index.
    for (int k = 0; k < 36; ++k)
        list->GetIndices()[i + k] = static_cast<ZELWORD>(kBoxIndices[k] + v);
    list->SetVtxCount(v + 16);
    list->SetIdxCount(i + 36);
    // The domino gets pointers into the level's arrays and no copy: the array start as its base,
    // then its own first vertex, index and normal. The level has to re-aim them when the arrays
    // move.
    auto* domino = new CTxDomino(nullptr, &level, 16, list->GetVtxAry(), list->GetVtxAry() + v, 36,
                                 list->GetIndices() + i, list->GetNormalAry() + v);
    domino->CalculateBounds();
    // AddDomino takes a reference of its own, so the one from new is given back right after. The
    // caller receives a borrowed pointer that lasts as long as the level keeps the domino; a
    // refused domino ends here and null is returned instead.
    const int added = level.AddDomino(domino);
    domino->Release();
    return added != 0 ? domino : nullptr;
}

// Walks the subdivision chain and returns its partitions in chain order, checking on the way that
// a subdivision holds exactly one. The pointers are borrowed, and a repartition can make them
// stale, so tests call this again after one.
std::vector<CZelVVtx3List_Partition*> Partitions(CZelVModel* model)
{
    std::vector<CZelVVtx3List_Partition*> out;
    for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
    {
        EXPECT_EQ(1u, s->GetPartitionCount());
        EXPECT_EQ(0, s->GetOptimizeFaces());
        EXPECT_EQ(0, s->GetUseOriginalPartitionVertices());
        out.push_back(s->GetPartition(0));
    }
    return out;
}

// Console callback: param is the vector that the Messages object passed at registration. Text
// arrives as zero-terminated wide units and each is cut to one char, which is enough for the plain
// ASCII messages compared here.
void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void* param)
{
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}

// The level's messages while it lives.
class Messages
{
public:
    // The console keeps the address of lines, which already exists at this point because members
    // are initialised in declaration order and lines is declared before m_pConsole. Swapping the
    // two declarations would break that.
    Messages() : m_pConsole(new CTxConsole(CZelString("Domino model"), &CollectLine, &lines))
    {
        TumbleMgr_AddConsole(m_pConsole);
    }
    ~Messages()
    {
        // The console is taken off the list before the reference is dropped, so no message can
        // reach lines once this object is going away.
        TumbleMgr_RemoveConsole(m_pConsole);
        m_pConsole->Release();
    }
    // Matches the beginning of a line only: rfind with position 0 looks nowhere else. Tests can
    // therefore leave out the tail of a long message.
    bool Has(const std::string& start) const
    {
        for (const std::string& line : lines)
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }
    // Public so that a test can clear it between two steps and be sure a later match comes from
    // the second one.
    std::vector<std::string> lines;

private:
    CTxConsole* m_pConsole;
};

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first whatever the host's byte order: 0x80000110 becomes 10 01 00 80.
void PutLE32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Builds one record by hand, so that tests can give it sizes and contents the level's writer would
// not produce.
Bytes Record(std::uint32_t tag, std::uint8_t type, const void* data, std::size_t size)
{
    Bytes out;
    // The size field counts the 10 header bytes too (4 size, 4 tag, 1 zero, 1 type). Two slots of
    // indices are 144 bytes of data, so 154 is written.
    PutLE32(out, static_cast<std::uint32_t>(10 + size));
    PutLE32(out, tag);
    out.push_back(0);
    out.push_back(type);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // With a null pointer and size 0 the range is empty and the record is a bare header, which the
    // empty positions case relies on.
    out.insert(out.end(), bytes, bytes + size);
    return out;
}

// Feeds every record to the level's model reader as the level's chunk loop does (data the
// reader did not take is skipped); the results in order.
std::vector<int> ReadRecords(CTxBasicDominoSet& level, const Bytes& bytes)
{
    std::vector<int> results;
    CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    while (stream.GetTotalBytesProcessed() < bytes.size() && stream.ReadChunkHeader() != 0)
    {
        // Cleared before each read, so that a flag found set afterwards can only come from this
        // record's reader.
        stream.SetProcessedChunkFlag(0);
        results.push_back(level.ReadDominoModelChunkData(&stream));
        // Moves over the data of a record that was refused or not known, so the next header is
        // read from the right place. Without this one bad record would spoil the ones behind it.
        if (stream.GetProcessedChunkFlag() == 0)
            stream.FastForward(stream.GetInputChunkDataSize());
    }
    // Catches a reader that took more or less than its record: the stream has to end exactly on
    // the last byte.
    EXPECT_EQ(bytes.size(), stream.GetTotalBytesProcessed());
    return results;
}

// Copies the raw records out of the chunk set, so they can be compared or read without depending
// on it.
Bytes Bytes_(const CTxChunkSet& set)
{
    const auto* data = static_cast<const std::uint8_t*>(set.GetRawChunk());
    return Bytes(data, data + set.GetTotalSize());
}

// A level whose domino buffers run out at the given allocation (counted from 1; 0 never).
class ThriftyLevel : public CTxBasicDominoSet
{
public:
    // The running number of the allocation to refuse. Just that one call fails; the ones after it
    // go through again, which is what lets a test retry.
    int failAt = 0;
    int calls = 0;

protected:
    void* AllocateDominoModelBuffer(std::size_t bytes) override
    {
        // Counted before the comparison, so the first allocation is number 1 and a failAt of 0
        // matches nothing.
        ++calls;
        return calls == failAt ? nullptr : CTxBasicDominoSet::AllocateDominoModelBuffer(bytes);
    }
};

} // namespace

class DominoModel : public WorldTest
{
protected:
    // The partition sizes (in dominoes) in chain order.
    static std::vector<ZELDWORD> Sizes(CTxBasicDominoSet& level)
    {
        std::vector<ZELDWORD> sizes;
        for (CZelVVtx3List_Partition* p : Partitions(level.GetDominoModel()))
            sizes.push_back((p->GetEnd() - p->GetStart()) / 36);
        return sizes;
    }
};

TEST_F(DominoModel, AnEmptySetHasOneEmptyPartitionAndIsMadeOnce)
{
    CTxBasicDominoSet level;
    EXPECT_EQ(nullptr, level.GetDominoModel());
    ASSERT_EQ(0, level.LoadEmptyDominoSet());
    CZelVModel* model = level.GetDominoModel();
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(1, model->GetUseDirtyBoxRendering());
    CZelVStateNode* node = level.GetDominoStateNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(0.5f, node->GetAmbient().r);
    EXPECT_EQ(1.0f, node->GetAmbient().a);
    EXPECT_EQ(1.0f, node->GetDiffuse().g);
    EXPECT_EQ(0.0f, node->GetSpecular().a);
    EXPECT_EQ(ZEL_CULL_BACK, node->GetCull());
    ASSERT_NE(nullptr, level.GetDominoVertexList());
    EXPECT_EQ(nullptr, level.GetDominoVertexList()->GetVertexHeap());
    const std::vector<CZelVVtx3List_Partition*> partitions = Partitions(model);
    ASSERT_EQ(1u, partitions.size());
    EXPECT_EQ(0u, partitions[0]->GetStart());
    EXPECT_EQ(0u, partitions[0]->GetEnd());
    // The model exists with no arrays reserved; the first EnsureDominoModelCapacity call brings
    // the capacity to 16.
    EXPECT_EQ(0u, level.GetDominoModelCapacity());
    EXPECT_NE(nullptr, level.GetProperty("AutoCameraToppleSequence"));

    // A second call changes nothing.
    CZelVSubdivisionInfo* first = model->GetFirstSubdivision();
    EXPECT_EQ(0, level.LoadEmptyDominoSet());
    EXPECT_EQ(model, level.GetDominoModel());
    EXPECT_EQ(first, model->GetFirstSubdivision());

    // An empty set's records are four empty ones.
    CTxChunkSet set;
    level.WriteDominoChunks(&set);
    CTxMemoryStream stream(set.GetRawChunk(), set.GetTotalSize(), 0);
    // The order in which the level writes them: positions, normals, texture coordinates, indices.
    // The reader depends on positions coming first.
    const ZELDWORD tags[4] = {0x80000110u, 0x80000111u, 0x80000113u, 0x80000114u};
    for (ZELDWORD tag : tags)
    {
        ASSERT_NE(0u, stream.ReadChunkHeader());
        EXPECT_EQ(tag, stream.GetInputChunkTag());
        EXPECT_EQ(0u, stream.GetInputChunkDataSize());
    }
    EXPECT_EQ(0u, stream.ReadChunkHeader());
}

TEST_F(DominoModel, WithoutAVideoModuleNoSetIsMade)
{
    Messages messages;
    // The level lives in the inner block, so it is gone before the fixture's module is put back
    // for the tear-down.
    TumbleMgr_SetVideoModule(nullptr);
    {
        CTxBasicDominoSet level;
        EXPECT_EQ(-1, level.LoadEmptyDominoSet());
        EXPECT_EQ(nullptr, level.GetDominoModel());
        EXPECT_EQ(0, level.EnsureDominoModelCapacity(1));
        // Asking for no room succeeds even without a model, since there is nothing to allocate.
        EXPECT_EQ(1, level.EnsureDominoModelCapacity(0));
        CTxChunkSet set;
        level.WriteDominoChunks(&set);
        // No model means no records at all, unlike an empty model, which writes four empty ones.
        EXPECT_EQ(0u, set.GetTotalSize());
    }
    TumbleMgr_SetVideoModule(video);
    EXPECT_TRUE(messages.Has("Could not create domino set;  Could not allocate domino state node!"));
}

TEST_F(DominoModel, CapacityDoublesTo2048ThenGrowsByWhatIsAskedAndDominoesMove)
{
    CTxBasicDominoSet level;
    std::vector<ZELDWORD> capacities;
    std::vector<CTxDomino*> dominoes;
    for (int n = 0; n < 2100; ++n)
    {
        CTxDomino* domino = AddBox(level, static_cast<float>(n));
        ASSERT_NE(nullptr, domino);
        dominoes.push_back(domino);
        // Records a capacity when it differs from the last one seen, so the list holds the growth
        // steps and not 2100 entries.
        if (capacities.empty() || capacities.back() != level.GetDominoModelCapacity())
            capacities.push_back(level.GetDominoModelCapacity());
        if (n == 14)
        {
            EXPECT_EQ(16u, level.GetDominoModelCapacity()); // 15 in the model
        }
        if (n == 15)
        {
            EXPECT_EQ(32u, level.GetDominoModelCapacity()); // the sixteenth asked for one more
        }
    }
    // Room is made as soon as the dominoes present plus those asked for reach the capacity, so one
    // slot stays spare: 15 + 1 reaches 16 and gives 32.
    std::vector<ZELDWORD> expected = {16, 32, 64, 128, 256, 512, 1024, 2048};
    // From 2048 on a request for one adds one. The box after 2047 others makes it 2049, and the
    // last box, after 2099 others, makes it 2101.
    for (ZELDWORD c = 2049; c <= 2101; ++c)
        expected.push_back(c);
    EXPECT_EQ(expected, capacities);
    EXPECT_EQ(2100u, level.GetDominoesInModel());
    EXPECT_EQ(2100u, level.GetDominoCount());

    // Every domino follows its slot into the last arrays.
    VTriple* base = level.GetDominoVertexList()->GetVtxAry();
    // Slots count from 0 and ids from 1, so slot k holds id k + 1. The x check shows that the
    // vertex data moved along with the pointers.
    for (std::size_t k = 0; k < dominoes.size(); ++k)
    {
        ASSERT_EQ(base, dominoes[k]->GetVertexBase());
        ASSERT_EQ(base + 16 * k, dominoes[k]->GetVertices());
        ASSERT_EQ(static_cast<std::int32_t>(k), dominoes[k]->GetVtxIndexGroup());
        ASSERT_EQ(static_cast<std::int32_t>(k + 1), dominoes[k]->GetID());
        ASSERT_EQ(static_cast<float>(k) - kW, dominoes[k]->GetVertices()[0].x);
    }
    // Indices are relative to the array start, so they keep their values when the arrays move: the
    // last domino begins at 16 * 2099 + 0 = 33584.
    EXPECT_EQ(level.GetDominoVertexList()->GetIndices()[36 * 2099], 16 * 2099 + kBoxIndices[0]);
}

TEST_F(DominoModel, AFailedGrowthLeavesArraysCapacityAndDominoesAsTheyWere)
{
    // Refuses the first, second, third and fourth allocation of one growth in turn. A growth has
    // to obtain its new buffers before it gives up an old one, or a late failure would leave the
    // list half moved.
    for (int failAt = 1; failAt <= 4; ++failAt)
    {
        SCOPED_TRACE(failAt);
        ThriftyLevel level;
        // 15 boxes fill the first capacity of 16 up to its spare slot, so the next request for one
        // has to grow.
        for (int n = 0; n < 15; ++n)
            ASSERT_NE(nullptr, AddBox(level, static_cast<float>(n)));
        CZelVVtx3List* list = level.GetDominoVertexList();
        const VTriple* positions = list->GetVtxAry();
        const VTriple* normals = list->GetNormalAry();
        const VDouble* texCoords = list->GetTexCoordAry();
        const ZELWORD* indices = list->GetIndices();
        // The first growth has already made some calls, so the failure is counted from here: after
        // 4 calls, a failAt of 2 refuses call 6.
        level.failAt = level.calls + failAt;
        EXPECT_EQ(0, level.EnsureDominoModelCapacity(1));
        EXPECT_EQ(16u, level.GetDominoModelCapacity());
        EXPECT_EQ(positions, list->GetVtxAry());
        EXPECT_EQ(normals, list->GetNormalAry());
        EXPECT_EQ(texCoords, list->GetTexCoordAry());
        EXPECT_EQ(indices, list->GetIndices());
        // GetDomino takes an id, so 15 is the last box, in slot 14.
        EXPECT_EQ(positions + 16 * 14, static_cast<CTxDomino*>(level.GetDomino(15))->GetVertices());
        // The next try succeeds and keeps every domino's box.
        EXPECT_EQ(1, level.EnsureDominoModelCapacity(1));
        EXPECT_EQ(32u, level.GetDominoModelCapacity());
        EXPECT_EQ(14.0f - kW, static_cast<CTxDomino*>(level.GetDomino(15))->GetVertices()[0].x);
    }
}

TEST_F(DominoModel, ALevelHoldsAtMost4096Dominoes)
{
    Messages messages;
    CTxBasicDominoSet level;
    ASSERT_EQ(0, level.LoadEmptyDominoSet());
    EXPECT_EQ(0, level.EnsureDominoModelCapacity(4097));
    EXPECT_TRUE(messages.Has("Can't make room for 4097 more dominoes"));
    EXPECT_EQ(0u, level.GetDominoModelCapacity());
    // One request for the full 4096 is accepted, and the limit itself is allowed. It also spares
    // the loop below the growth by one slot at a time past 2048.
    ASSERT_EQ(1, level.EnsureDominoModelCapacity(4096));
    // Spreads the boxes over a 64 x 64 grid; n = 130 lands at x = 2, z = 2.
    for (int n = 0; n < 4096; ++n)
        ASSERT_NE(nullptr, AddBox(level, static_cast<float>(n % 64), static_cast<float>(n / 64)));
    messages.lines.clear();
    // Refused in EnsureDominoModelCapacity, before AddBox has written a vertex or raised a count.
    EXPECT_EQ(nullptr, AddBox(level, 0.0f, -5.0f));
    EXPECT_TRUE(messages.Has("Can't make room for 1 more dominoes; a level holds at most 4096."));

    // A domino whose slot was filled some other way is refused too.
    messages.lines.clear();
    // This domino has no vertices and asks for no room, so it gets past the capacity check and
    // meets AddDomino's own limit.
    auto* extra = new CTxDomino(nullptr, &level);
    EXPECT_EQ(0, level.AddDomino(extra));
    extra->Release();
    EXPECT_TRUE(messages.Has("Can't add another domino; a level holds at most 4096."));
    EXPECT_EQ(4096u, level.GetDominoCount());
    EXPECT_EQ(4096u, level.GetDominoesInModel());
    // The last vertex is number 65535.
    EXPECT_EQ(65536u, level.GetDominoVertexList()->GetVtxCount());
}

TEST_F(DominoModel, AddDominoFilesTheDominoWithTheEditorModule)
{
    CTxBasicDominoSet level;
    // The level treats the module as an opaque pointer here, so the address of any local will do;
    // it is compared and not used.
    int editor = 0;
    level.SetEditorModule(&editor);
    auto* domino = new CTxDomino(nullptr, &level);
    domino->SetViewOnly(1);
    EXPECT_EQ(0, level.AddDomino(nullptr));
    EXPECT_EQ(1, level.AddDomino(domino));
    EXPECT_EQ(0, domino->GetViewOnly()); // the level's first domino
    EXPECT_EQ(&editor, domino->GetEditorModule());
    // One reference is the test's and one the level's, so each side has to release its own.
    EXPECT_EQ(2, domino->GetRefCount());
    auto* second = new CTxDomino(nullptr, &level);
    second->SetViewOnly(1);
    EXPECT_EQ(1, level.AddDomino(second));
    EXPECT_EQ(1, second->GetViewOnly());
    // The count follows the dominoes filed, not the vertex data: this level has no model and
    // neither domino has a slot.
    EXPECT_EQ(2u, level.GetDominoesInModel());
    domino->Release();
    second->Release();
}

TEST_F(DominoModel, AddDominoesRefusesWithoutMatricesAndAllowsRepartitioningAfter)
{
    Messages messages;
    CTxBasicDominoSet level;
    T_ZELArray<CTxDomino*> made;
    level.AddDominoes(2, nullptr, &made, 0);
    EXPECT_TRUE(messages.Has("Can't create domino with no matrix"));
    // A refused call leaves the flag off, and so does the call for 0 dominoes below. It goes on
    // once dominoes have really been placed.
    EXPECT_EQ(0, level.GetCanRepartitionDominoModel());
    level.AddDominoes(0, kIdentity, &made, 0);
    EXPECT_EQ(0, level.GetCanRepartitionDominoModel());
    // A plain container (no level to rest in) places without looking for a surface.
    float matrices[32];
    Translation(1, 0, 0, matrices);
    Translation(2, 0, 0, matrices + 16);
    level.AddDominoes(2, matrices, &made, 1);
    EXPECT_EQ(2u, made.GetSize());
    EXPECT_EQ(2u, level.GetDominoCount());
    EXPECT_EQ(1, level.GetCanRepartitionDominoModel());
}

namespace
{

// One domino of a partition case: where it stands on the x axis and the properties that can split
// a run.
struct DominoSetup
{
    float x;
    const char* shadowGroups; // null: none
    int visible;
    int snap;
};

struct PartitionCase
{
    const char* name;
    std::vector<DominoSetup> dominoes;
    // The expected partitions in chain order, counted in dominoes; they add up to the number of
    // dominoes in the case.
    std::vector<ZELDWORD> sizes;
};

std::vector<DominoSetup> Row(int count, float spacing)
{
    std::vector<DominoSetup> row;
    for (int i = 0; i < count; ++i)
        row.push_back({spacing * static_cast<float>(i), nullptr, 1, 0});
    return row;
}

} // namespace

TEST_F(DominoModel, PartitionsHoldRunsOfAlikeNearbyDominoes)
{
    // A run is cut at 41 dominoes or where neighbours differ. Distance counts between neighbours,
    // not from the first: at spacing 20 the third stands 40 away and still joins. In the shadow
    // case "3" and "3 4" join because both begin with group 3. The later "3" gets a partition of
    // its own, since the "5" stands between and a run is not resumed.
    const PartitionCase cases[] = {
        {"41 alike in one", Row(41, 1.0f), {41}},
        {"the 42nd starts another", Row(42, 1.0f), {41, 1}},
        {"83 make three", Row(83, 1.0f), {41, 41, 1}},
        {"20 apart still join", Row(3, 20.0f), {3}},
        {"21 apart split", Row(3, 21.0f), {1, 1, 1}},
        {"shadow group 3 keeps to itself",
         {{0, nullptr, 1, 0}, {1, "3", 1, 0}, {2, "3 4", 1, 0}, {3, "5", 1, 0}, {4, "3", 1, 0}, {5, "0", 1, 0}},
         {1, 2, 1, 1, 1}},
        {"an invisible one splits", {{0, nullptr, 1, 0}, {1, nullptr, 0, 0}, {2, nullptr, 1, 0}}, {1, 1, 1}},
        {"a change of snapping splits", {{0, nullptr, 1, 0}, {1, nullptr, 1, 1}, {2, nullptr, 1, 1}}, {1, 2}},
        {"a first snapping domino", {{0, nullptr, 1, 1}, {1, nullptr, 1, 1}}, {2}},
    };
    for (const PartitionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTxBasicDominoSet level;
        std::vector<CTxDomino*> dominoes;
        for (const DominoSetup& setup : c.dominoes)
        {
            CTxDomino* domino = AddBox(level, setup.x);
            ASSERT_NE(nullptr, domino);
            if (setup.shadowGroups != nullptr)
                domino->SetProperty("CastShadowGroups", CTxVariant(setup.shadowGroups));
            domino->SetVisible(setup.visible, 0);
            domino->SetProperty("SmartSnappable", CTxVariant(static_cast<long>(setup.snap)));
            dominoes.push_back(domino);
        }
        level.RepartitionDominoModel();
        EXPECT_EQ(std::vector<ZELDWORD>{0}, Sizes(level)); // not allowed yet: the empty partition stays
        level.SetCanRepartitionDominoModel(1);
        level.RepartitionDominoModel();
        EXPECT_EQ(c.sizes, Sizes(level));

        // Each domino knows its partition and its place there; its faces are the partition's.
        for (CTxDomino* domino : dominoes)
        {
            CZelVVtx3List_Partition* partition = domino->GetDominoModelPartition();
            ASSERT_NE(nullptr, partition);
            // The slot fixes the domino's index range. Of 42 dominoes the last is in slot 41, so
            // it starts at 36 * 41 = 1476, the start of the second partition, and has position 0
            // there.
            const ZELDWORD slot = static_cast<ZELDWORD>(domino->GetVtxIndexGroup());
            EXPECT_LE(partition->GetStart(), 36 * slot);
            EXPECT_LT(36 * slot, partition->GetEnd());
            EXPECT_EQ(static_cast<std::int32_t>((36 * slot - partition->GetStart()) / 36),
                      domino->GetPartitionPositionIndex());
            // A face is a quad of two triangles, so 6 indices make one face and a domino has 6.
            EXPECT_EQ((partition->GetEnd() - partition->GetStart()) / 6, partition->GetFaceCount());
            // One visible flag serves the whole partition, which is why dominoes that differ in
            // visibility cannot share one.
            EXPECT_EQ(domino->GetVisible() != 0 ? 1 : 0, partition->GetVisible());
        }
    }
}

TEST_F(DominoModel, ShadowGroupsOfAPartitionAreItsFirstDominosGroup)
{
    CTxBasicDominoSet level;
    CTxDomino* first = AddBox(level, 0);
    CTxDomino* second = AddBox(level, 1);
    first->SetProperty("CastShadowGroups", CTxVariant("7"));
    // The second domino joins because its first group is 7 too. Its group 2 does not reach the
    // partition, so the list below has one entry.
    second->SetProperty("CastShadowGroups", CTxVariant("7,2"));
    level.SetCanRepartitionDominoModel(1);
    level.RepartitionDominoModel();
    const std::vector<CZelVVtx3List_Partition*> partitions = Partitions(level.GetDominoModel());
    ASSERT_EQ(1u, partitions.size());
    ASSERT_EQ(1u, partitions[0]->GetCastShadowGroups().GetSize());
    EXPECT_EQ(7u, partitions[0]->GetCastShadowGroups()[0]);
}

TEST_F(DominoModel, IdsOutOfSlotOrderNeverStretchAPartitionOverOtherSlots)
{
    Messages messages;
    CTxBasicDominoSet level;
    CTxDomino* a = AddBox(level, 0);
    CTxDomino* b = AddBox(level, 1);
    CTxDomino* c = AddBox(level, 2);
    // Slot 2 carries id 1, slot 0 id 2, slot 1 id 3: the run 1, 2 would cover slots 2 and 3.
    c->SetExplicitID(1);
    a->SetExplicitID(2);
    b->SetExplicitID(3);
    level.SetCanRepartitionDominoModel(1);
    level.RepartitionDominoModel();
    // The walk goes by id: id 1 is slot 2, range 72 to 108. Id 2 is slot 0, which does not follow
    // slot 2, so a new partition starts there, and id 3 in slot 1 extends it to 0 to 72.
    EXPECT_EQ((std::vector<ZELDWORD>{1, 2}), Sizes(level));
    for (CZelVVtx3List_Partition* p : Partitions(level.GetDominoModel()))
        EXPECT_LE(p->GetEnd(), level.GetDominoVertexList()->GetIdxCount());

    // A missing id is reported and skipped.
    b->SetID(7); // an explicit id changes
    level.RepartitionDominoModel();
    EXPECT_TRUE(messages.Has("No domino has id 3"));
    EXPECT_EQ(nullptr, b->GetDominoModelPartition());
    EXPECT_EQ((std::vector<ZELDWORD>{1, 1}), Sizes(level));
}

TEST_F(DominoModel, FaceListsAreSixQuadsADominoOverWholeDominoRanges)
{
    CTxBasicDominoSet level;
    AddBox(level, 0);
    AddBox(level, 1);
    level.SetCanRepartitionDominoModel(1);
    level.RepartitionDominoModel();
    CZelVVtx3List_Partition* partition = Partitions(level.GetDominoModel())[0];
    ASSERT_EQ(72u, partition->GetEnd());
    ASSERT_EQ(12u, partition->GetFaceCount());
    // The second domino's top face: corners 9, 8, 10, 11 of its slot, facing +y.
    CZelVFace* top = partition->GetFace(8);
    ASSERT_NE(nullptr, top);
    EXPECT_EQ(4u, top->GetIndexCount());
    // Corner 9 of the second slot is vertex 16 + 9 = 25 in the shared array.
    EXPECT_EQ(25, top->GetIndices()[0]);
    // The absolute value leaves open which way round the plane's normal points; the test cares for
    // the axis alone.
    EXPECT_NEAR(1.0f, std::fabs(top->GetPlane().b), 1e-5f);
    EXPECT_TRUE(top->AreEdgesBuilt());

    // A domino's faces follow its vertices.
    CTxDomino* second = static_cast<CTxDomino*>(level.GetDomino(2));
    for (int k = 0; k < 16; ++k)
        second->GetVertices()[k].y += 3.0f;
    // Given a domino, the call refreshes that domino's existing faces in place, so top is still
    // the same object. Its plane goes from y = 1 to y = 4.
    BuildDominoFaceList(partition, second);
    EXPECT_NEAR(4.0f, std::fabs(top->GetPlane().d), 1e-4f);

    // A range that is not whole dominoes gets no faces.
    partition->ClearFaceList();
    // 70 is not a multiple of 36, so the last domino would be cut short; the builder adds no faces
    // at all instead of a partial list.
    partition->SetEnd(70);
    BuildDominoFaceList(partition, nullptr);
    EXPECT_EQ(0u, partition->GetFaceCount());
    partition->SetEnd(72);
    BuildDominoFaceList(partition, nullptr);
    EXPECT_EQ(12u, partition->GetFaceCount());
    // Built already: nothing is added.
    BuildDominoFaceList(partition, nullptr);
    EXPECT_EQ(12u, partition->GetFaceCount());
}

TEST_F(DominoModel, TheNodeTakesTheCurrentDominoMaterial)
{
    auto* marble = engine->CreateMaterial("Marble", nullptr, nullptr);
    auto* slate = engine->CreateMaterial("Slate", nullptr, nullptr);
    {
        // The levels live in this block so that they drop their references before the test
        // releases its materials.
        CTxBasicDominoSet level;
        level.UpdateDominoSetMaterial(); // no model: nothing
        ASSERT_EQ(0, level.LoadEmptyDominoSet());
        // Without an override the node has the core's stock domino material.
        CZelVMaterial* stock = TumbleMgr_GetDominoMaterial();
        EXPECT_EQ(stock, level.GetDominoStateNode()->GetMaterial());
        // The tests below compare with these starting counts, so they hold whatever references the
        // engine keeps itself.
        const int marbleRefs = marble->GetRefCount();
        const int slateRefs = slate->GetRefCount();
        level.SetProperty("DominoMaterialOverride", CTxVariant("Marble"));
        level.UpdateDominoSetMaterial();
        EXPECT_EQ(marble, level.GetDominoStateNode()->GetMaterial());
        EXPECT_EQ(marbleRefs + 1, marble->GetRefCount());
        level.SetProperty("DominoMaterialOverride", CTxVariant("Slate"));
        level.UpdateDominoSetMaterial();
        EXPECT_EQ(slate, level.GetDominoStateNode()->GetMaterial());
        // Taking the next material gives back the reference on the one before; without that each
        // change of override would leak one.
        EXPECT_EQ(marbleRefs, marble->GetRefCount());
        EXPECT_EQ(slateRefs + 1, slate->GetRefCount());
        // No such material: the stock domino material (the node keeps what it has without one).
        level.SetProperty("DominoMaterialOverride", CTxVariant("Granite"));
        level.UpdateDominoSetMaterial();
        // After an unknown name the node holds stock or, without a stock material, still slate.
        // The slate count after the unload is the same either way.
        EXPECT_EQ(stock != nullptr ? stock : slate, level.GetDominoStateNode()->GetMaterial());

        // A set made while the override names a material starts with it.
        CTxBasicDominoSet other;
        other.SetProperty("DominoMaterialOverride", CTxVariant("Marble"));
        ASSERT_EQ(0, other.LoadEmptyDominoSet());
        EXPECT_EQ(marble, other.GetDominoStateNode()->GetMaterial());
        EXPECT_EQ(marbleRefs + 1, marble->GetRefCount());
        other.Unload();
        EXPECT_EQ(marbleRefs, marble->GetRefCount());
        level.Unload();
        EXPECT_EQ(slateRefs, slate->GetRefCount());
        EXPECT_EQ(nullptr, level.GetDominoModel());
        EXPECT_EQ(0u, level.GetDominoModelCapacity());
        // Unloading twice has to find nothing left to release.
        level.Unload();
    }
    marble->Release();
    slate->Release();
}

// The stock "DOMINO" material is the registry's: the stock cache lends it, every domino model
// that takes it holds one reference and gives it back, in whatever order the levels go, and the
// material stays registered for the next level.
TEST_F(DominoModel, TheStockDominoMaterialOutlivesEveryLevelThatTookIt)
{
    CZelVMaterial* stock = TumbleMgr_GetDominoMaterial();
    ASSERT_NE(nullptr, stock);
    EXPECT_EQ(stock, engine->GetMaterial("DOMINO"));
    EXPECT_EQ(1, stock->GetRefCount()) << "the registry's reference alone";

    struct Case
    {
        const char* order;
        std::vector<int> releases; // which level goes first, second, third
    };
    const Case cases[] = {{"made order", {0, 1, 2}}, {"reverse", {2, 1, 0}}, {"middle first", {1, 2, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        std::vector<CTxBasicDominoSet*> levels;
        // The third level has 30 dominoes, which takes it past the first capacity of 16, so the
        // material is also checked across a growth.
        for (int dominoes : {1, 5, 30})
        {
            auto* level = new CTxBasicDominoSet();
            for (int i = 0; i < dominoes; ++i)
                ASSERT_NE(nullptr, AddBox(*level, 2.0f * float(i)));
            EXPECT_EQ(stock, level->GetDominoStateNode()->GetMaterial());
            levels.push_back(level);
        }
        // The registry's reference plus one for each of the three levels; the number of dominoes
        // in a level makes no difference.
        EXPECT_EQ(4, stock->GetRefCount());
        for (int index : c.releases)
            levels[std::size_t(index)]->Release();
        EXPECT_EQ(1, stock->GetRefCount());
        EXPECT_EQ(stock, engine->GetMaterial("DOMINO"));
        EXPECT_EQ(stock, TumbleMgr_GetDominoMaterial());
    }
}

namespace
{

class CountingVideo : public RecordingVideo
{
public:
    using RecordingVideo::RecordingVideo;
    // Notes the model and still passes the call on, so the base class behaves as it does in other
    // tests.
    void gfxRenderModel(void* model) override
    {
        rendered.push_back(model);
        RecordingVideo::gfxRenderModel(model);
    }
    std::vector<void*> rendered;
};

} // namespace

TEST_F(DominoModel, RenderDrawsTheModelOfAVisibleLevel)
{
    auto* counting = new CountingVideo(engine);
    TumbleMgr_SetVideoModule(counting);
    {
        CTxBasicDominoSet level;
        // No model has been made yet, so there is nothing to hand to the video module.
        level.RenderDominoes();
        EXPECT_TRUE(counting->rendered.empty());
        AddBox(level, 0);
        level.RenderDominoes();
        ASSERT_EQ(1u, counting->rendered.size());
        EXPECT_EQ(level.GetDominoModel(), counting->rendered[0]);
        // A hidden level keeps its model, yet the count stays at 1 after the next render.
        level.SetVisible(0, 0);
        level.RenderDominoes();
        EXPECT_EQ(1u, counting->rendered.size());
    }
    TumbleMgr_SetVideoModule(video);
    counting->Release();
}

TEST_F(DominoModel, RecordsReadBackIntoDominoesOverSlots)
{
    CTxBasicDominoSet source;
    // 45 is more than the 41 a partition holds, so reading back has to split the set into 41 and
    // 4.
    for (int n = 0; n < 45; ++n)
        AddBox(source, static_cast<float>(n));
    // Gives slot 3 texture coordinates of its own; AddBox writes zeros, and zeros would not show
    // whether the record was really read.
    for (int k = 0; k < 16; ++k)
        source.GetDominoVertexList()->GetTexCoordAry()[16 * 3 + k] = VDouble{0.25f, 0.5f};
    CTxChunkSet set;
    source.WriteDominoChunks(&set);

    CTxBasicDominoSet level;
    int editor = 0;
    level.SetEditorModule(&editor);
    // Set before the read because the partitions are made while the records come in; the loading
    // level further down shows the result without it.
    level.SetCanRepartitionDominoModel(1);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), ReadRecords(level, Bytes_(set)));
    ASSERT_EQ(45u, level.GetDominoCount());
    EXPECT_EQ(45u, level.GetDominoesInModel());
    EXPECT_EQ(45u, level.GetLoadDominoCount());
    CZelVVtx3List* list = level.GetDominoVertexList();
    EXPECT_EQ(45u * 16, list->GetVtxCount());
    EXPECT_EQ(45u * 36, list->GetIdxCount());
    // A set made by LoadEmptyDominoSet starts with ambient 0.5, one read from records with 1.
    EXPECT_EQ(1.0f, level.GetDominoStateNode()->GetAmbient().r);
    for (ZELDWORD slot = 0; slot < 45; ++slot)
    {
        // The load table is looked up by slot from 0, GetDomino by id from 1, and both have to
        // give the same object.
        CTxDomino* domino = level.GetLoadDomino(slot);
        ASSERT_NE(nullptr, domino);
        EXPECT_EQ(domino, level.GetDomino(static_cast<long>(slot + 1)));
        EXPECT_STREQ("DOMINO", domino->GetName());
        EXPECT_EQ(TX_HINT_DOMINO, domino->GetHint());
        EXPECT_EQ(&editor, domino->GetEditorModule());
        EXPECT_EQ(list->GetVtxAry() + 16 * slot, domino->GetVertices());
        EXPECT_NEAR(static_cast<float>(slot), domino->GetCenter().x, 1e-5f); // bounds from the slot
    }
    EXPECT_EQ(0.5f, list->GetTexCoordAry()[16 * 3 + 5].y);
    // Checks a value deep in the last slot: entry 7 of the box's indices is 4, so both hold 16 *
    // 44 + 4 = 708.
    EXPECT_EQ(source.GetDominoVertexList()->GetIndices()[36 * 44 + 7], list->GetIndices()[36 * 44 + 7]);
    EXPECT_EQ((std::vector<ZELDWORD>{41, 4}), Sizes(level));
    EXPECT_EQ(nullptr, level.GetLoadDomino(45));
    // Frees the table and not the dominoes, which the level still holds; the records are written
    // from them again below.
    level.FreeLoadDominoTable();
    EXPECT_EQ(0u, level.GetLoadDominoCount());

    // Written again, the records are the same bytes.
    CTxChunkSet again;
    level.WriteDominoChunks(&again);
    EXPECT_EQ(Bytes_(set), Bytes_(again));

    // While repartitioning is forbidden (a load in progress) the first partition spans them all.
    CTxBasicDominoSet loading;
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), ReadRecords(loading, Bytes_(set)));
    // One partition of 45 goes over the usual 41, because here it just covers what was loaded
    // until a repartition is allowed.
    EXPECT_EQ(std::vector<ZELDWORD>{45}, Sizes(loading));
    EXPECT_EQ(45u * 6, Partitions(loading.GetDominoModel())[0]->GetFaceCount());
}

TEST_F(DominoModel, DamagedRecordsAreRefusedAndTheLoadGoesOn)
{
    // A slot is 16 vertices of 3 floats, 48 floats or 192 bytes. The loop sets each vertex's x to
    // its slot number, 0 or 1, and leaves y and z at 0.
    std::vector<float> twoSlots(2 * 48, 0.0f);
    for (std::size_t i = 0; i < twoSlots.size(); i += 3)
        twoSlots[i] = static_cast<float>(i / 48);
    std::vector<float> normals(2 * 48, 0.0f);
    std::vector<float> texCoords(2 * 32, 0.0f);
    std::vector<ZELWORD> indices(72);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<ZELWORD>(i / 36 * 16 + kBoxIndices[i % 36]);
    std::vector<ZELWORD> pastTheEnd = indices;
    // Two slots have vertices 0 to 31, so 32 is the first number that is out of range. It sits in
    // the second slot, so a check of the first one alone would miss it.
    pastTheEnd[40] = 32;
    const Bytes positions = Record(0x80000110u, 4, twoSlots.data(), twoSlots.size() * 4);
    const Bytes goodNormals = Record(0x80000111u, 4, normals.data(), normals.size() * 4);
    const Bytes goodTexCoords = Record(0x80000113u, 4, texCoords.data(), texCoords.size() * 4);
    const Bytes goodIndices = Record(0x80000114u, 2, indices.data(), indices.size() * 2);

    struct Case
    {
        const char* name;
        std::vector<Bytes> records;
        std::vector<int> results;
        // How many dominoes the level has at the end; the indices record is the one that creates
        // them, so without a good one this is 0.
        ZELDWORD dominoes;
    };
    // One slot over the limit, in whole slots, so that the size check for whole slots cannot be
    // the one that refuses it.
    std::vector<float> tooMany(4097 * 48, 0.0f);
    // Positions have to come first and indices have to fit them, or no domino is made. Bad normals
    // or texture coordinates are refused alone and the dominoes still come. 191 bytes is one short
    // of a slot, and 70 bytes is 35 indices. The overlong texture record takes its data from
    // twoSlots, which is big enough for the 8 extra bytes. Positions may be replaced until
    // dominoes exist; after that they are refused.
    const Case cases[] = {
        {"all good", {positions, goodNormals, goodTexCoords, goodIndices}, {0, 0, 0, 0}, 2},
        {"positions not whole slots",
         {Record(0x80000110u, 4, twoSlots.data(), 191), goodNormals, goodIndices},
         {-1, -1, -1},
         0},
        {"more than 4096 slots", {Record(0x80000110u, 4, tooMany.data(), tooMany.size() * 4)}, {-1}, 0},
        {"normals before positions", {goodNormals, goodTexCoords, goodIndices, positions}, {-1, -1, -1, 0}, 0},
        {"normals short by a vertex",
         {positions, Record(0x80000111u, 4, normals.data(), normals.size() * 4 - 12), goodTexCoords, goodIndices},
         {0, -1, 0, 0},
         2},
        {"texture coordinates too long",
         {positions, goodNormals, Record(0x80000113u, 4, twoSlots.data(), texCoords.size() * 4 + 8), goodIndices},
         {0, 0, -1, 0},
         2},
        {"indices not 36 a slot", {positions, Record(0x80000114u, 2, indices.data(), 70)}, {0, -1}, 0},
        {"an index past the vertices", {positions, Record(0x80000114u, 2, pastTheEnd.data(), 144)}, {0, -1}, 0},
        {"a record the model does not know",
         {positions, Record(0x80000112u, 4, normals.data(), 12), goodIndices},
         {0, 0, 0},
         2},
        {"a second model after the dominoes", {positions, goodIndices, positions, goodIndices}, {0, 0, -1, -1}, 2},
        {"a second model before the dominoes", {positions, positions, goodIndices}, {0, 0, 0}, 2},
        {"empty positions", {Record(0x80000110u, 4, nullptr, 0), goodIndices}, {0, -1}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Messages messages;
        CTxBasicDominoSet level;
        // Partitions are then built from whatever was accepted, so the range checks at the end
        // cover them too.
        level.SetCanRepartitionDominoModel(1);
        Bytes bytes;
        for (const Bytes& record : c.records)
            bytes.insert(bytes.end(), record.begin(), record.end());
        EXPECT_EQ(c.results, ReadRecords(level, bytes));
        EXPECT_EQ(c.dominoes, level.GetDominoCount());
        // When the positions were refused there may be no list to look at.
        if (CZelVVtx3List* list = level.GetDominoVertexList())
        {
            // Whatever was refused, the level must not keep an index beyond its vertices or a
            // partition that ends beyond its indices, since drawing would read past the arrays.
            for (ZELDWORD i = 0; i < list->GetIdxCount(); ++i)
                ASSERT_LT(list->GetIndices()[i], list->GetVtxCount());
            for (CZelVVtx3List_Partition* p : Partitions(level.GetDominoModel()))
                EXPECT_LE(p->GetEnd(), list->GetIdxCount());
        }
    }
}
