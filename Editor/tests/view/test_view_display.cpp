// The 3D view on the test's X server with the OpenGL driver: four panes drawn from one viewport
// each leave their own pixels, a middle drag handed to the view pans the pane it starts in, and
// a repeated move to the same point reaches the viewport once. Frames are read back with
// XGetImage after the swap.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/frame.h>

#include "CEditorView.h"
#include "CEditorPreviewViewport.h"
#include "CEditorViewport.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxZelVideoModule.h"
#include "controls/display_engine.h"
#include "controls/wx_display_session.h"
#include "private_x_server.h"
#include "editor_test_fixture.h"
#include "wait_support.h"
#include "zelOGLEngine.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"

// Last: the X headers' macros clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace editor;

namespace
{
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The view's clear colour, 0.6 grey.
constexpr int kBackground = 153;

class FakeFrame : public IEditorViewFrame
{
public:
    CEditorViewport* GetViewActiveViewport() override { return viewport.get(); }
    CZelVideoEngine* GetViewVideoEngine() override { return engine; }
    bool IsViewPlaying() override { return false; }
    CTxButton* GetViewCurrentTool() override { return nullptr; }
    void RunViewCommand(std::uint32_t command) override { commands.push_back(command); }
    void SetViewStatusPane(int, const std::string&) override {}
    float GetViewSnapStep() override { return 0.0f; }
    bool IsViewItemChecked(std::uint32_t) override { return true; }

    std::unique_ptr<CEditorViewport> viewport = std::make_unique<CEditorViewport>("Main");
    CZelVideoEngine* engine = nullptr;
    std::vector<std::uint32_t> commands;
};

struct Frame
{
    int width = 0, height = 0;
    std::vector<unsigned char> grey; // one byte per pixel: the green channel
    int At(int x, int y) const { return grey[static_cast<std::size_t>(y * width + x)]; }
    // Pixels that differ from the clear colour inside a rectangle.
    int Drawn(int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += std::abs(At(x, y) - kBackground) > 8 ? 1 : 0;
        return count;
    }
};

class ViewDisplay : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Frames are read back from the window: on the program's own server no other program's window
        // can cover it.
        ASSERT_TRUE(xserver.Failure().empty()) << xserver.Failure();
        ASSERT_TRUE(session.Start("editor_view_display"));
        graphics.Start(editortest::DisplayEngine::CoreModule::Without, editortest::DisplayEngine::Init::Now);
        engine = graphics.Engine();
        frame.engine = engine;
        top = new wxFrame(nullptr, wxID_ANY, "view");
        view = new CEditorView(top, frame);
        top->SetClientSize(kWidth, kHeight);
        top->Show();
    }
    void TearDown() override
    {
        if (view != nullptr)
            view->DetachFromFrame();
        if (top != nullptr)
            top->Destroy();
        session.Stop();
        graphics.Stop();
        EditorTest::TearDown();
    }

    // Paints until the view has its context and a frame was swapped; then reads it.
    Frame Paint()
    {
        EXPECT_TRUE(Eventually([this] {
            view->Refresh(false);
            view->Update();
            wxTheApp->Yield(true);
            return view->HasRenderContext();
        })) << "the view made no render context";
        view->Refresh(false);
        view->Update();
        wxTheApp->Yield(true);
        Display* display = wxGetX11Display();
        XSync(display, False);
        const wxSize size = view->GetClientSize();
        Frame out{size.GetWidth(), size.GetHeight(), {}};
        XImage* image =
            XGetImage(display, static_cast<Window>(view->GetXWindow()), 0, 0, static_cast<unsigned>(out.width),
                      static_cast<unsigned>(out.height), AllPlanes, ZPixmap);
        EXPECT_NE(nullptr, image);
        if (image == nullptr)
            return out;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.grey.push_back(static_cast<unsigned char>((XGetPixel(image, x, y) >> 8) & 0xFF));
        XDestroyImage(image);
        return out;
    }

    void Send(wxEventType type, int x, int y, bool middle)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.m_middleDown = middle;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    }

    PrivateXServer& xserver = PrivateXServer::ForThisProcess();
    editortest::WxDisplaySession session;
    editortest::DisplayEngine graphics;
    CZelVOpenGLEngine* engine = nullptr;
    FakeFrame frame;
    wxFrame* top = nullptr;
    CEditorView* view = nullptr;
};
} // namespace

