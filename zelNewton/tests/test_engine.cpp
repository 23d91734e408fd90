// The fixed-step clock and the material pair rules of the engine.
#include <cmath>
#include <limits>
#include <vector>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace
{

// Checks that frame times of any length turn into whole 0.0125-second steps, and that each
// material's values end up in the native pair records that collisions use. The clock tests feed
// Advance and read the step count back from the elapsed time, so they rely on NewWorld or
// DestroyWorld clearing both the clock and the carried remainder. The material tests change values
// through the engine and read them back from the Newton world through Pair, because a material
// object and its pairs can hold different values. The order of creation and setter calls matters
// there, since each call rewrites pairs from the values held at that moment.
int StepsTaken(CZelPhysicsEngine* engine)
{
    return static_cast<int>(std::lround(engine->GetElapsedTime() / CZelPNewtonEngine::kStepSeconds));
}

struct StepCase
{
    // Shown by SCOPED_TRACE, so a failure names its row.
    const char* name;
    std::vector<float> frames;   // successive Advance calls on a fresh world
    std::vector<int> stepsAfter; // total steps after each call
};

} // namespace

using EngineClock = PhysicsFixture;

TEST_F(EngineClock, FixedStepsCarryTheRemainderOver)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected counts include float rounding. 0.03 leaves about 0.005 after two steps, and
    // adding 0.0075 lands just under 0.0125, while 0.0076 gets past it. Likewise 0.1 is nominally
    // eight steps but runs seven.
    const StepCase cases[] = {
        {"0.03 runs two steps, 0.0075 more fills none", {0.03f, 0.0075f}, {2, 2}},
        {"0.03 then 0.0076 fills the third", {0.03f, 0.0076f}, {2, 3}},
        {"0.1 runs 7, the last remainder just short", {0.1f}, {7}},
        {"exactly one step", {0.0125f}, {1}},
        {"0.0124 waits for the next frame", {0.0124f, 0.0002f}, {0, 1}},
        {"a long frame runs every step that fits", {1.0f}, {80}},
        {"60 Hz frames", {1 / 60.f, 1 / 60.f}, {1, 2}},
        {"bad frame times simulate nothing and spoil nothing", {-1.0f, nan, inf, 0.0125f}, {0, 0, 0, 1}},
    };
    for (const StepCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both the clock and the remainder must start at zero, or a row would inherit steps from
        // the one before it.
        NewWorld();
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            engine->Advance(c.frames[i]);
            EXPECT_EQ(StepsTaken(engine), c.stepsAfter[i]) << "after call " << i;
        }
    }
}

TEST_F(EngineClock, ElapsedTimeIsTheSumOfSingleFloatSteps)
{
    engine->Advance(0.03f);
    // Compared exactly: the clock has to advance by adding the float step, not by adding the frame
    // time, which would give 0.03.
    EXPECT_EQ(engine->GetElapsedTime(), 0.0125f + 0.0125f);

    engine->SetElapsedTime(5.0f); // moves the clock, simulates nothing
    EXPECT_EQ(engine->GetElapsedTime(), 5.0f);
    engine->Advance(0.0075f); // the carried remainder still counts
    EXPECT_EQ(engine->GetElapsedTime(), 5.0f);
    // About 0.005 was left by the first call and 0.0075 came from the second, a hair short of a
    // step. This small amount completes it, and the step is added to the clock value set by hand.
    engine->Advance(0.0001f);
    EXPECT_EQ(engine->GetElapsedTime(), 5.0125f);
}

