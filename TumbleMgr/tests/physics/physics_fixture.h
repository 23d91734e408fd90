// What the physics bridge tests share: the physics driver loaded by name as the host loads it,
// the bridge over it, a level whose objects the tests place themselves, objects whose bounds
// follow their matrix (they have no model), and a sound clip manager that records what it is asked.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxSoundClipMgr.h"
#include "TxVolume.h"
#include "TxWorldObjectIterator.h"
#include "TxZelPhysicsModule.h"
#include "zelEngineContainer.h"
#include "zelPhysics.h"

// Prints a measured figure beside the one it is held against (what mechanics gives, or a bound) and
// keeps both among the test's recorded properties, so a run's log shows how near the physics came.
inline void ReportFigure(const std::string& name, double measured, double reference, const char* against = "mechanics")
{
    char text[160];
    const double off = reference != 0.0 ? 100.0 * (measured - reference) / reference : 0.0;
    // A bound or a least figure is a limit, not a value to come near.
    const bool limit = std::string(against) == "bound" || std::string(against) == "least";
    if (reference != 0.0 && !limit)
        std::snprintf(text, sizeof text, "measured %.5g, %s %.5g (%+.1f %%)", measured, against, reference, off);
    else
        std::snprintf(text, sizeof text, "measured %.5g, %s %.5g", measured, against, reference);
    ::testing::Test::RecordProperty(name, text);
    std::printf("figure %s: %s\n", name.c_str(), text);
}

// The bounds of a box of the given half sizes around the origin, placed by the matrix.
inline void PlacedBounds(const VTriple& half, const float m[16], VTriple& minimum, VTriple& maximum)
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

class TestDomino : public CTxDomino
{
public:
    explicit TestDomino(CTxBasicDominoSet* level) : CTxDomino(level, level) {}
    int OnSimulationCollide(CTxWorldObject* other) override
    {
        ++contacts;
        return CTxDomino::OnSimulationCollide(other);
    }
    int contacts = 0;
    void CalculateBounds() override
    {
        VTriple minimum{}, maximum{};
        PlacedBounds(VTriple{1.255f, 2.505f, 0.5f}, GetMatrix(), minimum, maximum);
        SetBounds(minimum, maximum);
    }
};

// A world object whose bounds are a box of the given half sizes (before its matrix's scale).
class TestObject : public CTxWorldObject
{
public:
    explicit TestObject(const VTriple& half) : m_Half(half) {}
    // accept 0 refuses every contact, as a script's veto would.
    int OnSimulationCollide(CTxWorldObject* other) override
    {
        ++contacts;
        return accept != 0 ? CTxWorldObject::OnSimulationCollide(other) : 0;
    }
    int accept = 1;
    int contacts = 0;
    void CalculateBounds() override
    {
        VTriple minimum{}, maximum{};
        PlacedBounds(m_Half, GetMatrix(), minimum, maximum);
        SetBounds(minimum, maximum);
    }

private:
    VTriple m_Half;
};

// A level that hands out the objects the test placed: dominoes for hint 1, gear sockets for their
// hint 0x1000000, the rest for hint 2.
class TestLevel : public CTxBasicDominoSet
{
public:
    CTxWorldObject* GetFirstObject(std::uint32_t hintMask, CTxWorldObjectIterator& iterator) override
    {
        iterator.Clear();
        if ((hintMask & TX_HINT_DOMINO) != 0)
            iterator.AddArray(&dominoes);
        if ((hintMask & TX_HINT_WORLD_OBJECT) != 0)
            iterator.AddArray(&objects);
        if ((hintMask & 0x1000000u) != 0)
            iterator.AddArray(&sockets);
        return iterator.GetFirstWorldObject();
    }
    T_ZELArray<CTxWorldObject*> dominoes;
    T_ZELArray<CTxWorldObject*> objects;
    T_ZELArray<CTxWorldObject*> sockets;
};

struct PlayedClip
{
    std::string name;
    VTriple position;
    int flags;
};

class RecordingSoundClipMgr : public CTxoSoundClipMgr
{
public:
    CZelASource* PlaySoundClipAt(const VTriple& position, const char* name, int flags) override
    {
        played.push_back({name, position, flags});
        calls.push_back(std::string("at ") + name);
        return Source();
    }
    CZelASource* PlaySoundClipAtObject(CTxWorldObject*, const char* name, int) override
    {
        calls.push_back(std::string("object ") + name);
        return Source();
    }
    CZelASource* PlaySoundClipAtGroup(CTxWorldObjectGroup*, const char* name, int) override
    {
        calls.push_back(std::string("group ") + name);
        return Source();
    }
    void PlaySoundClipOnSource(CZelASource*, const char* name, int flags) override
    {
        calls.push_back(std::string("source ") + name + " " + std::to_string(flags));
    }
    void SetSourceGain(CZelASource* source, float gain) override
    {
        EXPECT_EQ(source, Source());
        gains.push_back(gain);
    }
    void PlayMusicClip(const char* name) override { calls.push_back(std::string("music ") + name); }
    void PlayMusicTrack(const T_ZELArray<CZelString*>& names) override
    {
        for (ZELDWORD i = 0; i < names.GetSize(); ++i)
            track.push_back(names[i]->GetString());
    }
    void StopMusic() override { calls.push_back("stop music"); }
    void StopAllSounds() override { calls.push_back("stop all"); }
    void StopSource(CZelASource*) override { calls.push_back("stop source"); }
    VTriple GetListenerPosition() override { return listener; }
    void SetListenerPosition(const VTriple& position) override { listener = position; }
    void SetListenerOrientation(const VTriple& at, const VTriple&) override { facing = at; }
    CZelASource* CreateSource() override { return nullptr; }
    void DestroySource(CZelASource*) override {}
    void PlayDominoFallSound(CZelASource*, CTxWorldObject*) override {}

