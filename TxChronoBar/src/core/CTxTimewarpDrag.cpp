/*
 * Turns times under the cursor into drag state and listener calls. MouseMove records whether the
 * cursor is over the window, ButtonDown relies on that record instead of testing its own time, and
 * ButtonUp ends only a drag that ButtonDown began.
 */
#include "CTxTimewarpDrag.h"

namespace
{

// Both ends count as inside; with Min above Max no time does.
bool InsideWindow(const CTxChronoBarModel& model, float t)
{
    return model.GetTimewarpMin() <= t && t <= model.GetTimewarpMax();
}

} // namespace

void CTxTimewarpDrag::MouseMove(const CTxChronoBarModel& model, float t, ITxTimewarpListener& listener)
{
    if (!model.GetEnableTimewarp())
        return;
    m_overWindow = InsideWindow(model, t);
    m_cursor = m_overWindow ? TxChronoCursor::Timewarp : TxChronoCursor::Arrow;
    if (m_overWindow && m_dragging)
        listener.OnTimewarpChanging(t);
}

void CTxTimewarpDrag::ButtonDown(const CTxChronoBarModel& model, float t, ITxTimewarpListener& listener)
{
    if (!model.GetEnableTimewarp() || !m_overWindow)
        return;
    if (!listener.OnTimewarpStarting(t))
        return;
    // Set only once the listener has agreed, so a refused press leaves later moves and the release
    // silent.
    m_dragging = true;
    listener.OnTimewarpChanging(t);
}

void CTxTimewarpDrag::ButtonUp(float t, ITxTimewarpListener& listener)
{
    if (!m_dragging)
        return;
    // Cleared before the calls, so a listener asking IsDragging already gets false.
    m_dragging = false;
    if (listener.OnTimewarpFinishing(t))
        listener.OnTimewarpFinished(t);
}
