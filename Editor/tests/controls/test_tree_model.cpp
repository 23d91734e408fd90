// The tree lists' row model: placement of new items, rows of expanded and collapsed items,
// search, clicks and keys, the colours a row is drawn in, and items reused after a delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "CTxTreeModel.h"

using namespace editor;

namespace
{
// Checks the tree row model without any window, by changing a model and reading back its order,
// rows, selection and colours. ChildTexts reads an item's children whether or not they have rows,
// while RowTexts walks only the rows shown; both read the model's current tree column.
// CountingListener records what the model announces, so a test can also check that a change is
// told once or not at all. Every test builds its own models, so none depends on another.
std::vector<std::string> ChildTexts(CTxTreeModel& tree, CTxTreeItem* parent)
{
    std::vector<std::string> texts;
    for (const auto& child : parent->GetChildren())
        texts.push_back(child->GetText(tree.GetTreeColumn()));
    return texts;
}

std::vector<std::string> RowTexts(CTxTreeModel& tree)
{
    std::vector<std::string> texts;
    for (int row = 0; row < tree.GetRowCount(); ++row)
        texts.push_back(tree.GetItemAtRow(row)->GetText(tree.GetTreeColumn()));
    return texts;
}

// Names past the sixteen bytes a compare looks at first: a shared long prefix, case
// differences, duplicates ignoring case and numbers that sort as text, shuffled.
std::vector<std::string> LongSharedPrefixNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i)
    {
        // Numbers repeat every 25 steps, and 25 is odd, so a repeat has the other casing: i = 0
        // gives Domino_Platform_Left_0 and i = 25 gives DOMINO_PLATFORM_left_0. At i = 50 the
        // first spelling returns as an exact duplicate.
        const std::string number = std::to_string(i % 25);
        names.push_back((i % 2 == 0 ? "Domino_Platform_Left_" : "DOMINO_PLATFORM_left_") + number);
        names.push_back("Shape " + number);
    }
    // The fixed seed keeps the generator's sequence the same from run to run, so a failure can be
    // repeated.
    std::shuffle(names.begin(), names.end(), std::mt19937(114));
    return names;
}

// Counts the announcements about the row list as a whole and keeps the row numbers of the
// single-row ones, in the order they came.
struct CountingListener : ITxTreeModelListener
{
    void OnRowsChanged() override { ++rowsChanged; }
    void OnRowChanged(int row) override { changedRows.push_back(row); }
    int rowsChanged = 0;
    std::vector<int> changedRows;
};
} // namespace

TEST(TreeModel, PlacementAmongSiblings)
{
    struct Case
    {
        bool sorted;
        std::vector<std::string> inserted;
        std::vector<std::string> order;
    };
    // Digits compare as characters, so a10 precedes a2 because 1 is below 2. Bytes compare as
    // unsigned values: 0x7F comes before 0xC3, and both come after z. The texts with a zero byte
    // need an explicit length, since a string made from a plain literal would end at that byte.
    const Case cases[] = {
        // A new item goes before siblings that equal it ignoring case.
        {true, {"beta", "Alpha", "alpha"}, {"alpha", "Alpha", "beta"}},
        {true, {"b", "c", "a", "B"}, {"a", "B", "b", "c"}},
        {true, {"a10", "a2", "A1"}, {"A1", "a10", "a2"}},
        {true, {"ab", "a", "AB"}, {"a", "AB", "ab"}},
        // Texts alike in their first sixteen bytes, and a zero byte against the end of a text.
        {true,
         {"Domino_Platform_Left_2", "domino_platform_left_10", "DOMINO_PLATFORM_LEFT_1", "Domino_Platform_Lef"},
         {"Domino_Platform_Lef", "DOMINO_PLATFORM_LEFT_1", "domino_platform_left_10", "Domino_Platform_Left_2"}},
        {true,
         {std::string("ab\0c", 4), "ab", "AB", std::string("ab\0", 3)},
         {"AB", "ab", std::string("ab\0", 3), std::string("ab\0c", 4)}},
        {true, {"\x7F", "\xC3\xA9", "z"}, {"z", "\x7F", "\xC3\xA9"}},
        {false, {"beta", "Alpha", "alpha"}, {"beta", "Alpha", "alpha"}},
    };
    for (const Case& c : cases)
    {
        CTxTreeModel tree;
        tree.SetSorted(c.sorted);
        CTxTreeItem* parent = tree.InsertItem("parent", nullptr, nullptr);
        // The parent stays collapsed here. Placement is decided among the children themselves, so
        // it can be checked without any of them having a row.
        for (const std::string& text : c.inserted)
            tree.InsertItem(text, nullptr, parent);
        EXPECT_EQ(c.order, ChildTexts(tree, parent)) << "sorted " << c.sorted << ", first " << c.inserted[0];
    }
}

