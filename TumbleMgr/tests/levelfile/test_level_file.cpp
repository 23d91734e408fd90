// The level file through the core's load: a written level read back whole (header texts, id
// counters, groups and their members, objects, dominoes with their neighbours and resting objects, token pairs), the
// records the load sends, the records the reader passes over or refuses, a cut file at every byte, and the new level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CxImage.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxLevelFile.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxProperty.h"
#include "TxRegistry.h"
#include "TxSubdivision.h"
#include "TxUnlockItem.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "level_file_fixture.h"
#include "writer_3ds.h"
#include "zelASoundClip.h"
#include "zelAudioEngine.h"
#include "zelAudioInterface.h"
#include "zelConfig.h"
#include "zelMemory.h"
#include "zelRegistry.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVTexture.h"

namespace
{

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Carries levels through the core's save and load. NewLevel and FullLevel make them, Save gives
// their bytes, and Load reads whole, altered or cut bytes back. The console keeps text lines and
// data records apart, so a test can count errors and also read the load result or progress values.
// Tests end the levels they get with TumbleMgr_DestroyObject.
class LevelFileTest : public ::testing::Test
{
protected:
    // Messages reach the fixture's console only once it has been added, so that comes right after
    // starting the manager. Without a load function the test body is skipped and TearDown still
    // runs.
    void SetUp() override
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        load = FindLoad();
        ASSERT_NE(load, nullptr);
    }
    void TearDown() override { TumbleMgr_Destroy(); }

    // A new level from the core (no stream), with what the tests read back.
    CTxBasicDominoSet* NewLevel()
    {
        // A null stream with size 0 asks the load function for a new level; nothing is read.
        auto* level = static_cast<CTxBasicDominoSet*>(load(nullptr, 0, nullptr, 0));
        EXPECT_NE(level, nullptr);
        return level;
    }

    // The bytes are copied while the stream still exists, as its base pointer is not usable after
    // this function. The copy has exactly the processed length, which the size comparisons and cut
    // positions in the tests rely on.
    std::vector<std::uint8_t> Save(CTxBasicDominoSet* level)
    {
        CTxMemoryStream stream(0);
        EXPECT_EQ(0, TxSaveDominoSet(level, &stream));
        const auto* bytes = static_cast<const std::uint8_t*>(stream.GetBasePointer());
        return std::vector<std::uint8_t>(bytes, bytes + stream.GetTotalBytesProcessed());
    }

    // The vector has to outlive the call, since the stream is set up over its data. Null means
    // that the load failed; otherwise the caller owns the level.
    CTxBasicDominoSet* Load(const std::vector<std::uint8_t>& bytes)
    {
        CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        return static_cast<CTxBasicDominoSet*>(load(&stream, static_cast<ZELDWORD>(bytes.size()), nullptr, 0));
    }

    // A level of three dominoes, one object in group 3 and one group without members, texts,
    // counters past 1 and two token pairs.
    CTxBasicDominoSet* FullLevel()
    {
        CTxBasicDominoSet* level = NewLevel();
        level->SetName("Stairs");
        level->SetAuthor("Ana");
        level->SetComments("three in a row");
        // Each counter holds the next id to give and begins at 1. One generic id taken leaves 2
        // and two fly-by ids leave 3, the values expected after reading; the chase counter is left
        // alone and stays at 1.
        level->GetNewGenericID(1);
        level->GetNewFlyByID(1);
        level->GetNewFlyByID(1);
        // The boxes stand at x = 0, 3 and 6 and get the ids 1, 2 and 3, by which the tests fetch
        // them.
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(nullptr, AddBoxDomino(*level, 3.0f * static_cast<float>(i)));
        auto* box = new CTxWorldObject();
        box->SetName("Box");
        level->AddWorldObject(box, 0);
        // GetGroup makes a group that does not exist yet, so asking for number 3 on a new level
        // both creates it and gives the box a place in it.
        box->SetGroup(level->GetGroup(3), 1);
        // The middle domino rests on the box and has both others as topple neighbours.
        if (auto* middle = dynamic_cast<CTxDomino*>(level->GetDomino(2)))
        {
            // Neighbours are kept as domino ids, not pointers, while the resting object is a
            // pointer and has to be linked anew when the level is read.
            middle->AddToppleNeighbor(1);
            middle->AddToppleNeighbor(3);
            middle->SetRestingObject(box);
        }
        // The creator's reference goes last, after the group and the middle domino have been given
        // the box; from here on the level keeps it alive.
        box->Release();
        level->GetGroup(3)->SetName("Stack");
        // Asking for group 7 moves the group counter to 8 even though the group stays empty and
        // does not come back from the file.
        level->GetGroup(7)->SetName("Empty");
        // Times and tokens are two parallel arrays, so each pair must be added at the same index:
        // 30 goes with 2 and 60 goes with 1.
        level->GetTimesToBeat().Add(30);
        level->GetTokensAwarded().Add(2);
        level->GetTimesToBeat().Add(60);
        level->GetTokensAwarded().Add(1);
        return level;
    }

    // A video material of a width x height picture, loaded from PNG bytes under the name
    // (unnamed when null); one reference for the caller.
    CZelVMaterial* PictureMaterial(const char* name, std::uint32_t width, std::uint32_t height)
    {
        CxImage picture(width, height, 24);
        // The colour changes with the position, and the casts wrap past 255: x = 9 gives 270,
        // stored as 14. The tests compare only picture sizes, so the wrap does no harm.
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                picture.SetPixelColor(x, y, std::uint8_t(x * 30), std::uint8_t(y * 40), 200);
        std::uint8_t* encoded = nullptr;
        std::size_t size = 0;
        EXPECT_TRUE(picture.Encode(encoded, size, ZEL_IMAGE_FORMAT_PNG));
        CTxMemoryStream stream(encoded, static_cast<ZELDWORD>(size), 0);
        auto* material = static_cast<CZelVMaterial*>(headless.video->gfxLoadMaterial(
            &stream, static_cast<std::uint32_t>(size), name, TXMATERIAL_PNG, 0, nullptr, nullptr));
        // Encode allocated the PNG block, and the stream reads from it, so it is freed after the
        // material has been loaded.
        CxImage::FreeMemory(encoded);
        EXPECT_NE(nullptr, material);
        return material;
    }

    // Whether the load said that the file is cut.
    bool LoggedCut()
    {
        // Looks for the phrase anywhere in an error line, because the text around it differs with
        // the file and the position of the cut.
        for (const auto& line : console.Lines())
            if (line.first == TX_MSG_ERROR && line.second.find("is cut short or damaged") != std::string::npos)
                return true;
        return false;
    }

    LevelConsole console;
    HeadlessVideo headless;
    // Null until SetUp has found it; the tests also call it directly when they need a stream of
    // their own or a background load.
    LoadFunction load = nullptr;
};

// The tag of the record whose header starts at offset.
std::uint32_t TagAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    // Stays 0 when fewer than eight bytes are left at the offset, so a wrong offset fails a
    // comparison instead of reading past the end.
    std::uint32_t tag = 0;
    if (offset + 8 <= bytes.size())
        std::memcpy(&tag, bytes.data() + offset + 4, 4);
    return tag;
}

TEST_F(LevelFileTest, ANewLevelHasItsModelsAndPropertiesAndSendsNoRecords)
{
    CTxBasicDominoSet* level = NewLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_NE(level->GetModel(), nullptr);
    EXPECT_NE(level->GetDominoModel(), nullptr);
    EXPECT_NE(level->GetProperty("AutoCameraToppleSequence"), nullptr);
    // Making a level goes through the same function as loading one, yet a listener must not be
    // told of a load that did not happen.
    EXPECT_TRUE(console.Records(TX_CHUNK_LOAD_RESULT).empty());
    EXPECT_TRUE(console.Records(TX_CHUNK_LEVEL_PROGRESS).empty());
    TumbleMgr_DestroyObject(level);
}

