// Objects leaving the level (a destroyed domino's slot compacted away, the last one only shortening
// the model, objects outside their collection refused, a destroyed object out of every list and
// group) and the objects the level's model parts are missing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxLevelFile.h"
#include "TxWorldObjectGroup.h"
#include "level_file_fixture.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"

namespace
{

class LevelObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TumbleMgr_Init();
        TumbleMgr_AddConsole(console.Get());
        level = static_cast<CTxBasicDominoSet*>(FindLoad()(nullptr, 0, nullptr, 0));
        ASSERT_NE(level, nullptr);
    }
    void TearDown() override
    {
        TumbleMgr_DestroyObject(level);
        TumbleMgr_Destroy();
    }

    // count dominoes, domino i at x = 3 i.
    void AddDominoes(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_NE(nullptr, AddBoxDomino(*level, 3.0f * static_cast<float>(i)));
        ASSERT_EQ(static_cast<ZELDWORD>(count), level->GetAllDominoCount());
    }

    std::vector<VTriple> Slot(int slot)
    {
        const VTriple* positions = level->GetDominoVertexList()->GetVtxAry() + 16 * slot;
        return std::vector<VTriple>(positions, positions + 16);
    }

    LevelConsole console;
    HeadlessVideo headless;
    CTxBasicDominoSet* level = nullptr;
};

bool Same(const std::vector<VTriple>& a, const std::vector<VTriple>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(VTriple)) == 0;
}

TEST_F(LevelObjectsTest, DestroyingDominoThreeOfFiveCompactsTheSlots)
{
    AddDominoes(5);
    const std::vector<VTriple> fourth = Slot(3);
    const std::vector<VTriple> fifth = Slot(4);
    CTxWorldObject* third = level->GetDomino(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(0u, level->RemoveWorldObject(third, 1, 0));
    ASSERT_EQ(4u, level->GetAllDominoCount());
    EXPECT_EQ(4u, level->GetDominoesInModel());
    EXPECT_EQ(64u, level->GetDominoVertexList()->GetVtxCount());
    EXPECT_EQ(144u, level->GetDominoVertexList()->GetIdxCount());
    EXPECT_TRUE(Same(fourth, Slot(2)));
    EXPECT_TRUE(Same(fifth, Slot(3)));
    // Ids follow the slots: the old fifth is now 4, and there is no fifth.
    auto* moved = dynamic_cast<CTxDomino*>(level->GetDomino(4));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(3, moved->GetVtxIndexGroup());
    EXPECT_EQ(nullptr, level->GetDomino(5));
}

TEST_F(LevelObjectsTest, DestroyingTheLastDominoOnlyShortensTheModel)
{
    AddDominoes(3);
    const std::vector<VTriple> first = Slot(0);
    const std::vector<VTriple> second = Slot(1);
    EXPECT_EQ(0u, level->RemoveWorldObject(level->GetDomino(3), 1, 0));
    EXPECT_EQ(2u, level->GetDominoesInModel());
    EXPECT_EQ(32u, level->GetDominoVertexList()->GetVtxCount());
    EXPECT_TRUE(Same(first, Slot(0)));
    EXPECT_TRUE(Same(second, Slot(1)));
}

TEST_F(LevelObjectsTest, ObjectsOutsideTheirCollectionAreRefused)
{
    EXPECT_EQ(0xFFFFFFFFu, level->RemoveWorldObject(nullptr, 1, 0));
    auto* stray = new CTxWorldObject();
    EXPECT_EQ(0xFFFFFFFFu, level->RemoveWorldObject(stray, 0, 0)); // not in the chain
    stray->SetHint(0x400);
    EXPECT_EQ(0xFFFFFFFFu, level->RemoveWorldObject(stray, 0, 0)); // a kind without a collection
    stray->Release();
}

TEST_F(LevelObjectsTest, ADestroyedObjectLeavesItsGroupAndLists)
{
    CTxWorldObject* box = level->AddShape("Box", 4);
    ASSERT_NE(box, nullptr);
    CTxWorldObjectGroup* group = level->GetGroup(4);
    ASSERT_EQ(1, group->IsInGroup(box));
    box->SetVisible(0, 0);
    level->BuildInvisibleArray();
    level->BuildNonAllowStackingArray();
    EXPECT_EQ(0u, level->RemoveWorldObject(box, 1, 0));
    EXPECT_EQ(0, group->IsInGroup(box));
    EXPECT_EQ(0u, level->GetInvisibleArraySize());
    EXPECT_EQ(nullptr, level->GetObject("Box", nullptr, 0xFFFFFFFFu));
}

TEST_F(LevelObjectsTest, ModelPartsWithoutObjectsGetOneWithAWarning)
{
    void* model = level->GetModel();
    ASSERT_NE(model, nullptr);
    std::vector<TXVtx3> v = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{1, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                             {{0, 1, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
    unsigned short indices[3] = {0, 1, 2};
    headless.video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, v.data(), 3, indices, "Rock", nullptr);
    level->SetName("Quarry");
    level->EnsureAllModelObjects(TX_BODY_SCENIC, 0, 1);
    EXPECT_EQ(1,
              console.Count(TX_MSG_WARNING,
                            "Object 'Quarry' subdivision 'Rock' had no object of its own -- this has been corrected."));
    EXPECT_NE(nullptr, level->GetObject("Rock", nullptr, 0xFFFFFFFFu));
    console.Clear();
    level->EnsureAllModelObjects(TX_BODY_SCENIC, 0, 1);
    EXPECT_EQ(0, console.Count(TX_MSG_WARNING, "Object '"));
}

// After a load asking for it, view-only scenery whose part of the world model comes within 1.0 of
// the model's bounds takes rays; scenery inside does not; other objects and parts are left alone.
TEST_F(LevelObjectsTest, ScenicRayDetectionFollowsTheDistanceToTheLevelsEdge)
{
    void* model = level->GetModel();
    ASSERT_NE(model, nullptr);
    // Each part a triangle from (c, c, c) to (c + s, c + s, c + s): the model spans 0 to 11.
    const auto part = [&](const char* name, float c, float s)
    {
        std::vector<TXVtx3> v = {{{c, c, c}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                 {{c + s, c, c + s}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                 {{c, c + s, c + s}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
        unsigned short indices[3] = {0, 1, 2};
        headless.video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, v.data(), 3, indices, name, nullptr);
    };
    part("Corner", 0.0f, 1.0f);
    part("Inside", 5.0f, 1.0f);
    part("NearEdge", 9.5f, 0.6f);
    part("Far", 10.0f, 1.0f);
    part("Solid", 5.0f, 1.0f);
    level->EnsureAllModelObjects(TX_BODY_SCENIC, 0, 1);
    auto* zel = static_cast<CZelVModel*>(model);
    for (const char* name : {"Corner", "Inside", "NearEdge", "Far", "Solid"})
    {
        CTxWorldObject* object = level->GetObject(name, nullptr, 0xFFFFFFFFu);
        ASSERT_NE(nullptr, object) << name;
        object->SetViewOnly(std::strcmp(name, "Solid") != 0 ? 1 : 0);
        object->SetPhysicsBodyType(TX_BODY_SCENIC, 0);
        zel->GetSubdivision(name)->SetAllowRayDetection(7);
    }
    TxUpdateScenicRayDetection(level);
    const struct
    {
        const char* name;
        int rays;
    } cases[] = {{"Corner", 1}, {"Inside", 0}, {"NearEdge", 1}, {"Far", 1}, {"Solid", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(c.rays, zel->GetSubdivision(c.name)->GetAllowRayDetection()) << c.name;
}

} // namespace
