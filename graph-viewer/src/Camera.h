// The viewer's camera and its mouse control: the left button rotates the eye about the
// centre, the middle button zooms along the line of sight, the right button pans.
#pragma once

#include <array>

namespace scopewell {

using Vec3 = std::array<float, 3>;

class Camera {
 public:
  enum Button { kLeft, kMiddle, kRight };

  Vec3 eye{0, 50, 200};
  Vec3 centre{0, 0, 0};
  Vec3 up{0, 1, 0};

  // A press starts that button's drag and ends the others; a release ends its own. Both
  // take the current camera as the start of the next drag.
  void press(Button button, int x, int y);
  void release(Button button);
  // Mouse motion with a button held, in a window of width x height pixels. Returns
  // whether the camera moved.
  bool motion(int x, int y, int width, int height);

 private:
  enum class Drag { kNone, kRotate, kZoom, kPan };

  void keepStart();

  Drag drag_ = Drag::kNone;
  Vec3 startEye_ = eye;
  Vec3 startCentre_ = centre;
  Vec3 startUp_ = up;
  int pressX_ = 0;
  int pressY_ = 0;
};

}  // namespace scopewell
