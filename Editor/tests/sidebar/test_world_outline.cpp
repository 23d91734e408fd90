// The world outline over a small level: the ten categories and their colours, group rows and
// indentation, incremental adds and removals against a rebuild, the check-box column and the
// context menu.
#include <algorithm>

#include "CWorldOutline.h"
#include "TxBasicDominoSet.h"
#include "sidebar_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
// The identity matrix reads the same by rows or by columns, so the checkpoint gets no turn, scale
// or shift whichever way it is taken.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Calls are only recorded, so a test can count the posts and compare which objects were framed or
// scripted, and in what order. GetEditContext hands out a copy of the current member each time,
// which lets a test change host.context between two calls on the outline.
class FakeOutlineHost : public IWorldOutlineHost
{
public:
    EditContext GetEditContext() override { return context; }
    void PostSelectionClicked() override { ++posts; }
    void FrameObject(CTxObject* object) override { framed.push_back(object); }
    void EditObjectScript(CTxWorldObject* object) override { scripted.push_back(object); }

    EditContext context;
    int posts = 0;
    std::vector<CTxObject*> framed;
    std::vector<CTxWorldObject*> scripted;
};

// A set whose simulation always runs, for the menu's rule.
class RunningSet : public CTxBasicDominoSet
{
public:
    int IsSimulationRunning() const override { return 1; }
};

class WorldOutlineTest : public SidebarTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the host takes a copy of the context here.
        // Assigning to one of the two afterwards leaves the other as it was.
        SidebarTest::SetUp();
        host.context = context;
    }
    std::string Names() { return Dump(tree, CWorldOutline::kNameColumn); }
    // Searches the outline's records for the object and gives the image in its check column. An
    // object with no record gives -2, which stays apart from the -1 that a category row without a
    // check box shows.
    int Tick(CTxWorldObject* object)
    {
        for (const auto& node : outline.GetNodes())
            if (node->object == object)
                return node->item->GetImage(CWorldOutline::kCheckColumn);
        return -2;
    }

    CTxTreeModel tree{CWorldOutline::kColumnCount};
    FakeOutlineHost host;
    // The outline is bound to the tree and the host, so it is declared after both: members are
    // built in this order and destroyed in reverse, and the references hold for its whole life.
    CWorldOutline outline{tree, host};
};
} // namespace

TEST_F(WorldOutlineTest, CategoriesAreSortedColouredAndGroupsGatherTheirMembersIndented)
{
    // The shapes are added out of alphabetical order, so the sorted rows expected below cannot
    // come from the order of adding.
    CTxWorldObject* ramp = AddShape("Ramp");
    CTxWorldObject* ball = AddShape("Ball");
    AddShape("Post");
    CTxWorldObject* trigger = AddTrigger(context);
    ASSERT_NE(nullptr, trigger);
    trigger->SetName("Gate");
    ASSERT_NE(nullptr, AddCheckpoint(context, kIdentity));
    // A group over two categories has one row, where it is first met (Shapes come first).
    ASSERT_NE(nullptr, Group({ramp, ball, trigger}, "Machine"));

    outline.Rebuild(Level());
    std::vector<std::string> top;
    for (const auto& child : tree.GetRootItem()->GetChildren())
        top.push_back(child->GetText(CWorldOutline::kNameColumn));
    EXPECT_EQ((std::vector<std::string>{"Cameras", "Chase Points", "Environmental Objects", "Fly-By Points",
                                        "Gear Sockets", "Hints", "Lasers", "Particle Emitters", "Shapes", "Triggers"}),
              top);
    // Gate is a trigger but stands under Machine, inside Shapes, because a grouped object follows
    // its group's row and not its own category. Members are sorted by name across categories and
    // carry two extra spaces, which the ungrouped Post lacks.
    const std::string shapes = "..Machine\n"
                               "....  Ball\n"
                               "....  Gate\n"
                               "....  Ramp\n";
    const std::string dump = Names();
    // The text must be found as one unbroken run from the Shapes heading to the Triggers heading,
    // so an extra, lost or misplaced row between them fails the test.
    EXPECT_NE(std::string::npos, dump.find("Shapes\n" + shapes + "..Post\nTriggers\n")) << dump;

    const TxTreeColors& shapesColors = outline.GetCategoryRow("Shapes")->GetColors();
    EXPECT_EQ(TxRgb(0, 0, 255), shapesColors.text);
    EXPECT_EQ(TxRgb(224, 224, 255), shapesColors.backInherited);
    // A group row darkens the inherited back colour by 30 in red and green and by 10 in blue:
    // (224, 224, 255) becomes (194, 194, 245). Its text is black and not the category's blue.
    EXPECT_EQ(TxRgb(194, 194, 245), GroupRowColors(shapesColors).back);
    EXPECT_EQ(kTxBlack, GroupRowColors(shapesColors).text);
    // Darkening keeps the low byte of a difference below zero.
    EXPECT_EQ(TxRgb(256 - 30, 10, 0), GroupRowColors(TxTreeColors{0, 0, 0, 0, 0, TxRgb(0, 40, 10)}).back);
}

