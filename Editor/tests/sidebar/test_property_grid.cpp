// The property grid over two or three objects of a small level: what is shown as shared, the
// section roots and categories, edits applied through the document as one step, the checkpoint
// key's history rule, adding and deleting, and that nothing works while play runs.
#include "CPropertyGridModel.h"
#include "TxDomino.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "sidebar_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
// Ones at indexes 0, 5, 10 and 15 make this a 4x4 identity matrix; only the camera-hint test needs
// it, as an argument to AddHint.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Columns 0 and 1 of the grid as the window lays them out; a click at x beyond both is on a value.
constexpr int kColumn0 = 16;
constexpr int kColumn1 = 100;
// 16 + 100 + 10 = 126, ten past the right edge of column 1 at 116. A click at kColumn0 + 5 = 21
// falls inside column 1 instead, which is how the left-of-value case is made.
constexpr int kValueX = kColumn0 + kColumn1 + 10;

// Stands in for the window around the grid. The model pulls contexts, the play state and the
// new-property dialog's result from here, so a test steers it by setting these fields before
// calling the grid and reads back what was recorded afterwards.
class FakeGridHost : public IPropertyGridHost
{
public:
    EditContext GetEditContext() override { return context; }
    SelectionContext GetSelectionContext() override { return selection; }
    bool IsPlaying() override { return playing; }
    void RefreshViews() override { ++refreshes; }
    std::optional<CTxProperty> RunNewPropertyDialog(std::uint32_t hints, int kind) override
    {
        // The request is recorded before the reply, so a test can check both arguments. The answer
        // is not used up: each later call returns the same property until a test replaces it, and
        // an empty one until a test sets it.
        dialogs.push_back({hints, kind});
        return answer;
    }

    EditContext context;
    SelectionContext selection;
    bool playing = false;
    int refreshes = 0;
    std::vector<std::pair<std::uint32_t, int>> dialogs;
    std::optional<CTxProperty> answer;
};

// Writes straight to the object with no edit context, unlike an edit made through the grid. Tests
// call it before Select, whose refresh then builds the rows from the new values.
void Set(CTxObject* object, const char* name, const CTxVariant& value, const char* category = "Custom")
{
    CTxProperty property(name, value);
    property.SetCategory(category);
    object->SetProperty(property);
}

class PropertyGridTest : public SidebarTest
{
protected:
    // The base SetUp has to run first, because the host takes copies of the context and selection
    // at this point. A test that replaced either one later would have to assign it to the host
    // again.
    void SetUp() override
    {
        SidebarTest::SetUp();
        host.context = context;
        host.selection = selection;
        a = AddShape("A");
        b = AddShape("B");
    }
    // Clears the old selection first, so the objects passed are the whole selection, then rebuilds
    // the rows explicitly. An empty list is allowed and leaves nothing selected.
    void Select(const std::vector<CTxWorldObject*>& objects)
    {
        UnselectAll(context);
        for (CTxWorldObject* object : objects)
            SelectObject(context, object, true);
        grid.UpdateFromDocument();
    }
    CTxTreeItem* Row(const char* text) { return tree.FindItemInTree(text); }
    // A missing row gives "(none)", which keeps it distinct from a row that exists with an empty
    // value.
    std::string Value(const char* text)
    {
        CTxTreeItem* row = Row(text);
        return row != nullptr ? tree.GetItemText(row, CPropertyGridModel::kValueColumn) : "(none)";
    }
    std::string FirstRootText() { return tree.GetItemText(tree.GetItemAtRow(0), CPropertyGridModel::kNameColumn); }

    // The grid is constructed from tree and host, and members are built in declaration order and
    // destroyed in reverse. Both must therefore stay declared above grid.
    CTxTreeModel tree{CPropertyGridModel::kColumnCount};
    FakeGridHost host;
    CPropertyGridModel grid{tree, host};
    CTxWorldObject* a = nullptr;
    CTxWorldObject* b = nullptr;
};
} // namespace

