// The generated sphere and cylinder.
#include "TxGeneratedMeshes.h"

#include <cmath>

#include "TxMatrix.h"

namespace
{

// Fills caller-allocated vertex and index arrays with triangle lists for a sphere, a cylinder, a
// unit box and a unit cylinder. For the first two, the caller sizes the arrays with the count
// functions and passes the same n to the builder, which has no way to check the sizes. Each
// builder writes its vertices first and then indices that depend on that exact layout, so a layout
// change has to reach both halves. A null array, or an n too small for the shape, leaves the
// output untouched.
const Color4 kWhite{1, 1, 1, 1};

// VecNormalize works in place, so v is taken by value and the caller's vector stays as it was.
VTriple Unit(VTriple v)
{
    VecNormalize(v);
    return v;
}

} // namespace

// One row and one column more than the n by n quads need: the last column repeats the first at a
// full turn so that the texture seam can have its own u. For n = 2 that is 9 vertices and 24
// indices.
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
            // row * step over a full turn is row / n, so v falls from 1 at the top pole to 0 at
            // the bottom one.
            v.v = 1.0f - float(row) * step / kTxFullTurn;
            v.color = kWhite;
        }
    }
    ZELWORD* out = indices;
    for (ZELDWORD row = 0; row < n; ++row)
        for (ZELDWORD column = 0; column < n; ++column)
        {
            // a is the quad's upper corner and b the one a row below. With n = 2 the first quad
            // has a = 0 and b = 3, giving 0, 1, 3 and 1, 4, 3; the inward order swaps two corners
            // of each triangle to match the flipped normals.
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

// The two caps take 6(n - 2) indices and the n side quads 6n, together 12n - 12. The test keeps n
// = 0 from wrapping round in unsigned arithmetic.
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
    // Dividing by n - 1 puts the last ring vertex on top of the first, so n = 12 gives 11 distinct
    // sides.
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
        // The last quad wraps from vertex n - 1 to vertex 0. Those two coincide, so it has no
        // width, but it is counted in the vertex and index totals.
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
        // This runs after the side normals are taken, because they use the unshifted ring point as
        // the direction outwards. Only x and z move by half of h; y is kept.
        vertices[i].pos.x -= h.x / 2.0f;
        vertices[i].pos.z -= h.z / 2.0f;
        if (matrix != nullptr)
            MatTransformVertices(&vertices[i].pos, &vertices[i].pos, matrix, 1);
    }
    // Each step of the fans gives a bottom triangle, then a top one.
    ZELWORD* out = indices;
    for (ZELDWORD k = 0; k + 3 <= n; ++k)
    {
        // The top triangle runs the opposite way round to the bottom one so that the two caps face
        // apart. With n = 12 and k = 0 this is 0, 2, 1 and 12, 13, 14.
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

void BuildUnitBox(TXVtx3* vertices, ZELWORD* indices)
{
    if (vertices == nullptr || indices == nullptr)
        return;
    for (ZELDWORD k = 0; k < kTxUnitBoxVertexCount; ++k)
    {
        // The bits of k choose the signs: 1 for x, 2 for z, 4 for y. Corner 5 is (0.5, 0.5, -0.5),
        // and kTriangles relies on this numbering.
        const VTriple corner{(k & 1) != 0 ? 0.5f : -0.5f, (k & 4) != 0 ? 0.5f : -0.5f, (k & 2) != 0 ? 0.5f : -0.5f};
        vertices[k] = TXVtx3{corner, corner, 0, 0, Color4{0, 0, 0, 0}};
    }
    static const ZELWORD kTriangles[kTxUnitBoxIndexCount] = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 6, 2, 7, 7, 2, 3,
                                                             4, 0, 6, 6, 0, 2, 5, 7, 1, 1, 7, 3, 0, 4, 5, 5, 1, 0};
    for (ZELDWORD i = 0; i < kTxUnitBoxIndexCount; ++i)
        indices[i] = kTriangles[i];
}

void BuildUnitCylinder(TXVtx3* vertices, ZELWORD* indices)
{
    if (vertices == nullptr || indices == nullptr)
        return;
    constexpr ZELDWORD kRing = 12;
    // Two pi over eleven in single precision: the ring has 11 sides and its last vertex repeats
    // the first at a full turn.
    constexpr float kStep = 0.5711982f;
    constexpr float kRadius = 0.5f;
    float angle = 0;
    for (ZELDWORD k = 0; k < kRing; ++k, angle += kStep)
    {
        const float s = std::sin(angle), c = std::cos(angle);
        vertices[k] = TXVtx3{VTriple{kRadius * s, 0, kRadius * c}, VTriple{0, -1, 0}, s, c, kWhite};
        vertices[kRing + k] = TXVtx3{VTriple{kRadius * s, 1, kRadius * c}, VTriple{0, 1, 0}, s, c, kWhite};
    }
    for (ZELDWORD k = 0; k < kRing; ++k)
    {
        const TXVtx3& b0 = vertices[k];
        const TXVtx3& b1 = vertices[(k + 1) % kRing];
        const VTriple out0 = Unit(VTriple{b0.pos.x, 0, b0.pos.z});
        const VTriple out1 = Unit(VTriple{b1.pos.x, 0, b1.pos.z});
        const float u0 = float(k) / 11.0f, u1 = float(k + 1) / 11.0f;
        TXVtx3* side = vertices + 2 * kRing + 4 * k;
        side[0] = TXVtx3{b0.pos, out0, u0, 1, kWhite};
        side[1] = TXVtx3{b1.pos, out1, u1, 1, kWhite};
        side[2] = TXVtx3{VTriple{b0.pos.x, 1, b0.pos.z}, out0, u0, 0, kWhite};
        side[3] = TXVtx3{VTriple{b1.pos.x, 1, b1.pos.z}, out1, u1, 0, kWhite};
    }
    // The side vertices above are written with y fixed at 0 or 1, so centring has to wait until
    // all of them exist.
    for (ZELDWORD i = 0; i < kTxUnitCylinderVertexCount; ++i)
        vertices[i].pos.y -= 0.5f;
    ZELWORD* out = indices;
    for (ZELDWORD k = 0; k + 2 < kRing; ++k)
    {
        const ZELWORD caps[6] = {0, ZELWORD(k + 2), ZELWORD(k + 1), 12, ZELWORD(k + 13), ZELWORD(k + 14)};
        for (ZELWORD index : caps)
            *out++ = index;
    }
    for (ZELDWORD k = 0; k < kRing; ++k)
    {
        const auto b = ZELWORD(2 * kRing + 4 * k);
        const ZELWORD quad[6] = {b, ZELWORD(b + 1), ZELWORD(b + 2), ZELWORD(b + 1), ZELWORD(b + 3), ZELWORD(b + 2)};
        for (ZELWORD index : quad)
            *out++ = index;
    }
}