// Runs the same insertions through two models, one item by item and one between BeginFill and
// EndFill, and takes the first as the expected result. A fill may do its placing late, but the
// order it ends with must be the same, including the newer-first rule for texts equal ignoring
// case.
TEST(TreeModel, AFillPlacesItemsAsOneByOneInsertionDoes)
{
    struct Case
    {
        std::vector<std::string> before; // inserted one by one before the fill
        std::vector<std::string> filled;
    };
    const Case cases[] = {
        {{}, {"beta", "Alpha", "alpha", "ALPHA", "b", "a10", "a2", "A1", "", "Beta"}},
        {{"b", "B", "a"}, {"B", "c", "b", "A", "bb"}},
        {{"x"}, {}},
        {{"\xC3\xA9t\xC3\xA9", "ete", "Zed"}, {"\xC3\x89T\xC3\x89", "zed", "Ete"}},
        // Already in order, once with texts equal ignoring case (the newer goes first).
        {{}, {"a", "b", "c", "d"}},
        {{"b"}, {"a", "A", "c"}},
        // Enough items to be sorted, not just inserted, with long alike texts.
        {{"Shape 7", "domino_platform_left_3"}, LongSharedPrefixNames()},
    };
    for (const Case& c : cases)
    {
        CTxTreeModel oneByOne(2);
        CTxTreeModel filled(2);
        CountingListener heard;
        // The listener is attached to the filled model only; the other one serves just for its
        // order.
        filled.SetListener(&heard);
        CTxTreeItem* expected = oneByOne.InsertItem("parent", nullptr, nullptr);
        CTxTreeItem* parent = filled.InsertItem("parent", nullptr, nullptr);
        // Both parents are expanded while still empty, so that children inserted later get rows.
        // The row count below relies on this.
        oneByOne.Expand(expected);
        filled.Expand(parent);
        for (const std::string& text : c.before)
        {
            oneByOne.InsertItem(text, nullptr, expected);
            filled.InsertItem(text, nullptr, parent);
        }
        // The items inserted before the fill have already been announced, so the checks below
        // compare against this count instead of zero.
        const int rowsHeardBefore = heard.rowsChanged;
        filled.BeginFill();
        for (const std::string& text : c.filled)
        {
            oneByOne.InsertItem(text, nullptr, expected);
            CTxTreeItem* child = filled.InsertItem(text, nullptr, parent);
            // These two texts are equal ignoring case, so the second one inserted must end up
            // first. That shows the fill orders the children of new items too, not just the
            // parent's direct ones.
            filled.InsertItem("child of " + text, nullptr, child);
            filled.InsertItem("Child of " + text, nullptr, child);
        }
        EXPECT_EQ(rowsHeardBefore, heard.rowsChanged) << "nothing is told during the fill";
        filled.EndFill();
        EXPECT_EQ(ChildTexts(oneByOne, expected), ChildTexts(filled, parent)) << "first " << c.before.size();
        // A fill that inserted nothing must not announce anything, hence the 0 for the empty case.
        EXPECT_EQ(rowsHeardBefore + (c.filled.empty() ? 0 : 1), heard.rowsChanged) << "told once";
        // One row for the parent and one per child; the second case gives 1 + 3 + 5 = 9. The
        // grandchildren add none because their parents were never expanded.
        EXPECT_EQ(static_cast<int>(1 + c.before.size() + c.filled.size()), filled.GetRowCount());
        for (const auto& child : parent->GetChildren())
        {
            if (!child->HasChildren())
                continue; // one of the items there before the fill
            ASSERT_EQ(2u, child->GetChildren().size());
            EXPECT_EQ("Child of " + child->GetText(0), child->GetChildren()[0]->GetText(0)) << "grandchildren too";
        }
    }
}

