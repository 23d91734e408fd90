/*
 * Vector, matrix and pointer-drag arithmetic that keeps nothing between calls. Matrices are 16
 * floats in row order and points are row vectors, so translation sits in entries 12 to 14, and in
 * a product the left factor acts on a point first. Results go into storage the caller provides.
 */
#include "StockMaths.h"

#include <cmath>

#include "EditorUtil.h"
#include "zelMath.h"

namespace stockbars
{

float VectorLength(const VTriple& v)
{
    const float squared = Dot(v, v);
    // The threshold applies to the squared length; returning here keeps zero away from InvSqrt.
    if (squared < kZeroLengthSquared)
        return 0.0f;
    return 1.0f / InvSqrt(squared);
}

// Needs a vector with some length, because the short-vector test of VectorLength is not repeated
// here.
void VecNormalize(VTriple& v)
{
    const float scale = InvSqrt(Dot(v, v));
    v.x *= scale;
    v.y *= scale;
    v.z *= scale;
}

float PointDistance(const VTriple& a, const VTriple& b)
{
    return VectorLength(VTriple{b.x - a.x, b.y - a.y, b.z - a.z});
}

void MatrixIdentity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void MatrixMultiply(const float a[16], const float b[16], float out[16])
{
    // Summing into a local array lets out be the same array as a or b.
    float result[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * i + k] * b[4 * k + j];
            result[4 * i + j] = sum;
        }
    for (int i = 0; i < 16; ++i)
        out[i] = result[i];
}

// The axis must have unit length, or the result is no pure rotation. Through TransformPoints, axis
// (0, 0, 1) at 90 degrees sends (1, 0, 0) to (0, -1, 0).
void MatrixRotationAxis(const VTriple& axis, float angle, float out[16])
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float e = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // Sets the last row and column, which the assignments below leave alone.
    MatrixIdentity(out);
    out[0] = c + x * x * e;
    out[1] = x * y * e - z * s;
    out[2] = x * z * e + y * s;
    out[4] = x * y * e + z * s;
    out[5] = c + y * y * e;
    out[6] = y * z * e - x * s;
    out[8] = x * z * e - y * s;
    out[9] = y * z * e + x * s;
    out[10] = c + z * z * e;
}

void MatrixRotationY(float angle, float out[16])
{
    MatrixIdentity(out);
    out[0] = std::cos(angle);
    out[2] = -std::sin(angle);
    out[8] = std::sin(angle);
    out[10] = std::cos(angle);
}

void TransformPoints(const VTriple* source, VTriple* destination, const float m[16], int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Copying the point first allows source and destination to be the same array.
        const VTriple p = source[i];
        const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
        const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
        destination[i] = (w == 0.0f) ? VTriple{0.0f, 0.0f, 0.0f} : VTriple{x / w, y / w, z / w};
    }
}

// The matrix must be invertible, since each entry of the adjugate is divided by the determinant.
void MatInvert(const float m[16], float out[16])
{
    float inv[16];
    const float determinant = MatrixAdjugate(m, inv);
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / determinant;
}

float ViewportDragSum(const VDouble& down, const VDouble& now)
{
    return (down.x - now.x) + (down.y - now.y);
}

// The angle grows in the same sense as MatrixRotationY turns: around the origin, (0, 0, -1) gives
// about 1.5708 and (0, 0, 1) gives about 4.7124.
float AngleXZ(const VTriple& centre, const VTriple& point)
{
    const float dx = point.x - centre.x;
    const float dz = point.z - centre.z;
    const float r = std::sqrt(dx * dx + dz * dz);
    if (r == 0.0f)
        return 0.0f; // the point is the centre: no direction, no angle
    // Rounding can push the ratio just past 1, where acos would return NaN.
    float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dx / r)));
    if (dz / r > 0.0f)
        angle = 6.28318f - angle;
    return angle;
}

std::string FormatAngleDegrees(float radians)
{
    return editor::FormatAngleDegrees(radians);
}

} // namespace stockbars
