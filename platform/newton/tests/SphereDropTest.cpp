// A ball dropped straight onto a level floor bounces and comes to rest where it
// fell: a straight drop gives it no spin and no sideways motion, also where it
// lands on an edge or corner the mesh floor's triangles share. A ball rolling
// off a raised mesh step still tips over its rim and falls.
#include <algorithm>
#include <cmath>

#include "WorldFixture.h"

namespace newton_test {
namespace {

enum class Floor {
    Box,
    Mesh
};

struct Drop {
    const char* name;
    Floor floor;
    dFloat radius;
    dFloat x, height, z;
};

class SphereDropTest : public WorldFixture {
protected:
    // A static box whose top face lies at y = 0, made like the game's box volumes.
    NewtonBody* makeBoxFloor(dFloat half, dFloat depth)
    {
        NewtonBody* floor = makeBox(2 * half, depth, 2 * half, translation(0, -depth / 2, 0), 0);
        NewtonBodySetForceAndTorqueCallback(floor, nullptr);
        return floor;
    }

    // A solid ball made like the game's sphere volumes: a sphere of radius 0.5
    // in a hull modifier that scales it to the radius.
    NewtonBody* makeBall(dFloat radius, const Matrix& placement, dFloat mass)
    {
        NewtonCollision* unit = NewtonCreateSphere(world, 0.5f, 0.5f, 0.5f, nullptr);
        NewtonCollision* hull = NewtonCreateConvexHullModifier(world, unit);
        NewtonReleaseCollision(world, unit);
        Matrix s = scale(2 * radius, 2 * radius, 2 * radius);
        NewtonConvexHullModifierSetMatrix(hull, s.data());
        NewtonBody* ball = NewtonCreateBody(world, hull);
        NewtonReleaseCollision(world, hull);
        NewtonBodySetMatrix(ball, placement.data());
        const dFloat inertia = 0.4f * mass * radius * radius;
        NewtonBodySetMassMatrix(ball, mass, inertia, inertia, inertia);
        NewtonBodySetForceAndTorqueCallback(ball, applyGravity);
        return ball;
    }
};

TEST_F(SphereDropTest, DroppedBallRestsWhereItFell)
{
    const Drop drops[] = {
        {"unit ball on a box floor", Floor::Box, 1, 3, 20, 7},
        {"unit ball on a box floor at the origin", Floor::Box, 1, 0, 20, 0},
        {"small ball on a box floor", Floor::Box, 0.5f, -12, 8, 4.5f},
        {"large ball on a box floor from high up", Floor::Box, 3, 25, 60, -40},
        {"unit ball on a mesh floor", Floor::Mesh, 1, 3, 20, 7},
        {"large ball on a mesh floor", Floor::Mesh, 3, -30.9f, 40, 9},
        // The mesh floor's face is fanned along its diagonal x = z, and the
        // builder cuts it by a grid through the origin: the line x = 0 and the
        // diagonal are edges two triangles share, and several meet at the origin.
        {"unit ball on a shared edge of a mesh floor", Floor::Mesh, 1, 0, 20, 7},
        {"large ball beside a shared edge of a mesh floor", Floor::Mesh, 3, -1, 40, -11},
        {"small ball on a mesh floor's diagonal", Floor::Mesh, 0.5f, 5, 8, 5},
        {"small ball beside a mesh floor's diagonal", Floor::Mesh, 0.5f, 5.1f, 8, 5},
        {"unit ball beside a mesh floor's diagonal", Floor::Mesh, 1, 5.2f, 20, 5},
        {"large ball beside a mesh floor's diagonal", Floor::Mesh, 3, 5.6f, 40, 5},
        {"unit ball on a shared corner of a mesh floor", Floor::Mesh, 1, 0, 20, 0},
        {"unit ball beside a shared corner of a mesh floor", Floor::Mesh, 1, 0.3f, 20, 0.15f},
        {"large ball beside a shared corner of a mesh floor", Floor::Mesh, 3, 0.9f, 40, 0.45f},
    };
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.name);
        TearDown();
        SetUp();
        const int group = makeDominoMaterial();
        NewtonBody* floor = drop.floor == Floor::Box ? makeBoxFloor(200, 10) : makeFloor(0, 200);
        NewtonBodySetMaterialGroupID(floor, group);
        NewtonBody* ball = makeBall(drop.radius, translation(drop.x, drop.height, drop.z), 1);
        NewtonBodySetMaterialGroupID(ball, group);