TEST_F(ViewDisplay, FourPanesEachDrawAndAMiddleDragPansThePaneItStartsIn)
{
    frame.viewport->SetVisiblePaneCount(4);
    const Frame first = Paint();
    ASSERT_EQ(kWidth, first.width);
    const int w = first.width, h = first.height;
    const int panes[4][4] = {{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(first.Drawn(panes[i][0], panes[i][1], panes[i][2], panes[i][3]), 50) << "pane " << i;

    // A middle drag in the bottom-left pane ("Top") pans that pane's camera.
    CCamera* topPane = frame.viewport->GetCamera(2);
    const VTriple before = topPane->GetCenter();
    Send(wxEVT_MIDDLE_DOWN, 100, 220, true);
    EXPECT_EQ(topPane, frame.viewport->GetActiveCamera());
    for (int step = 1; step <= 4; ++step)
        Send(wxEVT_MOTION, 100 + 10 * step, 220 + 8 * step, true);
    Send(wxEVT_MIDDLE_UP, 140, 252, false);
    const VTriple after = topPane->GetCenter();
    EXPECT_GT(std::fabs(after.x - before.x) + std::fabs(after.z - before.z), 0.01f)
        << "centre " << after.x << "," << after.y << "," << after.z;
    const Frame panned = Paint();
    int changed = 0;
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            changed += first.At(x, y) != panned.At(x, y) ? 1 : 0;
    EXPECT_GT(changed, 0) << "the Top pane looks the same after the pan";

    // A repeated move to the same point reaches the viewport once.
    const int moves = view->GetForwardedMoves();
    Send(wxEVT_MOTION, 300, 50, false);
    Send(wxEVT_MOTION, 300, 50, false);
    EXPECT_EQ(moves + 1, view->GetForwardedMoves());
}

TEST_F(ViewDisplay, DeleteRunsTheDeleteCommandAndMessagesShowInTheStrip)
{
    Paint();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    key.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(std::vector<std::uint32_t>{kCommandDelete}, frame.commands);

    view->ShowViewMessage(5, "(EE) Out of memory");
    EXPECT_EQ(" Out of memory", view->GetMessageStrip().GetDisplayText());
    const Frame strip = Paint();
    // The strip's dark blue band across the top rows (green channel about 0.1 of full).
    EXPECT_LT(strip.At(strip.width - 5, 3), 60);
}

namespace
{
// A level whose world model is one cube of side 40 about the origin.
class CubeLevel : public CTxBasicDominoSet
{
public:
    CTxBasicDominoSet* GetDominoWorld() override { return this; }
};

CTxBasicDominoSet* MakeCubeLevel(CTxVideoModule* video)
{
    auto* level = new CubeLevel();
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    std::vector<TXVtx3> corners;
    for (int i = 0; i < 8; ++i)
    {
        const VTriple at{(i & 1) ? 20.0f : -20.0f, (i & 2) ? 20.0f : -20.0f, (i & 4) ? 20.0f : -20.0f};
        corners.push_back({at, {0, 1, 0}, 0, 0, {1, 0.2f, 0.2f, 1}});
    }
    // Both windings of every face, so the cube shows whatever the culling.
    const unsigned short faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                        {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<unsigned short> indices;
    for (const auto& f : faces)
        indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3], f[0], f[2], f[1], f[0], f[3], f[2]});
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 8, corners.data(),
                                   static_cast<std::uint32_t>(indices.size()), indices.data(), "Cube", nullptr);
    level->SetModel(static_cast<CZelVModel*>(model), 1);
    return level;
}
} // namespace

