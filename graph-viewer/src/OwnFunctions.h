// The viewer's own drawing functions that commands can name. The program draws them with
// OpenGL, GLU and GLUT; tests record them.
#pragma once

#include <cstddef>
#include <string_view>

namespace scopewell {

class OwnFunctions {
 public:
  virtual ~OwnFunctions() = default;
  // `spheres` holds `count` records of centre x, y, z and radius.
  virtual void drawSpheres(const float* spheres, size_t count) = 0;
  // `planes` holds `count` records of normal x, y, z and the constant d of n.p + d = 0.
  // The drawing may set OpenGL's vertex array pointer to data of its own.
  virtual void drawPlanes(const float* planes, size_t count) = 0;
  // Draws the text at the current raster position.
  virtual void print(std::string_view text) = 0;
};

}  // namespace scopewell
