/*
 * Renders one frame of the import preview by clearing the context, setting projection and light,
 * applying the camera and then letting the bound dialog draw its object and checked parts.
 */
#include "CEditorPreviewViewport.h"

#include "zelVContext.h"

namespace editor
{
namespace
{
// Every buffer: colour, depth and stencil.
constexpr unsigned long kClearAll = 7;
} // namespace

float CEditorPreviewViewport::GetAspect() const
{
    const ViewRect& r = GetClientRect();
    // A zero height would divide by zero in the ratio that RenderScene passes to Perspective.
    if (r.Width() <= 0 || r.Height() <= 0)
        return 1.0f;
    return static_cast<float>(r.Width()) / static_cast<float>(r.Height());
}

void CEditorPreviewViewport::RenderScene(CZelVContext* context, CCamera* camera)
{
    // Without a dialog, context or camera the frame is left untouched, not even cleared.
    if (m_pDialog == nullptr || context == nullptr || camera == nullptr)
        return;
    if (CZelVFont* font = m_pDialog->GetPreviewFont())
        context->SetFont(font);
    context->SetClearColor(0, 0, 0, 0);
    context->Clear(kClearAll);
    camera->RenderInterface();
    context->EnableLighting(1);
    context->Perspective(kFieldOfView, GetAspect(), kNearPlane, kFarPlane);
    context->ResetAllLights();
    if (CZelVLight* light = m_pDialog->GetPreviewLight())
        context->AddLight(light);
    camera->Look();
    m_pDialog->RenderPreviewObject();
    m_pDialog->RenderCheckedParts(context);
}

} // namespace editor
