// A body of one box against bodies of several parts and against a level floor's
// regions of triangles, and resting bodies settled into the broadphase in bulk:
// the pairs the layer keeps by hand must still meet what they touch.
#include <array>
#include <cmath>
#include <vector>

#include "WorldFixture.h"

namespace newton_test {
namespace {

class CompoundPairTest : public WorldFixture {
protected:
    // A static body of two boxes, each `w` wide, 2 high and 10 deep, side by side
    // along x about the origin, their tops at y = 2.
    NewtonBody* makeTwoBoxBench(dFloat w)
    {
        NewtonCollision* parts[2];
        for (int i = 0; i < 2; ++i) {
            Matrix offset = translation(i == 0 ? -w / 2 : w / 2, 1, 0);
            parts[i] = NewtonCreateBox(world, w, 2, 10, offset.data());
        }
        NewtonCollision* compound = NewtonCreateCompoundCollision(world, 2, parts);
        for (NewtonCollision* part : parts) NewtonReleaseCollision(world, part);
        NewtonBody* bench = NewtonCreateBody(world, compound);
        NewtonReleaseCollision(world, compound);
        return bench;
    }
};

// A cube dropped onto a body of two boxes comes to rest on top of it, upright
// and asleep, wherever it lands on the two parts and their seam; a cube dropped
// onto a floor's regions of triangles does so across the regions' borders too.
TEST_F(CompoundPairTest, OneBoxRestsOnAManyPartBody)
{
    struct Case {
        const char* name;
        bool bench;  // onto the two-box body, else onto the floor
        dFloat x, z;
        dFloat top;  // height of the surface
    };
    const Case cases[] = {
        {"on the seam of the two parts", true, 0, 0, 2},
        {"on one part near its far edge", true, 7.5f, 2, 2},
        {"across the border of two floor regions", false, 100, 37, 0},
        {"on the corner of four floor regions", false, -100, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        int group = makeDominoMaterial();
        NewtonBodySetMaterialGroupID(makeFloor(0, 300), group);
        if (c.bench) NewtonBodySetMaterialGroupID(makeTwoBoxBench(8), group);
        NewtonBody* cube = makeBox(2, 2, 2, translation(c.x, c.top + 1.5f, c.z), 1);
        NewtonBodySetMaterialGroupID(cube, group);
        step(240);
        Matrix m = matrixOf(cube);
        EXPECT_NEAR(m[13], c.top + 1, 0.05f) << "not resting on the surface";
        EXPECT_NEAR(m[12], c.x, 0.05f);
        EXPECT_NEAR(m[14], c.z, 0.05f);
        EXPECT_GT(m[5], 0.999f) << "tilted";
        EXPECT_EQ(NewtonBodyGetSleepingState(cube), 1) << "still awake";
    }
}

// A row of boxes made asleep settles into the broadphase's still tree in one
// batch; a box dropped on one of them later still lands on it, and once it
// slides off across the row it comes down on the floor beside it.
TEST_F(CompoundPairTest, BodiesSettledInBulkAreStillMet)
{
    int group = makeDominoMaterial();
    NewtonBodySetMaterialGroupID(makeFloor(0, 1000), group);
    std::vector<NewtonBody*> row;
    for (int i = 0; i < 300; ++i) {
        NewtonBody* box = makeBox(2, 2, 2, translation(-450 + 3 * dFloat(i), 1, 0), 1);
        NewtonBodySetMaterialGroupID(box, group);
        NewtonWorldFreezeBody(world, box);
        row.push_back(box);
    }
    step(4);
    NewtonBody* dropped = makeBox(2, 2, 2, translation(matrixOf(row[150])[12], 6, 0), 1);
    NewtonBodySetMaterialGroupID(dropped, group);
    step(160);
    EXPECT_NEAR(matrixOf(dropped)[13], 3, 0.05f) << "did not land on the resting box";
    EXPECT_NEAR(matrixOf(row[150])[13], 1, 0.05f) << "the resting box sank";

    NewtonBodySetVelocity(dropped, std::array<dFloat, 3>{0, 0, 100}.data());
    step(160);
    EXPECT_NEAR(matrixOf(dropped)[13], 1, 0.05f) << "did not come down beside the box";
    EXPECT_GT(matrixOf(dropped)[14], 2) << "not beside the box";
}

}  // namespace
}  // namespace newton_test
