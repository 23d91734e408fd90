// Bodies and volumes: resting contact, the contact callback, disabling and enabling, deferred
// destruction, freezing and the shapes of the unit volumes.
#include <cstring>
#include <vector>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace
{

struct ContactRecord
{
    CZelPBody* body0;
    CZelPBody* body1;
    float normalSpeed;
};
std::vector<ContactRecord> g_contacts;
int g_contactAnswer = 1;

int RecordContact(CZelPBody* body0, CZelPBody* body1, const VTriple* position, const VTriple* normal, float normalSpeed)
{
    g_contacts.push_back({body0, body1, normalSpeed});
    return g_contactAnswer;
}

} // namespace

using Bodies = PhysicsFixture;

TEST_F(Bodies, DroppedBoxComesToRestOnTheFloor)
{
    MakeFloor();
    Owner owner;
    CZelPBody* box = MakeBox(2, 2, 2, 0, 5, 0, 1.0f, &owner);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_FALSE(box->IsFrozen());

    Run(3.0f);
    const VTriple p = Position(box);
    EXPECT_NEAR(p.y, 1.0f, 0.05f);
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_NEAR(p.z, 0.0f, 0.01f);
    VTriple v;
    box->GetVelocity(v);
    EXPECT_NEAR(v.y, 0.0f, 0.5f);
    EXPECT_GT(owner.forceCalls, 0);
    EXPECT_GT(owner.transformCalls, 0);
}

TEST_F(Bodies, ContactCallbackSeesTheBodiesAndCanDropTheContact)
{
    CZelPBody* floor = MakeFloor();
    Owner owner;
    CZelPBody* box = MakeBox(2, 2, 2, 0, 3, 0, 1.0f, &owner);
    g_contacts.clear();
    g_contactAnswer = 0;
    engine->SetContactCallback(&RecordContact);

    Run(1.0f);
    EXPECT_LT(Position(box).y, -5.0f); // fell through the floor
    ASSERT_FALSE(g_contacts.empty());
    const ContactRecord& first = g_contacts.front();
    EXPECT_TRUE((first.body0 == box && first.body1 == floor) || (first.body0 == floor && first.body1 == box));
    EXPECT_GT(first.normalSpeed, 0.0f);

    // Answering 1 keeps the contact; removing the callback keeps every contact as well.
    for (int answer : {1, -1})
    {
        NewWorld();
        floor = MakeFloor();
        box = MakeBox(2, 2, 2, 0, 3, 0, 1.0f, &owner);
        g_contactAnswer = 1;
        engine->SetContactCallback(answer == 1 ? &RecordContact : nullptr);
        Run(2.0f);
        EXPECT_NEAR(Position(box).y, 1.0f, 0.05f) << "answer " << answer;
    }
    engine->SetContactCallback(nullptr);
}

TEST_F(Bodies, DisabledBodyIsParkedAndComesBackWhereItWasPut)
{
    engine->SetWorldBounds(VTriple{-10, 0, -20}, VTriple{30, 40, 50});
    Owner owner;
    CZelPBody* box = MakeBox(1, 1, 1, 1, 2, 3, 1.0f, &owner);

    engine->DisableBody(box, 0);
    EXPECT_FALSE(box->IsEnabled());
    VTriple p = Position(box);
    EXPECT_FLOAT_EQ(p.x, 1030.0f);
    EXPECT_FLOAT_EQ(p.y, 1040.0f);
    EXPECT_FLOAT_EQ(p.z, 980.0f); // z from the minimum corner

    // Parked asleep: gravity does not move it, and a matrix set now only waits for the enable.
    float moved[16];
    Translation(moved, 5, 6, 7);
    box->SetMatrix(moved);
    engine->DisableBody(box, 0); // a second disable changes nothing
    Run(0.5f);
    p = Position(box);
    EXPECT_FLOAT_EQ(p.y, 1040.0f);

    engine->EnableBody(box);
    EXPECT_TRUE(box->IsEnabled());
    p = Position(box);
    EXPECT_FLOAT_EQ(p.x, 5.0f);
    EXPECT_FLOAT_EQ(p.y, 6.0f);
    EXPECT_FLOAT_EQ(p.z, 7.0f);
    engine->EnableBody(box); // enabling an enabled body changes nothing
    EXPECT_FLOAT_EQ(Position(box).y, 6.0f);

    // Enabled but still asleep until woken.
    Run(0.25f);
    EXPECT_FLOAT_EQ(Position(box).y, 6.0f);
    box->Unfreeze();
    Run(0.25f);
    EXPECT_LT(Position(box).y, 5.0f);

    // Without a move while disabled, the body returns to where it stood.
    engine->DisableBody(box, 0);
    const float parkedY = Position(box).y;
    EXPECT_FLOAT_EQ(parkedY, 1040.0f);
    engine->EnableBody(box);
    EXPECT_LT(Position(box).y, 5.0f);

    engine->EnableBody(nullptr);
    engine->DisableBody(nullptr, 1);
    engine->AddBodyImpulse(nullptr, VTriple{0, 0, 0}, VTriple{1, 0, 0});
    engine->DestroyBody(nullptr);
}

