// The time bar as a wxWidgets control: the editor creates it on its test toolbar, sets the
// properties (the getters and setters of CTxChronoBarModel, which it is) and listens to the
// four time-warp events, which travel up to the parent like command events.
//
// Interface thread only. Every property setter except the active indexes repaints.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/event.h>
#include <wx/font.h>

class wxDialog;

#include "CTxChronoBarModel.h"
#include "CTxTimewarpDrag.h"

// A time-warp event. Starting and Finishing can be vetoed (Veto); Finishing's handler may also
// change the time (SetTime), which Finished then carries.
class CTxTimewarpEvent : public wxNotifyEvent
{
public:
    CTxTimewarpEvent(wxEventType type = wxEVT_NULL, int id = 0, float time = 0.0f)
        : wxNotifyEvent(type, id), m_time(time)
    {
    }

    float GetTime() const { return m_time; }
    void SetTime(float time) { m_time = time; }
    wxEvent* Clone() const override { return new CTxTimewarpEvent(*this); }

private:
    float m_time;
};

wxDECLARE_EVENT(TXEVT_TIMEWARP_STARTING, CTxTimewarpEvent);
wxDECLARE_EVENT(TXEVT_TIMEWARP_CHANGING, CTxTimewarpEvent);
wxDECLARE_EVENT(TXEVT_TIMEWARP_FINISHING, CTxTimewarpEvent);
wxDECLARE_EVENT(TXEVT_TIMEWARP_FINISHED, CTxTimewarpEvent);

class CTxChronoBarCtrl : public wxControl, public CTxChronoBarModel, private ITxTimewarpListener
{
public:
    CTxChronoBarCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);

    // The time under the mouse pointer, from where the pointer is now (not clamped).
    float GetTimeAtCursor() const;

    // Draws the control as a paint would, into a new bitmap of the client size (invalid when the
    // control has no area).
    wxBitmap DrawToBitmap();

    const CTxTimewarpDrag& GetTimewarpDrag() const { return m_drag; }

    // The about box: caption "About TxChronoBar Control", the control's picture, the text
    // "TxChronoBar Control, Version 1.0" and an OK button. MakeAboutBox hands the dialog to the
    // caller, who shows and destroys it; AboutBox shows it modally and destroys it.
    wxDialog* MakeAboutBox();
    void AboutBox();

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    void Draw(wxDC& dc, const wxSize& size);
    float TimeAtColumn(int x) const;
    void ShowDragCursor();

    bool OnTimewarpStarting(float t) override;
    void OnTimewarpChanging(float t) override;
    bool OnTimewarpFinishing(float& t) override;
    void OnTimewarpFinished(float t) override;
    // Returns whether the handlers left the event allowed.
    bool Fire(CTxTimewarpEvent& event);

    wxFont m_font;
    wxBitmap m_offscreen;
    // End-text widths of the last paint, which the time mapping subtracts; 0 while hidden.
    int m_minTextWidth = 0;
    int m_maxTextWidth = 0;
    CTxTimewarpDrag m_drag;
    TxChronoCursor m_shownCursor = TxChronoCursor::Arrow;
};
