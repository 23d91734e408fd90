// The level-select box: the level header, the unlock rule on the 3 x 3 grid, the lid and the
// click, and level files that are missing or damaged.
#include <gtest/gtest.h>

#include <memory>

#include "TxResources.h"
#include "TxoCamera.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

#include "hud/menu_boxes_fixture.h"

// Fixture for the level boxes. Its tests put level files in the folder and wins in the profile,
// then build boxes on the spot, so each box meets the files and records as they stand at that
// moment.
class LevelBoxTest : public MenuBoxTest
{
protected:
    std::unique_ptr<CTxoLevelSelectBox> Box(int index)
    {
        return std::make_unique<CTxoLevelSelectBox>(screen, index, VTriple{0.0f, 0.0f, 0.0f});
    }
    // Unlocked indexes 0..8 as a 9-character string of 0 and 1.
    std::string UnlockMap()
    {
        // Nine new boxes are built for each map, one per index, so no state carries over from an
        // earlier map. "111000000" means that indexes 0, 1 and 2 are open and the rest closed.
        std::string map;
        for (int k = 0; k < 9; ++k)
            map += Box(k)->IsUnlocked() ? '1' : '0';
        return map;
    }
};

TEST_F(LevelBoxTest, ReadsTitlePictureAndCountsFromTheHeader)
{
    BuiltInLevel(0, true, 42);
    auto box = Box(0);
    EXPECT_EQ(screen->levelFolder + "l1d.set", std::string(box->GetLevelPath().GetString()));
    EXPECT_STREQ("Level", box->GetTitle().GetString());
    EXPECT_NE(nullptr, box->GetPicture());
    EXPECT_EQ(42u, box->GetHeaderDominoCount());
    EXPECT_EQ(2u, box->GetUnlockItemCount());
    // The profile's count wins once it has one.
    EXPECT_EQ(42u, box->GetDominoCount());
    // The record changes after the box was built, and the same box then answers 17. GetDominoCount
    // therefore has to look at the record when called, and falls back on the header's 42 while the
    // record has no count.
    Profile()->GetLevelRecordByNumber(0)->m_nDominoCount = 17;
    EXPECT_EQ(17u, box->GetDominoCount());
}

TEST_F(LevelBoxTest, WinsOpenTheNeighboursOnTheGrid)
{
    // All nine files must exist: a built-in level without its file stays closed and would show as
    // 0 whatever the wins say.
    for (int k = 0; k < 9; ++k)
        BuiltInLevel(k);
    EXPECT_EQ("100000000", UnlockMap()) << "an empty profile opens level 1 only";
    Win(0);
    // Index 0 sits at (0, 0): its neighbours are index 1 at (0, 1) and index 2 at (1, 0).
    EXPECT_EQ("111000000", UnlockMap());
    // Clearing the best result takes the win back. Otherwise indexes 1 and 2 would stay open and
    // spoil the maps below.
    Profile()->GetLevelRecordByNumber(0)->m_nBestToppled = 0;
    // One win at a time: the won box and its grid neighbours open (index 0 always).
    struct
    {
        // The indexes run along the diagonals of the grid, not along its rows. Row by row the grid
        // reads 0 1 3, then 2 4 6, then 5 7 8, so the neighbours of 6 are 3, 4 and 8.
        int won;
        const char* expected;
    } const cases[] = {
        {6, "100110101"}, // (1, 2): up 3, left 4, down 8
        {7, "100011011"}, // (2, 1): up 4, left 5, right 8
        {8, "100000111"}, // (2, 2): up 6, left 7
        {3, "110100100"}, // (0, 2): left 1, down 6
    };
    for (const auto& c : cases)
    {
        Win(c.won);
        EXPECT_EQ(c.expected, UnlockMap()) << "won " << c.won;
        Profile()->GetLevelRecordByNumber(c.won)->m_nBestToppled = 0;
    }
    // No win is left at this point, so the full map comes from revealAll alone.
    screen->revealAll = 1;
    EXPECT_EQ("111111111", UnlockMap());
}

