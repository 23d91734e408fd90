// What the world-object tests share: the headless video driver behind the core's video module
// (which also records the drawing calls the objects make), a small physics module and body of
// the tests' own (running flag, elapsed time, matrix), and a level that records its hooks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxZelVideoModule.h"
#include "zelVModel.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

// The video module that also notes the calls the drawing tests look at, in order.
class RecordingVideo : public CTxZelVideoModule
{
public:
    using CTxZelVideoModule::CTxZelVideoModule;
    // Notes the call, then forwards it, so the driver's state changes as it would without the
    // recorder. Noting first puts a call ahead of any that the base version makes in turn.
    void gfxPushState() override
    {
        Note("push");
        CTxZelVideoModule::gfxPushState();
    }
    void gfxPopState() override
    {
        Note("pop");
        CTxZelVideoModule::gfxPopState();
    }
    void gfxEnableLighting(int on) override
    {
        Note("lighting " + std::to_string(on));
        CTxZelVideoModule::gfxEnableLighting(on);
    }
    void gfxSrcBlendFunc(ETXBlendState b) override
    {
        Note("src " + std::to_string(b));
        CTxZelVideoModule::gfxSrcBlendFunc(b);
    }
    void gfxDstBlendFunc(ETXBlendState b) override
    {
        Note("dst " + std::to_string(b));
        CTxZelVideoModule::gfxDstBlendFunc(b);
    }
    void gfxDepthFunc(ETXDepthState d) override
    {
        Note("depth " + std::to_string(d));
        CTxZelVideoModule::gfxDepthFunc(d);
    }
    // The note holds the kind of colour alone; the four components are passed on but leave no
    // trace in calls.
    void gfxMaterialColor(ETXMaterialClrType w, float r, float g, float b, float a) override
    {
        Note("colour " + std::to_string(w));
        CTxZelVideoModule::gfxMaterialColor(w, r, g, b, a);
    }
    void gfxLockRenderState(int mask) override
    {
        Note("lock " + std::to_string(mask));
        CTxZelVideoModule::gfxLockRenderState(mask);
    }
    void gfxUnlockRenderState() override
    {
        Note("unlock");
        CTxZelVideoModule::gfxUnlockRenderState();
    }
    void gfxRenderModelSubdivision(void* model, const char* name) override
    {
        Note(std::string("render ") + name);
        CTxZelVideoModule::gfxRenderModelSubdivision(model, name);
    }
    // Unlike the state calls, a polygon is not forwarded: nothing is drawn. Its vertices and
    // indices are copied, since the caller's arrays may be gone or reused by the time a test looks
    // at them.
    void gfxDrawPolygon(ETXPolygonType type, std::int32_t count, const TXVtx3* vertices, std::int32_t indexCount,
                        const unsigned short* indices) override
    {
        Note("polygon " + std::to_string(type));
        polygons.push_back({type, std::vector<TXVtx3>(vertices, vertices + count),
                            std::vector<unsigned short>(indices, indices + indexCount)});
    }
    // The form without indices leaves the index list empty, which is how a test tells the two
    // apart in polygons; both write the same note.
    void gfxDrawPolygon(ETXPolygonType type, std::int32_t count, const TXVtx3* vertices) override
    {
        Note("polygon " + std::to_string(type));
        polygons.push_back({type, std::vector<TXVtx3>(vertices, vertices + count), {}});
    }
    void gfxFreeModel(void* model) override
    {
        // Keeps the address before the base frees the model, so it serves for comparison and must
        // not be dereferenced. Null is left out, and nothing is added to calls.
        if (model != nullptr)
            freed.push_back(model);
        CTxZelVideoModule::gfxFreeModel(model);
    }

    struct Polygon
    {
        ETXPolygonType type;
        std::vector<TXVtx3> vertices;
        std::vector<unsigned short> indices;
    };
    // Calls and polygons grow side by side: the n-th "polygon" note belongs to the n-th entry of
    // polygons. Nothing here empties them, so a test that looks at one phase has to clear them
    // first.
    std::vector<std::string> calls;
    std::vector<Polygon> polygons;
    std::vector<void*> freed;

private:
    void Note(const std::string& call) { calls.push_back(call); }
};

