// The toy-box kind: one flat grid without header bars, the lower-case filter, a machine dropped
// on it becoming one selected toy-box item, a toy dropped on the view placed at the picked point
// lifted by half its height times its placement, and the menu's conditions.
#include "CTxMachineThumbRenderWnd.h"
#include "CTxToyBoxThumbRenderWnd.h"
#include "TxWorldObjectGroup.h"
#include "thumbs_fixture.h"

using namespace thumbtest;

namespace
{

// Runs a toy-box window against a real level while small fakes stand in for the 3D view and the
// page's list. The fixture joins the list to both: what the window asks for goes through the list
// into the level, and the list then calls back into the window to refresh or select. Adding a toy
// straight to the level does not tell the window, so a test calls Reload or RebuildLayout before
// it looks at thumbnails. The outcome is read from the level, the fakes' records and the host.
class FakeView : public IThumbDropView
{
public:
    void PostItemDrop(const ItemDrop& drop) override { drops.push_back(drop); }
    bool PickWorldPoint(int x, int y, float point[3]) override
    {
        asked = {x, y};
        for (int i = 0; i < 3; ++i)
            point[i] = picked[i];
        return true;
    }
    std::vector<ItemDrop> drops;
    std::pair<int, int> asked{-1, -1};
    float picked[3] = {5, 3, 7};
};

// The toy box page's list over the test level.
class FakeToyBoxList : public IToyBoxList
{
public:
    CTxToyBoxItem* AddToyBoxItem(CTxWorldObjectGroup* group) override
    {
        // The item starts with an identity placement, and the layout is invalidated only once the
        // level holds it, so a rebuild can find it.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        CTxToyBoxItem* item = level->AddToyBoxItem(group, identity);
        window->InvalidateLayout();
        return item;
    }
    void SelectToyBoxItem(CTxToyBoxItem* item) override { window->SelectThumbnailByName(item->GetName()); }
    // Only records the request: the level keeps the item, so a test can still compare the pointer
    // with the level's own.
    void DeleteToyBoxItem(CTxToyBoxItem* item) override { deleted.push_back(item); }

    // Both pointers are borrowed and used without a null check, so SetUp fills them before any
    // test acts.
    CTxBasicDominoSet* level = nullptr;
    CTxThumbRenderWnd* window = nullptr;
    std::vector<CTxToyBoxItem*> deleted;
};

class ToyBox : public ThumbTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it makes the level, host and context used below. The list
        // and window need each other, so the window is built over the list and handed back to it
        // afterwards.
        ThumbTest::SetUp();
        list.level = set;
        window = std::make_unique<CTxToyBoxThumbRenderWnd>(parent, list, host, true);
        list.window = window.get();
        window->SetThumbnailScale(3);
        window->OnSize(300, 600);
        window->CreateDeviceObjects(*context);
    }

    void TearDown() override
    {
        // The window goes while the parent, host and engine it was set up with still exist; the
        // base then takes the engine side down.
        window.reset();
        ThumbTest::TearDown();
    }

    // A toy made from a group holding one plank (a unit box), named.
    CTxToyBoxItem* AddToy(const char* name)
    {
        CTxWorldObject* plank = PlacedObject("Plank");
        auto* group = new CTxWorldObjectGroup();
        group->AddElement(plank, 1);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        CTxToyBoxItem* item = set->AddToyBoxItem(group, identity);
        item->SetName(name);
        // Drops only the references this helper holds. The item is the level's, so callers use the
        // returned pointer without releasing it.
        group->Release();
        plank->Release();
        return item;
    }

    FakeToyBoxList list;
    std::unique_ptr<CTxToyBoxThumbRenderWnd> window;
};

TEST_F(ToyBox, AnEmptyBoxShowsNoHeaderBar)
{
    Paint(*window);
    EXPECT_TRUE(window->IsEmpty());
    EXPECT_TRUE(capture->Texts().empty());
    EXPECT_EQ(CategoryNames(*window), (std::vector<std::string>{""}));
    EXPECT_EQ(window->GetHeaderHeight(), 0);

    AddToy("Ramp");
    window->Reload();
    EXPECT_EQ(window->GetFirstThumbnail()->rect.top, 10 + 0 + 10) << "the grid starts under the margin";
    // The recording parent answers creation notices with 1, 2, 3 and so on, so a tag of 0 shows
    // that no such answer was stored.
    EXPECT_EQ(window->GetFirstThumbnail()->GetOwnerTag(), 0) << "the list keeps no tags";
}

TEST_F(ToyBox, TheFilterMatchesNamesInAnyCase)
{
    AddToy("SEESAW");
    AddToy("Ramp");
    AddToy("xxSAWxx");
    window->SetFilterText("saw");
    window->RebuildLayout();
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"SEESAW", "xxSAWxx"}));
}

