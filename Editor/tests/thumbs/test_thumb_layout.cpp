// The thumbnail window's layout: scale limits and sizes, rows and categories at scale 4, the label
// band, the empty window's header and the scroll range of a short content, read from what the
// window drew into the recording context.
#include "CTxMaterialThumbRenderWnd.h"
#include "thumbs_fixture.h"

using namespace thumbtest;

namespace
{

// Lays out the thumbnail window without a screen and checks the resulting rectangles, draw lists
// and scroll values. A test adds materials to the template set, opens a category, sets scale and
// size, and then reloads or paints before it reads anything back. Rectangles are in content
// coordinates, while the captured drawing is in window coordinates, so the two agree directly only
// while the scroll position is 0.
class Layout : public ThumbTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines below use the parent, host and context it
        // holds.
        ThumbTest::SetUp();
        pack = AddTemplateSet("Library");
        window = std::make_unique<CTxMaterialThumbRenderWnd>(parent, host, true);
        window->CreateDeviceObjects(*context);
    }

    void TearDown() override
    {
        // The window was built on the fixture's parent and host, so it goes before the base class
        // clears up.
        window.reset();
        ThumbTest::TearDown();
    }

    // The flat picture quads (fans) of the frame, in drawing order.
    std::vector<DrawnList> Pictures() const
    {
        // The lists are copied, so a result stays usable after the next paint.
        std::vector<DrawnList> out;
        for (const DrawnList& drawn : capture->lists)
            if (drawn.meshType == ZEL_MESH_TRIANGLE_FAN || drawn.meshType == ZEL_MESH_TRIANGLES)
                out.push_back(drawn);
        return out;
    }

    // Not owned here: the pointer is only used to add materials and is not deleted by this class.
    CTxMachineTemplateSet* pack = nullptr;
    std::unique_ptr<CTxMaterialThumbRenderWnd> window;
};

TEST_F(Layout, ScaleIsClampedAndSetsTheTileSizeAndGaps)
{
    struct Case
    {
        int asked, scale, width, height, gapX, gapY;
    };
    // The tile is 20 by 25 times the scale, and the gaps are 5 + 3 * scale across and 5 + 2 *
    // scale down. Scale 4 gives 80 by 100 with gaps of 17 and 13. Requests below 1 or above 10 end
    // at the nearest limit.
    const Case cases[] = {
        {0, 1, 20, 25, 8, 7}, {-5, 1, 20, 25, 8, 7}, {4, 4, 80, 100, 17, 13}, {11, 10, 200, 250, 35, 25}};
    for (const Case& c : cases)
    {
        window->SetThumbnailScale(c.asked);
        EXPECT_EQ(window->GetThumbnailScale(), c.scale) << c.asked;
        EXPECT_EQ(window->GetThumbWidth(), c.width) << c.asked;
        EXPECT_EQ(window->GetThumbHeight(), c.height) << c.asked;
        EXPECT_EQ(window->GetGapX(), c.gapX) << c.asked;
        EXPECT_EQ(window->GetGapY(), c.gapY) << c.asked;
    }
}

TEST_F(Layout, RowsHoldWhatFitsAndCategoriesStackUnderTheirHeaders)
{
    for (std::uint8_t i = 0; i < 4; ++i)
        AddMaterial(*pack, ("M" + std::to_string(i)).c_str(), "Stone", i);
    Open(EThumbKind::Material, "Stone");
    window->SetThumbnailScale(4);
    window->OnSize(300, 1000);
    window->Reload();

    ASSERT_EQ(CategoryNames(*window), (std::vector<std::string>{"", "Stone"}));
    // Index 0 is the unnamed group, which is listed even though the materials all went to Stone.
    const CTxRenderCategory* stone = window->GetCategoryList()[1];
    ASSERT_EQ(stone->GetThumbnails().size(), 4u);
    // The empty group's header ends at 50; the next category starts one gap below its gap.
    EXPECT_EQ(stone->top, 10 + 40 + 10 + 13);
    const auto& thumbs = stone->GetThumbnails();
    // Columns advance by 80 + 17 = 97: 17, 114, 211. A fourth would start at 308, outside the 300
    // wide window, so it wraps to the next row.
    EXPECT_EQ(thumbs[0]->rect.left, 17);
    EXPECT_EQ(thumbs[1]->rect.left, 114);
    EXPECT_EQ(thumbs[2]->rect.left, 211);
    EXPECT_EQ(thumbs[3]->rect.left, 17);
    EXPECT_EQ(thumbs[0]->rect.top, stone->headerBottom + 10);
    // One tile and one gap: 100 + 13.
    EXPECT_EQ(thumbs[3]->rect.top - thumbs[0]->rect.top, 113);
    EXPECT_EQ(thumbs[0]->rect.right - thumbs[0]->rect.left, 80);
    EXPECT_EQ(stone->bottom, thumbs[3]->rect.bottom);
    // Every thumbnail was announced to the parent, which tagged it.
    EXPECT_NE(thumbs[0]->GetOwnerTag(), thumbs[1]->GetOwnerTag());
}