// A body without motion: it keeps the matrices, velocities and owner it is given and does not
// change them by itself. Shapes, impulses and freezing are accepted and forgotten.
class FakeBody : public CTxPBody
{
public:
    void ApplyImpulse(const VTriple&, const VTriple&) override {}
    void SetBodyTransform(const float* m) override { std::memcpy(bodyTransform, m, sizeof(bodyTransform)); }
    void SetGeometryTransform(const float* m) override { std::memcpy(geometryTransform, m, sizeof(geometryTransform)); }
    void AddVolume(CTxPolyVolume*) override {}
    void AddVolume(CTxCylinderVolume*) override {}
    void AddVolume(CTxSphereVolume*) override {}
    void AddVolume(CTxBoxVolume*) override {}
    void GetSimulator(CTxPhysicsModule*& out) const override { out = nullptr; }
    void SetWorldObject(CTxWorldObject* object) override { owner = object; }
    void Initialize() override {}
    void Destroy() override {}
    void SyncWorldObject() override {}
    void Transform(float*) override {}
    // Hands out the live array, not a copy, so a write through the pointer changes the body
    // without raising setCount.
    float* GetMatrix() const override { return const_cast<float*>(matrix); }
    void SetMatrix(float m[16]) override
    {
        std::memcpy(matrix, m, sizeof(matrix));
        ++setCount;
    }
    void OnSimulationBegin() override {}
    void OnSimulationEnd() override {}
    void Reset() override {}
    void Enable() override { enabled = 1; }
    void Disable(int) override { enabled = 0; }
    void GetVelocity(VTriple& out) override { out = velocity; }
    void SetVelocity(const VTriple& v) override { velocity = v; }
    void GetOmega(VTriple& out) override { out = omega; }
    void SetOmega(const VTriple& v) override { omega = v; }
    void Freeze() override {}
    void Unfreeze() override {}
    int IsFrozen() override { return 0; }
    int IsEnabled() override { return enabled; }

    CTxWorldObject* owner = nullptr;
    // The body starts at the identity, while the two transforms below start at all zeros, so a
    // transform that was never set differs from one set to the identity.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float bodyTransform[16] = {};
    float geometryTransform[16] = {};
    int setCount = 0;
    int enabled = 1;
    VTriple velocity{};
    VTriple omega{};
};

// A clock, a running flag and counters in place of a simulation; a test can set the public fields
// directly.
class FakePhysics : public CTxPhysicsModule
{
public:
    void AddJoint(CTxPHingeJoint*) override {}
    void AddJoint(CTxPBallAndSocketJoint*) override {}
    void DisableJoint(CTxPJoint*, int) override {}
    void Begin(CTxBasicDominoSet*) override { running = 1; }
    void ToppleDomino(CTxDomino*, const VTriple&) override {}
    void End() override { running = 0; }
    int IsRunning() override { return running; }
    // Time is only added up, whether or not the module is running: two calls with 0.5 give 1.0,
    // and no body moves.
    void Advance(float seconds) override { elapsed += seconds; }
    float GetElapsedTime() const override { return elapsed; }
    void SetElapsedTime(float seconds) override { elapsed = seconds; }
    void GeneratePhysicsVolumes(CTxWorldObject*, unsigned int, T_ZELArray<CTxVolume*>&) const override {}
    // Each new body is counted here and each one handed back is counted in DestroySimulatorBody,
    // so a test can compare bodiesMade with bodiesDestroyed. A body ends through Release, not
    // delete.
    CTxPBody* CreateSimulatorBody() override
    {
        ++bodiesMade;
        return new FakeBody();
    }
    void DestroySimulatorBody(CTxPBody* body) override
    {
        ++bodiesDestroyed;
        body->Release();
    }
    void InitializeSimulatorBody(CTxPBody*) override {}
    void InitializeJoint(CTxPJoint*) override {}
    void RenderScopewellWorld() const override {}
    void UpdateWorldOrientation(CTxPJoint*) override { ++jointUpdates; }

