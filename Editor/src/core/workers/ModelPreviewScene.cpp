/*
 * Registers the scene with the viewport for its own lifetime and turns framing requests into
 * camera moves. The counted light and font change only through their setters, which the destructor
 * reuses to drop the last references.
 */
#include "ModelPreviewScene.h"

#include "EditorUtil.h"
#include "zelVFont.h"
#include "zelVLight.h"

namespace editor
{

CModelPreviewScene::CModelPreviewScene(CModelImportPreviewModel& model, CEditorPreviewViewport& viewport)
    : m_Model(model), m_Viewport(viewport)
{
    m_Viewport.SetDialog(this);
}

CModelPreviewScene::~CModelPreviewScene()
{
    // Detached before the releases, so the viewport has let go of this scene when its light and
    // font go.
    m_Viewport.SetDialog(nullptr);
    SetLight(nullptr);
    SetFont(nullptr);
}

void CModelPreviewScene::SetLight(CZelVLight* light)
{
    if (m_pLight != nullptr)
        m_pLight->Release();
    m_pLight = light;
}

void CModelPreviewScene::SetFont(CZelVFont* font)
{
    if (m_pFont != nullptr)
        m_pFont->Release();
    m_pFont = font;
}

void CModelPreviewScene::RefreshPreview()
{
    m_Viewport.Invalidate();
}

void CModelPreviewScene::FrameBounds(const VTriple& minimum, const VTriple& maximum)
{
    CCamera* camera = m_Viewport.GetActiveCamera();
    if (camera == nullptr)
        return;
    const float a[3] = {minimum.x, minimum.y, minimum.z};
    const float b[3] = {maximum.x, maximum.y, maximum.z};
    const float d = kFramingShare * GetFramingDistance(a, b);
    camera->SetCenter(
        VTriple{(minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f, (minimum.z + maximum.z) * 0.5f}, 0);
    // With a framing distance of 10, d is 8 and the direction is (0, -2, -8).
    camera->SetDirection(VTriple{0.0f, -kFramingDrop * d, -d}, 1);
    m_Viewport.Invalidate();
}

} // namespace editor
