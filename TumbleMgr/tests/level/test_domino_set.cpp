// The level the game plays: its own properties, the kinds it files apart from the container
// (environment objects, checkpoints, parrots, camera points), the walk over them, and their
// removal in and out of a run.
#include <string>
#include <vector>

#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxLight.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "level_run_fixture.h"

namespace
{

// Collects the objects in the order the level yields them, so tests can compare order as well as
// content. The mask goes only to the first call; the iterator carries the walk from there. The
// vector holds bare pointers and takes no reference, so a result is good only while the objects
// live.
std::vector<CTxWorldObject*> Walk(CDominoSet* set, std::uint32_t mask)
{
    std::vector<CTxWorldObject*> objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(mask, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
        objects.push_back(object);
    return objects;
}

} // namespace

class DominoSetTest : public LevelRunTest
{
protected:
    void SetUp() override
    {
        LevelRunTest::SetUp();
        played = new CDominoSet();
    }
    void TearDown() override
    {
        // The level goes before the base fixture is torn down, the reverse of the order in SetUp.
        played->Release();
        LevelRunTest::TearDown();
    }
    CDominoSet* played = nullptr;
};

TEST_F(DominoSetTest, ANewLevelCarriesItsPropertiesWithTheirNamesAndCategories)
{
    const struct
    {
        const char* name;
        char type; // f float, i integer, s text (empty)
        // Integer rows keep their value here too and are cast to ZELDWORD when compared; for text
        // rows it is not read.
        float value;
        const char* displayName;
        // Null means the category is not checked for that row.
        const char* category;
    } cases[] = {
        {"DefaultSpeedMultiplier", 'f', 1.0, "Default Speed Multiplier", "Physics"},
        {"DominoFallSpeedMultiplier", 'f', 1.0, "Domino Falling Speed Multiplier", "Physics"},
        {"AllowAutoSaves", 'i', 1.0, "Allow Auto-Saves", nullptr},
        {"LoseGameTimer", 'f', 0.0, "Game Over Wait Period (s)", "Victory Conditions"},
        {"FogEnable", 'i', 0.0, "Enable Fog", "Fog"},
        {"FogDensity", 'f', 0.3, "Fog Density", "Fog"},
        {"FogStart", 'f', 1.0, "Fog Start Depth", "Fog"},
        {"FogEnd", 'f', 2000.0, "Fog End Depth", "Fog"},
        {"FogColorRed", 'f', 0.7, "Fog Red Color", "Fog"},
        {"FogColorGreen", 'f', 0.7, "Fog Green Color", "Fog"},
        {"FogColorBlue", 'f', 0.7, "Fog Blue Color", "Fog"},
        {"DominoFallCenterCheckpoint", 's', 0.0, "Domino Fall Center Checkpoint", "Physics"},
        {"DominoMaterialOverride", 's', 0.0, "Domino Material Override", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTxProperty* property = played->GetPropertyObject(c.name);
        // A failed ASSERT leaves the whole test, not just this row, so the trace above is what
        // tells which property was missing.
        ASSERT_NE(property, nullptr);
        EXPECT_STREQ(property->GetDisplayName(), c.displayName);
        if (c.category != nullptr)
        {
            EXPECT_EQ(property->GetCategory(), CZelString(c.category));
        }
        const CTxVariant* value = played->GetProperty(c.name);
        ASSERT_NE(value, nullptr);
        // The arguments -1.0f and 99 match no value in the table, so a getter that merely handed
        // its argument back would fail the comparison.
        if (c.type == 'f')
            EXPECT_FLOAT_EQ(value->GetFloat(-1.0f), c.value);
        else if (c.type == 'i')
            EXPECT_EQ(value->GetLong(99), static_cast<ZELDWORD>(c.value));
        else
            EXPECT_EQ(value->GetString(), CZelString(""));
    }
    // Nothing is dropped as defaulted.
    played->ClearDefaultedProperties();
    // Both still hold the values they were created with, 2000 and 1, which is what would make them
    // candidates for dropping.
    EXPECT_NE(played->GetProperty("FogEnd"), nullptr);
    EXPECT_NE(played->GetProperty("AllowAutoSaves"), nullptr);
}

TEST_F(DominoSetTest, FilingTakesLightsCheckpointsAndParrotsAndRefusesCameraPointsAndNull)
{
    // Each object starts with one reference, the test's own. The level adds its own when it
    // accepts an object, so the Release calls at the end stay balanced whether or not filing
    // succeeded.
    auto* light = new CTxEnvObject(0, 0, 0);
    auto* objective = new CTxObjective("Topple them all");
    auto* overhead = new CTxCheckpoint(255);
    overhead->SetName("Overhead View");
    EXPECT_EQ(played->FileWorldObject(light, 0), 0u);
    // Filing answers 0 on success and all bits set on refusal.
    EXPECT_EQ(played->FileWorldObject(objective, 0), 0xFFFFFFFFu);
    EXPECT_EQ(played->FileWorldObject(nullptr, 0x20), 0xFFFFFFFFu);
    EXPECT_EQ(played->FileWorldObject(overhead, 0), 0u);
    // Two objects were accepted, but the checkpoint does not count as an environment object.
    EXPECT_EQ(played->GetEnvironmentObjectCount(), 1u);
    EXPECT_EQ(light->GetWorld(), played);
    EXPECT_EQ(objective->GetRefCount(), 1) << "a refused object keeps no reference of the level";
    EXPECT_EQ(Walk(played, 0x20), std::vector<CTxWorldObject*>{light});
    EXPECT_EQ(Walk(played, 0x80000), std::vector<CTxWorldObject*>{});
    // The one object is reachable both by its id 255 and as the overhead camera, so removal has to
    // clear both.
    EXPECT_EQ(played->GetCheckpoint(255), overhead);
    EXPECT_EQ(played->GetOverheadCamera(), overhead);

    // Removing the overhead checkpoint forgets it, so the next overhead view makes a new one.
    EXPECT_EQ(played->RemoveWorldObject(overhead, 1, 0), 0u);
    EXPECT_EQ(played->GetOverheadCamera(), nullptr);
    EXPECT_EQ(played->GetCheckpoint(255), nullptr);
    EXPECT_EQ(played->RemoveWorldObject(overhead, 1, 0), 0xFFFFFFFFu) << "no longer filed";
    objective->Release();
    overhead->Release();
    light->Release();
}

TEST_F(DominoSetTest, ASecondCheckpointOfTheSameNameTakesTheFirstOnesPlace)
{
    // The ids differ on purpose: the shared name alone decides the replacement.
    auto* first = new CTxCheckpoint('A');
    auto* second = new CTxCheckpoint('B');
    first->SetName("Start");
    second->SetName("Start");
    played->AddWorldObject(first, 0);
    played->AddWorldObject(first, 0);
    // One reference is the test's and one the level's. Adding the same checkpoint again must not
    // take a third.
    EXPECT_EQ(first->GetRefCount(), 2);
    played->AddWorldObject(second, 0);
    EXPECT_EQ(first->GetRefCount(), 1) << "the level gave the replaced one back";
    EXPECT_EQ(Walk(played, 0x100), std::vector<CTxWorldObject*>{second});
    first->Release();
    second->Release();
}

TEST_F(DominoSetTest, CentreMarkersComeCheckpointsFirstThenEachHintsTwo)
{
    auto* checkpoint = new CTxCheckpoint('A');
    auto* hint = new CTxHint();
    auto* flyBy = new CTxFlyByPoint(1);
    played->AddWorldObject(checkpoint, 0);
    EXPECT_EQ(played->FileCameraPoint(hint), 0u);
    EXPECT_EQ(played->FileCameraPoint(flyBy), 0u);
    EXPECT_EQ(played->FileCameraPoint(checkpoint), 0xFFFFFFFFu) << "checkpoints are filed by name";
    // Three points give four markers: one from the checkpoint, two from the hint and one from the
    // fly-by point. The hint's checkpoint centre comes before its hint centre.
    const std::vector<CTxWorldObject*> expected{checkpoint->GetCheckpointCenter(), hint->GetCheckpointCenter(),
                                                hint->GetHintCenter(), flyBy->GetCheckpointCenter()};
    EXPECT_EQ(Walk(played, 0x10000), expected);
    EXPECT_EQ(Walk(played, 0x800000 | 0x2000000), (std::vector<CTxWorldObject*>{hint, flyBy}));
    // Markers go with their points.
    EXPECT_EQ(played->RemoveWorldObject(hint->GetHintCenter(), 0, 0), 0u);
    EXPECT_EQ(Walk(played, 0x10000).size(), 4u);

    // Selection walks the same kinds.
    hint->Select(1);
    // Only the marker is selected, not the checkpoint itself, so the walk must tell the two apart.
    checkpoint->GetCheckpointCenter()->Select(1);
    CTxWorldObjectIterator iterator;
    EXPECT_EQ(played->GetFirstSelectedObject(iterator, 0x10000 | 0x800000), checkpoint->GetCheckpointCenter());
    EXPECT_EQ(played->GetNextSelectedObject(iterator), hint);
    EXPECT_EQ(played->GetNextSelectedObject(iterator), nullptr);
    checkpoint->Release();
    hint->Release();
    flyBy->Release();
}

TEST_F(DominoSetTest, RemovalDuringARunKeepsTheObjectUnlessReleased)
{
    auto* kept = new CTxCheckpoint('A');
    auto* released = new CTxCheckpoint('B');
    kept->SetName("Kept");
    released->SetName("Released");
    played->AddWorldObject(kept, 0);
    played->AddWorldObject(released, 0);
    released->Release(); // the level's reference is the only one
    ASSERT_EQ(played->BeginSimulation(), 0);

    // The second argument decides what becomes of the level's reference: 0 leaves it on the
    // object, 1 drops it. Here `kept` stays at two references, while `released` loses its last one
    // and its pointer must not be used afterwards.
    EXPECT_EQ(played->RemoveWorldObject(kept, 0, 0), 0u);
    EXPECT_EQ(played->RemoveWorldObject(released, 1, 0), 0u);
    // Only the object that was kept is noted, so the list never refers to one that was released.
    ASSERT_EQ(played->GetObjectsRemovedDuringSimulation().GetSize(), 1u);
    EXPECT_EQ(played->GetObjectsRemovedDuringSimulation()[0], kept);
    EXPECT_EQ(Walk(played, 0x100).size(), 0u);
    // Out of the level, the level's reference came back with it.
    EXPECT_EQ(kept->GetRefCount(), 2);

    EXPECT_EQ(played->EndSimulation(1), 0);
    // The run is already over, so ending it again is refused.
    EXPECT_EQ(played->EndSimulation(1), -1);
    // One Release is for the test's own reference and one for the reference the level left behind
    // on removal.
    kept->Release();
    kept->Release();
}

TEST_F(DominoSetTest, UnloadGivesEveryOwnKindBack)
{
    auto* light = new CTxEnvObject(0, 0, 0);
    auto* checkpoint = new CTxCheckpoint(255);
    auto* hint = new CTxHint();
    played->AddWorldObject(light, 0);
    played->AddWorldObject(checkpoint, 0);
    played->FileCameraPoint(hint);
    played->Unload();
    // The vector's type is spelled out because the three pointers have different types, and a bare
    // braced list could not be deduced.
    for (CTxWorldObject* object : std::vector<CTxWorldObject*>{light, checkpoint, hint})
        EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(played->GetOverheadCamera(), nullptr);
    // With every mask bit set, no kind may have anything left. The level itself stays alive until
    // TearDown.
    EXPECT_EQ(Walk(played, 0xFFFFFFFFu).size(), 0u);
    light->Release();
    checkpoint->Release();
    hint->Release();
}