TEST_F(EngineClock, DestroyWorldResetsTheClockWithOrWithoutAWorld)
{
    engine->Advance(0.05f);
    engine->DestroyWorld();
    EXPECT_FALSE(engine->IsRunning());
    EXPECT_EQ(engine->GetInternalWorld(), nullptr);
    EXPECT_EQ(engine->GetElapsedTime(), 0.0f);

    engine->SetElapsedTime(3.0f);
    engine->Advance(1.0f); // no world: nothing happens
    EXPECT_EQ(engine->GetElapsedTime(), 3.0f);
    engine->DestroyWorld();
    EXPECT_EQ(engine->GetElapsedTime(), 0.0f);

    // A new world starts with an empty accumulator.
    engine->CreateWorld();
    // Just under one step. Had the 1.0 second offered without a world been stored, this call would
    // run dozens of steps.
    engine->Advance(0.0124f);
    EXPECT_EQ(StepsTaken(engine), 0);
}

TEST_F(EngineClock, WorldBoundsAreStoredAsGiven)
{
    // Filled with nonzero values so that the zeros read below must have been written by
    // GetWorldBounds.
    VTriple min{1, 2, 3}, max{4, 5, 6};
    engine->GetWorldBounds(min, max);
    EXPECT_EQ(min.x, 0.0f);
    EXPECT_EQ(max.z, 0.0f);
    engine->SetWorldBounds(VTriple{-10, 0, -20}, VTriple{30, 40, 50});
    engine->GetWorldBounds(min, max);
    EXPECT_EQ(min.z, -20.0f);
    EXPECT_EQ(max.y, 40.0f);
}

namespace
{

// Reads the pair as the native world holds it. The check is EXPECT because ASSERT cannot be used
// in a function that returns a value; if the lookup fails, the caller goes on with whatever info
// holds, zeroed at the start.
NewtonMaterialPairInfo Pair(CZelPNewtonEngine* engine, CZelPMaterial* a, CZelPMaterial* b)
{
    NewtonMaterialPairInfo info{};
    EXPECT_TRUE(NewtonMaterialGetPairInfo(engine->GetWorld(), a->GetGroupID(), b->GetGroupID(), &info));
    return info;
}

} // namespace

using EngineMaterials = PhysicsFixture;

TEST_F(EngineMaterials, NewMaterialPairsWithItselfAndEveryListedMaterial)
{
    CZelPMaterial* first = engine->CreateMaterial();
    ASSERT_NE(first, nullptr);
    // Group 0 is the world's default group, so a material needs an id of its own.
    EXPECT_NE(first->GetGroupID(), 0);
    EXPECT_FLOAT_EQ(first->GetElasticity(), 0.5f);
    EXPECT_FLOAT_EQ(first->GetSoftness(), 0.025f);
    EXPECT_FLOAT_EQ(first->GetStaticFriction(), 0.4f);
    EXPECT_FLOAT_EQ(first->GetKineticFriction(), 0.2f);

    NewtonMaterialPairInfo self = Pair(engine, first, first);
    EXPECT_FLOAT_EQ(self.softness, 0.05f); // fixed, not the mean of the defaults
    EXPECT_FLOAT_EQ(self.elasticity, 0.5f);
    EXPECT_FLOAT_EQ(self.staticFriction, 0.8f); // sums, not means
    EXPECT_FLOAT_EQ(self.kineticFriction, 0.4f);
    EXPECT_EQ(self.collidable, 1);
    EXPECT_NE(self.begin, nullptr);
    EXPECT_NE(self.process, nullptr);
    EXPECT_EQ(self.end, nullptr);

    // The default group carries the contact handling too.
    NewtonMaterialPairInfo defaults{};
    ASSERT_TRUE(NewtonMaterialGetPairInfo(engine->GetWorld(), 0, 0, &defaults));
    EXPECT_EQ(defaults.process, self.process);

    // A changed material's value reaches its pairs only through the engine.
    engine->SetMaterialElasticity(first, 0.2f);
    CZelPMaterial* second = engine->CreateMaterial();
    engine->SetMaterialElasticity(second, 0.6f);
    // The mean of the two current values: (0.2 + 0.6) / 2.
    EXPECT_FLOAT_EQ(Pair(engine, first, second).elasticity, 0.4f);
    EXPECT_FLOAT_EQ(Pair(engine, second, second).elasticity, 0.6f);
    EXPECT_FLOAT_EQ(Pair(engine, first, first).elasticity, 0.2f);

    engine->SetMaterialStaticFriction(second, 0.3f);
    NewtonMaterialPairInfo mixed = Pair(engine, first, second);
    // Friction adds up: 0.4 from first and 0.3 from second. The kinetic sum stays 0.2 + 0.2.
    EXPECT_FLOAT_EQ(mixed.staticFriction, 0.7f);
    EXPECT_FLOAT_EQ(mixed.kineticFriction, 0.4f);
    EXPECT_FLOAT_EQ(Pair(engine, second, second).staticFriction, 0.6f);

    engine->SetMaterialKineticFriction(first, 0.1f);
    mixed = Pair(engine, first, second);
    EXPECT_FLOAT_EQ(mixed.staticFriction, 0.7f); // both sums rewritten
    EXPECT_FLOAT_EQ(mixed.kineticFriction, 0.3f);

    engine->SetMaterialSoftness(first, 0.125f);
    EXPECT_FLOAT_EQ(Pair(engine, first, second).softness, (0.125f + 0.025f) / 2);
    EXPECT_FLOAT_EQ(Pair(engine, first, first).softness, 0.125f);
    // Softness was never set through second, so its self pair keeps the 0.05 written at creation;
    // a mean of its own value would be 0.025.
    EXPECT_FLOAT_EQ(Pair(engine, second, second).softness, 0.05f);

    // The material object's own setter stores only.
    first->SetElasticity(0.9f);
    // Had the setter reached the pair, this would be (0.9 + 0.6) / 2 = 0.75.
    EXPECT_FLOAT_EQ(Pair(engine, first, second).elasticity, 0.4f);

    T_ZELArray<CZelPMaterial*>& list = engine->GetMaterialList();
    // Has to stop the test on failure, because the lines below index the list.
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(list[1], second);
}

