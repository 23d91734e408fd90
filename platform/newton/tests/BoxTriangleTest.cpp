// Boxes against a level floor's triangles: the floor is cut into 17.7-unit
// squares of two triangles each, so a body standing on it often stands across
// the seams, on pieces of several triangles at once.
#include <algorithm>
#include <cmath>

#include "WorldFixture.h"

namespace newton_test {
namespace {

constexpr dFloat kPi = 3.14159265f;

Matrix turned(dFloat yaw, dFloat pitch, dFloat x, dFloat y, dFloat z)
{
    // Yaw about y, then pitch about the turned x.
    const dFloat cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    return {cy, 0, -sy, 0, sy * sp, cp, cy * sp, 0, sy * cp, -sp, cy * cp, 0, x, y, z, 1};
}

class BoxTriangleTest : public WorldFixture {
protected:
    // The box's half extent along the world's up axis, when one of its axes is upright.
    static dFloat restingHalfHeight(const Matrix& m, const dFloat size[3])
    {
        const dFloat up[3] = {std::fabs(m[1]), std::fabs(m[5]), std::fabs(m[9])};
        const int axis = int(std::max_element(up, up + 3) - up);
        return size[axis] / 2;
    }
};

// Dropped a little above the floor or tumbling onto it, anywhere on the grid of
// triangles, a box comes to rest lying on one face, where it landed, and falls
// asleep.
TEST_F(BoxTriangleTest, ComesToRestOnAFaceAcrossTheSeams)
{
    struct Case {
        const char* name;
        dFloat size[3];
        dFloat x, z, yaw, pitch, dropFrom;
        dFloat drift;  // how far the centre may end from where it was let go
    };
    const Case cases[] = {
        {"cube inside one triangle", {1, 1, 1}, 5, 12, 0, 0, 0.3f, 0.02f},
        {"cube on the corner of four squares", {1, 1, 1}, 0, 0, 0.3f, 0, 0.3f, 0.02f},
        {"domino standing across a diagonal", {2.51f, 5.01f, 1}, 8.84f, 8.84f, 0.5f, 0, 0.2f, 0.02f},
        {"domino lying across a square's edge", {2.51f, 1, 5.01f}, 17.68f, 4, 1.0f, 0, 0.2f, 0.02f},
        {"cube landing on an edge", {2, 2, 2}, 3, 3, 0.4f, kPi / 4, 1.0f, 1.5f},
        {"domino tumbling onto its side", {2.51f, 5.01f, 1}, -20, 30, 0.7f, 0.6f, 2.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        int group = makeDominoMaterial();
        NewtonBodySetMaterialGroupID(makeFloor(0, 200), group);
        // Lowest point above the floor: dropFrom.
        Matrix start = turned(c.yaw, c.pitch, c.x, 0, c.z);
        const dFloat reach = c.size[0] / 2 * std::fabs(start[1]) + c.size[1] / 2 * std::fabs(start[5]) +
                             c.size[2] / 2 * std::fabs(start[9]);
        start[13] = reach + c.dropFrom;
        NewtonBody* box = makeBox(c.size[0], c.size[1], c.size[2], start, 0.8f);
        NewtonBodySetMaterialGroupID(box, group);

        dFloat lowest = start[13];
        for (int s = 0; s < 400; ++s) {
            step();
            lowest = std::min(lowest, matrixOf(box)[13]);
        }
        const Matrix m = matrixOf(box);
        const dFloat half = restingHalfHeight(m, c.size);
        EXPECT_NEAR(m[13], half, 0.02f) << "not lying on a face on the floor";
        EXPECT_GT(std::max({std::fabs(m[1]), std::fabs(m[5]), std::fabs(m[9])}), 0.999f) << "tilted";
        EXPECT_GT(lowest, half - 0.3f) << "sank into the floor on the way";
        EXPECT_LT(std::hypot(m[12] - c.x, m[14] - c.z), c.drift);
        EXPECT_EQ(NewtonBodyGetSleepingState(box), 1);
    }
}

// A box over the floor's outer edge rests while its centre is over the floor
// and tips off it once the centre is past the edge: the triangle's edge holds it
// like any edge, not like an endless plane.
TEST_F(BoxTriangleTest, OverhangingBoxTipsOnlyPastTheEdge)
{
    struct Case {
        dFloat x;
        bool staysOn;
    };
    for (Case c : {Case{9.4f, true}, Case{10.6f, false}}) {
        SCOPED_TRACE(testing::Message() << "centre at " << c.x << " over an edge at 10");
        TearDown();
        SetUp();
        int group = makeDominoMaterial();
        NewtonBodySetMaterialGroupID(makeFloor(0, 10), group);
        NewtonBody* box = makeBox(2, 2, 2, translation(c.x, 1.05f, 0), 0.8f);
        NewtonBodySetMaterialGroupID(box, group);
        step(400);
        const Matrix m = matrixOf(box);
        if (c.staysOn) {
            EXPECT_NEAR(m[12], c.x, 0.02f);
            EXPECT_NEAR(m[13], 1, 0.02f);
            EXPECT_GT(m[5], 0.999f);
            EXPECT_EQ(NewtonBodyGetSleepingState(box), 1);
        } else {
            EXPECT_LT(m[13], -50) << "held up past the edge";
        }
    }
}

}  // namespace
}  // namespace newton_test