TEST_F(Bodies, DeferredDestructionLeavesAnEmptyShell)
{
    Owner owner;
    CZelPBody* box = MakeBox(1, 1, 1, 0, 10, 0, 1.0f, &owner);
    engine->DisableBody(box, 1);
    engine->DisableBody(box, 1);               // queued twice, destroyed once
    EXPECT_FLOAT_EQ(Position(box).y, 1000.0f); // parked beyond the (zero) bounds

    engine->Advance(0.0125f);
    float m[16];
    box->GetMatrix(m);
    for (float value : m)
        EXPECT_EQ(value, 0.0f);
    VTriple v{1, 1, 1}, w{1, 1, 1};
    box->GetVelocity(v);
    box->GetOmega(w);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(w.z, 0.0f);
    box->Freeze();
    EXPECT_EQ(box->IsFrozen(), 0);
    EXPECT_EQ(box->IsEnabled(), 0);
    box->SetMatrix(m);
    box->AddImpulse(VTriple{1, 0, 0}, VTriple{0, 0, 0});
    engine->EnableBody(box);
    EXPECT_EQ(box->IsEnabled(), 0);

    // A body queued and given back before the next step is taken off the queue.
    CZelPBody* other = MakeBox(1, 1, 1, 5, 10, 0, 1.0f, &owner);
    engine->DisableBody(other, 1);
    Forget(other);
    engine->DestroyBody(other);
    engine->Advance(0.0125f);
}

TEST_F(Bodies, FrozenMarkLastsUntilTheSimulationMovesTheBody)
{
    Owner owner;
    CZelPBody* box = MakeBox(1, 1, 1, 0, 10, 0, 1.0f, &owner);
    box->Freeze();
    EXPECT_EQ(box->IsFrozen(), 1);
    Run(0.25f);
    EXPECT_EQ(box->IsFrozen(), 1);
    EXPECT_FLOAT_EQ(Position(box).y, 10.0f);

    // An impulse wakes it; the first step that moves it clears the mark.
    box->AddImpulse(VTriple{0, 5, 0}, VTriple{0, 10, 0});
    engine->Advance(0.0125f);
    EXPECT_EQ(box->IsFrozen(), 0);

    box->Freeze();
    box->Unfreeze();
    EXPECT_EQ(box->IsFrozen(), 0);
}

TEST_F(Bodies, ImpulsesChangeVelocityAtThePointInEitherArgumentOrder)
{
    CZelPBody* a = MakeBox(1, 1, 1, 0, 10, 0, 2.0f);
    CZelPBody* b = MakeBox(1, 1, 1, 5, 10, 0, 2.0f);
    engine->AddBodyImpulse(a, VTriple{0, 10, 0}, VTriple{0, 0, 3});
    b->AddImpulse(VTriple{0, 0, 3}, VTriple{5, 10, 0});
    VTriple va, vb, wa;
    a->GetVelocity(va);
    b->GetVelocity(vb);
    a->GetOmega(wa);
    EXPECT_NEAR(va.z, 3.0f, 1e-4f);
    EXPECT_NEAR(vb.z, 3.0f, 1e-4f);
    EXPECT_NEAR(wa.x, 0.0f, 1e-4f); // at the centre: no spin

    // Off the centre the same velocity change also turns the body.
    engine->AddBodyImpulse(a, VTriple{0, 10.5f, 0}, VTriple{0, 0, 3});
    a->GetOmega(wa);
    EXPECT_GT(std::fabs(wa.x), 0.1f);
}

TEST_F(Bodies, UnitVolumesTakeTheirPlacement)
{
    MakeFloor();
    Owner owners[4];

    // A cylinder three high stands on its end; turned onto its side it lies with radius 0.5.
    float tall[16];
    Placement(tall, 1, 3, 1, 0, 0, 0);
    CZelPVolume* volume = engine->CreateCylinderVolume(tall);
    CZelPBody* standing = engine->CreateBody(volume);
    volume->Release();
    ASSERT_NE(standing, nullptr);
    Adopt(standing, -20, 1.6f, 0, 1.0f, 1, 1, 1, &owners[0]); // set down gently: it is narrow

    const float lyingHull[16] = {0, 3, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // local y onto world x
    volume = engine->CreateCylinderVolume(lyingHull);
    CZelPBody* lying = engine->CreateBody(volume);
    volume->Release();
    Adopt(lying, 0, 0.6f, 0, 1.0f, 1, 1, 1, &owners[1]);

    float ball[16];
    Placement(ball, 2, 2, 2, 0, 0, 0);
    volume = engine->CreateSphereVolume(ball);
    CZelPBody* sphere = engine->CreateBody(volume);
    volume->Release();
    Adopt(sphere, 20, 4, 0, 1.0f, 1, 1, 1, &owners[2]);

    // Two boxes side by side make one body resting on both.
    float left[16], right[16];
    Placement(left, 1, 1, 1, -1, 0, 0);
    Placement(right, 1, 1, 1, 1, 0, 0);
    T_ZELArray<CZelPVolume*> parts;
    parts.Add(engine->CreateBoxVolume(left));
    parts.Add(engine->CreateBoxVolume(right));
    CZelPBody* pair = engine->CreateCompoundBody(parts);
    ASSERT_NE(pair, nullptr);
    Adopt(pair, 40, 4, 0, 1.0f, 1, 1, 1, &owners[3]);

    Run(2.0f);
    EXPECT_NEAR(Position(standing).y, 1.5f, 0.05f);
    EXPECT_NEAR(Position(lying).y, 0.5f, 0.1f); // a round side settles less exactly
    EXPECT_NEAR(Position(sphere).y, 1.0f, 0.05f);
    EXPECT_NEAR(Position(pair).y, 0.5f, 0.05f);

    // No body from nothing, nor from a list with a missing volume.
    T_ZELArray<CZelPVolume*> none;
    EXPECT_EQ(engine->CreateCompoundBody(none), nullptr);
    EXPECT_EQ(engine->CreateBody(nullptr), nullptr);
    parts.Add(nullptr);
    EXPECT_EQ(engine->CreateCompoundBody(parts), nullptr);
    for (ZELDWORD i = 0; i < 2; ++i)
        parts[i]->Release();
}