TEST_F(ViewDisplay, ASmallLevelShowsInEveryPane)
{
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);
    frame.viewport = std::make_unique<CEditorViewport>("Main");
    frame.viewport->SetVisiblePaneCount(4);
    const Frame empty = Paint();
    CTxBasicDominoSet* level = MakeCubeLevel(video);
    TumbleMgr_SetActiveDominoSet(level);
    SetVisibleObjectKinds(0xFFFFFFFFu);
    const Frame drawn = Paint();
    const int w = drawn.width, h = drawn.height;
    const int panes[4][4] = {{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
    for (int i = 0; i < 4; ++i)
    {
        int changed = 0;
        for (int y = panes[i][1]; y < panes[i][3]; ++y)
            for (int x = panes[i][0]; x < panes[i][2]; ++x)
                changed += empty.At(x, y) != drawn.At(x, y) ? 1 : 0;
        // The three flat panes draw wire frames (solids style 0): the cube's outline only.
        EXPECT_GT(changed, 40) << "pane " << i << " shows nothing of the level";
    }
    TumbleMgr_SetActiveDominoSet(nullptr);
    level->Release();
    frame.viewport.reset();
    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
}

TEST_F(ViewDisplay, ThePreviewViewportTakesItsWindowsAspectAndDrawsNothingUnbound)
{
    Paint(); // the view's context is the engine's current one
    auto* window = new wxWindow(top, wxID_ANY, wxDefaultPosition, wxSize(400, 200));
    window->SetClientSize(400, 200);
    CWxViewportWindow adapter(window);
    CEditorPreviewViewport preview;
    preview.SetWindow(&adapter);
    preview.OnSize();
    EXPECT_FLOAT_EQ(2.0f, preview.GetAspect());
    // Before its dialog is bound the preview draws nothing and does not fail.
    preview.RenderPane(view->GetRenderContext(), preview.GetActiveCamera());
    preview.RenderScene(view->GetRenderContext(), preview.GetActiveCamera());
    preview.SetWindow(nullptr);
    window->Destroy();
}

TEST_F(ViewDisplay, TheEditOperationsSeeTheActivePaneCamera)
{
    Paint();
    IEditorEditView& edit = view->GetEditView();
    ASSERT_TRUE(edit.HasActiveCamera());
    CCamera* active = frame.viewport->GetActiveCamera();
    // The helper plane is the active pane's hidden reference plane.
    const float raised[4] = {0, 1, 0, -3};
    ASSERT_TRUE(edit.SetHelperPlane(raised));
    EXPECT_FLOAT_EQ(-3.0f, active->GetReferencePlane().GetPlane()[3]);
    float read[4] = {};
    ASSERT_TRUE(edit.GetHelperPlane(read));
    EXPECT_FLOAT_EQ(1.0f, read[1]);
    // Focusing sets every pane's pivot; no focus turns the handles off.
    edit.FocusCameras(nullptr);
    for (int i = 0; i < kPaneCameraCount; ++i)
        EXPECT_EQ(0, frame.viewport->GetCamera(i)->IsPivotEnabled());
    edit.LockCameraInputs();
    EXPECT_EQ(1, active->GetInputLockCount());
    edit.UnlockCameraInputs();
    EXPECT_EQ(0, active->GetInputLockCount());
    EXPECT_EQ(0, edit.GetCursorWrapX());
    // Without a viewport every query answers its missing value.
    frame.viewport.reset();
    EXPECT_FALSE(edit.HasActiveCamera());
    EXPECT_EQ(nullptr, edit.GetModelViewMatrix());
    EXPECT_FALSE(edit.GetHelperPlane(read));
}

TEST_F(ViewDisplay, TheSelectionRectangleShowsOnlyWhileARectangleDragRuns)
{
    view->SetSelectionRectangle(-0.5f, -0.5f, 0.5f, 0.5f);
    // The rectangle's left edge at x = 0.25 w, from 0.25 h to 0.75 h.
    auto whiteOnEdge = [](const Frame& f) {
        int white = 0;
        for (int y = f.height / 4 + 5; y < f.height * 3 / 4 - 5; ++y)
            for (int x = f.width / 4 - 1; x <= f.width / 4 + 1; ++x)
                white += f.At(x, y) > 240 ? 1 : 0;
        return white;
    };
    const int before = whiteOnEdge(Paint());
    Send(wxEVT_LEFT_DOWN, 300, 200, false);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(320, 220));
    move.m_leftDown = true;
    move.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(move);
    ASSERT_EQ(kDragRectSelect, frame.viewport->GetDragState());
    const int during = whiteOnEdge(Paint());
    EXPECT_GT(during, before + 50);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(wxPoint(320, 220));
    up.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(up);
    view->ResetSelectionRectangle();
    EXPECT_EQ(kDragNone, frame.viewport->GetDragState());
}

TEST_F(ViewDisplay, PicksFallBackToTheReferencePlaneAndKeepThePointWithoutACamera)
{
    Paint();
    // The projection pane looks down at the ground from above: the middle of the window meets y = 0
    // at the camera's centre.
    WorldPick pick;
    ASSERT_EQ(0, view->PickWorldPoint(kWidth / 2, kHeight / 2, pick));
    EXPECT_NEAR(0.0f, pick.point.y, 1e-3f);
    EXPECT_NEAR(0.0f, pick.point.x, 0.5f);
    EXPECT_GT(pick.distance, 0.0f);
    EXPECT_EQ(nullptr, pick.object);
    // Above the ground and looking up, the ray meets the ground behind the eye: -1, the origin and
    // distance -1.
    frame.viewport->GetActiveCamera()->SetCenter(VTriple{0, 50, 0}, 0);
    frame.viewport->GetActiveCamera()->SetDirection(VTriple{0, 20, -100}, 1);
    frame.viewport->GetActiveCamera()->Look();
    WorldPick miss;
    EXPECT_EQ(-1, view->PickWorldPoint(kWidth / 2, 10, miss));
    EXPECT_FLOAT_EQ(-1.0f, miss.distance);
    EXPECT_FLOAT_EQ(0.0f, miss.point.y);
    // No viewport, no camera: -1 and the point as it came.
    frame.viewport.reset();
    WorldPick kept;
    kept.point = VTriple{1, 2, 3};
    EXPECT_EQ(-1, view->PickWorldPoint(10, 10, kept));
    EXPECT_FLOAT_EQ(2.0f, kept.point.y);
}