TEST_F(Layout, LabelsTakeTheLowestEighteenPixelsFromScaleThreeOnly)
{
    AddMaterial(*pack, "Granite", "Stone", 1);
    Open(EThumbKind::Material, "Stone");
    window->OnSize(300, 600);
    // The two scales on either side of the point where labels begin.
    for (const int scale : {2, 3})
    {
        window->SetThumbnailScale(scale);
        Paint(*window);
        const CTxRenderThumbnail* granite = window->GetFirstThumbnail();
        ASSERT_NE(granite, nullptr);
        const std::vector<DrawnList> pictures = Pictures();
        ASSERT_FALSE(pictures.empty()) << scale;
        // At scale 3 a tile is 75 high, so its picture covers the upper 57 pixels; at scale 2 it
        // fills all 50.
        const int band = scale >= 3 ? 18 : 0;
        EXPECT_FLOAT_EQ(pictures[0].maxY, float(granite->rect.bottom - band)) << scale;
        EXPECT_FLOAT_EQ(pictures[0].minY, float(granite->rect.top)) << scale;
        const std::vector<std::string> texts = capture->Texts();
        const bool labelled = std::find(texts.begin(), texts.end(), "Granite") != texts.end();
        EXPECT_EQ(labelled, scale >= 3) << scale;
    }
}

TEST_F(Layout, AnEmptyWindowShowsTheUncategorizedHeaderAndDoesNotScroll)
{
    window->OnSize(300, 600);
    Paint(*window);
    EXPECT_TRUE(window->IsEmpty());
    EXPECT_EQ(capture->Texts(), (std::vector<std::string>{"(Uncategorized)"}));
    // Content: margin, header, gap below it.
    EXPECT_EQ(window->GetContentHeight(), 10 + 40 + 10);
    EXPECT_EQ(window->GetScrollPosition(), 0);
    // The page equals the content height of 60, not the window height of 600, which leaves no
    // scroll range.
    EXPECT_EQ(window->GetScrollPage(), window->GetContentHeight());

    window->HandleVScroll(EThumbScroll::PageDown, 0);
    window->HandleVScroll(EThumbScroll::Bottom, 0);
    EXPECT_EQ(window->GetScrollPosition(), 0) << "a short content never scrolls";
}

TEST_F(Layout, ScrollingIsClampedToTheContentLessOnePage)
{
    // With three tiles in a row, thirty materials make ten rows: 10 * 100 + 9 * 13 = 1117 pixels,
    // well over two pages of 400, so the page steps below do not run into a limit by accident.
    for (std::uint8_t i = 0; i < 30; ++i)
        AddMaterial(*pack, ("M" + std::to_string(i)).c_str(), "Stone", i);
    Open(EThumbKind::Material, "Stone");
    window->SetThumbnailScale(4);
    window->OnSize(300, 400);
    window->Reload();
    const int last = window->GetScrollMax() - window->GetScrollPage();
    ASSERT_GT(last, 0);
    EXPECT_EQ(window->GetScrollPage(), 400);

    struct Step
    {
        EThumbScroll code;
        int position;
        int expected;
    };
    // Each step starts where the one before ended: 0, 1, 401, 400, then the end. Only ThumbTrack
    // uses the given position, and 100000 is cut to the last valid one. The second LineUp checks
    // that the position does not fall below 0.
    const Step steps[] = {{EThumbScroll::LineDown, 0, 1},        {EThumbScroll::PageDown, 0, 401},
                          {EThumbScroll::LineUp, 0, 400},        {EThumbScroll::ThumbTrack, 100000, last},
                          {EThumbScroll::PageUp, 0, last - 400}, {EThumbScroll::Top, 0, 0},
                          {EThumbScroll::LineUp, 0, 0},          {EThumbScroll::Bottom, 0, last}};
    for (const Step& step : steps)
    {
        window->HandleVScroll(step.code, step.position);
        EXPECT_EQ(window->GetScrollPosition(), step.expected) << int(step.code);
    }
    // The view is at the end and the position passed is 0, so acting on this code as a tracking
    // message would show as a jump to the top.
    window->HandleVScroll(static_cast<EThumbScroll>(8), 0);
    EXPECT_EQ(window->GetScrollPosition(), last) << "unknown codes are ignored";

    // Only what lies in the page is drawn: the last rows, not the first.
    Paint(*window);
    const CTxRenderThumbnail* first = window->GetFirstThumbnail();
    for (const DrawnList& picture : Pictures())
        EXPECT_GE(picture.maxY, 0.0f);
    // Subtracting the scroll position turns the content coordinate into a window one; a negative
    // bottom edge means the first tile lies wholly above the view.
    EXPECT_LT(first->rect.bottom - window->GetScrollPosition(), 0);
}

} // namespace