TEST_F(ToyBox, AMachineDroppedOnTheBoxBecomesOneSelectedToy)
{
    // The payload has to come from a real machine tile, so a second window supplies one. It has
    // its own parent, which keeps its notices out of the ones checked below.
    CTxMachineTemplateSet* pack = AddTemplateSet("Library");
    AddTemplate(*pack, "Catapult", "Throwers");
    Open(EThumbKind::Machine, "Throwers");
    RecordingParent machineParent;
    CTxMachineThumbRenderWnd machines(machineParent, host, true);
    machines.OnSize(300, 600);
    // With one toy already present, the dropped machine must become item 1 and bring the count to
    // 2.
    AddToy("Ramp");
    window->Reload();

    EXPECT_EQ(window->OnDragEnter(5, 5), EThumbDropEffect::Move);
    EXPECT_EQ(window->OnDragOver(295, 595), EThumbDropEffect::Move) << "anywhere in the box";
    ThumbDropData data;
    data.payload = EncodeThumbDrag(*machines.GetFirstThumbnail());
    // Forgets the notices caused by Reload. The drop may still send creation notices, which is why
    // the checks below look at the last notice.
    parent.Clear();
    window->OnDrop(data, 100, 100);

    ASSERT_EQ(set->GetToyBoxItemCount(), 2u);
    CTxToyBoxItem* made = set->GetToyBoxItem(1);
    ASSERT_NE(made->GetTemplate(), nullptr);
    ASSERT_NE(window->GetSelected(), nullptr);
    EXPECT_EQ(window->GetSelected()->GetName(), made->GetName());
    const std::vector<ThumbNotice> sent = parent.sent;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().message, EThumbNotice::SelectionChanged);
    EXPECT_EQ(sent.back().first, nullptr);
    EXPECT_EQ(sent.back().second, window->GetSelected());

    // A toy dropped on its own box adds nothing.
    data.payload = EncodeThumbDrag(*window->GetSelected());
    window->OnDrop(data, 100, 100);
    EXPECT_EQ(set->GetToyBoxItemCount(), 2u);
}

TEST_F(ToyBox, AToyDroppedOnTheViewIsPlacedAtThePickedPointLiftedByHalfItsHeight)
{
    CTxToyBoxItem* toy = AddToy("Ramp");
    // Placement: doubled in size and moved one along x. Applied after the lift, it would double
    // the lift as well.
    const float placement[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
    toy->SetMatrix(placement);
    window->Reload();
    VTriple low{};
    VTriple high{};
    toy->GetTemplate()->CalculateBounds();
    toy->GetTemplate()->GetBounds(low, high);
    const float half = (high.y - low.y) / 2.0f;
    // With a height of zero the expected matrix would be the same with or without the lift, and
    // the test would prove nothing.
    ASSERT_GT(half, 0.0f);

    FakeView view;
    window->GetFirstThumbnail()->DropOnView(view, ThumbPoint{30, 40});
    EXPECT_EQ(view.asked, (std::pair<int, int>{30, 40}));
    ASSERT_EQ(host.placed.size(), 1u);
    EXPECT_EQ(host.placed[0], toy->GetTemplate());
    // The translation sits in elements 12 to 14: x is 5 + 1 = 6, y is 3 + half, z is 7. For a half
    // height of 0.5, y is 3.5; had the lift gone through the doubling it would be 4.
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5 + 1, 3 + half, 7, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(host.placedMatrix[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(host.undoClears, 1) << "placed through the module, which clears undo";
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_TRUE(view.drops.empty()) << "a toy posts no item drop";
}

TEST_F(ToyBox, NoMenuOverEmptySpaceOrDuringPlay)
{
    AddToy("Ramp");
    window->Reload();
    // Inside the 300 by 600 window but far from the only tile, so nothing is hovered.
    window->UpdateHover(290, 590);
    window->OnRightDown();
    EXPECT_TRUE(window->GetContextMenu().empty());

    PointAt(*window, window->GetFirstThumbnail());
    // The pointer stays on the tile from here on, so only the playing flag decides whether the
    // menu is empty.
    host.playing = true;
    window->OnRightDown();
    EXPECT_TRUE(window->GetContextMenu().empty());

    host.playing = false;
    window->OnRightDown();
    const std::vector<ThumbMenuEntry> menu = window->GetContextMenu();
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, "&Delete Toy");
    window->OnCommand(menu[0].command);
    ASSERT_EQ(list.deleted.size(), 1u);
    EXPECT_EQ(list.deleted[0], set->GetToyBoxItem(0));
}

} // namespace
