// The scene the physics benchmarks share: a chain of 4,096 dominoes 3 apart on a floor, the
// same bodies made on the physics engine directly (gravity and contact callbacks of their own),
// and the timing of 2,000 fixed steps with the slowest 100-step window. Included by one
// benchmark program each; everything is in an unnamed namespace.
#pragma once

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxVolume.h"
#include "TxWorldObjectIterator.h"
#include "TxZelPhysicsModule.h"
#include "zelBenchReport.h"
#include "zelEngineContainer.h"
#include "zelPhysics.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kDominoes = 4096;
constexpr float kSpacing = 3.0f;
constexpr int kSteps = 2000;
constexpr int kWindow = 100;
constexpr float kStep = 0.0125f;
constexpr float kMass = 0.008f;

long g_Contacts = 0;

void PlacedBounds(const VTriple& half, const float m[16], VTriple& minimum, VTriple& maximum)
{
    minimum = VTriple{1e30f, 1e30f, 1e30f};
    maximum = VTriple{-1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 8; ++corner)
    {
        const VTriple p{(corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                        (corner & 4) ? half.z : -half.z};
        const VTriple w{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                        p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
        minimum = VTriple{std::fmin(minimum.x, w.x), std::fmin(minimum.y, w.y), std::fmin(minimum.z, w.z)};
        maximum = VTriple{std::fmax(maximum.x, w.x), std::fmax(maximum.y, w.y), std::fmax(maximum.z, w.z)};
    }
}

// Objects without a model: bounds follow the matrix.
class BenchDomino : public CTxDomino
{
public:
    explicit BenchDomino(CTxBasicDominoSet* level) : CTxDomino(level, level) {}
    void CalculateBounds() override
    {
        VTriple minimum{}, maximum{};
        PlacedBounds(VTriple{1.255f, 2.505f, 0.5f}, GetMatrix(), minimum, maximum);
        SetBounds(minimum, maximum);
    }
    int OnSimulationCollide(CTxWorldObject* other) override
    {
        // Both objects hear of a contact: count a contact of two dominoes once.
        if (other == nullptr || other->IsDomino() == 0 || this < other)
            ++g_Contacts;
        return CTxDomino::OnSimulationCollide(other);
    }
};

class BenchFloor : public CTxWorldObject
{
public:
    void CalculateBounds() override
    {
        VTriple minimum{}, maximum{};
        PlacedBounds(VTriple{20, 5, kDominoes * kSpacing * 0.5f + 20}, GetMatrix(), minimum, maximum);
        SetBounds(minimum, maximum);
    }
};

class BenchLevel : public CTxBasicDominoSet
{
public:
    CTxWorldObject* GetFirstObject(std::uint32_t hintMask, CTxWorldObjectIterator& iterator) override
    {
        iterator.Clear();
        if ((hintMask & TX_HINT_DOMINO) != 0)
            iterator.AddArray(&dominoes);
        if ((hintMask & TX_HINT_WORLD_OBJECT) != 0)
            iterator.AddArray(&objects);
        return iterator.GetFirstWorldObject();
    }
    T_ZELArray<CTxWorldObject*> dominoes;
    T_ZELArray<CTxWorldObject*> objects;
};

float FloorCentreZ()
{
    return -kDominoes * kSpacing * 0.5f;
}

struct Run
{
    std::vector<double> windows; // seconds per window of kWindow steps
    long contacts = 0;
    double Total() const
    {
        double total = 0;
        for (double w : windows)
            total += w;
        return total;
    }
};

template <class Step> Run Time(Step step)
{
    using Clock = std::chrono::steady_clock;
    Run run;
    g_Contacts = 0;
    for (int w = 0; w < kSteps / kWindow; ++w)
    {
        const auto start = Clock::now();
        for (int i = 0; i < kWindow; ++i)
            step();
        run.windows.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    run.contacts = g_Contacts;
    return run;
}

void Gravity(CZelPBody* body)
{
    body->SetForce(VTriple{0.0f, 100.0f * kMass * 100.0f * -9.8f, 0.0f});
}

int AcceptAll(CZelPBody*, CZelPBody*, const VTriple*, const VTriple*, float)
{
    ++g_Contacts;
    return 1;
}

// The game's rest rule for a toppling domino (CTxDomino::Action with the default minimum rest
// time): once a domino has moved faster than the rest speed, it is taken out of the simulation
// when it is slower again after at least the rest time in motion.
constexpr float kRestSpeed = 4.5f;
constexpr float kMinimumRestTime = 0.2f;

float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// With restRule, the engine's step applies the game's rest rule to every domino, so that it does
// the level's physics work (the level disables the dominoes that came to rest).
Run RunEngine(CZelPhysicsEngine* engine, bool restRule = false)
{
    engine->CreateWorld();
    engine->SetContactCallback(&AcceptAll);
    CZelPMaterial* material = engine->CreateMaterial();
    engine->SetMaterialElasticity(material, 0.5f);
    engine->SetMaterialStaticFriction(material, 0.4f);
    engine->SetMaterialKineticFriction(material, 0.2f);
    float hull[16];
    MatIdentity(hull);
    hull[0] = 40;
    hull[5] = 10;
    hull[10] = kDominoes * kSpacing + 40;
    CZelPVolume* volume = engine->CreateBoxVolume(hull);
    CZelPBody* floor = engine->CreateBody(volume);
    volume->Release();
    floor->SetMaterial(material);
    float m[16];
    MatIdentity(m);
    m[13] = -5.0f;
    m[14] = FloorCentreZ();
    floor->SetMatrix(m);
    floor->SetMassMatrix(0, 0, 0, 0);
    std::vector<CZelPBody*> dominoes;
    const float box[16] = {2.51f, 0, 0, 0, 0, 5.01f, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0, 1};
    for (int i = 0; i < kDominoes; ++i)
    {
        volume = engine->CreateBoxVolume(box);
        CZelPBody* body = engine->CreateBody(volume);
        volume->Release();
        body->SetMaterial(material);
        MatIdentity(m);
        m[13] = 2.505f;
        m[14] = -kSpacing * i;
        body->SetMatrix(m);
        body->SetMassMatrix(100.0f * kMass, 2.51f, 5.01f, 1.0f);
        body->Freeze();
        body->SetForceAndTorqueCallback(&Gravity);
        dominoes.push_back(body);
    }
    engine->SetWorldBounds(VTriple{-20, -10, -kDominoes * kSpacing - 20}, VTriple{20, 10, 20});
    engine->AddBodyImpulse(dominoes[0], VTriple{0, 2.505f + 1.67f, 0}, VTriple{0, 0, -70});
    // Time in motion of each domino: negative until it first moves faster than the rest speed,
    // infinite once it rests.
    std::vector<float> inMotion(dominoes.size(), -1.0f);
    Run run = Time(
        [&]
        {
            engine->Advance(kStep);
            if (!restRule)
                return;
            for (std::size_t i = 0; i < dominoes.size(); ++i)
            {
                if (std::isinf(inMotion[i]) || dominoes[i]->IsFrozen())
                    continue;
                VTriple velocity{};
                VTriple omega{};
                dominoes[i]->GetVelocity(velocity);
                dominoes[i]->GetOmega(omega);
                const float speed = Length(velocity) + Length(omega);
                if (inMotion[i] < 0.0f)
                {
                    if (speed >= kRestSpeed)
                        inMotion[i] = 0.0f;
                    continue;
                }
                inMotion[i] += kStep;
                if (speed < kRestSpeed && !(kMinimumRestTime > inMotion[i]))
                {
                    engine->DisableBody(dominoes[i], 1);
                    inMotion[i] = INFINITY;
                }
            }
        });
    for (CZelPBody* body : dominoes)
        engine->DestroyBody(body);
    engine->DestroyBody(floor);
    engine->DestroyWorld();
    return run;
}

void Report(const char* name, const Run& run)
{
    const double total = run.Total();
    const double worst = *std::max_element(run.windows.begin(), run.windows.end());
    zelBenchPrintf("%-8s %9.1f steps/s  %8.1f contacts/step  mean %8.3f ms/step  worst 100-step window %8.3f "
                   "ms/step\n",
                   name, kSteps / total, double(run.contacts) / kSteps, total * 1e3 / kSteps, worst * 1e3 / kWindow);
}

// The chain scene as a level on the physics module: the floor (the level's one object) and the
// row of standing dominoes.
BenchLevel* MakeChainLevel(CTxZelPhysicsModule* module)
{
    auto* level = new BenchLevel();
    level->SetPhysicsModule(module);
    auto* floor = new BenchFloor();
    float m[16];
    MatIdentity(m);
    m[13] = -5.0f;
    m[14] = FloorCentreZ();
    floor->SetMatrix(m, 0);
    auto* volume = new CTxBoxVolume(VTriple{-20, -5, -(kDominoes * kSpacing * 0.5f + 20)},
                                    VTriple{20, 5, kDominoes * kSpacing * 0.5f + 20});
    volume->SetWorldObject(floor);
    floor->AddPhysicsVolume(volume);
    floor->SetWorld(level);
    level->objects.Add(floor);
    for (int i = 0; i < kDominoes; ++i)
    {
        auto* domino = new BenchDomino(level);
        domino->SetProperty("Mass", CTxVariant(kMass));
        MatIdentity(m);
        m[13] = 2.505f;
        m[14] = -kSpacing * i;
        domino->SetMatrix(m, 0);
        domino->SetToppleState(CTxWorldObject::TOPPLE_STANDING, nullptr);
        domino->SetWorld(level);
        level->dominoes.Add(domino);
    }
    return level;
}

// Gives back everything MakeChainLevel made.
void ReleaseChainLevel(BenchLevel* level)
{
    for (ZELDWORD i = 0; i < level->dominoes.GetSize(); ++i)
        level->dominoes[i]->Release();
    for (ZELDWORD i = 0; i < level->objects.GetSize(); ++i)
        level->objects[i]->Release();
    level->dominoes.Clear();
    level->objects.Clear();
    level->Release();
}

} // namespace
