/*
 * Checks that the six corners PlaneGeometry::square returns for a plane nx, ny, nz, d form two
 * triangles that make a square of side 1000 on it, for axis-aligned, shifted and tilted planes.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "PlaneGeometry.h"

namespace scopewell {
namespace {

TEST(PlaneGeometry, SquareOfSide1000LiesInThePlane) {
  struct Case {
    float nx, ny, nz, d;
  };
  // The normals must have length 1, or the offset below would not be a distance. Three components
  // of 1/sqrt(3) give that, and so do 0.6 and -0.8.
  const float r = 1 / std::sqrt(3.0f);
  for (const Case& c :
       {Case{0, 1, 0, 0}, Case{0, 1, 0, -30}, Case{0, 0, 1, 12}, Case{r, r, r, 5}, Case{0.6f, 0, -0.8f, 0}}) {
    const auto v = PlaneGeometry::square(c.nx, c.ny, c.nz, c.d);
    auto vertex = [&](int i) { return std::array<float, 3>{v[i * 3], v[i * 3 + 1], v[i * 3 + 2]}; };
    auto offset = [&](int i) { return c.nx * v[i * 3] + c.ny * v[i * 3 + 1] + c.nz * v[i * 3 + 2] + c.d; };
    // All six corners are equally (and barely) off the plane.
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(offset(0), offset(i), 1e-2f);
      EXPECT_LT(std::fabs(offset(i)), 0.2f);
    }
    auto edge = [&](int a, int b) {
      const auto p = vertex(a), q = vertex(b);
      return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
    };
    EXPECT_NEAR(1000, edge(0, 1), 0.1f);
    EXPECT_NEAR(1000, edge(1, 2), 0.1f);
    EXPECT_NEAR(1000 * std::sqrt(2.0f), edge(0, 2), 0.2f);
    // Two triangles sharing the diagonal.
    EXPECT_EQ(vertex(2), vertex(3));
    EXPECT_EQ(vertex(0), vertex(5));
  }
}

}  // namespace
}  // namespace scopewell
