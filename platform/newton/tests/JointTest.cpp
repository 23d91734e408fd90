#include <cmath>

#include "NewtonCustomJoint.h"
#include "WorldFixture.h"

namespace newton_test {
namespace {

using JointTest = WorldFixture;

dFloat length(const dFloat* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A rod hanging from a world pivot, kicked hard sideways: its swing from the pin
// never passes the cone angle.
TEST_F(JointTest, BallConeLimitHolds)
{
    const dFloat pivot[3] = {0, 20, 0};
    NewtonBody* rod = makeBox(1, 8, 1, translation(0, 16, 0), 1);
    NewtonJoint* ball = NewtonConstraintCreateBall(world, pivot, rod, nullptr);
    ASSERT_NE(ball, nullptr);
    const dFloat down[3] = {0, -1, 0};
    const dFloat cone = 0.5f;
    NewtonBallSetConeLimits(ball, down, cone, 0.2f);
    NewtonJointSetCollisionState(ball, 0);

    dFloat kick[3] = {100, 0, 60}, at[3] = {0, 12, 0};
    NewtonAddBodyImpulse(rod, kick, at);
    dFloat worst = 0;
    for (int i = 0; i < 320; ++i) {
        step();
        Matrix m = matrixOf(rod);
        // The rod's axis from the pivot to its centre, against the pin.
        dFloat axis[3] = {m[12] - pivot[0], m[13] - pivot[1], m[14] - pivot[2]};
        dFloat c = -axis[1] / length(axis);
        worst = std::max(worst, std::acos(std::min(1.0f, c)));
        // The pivot stays where it was (the rod's top end).
        dFloat top[3] = {m[12] + 4 * m[4], m[13] + 4 * m[5], m[14] + 4 * m[6]};
        ASSERT_NEAR(top[1], pivot[1], 0.3f) << "step " << i;
    }
    EXPECT_GT(worst, 0.3f);
    EXPECT_LT(worst, cone + 0.05f);
}

// A door on a vertical hinge turns about the hinge only.
TEST_F(JointTest, HingeTurnsAboutItsAxisOnly)
{
    const dFloat pivot[3] = {0, 10, 0}, axis[3] = {0, 1, 0};
    NewtonBody* door = makeBox(6, 4, 0.5f, translation(3, 10, 0), 1);
    NewtonJoint* hinge = NewtonConstraintCreateHinge(world, pivot, axis, door, nullptr);
    ASSERT_NE(hinge, nullptr);
    dFloat push[3] = {0, 0, 30}, at[3] = {6, 10, 0};
    NewtonAddBodyImpulse(door, push, at);
    for (int i = 0; i < 80; ++i) step();
    Matrix m = matrixOf(door);
    // Gravity pulled for a second, yet the door neither sagged nor tilted...
    EXPECT_NEAR(m[13], 10, 0.05f);
    EXPECT_NEAR(m[5], 1, 1e-3);
    // ...and it swung round, keeping its distance from the axis.
    EXPECT_NEAR(std::hypot(m[12], m[14]), 3, 0.05f);
    EXPECT_GT(std::fabs(m[14]), 0.5f);
}

// The pulley of the game: two sliders on vertical pins and a one-row user joint
// that keeps the speeds along the pins equal and opposite.
class Pulley : public NewtonCustomJoint {
public:
    Pulley(const dFloat* pinA, const dFloat* pinB, const NewtonBody* a, const NewtonBody* b)
        : NewtonCustomJoint(1, a, b)
    {
        dFloat frame[16];
        FrameFromDirection(pinA, nullptr, frame);
        LocalFrame(frame, a, m_localA);
        FrameFromDirection(pinB, nullptr, frame);
        LocalFrame(frame, b, m_localB);
    }
    static int destroyed;
    ~Pulley() override { ++destroyed; }

protected:
    void SubmitConstraint() override
    {
        dFloat ga[16], gb[16];
        GlobalFrame(m_localA, m_body0, ga);
        GlobalFrame(m_localB, m_body1, gb);
        dFloat va[3], vb[3];
        NewtonBodyGetVelocity(m_body0, va);
        NewtonBodyGetVelocity(m_body1, vb);
        dFloat speed = va[0] * ga[0] + va[1] * ga[1] + va[2] * ga[2] + vb[0] * gb[0] + vb[1] * gb[1] + vb[2] * gb[2];
        dFloat j0[6] = {ga[0], ga[1], ga[2], 0, 0, 0}, j1[6] = {gb[0], gb[1], gb[2], 0, 0, 0};
        NewtonUserJointAddGeneralRow(m_joint, j0, j1);
        NewtonUserJointSetRowAcceleration(m_joint, -speed / NewtonGetTimeStep(m_world));
    }

private:
    dFloat m_localA[16];
    dFloat m_localB[16];
};
int Pulley::destroyed = 0;

TEST_F(JointTest, PulleySpeedsCancel)
{
    const dFloat up[3] = {0, 1, 0};
    NewtonBody* a = makeBox(1, 1, 1, translation(-5, 10, 0), 1);
    NewtonBody* b = makeBox(1, 1, 1, translation(5, 10, 0), 3);  // heavier: pulls a up
    const dFloat pa[3] = {-5, 10, 0}, pb[3] = {5, 10, 0};
    ASSERT_NE(NewtonConstraintCreateSlider(world, pa, up, a, nullptr), nullptr);
    ASSERT_NE(NewtonConstraintCreateSlider(world, pb, up, b, nullptr), nullptr);
    Pulley::destroyed = 0;
    auto* pulley = new Pulley(up, up, a, b);
    ASSERT_NE(pulley->GetJoint(), nullptr);

    dFloat lift[3] = {0, 1, 0}, at[3] = {-5, 10, 0};
    NewtonAddBodyImpulse(a, lift, at);
    step();
    dFloat va[3], vb[3];
    NewtonBodyGetVelocity(a, va);
    NewtonBodyGetVelocity(b, vb);
    EXPECT_NEAR(va[1] + vb[1], 0, 1e-2);
    EXPECT_LT(vb[1], 0);

    step(40);
    NewtonBodyGetVelocity(a, va);
    NewtonBodyGetVelocity(b, vb);
    EXPECT_NEAR(va[1] + vb[1], 0, 0.05f);
    EXPECT_GT(va[1], 10);  // the heavy side wins
    Matrix ma = matrixOf(a), mb = matrixOf(b);
    EXPECT_NEAR((ma[13] - 10) + (mb[13] - 10), 0, 0.1f);
    EXPECT_NEAR(ma[12], -5, 1e-3);  // the sliders hold the pins
    EXPECT_NEAR(mb[14], 0, 1e-3);

    // Destroying a body takes its joints along; the custom joint's object goes too.
    NewtonDestroyBody(world, a);
    EXPECT_EQ(Pulley::destroyed, 1);
    step();
}

TEST_F(JointTest, DeletingTheCustomJointDestroysItsJoint)
{
    NewtonBody* a = makeBox(1, 1, 1, translation(0, 10, 0), 1);
    const dFloat up[3] = {0, 1, 0};
    auto* pulley = new Pulley(up, up, a, nullptr);
    const NewtonJoint* joint = pulley->GetJoint();
    ASSERT_NE(joint, nullptr);
    delete pulley;
    testing::internal::CaptureStderr();
    NewtonDestroyJoint(world, joint);  // already gone: refused, not freed twice
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown joint"), std::string::npos);
}

}  // namespace
}  // namespace newton_test