// Gives an item a value in every place that could leak into its next use (texts, images, data,
// colours, a child, expansion, selection), deletes it, and checks that items made afterwards show
// none of them.
TEST(TreeModel, AnItemReusedAfterADeleteStartsAsNew)
{
    CTxTreeModel tree(4);
    int data = 0;
    CTxTreeItem* old = tree.InsertItem("Old", &data, nullptr);
    for (int column = 0; column < 4; ++column)
    {
        tree.SetItemText(old, column, "text " + std::to_string(column));
        tree.SetItemImage(old, column, column);
    }
    tree.SetItemColors(old, {kTxWhite, kTxBlack, kTxWhite, kTxBlack, kTxWhite, kTxBlack});
    tree.InsertItem("Old child", &data, old);
    tree.Expand(old);
    // Row 1 is the child, which has a row because its parent was just expanded. Deleting
    // everything must therefore drop a selection that sits below the top level.
    tree.SelectRow(1);
    tree.DeleteAllItems();

    // Fill again, more items than were deleted: reused and new ones are alike.
    tree.BeginFill();
    // Keeps the items in insertion order, not sorted order, so made[0] is the item with text c.
    std::vector<CTxTreeItem*> made;
    for (const char* text : {"c", "a", "b"})
        made.push_back(tree.InsertItem(text, nullptr, nullptr));
    tree.EndFill();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), RowTexts(tree));
    EXPECT_EQ(nullptr, tree.GetSelectedItem());
    const TxTreeColors defaults;
    for (CTxTreeItem* item : made)
    {
        SCOPED_TRACE(item->GetText(0));
        EXPECT_EQ(4, item->GetColumnCount());
        for (int column = 1; column < 4; ++column)
        {
            EXPECT_EQ("", item->GetText(column));
            EXPECT_EQ(-1, item->GetImage(column));
        }
        EXPECT_EQ(-1, item->GetImage(0));
        EXPECT_EQ(nullptr, item->GetData());
        // Items inserted with a null parent hang under the model's root item, so their parent is
        // that root and not null.
        EXPECT_EQ(tree.GetRootItem(), item->GetParent());
        EXPECT_FALSE(item->IsExpanded());
        EXPECT_FALSE(item->HasChildren());
        EXPECT_TRUE(item->InheritsColors());
        EXPECT_EQ(defaults.back, tree.GetDrawColors(item).back);
    }
    // A deleted subtree's items come back too, placed by their new texts.
    tree.DeleteItem(made[0]);
    // The text 0 sorts before a, while the deleted item's c stood last. Row 0 therefore proves
    // that the new text decides the place.
    CTxTreeItem* again = tree.InsertItem("0", nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"0", "a", "b"}), RowTexts(tree));
    EXPECT_EQ(0, tree.GetItemRow(again));
}

