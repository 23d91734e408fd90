// Where the time bar draws what, and which time lies under a pixel column. Everything is in
// the control's client pixels; text widths come from the caller, who measures them in the
// control's font, so nothing here knows a toolkit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CTxChronoBarModel.h"

namespace chronobar
{

// A rectangle whose right and bottom edges lie just outside it.
struct CTxRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Moves the left and right edges dx inwards and the top and bottom dy inwards.
    CTxRect Deflated(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
    bool operator==(const CTxRect&) const = default;
};

// Pixels of one line of text in the control's font.
using TxTextMeasure = std::function<int(const std::string&)>;

// Insets from the outside of the bar's frame to its bar area: the frame sits 2 pixels in from
// the sides and 4 from the top and bottom, it is 1 pixel thick and the face leaves 2 more.
inline constexpr int kFrameInsetX = 2;
inline constexpr int kFrameInsetY = 4;
inline constexpr int kFaceInset = 1;
inline constexpr int kBarInset = 2;
inline constexpr int kBarAreaInsetX = kFrameInsetX + kFaceInset + kBarInset;
inline constexpr int kBarAreaInsetY = kFrameInsetY + kFaceInset + kBarInset;
// Bookmarks reach this far above and below the bar area; their triangles are this deep and
// half as wide on each side of the mark.
inline constexpr int kBookmarkOverhang = 7;
inline constexpr int kBookmarkTipDepth = 3;
inline constexpr int kBookmarkHalfWidth = 2;
// Bars are filled only while the bar area is wider than this.
inline constexpr int kMinBarAreaWidth = 2;

// "%.01f%s" with the unit when the units are shown, "%.01f" without.
std::string FormatEndText(float value, const std::string& unit, bool showUnits);

struct CTxEndTexts
{
    std::string minText; // empty while ShowMinText is clear
    std::string maxText; // empty while ShowMaxText is clear
    CTxRect minRect;     // at the left edge; 1 pixel wide while hidden
    CTxRect maxRect;     // at the right edge; 1 pixel wide while hidden
    int minWidth = 0;    // measured widths, 0 while hidden; the time mapping subtracts them
    int maxWidth = 0;
    bool drawn = false; // false when the control is narrower than both rectangles together
    CTxRect rest;       // what is left for the bar: bounds less the rectangles when drawn
};

struct CTxBarFill
{
    CTxRect rect; // empty for a value at or below Min
    TxColorRef color = 0;
};

struct CTxChronoBarLayout
{
    CTxRect bounds;
    CTxEndTexts texts;
    CTxRect frame;                // black on the top and left edges, window colour on the others
    CTxRect face;                 // filled with the face colour
    CTxRect barArea;              // the bars' full extent
    CTxRect bookmarkArea;         // the bar area reaching kBookmarkOverhang above and below
    std::vector<CTxBarFill> bars; // in array order, later over earlier
    std::vector<int> bookmarkXs;  // the shown bookmarks, in array order
};

// The end texts and the rectangle they leave; with neither text shown both widths are 0 and the
// rectangle is the bounds.
CTxEndTexts LayoutEndTexts(const CTxChronoBarModel& model, const CTxRect& bounds, const TxTextMeasure& measure);

// Everything one paint draws. Bars reach from the bar area's left edge by
// (value - Min) / (Max - Min) of its width, unclamped above (the bitmap clips); with Min equal to
// Max there are no bars and no bookmarks.
CTxChronoBarLayout LayoutChronoBar(const CTxChronoBarModel& model, const CTxRect& bounds, const TxTextMeasure& measure);

// The time at pixel column x of a control whose client rectangle is client, given the end-text
// widths of its last paint. Not clamped to [Min, Max]. Min equal to Max, or texts that leave
// the bar no width, give Min.
float TimeAtCursor(const CTxChronoBarModel& model, const CTxRect& client, int x, int minTextWidth, int maxTextWidth);

} // namespace chronobar
