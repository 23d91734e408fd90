// The shape drag tools driven as the editor drives them over a camera looking straight down: the
// box's phases and its height on either side of the base, the rectangle's axes on a face, the
// refused zero-sided drags, the cylinder's least length and the objects each tool creates.
#include <cmath>

#include "ShapeTools.h"
#include "TxShapes.h"
#include "shape_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

class ShapeToolTest : public ObjectToolTest
{
protected:
    // A rectangle from the viewport's centre to (x, y), then a height drag of dy.
    void DragBox(CPrimAddBox& tool, VDouble corner, float dy)
    {
        Down(tool, {0.0f, 0.0f});
        MoveTo(tool, corner);
        Up(tool, corner);
        MoveTo(tool, {corner.x, corner.y + dy});
        Down(tool, {corner.x, corner.y + dy});
    }
    static VTriple Vec(const float* v) { return VTriple{v[0], v[1], v[2]}; }
};

TEST_F(ShapeToolTest, ReleasingWherePressedKeepsTheBoxStretching)
{
    CPrimAddBox box;
    ASSERT_EQ(1, PickTool(box));
    Down(box, {0.1f, 0.1f});
    EXPECT_EQ(1, box.GetBoxPhase());
    Up(box, {0.1f, 0.1f});
    EXPECT_EQ(2, box.GetBoxPhase());
    // The rectangle follows the cursor until the next release.
    MoveTo(box, {0.3f, -0.2f});
    EXPECT_EQ(2, box.GetBoxPhase());
    EXPECT_NEAR(30.0f, box.GetSecondCorner().x, 1e-4f);
    EXPECT_NEAR(20.0f, box.GetSecondCorner().z, 1e-4f);
    Up(box, {0.3f, -0.2f});
    EXPECT_EQ(3, box.GetBoxPhase());
    EXPECT_TRUE(adding.added.empty());
}

TEST_F(ShapeToolTest, BoxHeightGoesEitherSideOfItsBaseWithAPositiveHeight)
{
    const struct
    {
        float dy;
        float upY;
    } cases[] = {{0.05f, 1.0f}, {-0.05f, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dy);
        adding.ReleaseObjects();
        adding.calls.clear();
        CPrimAddBox box;
        PickTool(box);
        DragBox(box, {0.1f, -0.05f}, c.dy); // 10 along x, 5 along z
        ASSERT_EQ(1u, adding.added.size());
        EXPECT_EQ(1u, CountCalls("object Box"));
        auto* made = dynamic_cast<CTxBox*>(adding.added[0]);
        ASSERT_NE(nullptr, made);
        // Height: the drag times 0.4 times the distance from the far corner to the eye.
        const float h = std::fabs(c.dy) * 0.4f * std::sqrt(100.0f * 100.0f + 5.0f * 5.0f);
        EXPECT_NEAR(h, made->GetHeight(), 1e-2f);
        EXPECT_NEAR(c.upY, Vec(made->GetUp()).y, 1e-6f);
        // Built on the other side with the sides exchanged: the width runs along x below the
        // base, along z above it.
        EXPECT_NEAR(c.dy > 0 ? 5.0f : 10.0f, made->GetWidth(), 1e-4f);
        EXPECT_NEAR(c.dy > 0 ? 10.0f : 5.0f, made->GetLength(), 1e-4f);
        const float* m = made->GetMatrix();
        ASSERT_TRUE(Finite(m));
        EXPECT_NEAR(5.0f, m[12], 1e-4f);
        EXPECT_NEAR(c.upY * h / 2.0f, m[13], 1e-2f);
        EXPECT_NEAR(2.5f, m[14], 1e-4f);
        EXPECT_EQ(0, box.GetBoxPhase());
    }
}