        dFloat widest = 0;
        int steps = 0;
        for (; steps < 800 && !(steps > 0 && NewtonBodyGetSleepingState(ball)); ++steps) {
            step();
            const Matrix m = matrixOf(ball);
            widest = std::max(widest, std::hypot(m[12] - drop.x, m[14] - drop.z));
        }
        EXPECT_TRUE(NewtonBodyGetSleepingState(ball)) << "the ball never came to rest";
        EXPECT_LT(widest, 0.05f) << "the ball moved off its drop line";
        const Matrix m = matrixOf(ball);
        EXPECT_NEAR(m[13], drop.radius, 0.05f * drop.radius) << "the ball does not rest on the floor";
        dFloat omega[3];
        NewtonBodyGetOmega(ball, omega);
        EXPECT_LT(std::hypot(omega[0], omega[1], omega[2]), 0.01f) << "the ball still spins";
    }
}

// A ball rolling slowly off a raised step pivots about the step's rim as it goes
// over: its centre drops below the height it rolled at before it is a radius
// past the rim, and it lands on the floor below.
TEST_F(SphereDropTest, BallRollsOffTheRimOfAMeshStep)
{
    constexpr dFloat kRadius = 1, kStepHeight = 4, kSpeed = 10;
    const int group = makeDominoMaterial();
    // The floor, and a step on it whose top ends at x = 0 in a sharp rim.
    NewtonCollision* tree = NewtonCreateTreeCollision(world, nullptr);
    NewtonTreeCollisionBeginBuild(tree);
    const dFloat floor[12] = {-100, 0, -100, -100, 0, 100, 100, 0, 100, 100, 0, -100};
    const dFloat top[12] = {-40, kStepHeight, -20, -40, kStepHeight, 20, 0, kStepHeight, 20, 0, kStepHeight, -20};
    const dFloat rim[12] = {0, kStepHeight, -20, 0, kStepHeight, 20, 0, 0, 20, 0, 0, -20};
    for (const dFloat* face : {floor, top, rim}) NewtonTreeCollisionAddFace(tree, 4, face, 12, 1);
    NewtonTreeCollisionEndBuild(tree, 1);
    NewtonBody* ground = NewtonCreateBody(world, tree);
    NewtonReleaseCollision(world, tree);
    NewtonBodySetMaterialGroupID(ground, group);

    NewtonBody* ball = makeBall(kRadius, translation(-3, kStepHeight + kRadius, 3), 1);
    NewtonBodySetMaterialGroupID(ball, group);
    const dFloat velocity[3] = {kSpeed, 0, 0}, omega[3] = {0, 0, -kSpeed / kRadius};
    NewtonBodySetVelocity(ball, velocity);
    NewtonBodySetOmega(ball, omega);

    Matrix m = matrixOf(ball);
    int steps = 0;
    for (; steps < 400 && m[12] < 0.7f * kRadius; ++steps) {
        step();
        m = matrixOf(ball);
    }
    ASSERT_GE(m[12], 0.7f * kRadius) << "the ball did not roll over the rim";
    EXPECT_LT(m[13], kStepHeight + 0.9f * kRadius) << "the ball went past the rim without tipping over it";
    step(200);
    m = matrixOf(ball);
    EXPECT_GT(m[12], 0);
    EXPECT_NEAR(m[13], kRadius, 0.05f * kRadius) << "the ball did not land on the floor below the step";
}

}  // namespace
}  // namespace newton_test
