// A step visits only the bodies that may be awake: every way a body wakes must
// put it back into the step, and a body that sleeps elsewhere must stay exactly
// where it is.
#include <cstring>
#include <functional>
#include <string>

#include "WorldFixture.h"

namespace newton_test {
namespace {

using WakeTest = WorldFixture;

bool samePlace(const Matrix& a, const Matrix& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(dFloat) * 16) == 0;
}

// A box frozen in the air, far from everything, woken between steps.
TEST_F(WakeTest, EveryInterfaceWakeMovesASleepingBody)
{
    struct Case {
        const char* name;
        std::function<void(NewtonWorld*, NewtonBody*)> wake;
    };
    const Case cases[] = {
        {"unfreeze", [](NewtonWorld* w, NewtonBody* b) { NewtonWorldUnfreezeBody(w, b); }},
        {"velocity",
         [](NewtonWorld*, NewtonBody* b) {
             const dFloat v[3] = {0, 0, 1};
             NewtonBodySetVelocity(b, v);
         }},
        {"omega",
         [](NewtonWorld*, NewtonBody* b) {
             const dFloat w[3] = {0, 0.5f, 0};
             NewtonBodySetOmega(b, w);
         }},
        {"impulse",
         [](NewtonWorld*, NewtonBody* b) {
             Matrix m{};
             NewtonBodyGetMatrix(b, m.data());
             const dFloat dv[3] = {0, 0, 10};
             NewtonAddBodyImpulse(b, dv, &m[12]);
         }},
        {"made static, then dynamic again",
         [](NewtonWorld*, NewtonBody* b) {
             NewtonBodySetMassMatrix(b, 0, 0, 0, 0);
             NewtonBodySetMassMatrix(b, 1, 1, 1, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewtonBody* box = makeBox(1, 1, 1, translation(0, 50, 0), 1);
        NewtonWorldFreezeBody(world, box);
        step(5);
        const Matrix frozen = matrixOf(box);
        ASSERT_EQ(NewtonBodyGetSleepingState(box), 1);
        c.wake(world, box);
        step(5);
        EXPECT_FALSE(samePlace(matrixOf(box), frozen));
        EXPECT_EQ(NewtonBodyGetSleepingState(box), 0);
        NewtonDestroyBody(world, box);
        step();
    }
}

// A falling box lands on a sleeping one held in the air: the sleeper wakes with
// it and both fall to the floor, while a sleeper elsewhere keeps its bits.
TEST_F(WakeTest, AMovingNeighbourWakesASleeperAndOthersStayPut)
{
    makeFloor(0);
    NewtonBody* held = makeBox(4, 1, 4, translation(0, 20, 0), 1);
    NewtonBody* far = makeBox(1, 1, 1, translation(200, 30, 0), 1);
    NewtonWorldFreezeBody(world, held);
    NewtonWorldFreezeBody(world, far);
    const Matrix farStart = matrixOf(far);
    NewtonBody* dropped = makeBox(1, 1, 1, translation(0, 23, 0), 1);
    for (int i = 0; i < 200; ++i) {
        step();
        EXPECT_TRUE(samePlace(matrixOf(far), farStart)) << "step " << i;
    }
    EXPECT_NEAR(matrixOf(held)[13], 0.5f, 0.1f);
    EXPECT_NEAR(matrixOf(dropped)[13], 1.5f, 0.1f);
    EXPECT_EQ(NewtonBodyGetSleepingState(far), 1);
}

// Bodies destroyed while awake, between steps, leave nothing behind in the step.
TEST_F(WakeTest, DestroyingAwakeBodiesBetweenStepsIsSound)
{
    makeFloor(0);
    NewtonBody* boxes[8];
    for (int i = 0; i < 8; ++i) boxes[i] = makeBox(1, 1, 1, translation(dFloat(i) * 0.9f, 0.5f + dFloat(i), 0), 1);
    step(10);
    for (int i = 0; i < 8; i += 2) NewtonDestroyBody(world, boxes[i]);
    step(100);
    // The others fall on: none through the floor.
    for (int i = 1; i < 8; i += 2) {
        EXPECT_GT(matrixOf(boxes[i])[13], 0) << i;
        EXPECT_LT(matrixOf(boxes[i])[13], 8) << i;
    }
}

}  // namespace
}  // namespace newton_test
