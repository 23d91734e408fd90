// The records of the kinds with records of their own: particle emitters and trigger boxes (with
// their model) round-trip through a level file, and parrots are found or made by name, a matrix or
// bounds child of the wrong size dropped.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TxChunkSet.h"
#include "TxLevelFile.h"
#include "TxParrot.h"
#include "TxParticle.h"
#include "TxTriggerBox.h"
#include "TxWorldObjectIterator.h"
#include "level_file_fixture.h"
#include "zelVFindPoly.h"

namespace
{

// The fixture starts TumbleMgr with a console that collects its messages, and gives the tests
// their shared steps: make a level, write it to bytes, load a level from bytes and find an object
// of a given class. NewLevel and Load call the same load function, without and with a stream. One
// test builds objects, saves them and checks what comes back; the other loads a chunk tree made by
// hand, which can hold records of the wrong size. The tests destroy their levels themselves,
// before TearDown shuts the library down.
class OwnRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        load = FindLoad();
        ASSERT_NE(load, nullptr);
    }
    void TearDown() override
    {
        TumbleMgr_DestroyParrotModels();
        TumbleMgr_Destroy();
    }

    CTxBasicDominoSet* NewLevel() { return static_cast<CTxBasicDominoSet*>(load(nullptr, 0, nullptr, 0)); }

    std::vector<std::uint8_t> Save(CTxBasicDominoSet* level)
    {
        CTxMemoryStream stream(0);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_EQ(0, TxSaveDominoSet(level, &stream));
        const auto* bytes = static_cast<const std::uint8_t*>(stream.GetBasePointer());
        // The bytes are copied out because the stream is local and ends with this call.
        return std::vector<std::uint8_t>(bytes, bytes + stream.GetTotalBytesProcessed());
    }

    CTxBasicDominoSet* Load(const std::vector<std::uint8_t>& bytes)
    {
        CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        return static_cast<CTxBasicDominoSet*>(load(&stream, static_cast<ZELDWORD>(bytes.size()), nullptr, 0));
    }

    // The hint narrows the walk and the cast decides: objects that are not a T are passed over,
    // and null comes back when none is left.
    template <class T> static T* First(CTxBasicDominoSet* level, std::uint32_t hint)
    {
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = level->GetFirstObject(hint, iterator); object != nullptr;
             object = level->GetNextObject(iterator))
            if (auto* found = dynamic_cast<T*>(object))
                return found;
        return nullptr;
    }

    LevelConsole console;
    HeadlessVideo headless;
    LoadFunction load = nullptr;
};

} // namespace

