// The camera's per-frame speeds, eased animations and mouse navigation.
#include "camera_fixture.h"

namespace
{

// Adds a camera with a window of 800 × 600, so a drag of 80 pixels across is 0.1 window widths and
// 60 pixels down is 0.1 heights. The camera is made after the base fixture has registered the
// module and deleted before that is taken away.
class NavigationTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        camera = new CTxCamera("Play");
        camera->SetWindowRect(0, 0, 800, 600, 600);
    }
    void TearDown() override
    {
        delete camera;
        CameraTest::TearDown();
    }
    CTxCamera* camera = nullptr;
};

} // namespace

TEST_F(NavigationTest, TheZoomAnimationEasesOutAndEndsOnItsTarget)
{
    camera->SetDesiredZoom(2.0f, 1.0f);
    camera->Action(0.5f);
    EXPECT_FLOAT_EQ(camera->GetZoomMatrix()[0], 1.75f); // 0.25 · 1 + 0.75 · 2
    EXPECT_FLOAT_EQ(camera->GetZoomMatrix()[5], 1.75f);
    // Together 0.5 + 0.3 + 0.3 = 1.1 seconds, more than the animation's one second.
    camera->Action(0.3f);
    camera->Action(0.3f); // overshoots the time: lands exactly on the target
    EXPECT_FLOAT_EQ(camera->GetZoomMatrix()[0], 2.0f);
    EXPECT_FLOAT_EQ(camera->GetDesiredZoomTimeLeft(), 0.0f);
    // A finished animation must not start again or drift further.
    camera->Action(0.5f);
    EXPECT_FLOAT_EQ(camera->GetZoomMatrix()[0], 2.0f);
    ExpectNear(camera->GetDesiredZoomCenter(), camera->GetCenter());

    // With a centre the view also travels there, ending on it.
    camera->SetDesiredZoom(1.0f, VTriple{10, 0, 0}, 2.0f);
    ExpectNear(camera->GetDesiredZoomCenter(), VTriple{10, 0, 0});
    // Half of the two seconds is left, and the start keeps the square of that share: 0.25 · 0 +
    // 0.75 · 10 = 7.5.
    camera->Action(1.0f);
    ExpectNear(camera->GetCenter(), VTriple{7.5f, 0, 0});
    camera->Action(1.0f);
    ExpectNear(camera->GetCenter(), VTriple{10, 0, 0});
}

TEST_F(NavigationTest, OrientationAndAttitudeAnimationsEndExactlyOnTheirTargets)
{
    const VTriple eye{30, 40, 50};
    const VTriple centre{0, 5, 0};
    camera->SetAttitude(VTriple{0.4f, 0, 0}, 1);
    camera->SetDesiredOrientation(eye, centre, VTriple{0, 1, 0}, 1.0f);
    // Seven steps of 0.17 make 1.19 seconds. The sixth passes the end at 1.02, so the seventh also
    // shows that nothing moves afterwards.
    for (int i = 0; i < 7; ++i)
        camera->Action(0.17f);
    ExpectNear(camera->GetCenter(), centre);
    ExpectNear(camera->GetEye(), eye, 1e-3f);
    // The starting tilt of 0.4 is gone: the orientation animation also leads the attitude back to
    // zero.
    ExpectNear(camera->GetAttitude(), VTriple{0, 0, 0});
    EXPECT_FLOAT_EQ(camera->GetDesiredOrientationTime(), 0.0f);

    camera->SetDesiredAttitude(VTriple{0.2f, -0.1f, 0}, 0.5f);
    camera->Action(0.25f);
    ExpectNear(camera->GetAttitude(), VTriple{0.15f, -0.075f, 0}); // a quarter of the start left
    camera->Action(0.4f);
    ExpectNear(camera->GetAttitude(), VTriple{0.2f, -0.1f, 0});
}

// A time of zero means that the request is dropped; the camera does not jump to the target either.
TEST_F(NavigationTest, ATimeOfZeroStartsNoAnimation)
{
    const VTriple eyeBefore = camera->GetEye();
    camera->SetDesiredOrientation(VTriple{1, 2, 3}, VTriple{4, 5, 6}, VTriple{0, 1, 0}, 0.0f);
    camera->SetDesiredAttitude(VTriple{1, 1, 0}, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetDesiredZoomTimeLeft(), 0.0f);
    camera->Action(0.1f);
    camera->Action(0.1f);
    ExpectNear(camera->GetEye(), eyeBefore);
    ExpectNear(camera->GetAttitude(), VTriple{0, 0, 0});
}

