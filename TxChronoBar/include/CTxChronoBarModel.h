// The time bar's state: its progress bars, bookmarks, range, end-text settings and time-warp
// window, with the property rules the editor relies on. Free of any window toolkit; the control
// (CTxChronoBarCtrl) draws it and asks it to repaint through the redraw handler.
//
// Single-threaded: every call comes from the thread that owns the control.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Colours are stored with red in the low byte: 0x00BBGGRR.
using TxColorRef = std::uint32_t;

struct CTxProgressBar
{
    float value = 0.0f;
    TxColorRef color = 0;
};

struct CTxBookmark
{
    float position = 0.0f;
    bool shown = false;
};

// The properties and the dispatch ids the editor has always addressed them by; kept for
// reference, the C++ interface is the getter and setter of the same name.
struct CTxChronoBarProperty
{
    int dispid;
    const char* name;
};
inline constexpr CTxChronoBarProperty kChronoBarProperties[] = {
    {1, "Min"},
    {2, "Max"},
    {3, "Pos"},
    {4, "ProgressColor"},
    {5, "ShowMinText"},
    {6, "ShowMaxText"},
    {7, "Unit"},
    {8, "ShowUnits"},
    {9, "ActiveProgressBar"},
    {10, "ActiveBookmark"},
    {11, "BookmarkPos"},
    {12, "ShowBookmark"},
    {13, "EnableTimewarp"},
    {14, "TimewarpMin"},
    {15, "TimewarpMax"},
};

class CTxChronoBarModel
{
public:
    // One dark-blue bar at 50.0, one hidden bookmark at 0.0, range 0 to 100, unit "%".
    static constexpr float kDefaultPos = 50.0f;
    static constexpr TxColorRef kDefaultProgressColor = 0x7F0000;
    static constexpr float kDefaultMin = 0.0f;
    static constexpr float kDefaultMax = 100.0f;
    static constexpr const char* kDefaultUnit = "%";
    // The active indexes may grow the arrays up to this index; a larger one is refused rather
    // than allocating gigabytes of bars nobody draws.
    static constexpr std::int32_t kMaxActiveIndex = 65535;

    CTxChronoBarModel();

    // Called by every setter except the two active indexes, after the change; the control
    // repaints there.
    void SetRedrawHandler(std::function<void()> handler) { m_redraw = std::move(handler); }
    // Set by the same setters; nothing clears it but ClearModified.
    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }

    float GetMin() const { return m_min; }
    void SetMin(float min);
    float GetMax() const { return m_max; }
    void SetMax(float max);

    // The active progress bar's value and colour. Throw std::out_of_range while the active
    // index is negative or past the bars.
    float GetPos() const;
    void SetPos(float pos);
    TxColorRef GetProgressColor() const;
    void SetProgressColor(TxColorRef color);

    bool GetShowMinText() const { return m_showMinText; }
    void SetShowMinText(bool show);
    bool GetShowMaxText() const { return m_showMaxText; }
    void SetShowMaxText(bool show);
    const std::string& GetUnit() const { return m_unit; }
    void SetUnit(std::string unit);
    bool GetShowUnits() const { return m_showUnits; }
    void SetShowUnits(bool show);

    // An index past the end grows the array to index + 1 with black bars at 0.0 (hidden
    // bookmarks at 0.0); a negative index is stored as it is. Neither repaints nor marks the
    // control modified. Throw std::out_of_range above kMaxActiveIndex, changing nothing.
    std::int32_t GetActiveProgressBar() const { return m_activeProgressBar; }
    void SetActiveProgressBar(std::int32_t index);
    std::int32_t GetActiveBookmark() const { return m_activeBookmark; }
    void SetActiveBookmark(std::int32_t index);

    // The active bookmark's position and shown flag; the same index rule as Pos.
    float GetBookmarkPos() const;
    void SetBookmarkPos(float pos);
    bool GetShowBookmark() const;
    void SetShowBookmark(bool show);

    bool GetEnableTimewarp() const { return m_enableTimewarp; }
    void SetEnableTimewarp(bool enable);
    float GetTimewarpMin() const { return m_timewarpMin; }
    void SetTimewarpMin(float min);
    float GetTimewarpMax() const { return m_timewarpMax; }
    void SetTimewarpMax(float max);

    const std::vector<CTxProgressBar>& GetProgressBars() const { return m_bars; }
    const std::vector<CTxBookmark>& GetBookmarks() const { return m_bookmarks; }

private:
    void Changed();
    CTxProgressBar& ActiveBar();
    const CTxProgressBar& ActiveBar() const;
    CTxBookmark& ActiveMark();
    const CTxBookmark& ActiveMark() const;

    bool m_showMinText = false;
    bool m_showMaxText = false;
    bool m_showUnits = false;
    float m_min = kDefaultMin;
    float m_max = kDefaultMax;
    std::string m_unit = kDefaultUnit;
    std::int32_t m_activeProgressBar = 0;
    std::int32_t m_activeBookmark = 0;
    bool m_enableTimewarp = false;
    float m_timewarpMin = 0.0f;
    float m_timewarpMax = 0.0f;
    std::vector<CTxProgressBar> m_bars;
    std::vector<CTxBookmark> m_bookmarks;
    bool m_modified = false;
    std::function<void()> m_redraw;
};
