/*
 * Row-vector matrix arithmetic on plain float arrays, with matrix results built in local storage
 * where the output may be the input.
 */
#include "ZelNewtonMatrix.h"

#include <cmath>

#include "zelMath.h"

namespace ZelNewtonMatrix
{

void Identity(float* m)
{
    // Indices 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Multiply(const float* a, const float* b, float* out)
{
    float r[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r[row * 4 + col] = a[row * 4] * b[col] + a[row * 4 + 1] * b[4 + col] + a[row * 4 + 2] * b[8 + col] +
                               a[row * 4 + 3] * b[12 + col];
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

bool Inverse(const float* m, float* out)
{
    float inv[16];
    const float det = MatrixAdjugate(m, inv);
    if (det == 0.0f || !std::isfinite(det))
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

void Transpose(const float* m, float* out)
{
    // Writing straight into out would, when out is m, overwrite m[4] with m[1] before m[4] is
    // read.
    float r[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r[col * 4 + row] = m[row * 4 + col];
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

VTriple TransformPoint(const VTriple& v, const float* m)
{
    // With 0, 0, 0, 1 in the last column w is 1 and the division changes nothing. An identity
    // matrix with m[15] set to 2 takes (4, 0, 0) to (2, 0, 0).
    const float w = v.x * m[3] + v.y * m[7] + v.z * m[11] + m[15];
    if (w == 0.0f)
        return VTriple{0.0f, 0.0f, 0.0f};
    return VTriple{(v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12]) / w,
                   (v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13]) / w,
                   (v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]) / w};
}

} // namespace ZelNewtonMatrix