TEST_F(LevelFileTest, AWrittenLevelReadsBackWhole)
{
    CTxBasicDominoSet* level = FullLevel();
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);
    // Drops what making and saving the level logged, so the counts below belong to the load alone.
    console.Clear();

    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(read, nullptr) << console.Dump();
    EXPECT_STREQ("Stairs", read->GetName());
    EXPECT_STREQ("Ana", read->GetAuthor());
    EXPECT_STREQ("three in a row", read->GetComments());
    EXPECT_EQ(2, read->GetIDCounter(TX_CHUNK_LEVEL_GENERIC_ID));
    EXPECT_EQ(3, read->GetIDCounter(TX_CHUNK_LEVEL_FLYBY_ID));
    // The counter is the highest group number asked for plus one: 7 + 1 = 8, although group 7
    // itself is gone.
    EXPECT_EQ(8, read->GetIDCounter(TX_CHUNK_LEVEL_GROUP_ID));
    EXPECT_EQ(1, read->GetIDCounter(TX_CHUNK_LEVEL_CHASE_ID));

    // The group with a member comes back; the empty one is dropped.
    ASSERT_EQ(1u, read->GetGroupList()->GetSize());
    CTxWorldObjectGroup* group = (*read->GetGroupList())[0];
    EXPECT_EQ(3, group->GetID());
    EXPECT_STREQ("Stack", group->GetName());
    CTxWorldObject* box = read->GetObject("Box", nullptr, 0xFFFFFFFFu);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(1, group->IsInGroup(box));

    ASSERT_EQ(3u, read->GetAllDominoCount()) << console.Dump();
    for (long id = 1; id <= 3; ++id)
        EXPECT_NE(read->GetDomino(id), nullptr) << id;
    auto* middle = dynamic_cast<CTxDomino*>(read->GetDomino(2));
    ASSERT_NE(middle, nullptr);
    ASSERT_EQ(2, middle->GetToppleNeighborCount());
    EXPECT_EQ(1, middle->GetToppleNeighborByIndex(0));
    EXPECT_EQ(3, middle->GetToppleNeighborByIndex(1));
    // A pointer comparison: the domino must rest on the box of the level just read, not merely on
    // one with the same name.
    EXPECT_EQ(box, middle->GetRestingObject());
    ASSERT_EQ(2u, read->GetTimesToBeat().GetSize());
    EXPECT_EQ(30u, read->GetTimesToBeat()[0]);
    EXPECT_EQ(60u, read->GetTimesToBeat()[1]);
    EXPECT_EQ(2u, read->GetTokensAwarded()[0]);
    EXPECT_EQ(1u, read->GetTokensAwarded()[1]);

    // One load-result record with the level's address; progress never falls and ends at 1.
    const auto results = console.Records(TX_CHUNK_LOAD_RESULT);
    ASSERT_EQ(1u, results.size());
    std::uint64_t address = 0;
    // The record carries the address as eight raw bytes. The size is asserted first because the
    // copy below takes eight bytes whatever the record holds.
    ASSERT_EQ(sizeof(address), results[0].data.size());
    std::memcpy(&address, results[0].data.data(), sizeof(address));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(read), address);
    const auto progress = console.Records(TX_CHUNK_LEVEL_PROGRESS);
    ASSERT_FALSE(progress.empty());
    // Starting at 0 makes the first value count too: each progress value must be at least the one
    // before, and the last must be exactly 1.
    float last = 0.0f;
    for (const LevelRecord& record : progress)
    {
        EXPECT_EQ("Loading domino set...", record.name);
        float value = 0.0f;
        ASSERT_EQ(sizeof(value), record.data.size());
        std::memcpy(&value, record.data.data(), sizeof(value));
        EXPECT_GE(value, last);
        last = value;
    }
    EXPECT_FLOAT_EQ(1.0f, last);
    EXPECT_EQ(1, console.Count(TX_MSG_INFO, "Successfully loaded domino set with 3 dominoes."));
    EXPECT_EQ(0, console.Count(TX_MSG_WARNING, "Unrecognized domino set chunk"));
    TumbleMgr_DestroyObject(read);
}

