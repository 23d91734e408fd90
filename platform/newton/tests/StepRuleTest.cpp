// Calls the layer refuses inside NewtonUpdate are broken rules: in a test build they stop the
// run at the call instead of being ignored like bad data.
#include "WorldFixture.h"

namespace newton_test {
namespace {

// The world the force callback below calls into, and what it does there.
NewtonWorld* g_world = nullptr;
enum class Inside {
    Nothing,
    Step,
    Destroy
};
Inside g_inside = Inside::Nothing;

void forceCallingIn(const NewtonBody* body)
{
    applyGravity(body);
    if (g_inside == Inside::Step) NewtonUpdate(g_world, kStep);
    if (g_inside == Inside::Destroy) NewtonDestroy(g_world);
}

class StepRuleTest : public WorldFixture {
protected:
    // A falling box whose force callback runs the given call during the step.
    void stepCalling(Inside what)
    {
        NewtonBody* box = makeBox(1, 1, 1, translation(0, 10, 0), 1);
        NewtonBodySetForceAndTorqueCallback(box, forceCallingIn);
        g_world = world;
        g_inside = what;
        step();
        g_inside = Inside::Nothing;
    }
};

#if ZEL_CHECKS
using StepRuleDeathTest = StepRuleTest;

TEST_F(StepRuleDeathTest, StepInsideAStepStopsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(stepCalling(Inside::Step), "NewtonUpdate refused inside NewtonUpdate");
}

TEST_F(StepRuleDeathTest, DestroyInsideAStepStopsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(stepCalling(Inside::Destroy), "NewtonDestroy refused inside NewtonUpdate");
}
#endif

}  // namespace
}  // namespace newton_test