TEST_F(WorldOutlineTest, IncrementalChangesMatchARebuildAndEmptiedRowsGo)
{
    CTxWorldObject* a = AddShape("A");
    CTxWorldObject* b = AddShape("B");
    ASSERT_NE(nullptr, Group({a, b}, "Pair"));
    outline.Rebuild(Level());
    // Opened before any change, so the later checks can tell whether adding and removing rows
    // keeps the category open.
    tree.Expand(outline.GetCategoryRow("Shapes"));

    CTxWorldObject* c = AddShape("C");
    outline.OnObjectAdded(c);
    CTxWorldObject* gate = AddTrigger(context);
    outline.OnObjectAdded(gate);
    // A null object must be ignored; a stray row for it would show up in the comparison with the
    // rebuilt tree.
    outline.OnObjectAdded(nullptr);
    // A second outline with a tree of its own reads the same level from scratch. Only the name
    // columns are compared, so open rows and ticks play no part.
    CTxTreeModel rebuiltTree{CWorldOutline::kColumnCount};
    CWorldOutline rebuilt{rebuiltTree, host};
    rebuilt.Rebuild(Level());
    EXPECT_EQ(Dump(rebuiltTree, CWorldOutline::kNameColumn), Names());

    // The group row goes with its last member; the category stays open while it has rows.
    outline.RemoveObjectRow(a);
    outline.RemoveObjectRow(b);
    EXPECT_EQ(std::string::npos, Names().find("Pair"));
    EXPECT_TRUE(tree.IsExpanded(outline.GetCategoryRow("Shapes")));
    outline.RemoveObjectRow(c);
    // With Pair already gone, C held the last row under Shapes, and an emptied category closes.
    EXPECT_FALSE(tree.IsExpanded(outline.GetCategoryRow("Shapes")));
    outline.RemoveObjectRow(c); // not listed: nothing happens

    // A rebuild keeps which categories were open; clearing without keeping forgets it.
    tree.Expand(outline.GetCategoryRow("Triggers"));
    // The test never takes A, B and C out of the level, so this rebuild works from the level again
    // and not from the rows left after the removals.
    outline.Rebuild(Level());
    EXPECT_TRUE(tree.IsExpanded(outline.GetCategoryRow("Triggers")));
    outline.ClearTree(false);
    outline.Rebuild(Level());
    EXPECT_FALSE(tree.IsExpanded(outline.GetCategoryRow("Triggers")));
    outline.Rebuild(nullptr);
    // Without a level even the ten category rows are gone.
    EXPECT_EQ(0, tree.GetRowCount());
}