// The status lists a load ends with follow the flags it read (set apart from their defaults
// here), and once the load is over they follow flag changes again: a domino made view-only leaves
// the touchable objects, a box allowing stacking again leaves those refusing it.
TEST_F(LevelFileTest, AfterALoadTheStatusListsFollowTheFlagsReadAndLaterChanges)
{
    CTxBasicDominoSet* made = FullLevel();
    made->GetDomino(2)->SetViewOnly(1);
    CTxWorldObject* madeBox = made->GetObject("Box", nullptr, 0xFFFFFFFFu);
    // The flags are set against their defaults so that the lists after the load can only be right
    // if the stored values were used: a touchable box that refuses stacking, and a view-only
    // second domino.
    madeBox->SetViewOnly(0);
    madeBox->SetAllowStacking(0);
    const std::vector<std::uint8_t> bytes = Save(made);
    TumbleMgr_DestroyObject(made);

    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(read, nullptr) << console.Dump();
    CTxWorldObject* box = read->GetObject("Box", nullptr, 0xFFFFFFFFu);
    CTxWorldObject* first = read->GetDomino(1);
    CTxWorldObject* second = read->GetDomino(2);
    CTxWorldObject* third = read->GetDomino(3);
    ASSERT_NE(box, nullptr);
    // The lists promise no order, so their elements are collected through the given accessor and
    // sorted by address before they are compared.
    const auto sorted = [](ZELDWORD size, auto element)
    {
        std::vector<CTxWorldObject*> out;
        for (ZELDWORD i = 0; i < size; ++i)
            out.push_back(element(i));
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto touchable = [&] {
        return sorted(read->GetNonViewOnlyArraySize(), [&](ZELDWORD i) { return read->GetNonViewOnlyArrayElement(i); });
    };
    const auto refusing = [&]
    {
        return sorted(read->GetNonAllowStackingArraySize(),
                      [&](ZELDWORD i) { return read->GetNonAllowStackingArrayElement(i); });
    };
    // Sorts the expected objects by the same rule, so they can be named in any order.
    const auto expect = [&sorted](std::vector<CTxWorldObject*> objects)
    { return sorted(ZELDWORD(objects.size()), [&](ZELDWORD i) { return objects[i]; }); };

    // The second domino is view-only and so absent here. All three dominoes appear in the list
    // below without any call in this test, which means that they refuse stacking by default.
    EXPECT_EQ(touchable(), expect({first, third, box}));
    EXPECT_EQ(refusing(), expect({first, second, third, box}));
    // One flag is turned on and the other back, so each list has to lose exactly one element: the
    // first domino leaves the touchable ones and the box leaves those refusing stacking.
    first->SetViewOnly(1);
    box->SetAllowStacking(1);
    EXPECT_EQ(touchable(), expect({third, box}));
    EXPECT_EQ(refusing(), expect({first, second, third}));
    TumbleMgr_DestroyObject(read);
}

// Toy-box and unlock items are written with the level and come back with their GUIDs and what
// their records hold; a domino keeps its group.
TEST_F(LevelFileTest, ItemsAndADominosGroupReadBack)
{
    CTxBasicDominoSet* level = FullLevel();
    level->GetDomino(1)->SetGroup(level->GetGroup(3), 1);
    // The two GUIDs differ in each field but one byte run, so a swap of the items or of byte order
    // within a field would show after reading.
    const zelGUID toyGUID{0x11223344u, 0x5566u, 0x5778u, {0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF0}};
    const zelGUID unlockGUID{0x01020304u, 0x0506u, 0x5708u, {0x89, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
    auto* toy = new CTxToyBoxItem(toyGUID, "Toy_0001");
    toy->SetQuantity(3);
    toy->SetSummaryInfo("A ramp");
    level->AddToyBoxItem(toy);
    // The level has taken the item, so the creator's reference can go; the same holds for the
    // unlock item below.
    toy->Release();
    auto* unlock = new CTxUnlockItem("Unlock_0001");
    unlock->SetGUID(unlockGUID);
    unlock->SetDominoesRequired(40);
    unlock->SetSourceLocation("Stairs");
    level->AddUnlockItem(unlock);
    unlock->Release();
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);

    console.Clear();
    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    ASSERT_EQ(1u, read->GetToyBoxItemCount());
    CTxToyBoxItem* readToy = read->GetToyBoxItem(0);
    EXPECT_STREQ("Toy_0001", readToy->GetName());
    EXPECT_TRUE(readToy->GetGUID() == toyGUID);
    EXPECT_EQ(3u, readToy->GetQuantity());
    EXPECT_STREQ("A ramp", readToy->GetSummaryInfo().GetString());
    ASSERT_EQ(1u, read->GetUnlockItemCount());
    CTxUnlockItem* readUnlock = read->GetUnlockItem(0);
    EXPECT_STREQ("Unlock_0001", readUnlock->GetName());
    EXPECT_TRUE(readUnlock->GetGUID() == unlockGUID);
    EXPECT_EQ(40u, readUnlock->GetDominoesRequired());
    EXPECT_STREQ("Stairs", readUnlock->GetSourceLocation().GetString());
    EXPECT_EQ(1, read->GetGroup(3)->IsInGroup(read->GetDomino(1)));
    // The counterpart to the line above: the group must hold the domino put into it and not simply
    // all dominoes.
    EXPECT_EQ(0, read->GetGroup(3)->IsInGroup(read->GetDomino(2)));
    EXPECT_EQ(0, console.Count(TX_MSG_ERROR, "Level file")) << console.Dump();
    TumbleMgr_DestroyObject(read);
}

// A toy made from a group of dominoes only: its template's world model holds nothing (the domino
// lives in the template's domino model), which is written and must read back as an empty model
// without an error; made and read back, the template's bounds are the moved domino's.
TEST_F(LevelFileTest, AToyMadeFromADominoGroupReadsBackWithItsModelAndTheDominosBounds)
{
    CTxBasicDominoSet* level = NewLevel();
    ASSERT_NE(level, nullptr);
    CTxDomino* spare = AddBoxDomino(*level, 0.0f);
    ASSERT_NE(spare, nullptr);
    CTxWorldObjectGroup* group = level->GetGroup(2);
    ASSERT_NE(group, nullptr);
    group->SetName("Spare");
    spare->SetGroup(group, 1);
    // Moved by (5, 1, 0): the 1 x 2 x 0.4 box ends at x 4.5..5.5, y 0..2.
    float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 1, 0, 1};
    // Builds a toy with a template from the group's members, placed by the matrix. The returned
    // item is used again further down, so the level it belongs to is kept until the end of the
    // test.
    CTxToyBoxItem* made = level->AddToyBoxItem(group, placement);
    ASSERT_NE(made, nullptr);
    made->SetName("A spare domino");

    const std::vector<std::uint8_t> bytes = Save(level);
    console.Clear();
    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(read, nullptr) << console.Dump();
    ASSERT_EQ(1u, read->GetToyBoxItemCount());

    // The same measurements are run on the toy as made and as read, so a difference between them
    // points at saving or loading.
    const struct
    {
        const char* what;
        CTxToyBoxItem* toy;
    } cases[] = {{"made", made}, {"read back", read->GetToyBoxItem(0)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTxMachineTemplate* shape = c.toy->GetTemplate();
        ASSERT_NE(shape, nullptr);
        EXPECT_NE(shape->GetModel(), nullptr);
        ASSERT_NE(shape->GetDominoModel(), nullptr);
        EXPECT_EQ(1u, shape->GetAllDominoCount());
        // Bounds are worked out on request; this has to come before GetBounds, or the box asked
        // for would not reflect the placed domino.
        shape->CalculateBoundsForAllObjects();
        VTriple low{};
        VTriple high{};
        shape->GetBounds(low, high);
        // The 1 x 2 x 0.4 box is centred on its position (5, 1, 0), so x is 5 - 0.5 = 4.5 to 5.5,
        // y is 1 - 1 = 0 to 2, and z is -0.2 to 0.2.
        EXPECT_FLOAT_EQ(4.5f, low.x);
        EXPECT_FLOAT_EQ(0.0f, low.y);
        EXPECT_FLOAT_EQ(-0.2f, low.z);
        EXPECT_FLOAT_EQ(5.5f, high.x);
        EXPECT_FLOAT_EQ(2.0f, high.y);
        EXPECT_FLOAT_EQ(0.2f, high.z);
        // Drawn as the toy box draws it (seen from in front): the domino's twelve triangles.
        headless.context->ClearLog();
        headless.video->gfxSetMatrixMode(TXMATRIX_PROJECTION);
        headless.video->gfxLoadIdentity();
        headless.video->gfxPerspective(45.0f, 1.0f, 0.1f, 100.0f);
        headless.video->gfxSetMatrixMode(TXMATRIX_MODELVIEW);
        headless.video->gfxLoadIdentity();
        // The eye is at (5, 1, 10) and looks at the box centre (5, 1, 0), so the domino is in the
        // middle of the view and well inside the depth range 0.1 to 100.
        headless.video->gfxLookAt(5.0f, 1.0f, 10.0f, 5.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        shape->Render(307);
        // The draw log is read after this flush, so draws that were still being gathered are in
        // it.
        headless.video->gfxFlush();
        const auto& draws = headless.context->GetDraws();
        // One draw for the whole domino: twelve triangles of three indices make the 36 that the
        // range must span.
        ASSERT_EQ(1u, draws.size());
        EXPECT_EQ(16u, draws[0].vertexCount);
        EXPECT_EQ(36, draws[0].end - draws[0].start);
    }
    EXPECT_EQ(0, console.Count(TX_MSG_ERROR, "Could not load model")) << console.Dump();
    TumbleMgr_DestroyObject(level);
    TumbleMgr_DestroyObject(read);
}

// A template's model record read back: the engine's record of an empty model is an empty model,
// a model with a part keeps it; anything else (a cut model, bytes after an empty one, no model at
// all) is reported and replaced by an empty model, and the reading ends at the record's end.
TEST_F(LevelFileTest, ATemplatesModelRecordIsReadOrReplacedByAnEmptyModel)
{
    // Gives the engine's own bytes for an empty model or for one with a single triangle named
    // "Floor", so the cases start from real records.
    const auto saved = [&](bool withFloor)
    {
        void* model = headless.video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
        if (withFloor)
        {
            TXVtx3 corners[3] = {{{0, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                                 {{1, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                                 {{0, 0, 1}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
            unsigned short triangle[3] = {0, 1, 2};
            headless.video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, corners, 3, triangle, "Floor", nullptr);
        }
        std::uint32_t size = 0;
        // The first call passes no buffer and only reports the size; the second fills a vector of
        // that size.
        headless.video->gfxSaveModel(TXMODEL_ZEL, model, nullptr, &size, 1, 0, nullptr);
        std::vector<std::uint8_t> bytes(size);
        headless.video->gfxSaveModel(TXMODEL_ZEL, model, bytes.data(), &size, 0, 0, nullptr);
        headless.video->gfxFreeModel(model);
        return bytes;
    };
    const std::vector<std::uint8_t> empty = saved(false);
    const std::vector<std::uint8_t> floor = saved(true);
    // The part must have added bytes, otherwise cutting the longer model in half would not test a
    // damaged part.
    ASSERT_GT(floor.size(), empty.size());
    std::vector<std::uint8_t> emptyAndMore = empty;
    emptyAndMore.insert(emptyAndMore.end(), {1, 2, 3, 4});
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool hasFloor;
        int errors;
    };
    // Two inputs are good and log nothing. The other three each log one error and must still leave
    // a usable, empty model behind.
    const Case cases[] = {
        {"empty model", empty, false, 0},
        {"model with a part", floor, true, 0},
        {"cut model", std::vector<std::uint8_t>(floor.begin(), floor.begin() + floor.size() / 2), false, 1},
        {"bytes after an empty model", emptyAndMore, false, 1},
        {"no model", std::vector<std::uint8_t>(12, 0xEE), false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        console.Clear();
        // Builds the nesting the reader expects: a template record whose child is the model
        // record. The child gets its bytes before it is added to the parent.
        CTxChunkSet record("Shape", TX_CHUNK_PACK_TEMPLATE);
        CTxChunkSet model("ShapeModel", TX_CHUNK_MACHINE_MODEL);
        model.AppendDirect(static_cast<ZELDWORD>(c.bytes.size()), c.bytes.data());
        record.Append(&model);
        CTxMemoryStream stream(record.GetRawChunk(), record.GetTotalSize(), 0);
        // ReadTemplateRecord starts behind the template's header, so the header has to be read
        // from the stream first.
        ASSERT_NE(0u, stream.ReadChunkHeader());
        CTxMachineTemplate shape(nullptr, "Shape", nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(0u, shape.ReadTemplateRecord(&stream));
        // Whatever the model bytes were, the stream must stand at the end of the record, because a
        // following record would otherwise be read from the wrong place.
        EXPECT_EQ(record.GetTotalSize(), stream.GetTotalBytesProcessed());
        ASSERT_NE(nullptr, shape.GetModel());
        EXPECT_EQ(c.hasFloor, shape.GetModel()->GetSubdivision("Floor") != nullptr);
        // The name is the model record's own and is kept even when its bytes were replaced by an
        // empty model.
        EXPECT_STREQ("ShapeModel", shape.GetModelName());
        EXPECT_EQ(c.errors, console.Count(TX_MSG_ERROR, "Could not load model for the machine template 'Shape'. An "
                                                        "empty one will be created."))
            << console.Dump();
    }
}

TEST_F(LevelFileTest, TheHeaderOfALevelWithoutDominoesOrItemsIs38Bytes)
{
    CTxBasicDominoSet* level = NewLevel();
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);
    // Root: size, tag, the level's (empty) name, type 7; then the header record.
    const std::size_t at = 10;
    std::uint32_t size = 0;
    std::uint32_t tag = 0;
    std::memcpy(&size, bytes.data() + at, 4);
    std::memcpy(&tag, bytes.data() + at + 4, 4);
    EXPECT_EQ(TX_CHUNK_LEVEL_HEADER, tag);
    // The size counts the record's own 10-byte header too, which leaves 28 bytes for what it
    // holds.
    EXPECT_EQ(38u, size);
}

TEST_F(LevelFileTest, RecordsPassedOverOrRefused)
{
    const std::uint32_t value = 9;
    const std::uint8_t three[3] = {1, 2, 3};
    struct Case
    {
        const char* what;
        std::uint32_t tag;
        TXVarType type;
        const void* data;
        std::uint32_t size;
        bool loads;
        int warnings;
        int errors;
    };
    // Each case puts one record into an otherwise empty root. An unknown tag costs a warning,
    // known but unused tags pass silently, wrongly sized data costs an error while the load goes
    // on, and a template set at the root fails the whole load.
    const Case cases[] = {
        {"unknown root record", 0x80000999u, TXVAR_LONG, &value, 4, true, 1, 0},
        {"passed-over range", 0x80000207u, TXVAR_LONG, &value, 4, true, 0, 0},
        {"domino count at the root", TX_CHUNK_LEVEL_DOMINO_COUNT, TXVAR_LONG, &value, 4, true, 0, 0},
        {"material category", 0x80000701u, TXVAR_EMPTY, nullptr, 0, true, 0, 0},
        {"counter of 3 bytes", TX_CHUNK_LEVEL_GROUP_ID, TXVAR_LONG, three, 3, true, 0, 1},
        {"token of 3 bytes", TX_CHUNK_LEVEL_TIME_TO_BEAT, TXVAR_LONG, three, 3, true, 0, 1},
        {"positions not whole slots", TX_CHUNK_DOMINO_VERTICES, TXVAR_FLOAT, three, 3, true, 0, 1},
        {"template set at the root", TX_CHUNK_LEVEL_TEMPLATE_SET, TXVAR_LONG, &value, 4, false, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        console.Clear();
        // The bytes are copied inside the lambda because the chunk set that owns them ends with
        // it.
        const std::vector<std::uint8_t> bytes = [&]
        {
            CTxChunkSet root("Made", TX_CHUNK_LEVEL_ROOT);
            root.Append(c.size, c.tag, "odd", c.type, c.data);
            const auto* raw = static_cast<const std::uint8_t*>(root.GetRawChunk());
            return std::vector<std::uint8_t>(raw, raw + root.GetTotalSize());
        }();
        // Counted before loading and compared at the end of the round, so a refused level that
        // stayed alive would show.
        const ZELDWORD before = TxGetDominoSetCount();
        CTxBasicDominoSet* level = Load(bytes);
        EXPECT_EQ(c.loads, level != nullptr);
        EXPECT_EQ(c.warnings, console.Count(TX_MSG_WARNING, "Unrecognized domino set chunk: "));
        EXPECT_EQ(c.errors, console.Count(TX_MSG_ERROR, "Level file '"));
        const auto results = console.Records(TX_CHUNK_LOAD_RESULT);
        ASSERT_EQ(1u, results.size());
        // A listener gets exactly one result either way; eight bytes of address mean success and
        // an empty record means failure.
        EXPECT_EQ(c.loads ? 8u : 0u, results[0].data.size());
        if (level != nullptr)
        {
            // A refused record must leave the level as if it had not been there: the counter still
            // holds its starting 1 and no time was added.
            EXPECT_EQ(1, level->GetIDCounter(TX_CHUNK_LEVEL_GROUP_ID));
            EXPECT_EQ(0u, level->GetTimesToBeat().GetSize());
            TumbleMgr_DestroyObject(level);
        }
        EXPECT_EQ(before, TxGetDominoSetCount());
    }
    // Compares the whole warning for the first case: the tag in hexadecimal and the record's name
    // in brackets. The lambda returns an empty string if no warning was logged.
    EXPECT_EQ("Unrecognized domino set chunk: 80000999 (odd)",
              [&]
              {
                  console.Clear();
                  CTxChunkSet root("Made", TX_CHUNK_LEVEL_ROOT);
                  root.Append(4, 0x80000999u, "odd", TXVAR_LONG, &value);
                  const auto* raw = static_cast<const std::uint8_t*>(root.GetRawChunk());
                  CTxBasicDominoSet* level = Load(std::vector<std::uint8_t>(raw, raw + root.GetTotalSize()));
                  TumbleMgr_DestroyObject(level);
                  for (const auto& line : console.Lines())
                      if (line.first == TX_MSG_WARNING)
                          return line.second;
                  return std::string();
              }());
}

TEST_F(LevelFileTest, ACutFileKeepsWhatCameBeforeTheCutAndNeverReadsPastIt)
{
    CTxBasicDominoSet* level = FullLevel();
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);
    const ZELDWORD before = TxGetDominoSetCount();
    // The header record (after the root's 16-byte header) carries the author; a record is kept
    // once it is whole.
    std::uint32_t headerSize = 0;
    // The root's header is 16 bytes here, 4 + 4 + 7 for "Stairs" with its NUL + 1 for the type, so
    // the header record's size field stands at offset 16.
    std::memcpy(&headerSize, bytes.data() + 16, sizeof(headerSize));
    // The author counts as readable from the point where the whole header record is present, not
    // as soon as the author's own bytes are.
    const std::size_t authorEnd = 16 + headerSize;
    // Goes through each length from 0 up to one byte less than the file, so every record is cut at
    // every place: in its size, tag, name and data.
    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        SCOPED_TRACE(length);
        // A private copy of exactly the prefix, so that any read past it is caught.
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + length);
        // The core's load reads what lies before the cut once the root's header is whole, and says
        // where the file is cut.
        console.Clear();
        CTxBasicDominoSet* loaded = Load(cut);
        // Below 16 bytes the root's header is incomplete and no level is returned. From 16 on
        // there is one, even if it holds nothing yet.
        EXPECT_EQ(length >= 16, loaded != nullptr);
        if (loaded != nullptr)
        {
            EXPECT_TRUE(LoggedCut()) << console.Dump();
            if (length >= authorEnd)
            {
                EXPECT_STREQ("Ana", loaded->GetAuthor());
            }
            TumbleMgr_DestroyObject(loaded);
        }
        // The pipeline itself reads what lies before the cut.
        CTxBasicDominoSet* read = TumbleMgr_CreateDominoSet();
        CTxMemoryStream stream(cut.data(), static_cast<ZELDWORD>(length), 0);
        // Called directly, the reader fills a level the test made, so a result of -1 still leaves
        // that level to be destroyed below.
        const int result = TxLoadDominoSet(read, TX_KIND_DOMINO_SET, &stream, nullptr, 0);
        EXPECT_EQ(length < 16 ? -1 : 0, result); // 16: the root's header with the name "Stairs"
        if (length >= authorEnd)
        {
            EXPECT_STREQ("Ana", read->GetAuthor());
        }
        TumbleMgr_DestroyObject(read);
    }
    // After two loads for each length the number of levels must be back where it was, failed loads
    // included.
    EXPECT_EQ(before, TxGetDominoSetCount());
}

// The load-result record of a level's load is named "Loading domino set..." whether a level came
// of it or not; a stream that holds no level at all gets the record without a name.
TEST_F(LevelFileTest, TheLoadResultRecordIsNamedForALevelsLoad)
{
    CTxBasicDominoSet* made = FullLevel();
    const std::vector<std::uint8_t> whole = Save(made);
    TumbleMgr_DestroyObject(made);
    const std::uint32_t value = 1;
    CTxChunkSet notAChunkSet;
    // The root's tag is used here on a plain number instead of a record that holds others, so the
    // bytes are recognised as a level but cannot be read as one.
    notAChunkSet.Append(4, TX_CHUNK_LEVEL_ROOT, "", TXVAR_LONG, &value);
    // GetData gives the appended records without a header of the set's own, which puts the root's
    // tag at the top of the bytes.
    const auto* root = static_cast<const std::uint8_t*>(notAChunkSet.GetData());
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool loads;
        const char* name;
    } cases[] = {
        {"a level", whole, true, "Loading domino set..."},
        {"a level record the reader refuses",
         {root, root + notAChunkSet.GetDataSize()},
         false,
         "Loading domino set..."},
        {"no level file", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        console.Clear();
        CTxBasicDominoSet* read = Load(c.bytes);
        EXPECT_EQ(c.loads, read != nullptr);
        const auto results = console.Records(TX_CHUNK_LOAD_RESULT);
        ASSERT_EQ(1u, results.size());
        // The name depends on whether the bytes looked like a level, not on the outcome: the
        // second and third cases both fail, but only the second is named.
        EXPECT_EQ(c.name, results[0].name);
        EXPECT_EQ(c.loads ? 8u : 0u, results[0].data.size());
        if (read != nullptr)
            TumbleMgr_DestroyObject(read);
    }
}

// A saved level cut short on disk (by one byte, or inside its dominoes) is a level to every entry
// point: its kind, the core's load from a file stream at once and in the background, and the
// level's own load from its path all read what it holds, as many dominoes each, and say it is cut.
TEST_F(LevelFileTest, ACutLevelFileLoadsWhatItHoldsThroughEveryEntryPoint)
{
    CTxBasicDominoSet* made = FullLevel();
    const std::vector<std::uint8_t> whole = Save(made);
    TumbleMgr_DestroyObject(made);
    // The first domino record: the dominoes are cut off from there on.
    std::size_t firstDomino = 0;
    // Ends at the first hit, because firstDomino is then no longer 0. Offset 0 can serve as "not
    // found" since the root record starts there.
    for (std::size_t offset = 0; offset + 8 <= whole.size() && firstDomino == 0; ++offset)
        if (TagAt(whole, offset) == 0x80000120u)
            firstDomino = offset;
    ASSERT_NE(0u, firstDomino);
    // The process id keeps test runs going on at the same time from using each other's file.
    const std::string path = "/tmp/tumblemgr_cut_level_" + std::to_string(getpid()) + ".set";
    // One length loses just the last byte; the other stops 20 bytes into the first domino record,
    // counted from its size field.
    for (const std::size_t length : {whole.size() - 1, firstDomino + 20})
    {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        {
            // The inner block closes the file, so all bytes are written before anything opens the
            // path for reading.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
        }
        CTxBasicDominoSet* direct = TumbleMgr_CreateDominoSet();
        CTxMemoryStream memory(cut.data(), static_cast<ZELDWORD>(cut.size()), 0);
        ASSERT_EQ(0, TxLoadDominoSet(direct, TX_KIND_DOMINO_SET, &memory, nullptr, 0));
        // This count from a plain memory read is the measure for the three ways below, which must
        // each find as many dominoes.
        const ZELDWORD dominoes = direct->GetAllDominoCount();
        TumbleMgr_DestroyObject(direct);

        EXPECT_EQ(TX_DOMINOSET_LEVEL, TumbleMgr_GetFileType(path.c_str()));
        {
            console.Clear();
            CTxFileStream file(CZelString(path.c_str()), TX_FILESTREAM_READ);
            // The kind is asked of the same stream that is then loaded, so finding it out must
            // leave the stream fit for reading from the start.
            EXPECT_EQ(TX_DOMINOSET_LEVEL, TumbleMgr_GetStreamChunkType(&file));
            auto* loaded = static_cast<CTxBasicDominoSet*>(load(&file, file.GetTotalStreamSize(), nullptr, 0));
            ASSERT_NE(nullptr, loaded) << console.Dump();
            EXPECT_EQ(dominoes, loaded->GetAllDominoCount());
            EXPECT_STREQ("Ana", loaded->GetAuthor());
            EXPECT_TRUE(LoggedCut()) << console.Dump();
            TumbleMgr_DestroyObject(loaded);
        }
        {
            console.Clear();
            auto* file = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ);
            // A background load returns null at once. The level comes later in the result record,
            // so null is no failure here.
            EXPECT_EQ(nullptr, load(file, file->GetTotalStreamSize(), nullptr, TX_LOAD_IN_BACKGROUND));
            // The caller lets go of the stream while the load may still be running, so the load
            // has to keep a reference of its own.
            file->Release();
            // Waits up to 30 seconds; a result other than 0 ends the test before it looks for a
            // record that may not have been sent.
            ASSERT_EQ(0, TumbleMgr_WaitForAsyncOp(30.0f));
            const auto results = console.Records(TX_CHUNK_LOAD_RESULT);
            ASSERT_EQ(1u, results.size());
            std::uint64_t address = 0;
            ASSERT_EQ(sizeof(address), results[0].data.size());
            std::memcpy(&address, results[0].data.data(), sizeof(address));
            // The address in the record is the only way to the level, and whoever receives it has
            // to destroy it.
            auto* loaded = reinterpret_cast<CTxBasicDominoSet*>(static_cast<std::uintptr_t>(address));
            EXPECT_EQ(dominoes, loaded->GetAllDominoCount());
            EXPECT_TRUE(LoggedCut()) << console.Dump();
            TumbleMgr_DestroyObject(loaded);
        }
        {
            console.Clear();
            auto* level = dynamic_cast<CDominoSet*>(TumbleMgr_CreateDominoSet());
            ASSERT_NE(nullptr, level);
            EXPECT_EQ(0, level->LoadFromFile(TX_KIND_DOMINO_SET, path.c_str(), nullptr, 0));
            EXPECT_EQ(dominoes, level->GetAllDominoCount());
            EXPECT_TRUE(LoggedCut()) << console.Dump();
            TumbleMgr_DestroyObject(level);
        }
    }
    std::remove(path.c_str());
}

TEST_F(LevelFileTest, AWrongRootOrALevelAlreadyLoadingIsRefused)
{
    const std::uint32_t value = 1;
    CTxChunkSet other;
    // A well-formed record whose tag is not the level root's, placed at the top of the bytes.
    other.Append(4, 0x80000102u, "", TXVAR_LONG, &value);
    CTxMemoryStream stream(other.GetData(), other.GetDataSize(), 0);
    CTxBasicDominoSet* made = NewLevel();
    EXPECT_EQ(-1, TxLoadDominoSet(made, TX_KIND_DOMINO_SET, &stream, nullptr, 0));

    auto* level = dynamic_cast<CDominoSet*>(made);
    ASSERT_NE(level, nullptr);
    const std::vector<std::uint8_t> bytes = Save(made);
    // A level that is being prepared or read answers 1, which is distinct from the -1 for bytes
    // that are no level. A new stream is made for each try so that each starts at the first byte.
    for (int state : {TX_LEVEL_PREPARING, TX_LEVEL_READING})
    {
        level->SetLevelLoadState(state);
        CTxMemoryStream again(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        EXPECT_EQ(1, TxLoadDominoSet(made, TX_KIND_DOMINO_SET, &again, nullptr, 0));
    }
    // Once the state says loaded, the same level object accepts a load again and ends in that
    // state.
    level->SetLevelLoadState(TX_LEVEL_LOADED);
    CTxMemoryStream again(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    EXPECT_EQ(0, TxLoadDominoSet(made, TX_KIND_DOMINO_SET, &again, nullptr, 0));
    EXPECT_EQ(TX_LEVEL_LOADED, level->GetLevelLoadState());
    TumbleMgr_DestroyObject(made);
}

TEST_F(LevelFileTest, ABackgroundLoadSendsOneResultFromTheWorker)
{
    CTxBasicDominoSet* level = FullLevel();
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);
    console.Clear();
    // The stream is made on the heap because it has to live until the background load is done with
    // it, however long that takes.
    auto* stream = new CTxMemoryStream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 1);
    EXPECT_EQ(nullptr, load(stream, static_cast<ZELDWORD>(bytes.size()), nullptr, TX_LOAD_IN_BACKGROUND));
    stream->Release();
    ASSERT_EQ(0, TumbleMgr_WaitForAsyncOp(30.0f));
    const auto results = console.Records(TX_CHUNK_LOAD_RESULT);
    // One record only: the worker sends the result, and the call that started it must not send
    // another.
    ASSERT_EQ(1u, results.size());
    std::uint64_t address = 0;
    ASSERT_EQ(sizeof(address), results[0].data.size());
    std::memcpy(&address, results[0].data.data(), sizeof(address));
    auto* read = reinterpret_cast<CTxBasicDominoSet*>(static_cast<std::uintptr_t>(address));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(3u, read->GetAllDominoCount());
    TumbleMgr_DestroyObject(read);
}

} // namespace

namespace
{

// A console that throws on the first progress record it receives, as a failing stage would.
void ThrowOnProgress(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                     void* param)
{
    // The parameter points to the test's counter, which both reports that the throw took place and
    // keeps it from happening again.
    auto* thrown = static_cast<int*>(param);
    if (format != TX_MSGFMT_CHUNKS || *thrown != 0)
        return;
    std::uint32_t tag = 0;
    // A record starts with its four-byte size, so the tag is taken from offset 4. Text messages
    // were turned away above because they have no such layout.
    std::memcpy(&tag, static_cast<const std::uint8_t*>(data) + 4, sizeof(tag));
    if (tag != TX_CHUNK_LEVEL_PROGRESS)
        return;
    *thrown = 1;
    // The flag is set before this line, so progress records sent after the exception pass through
    // quietly.
    throw std::runtime_error("stage broke");
}

TEST_F(LevelFileTest, AnExceptionInTheLoadDestroysTheLevelAndSendsAFailedResult)
{
    CTxBasicDominoSet* level = FullLevel();
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);
    int thrown = 0;
    auto* thrower = new CTxConsole("Thrower", &ThrowOnProgress, &thrown);
    TumbleMgr_AddConsole(thrower);
    console.Clear();
    const ZELDWORD before = TxGetDominoSetCount();
    EXPECT_EQ(nullptr, Load(bytes));
    EXPECT_EQ(1, thrown);
    // The half-read level must be gone, and the line below asks that it is not left behind as the
    // active one either.
    EXPECT_EQ(before, TxGetDominoSetCount());
    EXPECT_EQ(nullptr, TumbleMgr_GetActiveDominoSet());
    EXPECT_EQ(1, console.Count(TX_MSG_ERROR, "Load failed: stage broke"));
    const auto results = console.Records(TX_CHUNK_LOAD_RESULT);
    ASSERT_EQ(1u, results.size());
    // The exception does not swallow the result: a listener still gets one record, without an
    // address.
    EXPECT_TRUE(results[0].data.empty());
    // The console holds a pointer to the local counter, so it is removed before that counter goes
    // out of scope; then the creator's reference is released.
    TumbleMgr_RemoveConsole(thrower);
    thrower->Release();
}

} // namespace

// Linked files: the installation marker opens under the installation folder, the level writes the
// text back as it read it, a second level linking the same file only adds a reference, and a record
// of no data, of more than 512 bytes or naming more than 512 characters fails the load.
TEST_F(LevelFileTest, LinkedFilesOpenUnderTheInstallFolderAndAreCounted)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tumblemgr_linked_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "Data");
    const std::string registry = (folder / "registry.ini").string();
    // Points the registry at a file in the test folder, so the install path written next does not
    // touch the user's settings.
    setenv("OSTRANE_REGISTRY", registry.c_str(), 1);
    // The value ends with a slash and the stored link continues with one too; the path the load
    // opens must still have a single slash between them.
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixTest", "InstallPath", (folder.string() + "/").c_str());
    zelSetDefaultSysPath("TumblixTest", "tumblix.ini");

    {
        CTxBasicDominoSet* linked = NewLevel();
        linked->SetName("Linked");
        const std::vector<std::uint8_t> bytes = Save(linked);
        std::ofstream(folder / "Data" / "linked.set", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        TumbleMgr_DestroyObject(linked);
    }
    // The declared size is separate from the text, so a case can give a record with no data or one
    // that is too long. The size must not exceed the text plus its NUL.
    const auto linking = [](const std::string& text, ZELDWORD size)
    {
        CTxChunkSet root("Linking", TX_CHUNK_LEVEL_ROOT);
        root.Append(size, 0x800000FFu, "", TXVAR_STRINGZ, text.c_str());
        const auto* raw = static_cast<const std::uint8_t*>(root.GetRawChunk());
        return std::vector<std::uint8_t>(raw, raw + root.GetTotalSize());
    };
    const std::string stored = "%%InstallPath%%/Data/linked.set";
    const std::string path = folder.string() + "/Data/linked.set";

    console.Clear();
    // The size is one more than the text's length because the stored string includes its NUL.
    CTxBasicDominoSet* first = Load(linking(stored, static_cast<ZELDWORD>(stored.size() + 1)));
    ASSERT_NE(nullptr, first) << console.Dump();
    EXPECT_EQ(1u, console.Records(TX_CHUNK_LOAD_RESULT).size()) << "the linked file's own load sends none";
    EXPECT_EQ(1, console.Count(TX_MSG_NOTICE, "Opening file '" + path + "' from disk")) << console.Dump();
    EXPECT_EQ(1, TumbleMgr_LinkedFileGetRefCount(path.c_str()));
    CTxBasicDominoSet* second = Load(linking(stored, static_cast<ZELDWORD>(stored.size() + 1)));
    ASSERT_NE(nullptr, second);
    // The console was not cleared in between, so the total is still the one notice from the first
    // load.
    EXPECT_EQ(1, console.Count(TX_MSG_NOTICE, "Opening file '")) << "the second link opens nothing";
    EXPECT_EQ(2, TumbleMgr_LinkedFileGetRefCount(path.c_str()));

    // Kept as read, marker included, and written back so with its NUL.
    auto* kept = dynamic_cast<CDominoSet*>(second);
    ASSERT_NE(nullptr, kept);
    ASSERT_EQ(1u, kept->GetLinkedFiles().size());
    EXPECT_STREQ(stored.c_str(), kept->GetLinkedFiles()[0].GetString());
    auto* writer = dynamic_cast<CDominoSet*>(NewLevel());
    ASSERT_NE(nullptr, writer);
    // Added first but expected last in the file: links are written newest first.
    writer->AddLinkedFile("%%InstallPath%%/Data/older.set");
    writer->AddLinkedFile(stored.c_str());
    const std::vector<std::uint8_t> saved = Save(writer);
    // What follows the size in a link record: the tag in little-endian order, the NUL of an empty
    // name and the type byte. The explicit length 4 is needed because the tag contains zero bytes,
    // which would end the string early.
    const std::string record = std::string("\xFF\x00\x00\x80", 4) + std::string(1, '\0') + std::string(1, '\x0B');
    const std::string text(saved.begin(), saved.end());
    const std::size_t newest = text.find(record + stored + std::string(1, '\0'));
    EXPECT_NE(std::string::npos, newest);
    EXPECT_LT(newest, text.find(record + "%%InstallPath%%/Data/older.set" + std::string(1, '\0')));
    TumbleMgr_DestroyObject(writer);
    EXPECT_EQ(2, TumbleMgr_LinkedFileGetRefCount(path.c_str())) << "a level that only names a file takes nothing";
    // Each level gives back the reference its link took when it is destroyed.
    TumbleMgr_DestroyObject(first);
    EXPECT_EQ(1, TumbleMgr_LinkedFileGetRefCount(path.c_str()));
    TumbleMgr_DestroyObject(second);
    EXPECT_EQ(0, TumbleMgr_LinkedFileGetRefCount(path.c_str()));

    {
        // The file's one record names the file itself. The size is the 29 characters of the text
        // plus the NUL.
        const std::vector<std::uint8_t> self = linking("%%InstallPath%%/Data/self.set", 30);
        std::ofstream(folder / "Data" / "self.set", std::ios::binary)
            .write(reinterpret_cast<const char*>(self.data()), static_cast<std::streamsize>(self.size()));
    }
    struct Case
    {
        const char* what;
        std::string text;
        ZELDWORD size;
        const char* error; // the error line the load logs first, or null
    };
    // The folder, a separator and these letters make 513 characters.
    const std::string longName = "%%InstallPath%%/" + std::string(512 - folder.string().size(), 'a');
    const Case cases[] = {
        {"no data", "", 0, nullptr},
        {"513 bytes", std::string(512, 'b'), 513, nullptr},
        {"513 characters after the folder is put in", longName, 0, "Filename too long!"},
        {"a file that is not there", "%%InstallPath%%/Data/missing.set", 0, nullptr},
        {"a file that links itself", "%%InstallPath%%/Data/self.set", 0, "Linked file '"},
        {"a device", "/dev/zero", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        console.Clear();
        // A size of 0 next to a text stands for "text and NUL"; with an empty text it stays 0 and
        // makes the record without data.
        const ZELDWORD size = c.size != 0 || c.text.empty() ? c.size : static_cast<ZELDWORD>(c.text.size() + 1);
        // The record copies this many bytes from the text, so a larger size would read beyond it.
        ASSERT_LE(size, c.text.size() + 1);
        if (c.error != nullptr && c.text.size() > 512 - 16)
        {
            // The marker is 15 characters long. Taking it away and adding the folder's length
            // gives what the load will see, and it has to be 513 on any machine, however long the
            // temporary folder's name is.
            ASSERT_EQ(513u, c.text.size() - 15 + folder.string().size()) << "the case names 513 characters";
        }
        EXPECT_EQ(nullptr, Load(linking(c.text, size)));
        if (c.error != nullptr)
        {
            EXPECT_EQ(1, console.Count(TX_MSG_ERROR, c.error)) << console.Dump();
        }
        const auto results = console.Records(TX_CHUNK_LOAD_RESULT);
        // Even when a file links itself there is one result for the outer load, as loads of linked
        // files send none.
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ(0u, results.back().data.size());
    }
    // The variable belongs to the whole process and would otherwise still name the removed folder
    // in later tests.
    unsetenv("OSTRANE_REGISTRY");
    std::filesystem::remove_all(folder);
}

// SaveToBuffer gives the bytes the writer writes in a block the caller frees; a null out pointer
// gives 264 and allocates nothing.
TEST_F(LevelFileTest, SaveToBufferGivesTheFileOr264WithoutAnOutPointer)
{
    auto* level = dynamic_cast<CDominoSet*>(FullLevel());
    ASSERT_NE(nullptr, level);
    void* buffer = nullptr;
    ZELDWORD size = 0;
    // Each of the two out pointers is left out in turn, and either case gives 264. The buffer
    // pointer still being null afterwards shows that nothing was allocated.
    EXPECT_EQ(264, level->SaveToBuffer(nullptr, &size, nullptr));
    EXPECT_EQ(264, level->SaveToBuffer(&buffer, nullptr, nullptr));
    EXPECT_EQ(nullptr, buffer);
    ASSERT_EQ(0, level->SaveToBuffer(&buffer, &size, nullptr));
    ASSERT_NE(nullptr, buffer);
    const std::vector<std::uint8_t> expected = Save(level);
    // The sizes are asserted equal first, so the comparison below stays within both blocks.
    ASSERT_EQ(expected.size(), size);
    EXPECT_EQ(0, std::memcmp(expected.data(), buffer, size));
    // The block comes from the engine's allocator and has to go back through zelFree.
    zelFree(buffer);
    TumbleMgr_DestroyObject(level);
}

// A new level waits 0 s before a stalled game is lost; a file without the wait reads back 5 s, and
// the level's display names come back with the properties.
TEST_F(LevelFileTest, TheLoseGameTimerIsZeroWhenNewAndFiveFromAFileWithoutIt)
{
    CTxBasicDominoSet* level = NewLevel();
    ASSERT_NE(level->GetProperty("LoseGameTimer"), nullptr);
    // The fallback of -1 is returned if there is no usable number, so it cannot be mistaken for a
    // stored 0.
    EXPECT_EQ(0.0f, level->GetProperty("LoseGameTimer")->GetFloat(-1.0f));
    const std::vector<std::uint8_t> kept = Save(level);
    // Removes the property before the second save, which gives a file that does not mention the
    // wait at all.
    level->DeleteProperty("LoseGameTimer");
    ASSERT_EQ(level->GetProperty("LoseGameTimer"), nullptr);
    const std::vector<std::uint8_t> without = Save(level);
    TumbleMgr_DestroyObject(level);

    const struct
    {
        const std::vector<std::uint8_t>* bytes;
        // The same level gives both results: 0 when the stored value is read and 5 when the file
        // is silent, so the reader's default differs from that of a new level.
        float wait;
    } cases[] = {{&kept, 0.0f}, {&without, 5.0f}};
    for (const auto& c : cases)
    {
        CTxBasicDominoSet* read = Load(*c.bytes);
        ASSERT_NE(read, nullptr) << console.Dump();
        ASSERT_NE(read->GetProperty("LoseGameTimer"), nullptr);
        EXPECT_EQ(c.wait, read->GetProperty("LoseGameTimer")->GetFloat(-1.0f));
        ASSERT_NE(read->GetPropertyObject("FogEnd"), nullptr);
        EXPECT_STREQ("Fog End Depth", read->GetPropertyObject("FogEnd")->GetDisplayName());
        EXPECT_EQ(CZelString("Fog"), read->GetPropertyObject("FogEnd")->GetCategory());
        TumbleMgr_DestroyObject(read);
    }
}

// The content pack's categories are written as records of no data in name order (material, machine,
// sound-clip) and read back into the same lists.
TEST_F(LevelFileTest, CategoriesAreWrittenInNameOrderAndReadBack)
{
    CTxBasicDominoSet* level = NewLevel();
    level->AddMaterialCategory("Wood");
    level->AddMaterialCategory("Metal");
    level->AddMachineCategory("Ramps");
    level->AddSoundClipCategory("Clicks");
    const std::vector<std::uint8_t> bytes = Save(level);
    // A copy of the map, since the level it comes from is destroyed before the comparison with the
    // one read back.
    const auto materialCategories = level->GetMaterialCategoryMap();
    TumbleMgr_DestroyObject(level);
    const auto at = [&](std::uint32_t tag, const std::string& name)
    {
        // The bytes after a record's size: tag, name with NUL, and a zero type byte, as for a
        // record without data.
        std::string record(reinterpret_cast<const char*>(&tag), 4);
        record += name + std::string(1, '\0') + std::string(1, '\0');
        return std::string(bytes.begin(), bytes.end()).find(record);
    };
    // "Wood" was added before "Metal", so finding "Metal" first shows sorting by name rather than
    // the order of adding.
    ASSERT_NE(std::string::npos, at(0x80000701u, "Metal"));
    EXPECT_LT(at(0x80000701u, "Metal"), at(0x80000701u, "Wood"));
    EXPECT_LT(at(0x80000701u, "Wood"), at(0x80000700u, "Ramps"));
    EXPECT_LT(at(0x80000700u, "Ramps"), at(0x80000702u, "Clicks"));
    // A record that is not found gives npos, the largest value, which would pass as the right side
    // of a less-than. With the last one found, the chain of comparisons proves that all were.
    EXPECT_NE(std::string::npos, at(0x80000702u, "Clicks"));

    console.Clear();
    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(0, console.Count(TX_MSG_WARNING, "Unrecognized domino set chunk: "));
    EXPECT_TRUE(materialCategories == read->GetMaterialCategoryMap());
    EXPECT_EQ(1u, read->GetMaterialCategoryMap().count(CZelString("Wood")));
    EXPECT_EQ(1u, read->GetMachineCategoryMap().count(CZelString("Ramps")));
    EXPECT_EQ(1u, read->GetSoundClipCategoryMap().count(CZelString("Clicks")));
    TumbleMgr_DestroyObject(read);
}

// The level's own Lua scripts (at the root) and a group's (in its record) are read back under
// their names, in order.
TEST_F(LevelFileTest, TheLevelsAndGroupsLuaScriptsReadBack)
{
    CTxBasicDominoSet* level = FullLevel();
    ASSERT_NE(nullptr, level->AddLuaScript("Intro"));
    ASSERT_NE(nullptr, level->AddLuaScript("Finale"));
    // Group 3 has the box as a member, so it comes back from the file and its script with it.
    ASSERT_NE(nullptr, level->GetGroup(3)->AddLuaScript("StackFalls"));
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);
    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read);
    // These scripts keep the order of adding: "Intro" comes before "Finale" though it is later in
    // the alphabet.
    ASSERT_EQ(2, read->GetLuaScriptCount());
    EXPECT_STREQ("Intro", read->GetLuaScript(0)->GetName());
    EXPECT_STREQ("Finale", read->GetLuaScript(1)->GetName());
    CTxWorldObjectGroup* stack = read->GetGroup(3);
    ASSERT_NE(nullptr, stack);
    ASSERT_EQ(1, stack->GetLuaScriptCount());
    EXPECT_STREQ("StackFalls", stack->GetLuaScript(0)->GetName());
    TumbleMgr_DestroyObject(read);
}

// The preview picture is the header's first record, holding the thumbnail's video material, and
// comes back as the level's thumbnail with its picture; a record that holds no material is passed
// over with one line and leaves the level without one.
TEST_F(LevelFileTest, ThePreviewPictureIsWrittenFirstInTheHeaderAndReadBack)
{
    CTxBasicDominoSet* level = NewLevel();
    CZelVMaterial* picture = PictureMaterial(nullptr, 16, 8);
    ASSERT_NE(nullptr, picture);
    auto* thumbnail = new CTxMaterial(picture);
    level->SetPreviewThumbnail(thumbnail);
    // The level has taken the thumbnail, so the test gives up its own references to the wrapper
    // and to the picture inside.
    thumbnail->Release();
    headless.video->gfxFreeMaterial(picture);
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);

    // Root (unnamed: 10 bytes), header, preview, material; a "Odd" root is 13 bytes below.
    EXPECT_EQ(TX_CHUNK_LEVEL_HEADER, TagAt(bytes, 10));
    EXPECT_EQ(TX_CHUNK_LEVEL_PREVIEW, TagAt(bytes, 20));
    EXPECT_EQ(TX_CHUNK_PACK_MATERIAL, TagAt(bytes, 30));
    // Steps over the preview record by its size, put together from the three low bytes of the
    // little-endian field; the small picture stays far below the 16 MB they can express.
    EXPECT_EQ(TX_CHUNK_LEVEL_DOMINO_COUNT, TagAt(bytes, 20 + (bytes[20] | bytes[21] << 8 | bytes[22] << 16)));

    console.Clear();
    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    ASSERT_NE(nullptr, read->GetPreviewThumbnail());
    CZelVMaterial* readPicture = read->GetPreviewThumbnail()->GetInternalData();
    ASSERT_NE(nullptr, readPicture);
    ASSERT_NE(nullptr, readPicture->GetTexture(0));
    // The source picture was 16 x 8; the unequal sides would also reveal width and height being
    // swapped.
    EXPECT_EQ(16u, readPicture->GetTexture(0)->GetWidth());
    EXPECT_EQ(8u, readPicture->GetTexture(0)->GetHeight());
    EXPECT_EQ(0, console.Count(TX_MSG_WARNING, "Unrecognized domino set chunk"));
    TumbleMgr_DestroyObject(read);

    // A preview record whose first child is no material.
    CTxChunkSet root("Odd", TX_CHUNK_LEVEL_ROOT);
    CTxChunkSet header("", TX_CHUNK_LEVEL_HEADER);
    CTxChunkSet preview("", TX_CHUNK_LEVEL_PREVIEW);
    const std::uint32_t zero = 0;
    preview.Append(sizeof(zero), TX_CHUNK_LEVEL_DOMINO_COUNT, "", TXVAR_LONG, &zero);
    // Filled from the inside out: the preview has its child before it goes into the header, and
    // the header is complete before it goes into the root.
    header.Append(&preview);
    root.Append(&header);
    const auto* raw = static_cast<const std::uint8_t*>(root.GetRawChunk());
    console.Clear();
    CTxBasicDominoSet* odd = Load(std::vector<std::uint8_t>(raw, raw + root.GetTotalSize()));
    ASSERT_NE(nullptr, odd) << console.Dump();
    EXPECT_EQ(nullptr, odd->GetPreviewThumbnail());
    // The offset is that of the refused preview record: 13 bytes of root header, as "Odd" and its
    // NUL take 4, plus 10 of the level header make 23.
    EXPECT_EQ(1, console.Count(TX_MSG_ERROR, "Level file '<memory>': record 8000011d () at offset 23 refused"))
        << console.Dump();
    TumbleMgr_DestroyObject(odd);
}

