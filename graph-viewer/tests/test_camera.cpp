/*
 * Checks how Camera turns mouse drags into movements of the eye and the centre. Each drag starts
 * with press, which fixes the button and start position; motion then receives the pointer position
 * and the window size, and release ends the drag. The expected values build on the default camera,
 * with its eye at (0, 50, 200) and its centre at the origin.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Camera.h"

namespace scopewell {
namespace {

float distance(const Vec3& a, const Vec3& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

void expectNear(const Vec3& expected, const Vec3& actual) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(expected[i], actual[i], 1e-3f) << "component " << i;
}

TEST(Camera, MiddleDragOverTheWindowHeightZooms) {
  Camera up;
  up.press(Camera::kMiddle, 100, 400);
  EXPECT_TRUE(up.motion(100, 0, 400, 400));
  expectNear(up.centre, up.eye);

  Camera down;
  down.press(Camera::kMiddle, 100, 0);
  down.motion(100, 400, 400, 400);
  // Dragging down by the full height doubles the distance: (0, 50, 200) becomes (0, 100, 400).
  expectNear({0, 100, 400}, down.eye);
  expectNear({0, 0, 0}, down.centre);
}

TEST(Camera, RotateKeepsTheDistanceToTheCentre) {
  Camera camera;
  const float before = distance(camera.eye, camera.centre);
  camera.press(Camera::kLeft, 200, 200);
  camera.motion(263, 150, 400, 400);
  EXPECT_NEAR(before, distance(camera.eye, camera.centre), 1e-2f);
  // A quarter turn about the vertical axis: dx = -pi/2 moves the eye from +z to -x.
  Camera quarter;
  quarter.press(Camera::kLeft, 0, 0);
  // The pixel position is rounded to 1571, which over a width of 1000 is 1.571 rather than exactly
  // pi/2, hence the wider tolerance on x and z.
  quarter.motion(static_cast<int>(std::lround(M_PI / 2 * 1000)), 0, 1000, 1000);
  EXPECT_NEAR(-200, quarter.eye[0], 0.5f);
  EXPECT_NEAR(50, quarter.eye[1], 1e-3f);
  EXPECT_NEAR(0, quarter.eye[2], 0.5f);
}

TEST(Camera, PanMovesEyeAndCentreTogether) {
  Camera camera;
  camera.press(Camera::kRight, 0, 0);
  camera.motion(-400, 0, 400, 400);  // dx = 1: 40 units along the side vector (+x here)
  expectNear({40, 50, 200}, camera.eye);
  expectNear({40, 0, 0}, camera.centre);
}

TEST(Camera, ReleaseEndsTheDragAndOtherButtonsDoNotEndIt) {
  Camera camera;
  camera.press(Camera::kMiddle, 0, 0);
  camera.release(Camera::kLeft);
  // True means a drag is still in progress, so releasing the left button left the middle drag
  // alone.
  EXPECT_TRUE(camera.motion(0, 10, 400, 400));
  camera.release(Camera::kMiddle);
  const Vec3 eye = camera.eye;
  EXPECT_FALSE(camera.motion(0, 300, 400, 400));
  expectNear(eye, camera.eye);
  // Zero-sized windows divide by one instead.
  camera.press(Camera::kMiddle, 0, 0);
  EXPECT_TRUE(camera.motion(0, 0, 0, 0));
}

}  // namespace
}  // namespace scopewell
