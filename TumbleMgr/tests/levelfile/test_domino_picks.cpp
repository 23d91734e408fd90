// A ray at a domino's centre picks that domino, however the domino came into the level: filed over
// its slot by hand, placed by the level's AddDominoes (as the editor's domino tools place them), or
// read back from a saved level; and after the domino model's octree is built, moved or placed later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxLevelFile.h"
#include "TxWorldTypes.h"
#include "level_file_fixture.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"

namespace
{

constexpr float kAbove = 10.0f;
constexpr std::uint32_t kEditorKinds = TX_HINT_DOMINO | TX_HINT_WORLD_OBJECT;

class DominoPickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        load = FindLoad();
        ASSERT_NE(load, nullptr);
    }
    void TearDown() override { TumbleMgr_Destroy(); }

    CTxBasicDominoSet* NewLevel() { return static_cast<CTxBasicDominoSet*>(load(nullptr, 0, nullptr, 0)); }

    CTxBasicDominoSet* SavedAndLoaded(CTxBasicDominoSet* level)
    {
        CTxMemoryStream out(0);
        EXPECT_EQ(0, TxSaveDominoSet(level, &out));
        const auto* bytes = static_cast<const std::uint8_t*>(out.GetBasePointer());
        std::vector<std::uint8_t> copy(bytes, bytes + out.GetTotalBytesProcessed());
        CTxMemoryStream in(copy.data(), static_cast<ZELDWORD>(copy.size()), 0);
        return static_cast<CTxBasicDominoSet*>(load(&in, static_cast<ZELDWORD>(copy.size()), nullptr, 0));
    }

    // Straight down onto every domino's centre, with the kinds the editor's view picks: each answers
    // itself; the failures name the dominoes missed.
    static void ExpectEveryDominoPicked(CTxBasicDominoSet* level)
    {
        ASSERT_NE(nullptr, level);
        ASSERT_NE(0u, level->GetAllDominoCount());
        for (ZELDWORD i = 0; i < level->GetAllDominoCount(); ++i)
        {
            CTxWorldObject* domino = level->GetDomino(static_cast<long>(i) + 1);
            ASSERT_NE(nullptr, domino);
            const VTriple centre = domino->GetCenter();
            CTxWorldObject* out = nullptr;
            ZelFindPolyResult result;
            const int hit = level->FindClosestObject(VTriple{centre.x, centre.y + kAbove, centre.z}, VTriple{0, -1, 0},
                                                     out, result, kEditorKinds, 0, 0);
            EXPECT_EQ(1, hit) << "domino " << i + 1;
            EXPECT_EQ(domino, out) << "domino " << i + 1;
        }
    }

    LevelConsole console;
    HeadlessVideo headless;
    LoadFunction load = nullptr;
};

// Three upright dominoes in a row along x, placed through the level as the domino tools do.
void PlaceAsTheToolsDo(CTxBasicDominoSet& level)
{
    std::vector<float> matrices;
    for (int i = 0; i < 3; ++i)
    {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3.0f * static_cast<float>(i), 0, 0, 1};
        matrices.insert(matrices.end(), m, m + 16);
    }
    T_ZELArray<CTxDomino*> made;
    level.AddDominoes(3, matrices.data(), &made, 0);
    EXPECT_EQ(3u, made.GetSize());
}

void FiledByHand(CTxBasicDominoSet& level)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(nullptr, AddBoxDomino(level, 3.0f * static_cast<float>(i)));
}

TEST_F(DominoPickTest, EveryDominoIsPickedAtItsCentreAsMadeAndAsReadBack)
{
    const struct
    {
        const char* what;
        void (*fill)(CTxBasicDominoSet&);
    } cases[] = {{"placed as the tools do", PlaceAsTheToolsDo}, {"filed over its slot", FiledByHand}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTxBasicDominoSet* level = NewLevel();
        ASSERT_NE(nullptr, level);
        c.fill(*level);
        {
            SCOPED_TRACE("as made");
            ExpectEveryDominoPicked(level);
        }
        CTxBasicDominoSet* read = SavedAndLoaded(level);
        TumbleMgr_DestroyObject(level);
        {
            SCOPED_TRACE("read back");
            ExpectEveryDominoPicked(read);
        }
        if (read != nullptr)
            TumbleMgr_DestroyObject(read);
    }
}

// The editor's "Build Octree" files the domino model's faces in a tree: a domino moved afterwards
// (a handle drag's end, an undo) is found where it now stands, and one placed later too.
TEST_F(DominoPickTest, AfterTheOctreeIsBuiltAMovedOrNewDominoIsPickedWhereItStands)
{
    CTxBasicDominoSet* level = NewLevel();
    ASSERT_NE(nullptr, level);
    PlaceAsTheToolsDo(*level);
    level->GetDominoModel()->BuildOctree();
    ASSERT_NE(nullptr, level->GetDominoModel()->GetOctree());
    {
        SCOPED_TRACE("in the tree");
        ExpectEveryDominoPicked(level);
    }
    CTxWorldObject* first = level->GetDomino(1);
    float moved[16];
    std::copy(first->GetMatrix(), first->GetMatrix() + 16, moved);
    moved[14] += 5.0f;
    first->SetMatrix(moved, 1);
    {
        SCOPED_TRACE("moved");
        ExpectEveryDominoPicked(level);
    }
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, 0, 0, 1};
    level->AddDominoes(1, at, nullptr, 0);
    {
        SCOPED_TRACE("placed later");
        ExpectEveryDominoPicked(level);
    }
    TumbleMgr_DestroyObject(level);
}

} // namespace

// A move for good leaves the faces to the next domino search: whichever search comes first, the
// moved domino answers where it now stands and no longer where it stood.
TEST_F(DominoPickTest, TheNextSearchAfterAMoveFindsTheDominoWhereItStandsNotWhereItStood)
{
    const struct
    {
        const char* what;
        std::uint32_t flags; // 0: every domino through the model, 2: the smart-snappable ones
    } searches[] = {{"every domino", 0u}, {"smart-snappable dominoes", 2u}};
    for (const auto& search : searches)
    {
        SCOPED_TRACE(search.what);
        CTxBasicDominoSet* level = NewLevel();
        ASSERT_NE(nullptr, level);
        PlaceAsTheToolsDo(*level);
        CTxWorldObject* first = level->GetDomino(1);
        first->SetProperty("SmartSnappable", CTxVariant(1));
        const VTriple before = first->GetCenter();
        float moved[16];
        std::copy(first->GetMatrix(), first->GetMatrix() + 16, moved);
        moved[14] += 5.0f;
        first->SetMatrix(moved, 1);
        first->CalculateBounds();
        const VTriple after = first->GetCenter();
        const auto down = [&](const VTriple& at)
        {
            CTxWorldObject* out = nullptr;
            ZelFindPolyResult result;
            const int hit = level->FindClosestDomino(VTriple{at.x, at.y + kAbove, at.z}, VTriple{0, -1, 0}, out, result,
                                                     search.flags);
            return hit != 0 ? out : nullptr;
        };
        EXPECT_EQ(first, down(after));
        EXPECT_EQ(nullptr, down(before));
        TumbleMgr_DestroyObject(level);
    }
}
