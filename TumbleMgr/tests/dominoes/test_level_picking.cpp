// Ray picks over a level's kinds and the smart snap: the earlier of two equal hits, the world
// model before the dominoes, the domino flags, the empty mask, the snap's reach, the rays that
// qualify, the obstacle clearance and the move onto the snap point.
#include <cmath>

#include "TxCheckpoint.h"
#include "dominoes/domino_fixture.h"
#include "zelVFindPoly.h"

namespace
{

class PickTest : public DominoTest
{
protected:
    // A level model with one two-sided wall across x and y at z (-half..half in x, 0..height in y).
    void Wall(float z, float half = 3.0f, float height = 8.0f)
    {
        level->SetModel(ModelWithQuad("Wall", {{-half, 0, z}, {half, 0, z}, {-half, height, z}, {half, height, z}}), 1);
    }

    // An object of the hint filed in the level, with its own quad at z.
    CTxWorldObject* Filed(std::uint32_t hint, const char* name, float z)
    {
        auto* object = new CTxWorldObject();
        object->SetName(name);
        object->SetHint(hint);
        object->SetModel(ModelWithQuad(name, {{-3, 0, z}, {3, 0, z}, {-3, 8, z}, {3, 8, z}}), 1);
        level->AddWorldObject(object, 0);
        object->Release();
        return object;
    }
};

TEST_F(PickTest, TheNearestDominoByItsSlotAndTheFlags)
{
    // Far enough apart to be drawn in partitions of their own.
    auto dominoes = Dominoes({Triple(0, 0, 0), Triple(0, 0, -30)});
    CTxWorldObject* out = nullptr;
    ZelFindPolyResult result;
    const VTriple origin{0, 2.5f, 10};
    const VTriple along{0, 0, -1};
    ASSERT_EQ(1, level->FindClosestDomino(origin, along, out, result, 0));
    EXPECT_EQ(dominoes[0], out);
    EXPECT_NEAR(9.5f, result.distance, 1e-4);
    EXPECT_EQ(0, result.indices[0] / 16);
    // Flag 1: the view-only domino in front answers 0, though one behind would do.
    dominoes[0]->SetViewOnly(1);
    out = nullptr;
    EXPECT_EQ(0, level->FindClosestDomino(origin, along, out, result, 1));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1, level->FindClosestDomino(origin, along, out, result, 0));
    // Flag 2: only smart-snappable dominoes, by their partitions.
    dominoes[0]->SetViewOnly(0);
    EXPECT_EQ(0, level->FindClosestDomino(origin, along, out, result, 2));
    dominoes[1]->SetProperty("SmartSnappable", CTxVariant(1));
    ASSERT_EQ(1, level->FindClosestDomino(origin, along, out, result, 2));
    EXPECT_EQ(dominoes[1], out);
    // Nothing along a ray that misses.
    EXPECT_EQ(0, level->FindClosestDomino(VTriple{50, 2.5f, 10}, along, out, result, 0));
}

TEST_F(PickTest, EqualHitsKeepTheEarlierOfACollection)
{
    CTxWorldObject* first = Filed(0x4u, "LaserA", 1.0f);
    Filed(0x4u, "LaserB", 1.0f);
    CTxWorldObject* out = nullptr;
    ZelFindPolyResult result;
    const VTriple origin{0, 2.5f, 10};
    const VTriple along{0, 0, -1};
    ASSERT_EQ(1, level->FindClosestLaser(origin, along, out, result));
    EXPECT_EQ(first, out);

    EXPECT_EQ(0, level->FindClosestObject(origin, along, out, result, 0, 0, 0));
}

