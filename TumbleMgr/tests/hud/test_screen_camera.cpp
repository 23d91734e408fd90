// The screens' camera: edge panning, drags with cursor wrapping, the help-bubble block, placement
// on the current checkpoint and the picking projection.
#include "hud/camera_checkpoint_fixture.h"

#include <cmath>
#include <string>

#include "TumbleMgr.h"
#include "TxZelVideoModule.h"

namespace
{

// The bubble manager the tests bind stands for one whose bubble is shown while this is set.
int g_BubbleShown = 0;
// Installed as the query the camera asks about the bubble. It ignores the manager it is given, so
// the fake pointer below is not read here.
int AnswerBubbleShown(CTxoHelpBubbleMgr*)
{
    return g_BubbleShown;
}
// Only the address of this number matters: it serves as a manager pointer that is not null.
int g_FakeBubbleMgr = 0;
CTxoHelpBubbleMgr* FakeBubbleMgr()
{
    // No such object exists behind the pointer, so it may be compared and passed on but must not
    // be dereferenced.
    return reinterpret_cast<CTxoHelpBubbleMgr*>(&g_FakeBubbleMgr);
}

// Starts each test with an unbounded camera, full screen and the cursor in the middle, so the view
// pans only once a test moves the cursor to an edge.
class ScreenCameraTest : public CameraCheckpointTest
{
protected:
    void SetUp() override
    {
        CameraCheckpointTest::SetUp();
        // The flag is a global and would otherwise carry over from the test before.
        g_BubbleShown = 0;
        TxoSetBubbleShownQuery(&AnswerBubbleShown);
        host.fullScreen = 1;
        host.cursorX = kWidth / 2;
        host.cursorY = kHeight / 2;
        ActivateOn(nullptr); // no set: no bounds
    }
    void TearDown() override
    {
        // The query is installed outside the fixture as well, so it is taken out before the next
        // test.
        TxoSetBubbleShownQuery(nullptr);
        CameraCheckpointTest::TearDown();
    }
    // The manager is passed in through Init, so binding one means initialising the camera again
    // with the other arguments unchanged.
    void BindBubbles()
    {
        CZelGameInitParam init(&host, nullptr);
        camera->Init(&init, screen, manager, FakeBubbleMgr());
    }
};

} // namespace