namespace
{
// A preview picture: 24-bit pixels, blue-green-red, rows from the bottom up.
struct Picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> bytes;
    // Channel 0 blue, 1 green, 2 red of the pixel x across and row up from the bottom.
    int At(int x, int row, int channel) const
    {
        return bytes[static_cast<std::size_t>((row * width + x) * 3 + channel)];
    }
    bool Drawn(int x, int row) const
    {
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(At(x, row, channel) - kBackground) > 8)
                return true;
        return false;
    }
    // Drawn pixels in rows [from, to) counted from the bottom.
    int DrawnInRows(int from, int to) const
    {
        int count = 0;
        for (int row = from; row < to; ++row)
            for (int x = 0; x < width; ++x)
                count += Drawn(x, row) ? 1 : 0;
        return count;
    }
};
} // namespace

// The level's preview picture: the level through the active pane's camera, scaled to the size
// asked, blue-green-red from the bottom row up; through the thumbnail camera's matrix when one is
// given; nothing without a viewport.
TEST_F(ViewDisplay, ThePreviewPictureShowsTheLevelScaledBottomRowFirst)
{
    auto* video = new CTxZelVideoModule(engine);
    TumbleMgr_SetVideoModule(video);
    CTxBasicDominoSet* level = MakeCubeLevel(video);
    // A red cube, so that the order of the channels shows.
    CZelVSubdivisionInfo* cube = level->GetModel()->GetSubdivision("Cube");
    ASSERT_NE(nullptr, cube);
    CZelVStateNode* state = cube->GetPartitionVtxList(0)->GetStateNode();
    state->SetAmbient(Color4{1, 0, 0, 1});
    state->SetDiffuse(Color4{1, 0, 0, 1});
    TumbleMgr_SetActiveDominoSet(level);
    SetVisibleObjectKinds(0xFFFFFFFFu);
    Paint();
    constexpr int kPictureWidth = 64;
    constexpr int kPictureHeight = 48;
    Picture picture{kPictureWidth, kPictureHeight, std::vector<unsigned char>(kPictureWidth * kPictureHeight * 3, 0)};
    ASSERT_TRUE(view->RenderToBuffer(kPictureWidth, kPictureHeight, picture.bytes.data(), nullptr));
    for (const auto& corner : {std::pair{0, 0}, std::pair{kPictureWidth - 1, kPictureHeight - 1}})
        EXPECT_FALSE(picture.Drawn(corner.first, corner.second)) << "the clear colour at " << corner.first;
    EXPECT_GT(picture.DrawnInRows(0, kPictureHeight), 100) << "the cube shows";

    // The thumbnail camera 200 in front of the cube and 60 below it: the cube shows in the upper
    // half of the picture, which comes last.
    const float below[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 60, -200, 1};
    std::fill(picture.bytes.begin(), picture.bytes.end(), 0);
    ASSERT_TRUE(view->RenderToBuffer(kPictureWidth, kPictureHeight, picture.bytes.data(), below));
    EXPECT_GT(picture.DrawnInRows(kPictureHeight / 2, kPictureHeight), 40);
    EXPECT_EQ(0, picture.DrawnInRows(0, kPictureHeight / 2 - 2));
    // The cube is red: where blue and red differ, red is the third byte.
    int red = 0, blue = 0;
    for (int row = kPictureHeight / 2; row < kPictureHeight; ++row)
        for (int x = 0; x < kPictureWidth; ++x)
        {
            red += picture.At(x, row, 2) > picture.At(x, row, 0) + 20 ? 1 : 0;
            blue += picture.At(x, row, 0) > picture.At(x, row, 2) + 20 ? 1 : 0;
        }
    EXPECT_GT(red, 40);
    EXPECT_EQ(0, blue);

    // The view draws itself again afterwards.
    EXPECT_GT(Paint().Drawn(0, 0, kWidth, kHeight), 100);
    std::unique_ptr<CEditorViewport> viewport = std::move(frame.viewport);
    EXPECT_FALSE(view->RenderToBuffer(kPictureWidth, kPictureHeight, picture.bytes.data(), nullptr));
    TumbleMgr_SetActiveDominoSet(nullptr);
    level->Release();
    viewport.reset();
    TumbleMgr_SetVideoModule(nullptr);
    video->Release();
}
