// Rows of the game's dominoes: 2.51 wide, 5.01 high, 1 thick, standing 3 apart
// along their thickness on a floor, with the game's materials, mass and push.
#include <algorithm>
#include <cmath>
#include <vector>

#include "WorldFixture.h"

namespace newton_test {
namespace {

constexpr int kCount = 20;
constexpr dFloat kSpacing = 3;
constexpr dFloat kHeight = 5.01f;

class DominoTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // One material for dominoes and floor, paired with itself as the driver
        // pairs it: softness 0.05, elasticity 0.5, friction 0.4+0.4 and 0.2+0.2.
        int group = makeDominoMaterial();
        NewtonBody* floor = makeFloor(0, 200);
        NewtonBodySetMaterialGroupID(floor, group);
        for (int i = 0; i < kCount; ++i) {
            NewtonBody* d = makeBox(2.51f, kHeight, 1, translation(0, kHeight / 2, i * kSpacing), 0.8f);
            NewtonBodySetMassMatrix(d, 0.8f, 2.51f, 5.01f, 1.0f);  // as the game sets it
            NewtonBodySetMaterialGroupID(d, group);
            dominoes.push_back(d);
        }
    }

    // The game starts standing dominoes asleep and pushes the first one forward.
    void pushRow()
    {
        for (NewtonBody* d : dominoes) NewtonWorldFreezeBody(world, d);
        const dFloat push[3] = {0, 0, 70};
        const dFloat at[3] = {0, kHeight / 2 + 1.67f, 0};
        NewtonAddBodyImpulse(dominoes[0], push, at);
    }

    // Tilt from the vertical, in radians.
    dFloat tilt(const NewtonBody* d) const { return std::acos(std::min(1.0f, matrixOf(d)[5])); }

    std::vector<NewtonBody*> dominoes;
};

// Standing dominoes stay put for 800 steps: asleep from the start, as the game
// starts them, not a bit moves; awake, they settle within a fraction of a
// millimetre and fall asleep.
TEST_F(DominoTest, UnpushedRowStandsStill)
{
    for (bool frozen : {true, false}) {
        SCOPED_TRACE(frozen ? "frozen" : "awake");
        std::vector<Matrix> start;
        for (NewtonBody* d : dominoes) {
            Matrix m = translation(0, kHeight / 2, start.size() * kSpacing);
            NewtonBodySetMatrix(d, m.data());
            if (frozen)
                NewtonWorldFreezeBody(world, d);
            else
                NewtonWorldUnfreezeBody(world, d);
            start.push_back(m);
        }
        step(800);
        const dFloat tolerance = frozen ? 0 : 0.05f;
        for (int i = 0; i < kCount; ++i) {
            Matrix m = matrixOf(dominoes[i]);
            EXPECT_NEAR(m[12], start[i][12], tolerance) << i;
            EXPECT_NEAR(m[13], start[i][13], tolerance) << i;
            EXPECT_NEAR(m[14], start[i][14], tolerance) << i;
            EXPECT_LT(tilt(dominoes[i]), 0.002f) << i;
            EXPECT_EQ(NewtonBodyGetSleepingState(dominoes[i]), 1) << i;
        }
    }
}

TEST_F(DominoTest, PushedRowTopplesInAChain)
{
    pushRow();
    step(800);
    for (int i = 0; i < kCount; ++i) {
        Matrix m = matrixOf(dominoes[i]);
        EXPECT_GT(tilt(dominoes[i]), 0.5f) << "domino " << i << " still stands";
        EXPECT_GT(m[6], 0.9f) << "domino " << i << " does not lie forward";
        // The push throws the first domino's foot back and aside; the rest follow the row.
        EXPECT_NEAR(m[12], 0, i == 0 ? 1.5f : 1.0f) << "domino " << i << " left the row";
        dFloat v[3], w[3];
        NewtonBodyGetVelocity(dominoes[i], v);
        NewtonBodyGetOmega(dominoes[i], w);
        EXPECT_EQ(NewtonBodyGetSleepingState(dominoes[i]), 1)
            << "domino " << i << " is still moving: v " << v[0] << " " << v[1] << " " << v[2] << " w " << w[0] << " "
            << w[1] << " " << w[2];
    }
}

