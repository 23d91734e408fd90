/*
 * Gives each test a fresh Newton world and the bodies to fill it. SetUp creates the world that the
 * makers, step and TearDown share through one pointer, so bodies must not be used after TearDown.
 * makeBox installs applyGravity as the force callback; each NewtonUpdate in step then calls it,
 * and matrixOf reads back where the body went. Matrices hold the position in elements 12 to 14 and
 * the scale on the diagonal.
 */
#include "WorldFixture.h"

namespace newton_test {

Matrix identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix translation(dFloat x, dFloat y, dFloat z)
{
    Matrix m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix scale(dFloat x, dFloat y, dFloat z)
{
    Matrix m = identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

void applyGravity(const NewtonBody* body)
{
    dFloat mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(body, &mass, &ixx, &iyy, &izz);
    dFloat force[3] = {0, -mass * kGravity, 0};
    NewtonBodySetForce(body, force);
}

void WorldFixture::SetUp()
{
    world = NewtonCreate(nullptr, nullptr);
    // A failed ASSERT leaves SetUp and skips the test body, but googletest still runs TearDown,
    // which is why TearDown checks for null.
    ASSERT_NE(world, nullptr);
    NewtonSetSolverModel(world, 2);
    NewtonSetFrictionModel(world, 1);
    dFloat lo[3] = {-5000, -5000, -5000}, hi[3] = {5000, 5000, 5000};
    NewtonSetWorldSize(world, lo, hi);
}

void WorldFixture::TearDown()
{
    if (world) NewtonDestroy(world);
}

NewtonBody* WorldFixture::makeFloor(dFloat y, dFloat half)
{
    NewtonCollision* tree = NewtonCreateTreeCollision(world, nullptr);
    NewtonTreeCollisionBeginBuild(tree);
    // The corner order makes the normal point up (+y); reversing it would turn the face downwards.
    // The stride of 12 passed below is in bytes, three floats per corner.
    dFloat face[12] = {-half, y, -half, -half, y, half, half, y, half, half, y, -half};
    NewtonTreeCollisionAddFace(tree, 4, face, 12, 1);
    dFloat deep[12] = {10, -9999, -10, -10, -9999, -10, -5, -4999, 10, 5, -4999, 10};
    NewtonTreeCollisionAddFace(tree, 4, deep, 12, 1);
    NewtonTreeCollisionEndBuild(tree, 1);
    NewtonBody* floor = NewtonCreateBody(world, tree);
    // The body keeps its own reference to the shape, so only the creator's reference is dropped
    // here. With no mass matrix set, the floor stays static.
    NewtonReleaseCollision(world, tree);
    return floor;
}

NewtonBody* WorldFixture::makeBox(dFloat sx, dFloat sy, dFloat sz, const Matrix& placement, dFloat mass)
{
    NewtonCollision* unit = NewtonCreateBox(world, 1, 1, 1, nullptr);
    NewtonCollision* hull = NewtonCreateConvexHullModifier(world, unit);
    NewtonReleaseCollision(world, unit);
    Matrix s = scale(sx, sy, sz);
    NewtonConvexHullModifierSetMatrix(hull, s.data());
    NewtonBody* body = NewtonCreateBody(world, hull);
    NewtonReleaseCollision(world, hull);
    NewtonBodySetMatrix(body, placement.data());
    // Each axis uses the squares of the two sides across it: a 4 x 1 x 4 box of mass 1 gets 17/12,
    // 32/12 and 17/12.
    NewtonBodySetMassMatrix(body, mass, mass / 12 * (sy * sy + sz * sz), mass / 12 * (sx * sx + sz * sz),
                            mass / 12 * (sx * sx + sy * sy));
    NewtonBodySetForceAndTorqueCallback(body, applyGravity);
    return body;
}

void WorldFixture::step(int count)
{
    for (int i = 0; i < count; ++i) NewtonUpdate(world, kStep);
}

Matrix WorldFixture::matrixOf(const NewtonBody* body) const
{
    Matrix m{};
    NewtonBodyGetMatrix(body, m.data());
    return m;
}

namespace {
int keepPair(const NewtonMaterial*, const NewtonBody*, const NewtonBody*)
{
    return 1;
}
int keepContact(const NewtonMaterial*, const NewtonContact*)
{
    return 1;
}
}  // namespace

int WorldFixture::makeDominoMaterial()
{
    // makeFloor and makeBox do not assign this group; the caller must set it on the bodies that
    // should use it.
    int group = NewtonMaterialCreateGroupID(world);
    NewtonMaterialSetDefaultSoftness(world, group, group, 0.05f);
    NewtonMaterialSetDefaultElasticity(world, group, group, 0.5f);
    NewtonMaterialSetDefaultFriction(world, group, group, 0.8f, 0.4f);
    NewtonMaterialSetDefaultCollidable(world, group, group, 1);
    NewtonMaterialSetCollisionCallback(world, group, group, nullptr, keepPair, keepContact, nullptr);
    return group;
}

}  // namespace newton_test
