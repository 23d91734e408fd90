// A rope of 20 ball-jointed links (0.1 each) carrying the weight of ten dominoes:
// hanging, it stays within 5 % of its length and falls asleep; dropped from the
// horizontal, it swings without coming apart.
#include <algorithm>
#include <ostream>
#include <string>

#include "JointFixture.h"

namespace newton_test {
namespace {

constexpr int kLinks = 20;
constexpr dFloat kLinkLength = 2;
constexpr dFloat kLinkMass = 0.1f;
constexpr dFloat kWeightMass = 10 * 0.8f;  // ten dominoes
constexpr dFloat kRopeLength = kLinks * kLinkLength;
constexpr Vec kTop{0, 60, 0};

struct ChainCase {
    const char* name;
    Vec direction;  // from the top pivot along the rope at the start
    int steps;
};
void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChainJointTest : public JointFixture, public testing::WithParamInterface<ChainCase> {
protected:
    // Links from the top pivot along the direction, then the weight (a domino
    // shape) hanging from the last link's end.
    void buildRope(Vec direction)
    {
        Vec d = unit(direction);
        // Each link's local y axis points back towards the top.
        Vec side = std::fabs(d.y) > 0.9f ? Vec{1, 0, 0} : Vec{0, 1, 0};
        Vec y = d * -1, x = unit(cross(y, side)), z = cross(x, y);
        Matrix turn = identity();
        const Vec rows[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            turn[i * 4] = rows[i].x;
            turn[i * 4 + 1] = rows[i].y;
            turn[i * 4 + 2] = rows[i].z;
        }
        NewtonBody* above = nullptr;
        for (int i = 0; i <= kLinks; ++i) {
            Vec pivot = kTop + d * (i * kLinkLength);
            bool weight = i == kLinks;
            dFloat half = weight ? 2.505f : kLinkLength / 2;
            NewtonBody* body = weight
                                   ? makeLoadedBox(2.51f, 5.01f, 1, placed(turn, pivot + d * half), kWeightMass)
                                   : makeLoadedBox(0.4f, kLinkLength, 0.4f, placed(turn, pivot + d * half), kLinkMass);
            ASSERT_NE(NewtonConstraintCreateBall(world, &pivot.x, body, above), nullptr);
            sockets.push_back(anchorAt(pivot, body, above));
            bodies.push_back(body);
            above = body;
        }
    }

    dFloat stretch() const
    {
        dFloat sum = 0;
        for (const Anchor& a : sockets) sum += gap(a);
        return sum;
    }

    std::vector<NewtonBody*> bodies;
    std::vector<Anchor> sockets;
};

TEST_P(ChainJointTest, RopeHoldsTogether)
{
    const ChainCase& c = GetParam();
    buildRope(c.direction);
    dFloat worst = 0, worstSocket = 0;
    for (int i = 0; i < c.steps; ++i) {
        step();
        worst = std::max(worst, stretch());
        for (const Anchor& a : sockets) worstSocket = std::max(worstSocket, gap(a));
    }
    measure("chain %-20s stretch %.3f (%.2f %% of length), worst socket %.3f", c.name, worst, 100 * worst / kRopeLength,
            worstSocket);
    EXPECT_LE(worst, 0.05f * kRopeLength);
}

const ChainCase kChainCases[] = {
    {"Hanging", {0, -1, 0}, 240},
    {"DroppedFromHorizontal", {1, 0, 0}, 320},
};

INSTANTIATE_TEST_SUITE_P(Ropes, ChainJointTest, testing::ValuesIn(kChainCases),
                         [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// Hanging at rest, the rope settles and sleeps instead of jittering for good.
TEST_F(ChainJointTest, HangingRopeFallsAsleep)
{
    buildRope({0, -1, 0});
    int steps = stepUntilAsleep(bodies, 800);
    measure("chain %-20s asleep after %d steps (%.2f s), stretch %.3f", "HangingSleeps", steps, steps * kStep,
            stretch());
    EXPECT_LE(steps, 800);
    EXPECT_LE(stretch(), 0.05f * kRopeLength);
}

}  // namespace
}  // namespace newton_test
