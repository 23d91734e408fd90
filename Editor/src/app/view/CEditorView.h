// The editor's 3D view: one GL canvas inside the main frame in which the document's active
// viewport shows the level in one or four panes. It owns the render context the OpenGL driver
// makes over the canvas's X window (sharing textures and lists with the engine's current context,
// and becoming it), hands every mouse event to the active viewport with the event's own key
// flags, draws all panes and the top strips while holding the play lock, keeps the message
// strip, the camera-animation timer and the tools' timers, and answers picks and the status bar.
//
// The view never stores a viewport: the frame's active one is asked for on every use. Everything
// runs on the interface thread, the render context included (the driver's contexts are used only
// on the thread that made them).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <wx/glcanvas.h>
#include <wx/timer.h>

#include "CWxViewportWindow.h"
#include "IEditorFrameHost.h"
#include "ViewRules.h"
#include "zelVideoInterface.h"

class CTxButton;
class CTxWorldObject;
class CZelVContext;
class CZelVFont;
class CZelVLight;
class CZelVideoEngine;

namespace editor
{
class CCamera;
class CEditorViewport;

// What the view asks of the main frame.
class IEditorViewFrame
{
public:
    virtual ~IEditorViewFrame() = default;
    virtual CEditorViewport* GetViewActiveViewport() = 0;
    virtual CZelVideoEngine* GetViewVideoEngine() = 0;
    virtual bool IsViewPlaying() = 0;
    virtual CTxButton* GetViewCurrentTool() = 0;
    virtual void RunViewCommand(std::uint32_t command) = 0;
    // The three status panes: 0 text, 1 coordinates, 2 object.
    virtual void SetViewStatusPane(int pane, const std::string& text) = 0;
    virtual float GetViewSnapStep() = 0;
};

class CEditorView : public wxGLCanvas, public IEditorViewHost
{
public:
    CEditorView(wxWindow* parent, IEditorViewFrame& frame);
    ~CEditorView() override;

    CEditorViewport* GetActiveViewport();
    // Binds the active viewport to this window (once) and answers its active pane camera.
    CCamera* GetActiveCamera();
    CZelVContext* GetRenderContext() const { return m_pContext; }
    // False until the first paint made the context, and when the driver could not make one.
    bool HasRenderContext() const { return m_pContext != nullptr; }

    // 0 with the point on an object or the reference plane, -1 when nothing usable is there.
    int PickWorldPoint(int x, int y, WorldPick& out);
    void UpdateStatusBar(int x, int y, const VTriple* world, CTxWorldObject* object);
    void ClearStatusBar();
    // A console message of the given type: shown for five seconds in the top strip.
    void ShowViewMessage(int type, const std::string& text);
    const CMessageStrip& GetMessageStrip() const { return m_Strip; }
    void StartCameraAnimation(CCamera* camera);
    void StopCameraAnimation();
    // Marks the pane (all with null) for recompute and repaints now.
    void RefreshPanes(CCamera* camera);
    void DestroyRenderContext();
    // The frame is going: the viewport is unbound, the context destroyed, and the frame never
    // asked again.
    void DetachFromFrame();
    // The mouse moves that reached the viewport (repeated points are dropped before).
    int GetForwardedMoves() const { return m_nForwardedMoves; }

    // IEditorViewHost
    std::uint32_t StartTimer(std::uint32_t id, std::uint32_t milliseconds) override;
    int StopTimer(std::uint32_t id) override;
    void RedrawNow() override;

private:
    bool EnsureRenderContext();
    void BindViewport(CEditorViewport& viewport);
    void DrawFrame(CEditorViewport& viewport);
    void DrawPane(CEditorViewport& viewport, CCamera& camera, bool active);
    void DrawScene(CCamera& camera);
    void DrawDominoNumbers(CCamera& camera);
    void DrawTopStrips();
    void FillBackground(wxDC& dc);
    std::uint32_t Flags(const wxMouseEvent& event) const;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnTimer(wxTimerEvent& event);

    IEditorViewFrame& m_Frame;
    CWxViewportWindow m_Window;
    CZelVideoInterface m_Gfx;
    CZelVContext* m_pContext = nullptr; // made by the driver, destroyed by DestroyRenderContext
    CZelVLight* m_pLight = nullptr;     // one reference
    CZelVFont* m_pFont = nullptr;       // one reference
    bool m_bContextFailed = false;
    bool m_bDetached = false;
    bool m_bRefreshEnvironment = true;
    CMessageStrip m_Strip;
    CMouseMoveFilter m_Moves;
    int m_nForwardedMoves = 0;
    CCamera* m_pAnimated = nullptr; // borrowed from the active viewport
    std::map<std::uint32_t, std::unique_ptr<wxTimer>> m_Timers;
};

} // namespace editor
