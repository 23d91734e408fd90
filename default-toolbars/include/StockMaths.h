// The maths of the default toolbars' tools (the editor uses the same conventions): 3-vectors,
// 4x4 matrices in the video engine's layout (16 floats, translation in 12, 13 and 14; a product
// A x B transforms a point by A first and then by B), and the small geometric helpers the tools
// share. Angles are radians unless a name says degrees. Pure functions: any thread.
#pragma once

#include <string>

#include "zelMathTypes.h"

namespace stockbars
{

constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;
// Below this squared length a vector counts as zero.
constexpr float kZeroLengthSquared = 0.00001f;

// 0 for a squared length below kZeroLengthSquared, else the length through the base library's
// inverse square root.
float VectorLength(const VTriple& v);
// Scaled in place by the inverse square root of its squared length (no guard against zero).
void VecNormalize(VTriple& v);
float PointDistance(const VTriple& a, const VTriple& b);

void MatrixIdentity(float m[16]);
// out[4i+j] = sum over k of a[4i+k] x b[4k+j]; out may be a or b.
void MatrixMultiply(const float a[16], const float b[16], float out[16]);
// The turn by angle about the unit axis; translation 0.
void MatrixRotationAxis(const VTriple& axis, float angle, float out[16]);
// The turn about the vertical axis: identity with [0] = cos, [2] = -sin, [8] = sin, [10] = cos.
void MatrixRotationY(float angle, float out[16]);
// Each point through m, divided by w; the zero vector when w is 0. Source and destination may
// be the same array.
void TransformPoints(const VTriple* source, VTriple* destination, const float m[16], int count);
// The general inverse by cofactors (no check for a zero determinant).
void MatInvert(const float m[16], float out[16]);

// (down.x - now.x) + (down.y - now.y): the signed drag the rotating tools turn into an angle.
float ViewportDragSum(const VDouble& down, const VDouble& now);
// The angle of point - centre in the XZ plane, mirrored (2π - angle) when dz is positive.
float AngleXZ(const VTriple& centre, const VTriple& point);
// The absolute angle, reduced by 2π while above it, in degrees with two decimals.
std::string FormatAngleDegrees(float radians);

inline float Dot(const VTriple& a, const VTriple& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace stockbars
