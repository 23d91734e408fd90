// The matrix and vector helpers: the row-vector convention, products in application order, the
// rotation table, the inverse and its singular case, the w = 0 rule.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TxMatrix.h"

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;

void Translation(float x, float y, float z, float out[16])
{
    MatIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

VTriple Map(const VTriple& point, const float m[16])
{
    VTriple out;
    MatTransformVertices(&point, &out, m, 1);
    return out;
}

void ExpectNear(const VTriple& expected, const VTriple& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

TEST(TxMatrix, PointsAreRowVectorsAndProductsApplyTheLeftMatrixFirst)
{
    float move[16], turn[16], both[16], other[16];
    Translation(1, 2, 3, move);
    ExpectNear(VTriple{1, 2, 3}, Map(VTriple{0, 0, 0}, move));

    MatBuildAxisRotation(VTriple{0, 0, -1}, kPi / 2, turn);
    MatMultiply(move, turn, both);  // move, then turn
    MatMultiply(turn, move, other); // turn, then move
    const VTriple points[] = {{0, 0, 0}, {1, 0, 0}, {-2, 5, 7}};
    for (const VTriple& p : points)
    {
        ExpectNear(Map(Map(p, move), turn), Map(p, both));
        ExpectNear(Map(Map(p, turn), move), Map(p, other));
    }
    ExpectNear(VTriple{-2, 1, 3}, Map(VTriple{0, 0, 0}, both));
}

// Each element of a product is the four terms summed left to right, in single precision: a replay
// of a level is bit-identical only while every product rounds the same way.
TEST(TxMatrix, ProductSumsItsTermsLeftToRight)
{
    float a[16], b[16], out[16];
    for (int i = 0; i < 16; ++i)
        b[i] = 1.0f;
    const float row[4] = {1e8f, 1.0f, -1e8f, 0.5f};
    for (int i = 0; i < 16; ++i)
        a[i] = row[i % 4];
    MatMultiply(a, b, out);
    // ((1e8 + 1) - 1e8) + 0.5: the 1 is lost in the first sum; any other order keeps it or loses
    // the 0.5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.5f, out[i]) << i;
    // A factor that is the identity gives the other back exactly, whichever side it is on.
    float identity[16], m[16];
    MatIdentity(identity);
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i) * 0.37f - 2.0f;
    MatMultiply(identity, m, out);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], out[i]) << i;
    MatMultiply(m, identity, out);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], out[i]) << i;
}

TEST(TxMatrix, AxisRotationFollowsItsTable)
{
    struct Case
    {
        VTriple axis;
        float angle;
        VTriple point;
        VTriple expected;
    };
    const Case cases[] = {
        {{0, 0, -1}, kPi / 2, {1, 0, 0}, {0, 1, 0}}, // the gears' axis turns +x towards +y
        {{0, 0, 1}, kPi / 2, {1, 0, 0}, {0, -1, 0}}, // row vectors turn by -angle
        {{1, 0, 0}, kPi / 2, {0, 1, 0}, {0, 0, -1}}, {{0, 1, 0}, kPi, {1, 0, 0}, {-1, 0, 0}},
        {{0, 0, 1}, 0.0f, {3, 4, 5}, {3, 4, 5}},
    };
    for (const Case& row : cases)
    {
        float m[16];
        MatBuildAxisRotation(row.axis, row.angle, m);
        ExpectNear(row.expected, Map(row.point, m));
        EXPECT_EQ(0.0f, m[3]);
        EXPECT_EQ(0.0f, m[12]);
        EXPECT_EQ(1.0f, m[15]);
    }

    // The axis is not normalised: an axis of length 2 doubles the off-diagonal sine terms.
    float m[16];
    MatBuildAxisRotation(VTriple{0, 0, 2}, kPi / 2, m);
    EXPECT_NEAR(-2.0f, m[1], 1e-6f);
    EXPECT_NEAR(2.0f, m[4], 1e-6f);
    EXPECT_NEAR(4.0f, m[10], 1e-6f); // c + z·z·(1 - c)
}

