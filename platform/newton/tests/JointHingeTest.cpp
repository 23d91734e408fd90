// Hinges keep their axis and their pivot: under steady pushes of up to three
// times the child's weight (also along and across the axis), when swinging, and
// on a moving parent of 1/50 to 50 times the child's mass.
#include <algorithm>
#include <ostream>
#include <string>

#include "JointFixture.h"

namespace newton_test {
namespace {

struct HingeCase {
    const char* name;
    bool door;          // a door on a vertical axis; else a rod on a horizontal one
    dFloat parentMass;  // 0: the world; else a rod hanging from the world by a ball joint
    bool swing;         // released from the horizontal (rods only)
    Vec push;           // steady push at the centre, in weights
};
void PrintTo(const HingeCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr Vec kPivot{0, 20, 0};
constexpr dFloat kMass = 1;
constexpr int kSteps = 200;
constexpr dFloat kOffAxis = 0.01f;

class HingeJointTest : public JointFixture, public testing::WithParamInterface<HingeCase> {};

TEST_P(HingeJointTest, KeepsItsAxis)
{
    const HingeCase& c = GetParam();
    NewtonBody* parent = nullptr;
    if (c.parentMass > 0) {
        parent = makeLoadedBox(1, 4, 1, translation(kPivot.x, kPivot.y + 2, kPivot.z), c.parentMass);
        const Vec top = kPivot + Vec{0, 4, 0};
        ASSERT_NE(NewtonConstraintCreateBall(world, &top.x, parent, nullptr), nullptr);
    }
    NewtonBody* child = nullptr;
    Vec axis;
    dFloat reach;
    if (c.door) {
        // 6 wide, 4 high, hinged along its left edge.
        axis = {0, 1, 0};
        reach = 3;
        child = makeLoadedBox(6, 4, 0.5f, translation(kPivot.x + 3, kPivot.y, kPivot.z), kMass);
    } else {
        axis = {0, 0, 1};
        reach = 4;
        Matrix pose = c.swing ? placed(rotation({0, 0, 1}, dFloat(M_PI / 2)), kPivot + Vec{reach, 0, 0})
                              : translation(kPivot.x, kPivot.y - reach, kPivot.z);
        child = makeLoadedBox(1, 2 * reach, 1, pose, kMass);
    }
    loadOf(child).force = c.push * (kMass * kGravity);
    ASSERT_NE(NewtonConstraintCreateHinge(world, &kPivot.x, &axis.x, child, parent), nullptr);
    const Anchor pivot = anchorAt(kPivot, child, parent);
    const PinReference reference = pinReference(child, parent, axis);

    dFloat worstAxis = 0, worstGap = 0, turned = 0;
    for (int i = 0; i < kSteps; ++i) {
        step();
        PinAngles a = angles(reference);
        worstAxis = std::max(worstAxis, a.swing);
        turned = std::max(turned, std::fabs(a.twist));
        worstGap = std::max(worstGap, gap(pivot));
    }
    measure("hinge %-24s off-axis %.2e rad  stretch %.2e (%.3f %% of reach)", c.name, worstAxis, worstGap,
            100 * worstGap / reach);
    EXPECT_LE(worstAxis, kOffAxis);
    EXPECT_LE(worstGap, std::max(0.01f * reach, 0.05f));
    // Turning about the axis stays free.
    if (c.swing || (c.door && c.push.z > 0)) {
        EXPECT_GT(turned, 0.5f);
    }
}

const HingeCase kHingeCases[] = {
    {"DoorUnderWeight", true, 0, false, {}},
    {"DoorPushedDown", true, 0, false, {0, -3, 0}},
    {"DoorPushedOpen", true, 0, false, {0, -1, 3}},
    {"RodPushedAlongAxis", false, 0, false, {0, 0, 3}},
    {"RodPushedAslant", false, 0, false, {1.7f, -1.7f, 1.7f}},
    {"RodSwing", false, 0, true, {}},
    {"RodSwingPushedAlongAxis", false, 0, true, {0, 0, 3}},
    {"LightParentSwing", false, 0.02f, true, {}},
    {"HeavyParentSwing", false, 50, true, {}},
    {"LightParentPushedAlongAxis", false, 0.02f, false, {0, 0, 3}},
    {"EqualParentDoor", true, 1, false, {0, -1, 3}},
};

INSTANTIATE_TEST_SUITE_P(Loads, HingeJointTest, testing::ValuesIn(kHingeCases),
                         [](const testing::TestParamInfo<HingeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace newton_test
