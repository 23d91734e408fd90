/*
 * Holds the browser sheet's window-free logic: control placement, the thumbnail scale and the
 * filter box's cue text. Focus and blur switch a shared cue flag, which decides whether text
 * changes count as a filter and which colours the box gets.
 */
#include "CBrowserSheetModel.h"

#include <algorithm>

namespace editor
{
namespace
{
// The stop and filter gaps are running totals from the left edge: if s were 20, play would start
// at 25, stop at 50 and the filter at 76.
constexpr int kSoundButtonGap = 5;
constexpr int kSoundStopGap = 10;
constexpr int kSoundFilterGap = 16;
} // namespace

BrowserLayout CBrowserSheetModel::Layout(int width, int height, bool withSoundButtons)
{
    const int c = kScrollColumn;
    const int p = kSpinHeight;
    const int s = kBottomStrip;
    BrowserLayout layout;
    layout.thumbnails = {0, 0, std::max(width - c, 0), std::max(height - s, 0)};
    layout.managerButton = {0, height - s, s, s};
    layout.filter = {s + 1, height - s + 1, width - c - s - 2, s - 2};
    layout.scrollBar = {width - c, 0, c, height - p};
    layout.spin = {width - c, height - p, c, p};
    if (withSoundButtons)
    {
        layout.playButton = {s + kSoundButtonGap, height - s, s, s};
        layout.stopButton = {2 * s + kSoundStopGap, height - s, s, s};
        // The width makes up for the later start, so the right edge stays at width - c - 1, as
        // without sound buttons.
        layout.filter = {3 * s + kSoundFilterGap, height - s + 1, width - c - 3 * s - kSoundFilterGap - 1, s - 2};
    }
    return layout;
}

int CBrowserSheetModel::Spin(int delta)
{
    // Only the sign of delta counts: a positive one lowers the scale by one step, however large it
    // is.
    if (delta > 0)
        m_nScale = std::max(m_nScale - 1, kMinScale);
    else if (delta < 0)
        m_nScale = std::min(m_nScale + 1, kMaxScale);
    return m_nScale;
}

std::string CBrowserSheetModel::OnFilterFocus()
{
    m_bCue = false;
    return "";
}

std::string CBrowserSheetModel::OnFilterBlur(const std::string& text)
{
    if (!m_bCue && text.empty())
        m_bCue = true;
    return m_bCue ? kCueText : text;
}

bool CBrowserSheetModel::FilterTextChanged(const std::string& text, std::string& filter) const
{
    // While the cue is showing, filter is left untouched, so the cue text is never used as a
    // filter.
    if (m_bCue)
        return false;
    filter = text;
    return true;
}

CBrowserSheetModel::FieldColours CBrowserSheetModel::GetFieldColours(bool filters, bool gridEmpty) const
{
    FieldColours colours;
    if (m_bCue)
    {
        colours.custom = true;
        colours.text = kCueTextColour;
    }
    else if (filters && gridEmpty)
    {
        colours.custom = true;
        colours.text = kNoMatchText;
        colours.background = true;
        colours.back = kNoMatchBackground;
    }
    return colours;
}

} // namespace editor
