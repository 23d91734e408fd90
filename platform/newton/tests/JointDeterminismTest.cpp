// The same jointed scene, built and stepped twice, ends with bit-identical
// transforms: a swinging rope with a weight, a rod against its cone, a door on a
// hinge, a slider and a seesaw on a light parent.
#include <cstring>
#include <vector>

#include "JointFixture.h"

namespace newton_test {
namespace {

class JointDeterminismTest : public JointFixture {
protected:
    // Builds the scene in the current world, steps it 200 times and returns the final matrices in
    // creation order, so index i means the same body in both runs.
    std::vector<Matrix> run()
    {
        std::vector<NewtonBody*> bodies;
        NewtonBody* above = nullptr;
        const Vec top{0, 40, 0};
        for (int i = 0; i < 8; ++i) {
            // Links are 2 long and lie along x: link i has its pivot at x = 2i and its centre at
            // 2i + 1, so its far end is the next link's pivot.
            Vec pivot = top + Vec{2.0f * i, 0, 0};
            bool weight = i == 7;
            NewtonBody* b =
                makeLoadedBox(weight ? 2 : 0.4f, 2, weight ? 2 : 0.4f,
                              placed(rotation({0, 0, 1}, dFloat(M_PI / 2)), pivot + Vec{1, 0, 0}), weight ? 8 : 0.1f);
            NewtonConstraintCreateBall(world, &pivot.x, b, above);
            bodies.push_back(b);
            above = b;
        }
        NewtonBody* rod = makeLoadedBox(1, 8, 1, translation(-20, 16, 0), 1);
        // The pin leans atan(0.3), about 0.29 rad, from the upright rod, inside the 0.4 cone: the
        // rod starts within its limit and the steady force drives it outwards.
        const Vec pivot{-20, 20, 0}, pin{0.3f, 1, 0};
        NewtonJoint* ball = NewtonConstraintCreateBall(world, &pivot.x, rod, nullptr);
        NewtonBallSetConeLimits(ball, &pin.x, 0.4f, 0.2f);
        loadOf(rod).force = {1500, 0, 900};
        bodies.push_back(rod);

        NewtonBody* door = makeLoadedBox(6, 4, 0.5f, translation(23, 10, 0), 1);
        const Vec hinge{20, 10, 0}, up{0, 1, 0};
        NewtonConstraintCreateHinge(world, &hinge.x, &up.x, door, nullptr);
        const dFloat push[3] = {0, 0, 30}, at[3] = {26, 10, 0};
        NewtonAddBodyImpulse(door, push, at);
        bodies.push_back(door);

        NewtonBody* carriage = makeLoadedBox(1, 1, 1, translation(0, 5, 20), 1);
        const Vec slope{1, 1, 0};
        const Vec rail{0, 5, 20};
        NewtonConstraintCreateSlider(world, &rail.x, &slope.x, carriage, nullptr);
        bodies.push_back(carriage);

        NewtonBody* post = makeLoadedBox(1, 1, 1, translation(-10, 5, 20), 0.05f);
        const Vec postTop{-10, 6, 20};
        NewtonConstraintCreateBall(world, &postTop.x, post, nullptr);
        // Hinged at x = -10 but centred at x = -8, the plank is out of balance and tips; it weighs
        // 40 times as much as the post carrying it.
        NewtonBody* plank = makeLoadedBox(10, 0.5f, 1, translation(-8, 4.5f, 20), 2);
        const Vec seat{-10, 4.5f, 20}, across{0, 0, 1};
        NewtonConstraintCreateHinge(world, &seat.x, &across.x, plank, post);
        bodies.push_back(post);
        bodies.push_back(plank);

        step(200);
        std::vector<Matrix> out;
        // Copied before the destroy call, after which the pointers in bodies are dead.
        for (NewtonBody* b : bodies) out.push_back(matrixOf(b));
        NewtonDestroyAllBodies(world);
        return out;
    }
};

TEST_F(JointDeterminismTest, SameSceneSameTransforms)
{
    std::vector<Matrix> first = run();
    // A fresh world the second time, so nothing carries over.
    NewtonDestroy(world);
    world = nullptr;
    SetUp();
    std::vector<Matrix> second = run();
    ASSERT_EQ(first.size(), second.size());
    // Bits are compared, not values: there is no tolerance, and +0 against -0 counts as a
    // difference.
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::memcmp(first[i].data(), second[i].data(), sizeof(Matrix)), 0) << "body " << i;
}

}  // namespace
}  // namespace newton_test
