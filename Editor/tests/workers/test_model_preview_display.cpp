// The model import preview window with the program's pane, drawn by the OpenGL driver on an X
// server of the test program's own: the imported model's ticked part fills the framed view, and
// unticking it in the list empties the view at the next paint. The pane starts from the main view's
// camera.
#include <gtest/gtest.h>

#include <wx/listctrl.h>

#include "CWxModelImportPreviewDlg.h"
#include "CWxModelPreviewPane.h"
#include "CWxRenderWindow.h"
#include "controls/display_engine.h"
#include "controls/wx_display_session.h"
#include "edit/EditOperations.h"
#include "editor_test_fixture.h"
#include "private_x_server.h"
#include "TumbleMgr.h"
#include "TxZelVideoModule.h"
#include "zelOGLEngine.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

// Last: the X headers' macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace editor;

namespace
{

// Generous bound on the toolkit's work until a canvas is on screen.
constexpr int kMaxYields = 2000;
// A pixel at least this bright in some channel shows the lit part; the cleared view is black.
constexpr unsigned long kLitChannel = 20;
// The main view's zoom the pane starts from.
constexpr float kMainZoom = 1.5f;

class ModelPreviewDisplay : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(xserver.Failure().empty()) << xserver.Failure();
        ASSERT_TRUE(session.Start("editor_model_preview_display"));
        // The pane cameras look through the core's video module.
        graphics.Start(editortest::DisplayEngine::CoreModule::Installed);
        engine = graphics.Engine();
        video = graphics.Video();
        model = engine->CreateModel();
        ASSERT_NE(nullptr, model);
        AddPanel("Panel");
    }

    void TearDown() override
    {
        session.Stop();
        if (engine != nullptr && model != nullptr)
            engine->FreeModel(model);
        graphics.Stop();
        EditorTest::TearDown();
    }

    // A 2 x 2 square across the origin in the x-y plane, both faces drawn.
    void AddPanel(const char* name)
    {
        CZelVStateNode state;
        const float positions[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        const ZELWORD indices[] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, positions, normals, nullptr, nullptr, indices, 12, name, 0,
                                 &state);
    }

    static void WaitOnScreen(wxWindow& window)
    {
        for (int i = 0; i < kMaxYields && !window.IsShownOnScreen(); ++i)
            wxYield();
        wxYield();
    }

    // The centre pixel of a canvas after the swap, 0x00RRGGBB.
    static unsigned long CentrePixel(CWxRenderWindow& canvas)
    {
        Display* display = static_cast<Display*>(canvas.GetDevice());
        XSync(display, False);
        const wxSize size = canvas.GetClientSize();
        XImage* image = XGetImage(display, canvas.GetXWindow(), size.GetWidth() / 2, size.GetHeight() / 2, 1, 1,
                                  AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFFu;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFu;
        XDestroyImage(image);
        return pixel;
    }

    static bool Lit(unsigned long pixel)
    {
        return ((pixel >> 16) & 0xFFu) >= kLitChannel || ((pixel >> 8) & 0xFFu) >= kLitChannel ||
               (pixel & 0xFFu) >= kLitChannel;
    }

    PrivateXServer& xserver = PrivateXServer::ForThisProcess();
    editortest::WxDisplaySession session;
    editortest::DisplayEngine graphics;
    CZelVOpenGLEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    CZelVModel* model = nullptr;
};

TEST_F(ModelPreviewDisplay, TheTickedPartFillsTheFramedViewAndUntickingItEmptiesTheView)
{
    // The main view's camera, zoomed in: the pane starts from it.
    CCamera main("Main");
    float zoom[16] = {};
    zoom[0] = zoom[5] = zoom[10] = kMainZoom;
    zoom[15] = 1;
    main.SetZoomMatrix(zoom);
    EditContext context;
    auto* dialog = new CWxModelImportPreviewDlg(nullptr, context, model,
                                                MakeModelPreviewPaneFactory(engine, [&main] { return &main; }));
    auto* pane = dynamic_cast<CWxModelPreviewPane*>(dialog->GetPreviewPane());
    ASSERT_NE(nullptr, pane) << "the program's pane, not the empty panel";
    ASSERT_NE(nullptr, pane->GetViewport().GetActiveCamera());
    EXPECT_EQ(kMainZoom, pane->GetViewport().GetActiveCamera()->GetZoomMatrix()[0]);
    dialog->Show();
    CWxRenderWindow& canvas = *pane->GetRenderWindow();
    WaitOnScreen(canvas);

    ASSERT_TRUE(pane->PaintNow()) << "the pane has a driver context";
    const unsigned long shown = CentrePixel(canvas);
    EXPECT_TRUE(Lit(shown)) << std::hex << shown;

    dialog->GetParts()->CheckItem(0, false);
    ASSERT_TRUE(dialog->GetModel().GetPartsToDraw().empty());
    ASSERT_TRUE(pane->PaintNow());
    EXPECT_EQ(0u, CentrePixel(canvas)) << "nothing drawn over the cleared view";
    dialog->Destroy();
}

} // namespace
