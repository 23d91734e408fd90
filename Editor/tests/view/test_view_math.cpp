// The view's arithmetic: whole-degree rotations, the scale floors, the zoom floor, the cursor wrap,
// the layout values and the pick ray against the reference plane.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ViewMath.h"
#include "ViewportTypes.h"

using namespace editor;

namespace
{
constexpr float kPi = 3.1415927f;
float Degrees(float radians)
{
    return radians * 180.0f / kPi;
}
float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}
void ExpectMatrix(const Matrix16& expected, const Matrix16& actual, const std::string& what)
{
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << what << " element " << i;
}
} // namespace

TEST(ViewMath, RotationDragsTurnInWholeDegrees)
{
    // (dx - dy) x 3 radians: a drag of d gives 3 d radians before truncation.
    struct Case
    {
        float degrees; // what the drag asks for
        float snap;
        float expectVector; // degrees of the rotation vector
        float expectAngle;  // degrees of the snapped angle
    };
    const Case cases[] = {
        {1.9f, 0, 1, 1},     {0.9f, 0, 0, 0},       {0.0f, 0, 0, 0},
        {44.7f, 15, 44, 30}, {-44.7f, 15, -44, 30}, {14.9f, 15, 14, 0},
    };
    for (const Case& c : cases)
    {
        const float dx = Radians(c.degrees) / 3.0f;
        const VTriple r = CameraDragRotation(kZoneRotateY, dx, 0);
        EXPECT_EQ(0.0f, r.x);
        EXPECT_EQ(0.0f, r.z);
        EXPECT_NEAR(c.expectVector, Degrees(r.y), 1e-3f) << c.degrees;
        EXPECT_NEAR(c.expectAngle, Degrees(CameraDragRotationAngle(r, c.snap)), 1e-3f) << c.degrees;
        // The viewport's own drag truncates the same way.
        EXPECT_NEAR(c.expectVector, Degrees(ViewportDragRotation(kZoneRotateY, dx, 0).y), 1e-3f) << c.degrees;
    }
    // Move and scale zones of an axis turn about that axis; plane zones turn nothing.
    EXPECT_NE(0.0f, CameraDragRotation(kZoneMoveX, 0.1f, 0).x);
    EXPECT_NE(0.0f, CameraDragRotation(kZoneScaleZ, 0.1f, 0).z);
    EXPECT_EQ(0.0f, Length(CameraDragRotation(kZoneMoveXY, 0.1f, 0)));
}

