// The render window on wx: a wxGLCanvas (control id 160) whose driver context the window makes
// with the video engine's CreateContext (the main context to share with, the X display, the
// canvas's X window) once the canvas is on screen, and destroys with itself. Mouse and paint
// events go through CTxRenderWindow's rules; its notices reach the wx parent as
// CRenderNoticeEvent (sent: processed at once; the drag notice: queued). The parent draws when
// told to paint, between BeginFrame and EndFrame. The window embeds its own editor viewport (four
// pane cameras, panning and zooming forbidden), bound to the canvas; with viewport input on, the
// mouse drives its camera navigation. Interface thread only.
#pragma once

#include <memory>

#include <wx/glcanvas.h>

#include "CEditorViewport.h"
#include "CEditorViewportInput.h"
#include "CTxRenderWindow.h"
#include "CWxViewportWindow.h"

class CZelVContext;
class CZelVideoEngine;

namespace editor
{

constexpr int kRenderWindowId = 160;

class CWxRenderWindow : public wxGLCanvas, private IRenderWindowParent
{
public:
    CWxRenderWindow(wxWindow* parent, CZelVideoEngine* engine, const wxPoint& position, const wxSize& size);
    ~CWxRenderWindow() override;

    CTxRenderWindow& GetRules() { return m_rules; }
    CEditorViewport& GetViewport() { return *m_viewport; }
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
    std::unique_ptr<CEditorViewport> m_viewport;
    std::unique_ptr<CWxViewportWindow> m_viewportWindow;
    std::unique_ptr<CEditorViewportInput> m_viewportInput;
    CTxRenderWindow m_rules;            // after the viewport it drives
    CZelVContext* m_pContext = nullptr; // owned (the engine destroys it)
    CZelVContext* m_pPrevious = nullptr;
};

} // namespace editor
