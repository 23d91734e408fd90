// The model preview viewport: nothing drawn before its dialog is bound, and the preview's
// perspective takes the window's aspect.
#include "CEditorPreviewViewport.h"
#include "camera/camera_fixture.h"

using namespace editor;

namespace
{
class FixedWindow : public IViewportWindow
{
public:
    ViewRect GetClientRect() override { return {0, 0, 400, 200}; }
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
    ViewPoint GetPointerScreenPos() override { return {}; }
    ViewPoint GetScreenSize() override { return {1280, 1024}; }
    void WarpPointerTo(int, int) override {}
    void Invalidate() override {}
};

// Notes the perspective the preview asks for and whether anything was cleared.
class NotingContext : public CZelVTestContext
{
public:
    using CZelVTestContext::CZelVTestContext;
    void Perspective(float fovy, float aspect, float zNear, float zFar) override
    {
        aspects.push_back(aspect);
        fields.push_back(fovy);
        CZelVTestContext::Perspective(fovy, aspect, zNear, zFar);
    }
    void Clear(unsigned long buffers) override
    {
        ++clears;
        CZelVTestContext::Clear(buffers);
    }
    std::vector<float> aspects, fields;
    int clears = 0;
};

class Dialog : public IModelPreviewDialog
{
public:
    CZelVFont* GetPreviewFont() override { return nullptr; }
    CZelVLight* GetPreviewLight() override { return nullptr; }
    void RenderPreviewObject() override { ++objects; }
    void RenderCheckedParts(CZelVContext* context) override { partsContext = context; }
    int objects = 0;
    CZelVContext* partsContext = nullptr;
};

class PreviewViewport : public CameraTest
{};
} // namespace

TEST_F(PreviewViewport, DrawsNothingUnboundAndUsesTheWindowsAspect)
{
    NotingContext notes(engine, nullptr);
    CZelVContext* before = engine->GetContext();
    engine->SetContext(&notes);
    {
        FixedWindow window;
        CEditorPreviewViewport viewport;
        viewport.SetWindow(&window);
        viewport.OnSize();
        EXPECT_FLOAT_EQ(2.0f, viewport.GetAspect());
        // Before the dialog is bound: the pane camera looks, but nothing is cleared or drawn.
        viewport.RenderPane(&notes, viewport.GetActiveCamera());
        EXPECT_EQ(0, notes.clears);
        notes.aspects.clear();

        Dialog dialog;
        viewport.SetDialog(&dialog);
        viewport.RenderPane(&notes, viewport.GetActiveCamera());
        ASSERT_FALSE(notes.aspects.empty());
        for (float aspect : notes.aspects)
            EXPECT_FLOAT_EQ(2.0f, aspect);
        EXPECT_FLOAT_EQ(45.0f, notes.fields.back());
        EXPECT_EQ(1, notes.clears);
        EXPECT_EQ(1, dialog.objects);
        EXPECT_EQ(&notes, dialog.partsContext);
        // Clicks select nothing: a left click and a drag leave no drag running.
        viewport.OnPrimaryButtonDown(kKeyLeftButton, 10, 10);
        viewport.OnMouseMove(kKeyLeftButton, 30, 30);
        viewport.OnPrimaryButtonUp(0, 30, 30);
        EXPECT_EQ(kDragNone, viewport.GetDragState());
    }
    engine->SetContext(before);
}
