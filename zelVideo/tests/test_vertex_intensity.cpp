// A point light's colour at a vertex: lit with attenuation, shadowed only by another subdivision
// between the light and the vertex, nothing without an octree or a hit, and no NaN from a light
// without attenuation.
#include <cmath>

#include "octree_test_support.h"
#include "zelVLight.h"
#include "zelVMath.h"

using namespace zelVideoNamespace;

// Gives the tests a point light at (0,0,10) above a wide floor, with a small roof at z = 5 between
// the light and the origin. A ray from the light to (0,0,0) meets the roof first, while a ray to
// (20,0,0) crosses z = 5 at x = 10, well clear of it.
class VertexIntensityTest : public OctreeTest
{
protected:
    void SetUp() override
    {
        OctreeTest::SetUp();
        // A floor through the origin, and a small roof over the origin at half the light's height.
        ASSERT_NE(AddFloorTriangle("floor", -50, -50, 200, 0), nullptr);
        ASSERT_NE(AddFloorTriangle("roof", -1, -1, 3, 5), nullptr);
        light.SetPosition(VTriple{0, 0, 10});
        light.SetAmbientColor(Color4{0.1f, 0.2f, 0.3f, 0});
        light.SetDiffuseColor(Color4{0.5f, 0.5f, 0.5f, 0.5f});
        // With a constant term of 1 the expected colours below need only the cosine and no
        // distance factor.
        light.SetConstantAttenuation(1);
    }

    // The normal is fixed at (0,0,1), so the cosine depends only on the direction from p to the
    // light. The result is 1 when a colour was written and 0 when colour was left alone.
    int At(VTriple p, const char* subdivision, Color4& colour)
    {
        return light.CalculateVertexIntensity(model, nullptr, p, VTriple{0, 0, 1}, subdivision, colour, 0);
    }

    CZelVLight light{nullptr, nullptr};
    // No lit or shadowed result here can be negative, so a colour still equal to this was not
    // written.
    const Color4 kUntouched{-7, -7, -7, -7};
};

TEST_F(VertexIntensityTest, NothingWithoutOctreeForOtherLightsOrWithoutHit)
{
    Color4 c = kUntouched;
    EXPECT_EQ(At(VTriple{20, 0, 0}, "floor", c), 0) << "the query asks the octree only";
    EXPECT_EQ(c, kUntouched);
    model->BuildOctree();
    EXPECT_EQ(At(VTriple{200, 0, 0}, "floor", c), 0) << "the ray meets nothing";
    EXPECT_EQ(c, kUntouched);
    // The same point is lit in the next test, so here the light's type is what gives 0.
    light.SetType(ZEL_LIGHT_SPOT);
    EXPECT_EQ(At(VTriple{20, 0, 0}, "floor", c), 0);
    EXPECT_EQ(c, kUntouched);
}

TEST_F(VertexIntensityTest, LitShadowedOrLitThroughItsOwnSubdivision)
{
    model->BuildOctree();
    // From (20,0,0) to the light is (-20,0,10), of length sqrt(500), so the cosine is about 0.447
    // and red comes to about 0.1 + 0.224 = 0.324.
    const float cosine = 10 / std::sqrt(500.0f);
    struct Case
    {
        const char* what;
        VTriple p;
        const char* subdivision;
        Color4 expected;
    } cases[] = {
        {"lit, slanted",
         {20, 0, 0},
         "floor",
         {0.1f + 0.5f * cosine, 0.2f + 0.5f * cosine, 0.3f + 0.5f * cosine, 0.5f * cosine}},
        {"under the roof", {0, 0, 0}, "floor", {0.1f, 0.2f, 0.3f, 0}},
        {"its own part in the way", {0, 0, 0}, "roof", {0.6f, 0.7f, 0.8f, 0.5f}},
    };
    // The last two cases share a point and differ only in the subdivision name. Naming the roof
    // stops it from shadowing, and with a cosine of 1 red is 0.1 + 0.5 = 0.6.
    for (const Case& c : cases)
    {
        Color4 out = kUntouched;
        ASSERT_EQ(At(c.p, c.subdivision, out), 1) << c.what;
        EXPECT_NEAR(out.r, c.expected.r, 1e-3) << c.what;
        EXPECT_NEAR(out.g, c.expected.g, 1e-3) << c.what;
        EXPECT_NEAR(out.b, c.expected.b, 1e-3) << c.what;
        EXPECT_NEAR(out.a, c.expected.a, 1e-3) << c.what;
    }
}

TEST_F(VertexIntensityTest, ZeroAttenuationClampsInsteadOfGivingNaN)
{
    model->BuildOctree();
    light.SetConstantAttenuation(0);
    // The zero channels matter most: a plain division would give 0/0, a NaN, for green and alpha,
    // but infinity for red and blue. Green must fall back to its ambient 0.2, and red and blue
    // must stop at 1.
    light.SetDiffuseColor(Color4{0.5f, 0, 0.5f, 0});
    Color4 out = kUntouched;
    ASSERT_EQ(At(VTriple{20, 0, 0}, "floor", out), 1);
    EXPECT_FALSE(std::isnan(out.r) || std::isnan(out.g) || std::isnan(out.b) || std::isnan(out.a));
    EXPECT_EQ(out.r, 1.0f);
    EXPECT_FLOAT_EQ(out.g, 0.2f);
    EXPECT_EQ(out.b, 1.0f);
    EXPECT_EQ(out.a, 0.0f);
}
