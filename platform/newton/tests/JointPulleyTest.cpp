// The game's pulley: two sliders on their own pins and a one-row custom joint
// that keeps the two speeds along the pins equal and opposite, whatever the
// loads on the two sides.
#include <algorithm>
#include <ostream>
#include <string>

#include "JointFixture.h"
#include "NewtonCustomJoint.h"

namespace newton_test {
namespace {

// Keeps each pin as a frame relative to its own body, so the row rebuilt in SubmitConstraint
// follows both bodies as they move. The library owns the object through its joint: it goes when
// either the joint or one of the bodies does.
class Pulley : public NewtonCustomJoint {
public:
    Pulley(const dFloat* pinA, const dFloat* pinB, const NewtonBody* a, const NewtonBody* b)
        : NewtonCustomJoint(1, a, b)
    {
        // One scratch frame serves both pins, so the first must be stored against body a before
        // the second overwrites it.
        dFloat frame[16];
        FrameFromDirection(pinA, nullptr, frame);
        LocalFrame(frame, a, m_localA);
        FrameFromDirection(pinB, nullptr, frame);
        LocalFrame(frame, b, m_localB);
    }
    static int destroyed;
    ~Pulley() override { ++destroyed; }

protected:
    // The row measures the sum of the two speeds along the pins and asks for the acceleration that
    // cancels it within one step. With A at 2 and B at -1.5 the sum is 0.5, and a step of 0.01 s
    // gives a request of -50.
    void SubmitConstraint() override
    {
        dFloat ga[16], gb[16];
        GlobalFrame(m_localA, m_body0, ga);
        GlobalFrame(m_localB, m_body1, gb);
        // The second body may be null, for the world; its velocity then stays at these zeros and
        // the sum is A's speed alone.
        dFloat va[3] = {0, 0, 0}, vb[3] = {0, 0, 0};
        NewtonBodyGetVelocity(m_body0, va);
        if (m_body1) NewtonBodyGetVelocity(m_body1, vb);
        dFloat speed = va[0] * ga[0] + va[1] * ga[1] + va[2] * ga[2] + vb[0] * gb[0] + vb[1] * gb[1] + vb[2] * gb[2];
        // The angular halves are zero, so the row pushes along the pins without turning the
        // bodies.
        dFloat j0[6] = {ga[0], ga[1], ga[2], 0, 0, 0}, j1[6] = {gb[0], gb[1], gb[2], 0, 0, 0};
        NewtonUserJointAddGeneralRow(m_joint, j0, j1);
        NewtonUserJointSetRowAcceleration(m_joint, -speed / NewtonGetTimeStep(m_world));
    }

private:
    dFloat m_localA[16];
    dFloat m_localB[16];
};
int Pulley::destroyed = 0;

struct PulleyCase {
    const char* name;
    dFloat massA, massB;
    Vec pinA, pinB;
    dFloat lift;  // start speed of A along its pin
};
void PrintTo(const PulleyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PulleyJointTest : public JointFixture, public testing::WithParamInterface<PulleyCase> {
protected:
    // Signed speed along the pin; the pin is normalised first, so its length does not scale the
    // result.
    dFloat along(const NewtonBody* body, Vec pin) const
    {
        Vec v;
        NewtonBodyGetVelocity(body, &v.x);
        return dot(v, unit(pin));
    }
};

TEST_P(PulleyJointTest, SpeedsStayOpposite)
{
    const PulleyCase& c = GetParam();
    const Vec startA{-5, 10, 0}, startB{5, 10, 0};
    NewtonBody* a = makeLoadedBox(1, 1, 1, translation(startA.x, startA.y, startA.z), c.massA);
    NewtonBody* b = makeLoadedBox(1, 1, 1, translation(startB.x, startB.y, startB.z), c.massB);
    ASSERT_NE(NewtonConstraintCreateSlider(world, &startA.x, &c.pinA.x, a, nullptr), nullptr);
    ASSERT_NE(NewtonConstraintCreateSlider(world, &startB.x, &c.pinB.x, b, nullptr), nullptr);
    // The counter is static and outlives each case, so it has to start from zero here for the
    // check after the body is destroyed.
    Pulley::destroyed = 0;
    auto* pulley = new Pulley(&c.pinA.x, &c.pinB.x, a, b);
    ASSERT_NE(pulley->GetJoint(), nullptr);
    Vec lift = unit(c.pinA) * c.lift;
    // The impulse is given as a change of velocity, and acts at A's centre so that it adds no
    // spin.
    NewtonAddBodyImpulse(a, &lift.x, &startA.x);

    dFloat worst = 0, fastest = 0, offPin = 0;
    for (int i = 0; i < 60; ++i) {
        step();
        dFloat sa = along(a, c.pinA), sb = along(b, c.pinB);
        worst = std::max(worst, std::fabs(sa + sb));
        fastest = std::max(fastest, std::fabs(sa));
        // The sliders keep each body on its own line.
        Vec pa = toWorld(matrixOf(a), {}) - startA;
        // Subtracting the part along the pin leaves the sideways drift: a move of (0.03, 2, 0) on
        // a vertical pin counts as 0.03.
        offPin = std::max(offPin, norm(pa - unit(c.pinA) * dot(pa, unit(c.pinA))));
    }
    measure("pulley %-20s speed sum %.4f of speed %.2f, off the pin %.4f", c.name, worst, fastest, offPin);
    // Half a percent of the top speed, but at least 0.05: a top speed of 20 allows 0.1.
    EXPECT_LE(worst, std::max(0.005f * fastest, 0.05f));
    EXPECT_LE(offPin, 0.05f);
    EXPECT_GT(fastest, 10);  // the heavier side won

    // Destroying a body takes its joints along; the custom joint's object goes too.
    NewtonDestroyBody(world, a);
    EXPECT_EQ(Pulley::destroyed, 1);
    step();
}

// The heavier side must also win along its pin: in SlopedPins B pulls with 4 * 0.8 = 3.2 against
// A's 1.
const PulleyCase kPulleyCases[] = {
    {"ThreeToOne", 1, 3, {0, 1, 0}, {0, 1, 0}, 1},
    {"TenToOne", 0.8f, 8, {0, 1, 0}, {0, 1, 0}, 0},
    {"HeavySideLifted", 8, 0.8f, {0, 1, 0}, {0, 1, 0}, 20},
    {"SlopedPins", 1, 4, {0, 1, 0}, {0.6f, 0.8f, 0}, 0},
};

INSTANTIATE_TEST_SUITE_P(Loads, PulleyJointTest, testing::ValuesIn(kPulleyCases),
                         [](const testing::TestParamInfo<PulleyCase>& info) { return std::string(info.param.name); });

using PulleyLifetimeTest = JointFixture;

TEST_F(PulleyLifetimeTest, DeletingTheCustomJointDestroysItsJoint)
{
    NewtonBody* a = makeBox(1, 1, 1, translation(0, 10, 0), 1);
    const dFloat up[3] = {0, 1, 0};
    auto* pulley = new Pulley(up, up, a, nullptr);
    // Fetched before the delete, since the pulley can't be asked afterwards.
    const NewtonJoint* joint = pulley->GetJoint();
    ASSERT_NE(joint, nullptr);
    delete pulley;
    testing::internal::CaptureStderr();
    NewtonDestroyJoint(world, joint);  // already gone: refused, not freed twice
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown joint"), std::string::npos);
}

}  // namespace
}  // namespace newton_test