// A read preview is decoded when first asked for: a picture set before that (the editor's capture)
// is the one the level keeps and writes, not the one read; one never asked for is written as read.
TEST_F(LevelFileTest, AReadPreviewGivesWayToAPictureSetBeforeItIsDecoded)
{
    CTxBasicDominoSet* level = NewLevel();
    CZelVMaterial* picture = PictureMaterial(nullptr, 16, 8);
    ASSERT_NE(nullptr, picture);
    auto* thumbnail = new CTxMaterial(picture);
    level->SetPreviewThumbnail(thumbnail);
    thumbnail->Release();
    headless.video->gfxFreeMaterial(picture);
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);

    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    // This picture is 4 wide and the stored one 16, so the width alone tells which of them a level
    // holds.
    CZelVMaterial* capture = PictureMaterial(nullptr, 4, 2);
    ASSERT_NE(nullptr, capture);
    auto* captured = new CTxMaterial(capture);
    read->SetPreviewThumbnail(captured);
    captured->Release();
    headless.video->gfxFreeMaterial(capture);
    ASSERT_NE(nullptr, read->GetPreviewThumbnail());
    EXPECT_EQ(4u, read->GetPreviewThumbnail()->GetInternalData()->GetTexture(0)->GetWidth());
    // The saved bytes are gone after this statement, so the preview asked for below is decoded
    // from what the level kept for itself.
    CTxBasicDominoSet* again = Load(Save(read));
    TumbleMgr_DestroyObject(read);
    ASSERT_NE(nullptr, again) << console.Dump();
    ASSERT_NE(nullptr, again->GetPreviewThumbnail());
    EXPECT_EQ(4u, again->GetPreviewThumbnail()->GetInternalData()->GetTexture(0)->GetWidth());
    TumbleMgr_DestroyObject(again);

    // A level saved without its preview ever asked for still writes the one it read.
    CTxBasicDominoSet* untouched = Load(bytes);
    ASSERT_NE(nullptr, untouched) << console.Dump();
    // Nothing asks for the thumbnail between loading and saving, so the picture has to pass from
    // file to file without having been decoded.
    CTxBasicDominoSet* copy = Load(Save(untouched));
    TumbleMgr_DestroyObject(untouched);
    ASSERT_NE(nullptr, copy) << console.Dump();
    ASSERT_NE(nullptr, copy->GetPreviewThumbnail());
    EXPECT_EQ(16u, copy->GetPreviewThumbnail()->GetInternalData()->GetTexture(0)->GetWidth());
    TumbleMgr_DestroyObject(copy);
}