// A level whose kinds answer fixed hits, to show how the combined pick orders them.
class FixedHits : public DominoLevel
{
public:
    int FindClosestWorldModelSubdivision(const VTriple&, const VTriple&, CTxWorldObject*& out,
                                         ZelFindPolyResult& result, int) override
    {
        return Answer(worldDistance, nullptr, out, result, "world");
    }
    int FindClosestDomino(const VTriple&, const VTriple&, CTxWorldObject*& out, ZelFindPolyResult& result,
                          std::uint32_t flags) override
    {
        dominoFlags = flags;
        return Answer(dominoDistance, domino, out, result, "domino");
    }
    int FindClosestTrigger(const VTriple&, const VTriple&, CTxWorldObject*& out, ZelFindPolyResult& result) override
    {
        return Answer(triggerDistance, nullptr, out, result, "trigger");
    }
    float worldDistance = -1, dominoDistance = -1, triggerDistance = -1;
    CTxWorldObject* domino = nullptr;
    std::uint32_t dominoFlags = 0;
    std::vector<std::string> asked;

private:
    int Answer(float distance, CTxWorldObject* object, CTxWorldObject*& out, ZelFindPolyResult& result,
               const char* kind)
    {
        asked.push_back(kind);
        if (distance < 0)
            return 0;
        out = object;
        result.distance = distance;
        return 1;
    }
};

TEST_F(PickTest, TheCombinedPickKeepsTheEarlierKindOnEqualDistances)
{
    auto* fixed = new FixedHits();
    CTxWorldObject* marker = PlacedObject("Marker");
    fixed->domino = marker;
    struct Case
    {
        float world, domino, trigger;
        std::uint32_t mask;
        bool dominoWins;
        float distance;
    };
    const Case cases[] = {
        {5, 5, -1, 0x3u, false, 5},                                 // a tie: the world model part, searched first
        {5, 4.9f, -1, 0x3u, true, 4.9f},                            // strictly nearer: the domino
        {-1, 5, -1, 0x3u, true, 5},      {5, 5, -1, 0x1u, true, 5}, // the world model not asked for
        {5, 9, 2, 0x203u, false, 2},                                // a trigger after both, nearer
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        fixed->worldDistance = c.world;
        fixed->dominoDistance = c.domino;
        fixed->triggerDistance = c.trigger;
        CTxWorldObject* out = reinterpret_cast<CTxWorldObject*>(1);
        ZelFindPolyResult result;
        ASSERT_EQ(1, fixed->FindClosestObject(VTriple{0, 0, 0}, VTriple{0, 0, -1}, out, result, c.mask, 3u, 0));
        EXPECT_EQ(c.dominoWins ? marker : nullptr, out);
        EXPECT_FLOAT_EQ(c.distance, result.distance);
    }
    EXPECT_EQ(3u, fixed->dominoFlags);
    fixed->asked.clear();
    CTxWorldObject* out = nullptr;
    ZelFindPolyResult result;
    EXPECT_EQ(0, fixed->FindClosestObject(VTriple{0, 0, 0}, VTriple{0, 0, -1}, out, result, 0, 0, 0));
    EXPECT_TRUE(fixed->asked.empty());
    marker->Release();
    fixed->Release();
}

TEST_F(PickTest, SmartSnapReachAndTheRaysThatQualify)
{
    // Front face at z 0: a view ray from z d meets it at distance d.
    auto dominoes = Dominoes({Triple(0, 0, -0.5f)});
    dominoes[0]->SetProperty("SmartSnappable", CTxVariant(1));
    SMARTSNAP_RESULT out{};
    struct Case
    {
        VTriple origin;
        VTriple direction;
        int snapped;
    };
    const Case cases[] = {
        {{0, 2.5f, 7.4f}, {0, 0, -1}, 1},
        {{0, 2.5f, 7.41f}, {0, 0, -1}, 0},
        {{5, 2.5f, -0.5f}, {-1, 0, 0}, 0}, // across: both rays at a right angle to the view
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.origin.z);
        EXPECT_EQ(c.snapped, level->SmartSnap(nullptr, c.origin, c.direction, 0, 0, &out));
    }
    // Not smart-snappable: found only with every domino allowed.
    dominoes[0]->SetProperty("SmartSnappable", CTxVariant(0));
    EXPECT_EQ(0, level->SmartSnap(nullptr, VTriple{0, 2.5f, 5}, VTriple{0, 0, -1}, 0, 0, &out));
    EXPECT_EQ(1, level->SmartSnap(nullptr, VTriple{0, 2.5f, 5}, VTriple{0, 0, -1}, 0, 1, &out));
}

