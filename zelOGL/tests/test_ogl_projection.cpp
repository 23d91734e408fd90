// Frustum planes, window projection and picking rays, in the base's argument order
// (projection before model-view).
#include "ogl_test_support.h"

#include <cmath>

namespace
{

using ProjectionTest = OGLTest;

// Evaluates the plane equation. The result is a true distance only for a normal of unit length,
// which the first test checks; the sign tells the side, positive being inside.
float Distance(const Plane4& plane, float x, float y, float z)
{
    return plane.a * x + plane.b * y + plane.c * z + plane.d;
}

TEST_F(ProjectionTest, FrustumPlanesOfAPerspectiveView)
{
    CZelVOpenGLContext* context = MakeContext();
    // With 90 degrees and an aspect of 1 the side planes run at 45 degrees, so at z = -10 the
    // visible range is -10 to 10 in both x and y.
    context->Perspective(90.0f, 1.0f, 1.0f, 100.0f);
    context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context->IdentityTransform();
    // The planes are invalidated after the matrices change and before they are fetched, so that
    // they are worked out from the current matrices.
    context->InvalidateFrustumPlanes();
    const Plane4* planes = context->GetFrustumPlanes();
    // Order: right, left, bottom, top, far, near; inside is positive, normals have unit length.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(std::sqrt(planes[i].a * planes[i].a + planes[i].b * planes[i].b + planes[i].c * planes[i].c), 1.0f,
                    1e-5f);
        EXPECT_GT(Distance(planes[i], 0, 0, -10), 0.0f) << i;
    }
    // The point is 10 in front of the eye: 10 - 1 = 9 from the near plane and 100 - 10 = 90 from
    // the far one.
    EXPECT_NEAR(Distance(planes[5], 0, 0, -10), 9.0f, 1e-3f);
    EXPECT_NEAR(Distance(planes[4], 0, 0, -10), 90.0f, 1e-2f);
    // Each point lies outside exactly one side plane. For the right one, 20 against a limit of 10
    // gives (10 - 20) * 0.7071, about -7.07.
    EXPECT_LT(Distance(planes[0], 20, 0, -10), 0.0f);
    EXPECT_LT(Distance(planes[1], -20, 0, -10), 0.0f);
    EXPECT_LT(Distance(planes[2], 0, -20, -10), 0.0f);
    EXPECT_LT(Distance(planes[3], 0, 20, -10), 0.0f);
    EXPECT_NEAR(planes[0].a, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(planes[0].c, -std::sqrt(0.5f), 1e-5f);

    // The scene moved 5 away from the eye: its point at z = -10 now lies 14 past the near plane.
    context->Translate(0.0f, 0.0f, -5.0f);
    // The same step is needed again after Translate. The planes apply to points before the
    // model-view transform: z = -10 becomes -15 for the eye, which gives 15 - 1 = 14 and 100 - 15
    // = 85.
    context->InvalidateFrustumPlanes();
    planes = context->GetFrustumPlanes();
    EXPECT_NEAR(Distance(planes[5], 0, 0, -10), 14.0f, 1e-3f);
    EXPECT_NEAR(Distance(planes[4], 0, 0, -10), 85.0f, 1e-2f);
    DestroyContext(context);
}

TEST_F(ProjectionTest, ProjectToWindowCountsRowsFromTheTop)
{
    CZelVOpenGLContext* context = MakeContext();
    context->SetViewport(0, 0, kWidth, kHeight);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Projection scales x by 0.5; model-view moves y by 0.5: the order of the arguments shows.
    const float projection[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Matrices are stored by columns as OpenGL expects, so the translation sits in elements 12 to
    // 14 and the 0.5 in element 13 moves y.
    const float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1};
    struct Case
    {
        VTriple point;
        const float* projection;
        const float* modelView;
        VTriple expected;
    };
    // In the last case (1, 0, 0) moves to (1, 0.5, 0) and is scaled to (0.5, 0.5, 0). That gives x
    // = 0.75 * 64 = 48, a height of 0.75 * 48 = 36 from the bottom, hence 12 from the top, and a
    // depth of 0.5.
    const Case cases[] = {
        {{0, 0, 0}, identity, identity, {32, 24, 0.5f}},
        {{-1, 1, -1}, identity, identity, {0, 0, 0}},
        {{1, -1, 1}, identity, identity, {64, 48, 1}},
        {{1, 0, 0}, projection, modelView, {48, 12, 0.5f}},
    };
    for (const Case& c : cases)
    {
        VTriple out{};
        context->ProjectToWindow(c.point, c.projection, c.modelView, out);
        EXPECT_NEAR(out.x, c.expected.x, 1e-3f) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(out.y, c.expected.y, 1e-3f) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(out.z, c.expected.z, 1e-3f) << c.point.x << "," << c.point.y;
        PolyVert vertex{};
        // The overload that takes a vertex must agree with the one that takes a bare point.
        vertex.pos = c.point;
        VTriple fromVertex{};
        context->ProjectToWindow(vertex, c.projection, c.modelView, fromVertex);
        EXPECT_NEAR(fromVertex.y, out.y, 1e-4f);
    }
    DestroyContext(context);
}

TEST_F(ProjectionTest, RayFromViewport)
{
    CZelVOpenGLContext* context = MakeContext();
    // f = 2 on both axes; element 15 is 0 for a perspective projection.
    const float perspective[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.02f, -1, 0, 0, -2.02f, 0};
    const float orthographic[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, -0.02f, 0, 0, 0, -1, 1};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A view turned 90 degrees about y and moved: the ray turns back with the inverse.
    const float turned[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 3, -2, 7, 1};
    struct Case
    {
        float x, y;
        const float* projection;
        const float* modelView;
        VTriple expected;
    };
    // Normalises the direction (0.25, 0, -1): a viewport x of 0.5 divided by f = 2 is 0.25, whose
    // square is 0.0625. The expected ray is about (0.2425, 0, -0.9701).
    const float s = 1.0f / std::sqrt(1.0f + 0.0625f);
    // The orthographic ray is (0, 0, -1) wherever the point lies. In the turned case the inverse
    // rotation takes (0, 0, -1) to (1, 0, 0), and the translation 3, -2, 7 has no effect on a
    // direction.
    const Case cases[] = {
        {0, 0, perspective, identity, {0, 0, -1}},
        {0.5f, 0, perspective, identity, {0.25f * s, 0, -s}},
        {0, -0.5f, perspective, identity, {0, -0.25f * s, -s}},
        {0.7f, 0.3f, orthographic, identity, {0, 0, -1}},
        {0, 0, perspective, turned, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // No expected component is near 9, so a call that leaves the output alone cannot pass.
        VTriple out{9, 9, 9};
        context->GetRayFromViewport(c.x, c.y, &out, c.projection, c.modelView, 1.0f, 100.0f);
        EXPECT_NEAR(out.x, c.expected.x, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(out.y, c.expected.y, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(out.z, c.expected.z, 1e-4f) << c.x << "," << c.y;
    }
    // A null matrix must leave the output as it was, and a null output must simply return.
    VTriple untouched{9, 9, 9};
    context->GetRayFromViewport(0, 0, &untouched, nullptr, identity, 1, 100);
    context->GetRayFromViewport(0, 0, &untouched, perspective, nullptr, 1, 100);
    context->GetRayFromViewport(0, 0, nullptr, perspective, identity, 1, 100);
    EXPECT_EQ(untouched.x, 9.0f);
    DestroyContext(context);
}

} // namespace
