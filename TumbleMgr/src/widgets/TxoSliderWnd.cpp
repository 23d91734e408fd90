/*
 * Implements a slider that turns the cursor's place on a track into a stepped value and posts a
 * command when that value changes. A left press starts a drag, moves update the value while it
 * lasts, and the release updates once more and ends it. Render works the other way, from the value
 * to the thumb's place.
 */
#include <cmath>
#include <cstdio>

#include "TxoControls.h"

namespace
{
// A change smaller than this is no change (float noise of the snapping).
constexpr float kPostThreshold = 0.00001f;
constexpr float kThumbHalfWidth = 0.03f;
constexpr float kThumbHalfHeight = 0.4f;
constexpr float kThumbCorner = 0.008f;
constexpr float kTrackDepth = -0.9f;
// Print flags: centred both ways, and centred horizontally resting on the height.
constexpr int kLabelFlags = 10;
constexpr int kValueFlags = 6;

void FormatNumber(char* out, std::size_t size, float value)
{
    std::snprintf(out, size, "%g", static_cast<double>(value));
}
} // namespace

CTxoSliderWnd::CTxoSliderWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoWnd(rect, parent, module)
{
    SetBackColor(Color4{0.0f, 0.0f, 0.0f, 0.0f});
}

void CTxoSliderWnd::SetRange(float minimum, float maximum)
{
    m_fMin = minimum;
    m_fMax = maximum;
    // Pulls the current value into the new range without posting a command.
    if (m_fValue < m_fMin)
        m_fValue = m_fMin;
    if (m_fValue > m_fMax)
        m_fValue = m_fMax;
}

// Rounds to a multiple of step counted from 0, not from the minimum; step must not be 0. With step
// 0.25, 0.4 becomes 1.6 steps, rounds to 2 and gives 0.5. An exact half goes down: 0.375 gives
// 0.25.
float CTxoSliderWnd::SnapToStep(float value, float step)
{
    const float k = 1.0f / step;
    const float q = value * k;
    float n = std::trunc(q);
    if (q - n > 0.5f)
        n = std::trunc(q + 1.0f);
    return n / k;
}

void CTxoSliderWnd::UpdateFromCursor()
{
    float x = 0.0f;
    float y = 0.0f;
    GetCursorPos(x, y);
    if (!GetEnabled() || x < m_Track.x1 || x > m_Track.x2)
        return;
    const float old = m_fValue;
    // On a track from -0.5 to 0.5 with a range of 0 to 100, x at 0.25 gives 75 before snapping.
    const float v = m_fMin + (m_fMax - m_fMin) * (x - m_Track.x1) / (m_Track.x2 - m_Track.x1);
    m_fValue = SnapToStep(v, m_fStep);
    if (m_nCommand != -1 && std::fabs(m_fValue - old) > kPostThreshold)
        PostCommand(m_nCommand);
}

void CTxoSliderWnd::OnMouseMove(int /*x*/, int /*y*/)
{
    if (GetEnabled() && m_bDragging)
        UpdateFromCursor();
}

void CTxoSliderWnd::OnMouseBtnDown(EZelMouseButton button, int /*x*/, int /*y*/)
{
    if (button != ZEL_MOUSE_LEFT || !GetEnabled())
        return;
    UpdateFromCursor();
    // Registered with the module until the button is released, so the drag can go on outside the
    // window.
    SetNonClientMouseTracking(1);
    m_bDragging = 1;
}

void CTxoSliderWnd::OnMouseBtnUp(EZelMouseButton button, int /*x*/, int /*y*/)
{
    if (button != ZEL_MOUSE_LEFT || !GetEnabled())
        return;
    UpdateFromCursor();
    SetNonClientMouseTracking(0);
    m_bDragging = 0;
}

void CTxoSliderWnd::Render()
{
    if (!GetVisible())
        return;
    BeginRender();
    const float left = m_Track.x1;
    const float right = m_Track.x2;
    DrawRoundedFrame(VDouble{left, m_Track.y1}, VDouble{right, m_Track.y2}, kTrackDepth);

    const float t = (m_fValue - m_fMin) / (m_fMax - m_fMin);
    const float x = left + (right - left) * t;
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    DrawRoundedRect(x - kThumbHalfWidth, kThumbHalfHeight, x + kThumbHalfWidth, -kThumbHalfHeight, -1.0f, kThumbCorner,
                    kThumbCorner);

    char text[32];
    SetColour(0.75f, 0.75f, 0.75f, 1.0f);
    FormatNumber(text, sizeof text, m_fMin);
    // Each limit is centred between the track's end and the window's edge: a track starting at
    // -0.6 puts the minimum at -0.8.
    PrintAt((left - 1.0f) / 2.0f, 0.0f, -1.0f, text, kLabelFlags);
    FormatNumber(text, sizeof text, m_fMax);
    PrintAt((right + 1.0f) / 2.0f, 0.0f, -1.0f, text, kLabelFlags);
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    FormatNumber(text, sizeof text, m_fValue);
    PrintAt(x, 0.5f, -1.0f, text, kValueFlags);
    EndRender();
}
