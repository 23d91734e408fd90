// What the domino tests share: a body that records the pushes and the disabling, a physics module
// that makes such bodies and records the topples handed to it, a level that records its topple
// hook and plays in itself, a floor under the dominoes, and a console that collects log lines.
#pragma once

#include <string>
#include <vector>

#include "TxConsole.h"
#include "TxDomino.h"
#include "world/world_fixture.h"
#include "zelVVtx3List.h"

class ToppleBody : public FakeBody
{
public:
    void ApplyImpulse(const VTriple& point, const VTriple& impulse) override
    {
        points.push_back(point);
        impulses.push_back(impulse);
    }
    void Disable(int flag) override
    {
        FakeBody::Disable(flag);
        ++disables;
    }
    std::vector<VTriple> points;
    std::vector<VTriple> impulses;
    int disables = 0;
};

class TopplePhysics : public FakePhysics
{
public:
    CTxPBody* CreateSimulatorBody() override
    {
        ++bodiesMade;
        return new ToppleBody();
    }
    void ToppleDomino(CTxDomino* domino, const VTriple& direction) override
    {
        toppled.push_back(domino);
        directions.push_back(direction);
    }
    std::vector<CTxDomino*> toppled;
    std::vector<VTriple> directions;
};

class DominoLevel : public CTxBasicDominoSet
{
public:
    CTxBasicDominoSet* GetDominoWorld() override { return this; }
    void OnToppleStateChanged(CTxWorldObject* object, CTxWorldObject* cause, EToppleState before,
                              EToppleState after) override
    {
        heard.push_back({object, cause, before, after});
    }
    struct Change
    {
        CTxWorldObject* object;
        CTxWorldObject* cause;
        EToppleState before;
        EToppleState after;
    };
    std::vector<Change> heard;
};

inline void CollectDominoLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                              void* param)
{
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}

inline VTriple Triple(float x, float y, float z)
{
    return VTriple{x, y, z};
}

class DominoTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        TumbleMgr_SetPhysicsModule(nullptr);
        physics->Release();
        topple = new TopplePhysics();
        physics = topple;
        TumbleMgr_SetPhysicsModule(physics);
        level = new DominoLevel();
        level->SetPhysicsModule(physics);
        set->SetPhysicsModule(physics);
        console = new CTxConsole(CZelString("Dominoes"), &CollectDominoLine, &lines);
        TumbleMgr_AddConsole(console);
    }

    void TearDown() override
    {
        TumbleMgr_RemoveConsole(console);
        console->Release();
        if (floor != nullptr)
            floor->Release();
        level->Unload();
        level->Release();
        WorldTest::TearDown();
    }

    // A quad of the level's own model at y (both windings, so a ray meets it from either side),
    // spanning -half..half in x and z, and the object that carries its part's name.
    void AddFloor(float y = 0.0f, float half = 50.0f)
    {
        CZelVModel* model =
            ModelWithQuad("Floor", {{-half, y, -half}, {half, y, -half}, {-half, y, half}, {half, y, half}});
        level->SetModel(model, 1);
        floor = new CTxWorldObject();
        floor->SetName("Floor");
        level->AddWorldObject(floor, 0);
    }

    // A model with one two-sided quad part (corners in strip order).
    CZelVModel* ModelWithQuad(const char* name, std::initializer_list<VTriple> corners, CZelVModel* into = nullptr)
    {
        void* model = into != nullptr ? into : video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
        std::vector<TXVtx3> v;
        for (const VTriple& c : corners)
            v.push_back({c, {0, 1, 0}, 0, 0, {1, 1, 1, 1}});
        unsigned short indices[12] = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v.data(), 12, indices, name, nullptr);
        return static_cast<CZelVModel*>(model);
    }

    // Dominoes at the translations, placed without validation.
    std::vector<CTxDomino*> Dominoes(std::initializer_list<VTriple> at, int validate = 0)
    {
        std::vector<float> matrices;
        for (const VTriple& p : at)
        {
            float m[16];
            Translation(p.x, p.y, p.z, m);
            matrices.insert(matrices.end(), m, m + 16);
        }
        T_ZELArray<CTxDomino*> made;
        level->AddDominoes(static_cast<ZELDWORD>(at.size()), matrices.data(), &made, validate);
        std::vector<CTxDomino*> out;
        for (ZELDWORD i = 0; i < made.GetSize(); ++i)
            out.push_back(made[i]);
        return out;
    }

    static ToppleBody* BodyOf(CTxWorldObject* object) { return dynamic_cast<ToppleBody*>(object->GetPhysicsBody()); }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    TopplePhysics* topple = nullptr;
    DominoLevel* level = nullptr;
    CTxWorldObject* floor = nullptr;
    CTxConsole* console = nullptr;
    std::vector<std::string> lines;
};