    int running = 0;
    float elapsed = 0.0f;
    int bodiesMade = 0;
    int bodiesDestroyed = 0;
    int jointUpdates = 0;
};

// A level that notes its hooks.
class RecordingSet : public CTxBasicDominoSet
{
public:
    // The hooks replace the base versions without calling them, so no path is recalculated and no
    // model repartitioned. The list keeps the kind and order of the calls, not which object was
    // meant.
    void RepartitionDominoModel() override { hooks.push_back("repartition"); }
    void UpdateAllowStackingStatus(CTxWorldObject*) override { hooks.push_back("stacking"); }
    void UpdateViewOnlyStatus(CTxWorldObject*) override { hooks.push_back("view only"); }
    void UpdateVisibleStatus(CTxWorldObject*) override { hooks.push_back("visible"); }
    void SetRecalculateCircuitPathFlag() override { hooks.push_back("circuit flag"); }
    void RecalculateCircuitPaths() override { hooks.push_back("circuits"); }
    void SetRecalculateLaserPathFlag() override { hooks.push_back("laser flag"); }
    void RecalculateLaserPaths() override { hooks.push_back("lasers"); }
    void SetActiveWindObject(CTxWorldObject* object) override { windObject = object; }

    std::vector<std::string> hooks;
    CTxWorldObject* windObject = nullptr;
};

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Starts from the identity and puts the offsets in elements 12 to 14, so Translation(1, 2, 3)
// takes the origin to (1, 2, 3) and turns nothing.
inline void Translation(float x, float y, float z, float out[16])
{
    MatIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

inline bool Near(const float* a, const float* b, float tolerance = 1e-5f)
{
    // The test is written as "not within" so that a NaN, for which the comparison is false, counts
    // as a difference.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return false;
    return true;
}

// The engine, the installed video module, a physics module and a level using it.
class WorldTest : public ::testing::Test
{
protected:
    // gtest makes a fresh fixture for each test, so these steps run anew each time. The order
    // counts: the context is made current before the video module is built on the engine, and both
    // modules are installed before the level is made.
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        engine->SetContext(context);
        video = new RecordingVideo(engine);
        TumbleMgr_SetVideoModule(video);
        physics = new FakePhysics();
        TumbleMgr_SetPhysicsModule(physics);
        set = new RecordingSet();
    }

    // Undoes SetUp from the end. The level goes while both modules are still installed, and each
    // module is uninstalled before its release, so the installed pointer does not outlast the
    // fixture's hold on it.
    void TearDown() override
    {
        set->Release();
        TumbleMgr_SetPhysicsModule(nullptr);
        physics->Release();
        TumbleMgr_SetVideoModule(nullptr);
        video->Release();
        engine->SetContext(nullptr);
        engine->DestroyContext(context);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    // A model holding a unit box part (corners 0 and 1) of each name.
    CZelVModel* ModelWithParts(std::initializer_list<const char*> names)
    {
        void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
        for (const char* name : names)
        {
            // Four corners of a slanted square, at z 0 along the lower edge and z 1 along the
            // upper, are enough to give bounds from (0, 0, 0) to (1, 1, 1).
            std::vector<TXVtx3> v = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                     {{1, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                     {{0, 1, 1}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                     {{1, 1, 1}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
            unsigned short indices[6] = {0, 1, 2, 1, 3, 2};
            video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v.data(), 6, indices, name, nullptr);
        }
        return static_cast<CZelVModel*>(model);
    }

    // A named object in the level with its own model (one part of its name), owned.
    CTxWorldObject* PlacedObject(const char* name)
    {
        auto* object = new CTxWorldObject();
        object->SetName(name);
        // The part bears the object's own name, so the two can be matched by it. Name and model
        // are in place before SetWorld, whatever that call then asks of the object.
        object->SetModel(ModelWithParts({name}), 1);
        object->SetWorld(set);
        return object;
    }

    CZelVTestEngine* engine = nullptr;
    CZelVTestContext* context = nullptr;
    RecordingVideo* video = nullptr;
    FakePhysics* physics = nullptr;
    RecordingSet* set = nullptr;
};