TEST_F(OwnRecordsTest, EmittersTriggerBoxesAndParrotsReadBack)
{
    CTxBasicDominoSet* level = NewLevel();
    ASSERT_NE(nullptr, level);
    // An identity matrix with the translation (5, 6, 7) in elements 12 to 14, so after loading
    // element 13 must be 6 and element 14 must be 7.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};

    auto* emitter = new CTxParticleEmitter();
    emitter->SetName("Sparks");
    emitter->SetEmitterType(TX_EMITTER_SCRIPTED);
    emitter->SetDefaultSize(3.0f);
    emitter->SetMatrix(m, 1);
    level->AddWorldObject(emitter, 0);
    // The test gives up its own reference once the level has the object; the emitter must still be
    // there for the save below.
    emitter->Release();

    auto* box = new CTxTriggerBox();
    box->SetName("Hop1");
    box->SetWorld(level);
    box->SetProj1(VTriple{1, 0, 0});
    box->SetProj2(VTriple{0, 0, 1});
    box->SetUp(VTriple{0, 1, 0});
    box->SetWidth(4.0f);
    box->SetLength(6.0f);
    box->SetHeight(2.0f);
    box->SetProperty("RelatedCamera", CTxVariant("B"));
    box->SetMatrix(m, 1);
    level->AddWorldObject(box, 0);
    box->Release();

    auto* parrot = new CTxParrot(level, "Rufio");
    parrot->Init();
    parrot->SetProperty("NeedsRescuing", CTxVariant(1));
    parrot->SetMatrix(m, 1);
    level->AddWorldObject(parrot, 0);
    parrot->Release();

    const std::vector<std::uint8_t> bytes = Save(level);
    // The source level goes before the load, so whatever is found afterwards comes from the bytes
    // alone.
    TumbleMgr_DestroyObject(level);
    console.Clear();

    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    EXPECT_EQ(1u, read->GetParticleEmitterCount());
    auto* readEmitter = First<CTxParticleEmitter>(read, TX_HINT_PARTICLE_EMITTER);
    ASSERT_NE(nullptr, readEmitter);
    EXPECT_STREQ("Sparks", readEmitter->GetName());
    EXPECT_EQ(TX_EMITTER_SCRIPTED, readEmitter->GetEmitterType());
    EXPECT_EQ(3.0f, readEmitter->GetDefaultSize());
    EXPECT_EQ(6.0f, readEmitter->GetMatrix()[13]);

    EXPECT_EQ(1u, read->GetTriggerCount());
    auto* readBox = First<CTxTriggerBox>(read, TX_HINT_TRIGGER_BOX);
    ASSERT_NE(nullptr, readBox);
    EXPECT_STREQ("Hop1", readBox->GetName());
    EXPECT_EQ(4.0f, readBox->GetWidth());
    ASSERT_NE(nullptr, readBox->GetModel());
    EXPECT_NE(read->GetModel(), readBox->GetModel()) << "the box keeps a model of its own";
    // The segment runs along z through x 5, y 6, where the matrix put the box. A box 2 high left
    // at the origin would not reach y 6.
    VTriple from{5, 6, -50}, to{5, 6, 50};
    ZelFindPolyResult hit;
    EXPECT_EQ(1, readBox->FindClosestPolygon(from, to, hit)) << "the model read back is where the box was";

    auto* readParrot = First<CTxParrot>(read, TX_HINT_PARROT | TX_HINT_WORLD_OBJECT);
    ASSERT_NE(nullptr, readParrot);
    EXPECT_STREQ("Rufio", readParrot->GetName());
    EXPECT_EQ(1, readParrot->GetID());
    EXPECT_EQ(1, readParrot->NeedsRescuing());
    EXPECT_EQ(7.0f, readParrot->GetMatrix()[14]);
    TumbleMgr_DestroyObject(read);
}

TEST_F(OwnRecordsTest, AParrotMatrixOrBoundsOfAnotherSizeIsDropped)
{
    // Fifteen floats, one short of a 4 by 4 matrix. The 2s and 9s differ from an identity matrix,
    // so even a partial copy would show in the checks on elements 0 and 12.
    const float matrix[15] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 9, 9, 9};
    const float bounds[5] = {1, 2, 3, 4, 5};
    CTxChunkSet root("Made", TX_CHUNK_LEVEL_ROOT);
    CTxChunkSet record("Kestra", TX_CHUNK_PARROT);
    record.Append(sizeof(matrix), TX_CHUNK_OBJECT_MATRIX, "", TXVAR_FLOAT, matrix);
    record.Append(sizeof(bounds), TX_CHUNK_OBJECT_BOUNDS, "", TXVAR_FLOAT, bounds);
    root.Append(&record);
    const auto* raw = static_cast<const std::uint8_t*>(root.GetRawChunk());
    CTxBasicDominoSet* read = Load(std::vector<std::uint8_t>(raw, raw + root.GetTotalSize()));
    ASSERT_NE(nullptr, read) << console.Dump();
    auto* parrot = First<CTxParrot>(read, TX_HINT_PARROT | TX_HINT_WORLD_OBJECT);
    ASSERT_NE(nullptr, parrot);
    EXPECT_EQ(1.0f, parrot->GetMatrix()[0]);
    EXPECT_EQ(0.0f, parrot->GetMatrix()[12]);
    // One error for each dropped child; the load itself still succeeds and the parrot is still
    // made.
    EXPECT_EQ(2, console.Count(TX_MSG_ERROR, "Level file '")) << console.Dump();
    TumbleMgr_DestroyObject(read);
}
