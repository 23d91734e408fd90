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

#include "CCamera.h"
#include "CMainViewportEditing.h"
#include "CPlaySimulator.h"
#include "CWxViewportWindow.h"
#include "IEditorFrameHost.h"
#include "ViewRules.h"
#include "edit/EditHosts.h"
#include "zelVideoInterface.h"

class CTxButton;
class CTxWorldObject;
class CZelVContext;
class CZelVMaterial;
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
    // The check mark of a View menu item ("Light Sources" 33029, "Show Laser Beams" 33173).
    virtual bool IsViewItemChecked(std::uint32_t command) = 0;
};

// Pane cameras made from now on load their handle model (resource "MESH" 355 of the editor's
// table) through this engine; null stops it.
void InstallHandleModelLoader(CZelVideoEngine* engine);

class CEditorView;

// The view as the edit operations see it (the active pane camera, picks, the helper plane, the
// cursor and its wrap counts); every query answers its missing value without an active camera.
class CViewEditAdapter : public IEditorEditView
{
public:
    explicit CViewEditAdapter(CEditorView& view) : m_View(view) {}
    bool HasActiveCamera() override;
    VTriple GetEyeByViewportPos(const VDouble& position) override;
    VTriple GetDirectionByViewportPos(const VDouble& position) override;
    VTriple GetCameraUp() override;
    VTriple GetCameraCenter() override;
    VDouble GetCursorViewportPos() override;
    int SetCursorViewportPos(const VDouble& position) override;
    const float* GetModelViewMatrix() override;
    const float* GetProjectionViewMatrix() override;
    float GetNearPlane() override;
    float GetFarPlane() override;
    bool IsCursorInView() override;
    bool GetHelperPlane(float plane[4]) override;
    bool SetHelperPlane(const float plane[4]) override;
    void LockCameraInputs() override;
    void UnlockCameraInputs() override;
    int GetCursorWrapX() override;
    int GetCursorWrapY() override;
    CTxWorldObject* PickClosest(CTxBasicDominoSet* set, float x, float y, std::uint32_t flags, PickFace& face,
                                float& distance) override;
    void DrawRotationIndicator(float) override {}
    void RebuildEnvironmentBeforeDraw() override;
    void FocusCameras(CTxWorldObject* object) override;

private:
    CEditorView& m_View;
};

class CEditorView : public wxGLCanvas, public IEditorViewHost, public IPlayView
{
public:
    CEditorView(wxWindow* parent, IEditorViewFrame& frame);
    ~CEditorView() override;

    // Clicks and drags edit the level from now on (the main frame's view), through the host.
    // Without it the view only navigates.
    void EnableEditing(std::unique_ptr<IMainViewportEditHost> host);
    CMainViewportEditing* GetEditing() const { return m_pEditing.get(); }

    CEditorViewport* GetActiveViewport();
    // Binds the active viewport to this window (once) and answers its active pane camera (also
    // play's camera).
    CCamera* GetActiveCamera() override;
    CZelVContext* GetRenderContext() const { return m_pContext; }
    // False until the first paint made the context, and when the driver could not make one.
    bool HasRenderContext() const { return m_pContext != nullptr; }

    // 0 with the point on an object or the reference plane, -1 when nothing usable is there (the
    // point (0, 0, 0) and distance -1 when the ray misses both; the point untouched without a
    // camera or render context).
    int PickWorldPoint(int x, int y, WorldPick& out);
    // The material of the partition under a client point; null over empty space or none set.
    CZelVMaterial* PickMaterialAt(int x, int y);
    void UpdateStatusBar(int x, int y, const VTriple* world, CTxWorldObject* object);
    void ClearStatusBar();
    // A console message of the given type: shown for five seconds in the top strip.
    void ShowViewMessage(int type, const std::string& text);
    const CMessageStrip& GetMessageStrip() const { return m_Strip; }
    // The top strip's message taken away and the panes drawn again.
    void ClearViewMessage();
    void StartCameraAnimation(CCamera* camera);
    void StopCameraAnimation();
    // The level's preview picture: the active pane's camera looking at the level in perspective
    // (through the document's thumbnail camera's matrix when one is given) without the editor's
    // cameras, lights, markers, handles or texts, read back at the client size and scaled to
    // width x height pixels of 24 bits into out (width * height * 3 bytes): blue, green, red,
    // tight rows, bottom row first. False, out untouched, without a viewport, a camera, a render
    // context or a client area. The frame drawn is dropped: the next paint shows the view again.
    bool RenderToBuffer(int width, int height, unsigned char* out, const float* thumbnailCamera);
    // Marks the pane (all with null) for recompute and repaints now.
    void RefreshPanes(CCamera* camera);
    void DestroyRenderContext();
    // The frame is going: the viewport is unbound, the context destroyed, and the frame never
    // asked again.
    void DetachFromFrame();
    // The rectangle selection's two corners in viewport coordinates, written by the main viewport
    // while it runs; reset to -2 when it ends.
    void SetSelectionRectangle(float x1, float y1, float x2, float y2);
    void ResetSelectionRectangle() { SetSelectionRectangle(-2, -2, -2, -2); }
    // The edit operations' view of this view.
    IEditorEditView& GetEditView() { return m_EditView; }
    // The level's environment is rebuilt before the next pane is drawn.
    void RequestEnvironmentRefresh() { m_bRefreshEnvironment = true; }
    // The mouse moves that reached the viewport (repeated points are dropped before).
    int GetForwardedMoves() const { return m_nForwardedMoves; }

    // IEditorViewHost
    std::uint32_t StartTimer(std::uint32_t id, std::uint32_t milliseconds) override;
    int StopTimer(std::uint32_t id) override;
    void RedrawNow() override;

    // IPlayView (the frame hands the view to in-editor play); GetActiveCamera and RedrawNow are
    // the ones above.
    void ResetPlayInput() override;
    void GetClientSize(int& width, int& height) override;
    using wxGLCanvas::GetClientSize;

private:
    // The editing's mouse dispatch around the viewport's own: the tool, play and strips first.
    void DispatchEditing(CEditorViewport& viewport, const wxMouseEvent& event);
    // In-editor play hears the view's mouse while it runs.
    void ForwardToPlay(const wxMouseEvent& event);
    bool EnsureRenderContext();
    void BindViewport(CEditorViewport& viewport);
    void DrawFrame(CEditorViewport& viewport);
    void DrawPane(CEditorViewport& viewport, CCamera& camera, bool active);
    void DrawScene(CCamera& camera);
    void DrawKinds(std::uint32_t kind);
    void DrawToppleLinks(CCamera& camera);
    void DrawKeyLetters();
    void DrawAlignmentGuides(CEditorViewport& viewport, CCamera& camera);
    void DrawSelectionRectangle();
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
    CViewEditAdapter m_EditView{*this};
    float m_SelectionRect[4] = {-2, -2, -2, -2};
    std::unique_ptr<IMainViewportEditHost> m_pEditHost;
    // Bound to each viewport the view shows; a viewport shown before keeps the pointer, used
    // only through this view.
    std::unique_ptr<CMainViewportEditing> m_pEditing;
};

} // namespace editor
