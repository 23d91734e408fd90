// The render window's message rules: one notice per new pointer position, a double-click's
// notices and what reaches the viewport, viewport input off, the cursor answer and the identity
// camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CEditorViewport.h"
#include "CEditorViewportInput.h"
#include "CTxRenderWindow.h"
#include "editor_test_fixture.h"

using namespace editor;

namespace
{

class Parent : public IRenderWindowParent
{
public:
    std::intptr_t SendRenderNotice(ERenderNotice notice, const RenderMouse&) override
    {
        sent.push_back(notice);
        // Only the cursor query gets the configurable answer; the other notices are answered with
        // 0.
        return notice == ERenderNotice::SetCursor ? cursorAnswer : 0;
    }
    void PostRenderNotice(ERenderNotice notice) override { posted.push_back(notice); }
    std::vector<ERenderNotice> sent;
    // Kept apart from the sent notices, so a test can tell which of the two ways a notice took.
    std::vector<ERenderNotice> posted;
    std::intptr_t cursorAnswer = 0;
};

// Logs what gets through to the viewport, in order, and keeps a simple camera whose matrix changes
// only when a move arrives during a drag.
class Viewport : public IRenderViewport
{
public:
    void OnPrimaryButtonDown(std::uint32_t, int, int) override { calls.push_back("down"); }
    void OnPrimaryButtonUp(std::uint32_t, int, int) override { calls.push_back("up"); }
    void OnSecondaryButtonDown(std::uint32_t, int, int) override { calls.push_back("right down"); }
    void OnSecondaryButtonUp(std::uint32_t, int, int) override { calls.push_back("right up"); }
    void OnMiddleButtonDown(std::uint32_t, int, int) override { calls.push_back("middle down"); }
    void OnMiddleButtonUp(std::uint32_t, int, int) override { calls.push_back("middle up"); }
    void OnMouseMove(std::uint32_t, int x, int y) override
    {
        calls.push_back("move");
        // A drag turns the camera.
        if (dragMode != 0)
            cameraYaw += float(x + y);
    }
    void OnMouseWheel(std::uint32_t, int delta, int, int) override
    {
        calls.push_back("wheel " + std::to_string(delta));
    }
    int GetDragMode() const override { return dragMode; }
    bool GetCameraMatrix(float out[16]) const override
    {
        // The output is left untouched here, so a usable matrix must then come from the render
        // window itself.
        if (!hasCamera)
            return false;
        // With no yaw the elements are 0 to 15, which cannot be mistaken for the identity
        // fallback.
        for (int i = 0; i < 16; ++i)
            out[i] = float(i) + cameraYaw;
        return true;
    }
    void SetAllowPan(bool allow) override { pan = allow; }
    void SetAllowZoom(bool allow) override { zoom = allow; }

