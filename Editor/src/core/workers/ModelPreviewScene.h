// What the model import preview's viewport draws and where it looks: the scene between the
// window's part list (CModelImportPreviewModel, through IModelPreviewView) and the 3D view's
// preview viewport (CEditorPreviewViewport, through IModelPreviewDialog). It draws the ticked
// parts lit by its light with its label font, draws again when a tick changes, and frames the
// viewport's active camera on a box as the physics configuration window does when it has no
// camera of its own: D = 0.8 x the box's framing distance, looking along (0, -0.25 D, -D) at the
// box's centre.
//
// Interface thread only. The model and the viewport are borrowed and outlive the scene; the
// light and the font are counted and the scene holds one reference of each.
#pragma once

#include "CEditorPreviewViewport.h"
#include "ModelImportPreview.h"

namespace editor
{

class CModelPreviewScene : public IModelPreviewView, public IModelPreviewDialog
{
public:
    // The share of the framing distance the camera stands off and the drop of its view.
    static constexpr float kFramingShare = 0.8f;
    static constexpr float kFramingDrop = 0.25f;

    CModelPreviewScene(CModelImportPreviewModel& model, CEditorPreviewViewport& viewport);
    ~CModelPreviewScene() override;
    CModelPreviewScene(const CModelPreviewScene&) = delete;
    CModelPreviewScene& operator=(const CModelPreviewScene&) = delete;

    // Takes over one reference of each (null: unlit, no labels).
    void SetLight(CZelVLight* light);
    void SetFont(CZelVFont* font);

    // IModelPreviewView
    void RefreshPreview() override;
    void FrameBounds(const VTriple& minimum, const VTriple& maximum) override;

    // IModelPreviewDialog
    CZelVFont* GetPreviewFont() override { return m_pFont; }
    CZelVLight* GetPreviewLight() override { return m_pLight; }
    // The window shows the model's parts and nothing besides.
    void RenderPreviewObject() override {}
    void RenderCheckedParts(CZelVContext* context) override { m_Model.RenderCheckedParts(context); }

private:
    CModelImportPreviewModel& m_Model;
    CEditorPreviewViewport& m_Viewport;
    CZelVLight* m_pLight = nullptr;
    CZelVFont* m_pFont = nullptr;
};

} // namespace editor