TEST_F(LevelBoxTest, AMissingOrDamagedFileStaysClosed)
{
    const auto bytes = LevelBytes("Level", true, 30, 2);
    struct
    {
        const char* what;
        std::vector<std::uint8_t> data;
        // Tells a missing file from an empty one, since both cases have no data.
        bool write;
    } const cases[] = {
        {"missing file", {}, false},
        {"empty file", {}, true},
        {"no preview", LevelBytes("Level", false, 30, 2), true},
        {"cut inside the header", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 20), true},
        {"cut inside the picture", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2), true},
        {"garbage", std::vector<std::uint8_t>(64, 0xFF), true},
    };
    for (const auto& c : cases)
    {
        const std::filesystem::path path = folder / "levels" / "l1d.set";
        std::filesystem::remove(path);
        if (c.write)
            WriteFile(path, c.data);
        // Index 0 is open even on an empty profile, and revealAll opens the others too. A closed
        // box can therefore only be due to its file.
        screen->revealAll = 1;
        auto box = Box(0);
        EXPECT_FALSE(box->IsUnlocked()) << c.what;
        EXPECT_EQ(nullptr, box->GetPicture()) << c.what;
    }
    // A marker followed by another record: no picture, but the counts are still read.
    {
        CTxChunkSet level("Odd", 0x80000100u);
        CTxChunkSet header("Header", 0x80000251u);
        const std::uint32_t one = 1, dominoes = 12, items = 3;
        header.Append(4, TX_CHUNK_PREVIEW_MARKER, "", TXVAR_LONG, &one);
        header.Append(4, 0x80000111u, "Other", TXVAR_LONG, &one);
        header.Append(4, 0x80000252u, "Dominoes", TXVAR_LONG, &dominoes);
        header.Append(4, 0x80000253u, "UnlockItems", TXVAR_LONG, &items);
        level.Append(&header);
        auto* stream = new CTxMemoryStream(64);
        stream->WriteChunk(&level);
        stream->Rewind();
        // The path names a file that was never written, so the title and counts checked below can
        // only come from the stream.
        CTxoLevelSelectBox fresh(screen, 7, VTriple{0, 0, 0}, CZelString((folder / "none.set").c_str()));
        fresh.ReadLevelHeader(stream);
        stream->Release();
        EXPECT_EQ(nullptr, fresh.GetPicture());
        EXPECT_STREQ("Odd", fresh.GetTitle().GetString());
        EXPECT_EQ(12u, fresh.GetHeaderDominoCount());
        EXPECT_EQ(3u, fresh.GetUnlockItemCount());
    }
    // Every cut of a good file reads without harm.
    for (size_t n = 0; n <= bytes.size(); n += 7)
    {
        // The lengths go up from 0 in steps of 7 bytes, so cuts fall inside records as well as
        // between them. Nothing is asserted about the result; the loop passes when each read
        // returns.
        auto* stream = new CTxMemoryStream(bytes.data(), ZELDWORD(n), 1);
        auto box = Box(0);
        box->ReadLevelHeader(stream);
        stream->Release();
    }
}

TEST_F(LevelBoxTest, ACustomLevelOpensWithoutAnyWin)
{
    const std::filesystem::path path = folder / "mine.set";
    // This file has no preview, which would keep a built-in level closed. Index 4 has no won
    // neighbour either, so only the explicit path can be what opens the box.
    WriteFile(path, LevelBytes("Mine", false, 9, 0));
    CTxoLevelSelectBox box(screen, 4, VTriple{0, 0, 0}, CZelString(path.c_str()));
    EXPECT_TRUE(box.IsUnlocked());
    EXPECT_STREQ("Mine", box.GetTitle().GetString());
    // Even a missing file leaves a custom level open, unlike a built-in one.
    CTxoLevelSelectBox missing(screen, 4, VTriple{0, 0, 0}, CZelString((folder / "none.set").c_str()));
    EXPECT_TRUE(missing.IsUnlocked());
}

