// Geometry and colour helpers: the worked examples callers depend on, plus the cases where a
// careless implementation would go wrong (signed zero, NaN vertices, rays behind the origin).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "zelMath.h"

namespace
{

void ExpectNear(const VTriple& got, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
    EXPECT_NEAR(got.z, z, tolerance);
}

const VBox kUnitBox{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};

PolyVert MakeVertex(float seed)
{
    PolyVert v{};
    float* f = reinterpret_cast<float*>(&v);
    for (int i = 0; i < 12; ++i)
        f[i] = seed + static_cast<float>(i);
    return v;
}

} // namespace

TEST(InvSqrt, AccurateOverAWideRange)
{
    EXPECT_NEAR(InvSqrt(4.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(InvSqrt(1.0f), 1.0f, 1e-6f);
    // Every table entry is reached across two octaves; the exponent halving must hold far out too.
    for (float x : {0.001f, 0.37f, 0.5f, 0.99f, 1.01f, 1.5f, 1.999f, 2.0f, 3.0f, 100.0f, 12345.0f, 1e10f})
    {
        const float exact = 1.0f / std::sqrt(x);
        EXPECT_NEAR(InvSqrt(x), exact, exact * 1e-6f) << "x = " << x;
    }
}

TEST(MatrixToQuaternion, IdentityAndHalfTurns)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Quat q{};
    MatrixToQuaternion(identity, q);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);

    // A quarter turn about z: column 0 is (0, 1, 0).
    const float quarterZ[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MatrixToQuaternion(quarterZ, q);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-5f);

    // Half turns have a trace of -1 and take the three other branches.
    struct Case
    {
        float m[16];
        float x, y, z;
    } cases[] = {
        {{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 1, 0, 0},
        {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 0, 1, 0},
        {{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        MatrixToQuaternion(c.m, q);
        EXPECT_NEAR(std::fabs(q.x), c.x, 1e-6f);
        EXPECT_NEAR(std::fabs(q.y), c.y, 1e-6f);
        EXPECT_NEAR(std::fabs(q.z), c.z, 1e-6f);
        EXPECT_NEAR(q.w, 0.0f, 1e-6f);
    }
}

TEST(RayIntersectsBox, EntryExitAndMiss)
{
    VTriple hit{};
    EXPECT_EQ(RayIntersectsBox({0, 0, -5}, {0, 0, 1}, kUnitBox, &hit), 1);
    ExpectNear(hit, 0, 0, -1);

    EXPECT_EQ(RayIntersectsBox({0, 0, 0}, {0, 0, 1}, kUnitBox, &hit), 1);
    ExpectNear(hit, 0, 0, 1);

    EXPECT_EQ(RayIntersectsBox({0, 2, -5}, {1, 0, 0}, kUnitBox, &hit), 0);
    // Pointing away: the far crossing lies behind the origin.
    EXPECT_EQ(RayIntersectsBox({0, 0, -5}, {0, 0, -1}, kUnitBox, nullptr), 0);
    // A slanted ray whose slabs do not overlap.
    EXPECT_EQ(RayIntersectsBox({-5, 3, 0}, {1, 1, 0}, kUnitBox, nullptr), 0);
    // Without a point the answer alone is given.
    EXPECT_EQ(RayIntersectsBox({0, 0, -5}, {0, 0, 1}, kUnitBox, nullptr), 1);
    // Non-unit direction: the point is still on the surface.
    EXPECT_EQ(RayIntersectsBox({-5, 0.5f, 0}, {10, 0, 0}, kUnitBox, &hit), 1);
    ExpectNear(hit, -1, 0.5f, 0);
}

TEST(RayIntersectsBox, ZeroDirectionTestsTheOrigin)
{
    VTriple hit{9, 9, 9};
    EXPECT_EQ(RayIntersectsBox({0.5f, 1.0f, 0}, {0, 0, 0}, kUnitBox, &hit), 1);
    ExpectNear(hit, 0.5f, 1.0f, 0);
    EXPECT_EQ(RayIntersectsBox({0.5f, 1.5f, 0}, {0, 0, 0}, kUnitBox, &hit), 0);
    EXPECT_EQ(PointIntersectsBox({1, 1, 1}, kUnitBox), 1);
    EXPECT_EQ(PointIntersectsBox({1, 1, 1.0001f}, kUnitBox), 0);
}

TEST(RayIntersectsSphere, NearerCrossingAndMisses)
{
    VTriple hit{};
    EXPECT_EQ(RayIntersectsSphere({0, 0, -5}, {0, 0, 1}, {0, 0, 0}, 1.0f, &hit), 1);
    ExpectNear(hit, 0, 0, -1);

    // Grazing (discriminant exactly 0) and passing wide are both misses.
    EXPECT_EQ(RayIntersectsSphere({1, 0, -5}, {0, 0, 1}, {0, 0, 0}, 1.0f, &hit), 0);
    EXPECT_EQ(RayIntersectsSphere({2, 0, -5}, {0, 0, 1}, {0, 0, 0}, 1.0f, &hit), 0);

    // From inside, the nearer crossing of the line lies behind the origin; callers expect it.
    EXPECT_EQ(RayIntersectsSphere({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1.0f, &hit), 1);
    ExpectNear(hit, 0, 0, -1);

    // A sphere wholly behind the origin is not on the ray at all.
    hit = VTriple{7, 7, 7};
    EXPECT_EQ(RayIntersectsSphere({0, 0, 5}, {0, 0, 1}, {0, 0, 0}, 1.0f, &hit), 0);
    ExpectNear(hit, 7, 7, 7);
}

TEST(RayIntersectsCylinder, SideCapsAndParallel)
{
    const VTriple axis{0, 1, 0};
    const VTriple centre{0, 0, 0};
    VTriple hit{};

    // Through the side at mid height.
    EXPECT_EQ(RayIntersectsCylinder({-5, 0, 0}, {1, 0, 0}, axis, centre, 0.5f, 1.0f, &hit), 1);
    ExpectNear(hit, -0.5f, 0, 0);

    // A slanted ray whose side crossing lies above the cylinder enters through the top cap.
    const float k = std::sqrt(0.5f);
    EXPECT_EQ(RayIntersectsCylinder({-2, 2.5f, 0}, {k, -k, 0}, axis, centre, 0.5f, 1.0f, &hit), 1);
    ExpectNear(hit, 0, 0.5f, 0, 1e-4f);

    // Wide of the radius.
    EXPECT_EQ(RayIntersectsCylinder({-5, 0, 2}, {1, 0, 0}, axis, centre, 0.5f, 1.0f, &hit), 0);
    // Passing over the top.
    EXPECT_EQ(RayIntersectsCylinder({-5, 3, 0}, {1, 0, 0}, axis, centre, 0.5f, 1.0f, &hit), 0);

    // Parallel to the axis: inside the radius answers 1 and writes nothing.
    hit = VTriple{7, 7, 7};
    EXPECT_EQ(RayIntersectsCylinder({0.2f, -5, 0}, {0, 1, 0}, axis, centre, 0.5f, 1.0f, &hit), 1);
    ExpectNear(hit, 7, 7, 7);
    EXPECT_EQ(RayIntersectsCylinder({0.8f, -5, 0}, {0, 1, 0}, axis, centre, 0.5f, 1.0f, &hit), 0);
    EXPECT_EQ(RayIntersectsCylinder({-5, 0, 0}, {1, 0, 0}, axis, centre, 0.5f, 1.0f, nullptr), 1);
}

TEST(Reflection, AgainstNormalAndPlane)
{
    const VTriple r = CalculateVectorOfReflection(VTriple{1, -1, 0}, VTriple{0, 1, 0});
    ExpectNear(r, 1, 1, 0);
    // The plane's offset plays no part.
    const VTriple p = CalculateVectorOfReflection(VTriple{1, -1, 0}, Plane4{0, 1, 0, 42});
    ExpectNear(p, 1, 1, 0);
}

TEST(Colour, RgbHslRoundTripsAndUnwrappedHue)
{
    const HSL4 red = RGB2HSL(Color4{1, 0, 0, 0.5f});
    EXPECT_FLOAT_EQ(red.h, 0.0f);
    EXPECT_FLOAT_EQ(red.l, 0.5f);
    EXPECT_FLOAT_EQ(red.s, 1.0f);
    EXPECT_FLOAT_EQ(red.a, 0.5f);
    const Color4 back = HSL2RGB(red);
    EXPECT_FLOAT_EQ(back.r, 1.0f);
    EXPECT_FLOAT_EQ(back.g, 0.0f);
    EXPECT_FLOAT_EQ(back.b, 0.0f);
    EXPECT_FLOAT_EQ(back.a, 0.5f);

    EXPECT_FLOAT_EQ(RGB2HSL(Color4{1, 0, 1, 1}).h, -60.0f);
    EXPECT_FLOAT_EQ(RGB2HSL(Color4{1, 1, 0, 1}).h, 60.0f);
    EXPECT_FLOAT_EQ(RGB2HSL(Color4{0, 0, 1, 1}).h, 240.0f);

    // Grey has no hue or saturation; white and black have no saturation either.
    const HSL4 grey = RGB2HSL(Color4{0.25f, 0.25f, 0.25f, 1});
    EXPECT_FLOAT_EQ(grey.h, 0.0f);
    EXPECT_FLOAT_EQ(grey.s, 0.0f);
    EXPECT_FLOAT_EQ(RGB2HSL(Color4{1, 1, 1, 1}).s, 0.0f);

    // Colours away from the primaries survive the round trip, dark and light alike.
    // The second lies between magenta and red, where the hue comes out negative.
    for (const Color4& c :
         {Color4{0.2f, 0.4f, 0.1f, 1}, Color4{0.9f, 0.6f, 0.7f, 0.3f}, Color4{0.1f, 0.2f, 0.4f, 0}, Color4{1, 0, 1, 1}})
    {
        const Color4 r = HSL2RGB(RGB2HSL(c));
        EXPECT_NEAR(r.r, c.r, 1e-5f);
        EXPECT_NEAR(r.g, c.g, 1e-5f);
        EXPECT_NEAR(r.b, c.b, 1e-5f);
        EXPECT_EQ(r.a, c.a);
    }
}

TEST(ZelIsIdentityMatrix, BitExact)
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(ZelIsIdentityMatrix(m), 1);
    m[4] = -0.0f;
    EXPECT_EQ(ZelIsIdentityMatrix(m), 0);
    m[4] = 0.0f;
    m[15] = std::nextafter(1.0f, 2.0f);
    EXPECT_EQ(ZelIsIdentityMatrix(m), 0);
}

TEST(GenerateIndices, MergesEqualVertices)
{
    const PolyVert a = MakeVertex(0), b = MakeVertex(100), c = MakeVertex(200);
    PolyVert v[4] = {a, b, a, c};
    ZELWORD idx[4] = {};
    ZELDWORD count = 4, indexCount = 99;
    zelGenerateIndicesFromVertexList(v, count, idx, indexCount);
    ASSERT_EQ(count, 3u);
    ASSERT_EQ(indexCount, 4u);
    EXPECT_EQ(std::memcmp(&v[0], &a, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&v[1], &b, sizeof b), 0);
    EXPECT_EQ(std::memcmp(&v[2], &c, sizeof c), 0);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 1);
    EXPECT_EQ(idx[2], 0);
    EXPECT_EQ(idx[3], 2);
}

TEST(GenerateIndices, ComparesAsFloats)
{
    // +0 and -0 are equal floats; a NaN equals nothing, not even itself.
    PolyVert zero = MakeVertex(0);
    PolyVert negZero = zero;
    reinterpret_cast<float*>(&zero)[0] = 0.0f;
    reinterpret_cast<float*>(&negZero)[0] = -0.0f;
    PolyVert nan = MakeVertex(50);
    reinterpret_cast<float*>(&nan)[3] = std::numeric_limits<float>::quiet_NaN();
    PolyVert v[4] = {zero, negZero, nan, nan};
    ZELWORD idx[4] = {};
    ZELDWORD count = 4, indexCount = 0;
    zelGenerateIndicesFromVertexList(v, count, idx, indexCount);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(indexCount, 4u);
    EXPECT_EQ(idx[1], 0);
    EXPECT_EQ(idx[2], 1);
    EXPECT_EQ(idx[3], 2);
}

TEST(GenerateIndices, RejectsBadInputWithoutTouchingIt)
{
    PolyVert v[2] = {MakeVertex(0), MakeVertex(0)};
    ZELWORD idx[2] = {};
    struct Case
    {
        PolyVert* vertices;
        ZELWORD* indices;
        ZELDWORD count;
    } cases[] = {{nullptr, idx, 2}, {v, nullptr, 2}, {v, idx, 0}, {v, idx, 65536}};
    for (const Case& c : cases)
    {
        ZELDWORD count = c.count, indexCount = 5;
        zelGenerateIndicesFromVertexList(c.vertices, count, c.indices, indexCount);
        EXPECT_EQ(indexCount, 0u);
        EXPECT_EQ(count, c.count);
    }
}

TEST(DistanceFromSegment, InsideAndBeyondTheEnds)
{
    EXPECT_NEAR(DistanceFromSegment({0, 1, 0}, {-1, 0, 0}, {1, 0, 0}), 1.0f, 1e-5f);
    EXPECT_NEAR(DistanceFromSegment({3, 0, 0}, {-1, 0, 0}, {1, 0, 0}), 2.0f, 1e-5f);
    EXPECT_NEAR(DistanceFromSegment({-4, 4, 0}, {-1, 0, 0}, {1, 0, 0}), 5.0f, 1e-5f);
}

TEST(MatBuildFromVector, TurnsFromOntoTo)
{
    float m[16];
    MatBuildFromVector({1, 0, 0}, {0, 1, 0}, m);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[2], 0.0f, 1e-6f);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[15], 1.0f);

    // Column-major: transforming from as a column vector gives to.
    const VTriple from{0, 0, 1};
    const float k = std::sqrt(0.5f);
    const VTriple to{k, 0, k};
    MatBuildFromVector(from, to, m);
    const VTriple r{m[0] * from.x + m[4] * from.y + m[8] * from.z, m[1] * from.x + m[5] * from.y + m[9] * from.z,
                    m[2] * from.x + m[6] * from.y + m[10] * from.z};
    ExpectNear(r, to.x, to.y, to.z);

    // Parallel and opposite vectors give the identity.
    MatBuildFromVector({0, 1, 0}, {0, -1, 0}, m);
    EXPECT_EQ(ZelIsIdentityMatrix(m), 1);
}