    std::vector<std::string> calls;
    // Set by the test and not changed by the button handlers, so with a non-zero value each move
    // that arrives counts as a drag.
    int dragMode = 0;
    bool hasCamera = true;
    float cameraYaw = 0;
    // Both flags start as true, so finding them false after the window is built shows that the
    // window switched them off.
    bool pan = true;
    bool zoom = true;
};

TEST(RenderWindow, TwoMovesToOnePositionGiveOneNotice)
{
    Parent parent;
    Viewport viewport;
    CTxRenderWindow window(parent, &viewport);
    EXPECT_FALSE(viewport.pan);
    EXPECT_FALSE(viewport.zoom);
    window.EnableViewportInput(true);
    window.OnMouseMove({0, 0, 0, 0}); // the very first position is new too
    window.OnMouseMove({0, 0, 0, 0});
    window.OnMouseMove({0, 4, 5, 0});
    window.OnMouseMove({0, 4, 5, 0});
    // Four messages at two positions: the repeat in each pair reaches neither the parent nor the
    // viewport.
    EXPECT_EQ(parent.sent, (std::vector<ERenderNotice>{ERenderNotice::PointerMoved, ERenderNotice::PointerMoved}));
    EXPECT_EQ(viewport.calls, (std::vector<std::string>{"move", "move"}));
}

TEST(RenderWindow, ADoubleClickIsNotPassedToTheViewport)
{
    Parent parent;
    Viewport viewport;
    CTxRenderWindow window(parent, &viewport);
    window.EnableViewportInput(true);
    // The toolkit delivers a double-click as down, up, double-click.
    window.OnLeftDown({0, 3, 3, 0});
    window.OnLeftUp({0, 3, 3, 0});
    window.OnLeftDoubleClick({0, 3, 3, 0});
    EXPECT_EQ(parent.sent, (std::vector<ERenderNotice>{ERenderNotice::LeftDown, ERenderNotice::LeftUp,
                                                       ERenderNotice::LeftDoubleClick}));
    // The double-click ends at the parent. The viewport sees one press and one release, so no
    // button stays down for it.
    EXPECT_EQ(viewport.calls, (std::vector<std::string>{"down", "up"}));
}

TEST(RenderWindow, WithViewportInputOffTheCameraNeverMoves)
{
    Parent parent;
    Viewport viewport;
    viewport.dragMode = 1;
    CTxRenderWindow window(parent, &viewport);
    float before[16];
    window.GetCameraMatrix(before);
    // The pass with input off must come first: the call list is not cleared between passes, and
    // the camera is compared with the matrix taken before both.
    for (const bool on : {false, true})
    {
        window.EnableViewportInput(on);
        parent.posted.clear();
        window.OnLeftDown({0, 1, 1, 0});
        // The shift by one keeps the second pass's positions apart from the first's, so no move
        // can be dropped as a repeat.
        window.OnMouseMove({0, 10 + int(on), 20, 0});
        window.OnMouseMove({0, 30 + int(on), 40, 0});
        window.OnLeftUp({0, 30, 40, 0});
        window.OnWheel({0, 30, 40, 120});
        window.OnRightDown({0, 1, 1, 0});
        window.OnMiddleDown({0, 1, 1, 0});
        float after[16];
        window.GetCameraMatrix(after);
        if (!on)
        {
            EXPECT_TRUE(viewport.calls.empty());
            EXPECT_TRUE(parent.posted.empty());
            EXPECT_EQ(after[0], before[0]);
        }
        else
        {
            EXPECT_EQ(parent.posted,
                      (std::vector<ERenderNotice>{ERenderNotice::ViewportDrag, ERenderNotice::ViewportDrag}));
            // The two moves add 11 + 20 and 31 + 40 to the yaw, so the first element goes from 0
            // to 102.
            EXPECT_NE(after[0], before[0]);
            // Down, two moves, up, wheel, right down and middle down.
            EXPECT_EQ(viewport.calls.size(), 7u);
        }
    }
}

TEST(RenderWindow, TheCursorAndTheCameraMatrixHaveTheirFallbacks)
{
    Parent parent;
    Viewport viewport;
    CTxRenderWindow window(parent, &viewport);
    EXPECT_EQ(window.OnSetCursor(), ERenderCursor::Arrow);
    parent.cursorAnswer = 1;
    EXPECT_EQ(window.OnSetCursor(), ERenderCursor::ParentSet);

    viewport.hasCamera = false;
    float matrix[16];
    window.GetCameraMatrix(matrix);
    // Indexes 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    // A window may also be built without a viewport, and then answers with the identity as well.
    CTxRenderWindow bare(parent, nullptr);
    bare.GetCameraMatrix(matrix);
    EXPECT_EQ(matrix[5], 1.0f);
    EXPECT_EQ(matrix[1], 0.0f);
}

// The embedded editor viewport behind the adapter the render window drives.
class ViewportWindow : public IViewportWindow
{
public:
    ViewRect GetClientRect() override { return ViewRect{0, 0, 200, 150}; }
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
    ViewPoint GetPointerScreenPos() override { return pointer; }
    ViewPoint GetScreenSize() override { return ViewPoint{1280, 1024}; }
    // The warp is stored, so a later query for the pointer sees the place it was moved to.
    void WarpPointerTo(int x, int y) override { pointer = ViewPoint{x, y}; }
    void Invalidate() override {}
    ViewPoint pointer{500, 500};
};

class EmbeddedViewport : public editortest::EditorTest
{};

TEST_F(EmbeddedViewport, ARightDragTurnsTheCameraOnlyWithViewportInput)
{
    CEditorViewport viewport("Render");
    ViewportWindow window;
    viewport.SetWindow(&window);
    CEditorViewportInput input(viewport);
    Parent parent;
    CTxRenderWindow render(parent, &input);
    ASSERT_NE(viewport.GetActiveCamera(), nullptr);

    float before[16];
    render.GetCameraMatrix(before);
    // The screen pointer is moved before each message, by the same ten pixels as the message's own
    // position, so both sources agree whichever one the viewport reads.
    const auto drag = [&] {
        render.OnRightDown({kKeyRightButton, 100, 80, 0});
        for (int step = 1; step <= 4; ++step)
        {
            window.pointer.x += 10;
            render.OnMouseMove({kKeyRightButton, 100 + 10 * step, 80, 0});
        }
        render.OnRightUp({0, 140, 80, 0});
    };
    drag();
    float after[16];
    render.GetCameraMatrix(after);
    EXPECT_TRUE(std::equal(before, before + 16, after)) << "input off: the camera stays";
    EXPECT_TRUE(parent.posted.empty());

    render.EnableViewportInput(true);
    drag();
    render.GetCameraMatrix(after);
    EXPECT_FALSE(std::equal(before, before + 16, after)) << "input on: the drag turns the camera";
    EXPECT_FALSE(parent.posted.empty());
    for (const ERenderNotice notice : parent.posted)
        EXPECT_EQ(notice, ERenderNotice::ViewportDrag);
    // The release also has to get through the adapter, otherwise the viewport would still be
    // dragging.
    EXPECT_EQ(viewport.GetDragState(), kDragNone);
    // The window is declared after the viewport and so is destroyed first; detaching it keeps the
    // viewport from holding a dead pointer in its own destructor.
    viewport.SetWindow(nullptr);
}

} // namespace