TEST(TxMatrix, InverseUndoesAMatrixAndSingularOnesAreLeftToTheCaller)
{
    float identity[16], inverse[16];
    MatIdentity(identity);
    MatInvert(identity, inverse);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity[i], inverse[i]);

    float turn[16], move[16], scale[16], m[16], tmp[16], product[16];
    MatBuildAxisRotation(VTriple{0.6f, 0.8f, 0.0f}, 0.7f, turn);
    Translation(4, -5, 6, move);
    MatIdentity(scale);
    scale[0] = 2.0f;
    scale[10] = 0.5f;
    MatMultiply(scale, turn, tmp);
    MatMultiply(tmp, move, m);
    MatInvert(m, inverse);
    MatMultiply(m, inverse, product);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(identity[i], product[i], 1e-5f) << i;
    EXPECT_NEAR(1.0f, MatDeterminant(m), 1e-5f);

    float flat[16];
    MatIdentity(flat);
    flat[10] = 0.0f; // everything pressed onto z = 0
    EXPECT_EQ(0.0f, MatDeterminant(flat));
    MatInvert(flat, inverse);
    bool nonFinite = false;
    for (float value : inverse)
        nonFinite = nonFinite || !std::isfinite(value);
    EXPECT_TRUE(nonFinite);

    // The one-pass form: the same determinant and, for a regular matrix, the same inverse to the
    // bit; a singular matrix leaves the output as it was.
    float once[16];
    EXPECT_EQ(MatDeterminant(m), MatInvertIfRegular(m, once));
    MatInvert(m, inverse);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse[i], once[i]) << i;
    for (float& value : once)
        value = 7.0f;
    EXPECT_EQ(0.0f, MatInvertIfRegular(flat, once));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(7.0f, once[i]) << i;
}

TEST(TxMatrix, TransformDividesByWExceptAZeroW)
{
    float m[16];
    MatIdentity(m);
    m[3] = 1.0f; // w = x + 1
    VTriple points[] = {{1, 4, 6}, {-1, 5, 5}, {0, 3, 9}};
    MatTransformVertices(points, points, m, 3); // in place
    ExpectNear(VTriple{0.5f, 2, 3}, points[0]);
    ExpectNear(VTriple{0, 0, 0}, points[1]);
    ExpectNear(VTriple{0, 3, 9}, points[2]);
    MatTransformVertices(points, points, m, 0);
    ExpectNear(VTriple{0.5f, 2, 3}, points[0]);
}

TEST(TxMatrix, TransposeAndCopy)
{
    float m[16], t[16], back[16], copy[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    MatTranspose(m, t);
    EXPECT_EQ(4.0f, t[1]);
    EXPECT_EQ(1.0f, t[4]);
    EXPECT_EQ(15.0f, t[15]);
    MatTranspose(t, back);
    MatCopy(copy, back);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], copy[i]);
}

TEST(TxMatrix, VectorHelpers)
{
    struct Case
    {
        VTriple a, b, cross;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
    };
    for (const Case& row : cases)
    {
        ExpectNear(row.cross, VecCross(row.a, row.b));
        VTriple out{9, 9, 9};
        VecCrossTo(row.a, row.b, out);
        ExpectNear(row.cross, out);
    }
    // VecCross reads both vectors before it writes: the result may replace an argument.
    VTriple a{1, 2, 3};
    a = VecCross(a, VTriple{4, 5, 6});
    ExpectNear(VTriple{-3, 6, -3}, a);

    VTriple v{3, 4, 0};
    VecNormalize(v);
    ExpectNear(VTriple{0.6f, 0.8f, 0}, v, 1e-4f);
    VTriple zero{0, 0, 0};
    VecNormalize(zero);
    ExpectNear(VTriple{0, 0, 0}, zero, 0.0f);

    EXPECT_EQ(32.0f, VecDot(VTriple{1, 2, 3}, VTriple{4, 5, 6}));
    ExpectNear(VTriple{5, 7, 9}, VecAdd(VTriple{1, 2, 3}, VTriple{4, 5, 6}));
    ExpectNear(VTriple{-3, -3, -3}, VecSubtract(VTriple{1, 2, 3}, VTriple{4, 5, 6}));
    ExpectNear(VTriple{2, 4, 6}, VecScale(VTriple{1, 2, 3}, 2));

    VDouble d{3, 4};
    VDoubleClear(d);
    EXPECT_EQ(0.0f, d.x);
    EXPECT_EQ(0.0f, d.y);
    EXPECT_EQ(3.0f, FloatAbs(-3.0f));
    EXPECT_FALSE(std::signbit(FloatAbs(-0.0f)));
}