TEST_F(ShapeToolTest, RectangleSidesFollowTheWorldAxesOfTheFaceUnderThePress)
{
    const struct
    {
        float face[9];
        VTriple u, v;
    } cases[] = {
        {{3, 0, 0, 3, 1, 0, 3, 0, 1}, {0, 1, 0}, {0, 0, 1}}, // normal along x
        {{0, 2, 0, 0, 2, 1, 1, 2, 0}, {1, 0, 0}, {0, 0, 1}}, // along y
        {{0, 0, 4, 1, 0, 4, 0, 1, 4}, {1, 0, 0}, {0, 1, 0}}, // along z
    };
    CTxBox wall;
    adding.under = &wall;
    for (const auto& c : cases)
    {
        std::copy(c.face, c.face + 9, adding.face);
        CPrimAddBox box;
        PickTool(box);
        Down(box, {0.0f, 0.0f});
        EXPECT_EQ(c.u.x, box.GetAxisU().x);
        EXPECT_EQ(c.u.y, box.GetAxisU().y);
        EXPECT_EQ(c.v.y, box.GetAxisV().y);
        EXPECT_EQ(c.v.z, box.GetAxisV().z);
    }
    EXPECT_EQ(3u, CountCalls("pick 51"));
    adding.under = nullptr;
}

TEST_F(ShapeToolTest, RayAlongTheBaseStartsAtTheOrigin)
{
    adding.direction = VTriple{1.0f, 0.0f, 0.0f};
    CPrimAddBox box;
    PickTool(box);
    Down(box, {0.4f, 0.4f});
    EXPECT_EQ(0.0f, box.GetFirstCorner().x);
    EXPECT_EQ(0.0f, box.GetFirstCorner().y);
    EXPECT_EQ(0.0f, box.GetFirstCorner().z);
}

// A drag along one axis only (or without any height) would give a zero side whose frame holds
// NaN: nothing is created and the tool starts over.
TEST_F(ShapeToolTest, ZeroSidedDragsCreateNothing)
{
    const struct
    {
        VDouble corner;
        float dy;
    } cases[] = {{{0.1f, 0.0f}, 0.05f}, {{0.0f, 0.1f}, 0.05f}, {{0.1f, 0.1f}, 0.0f}};
    for (const auto& c : cases)
    {
        CPrimAddBox box;
        CPrimAddChamferBox chamfer;
        CPrimAddIncline incline;
        CAddTrigger trigger;
        for (CPrimAddBox* tool : {&box, static_cast<CPrimAddBox*>(&chamfer), static_cast<CPrimAddBox*>(&incline),
                                  static_cast<CPrimAddBox*>(&trigger)})
        {
            PickTool(*tool);
            DragBox(*tool, c.corner, c.dy);
            EXPECT_EQ(0, tool->GetBoxPhase());
        }
    }
    EXPECT_TRUE(adding.added.empty());
}

TEST_F(ShapeToolTest, EachToolCreatesItsKindWithItsName)
{
    CPrimAddChamferBox chamfer;
    PickTool(chamfer);
    DragBox(chamfer, {0.1f, -0.05f}, 0.05f);
    CPrimAddIncline incline;
    PickTool(incline);
    DragBox(incline, {0.1f, -0.05f}, 0.05f);
    CAddTrigger trigger;
    PickTool(trigger);
    DragBox(trigger, {0.1f, -0.05f}, 0.05f);
    ASSERT_EQ(3u, adding.added.size());
    EXPECT_EQ(1u, CountCalls("object ChamferBox"));
    EXPECT_EQ(1u, CountCalls("object Incline"));
    EXPECT_EQ(1u, CountCalls("trigger"));
    auto* rounded = dynamic_cast<CTxChamferBox*>(adding.added[0]);
    ASSERT_NE(nullptr, rounded);
    EXPECT_EQ(2.0f, rounded->GetFilet());
    auto* ramp = dynamic_cast<CTxIncline*>(adding.added[1]);
    ASSERT_NE(nullptr, ramp);
    EXPECT_GT(ramp->GetHeight(), 0.0f);
    auto* box = dynamic_cast<CTxBox*>(adding.added[2]);
    ASSERT_NE(nullptr, box);
    EXPECT_GT(box->GetHeight(), 0.0f);
    for (CTxWorldObject* object : adding.added)
        EXPECT_TRUE(Finite(object->GetMatrix()));
}

