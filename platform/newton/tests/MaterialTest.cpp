/*
 * Checks how a world keeps its material groups: one record per pair whatever the order of the two
 * ids, refusal of ids it has not handed out, and a return to the starting state when all groups
 * are destroyed. Each test changes settings through the library's setters and reads them back with
 * NewtonMaterialGetPairInfo, which answers 1 for a known pair and 0 otherwise. No bodies are made
 * and no step runs, so the callbacks are only compared as pointers.
 */
#include "WorldFixture.h"

namespace newton_test {
namespace {

int acceptPair(const NewtonMaterial*, const NewtonBody*, const NewtonBody*)
{
    return 1;
}
int acceptContact(const NewtonMaterial*, const NewtonContact*)
{
    return 1;
}

using MaterialTest = WorldFixture;

TEST_F(MaterialTest, PairValuesReadBackInEitherOrder)
{
    int a = NewtonMaterialCreateGroupID(world);
    int b = NewtonMaterialCreateGroupID(world);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    int userData = 0;
    // The setters take the ids in alternating order, so a record kept per order would miss some
    // values in either readback.
    NewtonMaterialSetDefaultSoftness(world, a, b, 0.05f);
    NewtonMaterialSetDefaultElasticity(world, b, a, 0.4f);
    NewtonMaterialSetDefaultFriction(world, a, b, 0.7f, 0.35f);
    NewtonMaterialSetDefaultCollidable(world, b, a, 0);
    NewtonMaterialSetCollisionCallback(world, a, b, &userData, acceptPair, acceptContact, nullptr);

    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        NewtonMaterialPairInfo info{};
        ASSERT_EQ(NewtonMaterialGetPairInfo(world, x, y, &info), 1);
        EXPECT_FLOAT_EQ(info.softness, 0.05f);
        EXPECT_FLOAT_EQ(info.elasticity, 0.4f);
        EXPECT_FLOAT_EQ(info.staticFriction, 0.7f);
        EXPECT_FLOAT_EQ(info.kineticFriction, 0.35f);
        EXPECT_EQ(info.collidable, 0);
        EXPECT_EQ(info.userData, &userData);
        EXPECT_EQ(info.begin, acceptPair);
        EXPECT_EQ(info.process, acceptContact);
        EXPECT_EQ(info.end, nullptr);
    }

    // The other pairs keep the library defaults.
    NewtonMaterialPairInfo self{};
    ASSERT_EQ(NewtonMaterialGetPairInfo(world, a, a, &self), 1);
    EXPECT_EQ(self.collidable, 1);
    EXPECT_EQ(self.process, nullptr);
    NewtonMaterialPairInfo other{};
    ASSERT_EQ(NewtonMaterialGetPairInfo(world, 0, b, &other), 1);
    EXPECT_FLOAT_EQ(other.elasticity, self.elasticity);
}

TEST_F(MaterialTest, UnknownGroupsAreRefused)
{
    NewtonMaterialPairInfo info{};
    // A marker value: a refused query must leave the caller's struct as it was.
    info.softness = 123;
    // Only group 0 exists here, so 1 is just past the range and -1 just below it.
    EXPECT_EQ(NewtonMaterialGetPairInfo(world, 0, 1, &info), 0);
    EXPECT_EQ(NewtonMaterialGetPairInfo(world, -1, 0, &info), 0);
    EXPECT_EQ(info.softness, 123);
    NewtonMaterialSetDefaultElasticity(world, 0, 7, 0.9f);  // ignored, no crash
    EXPECT_EQ(NewtonMaterialGetPairInfo(world, 0, 0, &info), 1);
}

TEST_F(MaterialTest, DestroyAllGroupsGoesBackToTheDefaultGroup)
{
    int a = NewtonMaterialCreateGroupID(world);
    // Changing the default pair as well shows that destroying the groups resets its values, not
    // just the added ids.
    NewtonMaterialSetDefaultElasticity(world, 0, 0, 0.9f);
    NewtonMaterialDestroyAllGroupID(world);
    NewtonMaterialPairInfo info{};
    EXPECT_EQ(NewtonMaterialGetPairInfo(world, a, a, &info), 0);
    ASSERT_EQ(NewtonMaterialGetPairInfo(world, 0, 0, &info), 1);
    EXPECT_NE(info.elasticity, 0.9f);
    // Numbering starts over, so the new group gets the id that a had.
    EXPECT_EQ(NewtonMaterialCreateGroupID(world), 1);
}

}  // namespace
}  // namespace newton_test