TEST_F(NavigationTest, PanAndButtonSpeedsApplyOncePerCall)
{
    camera->SetXCameraVel(1.0f);
    // From the default eye at (0, 50, 125) the sideways step is 125 / 134.63, about 0.928. The
    // next call lasts a fiftieth of the time and must add the same amount.
    camera->Action(0.5f);
    const VTriple first = camera->GetCenter();
    camera->Action(0.01f);
    const VTriple second = camera->GetCenter();
    // Sideways (up × view direction, not normalised) by the speed, whatever the frame time.
    EXPECT_NEAR(first.x, 125.0f / std::sqrt(50.0f * 50.0f + 125.0f * 125.0f), 1e-5f);
    EXPECT_NEAR(second.x - first.x, first.x, 1e-5f);
    EXPECT_FLOAT_EQ(second.y, 0.0f);

    // Only the height speed: the step runs but the centre stays.
    camera->SetXCameraVel(0.0f);
    camera->SetYCameraVel(1.4f);
    camera->Action(1.0f);
    ExpectNear(camera->GetCenter(), second);

    camera->SetYCameraVel(0.0f);
    // Two calls add 0.1 each and give 0.2, although their frame times are 0.5 and 0.001.
    camera->SetAttitudeVel(VTriple{0.1f, 0, 0});
    camera->Action(0.5f);
    camera->Action(0.001f);
    EXPECT_NEAR(camera->GetAttitude().x, 0.2f, 1e-6f);

    // A pan while the world bounds hold the centre: clamped into the box.
    camera->SetAttitudeVel(VTriple{0, 0, 0});
    camera->SetWorldBounds(VTriple{-1, -1, -1}, VTriple{1, 1, 1});
    // Without the box this would carry the centre far out along z. After the earlier pans x is
    // already about 1.86, so the clamp has to pull in that axis too.
    camera->SetZCameraVel(-50.0f);
    camera->Action(0.1f);
    EXPECT_LE(std::fabs(camera->GetCenter().z), 1.0f);
    EXPECT_LE(std::fabs(camera->GetCenter().x), 1.0f);
}

TEST_F(NavigationTest, WheelZoomFloorsAndMovesTheCentreOnlyWhenZoomingIn)
{
    const VTriple point{8, 0, -4};
    // The zoom changes by the wheel value divided by 1000. This step would reach 1 - 1 = 0 and
    // stops at 0.205, while the centre travels three quarters of the way to the point: 8 becomes 6
    // and -4 becomes -3.
    camera->OnZoom(1000, point);
    EXPECT_FLOAT_EQ(camera->GetZoomMatrix()[0], 0.205f);
    EXPECT_FLOAT_EQ(camera->GetZoomMatrix()[10], 0.205f);
    ExpectNear(camera->GetCenter(), VTriple{6, 0, -3});
    // Zooming out adds 0.4 to 0.205, and the distant point has no influence on the centre.
    camera->OnZoom(-400, VTriple{100, 100, 100});
    EXPECT_FLOAT_EQ(camera->GetZoomMatrix()[0], 0.605f);
    ExpectNear(camera->GetCenter(), VTriple{6, 0, -3});
}

TEST_F(NavigationTest, TheAttitudeThresholdLimitsEachAxisOnItsOwn)
{
    camera->SetAttitudeMouseDeltaThreshold(0.5f, 0.0f);
    // A first drag of 0.4 window widths (and 0.5 heights).
    camera->OnAttitudeBtnDown(100, 100);
    // (420 - 100) / 800 = 0.4 and (400 - 100) / 600 = 0.5. A threshold of 0 means no limit, so
    // only x is held at 0.5.
    camera->OnAttitudeBtnUp(420, 400);
    EXPECT_FLOAT_EQ(camera->GetAttitudeDragOffset().x, 0.4f);
    EXPECT_FLOAT_EQ(camera->GetAttitudeDragOffset().y, 0.5f);
    // The next drag adds at most 0.1 in x; y has no limit.
    camera->OnAttitudeBtnDown(100, 100);
    camera->OnAttitudeBtnUp(500, 400);
    EXPECT_NEAR(camera->GetAttitudeDragOffset().x, 0.5f, 1e-6f);
    EXPECT_NEAR(camera->GetAttitudeDragOffset().y, 1.0f, 1e-6f);
    // While dragging the same limit holds for the attitude itself (doubled by the move step).
    camera->SetAttitudeMouseDeltaThreshold(0.6f, 0.0f);
    camera->OnAttitudeBtnDown(0, 0);
    // The offset from the earlier drags is 0.5, which leaves 0.1 of the new limit 0.6. The full
    // window width is cut to that and doubled to 0.2; in y, 60 / 600 = 0.1 doubles to 0.2 without
    // a cut.
    EXPECT_EQ(camera->OnMouseMove(nullptr, 800, 60), 1);
    EXPECT_NEAR(camera->GetAttitude().x, 0.2f, 1e-5f);
    EXPECT_NEAR(camera->GetAttitude().y, 0.2f, 1e-5f);
}

