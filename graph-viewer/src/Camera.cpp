/*
 * Turns mouse drags into camera positions. A press chooses the drag and records the mouse position
 * and the camera; each motion then works from the recorded camera and the mouse's whole offset
 * from the press, not from the previous motion, so rounding does not build up. Dragging moves the
 * eye, and panning also the centre, but up stays as it is.
 */
#include "Camera.h"

#include <cmath>

namespace scopewell {
namespace {

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scale(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A vector of length 0 stays as it is.
Vec3 normalise(const Vec3& a) {
  const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return length > 0 ? scale(a, 1 / length) : a;
}
// Right-handed rotation of v about the unit axis (Rodrigues).
Vec3 rotate(const Vec3& v, const Vec3& axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float along = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
  return add(add(scale(v, c), scale(cross(axis, v), s)), scale(axis, along * (1 - c)));
}

}  // namespace

void Camera::keepStart() {
  startEye_ = eye;
  startCentre_ = centre;
  startUp_ = up;
}

void Camera::press(Button button, int x, int y) {
  drag_ = button == kLeft ? Drag::kRotate : button == kMiddle ? Drag::kZoom : Drag::kPan;
  pressX_ = x;
  pressY_ = y;
  keepStart();
}

void Camera::release(Button button) {
  const Drag ended = button == kLeft ? Drag::kRotate : button == kMiddle ? Drag::kZoom : Drag::kPan;
  if (drag_ == ended) drag_ = Drag::kNone;
  keepStart();
}

bool Camera::motion(int x, int y, int width, int height) {
  if (drag_ == Drag::kNone) return false;
  // Offsets are fractions of the window, and an empty window counts as one pixel to avoid dividing
  // by zero. Dragging 100 pixels left in a width of 800 gives 0.125, which a rotation takes as
  // radians.
  const float dx = static_cast<float>(pressX_ - x) / static_cast<float>(width > 0 ? width : 1);
  const float dy = static_cast<float>(pressY_ - y) / static_cast<float>(height > 0 ? height : 1);
  // Points to the viewer's right: the default camera gives (1, 0, 0).
  const Vec3 side = normalise(cross(startUp_, sub(startEye_, startCentre_)));
  switch (drag_) {
    case Drag::kRotate: {
      Vec3 v = rotate(sub(startEye_, startCentre_), {0, 1, 0}, dx);
      v = rotate(v, side, dy);
      eye = add(centre, v);
      break;
    }
    case Drag::kZoom:
      // Dragging up by half the window height halves the distance to the centre.
      eye = add(startEye_, scale(sub(startCentre_, startEye_), dy));
      break;
    case Drag::kPan: {
      // A drag across the whole window pans by 40 units. Eye and centre get the same shift, which
      // keeps the viewing direction.
      const Vec3 shift = sub(scale(side, 40 * dx), scale(startUp_, 40 * dy));
      eye = add(startEye_, shift);
      centre = add(startCentre_, shift);
      break;
    }
    case Drag::kNone:
      break;
  }
  return true;
}

}  // namespace scopewell