TEST(TreeModel, PlacementFollowsRenamedItemsAndANewTreeColumn)
{
    CTxTreeModel tree(2);
    tree.InsertItem("a", nullptr, nullptr);
    CTxTreeItem* renamed = tree.InsertItem("m", nullptr, nullptr);
    // The rename leaves the item where it is, between a and the end, but later insertions must
    // compare with B. By the old text m, the item c would have landed before it.
    tree.SetItemText(renamed, 0, "B");
    tree.InsertItem("c", nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"a", "B", "c"}), RowTexts(tree)) << "placed after the renamed item";

    // The other column becomes the tree column: new items are compared by it.
    for (int row = 0; row < tree.GetRowCount(); ++row)
        tree.SetItemText(tree.GetItemAtRow(row), 1, std::string(1, static_cast<char>('x' + row)));
    // The rows a, B, c now hold x, y, z in the second column. Y equals y ignoring case and goes
    // before it, at row 1; compared by the first column it would have gone last, at row 3.
    tree.SetTreeColumn(1);
    CTxTreeItem* y = tree.InsertItem("Y", nullptr, nullptr);
    EXPECT_EQ(1, tree.GetItemRow(y)) << "before the item whose second column is y";
}

#if defined(__SANITIZE_ADDRESS__)
// Built only where the compiler defines this macro for AddressSanitizer. The read happens in the
// death test's child process, and the expected report is use-after-poison rather than a heap use
// after free, because the deleted item's memory is kept and marked off limits instead of being
// released.
TEST(TreeModelDeathTest, ADeletedItemKeptForReuseIsOffLimits)
{
    CTxTreeModel tree;
    CTxTreeItem* parent = tree.InsertItem("parent", nullptr, nullptr);
    CTxTreeItem* child = tree.InsertItem("child", nullptr, parent);
    tree.DeleteItem(parent);
    EXPECT_DEATH(std::printf("%s\n", child->GetText(0).c_str()), "use-after-poison");
}
#endif

TEST(TreeModel, RowsArePreOrderOfExpandedItems)
{
    CTxTreeModel tree(3);
    tree.SetTreeColumn(1);
    CountingListener listener;
    tree.SetListener(&listener);
    CTxTreeItem* dominoes = tree.InsertItem("Dominoes", nullptr, nullptr);
    CTxTreeItem* lights = tree.InsertItem("Lights", nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"Dominoes", "Lights"}), RowTexts(tree));

    // A child under a collapsed parent adds no row.
    const int before = listener.rowsChanged;
    // Inserted in reverse on purpose: the rows must show Domino 1 before Domino 2 once the parent
    // is expanded.
    CTxTreeItem* second = tree.InsertItem("Domino 2", nullptr, dominoes);
    tree.InsertItem("Domino 1", nullptr, dominoes);
    EXPECT_EQ(before, listener.rowsChanged);
    EXPECT_EQ(2, tree.GetRowCount());
    EXPECT_EQ(-1, tree.GetItemRow(second));

    tree.Expand(dominoes);
    EXPECT_EQ((std::vector<std::string>{"Dominoes", "Domino 1", "Domino 2", "Lights"}), RowTexts(tree));
    EXPECT_EQ(2, tree.GetItemRow(second));
    EXPECT_EQ(3, tree.GetItemRow(lights));

    // Inserting under an expanded parent shows the row at once, at its sorted place.
    tree.InsertItem("Domino 0", nullptr, dominoes);
    EXPECT_EQ(1, tree.GetItemRow(tree.FindItemInTree("Domino 0")));

    // Descendants keep their own expansion: collapsing and re-expanding restores their rows.
    CTxTreeItem* part = tree.InsertItem("Part", nullptr, second);
    tree.Expand(second);
    // The rows are now Dominoes, Domino 0, Domino 1, Domino 2, Part and Lights, which puts Part at
    // 4.
    EXPECT_EQ(4, tree.GetItemRow(part));
    tree.Collapse(dominoes);
    EXPECT_EQ((std::vector<std::string>{"Dominoes", "Lights"}), RowTexts(tree));
    EXPECT_EQ(-1, tree.GetItemRow(part));
    EXPECT_TRUE(tree.IsExpanded(second));
    tree.Expand(dominoes);
    EXPECT_EQ(4, tree.GetItemRow(part));

    // The root and rows outside the list have no item.
    EXPECT_EQ(-1, tree.GetItemRow(nullptr));
    EXPECT_EQ(nullptr, tree.GetItemAtRow(tree.GetRowCount()));
    EXPECT_EQ(nullptr, tree.GetItemAtRow(-1));
}

