/*
 * Exercises single bodies through the public C API: impulses, sleeping, leaving the world and
 * destruction. Each test builds boxes with the fixture, changes or steps the world, then reads
 * back velocity, spin or matrix. Callbacks are plain functions with no user data, so those that
 * count do it in file-level counters, which a test must zero before the steps it measures.
 */
#include <cmath>
#include <vector>

#include "WorldFixture.h"

namespace newton_test {
namespace {

using BodyTest = WorldFixture;

// Wraps the array so that the readers below can return it by value.
struct Vec {
    dFloat v[3];
};

Vec velocityOf(const NewtonBody* b)
{
    Vec r{};
    NewtonBodyGetVelocity(b, r.v);
    return r;
}

Vec omegaOf(const NewtonBody* b)
{
    Vec r{};
    NewtonBodyGetOmega(b, r.v);
    return r;
}

TEST_F(BodyTest, VelocityChangeAtTheCentreIsExact)
{
    NewtonBody* box = makeBox(2.51f, 5.01f, 1, translation(3, 4, 5), 0.8f);
    dFloat dv[3] = {0, 0, 70};
    dFloat at[3] = {3, 4, 5};
    // The point is the box's own centre, so there is no lever arm and no spin; the 70 is a
    // velocity, not divided by the 0.8 mass.
    NewtonAddBodyImpulse(box, dv, at);
    Vec v = velocityOf(box);
    EXPECT_FLOAT_EQ(v.v[0], 0);
    EXPECT_FLOAT_EQ(v.v[1], 0);
    EXPECT_FLOAT_EQ(v.v[2], 70);
    Vec w = omegaOf(box);
    EXPECT_FLOAT_EQ(w.v[0], 0);
    EXPECT_FLOAT_EQ(w.v[2], 0);
}

// Off the centre the velocity change of the material point at the given
// position, along the given direction, is what was asked; the body also spins.
TEST_F(BodyTest, VelocityChangeOffTheCentreHoldsAtThePoint)
{
    NewtonBody* box = makeBox(2.51f, 5.01f, 1, translation(0, 2.505f, 0), 0.8f);
    // Must precede the impulse, whose split between motion and spin depends on this inertia.
    NewtonBodySetMassMatrix(box, 0.8f, 2.51f, 5.01f, 1.0f);  // the game's domino inertia
    const dFloat point[3] = {0.3f, 2.505f + 1.67f, 0};
    const dFloat dv[3] = {0, 0, 70};
    NewtonAddBodyImpulse(box, dv, point);
    Vec v = velocityOf(box), w = omegaOf(box);
    // v + w x r at the point, along z.
    dFloat r[3] = {point[0] - 0, point[1] - 2.505f, point[2] - 0};
    dFloat pointZ = v.v[2] + (w.v[0] * r[1] - w.v[1] * r[0]);
    EXPECT_NEAR(pointZ, 70, 1e-3);
    // With r = (0.3, 1.67, 0) the inverse mass at the point is 1/0.8 + 1.67²/2.51 + 0.3²/5.01,
    // about 2.38. The centre therefore gets about 37 of the 70, and the spin about x, near 20,
    // supplies most of the rest.
    EXPECT_GT(std::fabs(w.v[0]), 1);
    EXPECT_LT(v.v[2], 70);
}

TEST_F(BodyTest, StaticBodiesIgnoreImpulsesAndVelocities)
{
    // The final 0 is the mass, which makes the box static.
    NewtonBody* box = makeBox(1, 1, 1, translation(0, 0, 0), 0);
    dFloat dv[3] = {1, 2, 3}, at[3] = {0, 0, 0};
    NewtonAddBodyImpulse(box, dv, at);
    NewtonBodySetVelocity(box, dv);
    Vec v = velocityOf(box);
    EXPECT_EQ(v.v[0], 0);
    EXPECT_EQ(v.v[1], 0);
    EXPECT_EQ(v.v[2], 0);
}

int transformCalls = 0;
void countTransform(const NewtonBody*, const dFloat*)
{
    ++transformCalls;
}

TEST_F(BodyTest, FreezeSleepsUntilUnfrozenAndOnlyMovingBodiesReport)
{
    NewtonBody* frozen = makeBox(1, 1, 1, translation(0, 100, 0), 1);
    NewtonBody* falling = makeBox(1, 1, 1, translation(10, 100, 0), 1);
    NewtonBodySetTransformCallback(frozen, countTransform);
    NewtonWorldFreezeBody(world, frozen);
    EXPECT_EQ(NewtonBodyGetSleepingState(frozen), 1);
    EXPECT_EQ(NewtonBodyGetSleepingState(falling), 0);

    transformCalls = 0;
    step(10);
    EXPECT_EQ(transformCalls, 0);
    EXPECT_FLOAT_EQ(matrixOf(frozen)[13], 100);
    EXPECT_LT(matrixOf(falling)[13], 100);

    NewtonWorldUnfreezeBody(world, frozen);
    EXPECT_EQ(NewtonBodyGetSleepingState(frozen), 0);
    step(10);
    // One report for each of the ten steps, now that the body moves.
    EXPECT_EQ(transformCalls, 10);
    EXPECT_LT(matrixOf(frozen)[13], 100);
}

TEST_F(BodyTest, MatrixOfASleepingBodyMovesIt)
{
    NewtonBody* box = makeBox(1, 1, 1, translation(0, 0.5f, 0), 1);
    NewtonWorldFreezeBody(world, box);
    Matrix parked = translation(1030, 1040, 980);
    NewtonBodySetMatrix(box, parked.data());
    step(5);
    Matrix m = matrixOf(box);
    EXPECT_FLOAT_EQ(m[12], 1030);
    EXPECT_FLOAT_EQ(m[13], 1040);
    EXPECT_EQ(NewtonBodyGetSleepingState(box), 1);
}

int leaveCalls = 0;
void countLeave(const NewtonBody*)
{
    ++leaveCalls;
}

TEST_F(BodyTest, LeavingTheWorldIsReportedOnce)
{
    dFloat lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
    NewtonSetWorldSize(world, lo, hi);
    NewtonSetBodyLeaveWorldEvent(world, countLeave);
    makeBox(1, 1, 1, translation(0, 0, 0), 1);
    leaveCalls = 0;
    // Distance grows with the square of time, so the lower bound at -50 is passed after roughly 26
    // steps; the remaining steps outside must not report again.
    step(80);  // falls about 490 units
    EXPECT_EQ(leaveCalls, 1);
}

void destroyInCallback(const NewtonBody* body)
{
    NewtonDestroyBody(NewtonBodyGetWorld(body), body);
}

TEST_F(BodyTest, DestroyingInsideACallbackWaitsForTheStepToEnd)
{
    NewtonBody* a = makeBox(1, 1, 1, translation(0, 0, 0), 1);
    makeBox(1, 1, 1, translation(5, 0, 0), 1);
    NewtonBodySetForceAndTorqueCallback(a, destroyInCallback);
    step(3);  // a goes after the first step; the world keeps stepping
    // The pointer a is dead by now, so cleanup goes through the world.
    NewtonDestroyAllBodies(world);
    step();
}

}  // namespace
}  // namespace newton_test
