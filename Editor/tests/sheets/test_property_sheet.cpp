// The tabbed settings window's page rules: pages are made on first show and refreshed once then,
// OK validates every made page before applying any, and a page never opened is never touched.
#include <gtest/gtest.h>

#include "CPropertySheetModel.h"
#include "fake_sheet_page.h"

using editor::CPropertySheetModel;
using editortest::FakeSheetPage;

namespace
{
// Drives the sheet model with three fake pages and no real window, then judges it by the calls the
// fakes recorded. The three member pages write into their own call lists and into one shared
// journal, so a test can check the order across pages as well as the counts per page. The row
// callback feeds each selection straight back into the model, so the tests also run through the
// nested call that a list control causes.
class PropertySheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The icon column echoes every selection back, as the list widget does.
        sheet.SetSelectRow([this](int row) {
            // The row is stored before the echo, so a nested selection made by the model would
            // leave the later row here.
            selectedRow = row;
            sheet.OnRowSelected(row);
        });
        sheet.SetTitleChanged([this] { ++titlePaints; });
    }

    void AddThree()
    {
        sheet.AddPage(&first, 242, 389, "Properties");
        sheet.AddPage(&second, 390, 391, "Script");
        sheet.AddPage(&third, 301, 481, "Toy Box");
    }

    // Members are destroyed in reverse order, so the model goes before the pages it points at, and
    // the pages before the journal they write to.
    std::vector<std::string> journal;
    FakeSheetPage first{"first", &journal};
    FakeSheetPage second{"second", &journal};
    FakeSheetPage third{"third", &journal};
    CPropertySheetModel sheet;
    // Starts at a value no row uses, so a later -1 proves that the model reported "no row".
    int selectedRow = -2;
    int titlePaints = 0;
};
} // namespace

TEST_F(PropertySheet, OkTouchesOnlyThePagesThatWereOpened)
{
    AddThree();
    EXPECT_EQ(&first, sheet.GetCurrentPage());
    EXPECT_EQ(0, selectedRow);
    EXPECT_EQ("Properties", sheet.GetCurrentTitle());

    EXPECT_TRUE(sheet.ValidateAndApply());
    // The exact list also shows that the echo of row 0 added nothing: one create, one refresh and
    // one show.
    EXPECT_EQ(
        (std::vector<std::string>{"first create", "first refresh", "first show", "first validate", "first apply"}),
        journal);
    EXPECT_TRUE(second.calls.empty());
    EXPECT_TRUE(third.calls.empty());
}

TEST_F(PropertySheet, AnotherRowCreatesItsPageOnceAndTheCurrentRowChangesNothing)
{
    AddThree();
    sheet.OnRowSelected(2);
    sheet.OnRowSelected(0);
    sheet.OnRowSelected(2);
    EXPECT_EQ(1, third.Count("create"));
    EXPECT_EQ(1, third.Count("refresh"));
    EXPECT_EQ(1, first.Count("refresh"));
    EXPECT_FALSE(first.shown);
    EXPECT_TRUE(third.shown);
    EXPECT_EQ("Toy Box", sheet.GetCurrentTitle());

    const std::vector<std::string> before = journal;
    sheet.OnRowSelected(2);
    EXPECT_EQ(&third, sheet.GetCurrentPage());
    EXPECT_TRUE(third.shown);
    EXPECT_EQ(1, third.Count("create"));
    EXPECT_EQ(1, third.Count("refresh"));
    // The two extra entries are one hide and one show of the same page; a second create or refresh
    // would raise the count.
    EXPECT_EQ(before.size() + 2, journal.size()) << "only hidden and shown again";
    EXPECT_TRUE(second.calls.empty());
}

