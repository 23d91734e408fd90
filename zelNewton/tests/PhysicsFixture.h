// A driver engine with a world, and helpers that build bodies the way the game core does: unit
// volumes placed by a matrix, mass and inertia set, gravity applied by the force callback.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "CZelPNewtonEngine.h"
#include "zelPhysics.h"

namespace physics_test
{

// The game applies gravity of 100 x 9.8 model units per second squared.
constexpr float kGravity = -980.0f;

// A body's owner record: its mass, so the force callback can apply gravity.
struct Owner
{
    float mass = 0.0f;
    int forceCalls = 0;
    int transformCalls = 0;
};

inline void ApplyGravity(CZelPBody* body)
{
    auto* owner = static_cast<Owner*>(body->GetUserData());
    ++owner->forceCalls;
    body->SetForce(VTriple{0.0f, owner->mass * kGravity, 0.0f});
}

inline void CountTransform(CZelPBody* body, const float* matrix)
{
    ++static_cast<Owner*>(body->GetUserData())->transformCalls;
}

inline void Placement(float* m, float sx, float sy, float sz, float x, float y, float z)
{
    const float p[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, x, y, z, 1};
    for (int i = 0; i < 16; ++i)
        m[i] = p[i];
}

inline void Translation(float* m, float x, float y, float z)
{
    Placement(m, 1, 1, 1, x, y, z);
}

inline VTriple Position(CZelPBody* body)
{
    float m[16];
    body->GetMatrix(m);
    return VTriple{m[12], m[13], m[14]};
}

inline float Distance(const VTriple& a, const VTriple& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class PhysicsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = new CZelPNewtonEngine();
        engine->Init();
        engine->CreateWorld();
        ASSERT_TRUE(engine->IsRunning());
    }

    void TearDown() override
    {
        ReleaseAll();
        engine->Destroy();
        engine->Release();
    }

    // Gives back every joint and body, as the owner does before its world ends.
    void ReleaseAll()
    {
        for (ZELDWORD i = 0; i < joints.GetSize(); ++i)
            joints[i]->Release();
        joints.Clear();
        for (ZELDWORD i = 0; i < bodies.GetSize(); ++i)
            engine->DestroyBody(bodies[i]);
        bodies.Clear();
    }

    // A fresh world for the next run of a test.
    void NewWorld()
    {
        ReleaseAll();
        material = nullptr;
        engine->CreateWorld();
    }

    // A box body of the given size centred at (x, y, z); mass 0 makes it static. Inertia as the
    // game gives dominoes: the box's dimensions.
    CZelPBody* MakeBox(float sx, float sy, float sz, float x, float y, float z, float mass, Owner* owner = nullptr)
    {
        float hull[16];
        Placement(hull, sx, sy, sz, 0, 0, 0);
        CZelPVolume* volume = engine->CreateBoxVolume(hull);
        CZelPBody* body = engine->CreateBody(volume);
        volume->Release();
        if (!body)
            return nullptr;
        Adopt(body, x, y, z, mass, sx, sy, sz, owner);
        return body;
    }

    // Places the body, gives it mass and, when an owner is given, the gravity and transform callbacks.
    void Adopt(CZelPBody* body, float x, float y, float z, float mass, float Ixx, float Iyy, float Izz, Owner* owner)
    {
        float m[16];
        Translation(m, x, y, z);
        body->SetMatrix(m);
        body->SetMassMatrix(mass, mass > 0 ? Ixx : 0, mass > 0 ? Iyy : 0, mass > 0 ? Izz : 0);
        if (material)
            body->SetMaterial(material);
        if (owner)
        {
            owner->mass = mass;
            body->SetUserData(owner);
            body->SetForceAndTorqueCallback(&ApplyGravity);
            body->SetTransformCallback(&CountTransform);
        }
        bodies.Add(body);
    }

    // A static floor whose top face is y = 0.
    CZelPBody* MakeFloor() { return MakeBox(400.0f, 1.0f, 400.0f, 0.0f, -0.5f, 0.0f, 0.0f); }

    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            engine->Advance(1.0f / 60.0f);
    }

    // Takes a body out of the fixture's care (a test that gives it back itself).
    void Forget(CZelPBody* body) { bodies.EnsureNotExists(body); }

    CZelPNewtonEngine* engine = nullptr;
    CZelPMaterial* material = nullptr;
    T_ZELArray<CZelPBody*> bodies;
    T_ZELArray<CZelPJoint*> joints;
};

} // namespace physics_test