TEST(TreeModel, CollapsingAnItemWithoutARowOnlyClearsItsFlag)
{
    CTxTreeModel tree;
    CTxTreeItem* top = tree.InsertItem("top", nullptr, nullptr);
    CTxTreeItem* hidden = tree.InsertItem("hidden", nullptr, top);
    tree.InsertItem("leaf", nullptr, hidden);
    tree.Expand(hidden); // no row: only the flag
    EXPECT_TRUE(tree.IsExpanded(hidden));
    EXPECT_EQ(1, tree.GetRowCount());

    // Attached only after the tree is built, so both records start empty and whatever they hold
    // comes from the Collapse call.
    CountingListener listener;
    tree.SetListener(&listener);
    tree.Collapse(hidden);
    EXPECT_FALSE(tree.IsExpanded(hidden));
    EXPECT_EQ(0, listener.rowsChanged);
    EXPECT_TRUE(listener.changedRows.empty());
    EXPECT_EQ(1, tree.GetRowCount());
}

TEST(TreeModel, DeletingRemovesTheSubtreeRowsAndSelection)
{
    CTxTreeModel tree;
    CTxTreeItem* a = tree.InsertItem("a", nullptr, nullptr);
    CTxTreeItem* b = tree.InsertItem("b", nullptr, nullptr);
    tree.InsertItem("a1", nullptr, a);
    CTxTreeItem* a2 = tree.InsertItem("a2", nullptr, a);
    tree.Expand(a);
    // Selects a child of the item about to be deleted, so the selection has to be cleared through
    // an ancestor's deletion. The rows are a, a1, a2, b before it, and b moves from row 3 to row
    // 0.
    tree.SelectRow(tree.GetItemRow(a2));
    EXPECT_EQ(a2, tree.GetSelectedItem());

    tree.DeleteItem(a);
    EXPECT_EQ(nullptr, tree.GetSelectedItem());
    EXPECT_EQ(-1, tree.GetSelectedRow());
    EXPECT_EQ((std::vector<std::string>{"b"}), RowTexts(tree));
    EXPECT_EQ(0, tree.GetItemRow(b));

    tree.InsertItem("b1", nullptr, b);
    tree.DeleteChildren(b);
    EXPECT_FALSE(b->HasChildren());
    tree.DeleteAllItems();
    EXPECT_EQ(0, tree.GetRowCount());
}

TEST(TreeModel, FindIsCaseSensitiveAndIgnoresExpansion)
{
    CTxTreeModel tree;
    CTxTreeItem* a = tree.InsertItem("Group", nullptr, nullptr);
    CTxTreeItem* deep = tree.InsertItem("Domino", nullptr, tree.InsertItem("Inner", nullptr, a));
    CTxTreeItem* later = tree.InsertItem("Later", nullptr, nullptr);
    // Inserted last but sorted first, ahead of Group and Later, so a search that starts at Later
    // must not find it.
    tree.InsertItem("Earlier", nullptr, nullptr);

    EXPECT_EQ(deep, tree.FindItemInTree("Domino"));
    EXPECT_EQ(nullptr, tree.FindItemInTree("domino"));
    EXPECT_EQ(nullptr, tree.FindItemInTree("LATER"));
    // From an item: its subtree, then the siblings that follow it, not those before.
    EXPECT_EQ(later, tree.FindItem(a, "Later"));
    EXPECT_EQ(nullptr, tree.FindItem(later, "Earlier"));
    EXPECT_EQ(nullptr, tree.FindItem(later, "Domino"));
}