    // A stand-in address that the manager hands out as its source.
    CZelASource* Source() { return reinterpret_cast<CZelASource*>(&m_Token); }

    std::vector<PlayedClip> played;
    std::vector<std::string> calls;
    std::vector<std::string> track;
    std::vector<float> gains;
    VTriple listener{};
    VTriple facing{};

private:
    int m_Token = 0;
};

inline std::string PhysicsDriverPath()
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    return std::string(stage ? stage : ".") + "/zelnewton";
}

// The bridge over the loaded driver and an empty level simulated through it.
class PhysicsBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container = std::make_unique<CZelEngineContainer>(PhysicsDriverPath().c_str(), "CreatePhysicsEngine",
                                                          "DestroyPhysicsEngine");
        engine = dynamic_cast<CZelPhysicsEngine*>(container->GetEngine());
        ASSERT_NE(engine, nullptr);
        engine->Init();
        module = std::make_unique<CTxZelPhysicsModule>(engine);
        level = new TestLevel();
        level->SetPhysicsModule(module.get());
    }

    void TearDown() override
    {
        if (module)
            module->End();
        if (level != nullptr)
        {
            for (ZELDWORD i = 0; i < level->dominoes.GetSize(); ++i)
                level->dominoes[i]->Release();
            for (ZELDWORD i = 0; i < level->objects.GetSize(); ++i)
                level->objects[i]->Release();
            for (ZELDWORD i = 0; i < level->sockets.GetSize(); ++i)
                level->sockets[i]->Release();
            level->dominoes.Clear();
            level->objects.Clear();
            level->sockets.Clear();
            level->Release();
        }
        module.reset();
        if (engine != nullptr)
            engine->Destroy();
        container.reset();
    }

    // A standing domino (mass 0.008) with its centre at (x, 2.505, z), turned by yaw about y
    // and tilted by tilt about x.
    TestDomino* AddDomino(float x, float z, float yaw = 0.0f, float tilt = 0.0f)
    {
        auto* domino = new TestDomino(level);
        domino->SetProperty("Mass", CTxVariant(0.008f));
        float turn[16], lean[16], both[16];
        MatBuildAxisRotation(VTriple{0, 1, 0}, yaw, turn);
        MatBuildAxisRotation(VTriple{1, 0, 0}, tilt, lean);
        MatMultiply(lean, turn, both);
        both[12] = x;
        both[13] = 2.505f;
        both[14] = z;
        domino->SetMatrix(both, 0);
        domino->SetToppleState(CTxWorldObject::TOPPLE_STANDING, nullptr);
        domino->SetWorld(level);
        level->dominoes.Add(domino);
        return domino;
    }

    // An object with one box volume filling its bounds (half sizes), placed by the matrix.
    TestObject* AddBox(ETXPhysicsBodyType type, const VTriple& half, const float matrix[16])
    {
        auto* object = new TestObject(half);
        object->SetPhysicsBodyType(type, 0);
        object->SetMatrix(matrix, 0);
        auto* volume = new CTxBoxVolume(VTriple{-half.x, -half.y, -half.z}, half);
        volume->SetWorldObject(object);
        object->AddPhysicsVolume(volume);
        object->SetWorld(level);
        level->objects.Add(object);
        return object;
    }

    TestObject* AddFloor()
    {
        float m[16];
        MatIdentity(m);
        m[13] = -5.0f;
        m[14] = -30.0f;
        return AddBox(TX_BODY_IMMOBILE, VTriple{60, 5, 80}, m);
    }

    static CZelPBody* EngineBody(CTxWorldObject* object)
    {
        auto* body = dynamic_cast<CTxZelBody*>(object->GetPhysicsBody());
        return body != nullptr ? body->GetInternalBodyZel() : nullptr;
    }

    void Simulate(float seconds)
    {
        const int frames = static_cast<int>(seconds * 60.0f);
        for (int i = 0; i < frames; ++i)
            module->Advance(1.0f / 60.0f);
    }

    std::unique_ptr<CZelEngineContainer> container;
    CZelPhysicsEngine* engine = nullptr;
    std::unique_ptr<CTxZelPhysicsModule> module;
    TestLevel* level = nullptr;
};