TEST_F(WorldOutlineTest, TheCheckBoxSelectsThroughTheDocumentAndRefreshesGroupTicks)
{
    CTxWorldObject* a = AddShape("A");
    CTxWorldObject* b = AddShape("B");
    CTxWorldObject* loose = AddShape("Loose");
    CTxWorldObjectGroup* pair = Group({a, b}, "Pair");
    ASSERT_NE(nullptr, pair);
    outline.Rebuild(Level());
    auto rowOf = [&](CTxObject* object) {
        for (const auto& node : outline.GetNodes())
            if (node->object == object)
                return node->item;
        // The cast gives the null the same type as node->item, since both returns of the lambda
        // must deduce one type.
        return static_cast<CTxTreeItem*>(nullptr);
    };

    // One click on the group's box selects the group and has to refresh three ticks: its own row
    // and those of both members. Loose stays empty, and the frame is told once, not once per
    // object.
    EXPECT_EQ(0, outline.OnLeftButtonDown(CWorldOutline::kCheckColumn, rowOf(pair)));
    EXPECT_EQ(1, pair->IsSelected());
    EXPECT_EQ(CWorldOutline::kImageTicked, rowOf(pair)->GetImage(CWorldOutline::kCheckColumn));
    EXPECT_EQ(CWorldOutline::kImageTicked, Tick(a));
    EXPECT_EQ(CWorldOutline::kImageTicked, Tick(b));
    EXPECT_EQ(CWorldOutline::kImageEmpty, Tick(loose));
    EXPECT_EQ("Selection", doc->GetUndoName());
    EXPECT_EQ(1, host.posts);

    EXPECT_EQ(0, outline.OnLeftButtonDown(CWorldOutline::kCheckColumn, rowOf(loose)));
    EXPECT_EQ(1, loose->IsSelected());
    EXPECT_EQ(CWorldOutline::kImageTicked, Tick(loose));
    // Other columns and rows without a record change nothing and post nothing more; a category
    // row's check box still tells the frame.
    outline.OnLeftButtonDown(CWorldOutline::kNameColumn, rowOf(loose));
    // The two posts come from the earlier clicks on the boxes of Pair and Loose.
    EXPECT_EQ(2, host.posts);
    outline.OnLeftButtonDown(CWorldOutline::kCheckColumn, outline.GetCategoryRow("Shapes"));
    EXPECT_EQ(3, host.posts);

    // This changes the selection without going through the outline, so UpdateCheckStates is called
    // to bring the ticks in line.
    UnselectAll(context);
    outline.UpdateCheckStates();
    EXPECT_EQ(CWorldOutline::kImageEmpty, Tick(a));
    EXPECT_EQ(CWorldOutline::kImageEmpty, rowOf(pair)->GetImage(CWorldOutline::kCheckColumn));
    // A category row has no check image at all (-1), which differs from an empty box.
    EXPECT_EQ(-1, outline.GetCategoryRow("Shapes")->GetImage(CWorldOutline::kCheckColumn));
}

TEST_F(WorldOutlineTest, TheMenuIsTitledByTheObjectAndLacksEditScriptWhileTheSimulationRuns)
{
    CTxWorldObject* ramp = AddShape("Ramp");
    outline.Rebuild(Level());
    // Ramp is the one object this test adds, so the first record is taken as its row; the title
    // check below confirms it.
    CTxTreeItem* row = outline.GetNodes().front()->item;

    std::vector<OutlineMenuItem> menu = outline.BuildContextMenu(row);
    ASSERT_EQ(5u, menu.size());
    EXPECT_EQ("Ramp", menu[0].text);
    // The title is a disabled entry with command 0, so it cannot be mistaken for one of the
    // commands.
    EXPECT_FALSE(menu[0].enabled);
    EXPECT_EQ(0, menu[0].command);
    EXPECT_EQ(CWorldOutline::kCmdEditScript, menu[2].command);
    EXPECT_EQ(CWorldOutline::kCmdJumpToObject, menu[4].command);
    // OnCommand is given no object: it acts on the one whose menu was built last, so
    // BuildContextMenu has to come first.
    outline.OnCommand(CWorldOutline::kCmdEditScript);
    outline.OnCommand(CWorldOutline::kCmdJumpToObject);
    EXPECT_EQ(std::vector<CTxWorldObject*>{ramp}, host.scripted);
    EXPECT_EQ(std::vector<CTxObject*>{ramp}, host.framed);

    RunningSet running;
    // The context is asked for again when a menu is built, so swapping the set in the host is
    // enough to change the next menu for the same row.
    host.context.set = &running;
    menu = outline.BuildContextMenu(row);
    EXPECT_TRUE(std::none_of(menu.begin(), menu.end(), [](const OutlineMenuItem& item) {
        return item.command == CWorldOutline::kCmdEditScript;
    }));
    EXPECT_TRUE(outline.BuildContextMenu(outline.GetCategoryRow("Shapes")).empty());

    // A double click frames from the name column only; a removed object leaves no menu object.
    EXPECT_EQ(0, outline.OnDoubleClick(CWorldOutline::kCheckColumn, row));
    EXPECT_EQ(1, outline.OnDoubleClick(CWorldOutline::kNameColumn, row));
    // One framing came from the jump command and one from the double click on the name.
    EXPECT_EQ(2u, host.framed.size());
    outline.RemoveObjectRow(ramp);
    outline.OnCommand(CWorldOutline::kCmdJumpToObject);
    EXPECT_EQ(2u, host.framed.size());
    // Widths 16, 14 and 100 put column 0 at x 0 to 15, column 1 at 16 to 29 and column 2 at 30 to
    // 129. So 20 falls in column 1, and 130 is the first x past the end.
    EXPECT_EQ(1, CWorldOutline::ColumnAt(20, {16, 14, 100}));
    EXPECT_EQ(-1, CWorldOutline::ColumnAt(130, {16, 14, 100}));
}