TEST_F(PropertyGridTest, SharedValuesShowAndDifferencesOrGapsShowDots)
{
    Set(a, "Colour", CTxVariant("red"));
    Set(b, "Colour", CTxVariant("red"));
    Set(a, "Weight", CTxVariant(2.0f));
    Set(b, "Weight", CTxVariant(3.0f));
    // Only one member has this property, so the row appears with dots rather than 7: a gap counts
    // as a difference.
    Set(a, "OnlyA", CTxVariant(7L));
    CTxVariant flagged("hidden");
    // Flag value 1 hides a property from the grid. With both members flagged there is no row at
    // all, hence "(none)" in the table below, not dots.
    flagged.SetFlags(1);
    Set(a, "Flagged", flagged);
    Set(b, "Flagged", flagged);
    // Shown on one member, stored hidden on the other: the other has it, so nothing differs.
    Set(a, "HalfHidden", CTxVariant(5L));
    CTxVariant hiddenFive(5L);
    hiddenFive.SetFlags(1);
    Set(b, "HalfHidden", hiddenFive);
    Select({a, b});

    const struct
    {
        const char* row;
        const char* value;
    } cases[] = {
        {"Colour", "red"}, {"Weight", "..."}, {"OnlyA", "..."}, {"Flagged", "(none)"}, {"HalfHidden", "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, Value(c.row)) << c.row;
    // Nothing grouped: the objects root is the first row, named by the count.
    EXPECT_EQ("(2 objects)", FirstRootText());
    EXPECT_TRUE(grid.GetGroups().empty());
    ASSERT_NE(nullptr, Row("Custom"));
    EXPECT_EQ(Row("(2 objects)"), tree.GetParentItem(Row("Custom")));
}

TEST_F(PropertyGridTest, RootsAreNamedByTheirMembersAndGroupsComeFirst)
{
    CTxWorldObject* domino = Level()->GetDomino(1);
    ASSERT_NE(nullptr, domino);
    Select({domino});
    EXPECT_EQ("Domino #" + std::to_string(domino->GetID()), FirstRootText());

    ASSERT_NE(nullptr, Group({a, b}, "Pair"));
    // Only one member of the pair is selected, yet its group still gets a section. The objects
    // section covers the selection alone, so it is headed "A" and not by a count of two.
    Select({a});
    EXPECT_EQ("Pair", FirstRootText()); // the group's section, then "A"
    ASSERT_EQ(1u, grid.GetGroups().size());
    CTxTreeItem* objectsRoot = tree.GetRootItem()->GetChildren()[1].get();
    EXPECT_EQ("A", objectsRoot->GetText(CPropertyGridModel::kNameColumn));
    state = {};
}

TEST_F(PropertyGridTest, ARootNamedLikeACategoryTakesThatCategorysRowsDirectly)
{
    // The name matches the default category that Set gives its properties. The "Colour" row then
    // hangs directly from the root, with no second "Custom" level between them.
    a->SetName("Custom");
    Set(a, "Colour", CTxVariant("red"));
    Select({a});
    CTxTreeItem* root = tree.GetItemAtRow(0);
    ASSERT_NE(nullptr, Row("Colour"));
    EXPECT_EQ(root, tree.GetParentItem(Row("Colour")));
}

// Follows one value through the whole cycle: a press opens the editor, CommitEdit parses the text
// and writes to both objects, and a single Undo brings back the two different old values, 5 and 6.
TEST_F(PropertyGridTest, EditsApplyToEveryMemberAsOneStepAndEmptyTextFollowsTheType)
{
    Set(a, "Count", CTxVariant(5L));
    Set(b, "Count", CTxVariant(6L));
    Set(a, "Label", CTxVariant("x"));
    Set(b, "Label", CTxVariant("x"));
    Select({a, b});

    ASSERT_EQ(CPropertyGridModel::EClick::EditText, grid.OnLeftButtonDown(Row("Count"), kValueX, kColumn0, kColumn1));
    EXPECT_TRUE(grid.IsEditing());
    // A refresh in the middle of an edit must leave the rows alone, since the commit below still
    // needs the row being edited.
    grid.UpdateFromDocument(); // skipped while the editor is open
    ASSERT_NE(nullptr, Row("Count"));
    // Number parsing stops at the first character that does not fit, so "12abc" stores 12 on both
    // members instead of being rejected.
    grid.CommitEdit(Row("Count"), "12abc");
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(12u, a->GetProperty("Count")->GetLong());
    EXPECT_EQ(12u, b->GetProperty("Count")->GetLong());
    EXPECT_EQ("12", Value("Count"));
    EXPECT_EQ("Property Change", doc->GetUndoName());
    doc->Undo();
    EXPECT_EQ(5u, a->GetProperty("Count")->GetLong());
    EXPECT_EQ(6u, b->GetProperty("Count")->GetLong());

    // The rows are refreshed by hand after the Undo, before the next press looks up its row.
    grid.UpdateFromDocument();
    grid.OnLeftButtonDown(Row("Count"), kValueX, kColumn0, kColumn1);
    // Empty text is no number, so a numeric property keeps its 5. For the string property below,
    // empty text is a proper value and is stored.
    grid.CommitEdit(Row("Count"), "");
    EXPECT_EQ(5u, a->GetProperty("Count")->GetLong());
    grid.OnLeftButtonDown(Row("Label"), kValueX, kColumn0, kColumn1);
    grid.CommitEdit(Row("Label"), "");
    EXPECT_EQ("", std::string(a->GetProperty("Label")->GetString().GetString()));

    // A cancelled edit changes and records nothing; a commit without an edit is ignored.
    doc->ClearUndoRedo();
    grid.OnLeftButtonDown(Row("Label"), kValueX, kColumn0, kColumn1);
    grid.CancelEdit();
    grid.CommitEdit(Row("Label"), "changed");
    EXPECT_EQ("", std::string(a->GetProperty("Label")->GetString().GetString()));
    // The earlier commits had left "Property Change" as the undo name. Clearing the history before
    // this cancelled edit is what makes an empty name here prove that nothing was recorded.
    EXPECT_EQ("", doc->GetUndoName());
    // Clicks left of the value cell are the list's own.
    EXPECT_EQ(CPropertyGridModel::EClick::Unhandled,
              grid.OnLeftButtonDown(Row("Label"), kColumn0 + 5, kColumn0, kColumn1));
}

TEST_F(PropertyGridTest, AYesNoValueFlipsOnOneClickAndStoresOneOrZero)
{
    // The literal's type matters: a plain int 0 makes a yes/no value that flips on a click, while
    // the long literals used elsewhere, such as 5L, make a number that opens the text editor.
    Set(a, "Lit", CTxVariant(0));
    Set(b, "Lit", CTxVariant(0));
    Select({a, b});
    // The click itself writes the new value to both members. No editor opens, so no CommitEdit
    // follows.
    EXPECT_EQ(CPropertyGridModel::EClick::Flipped, grid.OnLeftButtonDown(Row("Lit"), kValueX, kColumn0, kColumn1));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(1, a->GetProperty("Lit")->GetBool());
    EXPECT_EQ(1, b->GetProperty("Lit")->GetBool());
    EXPECT_EQ("Yes", Value("Lit"));
    grid.OnLeftButtonDown(Row("Lit"), kValueX, kColumn0, kColumn1);
    EXPECT_EQ(0, a->GetProperty("Lit")->GetBool());
    EXPECT_EQ("No", Value("Lit"));
}

// One camera kind in the selection is enough to empty the history: the pair of plain shapes keeps
// its undo step, while a shape together with the hint loses it.
TEST_F(PropertyGridTest, ChangingTheCheckpointKeyOfCameraKindsEmptiesTheHistory)
{
    CTxWorldObject* hint = AddHint(context, "Look here", kIdentity);
    ASSERT_NE(nullptr, hint);
    const struct
    {
        std::vector<CTxWorldObject*> objects;
        bool cleared;
    } cases[] = {
        {{a, b}, false},
        {{a, hint}, true},
    };
    for (const auto& c : cases)
    {
        // Puts the key back to 1 in each round, so committing 4 is a real change even for the
        // shape that the first round already set to 4.
        for (CTxWorldObject* object : c.objects)
            Set(object, "Checkpoint Key", CTxVariant(1L));
        Select(c.objects);
        ASSERT_NE(nullptr, Row("Checkpoint Key"));
        grid.OnLeftButtonDown(Row("Checkpoint Key"), kValueX, kColumn0, kColumn1);
        grid.CommitEdit(Row("Checkpoint Key"), "4");
        // The first round leaves an undo step behind, so an empty name after the second round
        // means the history was emptied, not that it had never been filled.
        EXPECT_EQ(c.cleared, doc->GetUndoName().empty()) << c.objects.size();
    }
}

TEST_F(PropertyGridTest, AddingAndDeletingFollowTheSelectionAndProtectSystemProperties)
{
    // One answer for each message box the test expects: adding with no selection, deleting a
    // system property, and deleting with no property row selected. The steps during play must not
    // raise a fourth.
    for (int i = 0; i < 3; ++i)
        m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    grid.UpdateFromDocument();
    EXPECT_FALSE(grid.OnAddButton());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ("You must select an object before you can add a property.", Messages().back().text);

    Set(a, "Colour", CTxVariant("red"));
    Set(a, "Active", CTxVariant(1));
    Select({a});
    host.answer = CTxProperty("Added", CTxVariant("new"));
    // False means the caller has no menu to show. It covers both the refusal above and this case,
    // where the dialog has already run; true is returned only when BuildAddMenu has a choice to
    // offer.
    EXPECT_FALSE(grid.OnAddButton()); // no groups: the dialog opens at once
    ASSERT_EQ(1u, host.dialogs.size());
    EXPECT_EQ(a->GetHint(), host.dialogs[0].first);
    EXPECT_EQ(1, host.dialogs[0].second);
    ASSERT_NE(nullptr, a->GetProperty("Added"));
    EXPECT_NE(nullptr, Row("Added"));

    // The right press picks the row that both the menu text and kCmdDeleteProperty refer to, so it
    // has to come before them.
    grid.OnRightButtonDown(Row("Active"));
    const std::vector<CPropertyGridModel::MenuItem> menu = grid.BuildContextMenu();
    ASSERT_EQ(3u, menu.size());
    EXPECT_EQ("Delete \"Active\"", menu[0].text);
    EXPECT_EQ("Add Property", menu[2].text);
    grid.OnCommand(CPropertyGridModel::kCmdDeleteProperty);
    EXPECT_EQ("This is a system property, and cannot be deleted.", Messages().back().text);
    EXPECT_NE(nullptr, a->GetProperty("Active"));

    grid.OnRightButtonDown(Row("Colour"));
    grid.OnCommand(CPropertyGridModel::kCmdDeleteProperty);
    EXPECT_EQ(nullptr, a->GetProperty("Colour"));
    EXPECT_EQ(nullptr, Row("Colour"));
    // Row 0 is the section root, not a property, so the delete button has nothing to delete and
    // asks for a selection.
    tree.SelectRow(0);
    grid.OnCommand(CPropertyGridModel::kCmdDeleteButton);
    EXPECT_EQ("Please select a property to delete.", Messages().back().text);

    // While play runs clicks, buttons and commands do nothing.
    host.playing = true;
    // Row 0 is still selected, so outside play the same command would add another message. An
    // unchanged count shows that it was stopped early.
    const std::size_t messages = Messages().size();
    grid.OnCommand(CPropertyGridModel::kCmdDeleteButton);
    EXPECT_EQ(CPropertyGridModel::EClick::Unhandled, grid.OnLeftButtonDown(Row("Added"), kValueX, kColumn0, kColumn1));
    EXPECT_EQ(messages, Messages().size());
}

TEST_F(PropertyGridTest, TheAddButtonOffersGroupsOrObjectsWhenSomethingIsGrouped)
{
    // Grouping changes the add button's path: rather than opening the dialog, it returns true and
    // leaves the choice of target to the menu.
    ASSERT_NE(nullptr, Group({a, b}, "Pair"));
    Select({a});
    EXPECT_TRUE(grid.OnAddButton());
    const std::vector<CPropertyGridModel::MenuItem> menu = grid.BuildAddMenu();
    ASSERT_EQ(2u, menu.size());
    EXPECT_EQ("Add Property to Pair (group)", menu[0].text);
    EXPECT_EQ("Add Property to A (object)", menu[1].text);
    host.answer = CTxProperty("OnGroup", CTxVariant("g"));
    grid.OnCommand(CPropertyGridModel::kCmdAddToGroups);
    ASSERT_EQ(1u, host.dialogs.size());
    // The dialog is told its target kind: 2 for groups here, against 1 for objects in the test
    // above.
    EXPECT_EQ(2, host.dialogs[0].second);
    // The new property belongs to the group alone and is not copied down to its members.
    EXPECT_EQ(nullptr, a->GetProperty("OnGroup"));
    EXPECT_NE(nullptr, a->GetGroup()->GetProperty("OnGroup"));
}