TEST(ViewMath, ScaleDragsKeepTheirFloors)
{
    // Viewport: whole percent, at least 1 %. distance 10: q = 10 x (dx - dy) x 2 + 100.
    struct Case
    {
        int zone;
        float dx;
        VTriple expect;
    };
    const Case cases[] = {
        {kZoneScaleX, 5.0f, {2.0f, 1, 1}},
        {kZoneScaleX, -6.0f, {0.01f, 1, 1}}, // -20 % gives 1 %
        {kZoneScaleXZ, 0.1f, {1.02f, 1, 1.02f}},
        {kZoneScaleXZ, 0.0123f, {1, 1, 1}},
        {kZoneScaleUniform, 2.5f, {1.5f, 1.5f, 1.5f}},
        {kZoneMoveX, 0.5f, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        const VTriple s = ViewportDragScale(c.zone, c.dx, 0, 10.0f);
        EXPECT_NEAR(c.expect.x, s.x, 1e-6f) << c.zone << " " << c.dx;
        EXPECT_NEAR(c.expect.y, s.y, 1e-6f) << c.zone;
        EXPECT_NEAR(c.expect.z, s.z, 1e-6f) << c.zone;
    }
    // The camera's scale stops at 0.1 % and the drag matrix at a factor of 0.01.
    EXPECT_NEAR(0.001f, CameraDragScale(kZoneScaleY, -6.0f, 0, 10.0f, 0).y, 1e-7f);
    const Matrix16 m = CameraDragMatrix(kZoneScaleY, -6.0f, 0, 10.0f, 0, VTriple{0, 0, 0}, IdentityMatrix());
    EXPECT_FLOAT_EQ(0.01f, m[5]);
    EXPECT_FLOAT_EQ(1.0f, m[0]);
}

TEST(ViewMath, ZeroLengthDragIsTheIdentityInEveryZone)
{
    const VTriple pivot{3, -2, 7};
    for (int zone = 0; zone <= kZoneScaleUniform; ++zone)
    {
        ExpectMatrix(IdentityMatrix(), CameraDragMatrix(zone, 0, 0, 25.0f, 0, pivot, IdentityMatrix()),
                     "camera zone " + std::to_string(zone));
        ExpectMatrix(IdentityMatrix(),
                     ViewportDragMatrix(zone, ViewportDragTranslation(zone, 0, 0, {0, 0, -1}, {0, 1, 0}, 25.0f, 0),
                                        ViewportDragRotation(zone, 0, 0), ViewportDragScale(zone, 0, 0, 25.0f), pivot),
                     "viewport zone " + std::to_string(zone));
    }
}

TEST(ViewMath, RotationAndScaleTurnAboutThePivot)
{
    const VTriple pivot{5, 0, 0};
    const Matrix16 m = ViewportDragMatrix(kZoneRotateZ, {}, VTriple{0, 0, Radians(90)}, {}, pivot);
    // The pivot stays where it is; a point one unit along x from it turns to one unit along y.
    auto apply = [&m](VTriple p) {
        return VTriple{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                       p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
    };
    const VTriple still = apply(pivot);
    EXPECT_NEAR(5.0f, still.x, 1e-5f);
    EXPECT_NEAR(0.0f, still.y, 1e-5f);
    const VTriple turned = apply(VTriple{6, 0, 0});
    EXPECT_NEAR(5.0f, turned.x, 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(turned.y), 1e-5f);
    const Matrix16 s = ViewportDragMatrix(kZoneScaleX, {}, {}, VTriple{2, 1, 1}, pivot);
    EXPECT_NEAR(-5.0f, s[12], 1e-5f); // x' = 2 (x - 5) + 5
}

TEST(ViewMath, TranslationSnapsAndFollowsTheView)
{
    // Camera: zone 1 moves x by (dx - dy) x 0.8 x distance, snapped toward zero.
    EXPECT_NEAR(4.0f, CameraDragTranslation(kZoneMoveX, 0.5f, 0, 10.0f, 0).x, 1e-5f);
    EXPECT_NEAR(3.0f, CameraDragTranslation(kZoneMoveX, 0.5f, 0, 10.0f, 1.5f).x, 1e-5f);
    EXPECT_NEAR(-3.0f, CameraDragTranslation(kZoneMoveX, -0.5f, 0, 10.0f, 1.5f).x, 1e-5f);
    // Zone 3's z is negated after scaling.
    EXPECT_NEAR(-4.0f, CameraDragTranslation(kZoneMoveZ, 0.5f, 0, 10.0f, 0).z, 1e-5f);
    // Viewport: looking down -z with y up, r = d x u = (1, 0, 0): a rightward drag moves +x; looking
    // down +z the same drag moves -x.
    EXPECT_GT(ViewportDragTranslation(kZoneMoveX, 0.5f, 0, {0, 0, -1}, {0, 1, 0}, 10, 0).x, 0.0f);
    EXPECT_LT(ViewportDragTranslation(kZoneMoveX, 0.5f, 0, {0, 0, 1}, {0, 1, 0}, 10, 0).x, 0.0f);
    EXPECT_NEAR(3.0f, ViewportDragTranslation(kZoneMoveX, 0.5f, 0, {0, 0, -1}, {0, 1, 0}, 10, 0).x, 1e-5f);
}

TEST(ViewMath, ZoomNeverFallsBelowItsFloor)
{
    struct Case
    {
        float element;
        int delta;
        float expect;
    };
    const Case cases[] = {{1.0f, 120, 0.88f},      {1.0f, -120, 1.12f},    {0.3f, 120, kZoomFloor},
                          {0.205f, 1, kZoomFloor}, {0.21f, 5, kZoomFloor}, {0.2f, -1, kZoomFloor}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.expect, ZoomDiagonal(c.element, c.delta), 1e-6f) << c.element << " " << c.delta;
}

TEST(ViewMath, CursorWrapKeepsThePointContinuous)
{
    constexpr int W = 1280, H = 1024;
    struct Case
    {
        int x, y;
        WrapStep expect;
    };
    const Case cases[] = {
        {0, 500, {2 - W, 0, -1, 0, true, W - 2, 500}},      {W - 1, 500, {W - 2, 0, 1, 0, true, 1, 500}},
        {600, 0, {0, 2 - H, 0, -1, true, 600, H - 2}},      {600, H - 1, {0, H - 2, 0, 1, true, 600, 1}},
        {0, 0, {2 - W, 2 - H, -1, -1, true, W - 2, H - 2}}, {600, 500, {0, 0, 0, 0, false, 600, 500}},
    };
    for (const Case& c : cases)
    {
        const WrapStep s = ComputeWrap(c.x, c.y, W, H);
        EXPECT_EQ(c.expect.offsetX, s.offsetX) << c.x << "," << c.y;
        EXPECT_EQ(c.expect.offsetY, s.offsetY) << c.x << "," << c.y;
        EXPECT_EQ(c.expect.countX, s.countX);
        EXPECT_EQ(c.expect.countY, s.countY);
        EXPECT_EQ(c.expect.warp, s.warp);
        if (s.warp)
        {
            EXPECT_EQ(c.expect.toX, s.toX);
            EXPECT_EQ(c.expect.toY, s.toY);
            // Continuity: the landing point plus the offset is the point the pointer left.
            EXPECT_EQ(c.x, s.toX + s.offsetX);
            EXPECT_EQ(c.y, s.toY + s.offsetY);
        }
    }
}

TEST(ViewMath, LayoutValuesFallBackToTheirDefault)
{
    struct Case
    {
        std::string text;
        std::array<float, 4> expect;
    };
    const std::array<float, 4> fallback{0.0f, 0.85f, 0.11f, 0.99f};
    const Case cases[] = {
        {"0.1,0.2,0.3,0.4", {0.1f, 0.2f, 0.3f, 0.4f}},
        {" 0.1, 0.2 ,0.3,0.4", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"0.1,0.2,0.3", fallback},
        {"0.1,0.2,0.3,0.4,0.5", fallback},
        {"0.1,zero,0.3,0.4", fallback},
        {"0.1,0.2,0.3,0.4x", fallback},
        {"", fallback},
        {",,,", fallback},
        {"1e999,0,0,0", fallback},
        {"0.1,0.2,0.3," + std::string(kLayoutValueMax, '4'), fallback},
    };
    for (const Case& c : cases)
    {
        const auto v = ParseLayoutValue(c.text, kTrackballDefault);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.expect[i], v[i]) << "'" << c.text.substr(0, 40) << "' number " << i;
    }
}

TEST(ViewMath, PickRayMeetsThePlaneOnlyAhead)
{
    const float ground[4] = {0, 1, 0, 0};
    const PlanePick hit = IntersectPickPlane({0, 10, 0}, {0, -1, 0}, ground);
    EXPECT_EQ(0, hit.result);
    EXPECT_NEAR(0.0f, hit.point.y, 1e-6f);
    EXPECT_NEAR(10.0f, hit.distance, 1e-6f);
    const float lifted[4] = {0, 1, 0, -2}; // y = 2
    EXPECT_NEAR(2.0f, IntersectPickPlane({1, 10, 3}, {0, -2, 0}, lifted).point.y, 1e-6f);
    EXPECT_NEAR(8.0f, IntersectPickPlane({1, 10, 3}, {0, -2, 0}, lifted).distance, 1e-5f);
    for (const VTriple& direction : {VTriple{1, 0, 0}, VTriple{0, 1, 0}})
    {
        const PlanePick miss = IntersectPickPlane({0, 10, 0}, direction, ground);
        EXPECT_EQ(-1, miss.result);
        EXPECT_EQ(-1.0f, miss.distance);
        EXPECT_EQ(0.0f, miss.point.x);
        EXPECT_EQ(0.0f, miss.point.y);
        EXPECT_EQ(0.0f, miss.point.z);
    }
}
