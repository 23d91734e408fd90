// The toy-box and unlock lists over a small level: the generated names of added items, adds and
// deletes without an active level, and a delete of the selected item.
#include <gtest/gtest.h>

#include "CBrowserItemLists.h"
#include "TxUnlockItem.h"
#include "TxWorldObjectGroup.h"
#include "thumbs_fixture.h"

namespace
{
using namespace editor;
using namespace thumbtest;

// Runs the toy-box and unlock lists against the fixture's level. Both lists ask a callback for the
// active level, so a test switches the level on or off through one member, which starts as null.
// The checks read the level directly, so they still see its items when the lists have no active
// level. Only the toy list is joined to a thumbnail window; the unlock list works without one.
class BrowserLists : public ThumbTest
{
protected:
    void SetUp() override
    {
        ThumbTest::SetUp();
        window = std::make_unique<CTxToyBoxThumbRenderWnd>(parent, toys, host, true);
        // The window was given the list, and the list is now given the window, so changes to the
        // list can reach the display.
        toys.SetThumbs(window.get());
        window->SetThumbnailScale(3);
        window->OnSize(300, 600);
    }
    void TearDown() override
    {
        // The window refers to the list and the level, so it goes first. The groups go before the
        // planks because they point at planks they do not hold.
        window.reset();
        for (CTxWorldObjectGroup* group : groups)
            group->Release();
        for (CTxWorldObject* plank : planks)
            plank->Release();
        ThumbTest::TearDown();
    }

    // Each call makes a new group. The fixture keeps its own references until TearDown, so a group
    // outlives the deletion of an item made from it.
    CTxWorldObjectGroup* PlankGroup()
    {
        CTxWorldObject* plank = PlacedObject("Plank");
        auto* group = new CTxWorldObjectGroup();
        group->AddElement(plank, 1);
        groups.push_back(group);
        planks.push_back(plank); // the group does not hold it
        return group;
    }
    std::vector<std::string> ToyNames() const
    {
        std::vector<std::string> out;
        for (ZELDWORD i = 0; i < set->GetToyBoxItemCount(); ++i)
            out.push_back(set->GetToyBoxItem(i)->GetName());
        return out;
    }
    std::vector<std::string> UnlockNames() const
    {
        std::vector<std::string> out;
        for (ZELDWORD i = 0; i < set->GetUnlockItemCount(); ++i)
            out.push_back(set->GetUnlockItem(i)->GetName());
        return out;
    }

    // Read through the callbacks at the time of each call, so assigning it takes effect at once
    // for both lists.
    CTxBasicDominoSet* active = nullptr; // what the lists see as the active level
    CTxToyBoxList toys{[this] { return active; }};
    CTxUnlockList unlocks{[this] { return active; }};
    std::unique_ptr<CTxToyBoxThumbRenderWnd> window;
    std::vector<CTxWorldObjectGroup*> groups;
    std::vector<CTxWorldObject*> planks;
};

TEST_F(BrowserLists, AddsTakeTheNextFreeGeneratedName)
{
    active = set;
    CTxToyBoxItem* first = toys.AddToyBoxItem(PlankGroup());
    CTxToyBoxItem* second = toys.AddToyBoxItem(PlankGroup());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ToyNames(), (std::vector<std::string>{"Toy_0001", "Toy_0002"}));
    toys.DeleteToyBoxItem(first);
    toys.AddToyBoxItem(PlankGroup());
    // The number is reused but the place is not: the new item goes to the end, after Toy_0002.
    EXPECT_EQ(ToyNames(), (std::vector<std::string>{"Toy_0002", "Toy_0001"})) << "the freed number is taken again";

    unlocks.AddUnlockItem(PlankGroup());
    CTxUnlockItem* made = unlocks.AddUnlockItem(PlankGroup());
    EXPECT_EQ(UnlockNames(), (std::vector<std::string>{"Unlock_0001", "Unlock_0002"}));
    // The rename frees number 2 while the first item still holds number 1, so the next add gets
    // Unlock_0002.
    made->SetName("Unlock_0001x");
    unlocks.AddUnlockItem(PlankGroup());
    EXPECT_EQ(UnlockNames().back(), "Unlock_0002");
}

TEST_F(BrowserLists, WithoutAnActiveLevelNothingIsAddedOrRemoved)
{
    EXPECT_EQ(toys.AddToyBoxItem(PlankGroup()), nullptr);
    EXPECT_EQ(unlocks.AddUnlockItem(PlankGroup()), nullptr);
    EXPECT_EQ(set->GetToyBoxItemCount(), 0u);
    EXPECT_EQ(set->GetUnlockItemCount(), 0u);

    // The items are made with an active level, which is then taken away, so the deletes below have
    // something they must leave alone.
    active = set;
    CTxToyBoxItem* toy = toys.AddToyBoxItem(PlankGroup());
    CTxUnlockItem* unlock = unlocks.AddUnlockItem(PlankGroup());
    active = nullptr;
    toys.DeleteToyBoxItem(toy);
    unlocks.DeleteUnlockItem(unlock);
    toys.DeleteToyBoxItem(nullptr);
    unlocks.DeleteUnlockItem(nullptr);
    // Still one of each: neither the deletes of real items nor those of null changed the level.
    EXPECT_EQ(set->GetToyBoxItemCount(), 1u);
    EXPECT_EQ(set->GetUnlockItemCount(), 1u);
    EXPECT_EQ(toys.AddToyBoxItem(nullptr), nullptr) << "no group, no item";
}

TEST_F(BrowserLists, DeletingTheSelectedItemLeavesNoSelection)
{
    active = set;
    CTxToyBoxItem* first = toys.AddToyBoxItem(PlankGroup());
    CTxToyBoxItem* second = toys.AddToyBoxItem(PlankGroup());
    toys.SelectToyBoxItem(second);
    EXPECT_EQ(toys.GetSelectedToyBoxItem(), second);
    toys.DeleteToyBoxItem(second);
    EXPECT_EQ(toys.GetSelectedToyBoxItem(), nullptr);
    EXPECT_EQ(ToyNames(), (std::vector<std::string>{"Toy_0001"}));
    EXPECT_GT(parent.invalidated, 0) << "the sheet redraws after a change";
    // The list is still usable after losing its selection: the remaining item can be chosen.
    toys.SelectToyBoxItem(first);
    EXPECT_EQ(toys.GetSelectedToyBoxItem(), first);

    // The same rule for unlock items, whose list has no thumbnail window here.
    CTxUnlockItem* unlock = unlocks.AddUnlockItem(PlankGroup());
    unlocks.SelectUnlockItem(unlock);
    EXPECT_EQ(unlocks.GetSelectedUnlockItem(), unlock);
    unlocks.DeleteUnlockItem(unlock);
    EXPECT_EQ(unlocks.GetSelectedUnlockItem(), nullptr);
    EXPECT_EQ(set->GetUnlockItemCount(), 0u);
}

} // namespace
