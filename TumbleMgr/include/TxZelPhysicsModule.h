// The core's physics bridge over the physics engine (CZelPhysicsEngine): the simulator that a
// level runs through (Begin, Advance, End), and the bodies it gives world objects.
//
// Begin makes the engine's world, installs the contact callback, makes one engine material per
// distinct (elasticity, static friction, kinetic friction), gives every domino, interactive and
// immobile object of the level an engine body and sets the world bounds to the union of their
// bounds. Each step the engine asks every moving body for its force (gravity) and tells it when it
// moved (the world object follows); each contact goes to both world objects, which may refuse it,
// and may sound. End destroys the bodies and the world. Everything runs on the simulating thread
// (the game's main loop, or the editor's play thread under its play lock); nothing here locks.
#pragma once

#include "TxPhysicsModule.h"
#include "zelArray.h"
#include "zelMathTypes.h"

class CZelPBody;
class CZelPhysicsEngine;
class CZelPJoint;
class CZelPMaterial;
class CZelPVolume;
class CTxZelBody;

class TX_API CTxZelPhysicsModule : public CTxPhysicsModule
{
public:
    // The engine is not owned.
    explicit CTxZelPhysicsModule(CZelPhysicsEngine* engine);
    // Ends a simulation still running first, so no body outlives the world.
    ~CTxZelPhysicsModule() override;

    CZelPhysicsEngine* GetEngine() const { return m_pEngine; }
    static float GetDefaultElasticity() { return 0.5f; }
    static float GetDefaultStaticFriction() { return 0.4f; }
    static float GetDefaultKineticFriction() { return 0.2f; }
    void Copy(CTxPBody*, const CTxPBody*) {}

    // The engine material whose three values equal the object's exactly, made when none does.
    CZelPMaterial* GetMaterial(CTxWorldObject* object);
    // The level being simulated, or null.
    CTxBasicDominoSet* GetLevel() const { return m_pLevel; }
    // 1 with the union of the initialised bodies' bounds, 0 while there is none.
    int GetWorldBounds(VTriple& minimum, VTriple& maximum) const;

    void AddJoint(CTxPHingeJoint* joint) override;
    void AddJoint(CTxPBallAndSocketJoint* joint) override;
    void DisableJoint(CTxPJoint* joint, int destroy) override;
    void Begin(CTxBasicDominoSet* level) override;
    // Only a standing domino: 70 x direction at its centre raised 1.67, then topple state 1.
    void ToppleDomino(CTxDomino* domino, const VTriple& direction) override;
    void End() override;
    int IsRunning() override;
    // Steps the engine while a level is simulated; nothing while idle.
    void Advance(float seconds) override;
    float GetElapsedTime() const override;
    void SetElapsedTime(float seconds) override;
    void GeneratePhysicsVolumes(CTxWorldObject*, unsigned int, T_ZELArray<CTxVolume*>&) const override {}
    CTxPBody* CreateSimulatorBody() override;
    void DestroySimulatorBody(CTxPBody* body) override;
    void InitializeSimulatorBody(CTxPBody* body) override;
    void InitializeJoint(CTxPJoint* joint) override;
    void RenderScopewellWorld() const override {}
    void UpdateWorldOrientation(CTxPJoint* joint) override;

    // The engine's contact callback: both objects asked, the impact sound, 1 keeps the contact.
    static int OnContact(CZelPBody* body0, CZelPBody* body1, const VTriple* position, const VTriple* normal,
                         float normalSpeed);
    // The built-in sound of two collision-sound kinds (their bits ORed), or "" for none.
    static const char* GetCollisionSoundName(int kinds);

protected:
    void ResetWorldBounds() { m_bBoundsValid = 0; }
    void ExpandWorldBounds(CTxWorldObject* object);
    void InitializeMaterials(CTxBasicDominoSet* level) { BuildMaterialList(level); }
    void BuildMaterialList(CTxBasicDominoSet* level);
    void InitializeSimulatorBodies(CTxBasicDominoSet* level);
    void InitializeRopes(CTxBasicDominoSet* level);
    void InitializeJoints(CTxBasicDominoSet* level);

private:
    CZelPhysicsEngine* m_pEngine; // not owned
    CTxBasicDominoSet* m_pLevel = nullptr;
    int m_bBoundsValid = 0;
    VTriple m_BoundsMin{};
    VTriple m_BoundsMax{};
    T_ZELArray<CZelPJoint*> m_Joints; // one reference each
};

