// The matrix and vector helpers (row vectors, element (i, j) at 4i + j).
#include "TxMatrix.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "zelMath.h"

namespace
{

constexpr float kIdentity[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// The addresses are compared as integers because ordering pointers into unrelated arrays has no
// defined result. Both matrices span 64 bytes, so starts 60 bytes apart overlap and starts 64
// bytes apart do not.
bool Overlaps(const float* a, const float* b)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    constexpr std::uintptr_t kBytes = 16 * sizeof(float);
    return x < y + kBytes && y < x + kBytes;
}

// The product into storage that shares nothing with either factor: the same sums in the same
// order as the general loop, free to be worked on four columns at a time.
void MultiplyApart(const float* __restrict a, const float* __restrict b, float* __restrict out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] =
                a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
}

} // namespace

void MatIdentity(float m[16])
{
    std::memcpy(m, kIdentity, sizeof(kIdentity));
}

void MatCopy(float destination[16], const float source[16])
{
    // memmove allows the two matrices to overlap or be the same array.
    std::memmove(destination, source, 16 * sizeof(float));
}

void MatMultiply(const float a[16], const float b[16], float out[16])
{
    // The restrict promise holds only when out shares no element with a factor. The factors may be
    // the same matrix, as in squaring, because they are only read.
    if (!Overlaps(out, a) && !Overlaps(out, b))
    {
        MultiplyApart(a, b, out);
        return;
    }
    // The product written over a factor: each element is read as the earlier writes left it.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] =
                a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
}

// The axis must already have unit length, since nothing here normalises it. For axis (0, 0, 1) and
// a quarter turn, c is about 0 and s is 1, so out[1] is -1 and out[4] is 1: the row vector (1, 0,
// 0) becomes about (0, -1, 0).
void MatBuildAxisRotation(const VTriple& axis, float angle, float out[16])
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float k = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    out[0] = c + x * x * k;
    out[1] = x * y * k - z * s;
    out[2] = x * z * k + y * s;
    out[3] = 0.0f;
    out[4] = x * y * k + z * s;
    out[5] = c + y * y * k;
    out[6] = y * z * k - x * s;
    out[7] = 0.0f;
    out[8] = x * z * k - y * s;
    out[9] = y * z * k + x * s;
    out[10] = c + z * z * k;
    out[11] = 0.0f;
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
}

float MatDeterminant(const float m[16])
{
    float adjugate[16];
    return MatrixAdjugate(m, adjugate);
}

void MatInvert(const float m[16], float out[16])
{
    float adjugate[16];
    const float determinant = MatrixAdjugate(m, adjugate);
    // The determinant must not be zero here, as the division is not guarded; MatInvertIfRegular is
    // the form that tests it. The local adjugate lets out be the same array as m.
    const float scale = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
        out[i] = adjugate[i] * scale;
}

float MatInvertIfRegular(const float m[16], float out[16])
{
    float adjugate[16];
    const float determinant = MatrixAdjugate(m, adjugate);
    // Zero, infinity and NaN all leave out untouched. The caller learns of it from the returned
    // determinant and must test that before using out.
    if (determinant == 0.0f || !std::isfinite(determinant))
        return determinant;
    const float scale = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
        out[i] = adjugate[i] * scale;
    return determinant;
}

void MatTransformVertices(const VTriple* in, VTriple* out, const float m[16], unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
    {
        // The coordinates are copied before out[i] is written, so in and out may be the same
        // array.
        const float x = in[i].x, y = in[i].y, z = in[i].z;
        const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
        // The point still gets an entry, the origin, so out keeps one vertex for each input. For a
        // matrix whose last column is 0, 0, 0, 1, w is 1 and the division changes nothing.
        if (w == 0.0f)
        {
            out[i] = VTriple{0.0f, 0.0f, 0.0f};
            continue;
        }
        out[i] = VTriple{(x * m[0] + y * m[4] + z * m[8] + m[12]) / w, (x * m[1] + y * m[5] + z * m[9] + m[13]) / w,
                         (x * m[2] + y * m[6] + z * m[10] + m[14]) / w};
    }
}

void MatTranspose(const float m[16], float out[16])
{
    // out must not be m: out[1] takes m[4] before out[4] reads m[1], so working in place would
    // lose the upper half.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = m[4 * j + i];
}

void VecCrossTo(const VTriple& a, const VTriple& b, VTriple& out)
{
    // out must be neither a nor b, because out.x is written before the later lines read a.x and
    // b.x. VecCross has no such rule, as its result is a new value.
    out.x = a.y * b.z - a.z * b.y;
    out.y = a.z * b.x - a.x * b.z;
    out.z = a.x * b.y - a.y * b.x;
}

VTriple VecCross(const VTriple& a, const VTriple& b)
{
    return VTriple{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void VecNormalize(VTriple& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // A zero vector has no direction and stays as it is, which also keeps zero away from InvSqrt.
    if (squared == 0.0f)
        return;
    const float k = InvSqrt(squared);
    v.x *= k;
    v.y *= k;
    v.z *= k;
}

float VecDot(const VTriple& a, const VTriple& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

VTriple VecAdd(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x + b.x, a.y + b.y, a.z + b.z};
}

VTriple VecSubtract(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}

VTriple VecScale(const VTriple& v, float factor)
{
    return VTriple{v.x * factor, v.y * factor, v.z * factor};
}

void VDoubleClear(VDouble& v)
{
    v.x = 0.0f;
    v.y = 0.0f;
}

float FloatAbs(float x)
{
    return std::fabs(x);
}
