/*
 * Computes what a paint draws and maps a pixel column back to a time. LayoutChronoBar takes the
 * end texts off both sides, insets the rest into frame, face and bar area, and turns values into
 * columns through Fraction and PixelOffset. TimeAtCursor goes the other way with the same insets
 * and the text widths its caller kept. No state is held between calls, and equal Min and Max are
 * caught before any division.
 */
#include "ChronoBarGeometry.h"

#include <cmath>
#include <cstdio>

namespace chronobar
{

namespace
{

// Fractions far outside [0, 1] still give pixel offsets that fit an int: the bitmap clips
// anything beyond the control long before this.
constexpr double kMaxPixelOffset = 1 << 24;

// (int)(fraction × width) as the drawing uses it, without overflowing for huge or broken values.
int PixelOffset(double fraction, int width)
{
    double offset = fraction * width;
    // Tested first because NaN passes both comparisons below unchanged, and converting it to int
    // is undefined.
    if (std::isnan(offset))
        return 0;
    if (offset > kMaxPixelOffset)
        offset = kMaxPixelOffset;
    if (offset < -kMaxPixelOffset)
        offset = -kMaxPixelOffset;
    return static_cast<int>(offset);
}

// Callers rule out Min equal to Max. Widening to double before subtracting avoids float overflow
// and rounding; 15 between 10 and 20 gives 0.5.
double Fraction(const CTxChronoBarModel& model, float value)
{
    return (static_cast<double>(value) - model.GetMin()) / (static_cast<double>(model.GetMax()) - model.GetMin());
}

std::vector<CTxBarFill> LayoutBars(const CTxChronoBarModel& model, const CTxRect& area)
{
    std::vector<CTxBarFill> bars;
    if (area.Width() <= kMinBarAreaWidth || model.GetMin() == model.GetMax())
        return bars;
    for (const CTxProgressBar& bar : model.GetProgressBars())
    {
        CTxRect rect = area;
        rect.right = area.left + PixelOffset(Fraction(model, bar.value), area.Width());
        // A value below Min gives a negative offset, which becomes an empty rectangle here. It
        // stays in the list, so the fills match the model's bars index by index.
        if (rect.right < rect.left)
            rect.right = rect.left;
        bars.push_back({rect, bar.color});
    }
    return bars;
}

std::vector<int> LayoutBookmarks(const CTxChronoBarModel& model, const CTxRect& area)
{
    std::vector<int> xs;
    if (model.GetMin() == model.GetMax())
        return xs;
    for (const CTxBookmark& mark : model.GetBookmarks())
    {
        // Hidden marks are left out, so positions in the result do not match bookmark indexes.
        // Columns are not held to the area: a mark below Min lands left of it.
        if (mark.shown)
            xs.push_back(area.left + PixelOffset(Fraction(model, mark.position), area.Width()));
    }
    return xs;
}

} // namespace

std::string FormatEndText(float value, const std::string& unit, bool showUnits)
{
    // A float's integral digits are at most 39; the unit follows separately.
    char number[64];
    // At worst a sign, 39 digits, the point, one decimal and the terminator take 43 of the 64
    // bytes.
    std::snprintf(number, sizeof number, "%.01f", static_cast<double>(value));
    return showUnits ? number + unit : std::string(number);
}

CTxEndTexts LayoutEndTexts(const CTxChronoBarModel& model, const CTxRect& bounds, const TxTextMeasure& measure)
{
    CTxEndTexts texts;
    texts.rest = bounds;
    texts.minRect = {0, 0, 1, 1};
    texts.maxRect = {0, 0, 1, 1};
    if (model.GetShowMinText())
    {
        texts.minText = FormatEndText(model.GetMin(), model.GetUnit(), model.GetShowUnits());
        texts.minWidth = measure(texts.minText);
        texts.minRect = {0, 0, texts.minWidth, bounds.bottom};
    }
    if (model.GetShowMaxText())
    {
        texts.maxText = FormatEndText(model.GetMax(), model.GetUnit(), model.GetShowUnits());
        texts.maxWidth = measure(texts.maxText);
        texts.maxRect = {0, 0, texts.maxWidth, bounds.bottom};
    }
    // The rectangle was built at the left edge, so only its width counts here; it is then moved to
    // the right. A 30-pixel text in bounds 230 wide ends up at 200 to 230.
    int maxRectWidth = texts.maxRect.Width();
    texts.maxRect.right = bounds.Width();
    texts.maxRect.left = texts.maxRect.right - maxRectWidth;

    // When the texts do not fit, rest keeps the full bounds set above. With 30 pixels on each side
    // of 230, the bar gets 30 to 200.
    if (bounds.Width() >= texts.minRect.Width() + texts.maxRect.Width())
    {
        texts.drawn = true;
        texts.rest.left = bounds.left + texts.minRect.Width();
        texts.rest.right = bounds.right - texts.maxRect.Width();
    }
    return texts;
}

CTxChronoBarLayout LayoutChronoBar(const CTxChronoBarModel& model, const CTxRect& bounds, const TxTextMeasure& measure)
{
    CTxChronoBarLayout layout;
    layout.bounds = bounds;
    layout.texts.rest = bounds;
    // Skipped when both texts are hidden, because LayoutEndTexts would still take its one-pixel
    // placeholders off each side.
    if (model.GetShowMinText() || model.GetShowMaxText())
        layout.texts = LayoutEndTexts(model, bounds, measure);
    // For bounds of 230 by 30 without texts, the frame is 2 to 228 by 4 to 26, the face 3 to 227
    // by 5 to 25 and the bar area 5 to 225 by 7 to 23.
    layout.frame = layout.texts.rest.Deflated(kFrameInsetX, kFrameInsetY);
    layout.face = layout.frame.Deflated(kFaceInset, kFaceInset);
    layout.barArea = layout.face.Deflated(kBarInset, kBarInset);
    // A negative inset enlarges the rectangle: rows 7 to 23 become 0 to 30, while the columns stay
    // those of the bars.
    layout.bookmarkArea = layout.barArea.Deflated(0, -kBookmarkOverhang);
    layout.bars = LayoutBars(model, layout.barArea);
    layout.bookmarkXs = LayoutBookmarks(model, layout.bookmarkArea);
    return layout;
}

float TimeAtCursor(const CTxChronoBarModel& model, const CTxRect& client, int x, int minTextWidth, int maxTextWidth)
{
    CTxRect inner = client.Deflated(kBarAreaInsetX, kBarAreaInsetY);
    // A client width of 230 with two 30-pixel texts gives start 35 and width 160. Column 115 is
    // then halfway, which is time 5 for Min 0 and Max 10.
    int start = inner.left + minTextWidth;
    int width = (inner.right - maxTextWidth) - start;
    float min = model.GetMin();
    float max = model.GetMax();
    if (min == max || width <= 0)
        return min;
    return min + (static_cast<float>(x - start) / static_cast<float>(width)) * (max - min);
}

} // namespace chronobar
