// Ball joints keep their socket together: under steady pushes of up to three
// times the child's weight in any direction, during swings from the horizontal,
// with and without cone limits, against the world or a moving parent of 1/50 to
// 50 times the child's mass.
#include <algorithm>
#include <vector>
#include <ostream>
#include <string>

#include "JointFixture.h"

namespace newton_test {
namespace {

enum class Parent {
    World,     // the static world
    Floating,  // a weightless body drifting sideways, held against the child's pull
    Hanging,   // a rod hanging from the world by a ball joint of its own
};

struct BallCase {
    const char* name;
    Parent parent;
    dFloat parentMass;  // the child's mass is 1
    bool swing;         // released from the horizontal, else hanging under a steady push
    Vec push;           // steady push, in child weights
    dFloat cone;        // 0: no limits
};
void PrintTo(const BallCase& c, std::ostream* os)
{
    *os << c.name;
}

// The child is a rod of length 8 whose top end is the pivot, 4 from its centre.
constexpr Vec kPivot{0, 20, 0};
constexpr dFloat kReach = 4;
constexpr dFloat kChildMass = 1;
constexpr int kSteps = 200;

class BallJointTest : public JointFixture, public testing::WithParamInterface<BallCase> {
protected:
    struct Rig {
        NewtonBody* child = nullptr;
        NewtonBody* parent = nullptr;
        NewtonJoint* ball = nullptr;
        Anchor socket;
    };