// Once a toppled row sleeps, its resting contacts are dropped; bodies woken
// again (by the game, or by a moving neighbour) must find their supports in the
// step they wake: none sinks into the floor or is thrown off it. The leaning
// row may settle a little further before it sleeps again.
TEST_F(DominoTest, ToppledRowWokenAgainStaysWhereItLies)
{
    pushRow();
    step(800);
    std::vector<Matrix> rest;
    for (NewtonBody* d : dominoes) {
        ASSERT_EQ(NewtonBodyGetSleepingState(d), 1);
        rest.push_back(matrixOf(d));
    }
    // Every other domino first, so woken ones lean on sleeping ones too; then all.
    for (int stride : {2, 1}) {
        SCOPED_TRACE(stride == 2 ? "every other one woken" : "all woken");
        for (int i = 0; i < kCount; i += stride) NewtonWorldUnfreezeBody(world, dominoes[i]);
        // Height of each domino's lowest corner above the floor, and how far it slid.
        dFloat highest = 0, lowest = 0, slide = 0;
        for (int s = 0; s < 400; ++s) {
            step();
            for (int i = 0; i < kCount; ++i) {
                Matrix m = matrixOf(dominoes[i]);
                dFloat foot = m[13] - (1.255f * std::fabs(m[1]) + 2.505f * std::fabs(m[5]) + 0.5f * std::fabs(m[9]));
                highest = std::max(highest, foot);
                lowest = std::min(lowest, foot);
                slide = std::max(slide, std::hypot(m[12] - rest[i][12], m[14] - rest[i][14]));
            }
        }
        EXPECT_GT(lowest, -0.1f) << "a woken domino sank into the floor";
        EXPECT_LT(highest, 0.05f) << "a woken domino was thrown up";
        EXPECT_LT(slide, 2.0f);
        for (int i = 0; i < kCount; ++i) {
            EXPECT_EQ(NewtonBodyGetSleepingState(dominoes[i]), 1) << i;
            rest[i] = matrixOf(dominoes[i]);
        }
    }
}

}  // namespace
}  // namespace newton_test

namespace newton_test {
namespace {

// A domino lying flat on the floor, struck from above by a falling body. Under
// a hard blow the contact solve can leave it moving down by more than half its
// thickness in a step; it must still stop on the floor, as must the striker.
class FlatDominoStruckTest : public WorldFixture {};

TEST_F(FlatDominoStruckTest, NeitherPassesThroughTheFloor)
{
    struct Case {
        dFloat strikerMass, speed;
    };
    for (Case c : {Case{0.8f, 100}, Case{0.8f, 200}, Case{8, 100}, Case{8, 200}}) {
        SCOPED_TRACE(testing::Message() << "striker of mass " << c.strikerMass << " at " << c.speed);
        TearDown();
        SetUp();
        int group = makeDominoMaterial();
        NewtonBodySetMaterialGroupID(makeFloor(0, 200), group);
        NewtonBody* lying = makeBox(2.51f, 1, 5.01f, translation(0, 0.5f, 0), 0.8f);
        NewtonBodySetMaterialGroupID(lying, group);
        step(20);
        NewtonBody* striker = makeBox(2.51f, 1, 5.01f, translation(0.3f, 1.6f, 0.5f), c.strikerMass);
        NewtonBodySetMaterialGroupID(striker, group);
        const dFloat down[3] = {0, -c.speed, 0};
        NewtonBodySetVelocity(striker, down);
        dFloat lowest = 1, strikerLowest = 2;
        for (int s = 0; s < 200; ++s) {
            step();
            lowest = std::min(lowest, matrixOf(lying)[13]);
            strikerLowest = std::min(strikerLowest, matrixOf(striker)[13]);
        }
        // Centres, half a unit above the floor when lying on it.
        EXPECT_GT(lowest, 0.2f) << "the struck domino went through the floor";
        EXPECT_GT(strikerLowest, 0.2f) << "the striker went through the floor";
    }
}

}  // namespace
}  // namespace newton_test

namespace newton_test {
namespace {

// A toppled domino that keeps rocking on a level's triangle floor touches it at
// one end per step and sinks a little every step, too slowly to be swept. These
// are placements and velocities it went through in a long chain (at a turn of a
// serpentine, on the level floor's 50-unit squares of two triangles); from each
// of them it once passed its centre through the floor and fell out of the world,
// or sat frozen below the surface with a growing velocity. It must come to rest
// lying on the floor.
class RockingDominoTest : public WorldFixture {
protected:
    struct State {
        Matrix placement;
        dFloat velocity[3], omega[3];
    };

