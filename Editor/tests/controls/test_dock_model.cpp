// The sidebar's dock container: adding sheets, the help tab's picture, the sheets' area per tab
// row, and sheets that ignore the document.
#include <gtest/gtest.h>

#include "CTxDockModel.h"

using namespace editor;

namespace
{
// Checks the dock container's rules on sheets without real windows. AddSheet asks a sheet for its
// window unless it already has one, and refuses with -1 a null sheet or one whose
// CreateSheetWindow fails. Accepted sheets are addressed by their index, which picks the active
// sheet and the tab's picture, and UpdateAllSheets passes document changes on to them. The small
// subclasses each bend one step of that path.
class FailingSheet : public CTxDockSheet
{
public:
    bool CreateSheetWindow() override { return false; }
};

class OutlineSheet : public CTxDockSheet
{
public:
    void UpdateFromDocument() override { ++updates; }
    int updates = 0;
};

// A sheet that made its window itself (with its own template and id).
class OwnWindowSheet : public CTxDockSheet
{
public:
    OwnWindowSheet()
    {
        SetControlId(528);
        SetHasWindow(true);
    }
};
} // namespace

TEST(DockModel, AddingSheets)
{
    CTxDockSheets dock;
    FailingSheet failing;
    OwnWindowSheet own;
    CTxDockSheet plain;
    EXPECT_EQ(-1, dock.AddSheet(nullptr, 1));
    EXPECT_EQ(-1, dock.AddSheet(&failing, 1));
    // Refused sheets leave the container without an active one.
    EXPECT_EQ(-1, dock.GetActiveSheet());

    EXPECT_EQ(0, dock.AddSheet(&own, 700));
    EXPECT_EQ(528, own.GetControlId()); // its window exists: the given id is ignored
    EXPECT_EQ(0, dock.GetActiveSheet());
    // The result is 0 for success, not an index: the second sheet gets 0 as well, and the first
    // one stays active.
    EXPECT_EQ(0, dock.AddSheet(&plain, 701));
    EXPECT_EQ(701, plain.GetControlId());
    EXPECT_TRUE(plain.HasWindow());
    EXPECT_EQ(2, dock.GetSheetCount());
    EXPECT_EQ(0, dock.GetActiveSheet());
    dock.SetActiveSheet(1);
    EXPECT_EQ(1, dock.GetActiveSheet());
    dock.RemoveAllSheets();
    EXPECT_EQ(0, dock.GetSheetCount());
}

TEST(DockModel, OnlyTheTabTitledExactlyHelpShowsThePicture)
{
    struct Case
    {
        const char* title;
        bool picture;
    };
    const Case cases[] = {{"Help", true}, {"help", false}, {"Help ", false}, {"HELP", false}, {"Properties", false}};
    for (const Case& c : cases)
    {
        CTxDockSheets dock;
        CTxDockSheet sheet;
        sheet.SetTitle(c.title);
        dock.AddSheet(&sheet, 1);
        EXPECT_EQ(c.picture, dock.TabShowsPicture(0)) << c.title;
    }
}

TEST(DockModel, EachTabRowTakesTwentyPixelsFromTheSheets)
{
    struct Case
    {
        int rows, height;
    };
    // The height loses 20 for each row and a fixed 11, so 400 gives 369, 349 and 329; the width
    // loses 12 whatever the rows.
    const Case cases[] = {{1, 400 - 20 - 11}, {2, 400 - 40 - 11}, {3, 400 - 60 - 11}};
    for (const Case& c : cases)
    {
        const TxDockRect sheet = CTxDockSheets::SheetArea(200, 400, c.rows);
        EXPECT_EQ(3, sheet.x);
        EXPECT_EQ(3, sheet.y);
        EXPECT_EQ(188, sheet.width);
        EXPECT_EQ(c.height, sheet.height) << c.rows;
    }
    // The tab area gives up just 3 pixels each way, 200 to 197 and 400 to 397.
    const TxDockRect tabs = CTxDockSheets::TabArea(200, 400);
    EXPECT_EQ(197, tabs.width);
    EXPECT_EQ(397, tabs.height);
}

TEST(DockModel, DocumentChangesReachOnlySheetsThatListen)
{
    CTxDockSheets dock;
    CTxDockSheet plain;
    OutlineSheet outline;
    dock.AddSheet(&plain, 1);
    dock.AddSheet(&outline, 2);
    // Each call reaches the listening sheet once, so two calls count 2; the plain sheet takes the
    // same calls without effect.
    dock.UpdateAllSheets();
    dock.UpdateAllSheets();
    EXPECT_EQ(2, outline.updates);
    plain.OnObjectAdded(nullptr); // the base ignores every notification
    plain.ClearContents();
    plain.InitContents();
    EXPECT_TRUE(plain.HasWindow());
}
