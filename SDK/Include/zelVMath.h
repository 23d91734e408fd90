// Small vector, plane and matrix helpers of the video engine, inline so that every module that
// includes the header carries its own copy.
//
// Matrices are 16 floats, element 4 × column + row, translation in elements 12 to 14, points as
// columns. Normalisation uses the base library's table-based InvSqrt.
#pragma once

#include <cmath>

#include "zelMath.h"
#include "zelMathTypes.h"

inline VTriple& VectorCrossProduct(VTriple& out, const VTriple& a, const VTriple& b)
{
    out = VTriple{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return out;
}

inline VTriple& VectorScale(VTriple& out, const VTriple& v, float s)
{
    out = VTriple{v.x * s, v.y * s, v.z * s};
    return out;
}

// v += w.
inline VTriple& VectorAdd(VTriple& v, const VTriple& w)
{
    v.x += w.x;
    v.y += w.y;
    v.z += w.z;
    return v;
}

// out = a + b.
inline VTriple& VectorAdd(VTriple& out, const VTriple& a, const VTriple& b)
{
    out = VTriple{a.x + b.x, a.y + b.y, a.z + b.z};
    return out;
}

inline VTriple& VectorSubtract(VTriple& out, const VTriple& a, const VTriple& b)
{
    out = VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
    return out;
}

// 0 below a squared length of 0.00001.
inline float VectorLength(const VTriple& v)
{
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    if (s < 0.00001f)
        return 0.0f;
    return 1.0f / InvSqrt(s);
}

inline float VectorDotProduct(const VTriple& a, const VTriple& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// In place, without a test for the zero vector; returns the new x.
inline float VectorNormalize(VTriple& v)
{
    const float k = InvSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v.x *= k;
    v.y *= k;
    v.z *= k;
    return v.x;
}

inline void NormalizeVectors(VTriple* vectors, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        VectorNormalize(vectors[i]);
}

inline bool operator==(const VTriple& a, const VTriple& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const VTriple& a, const VTriple& b)
{
    return !(a == b);
}

inline void VectorClear(VTriple& v)
{
    v = VTriple{0.0f, 0.0f, 0.0f};
}

// The plane's normal dotted with the point; d is not added.
inline float PlaneNormalDot(const VTriple& point, const Plane4& plane)
{
    return point.x * plane.a + point.y * plane.b + point.z * plane.c;
}

// Scales a, b, c and d by the inverse length of the normal, without a test for a zero normal.
inline void PlaneNormalize(Plane4& plane)
{
    const float k = InvSqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
    plane.a *= k;
    plane.b *= k;
    plane.c *= k;
    plane.d *= k;
}

inline VQuad& VectorAdd4(VQuad& out, const VQuad& a, const VQuad& b)
{
    out = VQuad{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    return out;
}
inline Color4& VectorAdd4(Color4& out, const Color4& a, const Color4& b)
{
    out = Color4{a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
    return out;
}

inline VQuad& VectorScale4(VQuad& out, const VQuad& v, const float& s)
{
    out = VQuad{v.x * s, v.y * s, v.z * s, v.w * s};
    return out;
}
inline Color4& VectorScale4(Color4& out, const Color4& v, const float& s)
{
    out = Color4{v.r * s, v.g * s, v.b * s, v.a * s};
    return out;
}

inline bool operator==(const VQuad& a, const VQuad& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const VQuad& a, const VQuad& b)
{
    return !(a == b);
}
inline bool operator==(const Color4& a, const Color4& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline bool operator!=(const Color4& a, const Color4& b)
{
    return !(a == b);
}

inline VDouble operator*(const VDouble& v, float s)
{
    return VDouble{v.x * s, v.y * s};
}
inline VDouble operator+(const VDouble& a, const VDouble& b)
{
    return VDouble{a.x + b.x, a.y + b.y};
}

inline float* MatrixIdentity(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return m;
}

// Overlapping blocks are allowed.
inline void MatrixCopy(float* destination, const float* source)
{
    float t[16];
    for (int i = 0; i < 16; ++i)
        t[i] = source[i];
    for (int i = 0; i < 16; ++i)
        destination[i] = t[i];
}

// out = the transform that applies a first, then b. out must not alias a or b.
inline void MatrixMultiply(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * i + k] * b[4 * k + j];
            out[4 * i + j] = sum;
        }
}

inline void MatrixTranspose(const float* source, float* destination)
{
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * i + j] = source[4 * j + i];
    for (int i = 0; i < 16; ++i)
        destination[i] = t[i];
}

// Cofactors over the determinant in single precision; a singular matrix gives non-finite values.
inline void MatrixInverse(const float* m, float* destination)
{
    float inv[16];
    const float det = MatrixAdjugate(m, inv);
    const float k = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        destination[i] = inv[i] * k;
}

// Each point through the matrix, divided by w; the zero vector where w is exactly 0.
inline void TransformPoints(const VTriple* source, VTriple* destination, const float* m, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        const VTriple p = source[i];
        const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
        const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
        destination[i] = w == 0.0f ? VTriple{0.0f, 0.0f, 0.0f} : VTriple{x / w, y / w, z / w};
    }
}

// The rotation about a unit axis, element for element as its callers expect.
inline void MatrixRotationAxis(const VTriple& axis, float angle, float* out)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    out[0] = c + x * x * t;
    out[1] = x * y * t - z * s;
    out[2] = y * s + x * z * t;
    out[3] = 0.0f;
    out[4] = x * y * t + z * s;
    out[5] = c + y * y * t;
    out[6] = y * z * t - x * s;
    out[7] = 0.0f;
    out[8] = x * z * t - y * s;
    out[9] = y * z * t + x * s;
    out[10] = c + z * z * t;
    out[11] = 0.0f;
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
}
