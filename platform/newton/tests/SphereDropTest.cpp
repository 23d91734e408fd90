// A ball dropped straight onto a level floor bounces and comes to rest where it
// fell: a straight drop gives it no spin and no sideways motion.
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

}  // namespace
}  // namespace newton_test
