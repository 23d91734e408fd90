// Where the time bar draws its bars, bookmarks and end texts, and the time under a pixel column.
// Text widths come from a fake measure (6 pixels a character), never from a font.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ChronoBarGeometry.h"

using namespace chronobar;

namespace
{

// Checks the layout and mapping functions as plain calculations, without a window. A model is
// filled through its setters, LayoutChronoBar turns it into rectangles and columns, and
// TimeAtCursor goes the other way from a column to a time. Both must use the same 5 pixel insets
// and the same text widths, which the last test checks by a round trip. The expected numbers
// follow from the fixed character width and the 30 pixel height.
constexpr int kCharWidth = 6;
constexpr int kHeight = 30;

int FakeMeasure(const std::string& text)
{
    return static_cast<int>(text.size()) * kCharWidth;
}

CTxChronoBarLayout Layout(const CTxChronoBarModel& model, int width)
{
    return LayoutChronoBar(model, {0, 0, width, kHeight}, FakeMeasure);
}

TEST(ChronoBarLayout, DefaultBarCoversTheLeftHalfOfTheBarArea)
{
    CTxChronoBarModel model;
    CTxChronoBarLayout layout = Layout(model, 210);
    EXPECT_FALSE(layout.texts.drawn);
    // The area is inset by 5 pixels at the sides and 7 at top and bottom. That leaves 200 columns
    // for the range 0 to 100, so the default 50 ends at 5 + 100 = 105.
    EXPECT_EQ(layout.barArea, (CTxRect{5, 7, 205, 23}));
    ASSERT_EQ(layout.bars.size(), 1u);
    EXPECT_EQ(layout.bars[0].rect, (CTxRect{5, 7, 105, 23}));
    EXPECT_EQ(layout.bars[0].color, 0x7F0000u);
    EXPECT_TRUE(layout.bookmarkXs.empty());
    // Bookmarks use the columns of the bar area but the full height of the control.
    EXPECT_EQ(layout.bookmarkArea, (CTxRect{5, 0, 205, 30}));
}

TEST(ChronoBarLayout, BarsKeepArrayOrderAndAreNotClamped)
{
    CTxChronoBarModel model;
    model.SetPos(150.0f);
    // Choosing index 1 adds a second bar, and the setters that follow write to that one.
    model.SetActiveProgressBar(1);
    model.SetPos(25.0f);
    model.SetProgressColor(0x7F00);
    model.SetActiveProgressBar(2);
    model.SetPos(-10.0f);

    CTxChronoBarLayout layout = Layout(model, 210);
    ASSERT_EQ(layout.bars.size(), 3u);
    // 150 of 100 is 300 pixels, counted from 5. Cutting off the excess is left to whoever paints.
    EXPECT_EQ(layout.bars[0].rect.right, 305) << "above Max reaches past the area";
    EXPECT_EQ(layout.bars[1].rect.right, 55);
    EXPECT_EQ(layout.bars[1].color, 0x7F00u);
    // The bar keeps its entry in the list though it is empty, so indexes still match the model's.
    EXPECT_TRUE(layout.bars[2].rect.IsEmpty()) << "below Min draws nothing";
}

TEST(ChronoBarLayout, ShownBookmarksSitAtTheirFractionOfTheArea)
{
    CTxChronoBarModel model;
    model.SetBookmarkPos(25.0f);
    model.SetShowBookmark(true);
    model.SetActiveBookmark(1);
    model.SetBookmarkPos(90.0f); // stays hidden
    model.SetActiveBookmark(2);
    model.SetBookmarkPos(75.0f);
    model.SetShowBookmark(true);

    // 25 gives 5 + 50 and 75 gives 5 + 150. The hidden bookmark at 90 would be column 185 and is
    // left out.
    EXPECT_EQ(Layout(model, 210).bookmarkXs, (std::vector<int>{55, 155}));
}

TEST(ChronoBarLayout, DegenerateRangesAndValuesDrawWithoutFailing)
{
    CTxChronoBarModel model;
    model.SetShowBookmark(true);
    // Min is 0 as well, so a fraction of the range would divide by zero.
    model.SetMax(0.0f);
    CTxChronoBarLayout layout = Layout(model, 210);
    EXPECT_TRUE(layout.bars.empty()) << "Min equal to Max draws no bars";
    EXPECT_TRUE(layout.bookmarkXs.empty());

    model.SetMax(100.0f);
    // 12 pixels less the two insets leave 2; a width of 3 leaves less than nothing.
    EXPECT_TRUE(Layout(model, 12).bars.empty()) << "a bar area 2 pixels wide draws no bars";
    EXPECT_TRUE(Layout(model, 3).bars.empty());

    // These have no usable pixel column. Converting such a float straight to int is undefined in
    // C++, so the layout must deal with them first.
    for (float value : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        model.SetPos(value);
        model.SetBookmarkPos(value);
        layout = Layout(model, 210);
        ASSERT_EQ(layout.bars.size(), 1u);
        EXPECT_GE(layout.bars[0].rect.right, layout.bars[0].rect.left) << value;
        EXPECT_EQ(layout.bookmarkXs.size(), 1u) << value;
    }
}

// One value and unit with the text expected for them.
struct EndTextCase
{
    const char* name;
    float value;
    const char* unit;
    bool showUnits;
    const char* expected;
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// case.
void PrintTo(const EndTextCase& c, std::ostream* os)
{
    *os << c.name;
}

// The unit is appended as it stands, so percent signs in it must come out unchanged. The largest
// float needs 42 characters with sign and decimal, which a short fixed buffer would not hold.
const EndTextCase kEndTextCases[] = {
    {"ZeroSeconds", 0.0f, "s", true, "0.0s"},
    {"ZeroWithoutUnit", 0.0f, "s", false, "0.0"},
    {"DefaultMaxPercent", 100.0f, "%", true, "100.0%"},
    {"Negative", -1.5f, "s", true, "-1.5s"},
    {"UnitIsNotAFormat", 2.0f, "%s%n", true, "2.0%s%n"},
    {"Huge", -std::numeric_limits<float>::max(), "", true, "-340282346638528859811704183484516925440.0"},
};

class EndTextTest : public ::testing::TestWithParam<EndTextCase>
{};

TEST_P(EndTextTest, FormatsOneDecimalAndTheUnit)
{
    const EndTextCase& c = GetParam();
    EXPECT_EQ(FormatEndText(c.value, c.unit, c.showUnits), c.expected);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, EndTextTest, ::testing::ValuesIn(kEndTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChronoBarLayout, EndTextsNarrowTheBarWhenBothFit)
{
    CTxChronoBarModel model;
    model.SetShowMinText(true);
    model.SetShowMaxText(true);
    CTxChronoBarLayout layout = Layout(model, 210); // "0.0" 18 pixels, "100.0" 30 pixels
    ASSERT_TRUE(layout.texts.drawn);
    EXPECT_EQ(layout.texts.minText, "0.0");
    EXPECT_EQ(layout.texts.maxText, "100.0");
    // The texts take the outer 18 and 30 pixels at full height. The insets then count from the
    // texts: 18 + 5 = 23 and 180 - 5 = 175.
    EXPECT_EQ(layout.texts.minRect, (CTxRect{0, 0, 18, 30}));
    EXPECT_EQ(layout.texts.maxRect, (CTxRect{180, 0, 210, 30}));
    EXPECT_EQ(layout.barArea, (CTxRect{23, 7, 175, 23}));
    // The area is now 152 pixels wide, and half of it is 76.
    EXPECT_EQ(layout.bars[0].rect.right, 23 + 76);
}

TEST(ChronoBarLayout, TooNarrowForTheTextsKeepsTheFullBarButStillReportsTheirWidths)
{
    CTxChronoBarModel model;
    model.SetShowMinText(true);
    model.SetShowMaxText(true);
    CTxChronoBarLayout layout = Layout(model, 47); // 18 + 30 do not fit
    EXPECT_FALSE(layout.texts.drawn);
    EXPECT_EQ(layout.barArea, (CTxRect{5, 7, 42, 23}));
    // The widths are reported even though no text is drawn, since the mapping takes them as
    // arguments.
    EXPECT_EQ(layout.texts.minWidth, 18);
    EXPECT_EQ(layout.texts.maxWidth, 30);
    // The mapping subtracts them all the same: 47 - 10 - 48 leaves nothing, so the time is Min.
    EXPECT_EQ(TimeAtCursor(model, layout.bounds, 20, layout.texts.minWidth, layout.texts.maxWidth), 0.0f);
}

// A column and the time expected for it. The mapping is min + (x - 5 - minTextWidth) / (width - 10
// - both text widths) * (max - min).
struct MappingCase
{
    const char* name;
    int width;
    float min;
    float max;
    int minTextWidth;
    int maxTextWidth;
    int x;
    float expected;
};

void PrintTo(const MappingCase& c, std::ostream* os)
{
    *os << c.name;
}

// Columns beside the area are not clamped: x 0 is -5 / 200 of the range, so -2.5. A reversed range
// works the same way: x 55 is a quarter of the way from 4 to 2, so 3.5. With texts of 18 and 30, x
// 99 is 76 of 152 pixels, so 50. When no width is left the result is Min.
const MappingCase kMappingCases[] = {
    {"Middle", 210, 0, 100, 0, 0, 105, 50.0f},
    {"LeftEdgeOfBarArea", 210, 0, 100, 0, 0, 5, 0.0f},
    {"RightEdgeOfBarArea", 210, 0, 100, 0, 0, 205, 100.0f},
    {"LeftOfTheAreaIsBelowMin", 210, 0, 100, 0, 0, 0, -2.5f},
    {"RightOfTheAreaIsAboveMax", 210, 0, 100, 0, 0, 215, 105.0f},
    {"OffsetRange", 210, 2, 4, 0, 0, 105, 3.0f},
    {"ReversedRange", 210, 4, 2, 0, 0, 55, 3.5f},
    {"TextsSubtracted", 210, 0, 100, 18, 30, 99, 50.0f},
    {"MinEqualsMax", 210, 7, 7, 0, 0, 105, 7.0f},
    {"TextsFillTheArea", 210, 0, 100, 100, 100, 105, 0.0f},
    {"TextsWiderThanTheArea", 210, 1, 100, 150, 150, 105, 1.0f},
    {"NarrowerThanTheInsets", 6, 0, 100, 0, 0, 3, 0.0f},
};

class MappingTest : public ::testing::TestWithParam<MappingCase>
{};

TEST_P(MappingTest, MapsTheColumnIntoTheRange)
{
    const MappingCase& c = GetParam();
    CTxChronoBarModel model;
    model.SetMin(c.min);
    model.SetMax(c.max);
    float t = TimeAtCursor(model, {0, 0, c.width, kHeight}, c.x, c.minTextWidth, c.maxTextWidth);
    EXPECT_FLOAT_EQ(t, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Columns, MappingTest, ::testing::ValuesIn(kMappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the bar draws and what the mapping reads back agree, texts or not, for odd widths too.
TEST(ChronoBarLayout, TheBarEndMapsBackToItsValue)
{
    CTxChronoBarModel model;
    model.SetPos(37.0f);
    for (bool texts : {false, true})
    {
        model.SetShowMinText(texts);
        model.SetShowMaxText(texts);
        for (int width : {97, 210, 333, 1001})
        {
            CTxChronoBarLayout layout = Layout(model, width);
            // The widths must come from the same layout, or the two directions would use different
            // areas.
            float t = TimeAtCursor(model, layout.bounds, layout.bars[0].rect.right, layout.texts.minWidth,
                                   layout.texts.maxWidth);
            // The bar's end lies on a whole pixel, so the value read back may be off by up to one
            // pixel's worth of time. At width 97 without texts that is 100 / 87, about 1.15.
            float pixel = 100.0f / static_cast<float>(layout.barArea.Width());
            EXPECT_NEAR(t, 37.0f, pixel) << width << (texts ? " with texts" : "");
        }
    }
}

} // namespace
