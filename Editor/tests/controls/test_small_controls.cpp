// The small controls' rules: spin halves, hyperlink text area, click and ellipsis, tooltip wrap
// and hiding. Text is measured at 8 pixels a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CTxSmallControls.h"

using namespace editor;

namespace
{
// Tests the parts of the small controls that work on plain numbers, strings and addresses and so
// need no window. FitWithEllipsis and WrapText take the measuring function as a parameter; passing
// Measure in place of a real font makes each expected cut a matter of simple arithmetic.
constexpr int kCharWidth = 8;
int Measure(const std::string& text)
{
    return static_cast<int>(text.size()) * kCharWidth;
}
} // namespace

TEST(SmallControls, SpinHalves)
{
    struct Case
    {
        int y, height;
        ESpinHalf half;
    };
    // An odd height is halved downwards: 21 / 2 = 10, so y = 10 is already in the lower half and y
    // = 9 still in the upper.
    const Case cases[] = {{0, 20, ESpinHalf::Upper},  {9, 20, ESpinHalf::Upper},  {10, 20, ESpinHalf::Lower},
                          {19, 20, ESpinHalf::Lower}, {10, 21, ESpinHalf::Lower}, {9, 21, ESpinHalf::Upper}};
    for (const Case& c : cases)
        EXPECT_EQ(c.half, SpinHalfAt(c.y, c.height)) << c.y << " of " << c.height;
}

TEST(SmallControls, HyperlinkClickAndTextArea)
{
    const TxLinkCommand command = HyperlinkClick(1234);
    EXPECT_EQ(1234, command.id);
    EXPECT_EQ(0, command.secondParameter);
    EXPECT_EQ(36, HyperlinkTextLeft(true));
    EXPECT_EQ(0, HyperlinkTextLeft(false));

    struct Case
    {
        const char* text;
        int width;
        const char* drawn;
    };
    // The 12 characters need 96 pixels. At 95 only 11 fit, which leaves 8 letters and three dots.
    // At 16 pixels there is room for two characters, so the dots themselves are cut, and at 0
    // nothing is drawn.
    const Case cases[] = {
        {"Recent level", 96, "Recent level"}, // fits exactly
        {"Recent level", 95, "Recent l..."},
        {"Recent level", 200 - 36, "Recent level"},
        {"abc", 16, ".."},
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.drawn, FitWithEllipsis(c.text, c.width, Measure)) << c.text << " in " << c.width;
}

TEST(SmallControls, TooltipTextWrapsAt400PixelsAndGrowsInLines)
{
    // 50 characters fit a line of 400 pixels.
    const std::string word(10, 'w');
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += (i ? " " : "") + word;
    const std::vector<std::string> lines = WrapText(text, kToolTipWrapWidth, Measure);
    // A fifth word would make 54 characters, or 432 pixels, so the line breaks before it.
    ASSERT_EQ(3u, lines.size()); // 4 words (43 characters) a line
    EXPECT_EQ(4 * 10 + 3, static_cast<int>(lines[0].size()));
    for (const std::string& line : lines)
        EXPECT_LE(Measure(line), kToolTipWrapWidth) << line;

    EXPECT_EQ((std::vector<std::string>{"short"}), WrapText("short", kToolTipWrapWidth, Measure));
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), WrapText("one\ntwo", kToolTipWrapWidth, Measure));
    // A word without spaces is cut at the line width, 120 = 50 + 50 + 20.
    const std::vector<std::string> longWord = WrapText(std::string(120, 'x'), kToolTipWrapWidth, Measure);
    EXPECT_EQ((std::vector<std::string>{std::string(50, 'x'), std::string(50, 'x'), std::string(20, 'x')}), longWord);
}

TEST(SmallControls, TooltipStaysOverItsControlAndHidesOverTheNext)
{
    // Only the two addresses matter; the tooltip tells controls apart by pointer.
    int first = 0, second = 0;
    CTxToolTipState tip;
    EXPECT_FALSE(tip.IsVisible());
    tip.Show(&first, "Place a domino");
    EXPECT_TRUE(tip.OnCursorOver(&first));
    EXPECT_TRUE(tip.IsVisible());
    EXPECT_EQ("Place a domino", tip.GetText());
    EXPECT_FALSE(tip.OnCursorOver(&second));
    EXPECT_FALSE(tip.IsVisible());
    EXPECT_FALSE(tip.OnCursorOver(&first)); // it does not come back by itself
}