// The content pack's materials the world model does not use are written at the end in name
// order, each once, and filed in the pack again when read.
TEST_F(LevelFileTest, TheContentPacksMaterialsAreWrittenInNameOrderAndReadBack)
{
    CTxBasicDominoSet* level = NewLevel();
    // Added against the alphabet, so that the order found in the file can only come from sorting.
    level->AddMaterial(PictureMaterial("PackZinc", 4, 4));
    level->AddMaterial(PictureMaterial("PackBirch", 5, 3));
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);
    const std::string text(bytes.begin(), bytes.end());
    const auto record = [&](const std::string& name)
    {
        const std::uint32_t tag = TX_CHUNK_PACK_MATERIAL;
        // Searching for the tag together with the name and its NUL finds the material's own record
        // and not some other mention of the name.
        return text.find(std::string(reinterpret_cast<const char*>(&tag), 4) + name + std::string(1, '\0'));
    };
    ASSERT_NE(std::string::npos, record("PackBirch"));
    ASSERT_NE(std::string::npos, record("PackZinc"));
    EXPECT_LT(record("PackBirch"), record("PackZinc"));
    const std::uint32_t tag = TX_CHUNK_PACK_MATERIAL;
    // The second search starts one byte after the first hit, so any further record of the same
    // material would be found.
    EXPECT_EQ(std::string::npos,
              text.find(std::string(reinterpret_cast<const char*>(&tag), 4) + "PackZinc", record("PackZinc") + 1))
        << "each material once";

    console.Clear();
    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    // The qualified call below asks the content pack's own version of GetMaterial, so a material
    // known to the level by another way does not count.
    for (const char* name : {"PackBirch", "PackZinc"})
        EXPECT_NE(nullptr, read->CTxContentPack::GetMaterial(name)) << name;
    EXPECT_EQ(0, console.Count(TX_MSG_WARNING, "Unrecognized domino set chunk"));
    TumbleMgr_DestroyObject(read);
}