TEST_F(ScreenCameraTest, TheCursorAtAScreenEdgeSlidesTheViewOverTheGround)
{
    struct Case
    {
        const char* what;
        int fullScreen, x, y;
        // Signs rather than distances, as the distance depends on the frame time and the zoom.
        // Left and forward are negative.
        int dx, dz; // expected sign of the centre's move along x and z
    };
    const int mid = kWidth / 2;
    // The edge zone is wider than the outermost pixel: a cursor at 2 still pans and one at 3 does
    // not, with kWidth - 2 and kWidth - 3 as the counterparts on the right. In a window the edges
    // do nothing.
    const Case cases[] = {
        {"left edge", 1, 2, mid, -1, 0},
        {"one pixel in from the left edge", 1, 3, mid, 0, 0},
        {"left border", 1, 0, mid, -1, 0},
        {"right edge", 1, kWidth - 2, mid, 1, 0},
        {"one pixel in from the right edge", 1, kWidth - 3, mid, 0, 0},
        {"top edge: forward", 1, mid, 2, 0, -1},
        {"bottom edge: back", 1, mid, kHeight - 2, 0, 1},
        {"top-left corner", 1, 0, 0, -1, -1},
        {"middle", 1, mid, mid, 0, 0},
        {"windowed, left edge", 0, 0, mid, 0, 0},
        {"windowed, corner", 0, kWidth, kHeight, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActivateOn(nullptr);
        host.fullScreen = c.fullScreen;
        host.cursorX = c.x;
        host.cursorY = c.y;
        const VTriple before = camera->GetCenter();
        Step(100);
        const VTriple after = camera->GetCenter();
        EXPECT_FLOAT_EQ(after.y, before.y); // the height never changes
        const float dx = after.x - before.x;
        const float dz = after.z - before.z;
        // Turns the move into -1, 0 or 1, with a small dead zone for rounding: a move of -0.5
        // gives 0 - 1 = -1.
        EXPECT_EQ((dx > 1e-3f) - (dx < -1e-3f), c.dx) << dx;
        EXPECT_EQ((dz > 1e-3f) - (dz < -1e-3f), c.dz) << dz;
    }
}

TEST_F(ScreenCameraTest, PanningSpeedFollowsTheFrameTimeAndTheZoom)
{
    host.cursorX = 0;
    float before = camera->GetCenter().x;
    Step(100);
    // Panning left lowers x, so the difference is taken as before minus after to get a positive
    // distance.
    const float tenth = before - camera->GetCenter().x;
    EXPECT_GT(tenth, 0.0f);
    before = camera->GetCenter().x;
    Step(200);
    // The distance is proportional to the frame time: 200 must move twice as far as 100.
    EXPECT_NEAR(before - camera->GetCenter().x, 2 * tenth, 1e-3f);

    // Zoomed out to twice the size, the same frame pans twice as far.
    float zoom[16];
    MatIdentity(zoom);
    // Elements 0, 5 and 10 are the diagonal, so this scales the three axes by 2.
    zoom[0] = zoom[5] = zoom[10] = 2.0f;
    camera->SetZoomMatrix(zoom);
    before = camera->GetCenter().x;
    Step(100);
    EXPECT_NEAR(before - camera->GetCenter().x, 2 * tenth, 1e-3f);
}

TEST_F(ScreenCameraTest, NoEdgePanningWhileDraggingOrWhenTheScreenSaysNot)
{
    host.cursorX = 0;
    const VTriple start = camera->GetCenter();
    // The second argument is the screen's permission for edge panning; with 0 the cursor at the
    // edge has no effect in this frame.
    Step(100, 0);
    ExpectTriple(camera->GetCenter(), start);

    camera->OnPanBtnDown(0, kHeight / 2);
    ASSERT_EQ(camera->GetMode(), CAMERA_MODE_PAN);
    Step(100);
    // The cursor has not moved since the press, so the drag itself adds nothing either and the
    // centre must stay exactly where it was.
    ExpectTriple(camera->GetCenter(), start);
    camera->OnPanBtnUp();
    Step(100);
    // The cursor still stands at the edge, so panning resumes with the first step after the
    // release.
    EXPECT_LT(camera->GetCenter().x, start.x);
}

TEST_F(ScreenCameraTest, DragsLetTheCursorWrapUntilReleased)
{
    camera->OnAttitudeBtnDown(10, 10);
    EXPECT_EQ(camera->GetMode(), CAMERA_MODE_ATTITUDE);
    EXPECT_EQ(host.GetWrapMouseCursor(), 1);
    camera->OnAttitudeBtnUp(10, 10);
    EXPECT_EQ(camera->GetMode(), CAMERA_MODE_NONE);
    EXPECT_EQ(host.GetWrapMouseCursor(), 0);

    camera->OnPanBtnDown(10, 10);
    EXPECT_EQ(host.GetWrapMouseCursor(), 1);
    camera->OnPanBtnUp();
    EXPECT_EQ(host.GetWrapMouseCursor(), 0);

    // Releasing the other button also ends the drag, and with it the wrapping.
    camera->OnPanBtnDown(10, 10);
    camera->OnAttitudeBtnUp(10, 10);
    EXPECT_EQ(camera->GetMode(), CAMERA_MODE_NONE);
    EXPECT_EQ(host.GetWrapMouseCursor(), 0);

    // The refused press must leave the wrapping off, since no drag begins that could later turn it
    // off.
    camera->LockInputs(); // a drag the level camera refuses does not wrap the cursor
    camera->OnPanBtnDown(10, 10);
    EXPECT_EQ(host.GetWrapMouseCursor(), 0);
    camera->UnlockInputs();

    // A primary press or release ends a drag in the level camera (the play screen then no longer
    // sends the drag's own release): the wrapping ends with it.
    for (const bool press : {true, false})
        for (const bool attitude : {true, false})
        {
            SCOPED_TRACE(std::string(press ? "press" : "release") + (attitude ? " while turning" : " while panning"));
            if (attitude)
                camera->OnAttitudeBtnDown(10, 10);
            else
                camera->OnPanBtnDown(10, 10);
            // Makes sure the wrapping was on, so that the 0 below is a real change and not the
            // starting state.
            ASSERT_EQ(host.GetWrapMouseCursor(), 1);
            if (press)
                camera->OnViewPrimaryBtnDown(20, 20);
            else
                camera->OnViewPrimaryBtnUp(20, 20);
            EXPECT_EQ(camera->GetMode(), CAMERA_MODE_NONE);
            EXPECT_EQ(host.GetWrapMouseCursor(), 0);
        }
}

TEST_F(ScreenCameraTest, AShownHelpBubbleBlocksDragsAndPanningOutsideTheTrainerSet)
{
    struct Case
    {
        const char* what;
        int bound, shown;
        const char* setName;
        int blocked;
    };
    // A block needs three things together: a bound manager, a shown bubble and a set not named
    // "Trainer Set". Each of the other rows takes one of them away.
    const Case cases[] = {
        {"no bubble manager", 0, 1, "Level", 0},
        {"no bubble shown", 1, 0, "Level", 0},
        {"bubble shown", 1, 1, "Level", 1},
        {"bubble shown in the trainer set", 1, 1, "Trainer Set", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CheckpointLevel set;
        set.SetName(c.setName);
        CZelGameInitParam init(&host, nullptr);
        camera->Init(&init, screen, manager, c.bound ? FakeBubbleMgr() : nullptr);
        ActivateOn(&set);
        // Activation took over the bounds of this empty set. Without clearing them they could hold
        // the view still and look like a block.
        camera->ClearWorldBounds();
        g_BubbleShown = c.shown;
        EXPECT_EQ(camera->IsBlockedByBubble(), c.blocked);

        camera->OnAttitudeBtnDown(5, 5);
        EXPECT_EQ(camera->GetMode(), c.blocked ? CAMERA_MODE_NONE : CAMERA_MODE_ATTITUDE);
        camera->OnAttitudeBtnUp(5, 5);
        camera->OnPanBtnDown(5, 5);
        EXPECT_EQ(camera->GetMode(), c.blocked ? CAMERA_MODE_NONE : CAMERA_MODE_PAN);
        camera->OnPanBtnUp();
        EXPECT_EQ(host.GetWrapMouseCursor(), 0);

        host.cursorX = 0;
        const float before = camera->GetCenter().x;
        Step(100);
        // The view must move left exactly when nothing blocks it, so one comparison covers both
        // outcomes.
        EXPECT_EQ(camera->GetCenter().x < before, c.blocked == 0);
        host.cursorX = kWidth / 2;
        // The set is local to this pass of the loop, so the camera must drop its pointer before
        // the set is destroyed.
        camera->SetDominoSet(nullptr);
    }
    BindBubbles();
    TxoSetBubbleShownQuery(nullptr); // without the bubble code's answer nothing is shown
    EXPECT_EQ(camera->IsBlockedByBubble(), 0);
}

TEST_F(ScreenCameraTest, ActivationTakesTheSetsBoundsOrLeavesTheCameraUnclamped)
{
    // SetUp activated the camera without a set, which leaves it without bounds.
    EXPECT_EQ(camera->AreWorldBoundsValid(), 0);
    host.cursorX = 0;
    for (int i = 0; i < 20; ++i)
        Step(100);
    EXPECT_LT(camera->GetCenter().x, -100.0f); // nothing holds an unbound camera

    level.Add('A');
    ActivateOn(&level);
    EXPECT_EQ(camera->AreWorldBoundsValid(), 1);
    VTriple minimum{}, maximum{};
    camera->GetWorldBounds(minimum, maximum);
    // Ten times as many steps as the ones that took the free camera past -100, so the view has
    // time to reach the bound and push against it.
    for (int i = 0; i < 200; ++i)
        Step(100);
    EXPECT_GE(camera->GetCenter().x, minimum.x - 1e-3f);
}

TEST_F(ScreenCameraTest, ActivationPlacesTheViewOnTheCurrentCheckpoint)
{
    level.Add('B', VTriple{5, 12, -30}, 40.0f);
    ActivateOn(&level);
    ASSERT_NE(manager->GetCurrentCheckpoint(), nullptr);
    // The eye sits at the checkpoint and the centre lies 40 in front of it along z: -30 + 40 = 10.
    // The direction is centre minus eye, so it keeps that length and is not normalised.
    ExpectTriple(camera->GetCenter(), VTriple{5, 12, 10});
    ExpectTriple(camera->GetDirection(), VTriple{0, 0, 40});
    ExpectTriple(camera->GetUp(), VTriple{0, 1, 0});
    ExpectTriple(camera->GetEye(), VTriple{5, 12, -30});
    std::int32_t l, t, r, b;
    camera->GetWindowRect(l, t, r, b);
    EXPECT_EQ(r, kWidth);
    EXPECT_EQ(b, kHeight);

    // Without a current checkpoint the reset camera stays where it is.
    manager->Reset();
    // A position unlike the checkpoint's, so that a placement or a return to the origin would be
    // noticed.
    camera->SetCenter(VTriple{1, 2, 3}, 1);
    camera->Activate(nullptr);
    ExpectTriple(camera->GetCenter(), VTriple{1, 2, 3});
}

TEST_F(ScreenCameraTest, ResetGlidesBackToTheCurrentCheckpoint)
{
    CTxCheckpoint* a = level.Add('A');
    ActivateOn(&level);
    EXPECT_EQ(manager->GetTargetCheckpoint(), a); // the activation's own glide, already there
    // 1100 outlasts the glide of 1.0, so steps count thousandths. Once it has ended there is no
    // target, and a target seen later can only come from Reset.
    Step(1100, 0);
    EXPECT_EQ(manager->GetTargetCheckpoint(), nullptr);
    camera->SetCenter(VTriple{50, 10, 0}, 1);
    camera->Reset();
    EXPECT_EQ(manager->GetTargetCheckpoint(), a);
    // No step has run since Reset, so the full time of the glide is still left.
    EXPECT_FLOAT_EQ(manager->GetTimeLeft(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetDesiredOrientationTime(), 1.0f);
}

TEST_F(ScreenCameraTest, ThePickingProjectionIsFortyFiveDegreesOverTheRenderAspect)
{
    host.SetRenderWidth(1600);
    host.SetRenderHeight(800);
    float p[16];
    camera->GetProjectionMatrix(p);
    // Half of 45 degrees is 22.5, and its cotangent is about 2.414. The aspect is 1600 / 800 = 2,
    // so the first element is about 1.207.
    const float c = float(1.0 / std::tan(22.5 * 3.14159265358979323846 / 180.0));
    const float n = CTxCamera::GetNearPlane();
    const float f = CTxCamera::GetFarPlane();
    // Stored column by column, as OpenGL expects: the -1 that copies the depth into w is at index
    // 11 and the depth offset at index 14.
    const float expected[16] = {c / 2, 0, 0, 0, 0, c, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p[i], expected[i], 1e-4f * std::fabs(expected[i]) + 1e-6f) << i;

    host.SetRenderHeight(0); // an empty screen does not divide by zero
    camera->GetProjectionMatrix(p);
    EXPECT_TRUE(std::isfinite(p[0]));
}

TEST_F(ScreenCameraTest, DestroyUnbindsTheCheckpointManager)
{
    level.Add('A');
    ActivateOn(&level);
    // Lets the activation's glide end first. Otherwise the manager would still have a target and
    // the last check could not tell whether Reset had set one.
    Step(1100, 0);
    EXPECT_EQ(camera->Destroy(), 0);
    EXPECT_EQ(camera->GetCheckpointMgr(), nullptr);
    camera->Reset(); // no glide asked of a manager the camera no longer has
    EXPECT_EQ(manager->GetTargetCheckpoint(), nullptr);
}

TEST_F(ScreenCameraTest, ThePickingRayThroughTheMiddleFollowsTheView)
{
    // Without a video engine there is no ray.
    float p[16];
    camera->GetProjectionMatrix(p);
    // The camera of the fixture has no engine to ask, and it answers a zero vector instead of
    // failing.
    ExpectTriple(camera->GetRayDirection(0.0f, 0.0f, p), VTriple{0, 0, 0});

    auto* bridge = new CTxZelVideoModule(video);
    // Installed before the camera below is initialised, because that is when the camera binds to
    // the engine.
    TumbleMgr_SetVideoModule(bridge);
    {
        CTxoCamera drawn; // binds to the engine behind the installed module
        CZelGameInitParam init(&host, nullptr);
        drawn.Init(&init, screen, nullptr, nullptr);
        drawn.SetCenter(VTriple{0, 0, 0}, 0);
        // This direction is 50 long, so normalised it is (0, -30/50, -40/50), the ray expected
        // below.
        drawn.SetDirection(VTriple{0, -30, -40}, 1);
        drawn.GetProjectionMatrix(p);
        VTriple ray = drawn.GetRayDirection(0.0f, 0.0f, p);
        // Only the direction is compared, so the ray is brought to length 1 first.
        VecNormalize(ray);
        ExpectTriple(ray, VTriple{0, -0.6f, -0.8f}, 1e-3f);
    }
    // The camera has already gone out of scope. The module is uninstalled before the test gives up
    // its reference, so the global never points at a released object.
    TumbleMgr_SetVideoModule(nullptr);
    bridge->Release();
}