    // The level floor's squares around the spot, wound to face up, built as the
    // driver builds a level floor (its faces, then the deep face).
    NewtonBody* makeLevelFloor()
    {
        NewtonCollision* tree = NewtonCreateTreeCollision(world, nullptr);
        NewtonTreeCollisionBeginBuild(tree);
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) {
                const dFloat x = 27.5f + 50 * i, z = 324 + 50 * k;
                const dFloat first[9] = {x, 0, z, x, 0, z + 50, x + 50, 0, z + 50};
                const dFloat second[9] = {x, 0, z, x + 50, 0, z + 50, x + 50, 0, z};
                NewtonTreeCollisionAddFace(tree, 3, first, 12, 1);
                NewtonTreeCollisionAddFace(tree, 3, second, 12, 1);
            }
        }
        const dFloat deep[12] = {10, -9999, -10, -10, -9999, -10, -5, -4999, 10, 5, -4999, 10};
        NewtonTreeCollisionAddFace(tree, 4, deep, 12, 1);
        NewtonTreeCollisionEndBuild(tree, 1);
        NewtonBody* floor = NewtonCreateBody(world, tree);
        NewtonReleaseCollision(world, tree);
        return floor;
    }
};

TEST_F(RockingDominoTest, ComesToRestOnTheFloor)
{
    const State states[] = {
        {{-0.113690615f, -0.816750884f, -0.565678716f, 0, -0.957689643f, -0.0614287853f, 0.281170785f, 0, -0.264395446f,
          0.573711157f, -0.775209904f, 0, 98.029808f, 1.02285957f, 385.855408f, 1},
         {-3.58495641f, -5.85053587f, -8.03304863f},
         {-1.30244923f, 1.13539398f, 8.61424828f}},
        {{-0.243851662f, -0.853563011f, -0.460398406f, 0, -0.911993921f, 0.04036057f, 0.408213496f, 0, -0.329853922f,
          0.519424021f, -0.788286209f, 0, 98.1754913f, 0.988239348f, 385.391296f, 1},
         {6.69502354f, 0.996068001f, -15.0252304f},
         {-3.69499683f, 4.09877777f, -6.85327244f}},
        {{-0.205914259f, -0.857559025f, -0.471372366f, 0, -0.926430404f, 0.0157001615f, 0.376138657f, 0, -0.315160453f,
          0.51414597f, -0.797701597f, 0, 98.5512619f, 1.16092014f, 384.683716f, 1},
         {2.07862878f, 8.9405365f, -7.42089748f},
         {2.35096741f, -3.19331789f, 1.95520735f}},
        {{-0.367333889f, -0.31808719f, -0.874005914f, 0, -0.925424337f, 0.0309997797f, 0.377662331f, 0, -0.0930355489f,
          0.947554588f, -0.305752993f, 0, 98.6352463f, 0.478834867f, 383.590302f, 1},
         {1.39831913f, -8.21572685f, -5.00470686f},
         {8.05384827f, 3.61629391f, -8.42135239f}},
    };
    for (const State& state : states) {
        SCOPED_TRACE(testing::Message() << "from a centre at height " << state.placement[13]);
        TearDown();
        SetUp();
        int group = makeDominoMaterial();
        NewtonBodySetMaterialGroupID(makeLevelFloor(), group);
        NewtonBody* d = makeBox(2.51f, kHeight, 1, state.placement, 0.8f);
        NewtonBodySetMassMatrix(d, 0.8f, 2.51f, 5.01f, 1.0f);
        NewtonBodySetMaterialGroupID(d, group);
        NewtonBodySetVelocity(d, state.velocity);
        NewtonBodySetOmega(d, state.omega);
        dFloat lowest = state.placement[13];
        for (int s = 0; s < 800; ++s) {
            step();
            lowest = std::min(lowest, matrixOf(d)[13]);
        }
        EXPECT_GT(lowest, 0) << "the domino's centre went below the floor";
        // Lying on its face: the centre half its thickness above the floor.
        EXPECT_NEAR(matrixOf(d)[13], 0.5f, 0.05f);
        EXPECT_EQ(NewtonBodyGetSleepingState(d), 1);
    }
}

}  // namespace
}  // namespace newton_test