// A 3DS scene becomes the level's world model, with an object for each of its parts; VRML, which
// no reader of the video engine takes, and bytes that are no scene fail the load.
TEST_F(LevelFileTest, AThreeDsSceneBecomesTheLevelsWorldModel)
{
    using namespace writer3ds;
    const std::vector<float> corner = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The smallest useful scene: one mesh with three corners and a single face.
    const std::vector<std::uint8_t> scene = File({Mesh("Ramp", corner, {{0, 1, 2}})});
    struct Case
    {
        const char* what;
        int kind;
        std::vector<std::uint8_t> bytes;
        int result;
        const char* notice;
    };
    const Case cases[] = {
        {"a 3DS scene", TX_KIND_3DS, scene, 0, "Loading 3DS"},
        {"a VRML scene", TX_KIND_VRML, {'#', 'V', 'R', 'M', 'L', ' ', 'V', '2', '.', '0', '\n'}, -1, "Loading VRML"},
        {"no scene", TX_KIND_3DS, {1, 2, 3, 4}, -1, "Loading 3DS"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        console.Clear();
        CTxBasicDominoSet* level = TumbleMgr_CreateDominoSet();
        ASSERT_NE(nullptr, level);
        CTxMemoryStream stream(c.bytes.data(), static_cast<ZELDWORD>(c.bytes.size()), 0);
        EXPECT_EQ(c.result, TxLoadDominoSet(level, c.kind, &stream, nullptr, 0)) << console.Dump();
        EXPECT_EQ(1, console.Count(TX_MSG_NOTICE, c.notice));
        // Only a loaded scene has a model to look at. The level was made by the test, so it is
        // destroyed after a failed load as well.
        if (c.result == 0)
        {
            ASSERT_NE(nullptr, level->GetModel());
            // Each mesh of the scene has to become an object of the level under the mesh's name,
            // not just a part of the model.
            EXPECT_NE(nullptr, level->GetObject("Ramp", nullptr, 0xFFFFFFFFu)) << console.Dump();
            EXPECT_EQ(1, console.Count(TX_MSG_INFO, "Successfully loaded domino set with 0 dominoes."));
        }
        TumbleMgr_DestroyObject(level);
    }
}

// A level's world model is written in the video engine's model format and read back with its
// parts.
TEST_F(LevelFileTest, TheWorldModelReadsBackWithItsParts)
{
    CTxBasicDominoSet* level = NewLevel();
    TXVtx3 corners[4] = {{{-10, 0, -10}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{30, 0, -10}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{-10, 0, 60}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{30, 0, 60}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
    // Two triangles sharing the edge 1-2 cover the floor from x = -10 to 30 and from z = -10 to
    // 60.
    unsigned short quad[6] = {0, 1, 2, 1, 3, 2};
    headless.video->gfxAttachPolygonToModel(level->GetModel(), TXPOLY_TRIANGLES, 4, corners, 6, quad, "Floor", nullptr);
    ASSERT_NE(nullptr, AddBoxDomino(*level, 0.0f));
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);

    console.Clear();
    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    ASSERT_NE(nullptr, read->GetModel());
    EXPECT_NE(nullptr, read->GetModel()->GetSubdivision("Floor"));
    // The part is expected twice: in the model, and as an object of the level made from it.
    EXPECT_NE(nullptr, read->GetObject("Floor", nullptr, 0xFFFFFFFFu));
    EXPECT_EQ(1u, read->GetAllDominoCount());
    TumbleMgr_DestroyObject(read);

    // The same from a file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tumblemgr_world_" + std::to_string(getpid()) + ".set");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto* file = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ);
    console.Clear();
    read = static_cast<CTxBasicDominoSet*>(load(file, file->GetTotalStreamSize(), nullptr, 0));
    // The load was not a background one, so reading is over and the stream can be released and the
    // file removed before the level is used.
    file->Release();
    std::filesystem::remove(path);
    ASSERT_NE(nullptr, read) << console.Dump();
    EXPECT_NE(nullptr, read->GetModel()->GetSubdivision("Floor"));
    EXPECT_EQ(1u, read->GetAllDominoCount());
    TumbleMgr_DestroyObject(read);
}

// A material of the world model is written once, as its own record before the model (whose record
// does not carry it again), and the model's part has it again when read back.
TEST_F(LevelFileTest, TheWorldModelsMaterialsAreWrittenOnceBeforeIt)
{
    CTxBasicDominoSet* level = NewLevel();
    CZelVMaterial* stone = PictureMaterial("WorldStone", 8, 8);
    ASSERT_NE(nullptr, stone);
    auto* info = new CTxModelSubdivisionInfo();
    // The material reaches the model through the part's info, which is how the world model comes
    // to use it.
    info->SetMaterial(stone);
    TXVtx3 corners[3] = {{{0, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                         {{5, 0, 0}, {0, 1, 0}, 1, 0, {1, 1, 1, 1}},
                         {{0, 0, 5}, {0, 1, 0}, 0, 1, {1, 1, 1, 1}}};
    unsigned short triangle[3] = {0, 1, 2};
    headless.video->gfxAttachPolygonToModel(level->GetModel(), TXPOLY_TRIANGLES, 3, corners, 3, triangle, "Floor",
                                            info);
    info->Release();
    const std::vector<std::uint8_t> bytes = Save(level);
    TumbleMgr_DestroyObject(level);
    // Both the level and the test's reference are gone before the load, so the material found on
    // the model afterwards was built from the file.
    headless.video->gfxFreeMaterial(stone);

    const std::string text(bytes.begin(), bytes.end());
    const auto tagged = [](std::uint32_t tag, const std::string& name)
    { return std::string(reinterpret_cast<const char*>(&tag), 4) + name + std::string(1, '\0'); };
    const std::size_t material = text.find(tagged(TX_CHUNK_PACK_MATERIAL, "WorldStone"));
    ASSERT_NE(std::string::npos, material);
    // The search goes on from just behind the first hit and through the model's record, so a
    // second copy inside the model would fail here.
    EXPECT_EQ(std::string::npos, text.find(tagged(TX_CHUNK_PACK_MATERIAL, "WorldStone"), material + 1))
        << "written once";
    const std::size_t model = text.find(tagged(0x80000101u, ""));
    ASSERT_NE(std::string::npos, model);
    // The material has to come first so that it is already known when the reader reaches the model
    // that refers to it by name.
    EXPECT_LT(material, model);

    console.Clear();
    CTxBasicDominoSet* read = Load(bytes);
    ASSERT_NE(nullptr, read) << console.Dump();
    bool found = false;
    // Walks the model's list of state nodes to its null end. One node with the named material is
    // enough, and nodes without a material are passed over.
    for (CZelVStateNode* state = read->GetModel()->GetFirstStateNode(); state != nullptr; state = state->GetNextState())
        found =
            found || (state->GetMaterial() != nullptr && std::string("WorldStone") == state->GetMaterial()->GetName());
    EXPECT_TRUE(found) << console.Dump();
    EXPECT_NE(nullptr, read->CTxContentPack::GetMaterial("WorldStone"));
    TumbleMgr_DestroyObject(read);
}

// Keeps sound clips as an audio driver does, without a device.
class ClipKeeper : public CZelAudioEngine
{
public:
    // Supplies the one method the engine's clip class leaves to a driver, by passing the name on
    // to SetName.
    class Clip : public CZelASoundClip
    {
    public:
        void SetSoundClipName(const char* name) override { SetName(name); }
    };
    const char* GetSupportedAudioFormats() override { return ""; }
    CZelASoundClip* LoadSoundClip(const char* name, ESoundClipType type, CZelStream* stream, ZELDWORD size,
                                  int) override
    {
        auto* clip = new Clip;
        // A clip whose data cannot be read is released here and null is returned, so the caller
        // never gets a half-loaded one.
        if (!clip->Load(type, stream, size))
        {
            clip->Release();
            return nullptr;
        }
        clip->SetName(name);
        return clip;
    }
    void DestroySoundClip(CZelASoundClip* clip) override { clip->Release(); }
    // No sources are made, so clips can be loaded and saved but not played.
    CZelASource* CreateSource() override { return nullptr; }
    void DestroySource(CZelASource*) override {}
    void StopSoundSource(CZelASource*) override {}
};

// The content pack's sound clips are written at the level's end in name order and read back.
TEST_F(LevelFileTest, TheContentPacksSoundClipsReadBackAndAreWrittenInNameOrder)
{
    ClipKeeper clips;
    CZelAudioInterface audio;
    audio.SetAudioEngine(&clips);
    // The manager now points to two locals of this test, and the levels made below load their
    // clips through them.
    TumbleMgr_SetAudioModule(&audio);
    // The clips come into a new level's pack as a content source gives them.
    CTxChunkSet clipRecords;
    CTxChunkSet knock("Knock", ZEL_SOUNDCLIP_TAG_ROOT);
    CTxChunkSet bell("Bell", ZEL_SOUNDCLIP_TAG_ROOT);
    for (CTxChunkSet* record : {&knock, &bell})
    {
        const std::uint32_t type = ZEL_SOUNDCLIP_WAV;
        record->Append(sizeof(type), ZEL_SOUNDCLIP_TAG_TYPE, "", TXVAR_LONG, &type);
        // 48 bytes of 1 for "Knock" and of 2 for "Bell", so the two clips differ in data as well
        // as in name.
        const std::vector<std::uint8_t> sound(48, record == &knock ? 1 : 2);
        record->Append(static_cast<ZELDWORD>(sound.size()), ZEL_SOUNDCLIP_TAG_DATA, "", TXVAR_CHAR, sound.data());
        clipRecords.Append(record);
    }
    CTxBasicDominoSet* read = NewLevel();
    CTxMemoryStream source(clipRecords.GetData(), clipRecords.GetDataSize(), 0);
    // A result of 0 means that no bytes were left over, so both clip records were taken in full.
    ASSERT_EQ(0u, read->CTxContentPack::ReadChunks(&source, clipRecords.GetDataSize(), nullptr, 0));
    ASSERT_EQ(2u, read->GetSoundClipCount());

    const std::vector<std::uint8_t> bytes = Save(read);
    TumbleMgr_DestroyObject(read);
    const std::string text(bytes.begin(), bytes.end());
    const auto at = [&](const std::string& name)
    {
        const std::uint32_t tag = ZEL_SOUNDCLIP_TAG_ROOT;
        return text.find(std::string(reinterpret_cast<const char*>(&tag), 4) + name + std::string(1, '\0'));
    };
    ASSERT_NE(std::string::npos, at("Bell"));
    ASSERT_NE(std::string::npos, at("Knock"));
    // The records went in with "Knock" first, so this order comes from sorting by name when
    // writing.
    EXPECT_LT(at("Bell"), at("Knock"));
    console.Clear();
    CTxBasicDominoSet* again = Load(bytes);
    ASSERT_NE(nullptr, again) << console.Dump();
    EXPECT_EQ(0, console.Count(TX_MSG_WARNING, "Unrecognized domino set chunk"));
    EXPECT_EQ(2u, again->GetSoundClipCount());
    EXPECT_NE(nullptr, again->GetSoundClip("Bell"));
    EXPECT_NE(nullptr, again->GetSoundClip("Knock"));
    TumbleMgr_DestroyObject(again);
    // The interface and engine end with this function, so the manager must drop its pointer first;
    // the levels that used them are already destroyed.
    TumbleMgr_SetAudioModule(nullptr);
}
