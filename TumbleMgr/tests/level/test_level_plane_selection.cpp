// Selecting a level's objects inside a set of planes, one by one or by their groups.
#include <gtest/gtest.h>

#include "TxBasicDominoSet.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldTypes.h"

namespace
{

// x <= 5 is inside.
const Plane4 kLeftOfFive = {1.0f, 0.0f, 0.0f, -5.0f};

class PlaneSelection : public ::testing::Test
{
protected:
    // Every object is a unit box that reaches from x to x + 1, so its place against the plane at 5
    // follows from x alone. The level holds the only reference afterwards.
    CTxWorldObject* Place(std::uint32_t hint, float x)
    {
        auto* object = new CTxWorldObject();
        object->SetHint(hint);
        object->SetBounds(x, 0.0f, 0.0f, x + 1.0f, 1.0f, 1.0f);
        level.AddWorldObject(object, 0);
        object->Release();
        return object;
    }

    CTxBasicDominoSet level;
};

} // namespace

TEST_F(PlaneSelection, ObjectsInsideArePickedOneByOne)
{
    CTxWorldObject* inside = Place(TX_HINT_WORLD_OBJECT, 0.0f);
    CTxWorldObject* outside = Place(TX_HINT_WORLD_OBJECT, 10.0f);
    CTxWorldObject* laser = Place(TX_HINT_LASER, 1.0f);
    // The box spans 4.5 to 5.5. Its left corners give 4.5 - 5 = -0.5, which is inside, and its
    // right ones 0.5, which is outside.
    CTxWorldObject* straddling = Place(TX_HINT_WORLD_OBJECT, 4.5f);
    level.SelectAllInBoundingPlanes(&kLeftOfFive, 1, 0, TX_HINT_WORLD_OBJECT);
    EXPECT_EQ(inside->IsSelected(), 1);
    EXPECT_EQ(straddling->IsSelected(), 1); // one corner inside is enough
    EXPECT_EQ(outside->IsSelected(), 0);
    EXPECT_EQ(laser->IsSelected(), 0);                           // not in the mask
    level.SelectAllInBoundingPlanes(nullptr, 0, 0, 0xFFFFFFFFu); // no planes: everything
    EXPECT_EQ(outside->IsSelected(), 1);
    EXPECT_EQ(laser->IsSelected(), 1);
}

TEST_F(PlaneSelection, ByGroupSelectsTheWholeGroupOverTheMask)
{
    CTxWorldObject* inside = Place(TX_HINT_WORLD_OBJECT, 0.0f);
    CTxWorldObject* partner = Place(TX_HINT_WORLD_OBJECT, 10.0f);
    CTxWorldObject* lone = Place(TX_HINT_WORLD_OBJECT, 2.0f);
    CTxWorldObjectGroup* group = level.GetGroup(1L);
    inside->SetGroup(group, 1);
    partner->SetGroup(group, 1);
    // The third argument turns on selection by group: an object inside brings in its whole group,
    // while one without a group, like the lone box, is picked by itself.
    level.SelectAllInBoundingPlanes(&kLeftOfFive, 1, 1, TX_HINT_WORLD_OBJECT);
    EXPECT_EQ(inside->IsSelected(), 1);
    EXPECT_EQ(partner->IsSelected(), 1); // outside the planes, chosen through its group
    EXPECT_EQ(group->IsSelected(), 1);
    EXPECT_EQ(lone->IsSelected(), 1);

    level.UnselectAll();
    // Unselecting the objects clears the group's own flag too, so the next part starts from a
    // clean state.
    EXPECT_EQ(group->IsSelected(), 0);
    EXPECT_EQ(partner->IsSelected(), 0);

    // A member outside the mask is unselected and the group stays unselected.
    CTxWorldObject* laser = Place(TX_HINT_LASER, 20.0f);
    laser->SetGroup(group, 1);
    // The laser is selected beforehand so that the check below shows it being unselected, not just
    // passed over.
    laser->Select(1);
    level.SelectAllInBoundingPlanes(&kLeftOfFive, 1, 1, TX_HINT_WORLD_OBJECT);
    EXPECT_EQ(partner->IsSelected(), 1);
    EXPECT_EQ(laser->IsSelected(), 0);
    EXPECT_EQ(group->IsSelected(), 0);
    // The members leave the group while the level and all its objects still exist.
    for (CTxWorldObject* object : {inside, partner, laser})
        object->SetGroup(nullptr, 1);
}

TEST_F(PlaneSelection, MachineTemplatesSelectTheirTemplateGroups)
{
    // With this hint on the level, selection by group looks at an object's template group before
    // its ordinary one.
    level.SetHint(0x1000);
    CTxWorldObject* inside = Place(TX_HINT_WORLD_OBJECT, 0.0f);
    CTxWorldObject* partner = Place(TX_HINT_WORLD_OBJECT, 10.0f);
    CTxWorldObject* grouped = Place(TX_HINT_WORLD_OBJECT, 30.0f);
    CTxWorldObjectGroup* templateGroup = level.GetTemplateGroup(1L);
    CTxWorldObjectGroup* group = level.GetGroup(1L);
    // The inside box belongs to both kinds of group, and each of the other two shares just one of
    // them with it. Which of them gets selected shows which group was followed.
    inside->SetTemplateGroup(templateGroup, 1);
    inside->SetGroup(group, 1);
    partner->SetTemplateGroup(templateGroup, 1);
    grouped->SetGroup(group, 1);
    level.SelectAllInBoundingPlanes(&kLeftOfFive, 1, 1, TX_HINT_WORLD_OBJECT);
    EXPECT_EQ(templateGroup->IsSelected(), 1);
    EXPECT_EQ(partner->IsSelected(), 1);
    EXPECT_EQ(grouped->IsSelected(), 0); // the template group came first
    inside->SetTemplateGroup(nullptr, 1);
    partner->SetTemplateGroup(nullptr, 1);
    inside->SetGroup(nullptr, 1);
    grouped->SetGroup(nullptr, 1);
}

TEST_F(PlaneSelection, CheckpointAndHintCentresAreNeverPicked)
{
    // Bits 0x400 and 0x800 are taken out of the mask; a subclass walking them sees no request.
    struct CountingLevel : CTxBasicDominoSet
    {
        // The override notes every mask the selection walks with and then does the normal walk, so
        // the result of the selection is not changed.
        CTxWorldObject* GetFirstObject(std::uint32_t mask, CTxWorldObjectIterator& iterator) override
        {
            asked |= mask;
            return CTxBasicDominoSet::GetFirstObject(mask, iterator);
        }
        std::uint32_t asked = 0;
    } counting;
    counting.SelectAllInBoundingPlanes(nullptr, 0, 0, 0xFFFFFFFFu);
    // All bits are asked for and no plane limits the selection, so 0x400 and 0x800 can be absent
    // only because the selection takes them out.
    EXPECT_EQ(counting.asked & 0xC00u, 0u);
    // Guards the check above: if the walk did not pass through the override, the noted mask would
    // be 0 and that check would hold without showing anything.
    EXPECT_NE(counting.asked & 0x3u, 0u);
}