TEST(Curves, BezierSamplesTheWholeCurve)
{
    T_ZELArray<VTriple> control, out;
    control.Add({0, 0, 0});
    control.Add({1, 2, 0});
    control.Add({2, 0, 0});
    out.Add({9, 9, 9}); // emptied first
    zelBuildBezierCurve(control, out, 2);
    ASSERT_EQ(out.GetSize(), 3u);
    ExpectNear(out[0], 0, 0, 0);
    ExpectNear(out[1], 1, 1, 0);
    ExpectNear(out[2], 2, 0, 0);

    zelBuildBezierCurve(control, out, 4);
    ASSERT_EQ(out.GetSize(), 5u);
    ExpectNear(out[1], 0.5f, 0.75f, 0);

    zelBuildBezierCurve(control, out, 1);
    EXPECT_EQ(out.GetSize(), 2u);

    T_ZELArray<VTriple> none;
    zelBuildBezierCurve(none, out, 4);
    EXPECT_EQ(out.GetSize(), 0u);
}

TEST(Curves, LinearAppendsEasedPairs)
{
    T_ZELArray<VTriple> points, out;
    points.Add({0, 0, 0});
    points.Add({2, 0, 0});
    zelBuildLinearCurve(points, out, 3);
    ASSERT_EQ(out.GetSize(), 3u);
    ExpectNear(out[0], 0, 0, 0);
    ExpectNear(out[1], 1, 0, 0);
    ExpectNear(out[2], 2, 0, 0);

    // Appends; each further pair repeats the shared point.
    points.Add({2, 2, 0});
    zelBuildLinearCurve(points, out, 2);
    ASSERT_EQ(out.GetSize(), 7u);
    ExpectNear(out[4], 2, 0, 0);
    ExpectNear(out[5], 2, 0, 0);
    ExpectNear(out[6], 2, 2, 0);

    // A count that cannot place both ends appends nothing.
    zelBuildLinearCurve(points, out, 1);
    EXPECT_EQ(out.GetSize(), 7u);
}
