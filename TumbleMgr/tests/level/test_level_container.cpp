// A level's counters, groups by id, identity, mandatory properties and teardown.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxMaterial.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldTypes.h"

TEST(LevelContainer, StartsEmptyWithCountersAtOne)
{
    CTxBasicDominoSet level;
    // An argument of 0 only looks at the next id, so these checks leave the counters where they
    // were.
    EXPECT_EQ(level.GetNewGroupID(0), 1);
    EXPECT_EQ(level.GetNewGenericID(0), 1);
    EXPECT_EQ(level.GetNewChaseID(0), 1);
    EXPECT_EQ(level.GetSpeedMultiplier(), 1.0f);
    EXPECT_EQ(level.IsUnloading(), 0);
    EXPECT_EQ(level.GetPreviewThumbnail(), nullptr);
    EXPECT_EQ(level.GetProperty("Mass"), nullptr);
    CTxWorldObjectIterator iterator;
    EXPECT_EQ(level.GetFirstObject(0xFFFFFFFFu, iterator), nullptr);
}

TEST(LevelContainer, IdsAdvanceOnlyWhenAsked)
{
    CTxBasicDominoSet level;
    EXPECT_EQ(level.GetNewGroupID(0), 1);
    EXPECT_EQ(level.GetNewGroupID(0), 1);
    // The two looks above leave the counter at 1. This draw returns 1 and moves it to 2; the next
    // returns 2 and moves it to 3.
    EXPECT_EQ(level.GetNewGroupID(1), 1);
    EXPECT_EQ(level.GetNewGroupID(1), 2);
    // The ceiling is the highest id already in use, so the next one handed out is one above it: 10
    // gives 11. Template groups have a counter of their own, where 4 gives 5.
    level.SetNewGroupIDCeiling(10);
    EXPECT_EQ(level.GetNewGroupID(0), 11);
    level.SetNewTemplateGroupIDCeiling(4);
    EXPECT_EQ(level.GetNewTemplateGroupID(1), 5);
}

TEST(LevelContainer, GroupsByIdAreCreatedOnceAndMoveTheCounter)
{
    CTxBasicDominoSet level;
    level.SetNewGroupIDCeiling(2);
    // The next id is 3 at this point. Asking for group 7 creates it and pushes the counter past it
    // to 8, so a later draw cannot hand out 7 again.
    CTxWorldObjectGroup* seven = level.GetGroup(7L);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->GetID(), 7);
    EXPECT_STREQ(seven->GetName(), "");
    EXPECT_EQ(level.GetNewGroupID(0), 8);
    EXPECT_EQ(level.GetGroup(7L), seven);
    // Group 2 is new as well, but its id lies below the counter, which stays at 8 and does not
    // move back.
    CTxWorldObjectGroup* two = level.GetGroup(2L);
    EXPECT_NE(two, seven);
    EXPECT_EQ(level.GetNewGroupID(0), 8);
    // Two groups, not three: the repeated request for 7 returned the existing one.
    EXPECT_EQ(level.GetGroupList()->GetSize(), 2u);
    EXPECT_EQ(level.GetTemplateGroup(3L)->GetID(), 3);
    EXPECT_EQ(level.GetNewTemplateGroupID(0), 4);
}

TEST(LevelContainer, CountersStopAtTheTopOfTheRange)
{
    // An id of 2^31-1 read from a file must not wrap the counters to negative ids.
    CTxBasicDominoSet level;
    // One past this id would be 2^31, which does not fit in 32 signed bits. The counter stays at
    // the maximum instead, so from here on each draw returns the same id.
    level.GetGroup(static_cast<long>(INT32_MAX));
    EXPECT_EQ(level.GetNewGroupID(1), INT32_MAX);
    EXPECT_EQ(level.GetNewGroupID(0), INT32_MAX);
    level.SetNewTemplateGroupIDCeiling(INT32_MAX);
    EXPECT_EQ(level.GetNewTemplateGroupID(1), INT32_MAX);
    EXPECT_GT(level.GetNewTemplateGroupID(0), 0);
}

TEST(LevelContainer, MachineDrawsGroupIdsFromItsLevel)
{
    CTxBasicDominoSet level;
    auto* machine = new CTxBasicDominoSet();
    // With a level as its world, the machine passes requests for group and generic ids on to it,
    // so that ids stay unique across both.
    machine->SetWorld(&level);
    EXPECT_EQ(machine->GetNewGroupID(1), 1);
    EXPECT_EQ(level.GetNewGroupID(0), 2);
    EXPECT_EQ(machine->GetNewGenericID(1), 1);
    EXPECT_EQ(level.GetNewGenericID(0), 2);
    // Fly-by ids are not shared: the machine draws from its own counter and the level's stays at
    // 1.
    EXPECT_EQ(machine->GetNewFlyByID(1), 1);
    EXPECT_EQ(level.GetNewFlyByID(0), 1);
    machine->SetNewGroupIDCeiling(20);
    EXPECT_EQ(level.GetNewGroupID(0), 21);
    // Groups are looked up in the level too, so both calls give the same object and no second
    // group 5 is made.
    EXPECT_EQ(machine->GetGroup(5L), level.GetGroup(5L));
    EXPECT_EQ(machine->GetGroupList(), level.GetGroupList());
    // The machine is detached first, so it is destroyed without a level behind it.
    machine->SetWorld(nullptr);
    machine->Release();
}

