// Toppled dominoes leaning on each other settle and fall asleep, in a straight
// row and around a turn, where each one leans on its neighbours at an angle.
#include <algorithm>
#include <cmath>
#include <vector>

#include "WorldFixture.h"

namespace newton_test {
namespace {

constexpr dFloat kPi = 3.14159265f;
constexpr dFloat kHeight = 5.01f;
constexpr dFloat kSpacing = 3;
constexpr dFloat kStraight = 27;  // each straight part of the path
constexpr dFloat kRadius = 8;     // of the turn between them
constexpr int kCount = 30;

class SettleTest : public WorldFixture {
protected:
    // A domino standing on the path at arc length u, its thickness along the path:
    // a straight part along +x, a half turn to the left, a straight part back.
    Matrix onPath(dFloat u, bool turn) const
    {
        dFloat x = u, z = 0, heading = 0;
        if (turn && u > kStraight) {
            const dFloat bent = std::min(u - kStraight, kPi * kRadius);
            heading = bent / kRadius;
            x = kStraight + kRadius * std::sin(heading);
            z = kRadius - kRadius * std::cos(heading);
            if (u - kStraight > kPi * kRadius) x -= u - kStraight - kPi * kRadius;
        }
        const dFloat c = std::cos(heading), s = std::sin(heading);
        return {s, 0, -c, 0, 0, 1, 0, 0, c, 0, s, 0, x, kHeight / 2, z, 1};
    }
};

// Pushed, the whole path topples; two seconds after the last domino is down,
// every domino sleeps.
TEST_F(SettleTest, ToppledDominoesFallAsleep)
{
    for (bool turn : {false, true}) {
        SCOPED_TRACE(turn ? "around a turn" : "in a straight row");
        TearDown();
        SetUp();
        int group = makeDominoMaterial();
        NewtonBodySetMaterialGroupID(makeFloor(0, 200), group);
        std::vector<NewtonBody*> dominoes;
        for (int i = 0; i < kCount; ++i) {
            NewtonBody* d = makeBox(2.51f, kHeight, 1, onPath(i * kSpacing, turn), 0.8f);
            NewtonBodySetMassMatrix(d, 0.8f, 2.51f, 5.01f, 1.0f);  // as the game sets it
            NewtonBodySetMaterialGroupID(d, group);
            NewtonWorldFreezeBody(world, d);
            dominoes.push_back(d);
        }
        const dFloat push[3] = {70, 0, 0};
        const dFloat at[3] = {0, kHeight / 2 + 1.67f, 0};
        NewtonAddBodyImpulse(dominoes[0], push, at);

        auto down = [&](const NewtonBody* d) { return matrixOf(d)[5] < std::cos(0.5f); };
        int steps = 0;
        while (!down(dominoes.back()) && steps < 800) {
            step();
            ++steps;
        }
        ASSERT_TRUE(down(dominoes.back())) << "the last domino still stands";
        step(160);
        int awake = 0;
        for (NewtonBody* d : dominoes) awake += NewtonBodyGetSleepingState(d) ? 0 : 1;
        EXPECT_EQ(awake, 0) << "dominoes still awake two seconds after the last fell";
        for (NewtonBody* d : dominoes) EXPECT_TRUE(down(d));
    }
}

}  // namespace
}  // namespace newton_test
