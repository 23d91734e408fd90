// The paged entry list: page count, wrap-around arrows, the row area's hit edges, selection and
// what the two draw operations print.
#include "TxoPagedList.h"
#include "widget_fixture.h"

class PagedListTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Arrows at the bottom corners, twelve rows of 0.1 from y 0.8 down to -0.4.
        list.SetLayout(VRectangle{-0.9f, -0.9f, -0.7f, -0.7f}, VRectangle{0.7f, -0.9f, 0.9f, -0.7f},
                       VRectangle{-0.5f, -0.4f, 0.5f, 0.8f}, 0.1f);
    }
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            list.AddEntry(CZelString("key"), CZelString(("entry " + std::to_string(i)).c_str()), CZelString("date"));
    }
    // Pixels of a viewport point.
    static int Px(float x) { return static_cast<int>(std::lround((x + 1.0) * 0.5 * kWidth)); }
    static int Py(float y) { return static_cast<int>(std::lround(kHeight - (y + 1.0) * 0.5 * kHeight)); }
    void Click(float x, float y)
    {
        list.HitTest(screen, Px(x), Py(y));
        list.OnMouseBtnDown(screen, 0, Px(x), Py(y));
    }
    CTxoPagedList list;
};

TEST_F(PagedListTest, PageCountRoundsUpAndIsNeverZero)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {12, 1}, {13, 2}, {25, 3}};
    for (const auto& [entries, pages] : cases)
    {
        list.Clear();
        Fill(entries);
        EXPECT_EQ(pages, list.GetPageCount()) << entries;
    }
}

TEST_F(PagedListTest, ArrowsWrapAroundAndClearTheSelection)
{
    Fill(30); // three pages
    Click(0.0f, 0.75f);
    EXPECT_EQ(0, list.GetSelectedIndex());
    Click(-0.8f, -0.8f); // previous on page 1
    EXPECT_EQ(2, list.GetPage());
    EXPECT_EQ(nullptr, list.GetSelectedEntry());
    Click(0.8f, -0.8f); // next on page 3
    EXPECT_EQ(0, list.GetPage());
    list.OnMouseBtnDown(screen, 1, Px(0.8f), Py(-0.8f)); // other buttons do nothing
    EXPECT_EQ(0, list.GetPage());
}

TEST_F(PagedListTest, RowAreaTakesItsLeftAndTopEdgesButNotItsRightAndBottom)
{
    Fill(30);
    list.OnMouseBtnDown(screen, 0, Px(0.8f), Py(-0.8f)); // page 2: entries 12-23
    struct Case
    {
        float x, y;
        int hovered;
    };
    // Coordinates a pixel's width inside or on an edge; the grid is 1/10000 of the viewport.
    const Case cases[] = {
        {-0.5f, 0.75f, 12},   // left edge
        {0.5f, 0.75f, -1},    // right edge
        {0.0f, 0.8f, 12},     // top edge
        {0.0f, -0.4f, -1},    // bottom edge
        {0.0f, -0.3999f, 23}, // just above the bottom edge: last row
        {0.0f, 0.6499f, 13},
    };
    for (const Case& c : cases)
    {
        list.HitTest(screen, Px(c.x), Py(c.y));
        EXPECT_EQ(c.hovered, list.GetHoveredIndex()) << c.x << "," << c.y;
    }
}

TEST_F(PagedListTest, RowsBeyondTheEntriesHoverNothing)
{
    Fill(13);
    list.OnMouseBtnDown(screen, 0, Px(0.8f), Py(-0.8f)); // page 2 holds one entry
    list.HitTest(screen, Px(0.0f), Py(0.75f));
    EXPECT_EQ(12, list.GetHoveredIndex());
    list.HitTest(screen, Px(0.0f), Py(0.65f));
    EXPECT_EQ(-1, list.GetHoveredIndex());
}

TEST_F(PagedListTest, ClearResetsPageSelectionAndHover)
{
    Fill(30);
    Click(0.8f, -0.8f);
    Click(0.0f, 0.75f);
    list.HitTest(screen, Px(0.0f), Py(0.65f));
    ASSERT_NE(nullptr, list.GetSelectedEntry());
    ASSERT_NE(nullptr, list.GetHoveredEntry());
    list.Clear();
    EXPECT_EQ(nullptr, list.GetSelectedEntry());
    EXPECT_EQ(nullptr, list.GetHoveredEntry());
    EXPECT_EQ(0, list.GetPage());
    EXPECT_EQ(0, list.GetEntryCount());
}

TEST_F(PagedListTest, DrawingPrintsThePageRowsAndFooter)
{
    Fill(13);
    list.OnMouseBtnDown(screen, 0, Px(0.8f), Py(-0.8f));
    list.RenderEntries(context);
    list.RenderFooter(context);
    Flush();
    EXPECT_EQ((std::vector<std::string>{"entry 12", "date", "Page 2 of 2"}), context->texts);
    EXPECT_FLOAT_EQ(1.0f, context->GetFontXScale()); // scales put back
    context->Forget();
    list.Clear();
    list.RenderFooter(context);
    Flush();
    EXPECT_EQ(std::vector<std::string>{"Page 1 of 1"}, context->texts);
}