TEST_F(LevelBoxTest, TheLidOpensOnlyOnAnUnlockedBoxAndTheClickChoosesIt)
{
    BuiltInLevel(0);
    // The file is there, so this box is locked by the unlock rule alone: neither 3 nor its
    // neighbours 1 and 6 have been won.
    BuiltInLevel(3);
    auto open = Box(0);
    auto locked = Box(3);
    for (auto* box : {open.get(), locked.get()})
        box->SetLidWantedOpen(1);
    // The lid turns by 0.003 radians per unit of time, so 200 gives 0.6. The step of 1000 below
    // would reach 3.6 and is held at a quarter turn, about 1.5708; closing for 100 then takes 0.3
    // off.
    open->Action(200.0f);
    locked->Action(200.0f);
    EXPECT_NEAR(0.6f, open->GetLidAngle(), 1e-5);
    EXPECT_EQ(0.0f, locked->GetLidAngle());
    open->Action(1000.0f);
    EXPECT_NEAR(1.5707964f, open->GetLidAngle(), 1e-6) << "clamped open";
    open->SetLidWantedOpen(0);
    open->Action(100.0f);
    EXPECT_NEAR(1.5707964f - 0.3f, open->GetLidAngle(), 1e-5);

    open->SetLidWantedOpen(1);
    // Both lids are wanted open here, so the three clicks differ only in the lock and in the first
    // argument, which is true while a modal window is open.
    locked->OnMouseBtnDown(false, 0, 0);
    open->OnMouseBtnDown(true, 0, 0);
    EXPECT_TRUE(screen->chosen.empty()) << "locked box, or a modal window open";
    open->OnMouseBtnDown(false, 0, 0);
    ASSERT_EQ(1u, screen->chosen.size());
    EXPECT_EQ(open.get(), screen->chosen[0]);
}

TEST_F(LevelBoxTest, TheLockedSheetCellCoordinates)
{
    float uv[12];
    // Row 1 and column 2 of the 3 x 3 sheet: u runs from 2/3 to 1 and v from 1/3 to 2/3.
    CTxoLevelSelectBox::GetLockedSheetCoords(1, 2, uv);
    const float l = 2.0f / 3.0f, r = 1.0f, b = 1.0f / 3.0f, t = 2.0f / 3.0f;
    // Six u, v pairs form two triangles, (l,t) (l,b) (r,t) and (r,b) (r,t) (l,b), which share the
    // diagonal from (r,t) to (l,b).
    const float expected[12] = {l, t, l, b, r, t, r, b, r, t, l, b};
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(expected[k], uv[k], 1e-6) << k;
}

namespace
{

// The material of the part's first partition, or null.
CZelVMaterial* PartMaterial(CZelVModel* model, const char* part)
{
    // Walks from the part to its first partition, vertex list, state node and material. A gap at
    // any step ends in null, so a test gets a failed comparison instead of a crash.
    CZelVSubdivisionInfo* s = model != nullptr ? model->GetSubdivision(part) : nullptr;
    CZelVVtx3List_Partition* p = s != nullptr && s->GetPartitionCount() != 0 ? s->GetPartition(0) : nullptr;
    CZelVVtx3List* list = p != nullptr ? p->GetVtx3List() : nullptr;
    return list != nullptr && list->GetStateNode() != nullptr ? list->GetStateNode()->GetMaterial() : nullptr;
}

// A screen that hands out the materials the test gives it. It holds plain pointers; the test keeps
// the references and releases them at its end.
class SheetScreen : public BoxScreen
{
public:
    CZelVMaterial* GetBoxMaterial() override { return box; }
    CZelVMaterial* GetLockedSheetMaterial() override { return sheet; }
    CZelVMaterial* box = nullptr;
    CZelVMaterial* sheet = nullptr;
};

} // namespace