TEST_F(EngineMaterials, PairKeepsWhatWasWrittenLast)
{
    CZelPMaterial* a = engine->CreateMaterial();
    CZelPMaterial* b = engine->CreateMaterial();
    engine->SetMaterialElasticity(a, 0.1f); // pair (a, b) = (0.1 + 0.5) / 2
    EXPECT_FLOAT_EQ(Pair(engine, a, b).elasticity, 0.3f);
    engine->SetMaterialElasticity(b, 0.9f); // rewritten from b's side
    // Uses a's current 0.1, not its default: (0.1 + 0.9) / 2.
    EXPECT_FLOAT_EQ(Pair(engine, a, b).elasticity, 0.5f);
    // A third material pairs with itself at the fixed softness, whatever a and b hold.
    engine->SetMaterialSoftness(a, 0.3f);
    CZelPMaterial* c = engine->CreateMaterial();
    // Creating c writes the fixed softness to its pair with a as well; the mean would be (0.3 +
    // 0.025) / 2 = 0.1625. Elasticity does take a's current value.
    EXPECT_FLOAT_EQ(Pair(engine, a, c).softness, 0.05f);
    EXPECT_FLOAT_EQ(Pair(engine, a, c).elasticity, (0.1f + 0.5f) / 2);
}

TEST_F(EngineMaterials, MaterialsEndWithTheWorld)
{
    CZelPMaterial* kept = engine->CreateMaterial();
    // The extra reference keeps the object alive past DestroyWorld, so its count can still be
    // read; the Release below gives it back.
    kept->AddRef();
    engine->CreateMaterial();
    engine->DestroyWorld();
    EXPECT_EQ(engine->GetMaterialList().GetSize(), 0u);
    EXPECT_EQ(kept->GetRefCount(), 1); // the engine's reference went with the world
    kept->Release();

    // Without a world there is nothing a material could belong to.
    EXPECT_EQ(engine->CreateMaterial(), nullptr);
    EXPECT_EQ(engine->GetMaterialList().GetSize(), 0u);
}
