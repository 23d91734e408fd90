// The machine kind: the case-sensitive category count beside the case-insensitive item filter,
// drops on the window's own and another category, deleting (library refusal, the parent told
// while the template still exists, selection and hot cleared), the framing of a template's
// picture, the view's item drop and the add-machine tool on entering.
#include "CTxMachineThumbRenderWnd.h"
#include "thumbs_fixture.h"

using namespace thumbtest;

namespace
{

// Records the drops posted to it in arrival order. Its pick succeeds for each pointer position and
// returns picked, which is the origin unless a test sets it.
class FakeView : public IThumbDropView
{
public:
    void PostItemDrop(const ItemDrop& drop) override { drops.push_back(drop); }
    bool PickWorldPoint(int, int, float point[3]) override
    {
        for (int i = 0; i < 3; ++i)
            point[i] = picked[i];
        return true;
    }
    std::vector<ItemDrop> drops;
    float picked[3] = {0, 0, 0};
};

// Each test starts with two open categories in one library set: Wheels holds gear wheel, Boxes
// holds Gearbox and Crate. The two gear names differ in case, which the filter test relies on.
class Machines : public ThumbTest
{
protected:
    void SetUp() override
    {
        ThumbTest::SetUp();
        pack = AddTemplateSet("Library");
        AddTemplate(*pack, "gear wheel", "Wheels");
        AddTemplate(*pack, "Gearbox", "Boxes");
        AddTemplate(*pack, "Crate", "Boxes");
        // A category must be open before the reload, since a closed one gets no thumbnails and
        // Find would return null for its items.
        Open(EThumbKind::Machine, "Wheels");
        Open(EThumbKind::Machine, "Boxes");
        window = std::make_unique<CTxMachineThumbRenderWnd>(parent, host, true);
        window->SetThumbnailScale(3);
        window->OnSize(400, 800);
        window->Reload();
    }

    void TearDown() override
    {
        // The window was built on the base fixture's parent and host, so it has to go before the
        // base tears down.
        window.reset();
        ThumbTest::TearDown();
    }

    // The result belongs to the window's category list and is valid until the next rebuild. Null
    // means that no thumbnail has the exact name, which includes items in closed categories and
    // items filtered out.
    CTxRenderThumbnail* Find(const std::string& name) const
    {
        for (const CTxRenderCategory* category : window->GetCategoryList())
            for (const auto& thumbnail : category->GetThumbnails())
                if (thumbnail->GetName() == name)
                    return thumbnail.get();
        return nullptr;
    }

    // Selects through the pointer, so the thumbnail becomes hot as well as selected. Clearing the
    // parent afterwards drops this click's notices, so a test sees just those it causes itself.
    // The name must have a thumbnail in the current layout.
    void Select(const std::string& name)
    {
        PointAt(*window, Find(name));
        window->OnLeftDown();
        parent.Clear();
    }

    ThumbDropData Payload(const std::string& name) const
    {
        ThumbDropData data;
        data.payload = EncodeThumbDrag(*Find(name));
        return data;
    }