    Rig build(const BallCase& c)
    {
        Rig r;
        Matrix pose = c.swing ? placed(rotation({0, 0, 1}, dFloat(M_PI / 2)), kPivot + Vec{kReach, 0, 0})
                              : translation(kPivot.x, kPivot.y - kReach, kPivot.z);
        r.child = makeLoadedBox(1, 2 * kReach, 1, pose, kChildMass);
        loadOf(r.child).force = c.push * (kChildMass * kGravity);
        if (c.parent == Parent::Floating) {
            r.parent = makeLoadedBox(2, 2, 2, translation(kPivot.x, kPivot.y + 1, kPivot.z), c.parentMass);
            Load& hold = loadOf(r.parent);
            hold.gravityScale = 0;
            // Equal and opposite to what acts on the child: the pair drifts at a steady speed.
            hold.force = (c.push * (kChildMass * kGravity) + Vec{0, -kChildMass * kGravity, 0}) * -1;
            const dFloat drift[3] = {0, 0, 30};
            NewtonBodySetVelocity(r.parent, drift);
            NewtonBodySetVelocity(r.child, drift);
        } else if (c.parent == Parent::Hanging) {
            r.parent = makeLoadedBox(1, 4, 1, translation(kPivot.x, kPivot.y + 2, kPivot.z), c.parentMass);
            const Vec top = kPivot + Vec{0, 4, 0};
            EXPECT_NE(NewtonConstraintCreateBall(world, &top.x, r.parent, nullptr), nullptr);
        }
        r.ball = NewtonConstraintCreateBall(world, &kPivot.x, r.child, r.parent);
        EXPECT_NE(r.ball, nullptr);
        if (c.cone > 0) {
            // The driver's pin: from the child's centre to the pivot.
            Vec pin = kPivot - Vec{pose[12], pose[13], pose[14]};
            NewtonBallSetConeLimits(r.ball, &pin.x, c.cone, 0.3f);
        }
        r.socket = anchorAt(kPivot, r.child, r.parent);
        return r;
    }
};

TEST_P(BallJointTest, SocketStaysTogether)
{
    const BallCase& c = GetParam();
    Rig rig = build(c);
    dFloat worst = 0, lowest = kPivot.y;
    int worstStep = 0;
    for (int i = 0; i < kSteps; ++i) {
        step();
        lowest = std::min(lowest, matrixOf(rig.child)[13]);
        dFloat g = gap(rig.socket);
        if (g > worst) {
            worst = g;
            worstStep = i;
        }
    }
    measure("ball %-28s stretch %.2e (%.3f %% of reach) at step %d", c.name, worst, 100 * worst / kReach, worstStep);
    EXPECT_LE(worst, std::max(0.01f * kReach, 0.05f)) << "worst at step " << worstStep;
    // The swing stays free: the rod falls well below the pivot.
    if (c.swing) {
        EXPECT_LT(lowest, kPivot.y - kReach / 2);
    }
}

const BallCase kBallCases[] = {
    {"WorldPushedSideways", Parent::World, 0, false, {3, 0, 0}, 0},
    {"WorldPushedDown", Parent::World, 0, false, {0, -3, 0}, 0},
    {"WorldPushedUp", Parent::World, 0, false, {0, 3, 0}, 0},
    {"WorldPushedAslant", Parent::World, 0, false, {1.7f, 1.7f, 1.7f}, 0},
    {"WorldSwing", Parent::World, 0, true, {}, 0},
    {"WorldConePushedSideways", Parent::World, 0, false, {3, 0, 0}, 0.6f},
    {"WorldConePushedUp", Parent::World, 0, false, {0, 3, 0}, 0.6f},
    {"WorldConeSwing", Parent::World, 0, true, {}, 0.6f},
    {"FloatingEqualPushedSideways", Parent::Floating, 1, false, {3, 0, 0}, 0},
    {"FloatingHeavyPushedAslant", Parent::Floating, 50, false, {0, -1.7f, 2.4f}, 0},
    {"FloatingLightPushedSideways", Parent::Floating, 0.02f, false, {3, 0, 0}, 0},
    {"FloatingLightConePushedUp", Parent::Floating, 0.02f, false, {0, 3, 0}, 0.6f},
    {"HangingEqualSwing", Parent::Hanging, 1, true, {}, 0},
    {"HangingHeavySwing", Parent::Hanging, 50, true, {}, 0},
    {"HangingLightSwing", Parent::Hanging, 0.02f, true, {}, 0},
    {"HangingLightPushedSideways", Parent::Hanging, 0.02f, false, {0, 0, 3}, 0},
    {"HangingLightConeSwing", Parent::Hanging, 0.02f, true, {}, 0.6f},
};

INSTANTIATE_TEST_SUITE_P(Loads, BallJointTest, testing::ValuesIn(kBallCases),
                         [](const testing::TestParamInfo<BallCase>& info) { return std::string(info.param.name); });

// What levels do with a pendulum: a block on a line swung from 45 degrees into
// a row of the game's dominoes (with the game's material and inertia). Contacts
// and the joint share the step: the row falls and the line holds.
TEST_F(BallJointTest, PendulumKnocksOverDominoes)
{
    int group = makeDominoMaterial();
    NewtonBodySetMaterialGroupID(makeFloor(0, 200), group);
    std::vector<NewtonBody*> dominoes;
    for (int i = 0; i < 6; ++i) {
        NewtonBody* d = makeLoadedBox(1, 5.01f, 2.51f, translation(3.0f * i, 2.505f, 0), 0.8f);
        NewtonBodySetMassMatrix(d, 0.8f, 1.0f, 5.01f, 2.51f);
        NewtonBodySetMaterialGroupID(d, group);
        dominoes.push_back(d);
    }
    // Hanging straight, the block's face would rest just short of the first domino.
    const Vec pivot{-1.6f, 11.5f, 0};
    const dFloat start = dFloat(M_PI / 4);
    Vec centre = pivot + Vec{-8 * std::sin(start), -8 * std::cos(start), 0};
    NewtonBody* block = makeLoadedBox(2, 2, 2, placed(rotation({0, 0, 1}, -start), centre), 2);
    NewtonBodySetMaterialGroupID(block, group);
    ASSERT_NE(NewtonConstraintCreateBall(world, &pivot.x, block, nullptr), nullptr);
    const Anchor line = anchorAt(pivot, block, nullptr);
    dFloat worst = 0;
    for (int i = 0; i < 320; ++i) {
        step();
        worst = std::max(worst, gap(line));
    }
    measure("ball %-28s stretch %.2e (%.3f %% of reach)", "PendulumIntoDominoes", worst, 100 * worst / 8);
    EXPECT_LE(worst, 0.08f);  // 1 % of the line
    for (std::size_t i = 0; i < dominoes.size(); ++i)
        EXPECT_LT(matrixOf(dominoes[i])[5], std::cos(0.5f)) << "domino " << i << " still stands";
}

}  // namespace
}  // namespace newton_test
