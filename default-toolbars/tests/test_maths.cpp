// The tools' maths: the angle text, the zero-length rule, the projective divide, the XZ angle's
// mirror, the axis turn and the inverse.
#include <gtest/gtest.h>

#include <cmath>

#include "StockMaths.h"
#include "StockToolBase.h"

using namespace stockbars;

namespace
{

TEST(StockMaths, AngleTextReducesWholeTurnsAndDropsTheSign)
{
    const struct
    {
        float radians;
        const char* text;
    } cases[] = {
        {6.2831853f, "360.00"},      // exactly one turn stays a whole turn
        {6.2831853f + 0.1f, "5.73"}, // above one turn: reduced
        {-1.0f, "57.30"},            // the sign is dropped
        {3.14159265f, "180.00"},
        {-7.0f, "41.07"}, // absolute value, then reduced
        {0.0f, "0.00"},
        {4.0f * 6.2831853f + 1.0f, "57.30"}, // several turns
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, FormatAngleDegrees(c.radians)) << c.radians;
}

TEST(StockMaths, TinyVectorsHaveNoLengthAndOthersTheirs)
{
    EXPECT_EQ(0.0f, VectorLength(VTriple{0.001f, 0.001f, 0.001f}));
    EXPECT_NEAR(5.0f, VectorLength(VTriple{3.0f, 0.0f, 4.0f}), 5e-3f);
    EXPECT_NEAR(3.7f, PointDistance(VTriple{1, 2, 3}, VTriple{1, 2, 3 - 3.7f}), 5e-3f);
}

TEST(StockMaths, PointsWithZeroWBecomeTheOrigin)
{
    float m[16];
    MatrixIdentity(m);
    m[15] = 0.0f; // w = x m[3] + y m[7] + z m[11] + m[15] = 0 for every point
    m[12] = 5.0f;
    const VTriple in[2] = {{1, 2, 3}, {-4, 0, 9}};
    VTriple out[2];
    TransformPoints(in, out, m, 2);
    for (const VTriple& p : out)
    {
        EXPECT_EQ(0.0f, p.x);
        EXPECT_EQ(0.0f, p.y);
        EXPECT_EQ(0.0f, p.z);
    }
    m[15] = 2.0f; // a real w divides
    TransformPoints(in, out, m, 1);
    EXPECT_FLOAT_EQ(3.0f, out[0].x);
    EXPECT_FLOAT_EQ(1.0f, out[0].y);
}

TEST(StockMaths, AngleXZIsMirroredWhenTheOffsetRunsTowardPositiveZ)
{
    const VTriple centre{10, 5, -3};
    const struct
    {
        VTriple offset;
        float angle;
    } cases[] = {
        {{1, 0, 0}, 0.0f},
        {{0, 0, -1}, kPi / 2},
        {{-1, 0, 0}, kPi},
        {{0, 0, 1}, 6.28318f - kPi / 2}, // positive dz: mirrored
        {{1, 7, 1}, 6.28318f - kPi / 4}, // height does not count
    };
    for (const auto& c : cases)
    {
        const VTriple point{centre.x + c.offset.x, centre.y + c.offset.y, centre.z + c.offset.z};
        EXPECT_NEAR(c.angle, AngleXZ(centre, point), 1e-4f) << c.offset.x << "," << c.offset.z;
    }
    EXPECT_EQ(0.0f, AngleXZ(centre, centre)); // no direction: no angle rather than NaN
}

TEST(StockMaths, AxisTurnsAreOrthonormalAndInvertible)
{
    const float s = 1.0f / std::sqrt(3.0f);
    const struct
    {
        VTriple axis;
        float angle;
    } cases[] = {{{0, 1, 0}, 0.7f}, {{1, 0, 0}, -2.0f}, {{s, s, s}, 4.0f}, {{0, 0, 1}, kPi}};
    for (const auto& c : cases)
    {
        float m[16];
        MatrixRotationAxis(c.axis, c.angle, m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                const float dot = m[4 * i] * m[4 * j] + m[4 * i + 1] * m[4 * j + 1] + m[4 * i + 2] * m[4 * j + 2];
                EXPECT_NEAR(i == j ? 1.0f : 0.0f, dot, 1e-5f) << i << j;
            }
        EXPECT_EQ(1.0f, m[15]);
        EXPECT_EQ(0.0f, m[12]);
        // The axis itself does not move.
        VTriple turned;
        TransformPoints(&c.axis, &turned, m, 1);
        EXPECT_NEAR(c.axis.x, turned.x, 1e-5f);
        EXPECT_NEAR(c.axis.z, turned.z, 1e-5f);
        // A turn with a translation times its inverse is the identity.
        m[12] = 3.0f, m[13] = -1.0f, m[14] = 8.0f;
        float inverse[16], product[16];
        MatInvert(m, inverse);
        MatrixMultiply(m, inverse, product);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(k % 5 == 0 ? 1.0f : 0.0f, product[k], 1e-5f) << k;
    }
}

TEST(StockMaths, DragTurnsAreWholeDegreesTowardZero)
{
    const struct
    {
        VDouble now;
        float degrees;
    } cases[] = {
        {{-0.004f, 0.0f}, 0.0f},   // 2 x 0.004 rad = 0.458 degrees: below one degree
        {{-0.01f, 0.0f}, 1.0f},    // 1.146 degrees
        {{0.0f, 0.5f}, -57.0f},    // -57.3 toward zero
        {{-0.25f, -0.25f}, 57.0f}, // both offsets add
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.degrees * kPi / 180.0f, DragTurnRadians(VDouble{0, 0}, c.now), 1e-6f);
}

} // namespace
