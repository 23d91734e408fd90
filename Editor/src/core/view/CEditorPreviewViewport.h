// The viewport of the model import preview dialog: the base viewport's cameras, layout and
// navigation, drawing the dialog's preview instead of a level. Clicks select nothing and the
// rectangle and handle drags change nothing (the base's empty operations). Interface thread only.
#pragma once

#include "CEditorViewport.h"

class CZelVContext;
class CZelVFont;
class CZelVLight;

namespace editor
{

// What the preview draws of its dialog (the model import preview dialog implements it).
class IModelPreviewDialog
{
public:
    virtual ~IModelPreviewDialog() = default;
    // The dialog's overlay font, or null.
    virtual CZelVFont* GetPreviewFont() = 0;
    // The light the preview is lit by, or null.
    virtual CZelVLight* GetPreviewLight() = 0;
    // The preview object draws itself, then the model parts whose boxes are checked.
    virtual void RenderPreviewObject() = 0;
    virtual void RenderCheckedParts(CZelVContext* context) = 0;
};

class CEditorPreviewViewport : public CEditorViewport
{
public:
    static constexpr float kFieldOfView = 45.0f;
    static constexpr float kNearPlane = 0.01f;
    static constexpr float kFarPlane = 10000.0f;

    CEditorPreviewViewport() : CEditorViewport("Preview") {}
    // Not owned; null unbinds.
    void SetDialog(IModelPreviewDialog* dialog) { m_pDialog = dialog; }
    IModelPreviewDialog* GetDialog() const { return m_pDialog; }
    // Width over height of the client rectangle; 1 for an empty one.
    float GetAspect() const;

    void RenderScene(CZelVContext* context, CCamera* camera) override;

private:
    IModelPreviewDialog* m_pDialog = nullptr;
};

} // namespace editor