TEST(LevelContainer, IterationFollowsTheMaskBits)
{
    CTxBasicDominoSet level;
    auto* object = new CTxWorldObject();
    object->SetHint(TX_HINT_WORLD_OBJECT);
    object->SetName("Ramp");
    auto* domino = new CTxWorldObject();
    domino->SetHint(TX_HINT_DOMINO);
    domino->SetName("D");
    level.AddWorldObject(object, 0);
    level.AddWorldObject(domino, 0);
    EXPECT_EQ(object->GetWorld(), &level);
    CTxWorldObjectIterator iterator;
    // The iterator walks the object chain before the domino array.
    EXPECT_EQ(level.GetFirstObject(3, iterator), object);
    EXPECT_EQ(level.GetNextObject(iterator), domino);
    EXPECT_EQ(level.GetNextObject(iterator), nullptr);
    // A mask of 2 has only the bit of the object chain, so the domino is left out; the mask of 3
    // above had both bits. The top bit on the next line matches nothing filed here.
    EXPECT_EQ(level.GetFirstObject(2, iterator), object);
    EXPECT_EQ(level.GetFirstObject(0x80000000u, iterator), nullptr);
    object->Release();
    domino->Release();
}

TEST(LevelContainer, TrainerSetIsExact)
{
    CTxBasicDominoSet level;
    EXPECT_EQ(level.IsTrainerSet(), 0);
    // This differs from the expected name only in case, which is enough to be refused.
    level.SetName("trainer set");
    EXPECT_EQ(level.IsTrainerSet(), 0);
    level.SetName("Trainer Set");
    EXPECT_EQ(level.IsTrainerSet(), 1);
    level.SetName("Demo End Cutscene");
    EXPECT_EQ(level.IsDemoEndCutsceneSet(), 1);
}

TEST(LevelContainer, MandatoryPropertiesKeepExistingValues)
{
    CTxBasicDominoSet level;
    // Set before the call below, so that a default written over it could be noticed.
    level.SetProperty("LinearChaseCamera", CTxVariant(1L));
    level.EnsureMandatoryProperties();
    EXPECT_EQ(level.GetProperty("LinearChaseCamera")->AsString(), CTxVariant(1L).AsString());
    // The next line dereferences the property, so a missing one must end the test here. For the
    // three properties further down only their presence is checked, not their values.
    ASSERT_NE(level.GetProperty("AutoCameraToppleSequence"), nullptr);
    EXPECT_EQ(level.GetProperty("AutoCameraToppleSequence")->AsString(), CTxVariant(1L).AsString());
    ASSERT_NE(level.GetProperty("DominoFallSpeedMultiplier"), nullptr);
    ASSERT_NE(level.GetProperty("DominoFallCenterCheckpoint"), nullptr);
    ASSERT_NE(level.GetProperty("AutoCameraChaseFaceCenter"), nullptr);
}

namespace
{

// Notes whether its level was unloading when it was destroyed.
class WatchingObject : public CTxWorldObject
{
public:
    WatchingObject(CTxBasicDominoSet* level, int* sawUnloading) : m_pLevel(level), m_pSaw(sawUnloading) {}
    // The level is read during destruction, so it must still exist when the object goes.
    ~WatchingObject() override { *m_pSaw = m_pLevel->IsUnloading(); }

private:
    CTxBasicDominoSet* m_pLevel;
    int* m_pSaw;
};

} // namespace

TEST(LevelContainer, UnloadReleasesEverythingOnceAndMayRunAgain)
{
    CTxBasicDominoSet level;
    // The value -1 tells an object that was never destroyed from one destroyed outside an unload,
    // which would leave 0.
    int sawUnloading = -1;
    auto* object = new WatchingObject(&level, &sawUnloading);
    object->SetHint(TX_HINT_WORLD_OBJECT);
    level.AddWorldObject(object, 0);
    // The level now holds the last reference, so Unload is what runs the destructor that fills
    // sawUnloading.
    object->Release();
    level.GetGroup(3L);
    level.Unload();
    EXPECT_EQ(sawUnloading, 1);
    EXPECT_EQ(level.IsUnloading(), 0);
    EXPECT_EQ(level.GetGroupList()->GetSize(), 0u);
    EXPECT_EQ(level.GetFirstWorldObject(), nullptr);
    level.Unload();
    EXPECT_EQ(level.GetFirstWorldObject(), nullptr);
}

