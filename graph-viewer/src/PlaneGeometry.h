// The square that stands for a plane n.p + d = 0: 1,000 units a side, two triangles.
#pragma once

#include <array>

namespace scopewell {

class PlaneGeometry {
 public:
  // Six vertices of three floats (GL_TRIANGLES), for a unit normal (nx, ny, nz).
  static std::array<float, 18> square(float nx, float ny, float nz, float d);
};

}  // namespace scopewell
