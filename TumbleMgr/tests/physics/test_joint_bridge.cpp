// Joints handed to the loaded physics driver: a hinge and a ball joint keep a swinging box at its
// distance from the pivot, the hinge in the plane across its axis; every engine joint goes with
// the run's end and the level's joints forget it.
#include <cmath>

#include "TxMatrix.h"
#include "TxPJoint.h"
#include "physics_fixture.h"

namespace
{

float Distance(const VTriple& a, const VTriple& b)
{
    const VTriple d = VecSubtract(a, b);
    return std::sqrt(VecDot(d, d));
}

class JointBridge : public PhysicsBridge
{
protected:
    // An immobile anchor at (0, 10, 0) and a box 3 to its side, free to fall.
    void Pendulum()
    {
        float m[16];
        MatIdentity(m);
        m[13] = 10.0f;
        anchor = AddBox(TX_BODY_IMMOBILE, VTriple{0.25f, 0.25f, 0.25f}, m);
        m[12] = 3.0f;
        bob = AddBox(TX_BODY_INTERACTIVE, VTriple{0.25f, 0.25f, 0.25f}, m);
        bob->SetProperty("Mass", CTxVariant(1.0f));
    }

    TestObject* anchor = nullptr;
    TestObject* bob = nullptr;
};

TEST_F(JointBridge, AHingeSwingsTheBoxAboutItsAxis)
{
    Pendulum();
    CTxPJoint* hinge = level->AddHingeJoint(anchor, bob, VTriple{0, 0, 0}, VTriple{0, 0, 1}, "");
    ASSERT_NE(nullptr, hinge);
    EXPECT_STREQ("Hinge", hinge->GetName());
    module->Begin(level);
    ASSERT_NE(nullptr, hinge->GetInternalData());
    const VTriple pivot{0, 10, 0};
    float lowest = 10.0f;
    for (int i = 0; i < 6; ++i)
    {
        Simulate(0.1f);
        const VTriple at = bob->GetCenter();
        EXPECT_NEAR(3.0f, Distance(at, pivot), 0.2f) << "step " << i;
        EXPECT_NEAR(0.0f, at.z, 0.05f) << "step " << i;
        lowest = std::min(lowest, at.y);
    }
    EXPECT_LT(lowest, 9.0f) << "the box swung down";
    module->End();
    EXPECT_EQ(nullptr, hinge->GetInternalData());
}

TEST_F(JointBridge, ABallJointHoldsTheBoxAtItsDistance)
{
    Pendulum();
    auto* ball = static_cast<CTxPBallAndSocketJoint*>(level->AddBallAndSocketJoint(anchor, bob, VTriple{0, 0, 0}, ""));
    ASSERT_NE(nullptr, ball);
    module->Begin(level);
    ASSERT_NE(nullptr, ball->GetInternalData());
    Simulate(0.5f);
    EXPECT_NEAR(3.0f, Distance(bob->GetCenter(), VTriple{0, 10, 0}), 0.2f);
    EXPECT_LT(bob->GetCenter().y, 9.5f);
}

TEST_F(JointBridge, AJointWithoutBodiesGetsNoEngineJoint)
{
    Pendulum();
    auto* scenery = new TestObject(VTriple{1, 1, 1});
    scenery->SetWorld(level);
    level->objects.Add(scenery);
    CTxPJoint* hinge = level->AddHingeJoint(scenery, bob, VTriple{0, 0, 0}, VTriple{0, 0, 1}, "");
    module->Begin(level);
    EXPECT_EQ(nullptr, hinge->GetInternalData());
    Simulate(0.1f);
}

} // namespace
