// The typed events the render and thumbnail windows give their wx parents in place of window
// messages (the numbers stay in the events). Sent notices are processed before the window goes
// on (ProcessEvent; a handler may answer through SetAnswer), posted ones are queued.
#pragma once

#include <wx/event.h>

#include "CTxRenderWindow.h"
#include "ThumbMessages.h"

namespace editor
{

class CRenderNoticeEvent : public wxEvent
{
public:
    CRenderNoticeEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxEvent(id, type) {}
    wxEvent* Clone() const override { return new CRenderNoticeEvent(*this); }

    ERenderNotice notice = ERenderNotice::Paint;
    RenderMouse mouse;
    std::intptr_t answer = 0;
};

class CThumbNoticeEvent : public wxEvent
{
public:
    CThumbNoticeEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxEvent(id, type) {}
    wxEvent* Clone() const override { return new CThumbNoticeEvent(*this); }

    ThumbNotice notice;
    std::intptr_t answer = 0;
};

wxDECLARE_EVENT(EVT_RENDER_NOTICE, CRenderNoticeEvent);
wxDECLARE_EVENT(EVT_THUMB_NOTICE, CThumbNoticeEvent);

} // namespace editor
