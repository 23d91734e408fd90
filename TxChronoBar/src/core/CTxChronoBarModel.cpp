/*
 * Stores the time bar's properties and calls the redraw handler after each property change.
 * Position, colour and bookmark properties act on the active element, so the caller selects an
 * index first, and selecting one grows the array until that element exists. Selecting alone
 * neither marks the model modified nor redraws. A negative index is accepted and leaves nothing
 * active, after which the per-element properties throw std::out_of_range.
 */
#include "CTxChronoBarModel.h"

#include <stdexcept>

namespace
{

// Grows the array so that index addresses an element; negative indexes leave it alone.
template <typename T>
void GrowToIndex(std::vector<T>& items, std::int32_t index, const char* what)
{
    // Checked before the resize, so one oversized index cannot make the array allocate without
    // bound.
    if (index > CTxChronoBarModel::kMaxActiveIndex)
        throw std::out_of_range(std::string(what) + " index too large");
    // The array only grows. Selecting index 3 with one element present makes four, and the ones
    // skipped over exist too, with default values.
    if (index >= 0 && static_cast<std::size_t>(index) >= items.size())
        items.resize(static_cast<std::size_t>(index) + 1);
}

// The negative test comes first because the cast would turn -1 into a huge index.
template <typename T>
T& ItemAt(std::vector<T>& items, std::int32_t index, const char* what)
{
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        throw std::out_of_range(std::string("no active ") + what);
    return items[static_cast<std::size_t>(index)];
}

} // namespace

// Element 0 of both arrays exists from the start: one bar with the default position and colour,
// and one hidden bookmark at 0.
CTxChronoBarModel::CTxChronoBarModel() : m_bars{{kDefaultPos, kDefaultProgressColor}}, m_bookmarks{{0.0f, false}} {}

void CTxChronoBarModel::Changed()
{
    // Set before the callback, so the handler already sees the model as modified. Setting an equal
    // value counts as a change too.
    m_modified = true;
    if (m_redraw)
        m_redraw();
}

CTxProgressBar& CTxChronoBarModel::ActiveBar()
{
    return ItemAt(m_bars, m_activeProgressBar, "progress bar");
}

const CTxProgressBar& CTxChronoBarModel::ActiveBar() const
{
    // Reuses the range check of the non-const overload; nothing is written, and the result is
    // const again on return.
    return const_cast<CTxChronoBarModel*>(this)->ActiveBar();
}

CTxBookmark& CTxChronoBarModel::ActiveMark()
{
    return ItemAt(m_bookmarks, m_activeBookmark, "bookmark");
}

const CTxBookmark& CTxChronoBarModel::ActiveMark() const
{
    return const_cast<CTxChronoBarModel*>(this)->ActiveMark();
}

void CTxChronoBarModel::SetMin(float min)
{
    // Not compared with Max, so the two can be set in either order. While they are equal, the
    // geometry lays out no bars or bookmarks.
    m_min = min;
    Changed();
}

void CTxChronoBarModel::SetMax(float max)
{
    m_max = max;
    Changed();
}

float CTxChronoBarModel::GetPos() const
{
    return ActiveBar().value;
}

void CTxChronoBarModel::SetPos(float pos)
{
    // Throws when no bar is active, before Changed runs, so a failed call neither marks the model
    // nor redraws.
    ActiveBar().value = pos;
    Changed();
}

TxColorRef CTxChronoBarModel::GetProgressColor() const
{
    return ActiveBar().color;
}

void CTxChronoBarModel::SetProgressColor(TxColorRef color)
{
    ActiveBar().color = color;
    Changed();
}

void CTxChronoBarModel::SetShowMinText(bool show)
{
    m_showMinText = show;
    Changed();
}

void CTxChronoBarModel::SetShowMaxText(bool show)
{
    m_showMaxText = show;
    Changed();
}

void CTxChronoBarModel::SetUnit(std::string unit)
{
    m_unit = std::move(unit);
    Changed();
}

void CTxChronoBarModel::SetShowUnits(bool show)
{
    m_showUnits = show;
    Changed();
}

void CTxChronoBarModel::SetActiveProgressBar(std::int32_t index)
{
    // Grows first: if the index is refused, the exception leaves the previous active index in
    // place.
    GrowToIndex(m_bars, index, "progress bar");
    m_activeProgressBar = index;
}

void CTxChronoBarModel::SetActiveBookmark(std::int32_t index)
{
    GrowToIndex(m_bookmarks, index, "bookmark");
    m_activeBookmark = index;
}

float CTxChronoBarModel::GetBookmarkPos() const
{
    return ActiveMark().position;
}

void CTxChronoBarModel::SetBookmarkPos(float pos)
{
    ActiveMark().position = pos;
    Changed();
}

bool CTxChronoBarModel::GetShowBookmark() const
{
    return ActiveMark().shown;
}

void CTxChronoBarModel::SetShowBookmark(bool show)
{
    ActiveMark().shown = show;
    Changed();
}

void CTxChronoBarModel::SetEnableTimewarp(bool enable)
{
    m_enableTimewarp = enable;
    Changed();
}

void CTxChronoBarModel::SetTimewarpMin(float min)
{
    m_timewarpMin = min;
    Changed();
}

void CTxChronoBarModel::SetTimewarpMax(float max)
{
    m_timewarpMax = max;
    Changed();
}
