// The render window on wx: a wxGLCanvas (control id 160) whose driver context the window makes
// with the video engine's CreateContext (the main context to share with, the X display, the
// canvas's X window) once the canvas is on screen, and destroys with itself. Mouse and paint
// events go through CTxRenderWindow's rules; its notices reach the wx parent as
// CRenderNoticeEvent (sent: processed at once; the drag notice: queued). The parent draws when
// told to paint, between BeginFrame and EndFrame. Interface thread only.
#pragma once

#include <wx/glcanvas.h>

#include "CTxRenderWindow.h"

class CZelVContext;
class CZelVideoEngine;

namespace editor
{

constexpr int kRenderWindowId = 160;

class CWxRenderWindow : public wxGLCanvas, private IRenderWindowParent
{
public:
    // The viewport (not owned) may be null.
    CWxRenderWindow(wxWindow* parent, CZelVideoEngine* engine, const wxPoint& position, const wxSize& size,
                    IRenderViewport* viewport = nullptr);
    ~CWxRenderWindow() override;

    CTxRenderWindow& GetRules() { return m_rules; }
    // The window's driver context, made on first use once the canvas is on screen; null before.
    CZelVContext* EnsureContext();
    CZelVContext* GetContext() const { return m_pContext; }
    // The X display a frame ends on (its swap), for CZelVContext::EndRender.
    void* GetDevice() const;

    // Makes the window's context current on the canvas with a viewport of the client area; false
    // without a context. EndFrame makes the previous context current again.
    bool BeginFrame();
    void EndFrame();

private:
    std::intptr_t SendRenderNotice(ERenderNotice notice, const RenderMouse& mouse) override;
    void PostRenderNotice(ERenderNotice notice) override;

    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);

    CZelVideoEngine* m_pEngine;
    CTxRenderWindow m_rules;
    CZelVContext* m_pContext = nullptr; // owned (the engine destroys it)
    CZelVContext* m_pPrevious = nullptr;
};

} // namespace editor
