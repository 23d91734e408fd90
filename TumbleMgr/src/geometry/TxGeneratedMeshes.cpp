// The generated sphere and cylinder.
#include "TxGeneratedMeshes.h"

#include <cmath>

#include "TxMatrix.h"

namespace
{

const Color4 kWhite{1, 1, 1, 1};

VTriple Unit(VTriple v)
{
    VecNormalize(v);
    return v;
}

} // namespace

ZELDWORD GetSphereVertexCount(ZELDWORD n)
{
    return (n + 1) * (n + 1);
}

ZELDWORD GetSphereIndexCount(ZELDWORD n)
{
    return 6 * n * n;
}

void BuildUVSphere(ZELDWORD n, float radius, TXVtx3* vertices, ZELWORD* indices, int inward)
{
    if (n == 0 || vertices == nullptr || indices == nullptr)
        return;
    const float step = kTxFullTurn / float(n);
    for (ZELDWORD row = 0; row <= n; ++row)
    {
        // Latitude from the top pole: half a step per row.
        const float latitude = float(row) * step / 2.0f;
        for (ZELDWORD column = 0; column <= n; ++column)
        {
            const float longitude = float(column) * step;
            TXVtx3& v = vertices[row * (n + 1) + column];
            v.pos = VTriple{std::cos(longitude) * std::sin(latitude) * radius, std::cos(latitude) * radius,
                            std::sin(longitude) * std::sin(latitude) * radius};
            v.normal = Unit(v.pos);
            if (inward)
                v.normal = VecScale(v.normal, -1.0f);
            v.u = 1.0f - longitude / kTxFullTurn;
            v.v = 1.0f - float(row) * step / kTxFullTurn;
            v.color = kWhite;
        }
    }
    ZELWORD* out = indices;
    for (ZELDWORD row = 0; row < n; ++row)
        for (ZELDWORD column = 0; column < n; ++column)
        {
            const auto a = ZELWORD(row * (n + 1) + column);
            const auto b = ZELWORD(a + n + 1);
            const ZELWORD outward[6] = {a, ZELWORD(a + 1), b, ZELWORD(a + 1), ZELWORD(b + 1), b};
            const ZELWORD turned[6] = {a, b, ZELWORD(a + 1), ZELWORD(a + 1), b, ZELWORD(b + 1)};
            for (ZELWORD index : inward ? turned : outward)
                *out++ = index;
        }
}

ZELDWORD GetCylinderVertexCount(ZELDWORD n)
{
    return 6 * n;
}

ZELDWORD GetCylinderIndexCount(ZELDWORD n)
{
    return n >= 1 ? 12 * n - 12 : 0;
}

void BuildCylinderMesh(ZELDWORD n, float radius, float length, const VTriple& axis, const float* matrix,
                       TXVtx3* vertices, ZELWORD* indices)
{
    if (n < 3 || vertices == nullptr || indices == nullptr)
        return;
    const VTriple h = VecScale(axis, length);
    const VTriple a = Unit(h);
    const VTriple down = VecScale(a, -1.0f);
    const float step = kTxFullTurn / float(n - 1);
    auto ring = [&](ZELDWORD k)
    {
        const float t = float(k) * step;
        const float s = std::sin(t), c = std::cos(t);
        return VecScale(VTriple{a.y * s + a.z * c, a.x * s + a.z * c, a.x * s + a.y * c}, radius);
    };
    for (ZELDWORD k = 0; k < n; ++k)
    {
        const float t = float(k) * step;
        vertices[k] = TXVtx3{ring(k), down, std::sin(t), std::cos(t), kWhite};
        vertices[n + k] = TXVtx3{VecAdd(ring(k), h), a, std::sin(t), std::cos(t), kWhite};
    }
    for (ZELDWORD q = 0; q < n; ++q)
    {
        const VTriple p0 = ring(q), p1 = ring((q + 1) % n);
        const float u0 = float(q) / float(n - 1), u1 = float(q + 1) / float(n - 1);
        TXVtx3* side = vertices + 2 * n + 4 * q;
        side[0] = TXVtx3{p0, Unit(p0), u0, 0, kWhite};
        side[1] = TXVtx3{p1, Unit(p1), u1, 0, kWhite};
        side[2] = TXVtx3{VecAdd(p0, h), Unit(p0), u0, 1, kWhite};
        side[3] = TXVtx3{VecAdd(p1, h), Unit(p1), u1, 1, kWhite};
    }
    for (ZELDWORD i = 0; i < 6 * n; ++i)
    {
        vertices[i].pos.x -= h.x / 2.0f;
        vertices[i].pos.z -= h.z / 2.0f;
        if (matrix != nullptr)
            MatTransformVertices(&vertices[i].pos, &vertices[i].pos, matrix, 1);
    }
    // Each step of the fans gives a bottom triangle, then a top one.
    ZELWORD* out = indices;
    for (ZELDWORD k = 0; k + 3 <= n; ++k)
    {
        const ZELWORD caps[6] = {0, ZELWORD(k + 2), ZELWORD(k + 1), ZELWORD(n), ZELWORD(n + k + 1), ZELWORD(n + k + 2)};
        for (ZELWORD index : caps)
            *out++ = index;
    }
    for (ZELDWORD q = 0; q < n; ++q)
    {
        const auto b = ZELWORD(2 * n + 4 * q);
        const ZELWORD quad[6] = {b, ZELWORD(b + 1), ZELWORD(b + 2), ZELWORD(b + 1), ZELWORD(b + 3), ZELWORD(b + 2)};
        for (ZELWORD index : quad)
            *out++ = index;
    }
}
