#include "PlaneGeometry.h"

#include <cmath>

#include "Camera.h"

namespace scopewell {
namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scaled(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 normalise(const Vec3& a) {
  const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return length > 0 ? scaled(a, 1 / length) : a;
}

}  // namespace

std::array<float, 18> PlaneGeometry::square(float nx, float ny, float nz, float d) {
  const Vec3 n{nx, ny, nz};
  // The point of the plane nearest the origin, nudged off it so the square does not
  // fight with geometry lying in the plane itself.
  Vec3 p = scaled(n, -d);
  for (int i = 0; i < 3; ++i) p[i] += p[i] >= 0 ? 0.1f * n[i] : -0.1f;

  const Vec3 u1 = sub({1, 0, 0}, scaled(n, nx));
  const Vec3 u2 = sub({0, 1, 0}, scaled(n, ny));
  const Vec3 u3 = sub({0, 0, 1}, scaled(n, nz));
  const Vec3 a = normalise(sub(u2, u1));
  const Vec3 b = normalise(sub(u3, u1));
  // w is normalised so that s is a unit vector too: otherwise the side along s shrinks
  // with the sine of the angle between a and b and the square becomes a strip.
  const Vec3 w = normalise(cross(a, b));
  const Vec3 s = cross(a, w);
  const Vec3 A = scaled(a, 500);
  const Vec3 S = scaled(s, 500);

  std::array<float, 18> vertices{};
  const float signs[6][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
  for (int v = 0; v < 6; ++v)
    for (int i = 0; i < 3; ++i) vertices[v * 3 + i] = p[i] + signs[v][0] * A[i] + signs[v][1] * S[i];
  return vertices;
}

}  // namespace scopewell
