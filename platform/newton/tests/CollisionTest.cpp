#include <cmath>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include "BodyShape.h"
#include "WorldFixture.h"

namespace newton_test {
namespace {

struct ContactLog {
    int pairs = 0;
    int contacts = 0;
    dFloat maxNormalSpeed = 0;
    dFloat lastNormal[3] = {0, 0, 0};
    dFloat lastPosition[3] = {0, 0, 0};
    const NewtonBody* body0 = nullptr;
    int answer = 1;
};
ContactLog contactLog;

int logBegin(const NewtonMaterial*, const NewtonBody* b0, const NewtonBody*)
{
    ++contactLog.pairs;
    contactLog.body0 = b0;
    return 1;
}

int logProcess(const NewtonMaterial* material, const NewtonContact* contact)
{
    ++contactLog.contacts;
    NewtonMaterialGetContactPositionAndNormal(material, contactLog.lastPosition, contactLog.lastNormal);
    contactLog.maxNormalSpeed =
        std::max(contactLog.maxNormalSpeed, NewtonMaterialGetContactNormalSpeed(material, contact));
    return contactLog.answer;
}

class CollisionTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        contactLog = ContactLog{};
        NewtonMaterialSetCollisionCallback(world, 0, 0, nullptr, logBegin, logProcess, nullptr);
    }
};

TEST_F(CollisionTest, BoxComesToRestOnATreeFloor)
{
    NewtonBody* floor = makeFloor();
    NewtonBody* box = makeBox(1, 1, 1, translation(0, 5, 0), 1);
    step(240);
    Matrix m = matrixOf(box);
    EXPECT_NEAR(m[13], 0.5f, 0.02f);
    EXPECT_NEAR(m[5], 1, 1e-3);  // still upright
    dFloat v[3];
    NewtonBodyGetVelocity(box, v);
    EXPECT_LT(std::fabs(v[1]), 0.5f);

    // The contacts were reported, with a vertical normal from body1 toward body0
    // and a positive approach speed at the impact.
    EXPECT_GT(contactLog.contacts, 0);
    dFloat up = contactLog.body0 == box ? 1.0f : -1.0f;
    EXPECT_NEAR(contactLog.lastNormal[1], up, 1e-3);
    EXPECT_NEAR(contactLog.lastPosition[1], 0, 0.05f);
    EXPECT_GT(contactLog.maxNormalSpeed, 50);
    (void)floor;
}

TEST_F(CollisionTest, DroppedContactsLetTheBoxFallThrough)
{
    makeFloor();
    NewtonBody* box = makeBox(1, 1, 1, translation(0, 5, 0), 1);
    contactLog.answer = 0;
    step(240);
    EXPECT_GT(contactLog.contacts, 0);
    EXPECT_LT(matrixOf(box)[13], -100);
}

TEST_F(CollisionTest, NonCollidablePairsPassThrough)
{
    int floorGroup = NewtonMaterialCreateGroupID(world);
    NewtonBody* floor = makeFloor();
    NewtonBodySetMaterialGroupID(floor, floorGroup);
    NewtonBody* box = makeBox(1, 1, 1, translation(0, 5, 0), 1);
    NewtonMaterialSetDefaultCollidable(world, 0, floorGroup, 0);
    step(120);
    EXPECT_LT(matrixOf(box)[13], -10);
}

// Modifiers are general affine maps: the scaled, rotated and sheared boxes rest at
// the heights their shapes give.
TEST_F(CollisionTest, HullModifierShapesRestAtTheirHeights)
{
    makeFloor();
    struct Case {
        Matrix modifier;
        dFloat restingHeight;  // of the body origin
    };
    Matrix rotated = identity();  // 2 x 4 x 6 box turned so its 6 side stands up
    rotated[0] = 2;
    rotated[5] = 0;
    rotated[6] = 4;
    rotated[9] = -6;
    rotated[10] = 0;
    Matrix sheared = scale(2, 2, 2);  // a parallelepiped: the top slides along x
    sheared[4] = 0.5f;
    Matrix offset = scale(2, 2, 2);  // a cube hung 3 units below the origin
    offset[13] = -3;
    const Case cases[] = {
        {scale(2, 4, 6), 2},
        {rotated, 3},
        {sheared, 1},
        {offset, 4},
    };
    std::vector<NewtonBody*> bodies;
    dFloat x = -60;
    for (const Case& c : cases) {
        NewtonCollision* unit = NewtonCreateBox(world, 1, 1, 1, nullptr);
        NewtonCollision* hull = NewtonCreateConvexHullModifier(world, unit);
        NewtonReleaseCollision(world, unit);
        NewtonConvexHullModifierSetMatrix(hull, c.modifier.data());
        NewtonBody* body = NewtonCreateBody(world, hull);
        NewtonReleaseCollision(world, hull);
        ASSERT_NE(body, nullptr);
        Matrix at = translation(x, c.restingHeight + 0.5f, 0);
        NewtonBodySetMatrix(body, at.data());
        NewtonBodySetMassMatrix(body, 1, 1, 1, 1);
        NewtonBodySetForceAndTorqueCallback(body, applyGravity);
        bodies.push_back(body);
        x += 30;
    }
    step(240);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_NEAR(matrixOf(bodies[i])[13], cases[i].restingHeight, 0.08f) << "case " << i;
    }
}

