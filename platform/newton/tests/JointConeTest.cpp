// Cone and twist limits of ball joints: a body pushed steadily against a limit
// rests on it; a body that swings or twists into a limit, or is released outside
// it, passes it by little and gains no energy.
#include <algorithm>
#include <ostream>
#include <string>

#include "JointFixture.h"

namespace newton_test {
namespace {

enum class Limit {
    Cone,
    Twist
};

struct LimitCase {
    const char* name;
    Limit limit;
    dFloat startAngle;  // the rod's start, turned about z from hanging straight down
    dFloat pinAngle;    // the pin, turned about z from straight down
    dFloat cone, twist;
    Vec push;       // steady push at the centre, in weights
    dFloat torque;  // steady torque about the vertical
    Vec kick;       // start velocity of the rod's lower end
    dFloat spin;    // start rotation speed about the rod's axis
    bool steady;    // pushed against the limit (else: free motion into it)
};
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr Vec kPivot{0, 20, 0};
constexpr dFloat kReach = 4;  // pivot to the rod's centre
constexpr dFloat kMass = 1;
constexpr int kSteps = 240;
constexpr dFloat kSettleBand = 0.05f;
constexpr dFloat kOvershoot = 0.1f;

class ConeLimitTest : public JointFixture, public testing::WithParamInterface<LimitCase> {
protected:
    // A rod of length 8 hanging from the pivot by its top end, at startAngle.
    NewtonBody* hangRod(const LimitCase& c)
    {
        Matrix turn = rotation({0, 0, 1}, c.startAngle);
        Vec down = rotate(turn, {0, -kReach, 0});
        NewtonBody* rod = makeLoadedBox(1, 2 * kReach, 1, placed(turn, kPivot + down), kMass);
        Load& load = loadOf(rod);
        load.force = c.push * (kMass * kGravity);
        load.torque = {0, c.torque, 0};
        return rod;
    }

    static Vec pinOf(const LimitCase& c) { return rotate(rotation({0, 0, 1}, c.pinAngle), {0, -1, 0}); }
};

TEST_P(ConeLimitTest, LimitHolds)
{
    const LimitCase& c = GetParam();
    NewtonBody* rod = hangRod(c);
    NewtonJoint* ball = NewtonConstraintCreateBall(world, &kPivot.x, rod, nullptr);
    ASSERT_NE(ball, nullptr);
    Vec pin = pinOf(c);
    NewtonBallSetConeLimits(ball, &pin.x, c.cone, c.twist);
    const PinReference reference = pinReference(rod, nullptr, pin);
    // The reference starts at the rod's pose; measure against the pin itself.
    const dFloat startSwing = std::fabs(c.startAngle - c.pinAngle);

    Matrix m = matrixOf(rod);
    Vec tip = toWorld(m, {0, -kReach, 0});
    Vec spin = rotate(m, {0, c.spin, 0});
    Vec omega = cross(tip - kPivot, c.kick) * (1 / (kReach * kReach * 4)) + spin;
    Vec velocity = cross(omega, toWorld(m, {}) - kPivot);
    NewtonBodySetOmega(rod, &omega.x);
    NewtonBodySetVelocity(rod, &velocity.x);

    const dFloat bound = c.limit == Limit::Cone ? c.cone : c.twist;
    const dFloat startEnergy = energy(rod);
    dFloat overshoot = -1, gained = 0, lastError = 0;
    bool inside = startSwing <= c.cone;
    int settled = 0;
    for (int i = 0; i < kSteps; ++i) {
        step();
        PinAngles a = angles(reference);
        // The reference measures from the start pose; the cone's centre is the pin.
        Vec carried = rotate(matrixOf(rod), unrotate(m, pin));
        dFloat swing = std::acos(std::clamp(dot(carried, pin), dFloat(-1), dFloat(1)));
        dFloat value = c.limit == Limit::Cone ? swing : std::fabs(a.twist);
        inside = inside || swing <= c.cone;
        if (inside) overshoot = std::max(overshoot, value - bound);
        if (!c.steady) gained = std::max(gained, energy(rod) - startEnergy);
        lastError = std::fabs(value - bound);
        if (lastError > kSettleBand) settled = i + 1;
    }
    measure("cone %-24s overshoot %.2e  settled at step %d (error %.2e)  energy gain %.3f", c.name, overshoot, settled,
            lastError, gained);
    EXPECT_LE(overshoot, kOvershoot);
    if (c.steady) {
        EXPECT_LT(settled, kSteps) << "still more than " << kSettleBand << " off the limit at the end";
    } else {
        // Energy may only be lost: at most what lifting the rod by 1 % of its reach takes.
        EXPECT_LE(gained, 0.01f * kMass * kGravity * kReach);
    }
}

const LimitCase kLimitCases[] = {
    // Steady pushes against the cone and the twist limit.
    {"PressedNarrow", Limit::Cone, 0, 0, 0.3f, 0.3f, {1, 0, 0}, 0, {}, 0, true},
    {"PressedWide", Limit::Cone, 0, 0, 1.0f, 0.3f, {2.1f, 0, 2.1f}, 0, {}, 0, true},
    {"PressedHard", Limit::Cone, 0, 0, 0.6f, 0.3f, {3, 0, 0}, 0, {}, 0, true},
    {"TwistPressed", Limit::Twist, 0, 0, 0.5f, 0.3f, {}, 60, {}, 0, true},
    {"TwistPressedWhilePushed", Limit::Twist, 0, 0, 0.5f, 0.3f, {2, 0, 0}, 60, {}, 0, true},
    // Free motion into a limit.
    {"ReleasedOutside", Limit::Cone, dFloat(M_PI / 2), 0, 0.5f, 0.3f, {}, 0, {}, 0, false},
    {"SwingsInto", Limit::Cone, dFloat(M_PI / 2), dFloat(M_PI / 4), 1.0f, 0.3f, {}, 0, {}, 0, false},
    {"KickedInto", Limit::Cone, 0, 0, 0.5f, 0.3f, {}, 0, {100, 0, 60}, 0, false},
    {"TwistKickedInto", Limit::Twist, 0, 0, 0.5f, 0.3f, {}, 0, {}, 20, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConeLimitTest, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace newton_test
