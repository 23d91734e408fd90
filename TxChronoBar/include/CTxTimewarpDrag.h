// The time warp: dragging the time within [TimewarpMin, TimewarpMax] while EnableTimewarp is set.
// The control hands every mouse move, press and release here with the time under the cursor
// (TimeAtCursor); the drag decides the cursor and fires the four events, in this order:
// Starting (may veto), Changing for the press and every move inside the window, Finishing (may
// veto the commit or change the time), Finished with the time Finishing left.
//
// Single-threaded, like the control; the listener is called synchronously and must not destroy
// the drag from inside a call.
#pragma once

#include "CTxChronoBarModel.h"

class ITxTimewarpListener
{
public:
    virtual ~ITxTimewarpListener() = default;
    // Returns false to refuse the drag: nothing more is fired for this press.
    virtual bool OnTimewarpStarting(float t) = 0;
    virtual void OnTimewarpChanging(float t) = 0;
    // May change t; returns false to drop the drag without OnTimewarpFinished.
    virtual bool OnTimewarpFinishing(float& t) = 0;
    virtual void OnTimewarpFinished(float t) = 0;
};

enum class TxChronoCursor
{
    Arrow,
    Timewarp,
};

class CTxTimewarpDrag
{
public:
    // While EnableTimewarp is clear a move changes nothing, so the cursor and the over-window
    // flag keep what they were and a drag in progress fires nothing until the release.
    void MouseMove(const CTxChronoBarModel& model, float t, ITxTimewarpListener& listener);
    // Starts a drag when the last move was over the window and EnableTimewarp is set.
    void ButtonDown(const CTxChronoBarModel& model, float t, ITxTimewarpListener& listener);
    // Ends a drag wherever the cursor is, whatever EnableTimewarp says now.
    void ButtonUp(float t, ITxTimewarpListener& listener);

    TxChronoCursor GetCursor() const { return m_cursor; }
    bool IsOverWindow() const { return m_overWindow; }
    bool IsDragging() const { return m_dragging; }

private:
    TxChronoCursor m_cursor = TxChronoCursor::Arrow;
    bool m_overWindow = false;
    bool m_dragging = false;
};