TEST_F(PropertySheet, ARefusalStopsOkBeforeAnyPageIsApplied)
{
    AddThree();
    // The first page was made when it was added, so these two calls leave all three pages made and
    // the third current.
    sheet.ShowPage(&second);
    sheet.ShowPage(&third);
    second.accept = false;

    EXPECT_FALSE(sheet.ValidateAndApply());
    // Validation goes in the order the pages were added, not from the current page, so the second
    // page is reached before the third.
    EXPECT_EQ(&second, sheet.ValidatePages());
    EXPECT_EQ(0, first.Count("apply"));
    EXPECT_EQ(0, second.Count("apply"));
    EXPECT_EQ(0, third.Count("apply"));
    EXPECT_EQ(0, third.Count("validate")) << "validation stops at the first refusal";
    EXPECT_EQ(&third, sheet.GetCurrentPage()) << "the sheet stays on the page the user was looking at";

    second.accept = true;
    EXPECT_TRUE(sheet.ValidateAndApply());
    // Exactly one apply each: the refused attempts above wrote nothing that is now written twice.
    EXPECT_EQ((std::vector<int>{1, 1, 1}),
              (std::vector<int>{first.Count("apply"), second.Count("apply"), third.Count("apply")}));
}

TEST_F(PropertySheet, ASheetWithoutPagesClosesAtOnce)
{
    EXPECT_EQ(nullptr, sheet.GetCurrentPage());
    EXPECT_EQ("", sheet.GetCurrentTitle());
    EXPECT_TRUE(sheet.ValidateAndApply());
    sheet.ShowPage(nullptr);
    EXPECT_EQ(-1, selectedRow);
}

TEST_F(PropertySheet, APageWhoseWindowCannotBeMadeIsCurrentWithoutATitle)
{
    second.creatable = false;
    AddThree();
    sheet.OnRowSelected(1);
    EXPECT_EQ(&second, sheet.GetCurrentPage());
    EXPECT_EQ(1, selectedRow);
    EXPECT_EQ("", sheet.GetCurrentTitle());
    EXPECT_EQ(0, second.Count("refresh"));
    EXPECT_EQ(0, second.Count("show"));
    // The page left behind is hidden even though the new one has no window to take its place.
    EXPECT_FALSE(first.shown);

    // Not made, so never validated nor applied; asked again on the next show.
    EXPECT_TRUE(sheet.ValidateAndApply());
    EXPECT_EQ(0, second.Count("validate"));
    sheet.OnRowSelected(0);
    sheet.OnRowSelected(1);
    // One attempt for each time the row was chosen; the fake counts failed attempts too.
    EXPECT_EQ(2, second.Count("create"));
}

TEST_F(PropertySheet, APageNeverAddedIsNotCreated)
{
    AddThree();
    FakeSheetPage stranger("stranger");
    sheet.ShowPage(&stranger);
    EXPECT_EQ(0, stranger.Count("create"));
    EXPECT_EQ(&stranger, sheet.GetCurrentPage());
    EXPECT_EQ(-1, selectedRow);
}

TEST_F(PropertySheet, TheSheetWindowsEndForgetsThePagesAndTheNextOneMakesThemAgain)
{
    AddThree();
    sheet.ShowPage(&third);
    sheet.Clear();
    EXPECT_FALSE(first.window);
    EXPECT_FALSE(third.window);
    // Only made pages are destroyed, and the second was never opened.
    EXPECT_EQ(0, second.Count("destroy"));
    EXPECT_EQ(nullptr, sheet.GetCurrentPage());
    EXPECT_TRUE(sheet.GetPages().empty());

    AddThree();
    // Adding the pages again makes the first one at once, while the third still has only its
    // creation from before Clear.
    EXPECT_EQ(2, first.Count("create"));
    EXPECT_EQ(1, third.Count("create"));
    EXPECT_TRUE(sheet.ValidateAndApply());
    EXPECT_EQ(0, third.Count("apply")) << "not opened since the sheet's window was made again";
}

TEST_F(PropertySheet, RefreshReachesOnlyCreatedPages)
{
    AddThree();
    sheet.ShowPage(&third);
    sheet.RefreshCreatedPages();
    // One refresh came with the creation and one from the call above.
    EXPECT_EQ(2, first.Count("refresh"));
    EXPECT_EQ(0, second.Count("refresh"));
    EXPECT_EQ(2, third.Count("refresh"));
}