TEST_F(ShapeToolTest, CylinderIsAtLeastATenthLongAndSphereTakesItsRadiusFromTheDrag)
{
    CPrimAddCylinder cylinder;
    ASSERT_EQ(1, PickTool(cylinder));
    Down(cylinder, {0.0f, 0.0f});
    EXPECT_EQ(1u, CountCalls("pick 2"));
    MoveTo(cylinder, {0.1f, 0.0f});
    Up(cylinder, {0.1f, 0.0f});
    EXPECT_EQ(3, cylinder.GetPhase());
    MoveTo(cylinder, {0.1f, -0.3f}); // downwards: a negative length
    EXPECT_EQ(0.1f, cylinder.ComputeLength());
    Down(cylinder, {0.1f, -0.3f});
    ASSERT_EQ(1u, adding.added.size());
    EXPECT_EQ(1u, CountCalls("object Cylinder"));
    auto* made = dynamic_cast<CTxCylinder*>(adding.added[0]);
    ASSERT_NE(nullptr, made);
    EXPECT_NEAR(0.1f, made->GetLength(), 1e-6f);
    EXPECT_EQ(16u, made->GetSides());
    // 0.1 of drag, half the distance to the eye above the far cursor (100.5).
    EXPECT_NEAR(0.1f * 0.5f * std::sqrt(100.0f * 100.0f + 10.0f * 10.0f), made->GetRadius(), 1e-2f);
    EXPECT_NEAR(1.0f, made->GetUp().y, 1e-6f);

    CPrimAddSphere sphere;
    PickTool(sphere);
    Down(sphere, {0.0f, 0.0f});
    MoveTo(sphere, {0.1f, 0.1f});
    Up(sphere, {0.1f, 0.1f});
    ASSERT_EQ(2u, adding.added.size());
    EXPECT_EQ(1u, CountCalls("object Sphere"));
    auto* ball = dynamic_cast<CTxSphere*>(adding.added[1]);
    ASSERT_NE(nullptr, ball);
    EXPECT_EQ(16u, ball->GetIterations());
    EXPECT_NEAR(0.2f * 0.4f * std::sqrt(100.0f * 100.0f + 10.0f * 10.0f + 10.0f * 10.0f), ball->GetRadius(), 1e-2f);
    EXPECT_EQ(0, sphere.GetPhase());
}

TEST_F(ShapeToolTest, RightButtonCancelsEveryDrag)
{
    CPrimAddBox box;
    CPrimAddCylinder cylinder;
    CPrimAddSphere sphere;
    PickTool(box);
    Down(box, {0.0f, 0.0f});
    MoveTo(box, {0.2f, 0.2f});
    Down(box, {0.2f, 0.2f}, TXCMD_RIGHT);
    EXPECT_EQ(0, box.GetBoxPhase());
    PickTool(cylinder);
    Down(cylinder, {0.0f, 0.0f});
    Down(cylinder, {0.0f, 0.0f}, TXCMD_RIGHT);
    EXPECT_EQ(0, cylinder.GetPhase());
    PickTool(sphere);
    Down(sphere, {0.0f, 0.0f});
    Up(sphere, {0.3f, 0.0f}, TXCMD_RIGHT);
    EXPECT_EQ(0, sphere.GetPhase());
    EXPECT_TRUE(adding.added.empty());
}

TEST_F(ShapeToolTest, PreviewsDrawOverTheHeadlessDriver)
{
    CPrimAddBox box;
    PickTool(box);
    Down(box, {0.0f, 0.0f});
    MoveTo(box, {0.1f, 0.1f});
    box.Render();
    Up(box, {0.1f, 0.1f});
    MoveTo(box, {0.1f, 0.2f});
    box.Render();
    CPrimAddCylinder cylinder;
    PickTool(cylinder);
    Down(cylinder, {0.0f, 0.0f});
    MoveTo(cylinder, {0.1f, 0.0f});
    cylinder.Render();
    CPrimAddSphere sphere;
    PickTool(sphere);
    Down(sphere, {0.0f, 0.0f});
    MoveTo(sphere, {0.1f, 0.0f});
    sphere.Render();
}

} // namespace
