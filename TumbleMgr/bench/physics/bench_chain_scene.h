// The scene the physics benchmarks share: a chain of 4,096 dominoes 3 apart on a floor, the
// same bodies made on the physics engine directly (gravity and contact callbacks of their own),
// and the timing of 2,000 fixed steps (processor time) with the slowest 100-step window. Included by one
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
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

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
    // The work done: dominoes that were set moving and dominoes that came to rest by the end.
    int moved = -1;
    int rested = -1;
    double Total() const
    {
        double total = 0;
        for (double w : windows)
            total += w;
        return total;
    }
};

// Processor time of the calling thread, in seconds: the figures do not count the time other
// programs on a busy machine take from the run.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

template <class Step> Run Time(Step step)
{
    Run run;
    g_Contacts = 0;
    for (int w = 0; w < kSteps / kWindow; ++w)
    {
        const double start = ThreadSeconds();
        for (int i = 0; i < kWindow; ++i)
            step();
        run.windows.push_back(ThreadSeconds() - start);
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

// The game's rules for a domino (CTxDomino::OnSimulationCollide and CTxDomino::Action with the
// default minimum rest time): a standing domino touched by another is pushed away from it as the
// player's push does (70 at 1.67 above its centre) and topples from then on; a toppling domino is
// taken out of the simulation once it is slower than the rest speed after at least the rest time
// since its push.
constexpr float kRestSpeed = 4.5f;
constexpr float kMinimumRestTime = 0.2f;
constexpr float kTopplePush = 70.0f;
constexpr float kTopplePushHeight = 1.67f;

// The engine's dominoes under the game's rules: per domino, its state and time since its push.
struct EngineChain
{
    enum State : unsigned char
    {
        kStanding,
        kToppling,
        kAtRest
    };
    std::vector<CZelPBody*> bodies;
    std::vector<State> states;
    std::vector<float> inMotion;

    // The domino a body is, or -1 (the floor): the body's user data is its index + 1.
    static int IndexOf(CZelPBody* body)
    {
        return body != nullptr ? int(reinterpret_cast<std::intptr_t>(body->GetUserData())) - 1 : -1;
    }

    void Push(int index, float towardsZ)
    {
        float m[16];
        bodies[std::size_t(index)]->GetMatrix(m);
        bodies[std::size_t(index)]->AddImpulse(VTriple{0, 0, towardsZ * kTopplePush},
                                               VTriple{m[12], m[13] + kTopplePushHeight, m[14]});
        states[std::size_t(index)] = kToppling;
        inMotion[std::size_t(index)] = 0.0f;
    }

    // A touched standing domino is pushed along the row, away from the one that touched it.
    void Touch(int index, int other)
    {
        if (index < 0 || other < 0 || states[std::size_t(index)] != kStanding)
            return;
        float mine[16];
        float theirs[16];
        bodies[std::size_t(index)]->GetMatrix(mine);
        bodies[std::size_t(other)]->GetMatrix(theirs);
        Push(index, mine[14] < theirs[14] ? -1.0f : 1.0f);
    }
};

EngineChain* g_Chain = nullptr;

int AcceptAndTopple(CZelPBody* a, CZelPBody* b, const VTriple*, const VTriple*, float)
{
    ++g_Contacts;
    const int first = EngineChain::IndexOf(a);
    const int second = EngineChain::IndexOf(b);
    g_Chain->Touch(first, second);
    g_Chain->Touch(second, first);
    return 1;
}

float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// With topplePush, the engine's contacts push the standing dominoes they touch, as the bridge's
// contacts do through the dominoes; with restRule as well, its step takes the dominoes that came
// to rest out of the simulation, as the level's step does. So the engine does the physics work
// of the side it is measured against.
Run RunEngine(CZelPhysicsEngine* engine, bool topplePush, bool restRule)
{
    engine->CreateWorld();
    engine->SetContactCallback(topplePush ? &AcceptAndTopple : &AcceptAll);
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
    EngineChain chain;
    std::vector<CZelPBody*>& dominoes = chain.bodies;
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
        body->SetUserData(reinterpret_cast<void*>(std::intptr_t(i) + 1));
        dominoes.push_back(body);
    }
    chain.states.assign(dominoes.size(), EngineChain::kStanding);
    chain.inMotion.assign(dominoes.size(), 0.0f);
    g_Chain = &chain;
    engine->SetWorldBounds(VTriple{-20, -10, -kDominoes * kSpacing - 20}, VTriple{20, 10, 20});
    chain.Push(0, -1.0f);
    Run run = Time(
        [&]
        {
            engine->Advance(kStep);
            if (!restRule)
                return;
            for (std::size_t i = 0; i < dominoes.size(); ++i)
            {
                if (chain.states[i] != EngineChain::kToppling)
                    continue;
                VTriple velocity{};
                VTriple omega{};
                dominoes[i]->GetVelocity(velocity);
                dominoes[i]->GetOmega(omega);
                const float speed = Length(velocity) + Length(omega);
                if (speed < kRestSpeed && !(kMinimumRestTime > chain.inMotion[i]))
                {
                    engine->DisableBody(dominoes[i], 1);
                    chain.states[i] = EngineChain::kAtRest;
                    continue;
                }
                chain.inMotion[i] += kStep;
            }
        });
    g_Chain = nullptr;
    if (topplePush)
    {
        run.moved =
            int(dominoes.size()) - int(std::count(chain.states.begin(), chain.states.end(), EngineChain::kStanding));
        run.rested = int(std::count(chain.states.begin(), chain.states.end(), EngineChain::kAtRest));
    }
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
    if (run.moved >= 0)
        zelBenchPrintf("%-8s %d dominoes set moving, %d at rest by the end\n", "", run.moved, run.rested);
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

// The dominoes of the chain level set moving and at rest, into the run's figures.
void CountToppled(BenchLevel* level, Run& run)
{
    run.moved = 0;
    run.rested = 0;
    for (ZELDWORD i = 0; i < level->dominoes.GetSize(); ++i)
    {
        const CTxWorldObject::EToppleState state = level->dominoes[i]->GetToppleState();
        run.moved += state == CTxWorldObject::TOPPLE_TOPPLING || state == CTxWorldObject::TOPPLE_AT_REST ? 1 : 0;
        run.rested += state == CTxWorldObject::TOPPLE_AT_REST ? 1 : 0;
    }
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