    CTxMachineTemplateSet* pack = nullptr;
    std::unique_ptr<CTxMachineThumbRenderWnd> window;
};

TEST_F(Machines, TheCategoryCountIsCaseSensitiveAndTheItemFilterIsNot)
{
    struct Case
    {
        const char* filter;
        std::vector<std::string> categories;
        std::vector<std::string> names;
    };
    // For Gear the case-sensitive count finds Gearbox but not gear wheel, so Wheels is left out
    // along with an item that the filter itself would accept. For gear it is the other way round:
    // Boxes goes, and Gearbox with it. The unnamed category stays even when nothing matches.
    const Case cases[] = {
        {"", {"", "Boxes", "Wheels"}, {"Crate", "Gearbox", "gear wheel"}},
        {"Gear", {"", "Boxes"}, {"Gearbox"}},
        {"gear", {"", "Wheels"}, {"gear wheel"}},
        {"Crate", {"", "Boxes"}, {"Crate"}},
        {"nothing", {""}, {}},
    };
    for (const Case& c : cases)
    {
        window->SetFilterText(c.filter);
        window->RebuildLayout();
        EXPECT_EQ(CategoryNames(*window), c.categories) << c.filter;
        EXPECT_EQ(Names(*window), c.names) << c.filter;
    }
}

TEST_F(Machines, AClosedCategoryShowsItsHeaderButNoThumbnails)
{
    host.open[int(EThumbKind::Machine)]["Wheels"] = 0;
    window->Reload();
    EXPECT_EQ(CategoryNames(*window), (std::vector<std::string>{"", "Boxes", "Wheels"}));
    EXPECT_EQ(Find("gear wheel"), nullptr);
}

TEST_F(Machines, ADropOnAnotherCategoryRefilesTheTemplateAndOnItsOwnDoesNothing)
{
    // Both pointers have to last until the second drop. They do because the first one leaves the
    // layout valid, so no rebuild has replaced the categories.
    const CTxRenderCategory* wheels = Find("gear wheel")->GetCategory();
    const CTxRenderCategory* boxes = Find("Crate")->GetCategory();
    window->OnDrop(Payload("gear wheel"), 10, wheels->bottom - 1);
    EXPECT_TRUE(parent.posted.empty());
    EXPECT_TRUE(window->IsLayoutValid());

    window->OnDrop(Payload("gear wheel"), 10, boxes->top + 1);
    EXPECT_EQ(std::string(pack->GetMachineTemplate("gear wheel")->GetCategory().GetString()), "Boxes");
    ASSERT_EQ(parent.posted.size(), 1u);
    EXPECT_EQ(parent.posted[0].message, EThumbNotice::ItemChanged);
    EXPECT_FALSE(window->IsLayoutValid());
    window->RebuildLayout();
    EXPECT_EQ(Find("gear wheel")->GetCategory()->GetName(), "Boxes");
}

TEST_F(Machines, DeletingIsRefusedForTheLibraryOutsideContentPackEditing)
{
    Select("Crate");
    ui->QueueMessageAnswer(EMsgAnswer::Ok);
    window->OnDeleteMachine();
    ASSERT_EQ(ui->GetCalls().size(), 1u);
    EXPECT_EQ(ui->GetCalls()[0].text, "This machine belongs to the standard machine library, and cannot be deleted.");
    EXPECT_EQ(ui->GetCalls()[0].style.icon, EMsgIcon::Error);
    EXPECT_NE(pack->GetMachineTemplate("Crate"), nullptr);
    EXPECT_TRUE(parent.Sent().empty());
}

TEST_F(Machines, DeletingTellsTheParentFirstThenClearsSelectionAndHot)
{
    // In content pack mode, with the library set as the document's pack, the same machine that is
    // refused elsewhere may be deleted.
    host.mode = kEditorModeContentPack;
    host.documentPack = pack;
    window->Reload();
    Select("Crate");
    CTxRenderThumbnail* crate = window->GetSelected();
    ASSERT_EQ(window->GetHot(), crate);
    bool templateAliveWhenTold = false;
    // The check runs inside the notice, the one moment that shows the order: the template must
    // still be found by name while the parent is told which thumbnail goes.
    parent.onSend = [&](const ThumbNotice& notice) {
        if (notice.message == EThumbNotice::ItemDeleted)
            templateAliveWhenTold = notice.first == crate && pack->GetMachineTemplate("Crate") != nullptr;
    };

    ui->QueueMessageAnswer(EMsgAnswer::No);
    window->OnDeleteMachine();
    EXPECT_NE(pack->GetMachineTemplate("Crate"), nullptr) << "No keeps it";
    EXPECT_EQ(ui->GetCalls().back().text, "Are you sure you want to delete the machine 'Crate'?");

    ui->QueueMessageAnswer(EMsgAnswer::Yes);
    window->OnDeleteMachine();
    EXPECT_TRUE(templateAliveWhenTold);
    // One notice in total: the No answer sent nothing, and clearing the selection sends no
    // SelectionChanged of its own.
    EXPECT_EQ(parent.Sent(), (std::vector<EThumbNotice>{EThumbNotice::ItemDeleted}));
    EXPECT_EQ(pack->GetMachineTemplate("Crate"), nullptr);
    EXPECT_EQ(window->GetSelected(), nullptr);
    EXPECT_EQ(window->GetHot(), nullptr);
    EXPECT_EQ(host.refreshes, 1);
    window->RebuildLayout();
    EXPECT_EQ(Find("Crate"), nullptr);
}

TEST_F(Machines, TheMenuOpensOverAThumbnailOnly)
{
    window->UpdateHover(395, 795);
    window->OnRightDown();
    EXPECT_TRUE(window->GetContextMenu().empty());
    PointAt(*window, Find("Crate"));
    window->OnRightDown();
    const std::vector<ThumbMenuEntry> menu = window->GetContextMenu();
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].command, kCmdDeleteMachine);
    EXPECT_EQ(menu[0].text, "&Delete Machine...");
}

TEST_F(Machines, APictureIsFramedFromTheTemplatesBounds)
{
    struct Case
    {
        float minimum[3];
        float maximum[3];
        float distance;
        float eye[3];
        float centre[3];
    };
    // The unit cube's diagonal is about 1.732, so the distance is about 2.252 and the eye's x and
    // z are 0.6 of that, about 1.351. In the case without size, x and z are 0 although the centre
    // is at x 1 and z 3, so the centre isn't added to them.
    const float box = 1.3f * std::sqrt(3.0f);
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, 0.0f, {0, 3, 0}, {1, 2, 3}},
        {{0, 0, 0}, {1, 1, 1}, box, {0.6f * box, 1.5f, 0.6f * box}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        const TemplateFraming framing = FrameTemplateBounds(c.minimum, c.maximum);
        EXPECT_NEAR(framing.distance, c.distance, 1e-5f);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(framing.eye[i], c.eye[i], 1e-5f) << i;
            EXPECT_NEAR(framing.centre[i], c.centre[i], 1e-5f) << i;
        }
    }
}

TEST_F(Machines, ADropOnTheViewPostsTheTemplatesName)
{
    FakeView view;
    Find("gear wheel")->DropOnView(view, ThumbPoint{40, 50});
    ASSERT_EQ(view.drops.size(), 1u);
    EXPECT_EQ(view.drops[0].text, "TXMACHINETEMPLATE gear wheel");
    EXPECT_EQ(view.drops[0].x, 40);
    EXPECT_EQ(view.drops[0].y, 50);
    std::string name;
    // The tag is matched without regard to case, and what follows its one blank is the name, so
    // the blank inside gear wheel survives.
    EXPECT_EQ(ParseItemDrop("txMachineTemplate gear wheel", name), EItemDropKind::Machine);
    EXPECT_EQ(name, "gear wheel");
    EXPECT_EQ(ParseItemDrop("ZELVMATERIAL Oak", name), EItemDropKind::Material);
    EXPECT_EQ(name, "Oak");
    EXPECT_EQ(ParseItemDrop("ZELVMATERIAL", name), EItemDropKind::None) << "the tag's blank belongs to it";
}

TEST_F(Machines, EnteringTheWindowDisarmsTheAddMachineTool)
{
    host.addMachineTool = true;
    EXPECT_EQ(window->OnDragEnter(1, 1), EThumbDropEffect::Move);
    EXPECT_FALSE(host.addMachineTool);
}

} // namespace
