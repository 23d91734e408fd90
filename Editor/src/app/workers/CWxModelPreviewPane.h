// The model import preview's 3D pane in the program: a panel filled by a render window (sharing
// the engine's main context) that draws the 3D view's preview viewport over the window's model
// (CModelPreviewScene: the ticked parts, lit by a directional light, labels in the editor's
// overlay font). The render window's own viewport input is off: its mouse notices go to the
// preview viewport's navigation (the left double-click is not used), and its paint notice draws
// the viewport's active pane between selecting the render window's context and restoring the
// previous one. The viewport's active pane starts as a copy of the main view's camera (its kind,
// attitude and zoom), then the window frames it on the parts.
//
// The panel owns the viewport, the scene and the light; the model and the engine are borrowed
// and outlive it. Interface thread only.
#pragma once

#include <functional>
#include <memory>

#include <wx/panel.h>

#include "CEditorPreviewViewport.h"
#include "CWxModelImportPreviewDlg.h"
#include "ModelPreviewScene.h"

class CTxCamera;
class CZelVideoEngine;

namespace editor
{

class CRenderNoticeEvent;
class CWxRenderWindow;
class CWxViewportWindow;

class CWxModelPreviewPane : public wxPanel
{
public:
    // start: the main view's active camera, copied into the active pane; null keeps the default.
    CWxModelPreviewPane(wxWindow* parent, CZelVideoEngine* engine, CModelImportPreviewModel& model,
                        const CTxCamera* start);
    ~CWxModelPreviewPane() override;

    IModelPreviewView& GetView() { return *m_scene; }
    CEditorPreviewViewport& GetViewport() { return m_viewport; }
    CWxRenderWindow* GetRenderWindow() const { return m_pCanvas; }
    // Draws the active pane now; false while the render window has no context (not yet on screen).
    bool PaintNow();

private:
    void OnRenderNotice(CRenderNoticeEvent& event);
    void ForwardMouse(CRenderNoticeEvent& event);
    void LoadLightAndFont();

    CZelVideoEngine* m_pEngine;
    CEditorPreviewViewport m_viewport;
    std::unique_ptr<CModelPreviewScene> m_scene;
    CWxRenderWindow* m_pCanvas = nullptr; // a child: the panel destroys it
    std::unique_ptr<CWxViewportWindow> m_viewportWindow;
};

// The factory the preview window asks for its pane: this pane over the engine, starting from the
// camera mainCamera answers when the pane is made (none: the default; no pane without an engine).
PreviewPaneFactory MakeModelPreviewPaneFactory(CZelVideoEngine* engine,
                                               std::function<const CTxCamera*()> mainCamera = {});

} // namespace editor