TEST_F(NavigationTest, LockBitOneKeepsTheTurnAndInversionNegates)
{
    camera->SetAttitudeLockFlags(1);
    camera->OnAttitudeBtnDown(0, 0);
    camera->OnMouseMove(nullptr, 80, 60);
    EXPECT_FLOAT_EQ(camera->GetAttitude().x, 0.0f);
    // 60 / 600 = 0.1, doubled by the move step; the lock holds x alone.
    EXPECT_NEAR(camera->GetAttitude().y, 0.2f, 1e-6f);
    camera->OnAttitudeBtnUp(80, 60);

    camera->SetAttitudeLockFlags(0);
    camera->SetInvertCursorXAxis(1);
    camera->SetAttitudeCursorSensitivity(2.0f);
    camera->OnAttitudeBtnDown(0, 0);
    camera->OnMouseMove(nullptr, 80, 0);
    // 80 / 800 = 0.1, doubled by the move step and again by the sensitivity, then negated.
    EXPECT_NEAR(camera->GetAttitude().x, -0.4f, 1e-6f);
}

TEST_F(NavigationTest, APanDragMovesTheCentreInTheGroundPlane)
{
    camera->OnPanBtnDown(400, 300);
    EXPECT_EQ(camera->GetMode(), CAMERA_MODE_PAN);
    camera->OnMouseMove(nullptr, 400, 360); // down the window: towards the viewer
    EXPECT_FLOAT_EQ(camera->GetCenter().y, 0.0f);
    EXPECT_GT(camera->GetCenter().z, 0.0f);
    EXPECT_NEAR(camera->GetCenter().x, 0.0f, 1e-4f);
    camera->OnPanBtnUp();
    EXPECT_EQ(camera->GetMode(), CAMERA_MODE_NONE);
}

TEST_F(NavigationTest, AReleaseClearsEverySpeed)
{
    camera->SetMode(CAMERA_MODE_ZOOM_OUT);
    camera->SetZoomOutVel(0.7f);
    camera->SetZoomInVel(0.2f);
    camera->SetXCameraVel(1.4f);
    camera->SetAttitudeVel(VTriple{0.1f, 0, 0});
    // The release clears the zoom, pan and attitude speeds together with the mode, whichever of
    // them was in use.
    camera->OnViewPrimaryBtnUp(0, 0);
    EXPECT_EQ(camera->GetMode(), CAMERA_MODE_NONE);
    EXPECT_FLOAT_EQ(camera->GetZoomOutVel(), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetZoomInVel(), 0.0f);
    ExpectNear(camera->GetCameraVel(), VTriple{0, 0, 0});
    ExpectNear(camera->GetAttitudeVel(), VTriple{0, 0, 0});
    // A primary click never starts a button action.
    camera->OnViewPrimaryBtnDown(10, 10);
    EXPECT_EQ(camera->GetMode(), CAMERA_MODE_NONE);
}

TEST_F(NavigationTest, LockedInputsIgnoreTheMouseButNotTheAnimations)
{
    camera->LockInputs();
    camera->LockInputs();
    // Locks are counted: two locks and one unlock leave one, and the inputs stay locked.
    camera->UnlockInputs();
    EXPECT_EQ(camera->GetInputLockCount(), 1);
    camera->OnAttitudeBtnDown(0, 0);
    EXPECT_EQ(camera->GetMode(), CAMERA_MODE_NONE);
    camera->OnZoom(300, VTriple{5, 0, 0});
    EXPECT_FLOAT_EQ(camera->GetZoomMatrix()[0], 1.0f);
    camera->SetMode(CAMERA_MODE_ZOOM_IN);
    camera->SetZoomInVel(0.7f);
    // Ignored because of the lock, so the speed that a release would normally clear is still 0.7.
    camera->OnViewPrimaryBtnUp(0, 0);
    EXPECT_FLOAT_EQ(camera->GetZoomInVel(), 0.7f);
    // Cleared by hand, since a zoom speed still running would add to the animation checked next.
    camera->SetZoomInVel(0.0f);

    camera->SetDesiredZoom(3.0f, 1.0f);
    camera->Action(1.0f);
    EXPECT_FLOAT_EQ(camera->GetZoomMatrix()[0], 3.0f);
}