TEST_F(PickTest, AnObstacleNearerThanTheClearanceBlocksAndTheMovePlacesTheCentre)
{
    // Centre at z -2: the probe starts at z 0 and looks along +z.
    auto dominoes = Dominoes({Triple(0, 0, -2), Triple(20, 0, 0)});
    CTxDomino* aimed = dominoes[0];
    aimed->SetProperty("SmartSnappable", CTxVariant(1));
    const VTriple origin{0, 2.5f, 3};
    const VTriple along{0, 0, -1};
    SMARTSNAP_RESULT out{};
    // The clearance is 3.7 along the probe; the engine's hit distances are single floats, so the
    // walls stand a little either side of it.
    Wall(3.69f);
    EXPECT_EQ(0, level->SmartSnap(nullptr, origin, along, 0, 0, &out));
    Wall(3.701f);
    ASSERT_EQ(1, level->SmartSnap(dominoes[1], origin, along, 1, 0, &out));
    EXPECT_EQ(aimed, out.domino);
    const VTriple centre = aimed->GetCenter();
    const float distance = aimed->GetSmartSnapDistance();
    EXPECT_NEAR(centre.x, out.x, 1e-4);
    EXPECT_NEAR(centre.z + distance, out.z, 1e-4);
    const VTriple moved = dominoes[1]->GetCenter();
    EXPECT_NEAR(out.x, moved.x, 1e-4);
    EXPECT_NEAR(out.y, moved.y, 1e-4);
    EXPECT_NEAR(out.z, moved.z, 1e-4);
}

TEST_F(PickTest, TheIdealCheckpointCentreStopsShortOfWhatTheCameraSees)
{
    Dominoes({Triple(0, 0, 0)});
    struct Case
    {
        VTriple eye;
        VTriple centre;
        VTriple expected;
    };
    const Case cases[] = {
        {{0, 2.5f, 20.5f}, {0, 2.5f, 0}, {0, 2.5f, 0.5f + 0.05f * 20.0f}}, // the domino's face, 20 away
        {{40, 10, 0}, {40, 0, 10}, {40, 0.5f, 9.5f}},                      // down to the plane y = 0
        {{40, 10, 0}, {40, 30, 10}, {40, 30, 10}},                         // looking up: unchanged
    };
    for (const Case& c : cases)
    {
        const VTriple got = level->FindIdealCheckpointCenter(c.eye, c.centre);
        EXPECT_NEAR(c.expected.x, got.x, 1e-3);
        EXPECT_NEAR(c.expected.y, got.y, 1e-3);
        EXPECT_NEAR(c.expected.z, got.z, 1e-3);
    }
}

// A checkpoint's camera aims at its centre marker wherever the designer moved it, not along the
// checkpoint's own axis.
TEST_F(PickTest, ACheckpointsIdealCentreAimsAtItsMarker)
{
    Dominoes({Triple(0, 0, 0)});
    auto* checkpoint = new CTxCheckpoint(1);
    CTxCheckpointCenter* marker = checkpoint->GetCheckpointCenter();
    ASSERT_NE(marker, nullptr);
    marker->SetPercolateTransforms(0);
    marker->SetCenter(VTriple{40, 0, 10});
    marker->SetBounds(VTriple{39, -1, 9}, VTriple{41, 1, 11}); // the marker's box about (40, 0, 10)
    checkpoint->SetBounds(VTriple{40, 10, 0}, VTriple{40, 10, 0});
    const VTriple target = marker->GetCenter();
    ASSERT_NEAR(target.z, 10.0f, 1e-4);
    const VTriple got = level->FindIdealCheckpointCenter(checkpoint);
    // Down to the plane y = 0, stopping short: as the explicit eye and centre give.
    const VTriple expected = level->FindIdealCheckpointCenter(VTriple{40, 10, 0}, target);
    EXPECT_NEAR(expected.x, got.x, 1e-4);
    EXPECT_NEAR(expected.y, got.y, 1e-4);
    EXPECT_NEAR(expected.z, got.z, 1e-4);
    EXPECT_NEAR(9.5f, got.z, 1e-3) << "toward the marker, not 100 units along the checkpoint's z";
    checkpoint->Release();
}

} // namespace