TEST(TreeModel, ClicksToggleParentsAndSelectOtherRows)
{
    CTxTreeModel tree(2);
    CTxTreeItem* parent = tree.InsertItem("group", nullptr, nullptr);
    CTxTreeItem* leaf = tree.InsertItem("leaf", nullptr, nullptr);
    tree.InsertItem("child", nullptr, parent);

    tree.OnClick(0, 0); // glyph column of an item with children
    EXPECT_TRUE(tree.IsExpanded(parent));
    EXPECT_EQ(-1, tree.GetSelectedRow());
    tree.OnClick(0, 1); // another column selects
    EXPECT_EQ(0, tree.GetSelectedRow());
    // The flag says whether the parent window already handled the double click. With false the
    // model acts itself, and on an item with children that means toggling it.
    tree.OnDoubleClick(0, false);
    EXPECT_FALSE(tree.IsExpanded(parent));

    // A double click on an item without children that the parent leaves alone selects the row.
    tree.OnDoubleClick(tree.GetItemRow(leaf), false);
    EXPECT_EQ(leaf, tree.GetSelectedItem());
    tree.SelectRow(0);
    // Handled by the parent window, so the selection stays on row 0, the group.
    tree.OnDoubleClick(tree.GetItemRow(leaf), true);
    EXPECT_EQ(parent, tree.GetSelectedItem());

    tree.OnKey(CTxTreeModel::EKey::Right);
    EXPECT_TRUE(tree.IsExpanded(parent));
    tree.OnKey(CTxTreeModel::EKey::Left);
    EXPECT_FALSE(tree.IsExpanded(parent));
    // Row -1 clears the selection. The group is collapsed again at this point, so the 2 returned
    // equals the number of rows.
    EXPECT_EQ(2, tree.SelectRow(-1));
    EXPECT_EQ(nullptr, tree.GetSelectedItem());
}

TEST(TreeModel, DrawColours)
{
    CTxTreeModel tree;
    CTxTreeItem* plain = tree.InsertItem("plain", nullptr, nullptr);
    CTxTreeItem* coloured = tree.InsertItem("coloured", nullptr, nullptr);
    CTxTreeItem* child = tree.InsertItem("child", nullptr, coloured);
    CTxTreeItem* grandchild = tree.InsertItem("grandchild", nullptr, child);
    const TxColor red = TxRgb(255, 0, 0), green = TxRgb(0, 255, 0), blue = TxRgb(0, 0, 255);
    const TxColor grey = TxRgb(128, 128, 128), yellow = TxRgb(255, 255, 0), cyan = TxRgb(0, 255, 255);
    // The order is text, expanded text, inherited text, then the same three for the background. A
    // collapsed item thus uses the first and fourth (red on grey), an expanded one the second and
    // fifth, and descendants without colours the third and sixth.
    tree.SetItemColors(coloured, {red, green, blue, grey, yellow, cyan});

    // All cases share these two checks, so the description is what tells a failure apart.
    const auto expect = [&](const CTxTreeItem* item, TxColor text, TxColor back, const char* what) {
        const TxRowColors c = tree.GetDrawColors(item);
        EXPECT_EQ(text, c.text) << what;
        EXPECT_EQ(back, c.back) << what;
    };
    expect(plain, kTxBlack, kTxWhite, "default colours");
    expect(coloured, red, grey, "own colours");
    expect(grandchild, blue, cyan, "nearest ancestor's inherited colours");
    // This item has no children, yet expanding it still sets the flag that changes its colours.
    tree.Expand(plain);
    expect(plain, kTxWhite, kTxBlack, "an expanded item never coloured: white on black");
    tree.Expand(coloured);
    expect(coloured, green, yellow, "expanded colours");

    // Two spaces for each level: 2 at the top level, 4 for a child.
    EXPECT_EQ(2, tree.GetTextMarginSpaces(plain));
    EXPECT_EQ(4, tree.GetTextMarginSpaces(child));
    EXPECT_TRUE(tree.IsDrawnBold(plain));
    EXPECT_TRUE(tree.IsDrawnBold(child));
    EXPECT_FALSE(tree.IsDrawnBold(grandchild));
}