// The driver's cylinder: a radius-1, height-1 cylinder along x, scaled by
// diag(1, 0.5, 0.5) and turned a quarter about z, stands on its flat end.
TEST_F(CollisionTest, CylinderModifierStandsOnItsEnd)
{
    makeFloor();
    NewtonCollision* cylinder = NewtonCreateCylinder(world, 1, 1, nullptr);
    NewtonCollision* hull = NewtonCreateConvexHullModifier(world, cylinder);
    NewtonReleaseCollision(world, cylinder);
    // S * R: rows of R for a quarter turn about z are (0,-1,0), (1,0,0), (0,0,1).
    Matrix m = {0, -1, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    NewtonConvexHullModifierSetMatrix(hull, m.data());
    NewtonBody* body = NewtonCreateBody(world, hull);
    NewtonReleaseCollision(world, hull);
    Matrix at = translation(0, 1, 0);
    NewtonBodySetMatrix(body, at.data());
    NewtonBodySetMassMatrix(body, 1, 0.1f, 0.1f, 0.1f);
    NewtonBodySetForceAndTorqueCallback(body, applyGravity);
    step(160);
    EXPECT_NEAR(matrixOf(body)[13], 0.5f, 0.03f);
    EXPECT_NEAR(matrixOf(body)[5], 1, 1e-3);
}

TEST_F(CollisionTest, CompoundRestsOnItsLowestPart)
{
    makeFloor();
    Matrix low = translation(0, -2, 0), high = translation(3, 2, 0);
    NewtonCollision* parts[2] = {NewtonCreateBox(world, 4, 1, 4, low.data()),
                                 NewtonCreateSphere(world, 1, 1, 1, high.data())};
    NewtonCollision* compound = NewtonCreateCompoundCollision(world, 2, parts);
    NewtonReleaseCollision(world, parts[0]);
    NewtonReleaseCollision(world, parts[1]);
    NewtonBody* body = NewtonCreateBody(world, compound);
    NewtonReleaseCollision(world, compound);
    ASSERT_NE(body, nullptr);
    Matrix at = translation(0, 4, 0);
    NewtonBodySetMatrix(body, at.data());
    NewtonBodySetMassMatrix(body, 1, 2, 2, 2);
    NewtonBodySetForceAndTorqueCallback(body, applyGravity);
    step(240);
    // The sphere off to the side tips the body; it still lies on the floor.
    EXPECT_GT(matrixOf(body)[13], 0.4f);
    EXPECT_LT(matrixOf(body)[13], 4.0f);
}

TEST_F(CollisionTest, RefusedShapesMakeNoBody)
{
    NewtonCollision* empty = NewtonCreateTreeCollision(world, nullptr);
    NewtonTreeCollisionBeginBuild(empty);
    NewtonTreeCollisionEndBuild(empty, 1);
    EXPECT_EQ(NewtonCreateBody(world, empty), nullptr);
    NewtonReleaseCollision(world, empty);
    EXPECT_EQ(NewtonCreateBox(world, 0, 1, 1, nullptr), nullptr);
    EXPECT_EQ(NewtonCreateSphere(world, 1, NAN, 1, nullptr), nullptr);
    NewtonCollision* tree = NewtonCreateTreeCollision(world, nullptr);
    EXPECT_EQ(NewtonCreateConvexHullModifier(world, tree), nullptr);
    NewtonReleaseCollision(world, tree);

    NewtonCollision* unit = NewtonCreateBox(world, 1, 1, 1, nullptr);
    NewtonCollision* flat = NewtonCreateConvexHullModifier(world, unit);
    Matrix zero = scale(1, 0, 1);
    NewtonConvexHullModifierSetMatrix(flat, zero.data());
    EXPECT_EQ(NewtonCreateBody(world, flat), nullptr);
    NewtonReleaseCollision(world, flat);
    NewtonReleaseCollision(world, unit);
}

// A tree built again from the same faces, as a level loaded again builds its floors, takes the
// mesh built first, even after that world is gone; a tree whose faces differ by one corner's
// height, or by its second face, takes its own.
TEST_F(CollisionTest, TreesOfTheSameFacesShareOneMeshAndOthersBuildTheirOwn)
{
    NewtonWorld* first = NewtonCreate(nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    NewtonWorld* kept = world;
    world = first;
    makeFloor(0, 40);
    world = kept;
    NewtonDestroyAllBodies(first);
    NewtonDestroy(first);

    struct Case {
        dFloat floorY;
        dFloat platformY;  // a small square under the box in place of the deep face, or 0
        dFloat restY;
    };
    const Case cases[] = {
        {0, 0, 0.5f},       // the faces of the first world's floor
        {0.25f, 0, 0.75f},  // one height off
        {0, 2, 2.5f},       // the same first face, another second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "floor at " << c.floorY << ", platform at " << c.platformY);
        NewtonCollision* tree = NewtonCreateTreeCollision(world, nullptr);
        NewtonTreeCollisionBeginBuild(tree);
        const dFloat y = c.floorY, half = 40;
        dFloat face[12] = {-half, y, -half, -half, y, half, half, y, half, half, y, -half};
        NewtonTreeCollisionAddFace(tree, 4, face, 12, 1);
        const dFloat p = c.platformY, small = 5;
        dFloat platform[12] = {-small, p, -small, -small, p, small, small, p, small, small, p, -small};
        dFloat deep[12] = {10, -9999, -10, -10, -9999, -10, -5, -4999, 10, 5, -4999, 10};
        NewtonTreeCollisionAddFace(tree, 4, c.platformY != 0 ? platform : deep, 12, 1);
        NewtonTreeCollisionEndBuild(tree, 1);
        NewtonBody* floor = NewtonCreateBody(world, tree);
        NewtonReleaseCollision(world, tree);
        ASSERT_NE(floor, nullptr);
        NewtonBody* box = makeBox(1, 1, 1, translation(0, 4, 0), 1);
        step(240);
        EXPECT_NEAR(matrixOf(box)[13], c.restY, 0.02f);
        NewtonDestroyBody(world, box);
        NewtonDestroyBody(world, floor);
    }
}

// A box shape outlives the last body of its size, so that a level loaded again finds it with its
// face data: it is still whole once that body's shape is gone (the sanitized build would catch
// a read of freed memory), the next body of its size takes it again, and another size its own.
// The bodies are of two parts, whose compound is their own.
TEST(BoxShapes, OutliveTheirLastBodyForTheNextOfTheirSize)
{
    auto boxOf = [](const std::unique_ptr<newton::BodyShape>& shape) {
        return static_cast<btBoxShape*>(static_cast<btCompoundShape*>(shape->root())->getChildShape(0));
    };
    newton::ConvexPart box, ball;
    box.size = btVector3(1.25f, 2.5f, 0.375f);
    ball.kind = newton::PrimitiveKind::Sphere;
    ball.placement.origin = btVector3(0, 4, 0);
    std::unique_ptr<newton::BodyShape> first = newton::BodyShape::fromParts({box, ball});
    ASSERT_NE(first, nullptr);
    btBoxShape* kept = boxOf(first);
    first.reset();
    ASSERT_NE(kept->getConvexPolyhedron(), nullptr);
    EXPECT_EQ(kept->getConvexPolyhedron()->m_faces.size(), 6);
    EXPECT_EQ(kept->getHalfExtentsWithMargin(), box.size);

    std::unique_ptr<newton::BodyShape> again = newton::BodyShape::fromParts({box, ball});
    EXPECT_EQ(boxOf(again), kept);
    box.size = btVector3(1.25f, 2.5f, 0.5f);
    std::unique_ptr<newton::BodyShape> other = newton::BodyShape::fromParts({box, ball});
    EXPECT_NE(boxOf(other), kept);
}

}  // namespace
}  // namespace newton_test