// The kind word at the start of an engine body's user data; only bodies of this kind lead to a
// world object.
constexpr int TX_BODY_USER_DATA_WORLD_OBJECT = 0;
struct TxZelBodyUserData
{
    int kind;
    CTxZelBody* body;
};

// One world object's engine body.
class TX_API CTxZelBody : public CTxPBody
{
public:
    CTxZelBody();
    ~CTxZelBody() override;

    CTxWorldObject* GetWorldObject() const { return m_pObject; }
    CZelPBody* GetInternalBodyZel() const { return m_pBody; }
    void SetInternalBodyZel(CZelPBody* body) { m_pBody = body; }
    void SetSimulator(CTxZelPhysicsModule* simulator) { m_pSimulator = simulator; }
    CTxZelPhysicsModule* GetSimulator() const { return m_pSimulator; }
    int IsPendingDeactivate() const { return 0; }
    // (100 x mass) x (100 x gravity acceleration); zero without a world object.
    VTriple GetGravityForce();
    VTriple GetTensionForce() const { return m_Tension; }

    void ApplyImpulse(const VTriple& point, const VTriple& impulse) override;
    void SetBodyTransform(const float*) override {}
    void SetGeometryTransform(const float*) override {}
    void AddVolume(CTxPolyVolume* volume) override;
    void AddVolume(CTxCylinderVolume* volume) override;
    void AddVolume(CTxSphereVolume* volume) override;
    void AddVolume(CTxBoxVolume* volume) override;
    void GetSimulator(CTxPhysicsModule*& out) const override { out = m_pSimulator; }
    void SetWorldObject(CTxWorldObject* object) override { m_pObject = object; }
    void Initialize() override;
    void Destroy() override;
    void SyncWorldObject() override;
    void Transform(float matrix[16]) override;
    float* GetMatrix() const override { return const_cast<float*>(m_Matrix); }
    void SetMatrix(float matrix[16]) override;
    void OnSimulationBegin() override;
    void OnSimulationEnd() override {}
    void Reset() override;
    void Enable() override;
    void Disable(int destroy) override;
    void GetVelocity(VTriple& out) override;
    void SetVelocity(const VTriple& velocity) override;
    void GetOmega(VTriple& out) override;
    void SetOmega(const VTriple& omega) override;
    void Freeze() override;
    void Unfreeze() override;
    int IsFrozen() override;
    int IsEnabled() override;
    // out = volumeMatrix x (the scale of objectMatrix).
    virtual void CalculateHullMatrix(const float volumeMatrix[16], const float objectMatrix[16], float out[16]);

protected:
    void InitializeWorldObject();
    void InitializeDominoBody();
    void InitializeInteractiveBody(T_ZELArray<CZelPVolume*>& volumes);
    void InitializeImmobileBody(T_ZELArray<CZelPVolume*>& volumes);

private:
    CZelPhysicsEngine* Engine() const;
    void AttachCallbacks();
    void AddHull(CTxVolume* volume, int kind);
    // Where a moving body's mass lies in its object's own frame: the middle of its volumes.
    VTriple VolumeCentre() const;

    CTxWorldObject* m_pObject = nullptr;         // not owned
    CTxZelPhysicsModule* m_pSimulator = nullptr; // not owned
    CZelPBody* m_pBody = nullptr;                // one reference
    TxZelBodyUserData* m_pUserData = nullptr;    // owned
    // The engine body's frame: the object's matrix unscaled, its origin moved to m_Centre (the
    // middle of a moving body's volumes, where its mass turns about; 0 for other bodies).
    float m_Matrix[16];
    float m_StartMatrix[16];
    VTriple m_Centre{};
    VTriple m_Tension{};
    T_ZELArray<CZelPVolume*> m_Volumes; // collected for the next body, one reference each
    bool m_bRefused = false;            // a volume of the body being made could not be used
};