namespace
{

// A domino that, as it goes, looks at what its teardown will ask its level for: the level's first
// domino must be nothing or a domino still alive, never one already released.
class ProbeDomino : public CTxDomino
{
public:
    ProbeDomino(CTxBasicDominoSet* level, std::set<const void*>* alive, int* releasedSeen)
        : CTxDomino(level, level), m_pAlive(alive), m_pReleasedSeen(releasedSeen)
    {
        // The set compares bare addresses, and a base class may lie at another address than the
        // whole object. Converting to CTxWorldObject here, as in the destructor, keeps the entries
        // comparable with what GetFirstDomino yields.
        m_pAlive->insert(static_cast<const CTxWorldObject*>(this));
    }
    ~ProbeDomino() override
    {
        // This body runs before the CTxDomino destructor, so the domino's link to its level can
        // still be read.
        const CTxWorldObject* first = GetWorld() != nullptr ? GetWorld()->GetFirstDomino() : nullptr;
        if (first != nullptr && m_pAlive->count(first) == 0)
            ++*m_pReleasedSeen;
        // The domino leaves the set only after the check. It may itself still be the level's first
        // domino, and that must not count as a released one.
        m_pAlive->erase(static_cast<const CTxWorldObject*>(this));
    }

private:
    std::set<const void*>* m_pAlive;
    int* m_pReleasedSeen;
};

} // namespace

TEST(LevelContainer, UnloadNeverLetsADominoReachAReleasedOne)
{
    for (int count : {1, 2, 3})
    {
        SCOPED_TRACE(count);
        // The set and the counter are declared before the level and so outlive it, as the dominoes
        // write to both while they are destroyed.
        std::set<const void*> alive;
        int releasedSeen = 0;
        CTxBasicDominoSet level;
        for (int i = 0; i < count; ++i)
        {
            auto* domino = new ProbeDomino(&level, &alive, &releasedSeen);
            ASSERT_EQ(1, level.AddDomino(domino));
            domino->Release();
        }
        level.Unload();
        EXPECT_EQ(0, releasedSeen);
        EXPECT_TRUE(alive.empty());
        EXPECT_EQ(nullptr, level.GetFirstDomino());
    }
}

TEST(LevelContainer, HoldsOneReferenceToItsThumbnailAndCarriesAContentPack)
{
    // The count runs 1 when made, 2 once set, still 2 when set again, and 3 with the AddRef in the
    // check. Unload brings it back to 1, and setting the picture once more makes it 2.
    auto* picture = new CTxMaterial();
    {
        CTxBasicDominoSet level;
        EXPECT_NE(static_cast<CTxContentPack*>(&level)->GetContentPack(), nullptr);
        level.SetPreviewThumbnail(picture);
        level.SetPreviewThumbnail(picture); // setting the same one again keeps one reference
        EXPECT_EQ(level.GetPreviewThumbnail(), picture);
        EXPECT_EQ(picture->AddRef(), 3);
        picture->Release();
        level.Unload();
        EXPECT_EQ(level.GetPreviewThumbnail(), nullptr);
        level.SetPreviewThumbnail(picture);
    }
    // Leaving the block destroyed the level and left one reference, so this AddRef returns 2. The
    // two releases that follow free the picture.
    EXPECT_EQ(picture->AddRef(), 2); // the destroyed level gave its reference back
    picture->Release();
    picture->Release();
}

TEST(LevelContainer, SelectionNeverYieldsJoints)
{
    CTxBasicDominoSet level;
    // Makes an object of that kind that only the level keeps alive, so the returned pointers hold
    // as long as the level has them.
    auto make = [&level](std::uint32_t hint, int selected)
    {
        auto* object = new CTxWorldObject();
        object->SetHint(hint);
        level.AddWorldObject(object, 0);
        object->Select(selected);
        object->Release();
        return object;
    };
    CTxWorldObject* picked = make(TX_HINT_WORLD_OBJECT, 1);
    make(TX_HINT_WORLD_OBJECT, 0);
    make(0x20000, 1); // a joint filed in the object chain
    CTxWorldObject* domino = make(TX_HINT_DOMINO, 1);
    CTxWorldObjectIterator iterator;
    // The walk must pass over two objects in the chain, the unselected one and the selected joint,
    // before it reaches the domino.
    EXPECT_EQ(level.GetFirstSelectedObject(iterator, 0xFFFFFFFFu), picked);
    EXPECT_EQ(level.GetNextSelectedObject(iterator), domino);
    EXPECT_EQ(level.GetNextSelectedObject(iterator), nullptr);
    EXPECT_EQ(level.GetFirstSelectedObject(iterator, TX_HINT_DOMINO), domino);
    level.UnselectAll();
    EXPECT_EQ(level.GetSelectedObjectCount(), 0u);
    EXPECT_EQ(level.GetFirstSelectedObject(iterator, 0xFFFFFFFFu), nullptr);
}