TEST_F(LevelBoxTest, TheLidShowsThePictureOrTheLockedSheetCell)
{
    auto* registered = new SheetScreen(); // the engine owns it
    SheetScreen& sheets = *registered;
    // The boxes look for their level files through their screen, so this second screen needs the
    // same folder as the fixture's.
    sheets.levelFolder = screen->levelFolder;
    CZelGameInitParam init(&player, nullptr);
    player.AddGameModule(registered, &init, 0);
    sheets.box = LoadResourceMaterial(243, "SURFACE", nullptr, TXMATERIAL_PNG, 0);
    sheets.sheet = LoadResourceMaterial(151, "SURFACE", nullptr, TXMATERIAL_PNG, 0);
    if (sheets.box == nullptr || sheets.sheet == nullptr)
        GTEST_FAIL() << "stand-in materials";
    BuiltInLevel(0);
    BuiltInLevel(6);
    {
        CTxoLevelSelectBox open(&sheets, 0, VTriple{0, 0, 0});
        EXPECT_NE(nullptr, open.GetModel());
        EXPECT_EQ(open.GetPicture(), PartMaterial(open.GetModel(), "TopImg"));
        EXPECT_EQ(sheets.box, PartMaterial(open.GetModel(), "MainBox"));

        // Index 6 has its file but no won neighbour, so its lid must show the locked sheet instead
        // of the level's picture.
        CTxoLevelSelectBox locked(&sheets, 6, VTriple{0, 0, 0}); // cell (1, 2)
        EXPECT_EQ(sheets.sheet, PartMaterial(locked.GetModel(), "TopImg"));
        CZelVSubdivisionInfo* lid = locked.GetModel()->GetSubdivision("TopImg");
        EXPECT_NE(nullptr, lid);
        CZelVVtx3List_Partition* p = lid != nullptr ? lid->GetPartition(0) : nullptr;
        if (p == nullptr || p->GetVtx3List() == nullptr)
            GTEST_FAIL() << "no lid part";
        CZelVVtx3List* list = p->GetVtx3List();
        // The coordinates may be in the list's own array or in its buffer; the same goes for the
        // indices.
        const VDouble* coords = list->GetTexCoordAry() != nullptr ? list->GetTexCoordAry() : list->GetBufferTexCoords();
        const ZELWORD* indices = list->GetIndices() != nullptr ? list->GetIndices() : list->GetBufferIndices();
        EXPECT_NE(nullptr, coords);
        for (ZELDWORD k = p->GetStart(); coords != nullptr && k < p->GetEnd() && k < p->GetStart() + 6; ++k)
        {
            // Without indices the vertices are used in order, so the position itself is the vertex
            // number.
            const ZELDWORD v = indices != nullptr ? indices[k] : k;
            const VDouble uv = coords[v];
            EXPECT_GE(uv.x, 2.0f / 3.0f - 1e-5f);
            EXPECT_LE(uv.y, 2.0f / 3.0f + 1e-5f);
            EXPECT_GE(uv.y, 1.0f / 3.0f - 1e-5f);
        }

        // Both draw through the driver, the won one with its overlay.
        Win(0);
        // Built only after the win, so that it starts out as won, unlike the box made earlier for
        // the same level.
        CTxoLevelSelectBox won(&sheets, 0, VTriple{0, 0, 0});
        EXPECT_EQ(1, won.GetWon());
        for (CTxoLevelSelectBox* box : {&open, &locked, &won})
        {
            // Render has to stand between the begin and end calls. Nothing is asserted about the
            // drawn result.
            box->gfxBeginRender();
            box->Render();
            box->gfxEndRender();
        }
    }
    // The boxes using these materials are destroyed with the block above, before the test gives up
    // its references.
    sheets.box->Release();
    sheets.sheet->Release();
}

TEST_F(LevelBoxTest, TheCursorOverTheBoxWantsTheLidOpen)
{
    BuiltInLevel(0);
    CZelGameInitParam init(&player, nullptr);
    CTxoCamera* camera = screen->GetCamera();
    // The camera must be set up before its centre is read for the box's position.
    camera->Init(&init, screen, nullptr, nullptr);
    // The box stands where the camera looks.
    CTxoLevelSelectBox box(screen, 0, camera->GetCenter());
    ASSERT_NE(nullptr, box.GetModel());
    // The box stands at the camera's centre, so the middle of the window points at it and the
    // corner (0, 0) misses it. Only the wish changes here; the lid's angle moves in Action.
    box.OnMouseMove(kWidth / 2, kHeight / 2);
    EXPECT_EQ(1, box.GetLidWantedOpen());
    box.OnMouseMove(0, 0);
    EXPECT_EQ(0, box.GetLidWantedOpen());
    camera->Destroy();
}
