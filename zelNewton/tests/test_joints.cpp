// Joints: the hinge rebuilt after its body was moved by hand, the ball's cone limit, the pulley,
// and native joints that go before their driver joint does.
#include <algorithm>
#include <cmath>

#include "CZelPNewtonBallAndSocketJoint.h"
#include "CZelPNewtonHingeJoint.h"
#include "PhysicsFixture.h"

using namespace physics_test;

using Joints = PhysicsFixture;

namespace
{

float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

TEST_F(Joints, HingeFollowsItsBodyMovedByHand)
{
    Owner owner;
    CZelPBody* anchor = MakeBox(1, 1, 1, 0, -30, 0, 0.0f);
    CZelPBody* door = MakeBox(1, 1, 1, 0, 0, 0, 1.0f, &owner);
    auto* hinge = static_cast<CZelPNewtonHingeJoint*>(
        engine->CreateHingeJoint(door, anchor, VTriple{1, 0, 0}, VTriple{0, 0, 1}, 0));
    joints.Add(hinge);
    ASSERT_NE(hinge->GetInternalJoint(), nullptr);

    // A stored pivot waits for the rebuild; then the rebuild carries it along the body's move.
    hinge->SetPivot(VTriple{-1, 0, 0});
    float lifted[16];
    Translation(lifted, 0, 2, 0);
    door->SetMatrix(lifted);
    hinge->UpdateWorldOrientation();
    EXPECT_NE(hinge->GetInternalJoint(), nullptr);
    EXPECT_EQ(door->IsFrozen(), 1);
    EXPECT_EQ(anchor->IsFrozen(), 1);
    EXPECT_FLOAT_EQ(hinge->GetPivot().x, -1.0f); // the stored state stays the creation state

    door->Unfreeze();
    const VTriple pivot{-1, 2, 0};
    float lowest = 2.0f;
    for (int i = 0; i < 60; ++i)
    {
        Run(1.0f / 60.0f);
        const VTriple p = Position(door);
        EXPECT_NEAR(Distance(p, pivot), 1.0f, 0.15f); // the old pivot lies 2.2 away
        EXPECT_NEAR(p.z, 0.0f, 0.05f);
        lowest = std::min(lowest, p.y);
    }
    EXPECT_LT(lowest, 1.5f); // it swung down about the new pivot
}

TEST_F(Joints, HingeTurnsItsAxisWithItsBody)
{
    CZelPBody* anchor = MakeBox(1, 1, 1, 0, -30, 0, 0.0f);
    CZelPBody* wheel = MakeBox(1, 1, 1, 0, 0, 0, 1.0f);
    CZelPJoint* hinge = engine->CreateHingeJoint(wheel, anchor, VTriple{1, 0, 0}, VTriple{1, 0, 0}, 0);
    joints.Add(hinge);

    // A quarter turn about z takes pivot (1, 0, 0) to (0, -1, 0) and the x axis onto -y.
    const float turned[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    wheel->SetMatrix(turned);
    hinge->UpdateWorldOrientation();
    wheel->Unfreeze();
    wheel->SetOmega(VTriple{3, 2, 1});
    Run(0.25f);

    VTriple w;
    wheel->GetOmega(w);
    EXPECT_NEAR(w.x, 0.0f, 0.05f);
    EXPECT_NEAR(w.z, 0.0f, 0.05f);
    EXPECT_GT(std::fabs(w.y), 0.5f);
    EXPECT_LT(Length(Position(wheel)), 0.05f); // the hinge line runs through the centre
}

TEST_F(Joints, BallConeLimitHoldsTheSwing)
{
    // The same hard sideways kick, with and without a cone of 0.5 radians about straight down.
    float widest[2] = {0, 0};
    for (int limited = 0; limited < 2; ++limited)
    {
        NewWorld();
        Owner owner;
        CZelPBody* anchor = MakeBox(1, 1, 1, 0, 20, 0, 0.0f);
        CZelPBody* bob = MakeBox(1, 1, 1, 0, -2, 0, 1.0f, &owner);
        const float cone = limited ? 0.5f : 0.0f;
        auto* ball = static_cast<CZelPNewtonBallAndSocketJoint*>(
            engine->CreateBallAndSocketJoint(bob, anchor, VTriple{0, 0, 0}, cone, 0.0f, VTriple{0, -1, 0}, 0));
        joints.Add(ball);
        ASSERT_NE(ball->GetInternalJoint(), nullptr);
        EXPECT_FLOAT_EQ(ball->GetMaxConeAngle(), cone);

        bob->SetVelocity(VTriple{0, 0, 60});
        for (int i = 0; i < 120; ++i)
        {
            Run(1.0f / 60.0f);
            const VTriple p = Position(bob);
            const float angle = std::acos(std::clamp(-p.y / Length(p), -1.0f, 1.0f));
            widest[limited] = std::max(widest[limited], angle);
        }
    }
    EXPECT_GT(widest[0], 1.0f);
    EXPECT_LT(widest[1], 0.6f);
}

TEST_F(Joints, PulleySpeedsAlongThePinsCancel)
{
    CZelPBody* up = MakeBox(1, 1, 1, -5, 0, 0, 1.0f);
    CZelPBody* across = MakeBox(1, 1, 1, 5, 0, 0, 1.0f);
    // Crosswise pins: the third argument is the second body's pin, the sixth the first body's.
    CZelPJoint* pulley = engine->CreatePulleyJoint(up, VTriple{-5, 0, 0}, VTriple{1, 0, 0}, across, VTriple{5, 0, 0},
                                                   VTriple{0, 1, 0}, 1.0f);
    joints.Add(pulley);
    ASSERT_NE(static_cast<CZelPNewtonJoint*>(pulley)->GetInternalJoint(), nullptr);

    up->SetVelocity(VTriple{0, 1, 0});
    engine->Advance(0.0125f);
    VTriple vUp, vAcross;
    up->GetVelocity(vUp);
    across->GetVelocity(vAcross);
    EXPECT_NEAR(vUp.y + vAcross.x, 0.0f, 0.02f);
    EXPECT_LT(vAcross.x, -0.2f);
    EXPECT_NEAR(vUp.x, 0.0f, 0.02f); // each body stays on its own pin
    EXPECT_NEAR(vAcross.y, 0.0f, 0.02f);

    Run(0.5f);
    const VTriple a = Position(up), b = Position(across);
    EXPECT_NEAR((a.y - 0.0f) + (b.x - 5.0f), 0.0f, 0.05f); // one rope: what one gains the other gives
    EXPECT_GT(a.y, 0.1f);
}

TEST_F(Joints, DisabledJointGoesAtTheNextAdvance)
{
    CZelPBody* anchor = MakeBox(1, 1, 1, 0, 20, 0, 0.0f);
    CZelPBody* bob = MakeBox(1, 1, 1, 0, 0, 0, 1.0f);
    auto* ball = static_cast<CZelPNewtonJoint*>(
        engine->CreateBallAndSocketJoint(bob, anchor, VTriple{0, 1, 0}, 0, 0, VTriple{0, 1, 0}, 0));
    joints.Add(ball);

    engine->DisableJoint(ball, 0);
    engine->Advance(0.0125f);
    EXPECT_NE(ball->GetInternalJoint(), nullptr);

    engine->DisableJoint(ball, 1);
    EXPECT_NE(ball->GetInternalJoint(), nullptr); // still working until the next step
    engine->Advance(0.0125f);
    EXPECT_EQ(ball->GetInternalJoint(), nullptr);
    ball->UpdateWorldOrientation();
    engine->DisableJoint(nullptr, 1);

    // A joint released while queued is taken off the queue.
    CZelPJoint* hinge = engine->CreateHingeJoint(bob, anchor, VTriple{0, 1, 0}, VTriple{0, 0, 1}, 0);
    engine->DisableJoint(hinge, 1);
    hinge->Release();
    engine->Advance(0.0125f);
}

TEST_F(Joints, JointsForgetNativeJointsThatWentWithTheirBody)
{
    CZelPBody* anchor = MakeBox(1, 1, 1, 0, 20, 0, 0.0f);
    CZelPBody* a = MakeBox(1, 1, 1, -5, 0, 0, 1.0f);
    CZelPBody* b = MakeBox(1, 1, 1, 5, 0, 0, 1.0f);
    auto* hinge =
        static_cast<CZelPNewtonJoint*>(engine->CreateHingeJoint(a, anchor, VTriple{-5, 1, 0}, VTriple{0, 0, 1}, 0));
    auto* pulley = static_cast<CZelPNewtonJoint*>(
        engine->CreatePulleyJoint(a, VTriple{-5, 0, 0}, VTriple{0, 1, 0}, b, VTriple{5, 0, 0}, VTriple{0, 1, 0}, 1.0f));
    joints.Add(hinge);
    joints.Add(pulley);

    // Destroying body a natively takes the hinge, the pulley constraint and a's slider with it.
    engine->DisableBody(a, 1);
    engine->Advance(0.0125f);
    EXPECT_EQ(hinge->GetInternalJoint(), nullptr);
    EXPECT_EQ(pulley->GetInternalJoint(), nullptr);
    hinge->UpdateWorldOrientation();

    // b keeps its own slider: it moves along its pin only.
    b->SetVelocity(VTriple{1, 1, 0});
    engine->Advance(0.0125f);
    VTriple v;
    b->GetVelocity(v);
    EXPECT_NEAR(v.x, 0.0f, 0.02f);
    EXPECT_NEAR(v.y, 1.0f, 0.05f);
}
