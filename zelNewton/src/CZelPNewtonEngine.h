// The physics engine over the Newton library.
//
// One native world at a time. Advance runs fixed steps of kStepSeconds and carries the time that
// does not fill a step over to the next call. Native bodies and joints whose destruction is asked
// for (DisableBody / DisableJoint with destroyNative) go at the start of the next Advance, so a
// callback running inside a step may ask for it safely.
#pragma once

#include "Newton.h"
#include "zelPhysics.h"

class CZelPNewtonEngine : public CZelPhysicsEngine
{
public:
    static constexpr float kStepSeconds = 0.0125f;

    CZelPNewtonEngine();
    // Frees the pending lists; the host has ended the world with Destroy before.
    ~CZelPNewtonEngine() override;

    void* GetInternalWorld() override { return m_pWorld; }
    void Init() override {}
    void Destroy() override { DestroyWorld(); }
    void Reset() override { DestroyWorld(); }
    void CreateWorld() override;
    void DestroyWorld() override;
    int IsRunning() override { return m_pWorld ? 1 : 0; }
    void Advance(float seconds) override;
    float GetElapsedTime() override { return m_fElapsedTime; }
    void SetElapsedTime(float seconds) override { m_fElapsedTime = seconds; }
    void GetWorldBounds(VTriple& min, VTriple& max) override;
    void SetWorldBounds(const VTriple& min, const VTriple& max) override;
    void SetContactCallback(PFNZELPCONTACT callback) override { m_pfnContact = callback; }
    void AddBodyImpulse(CZelPBody* body, const VTriple& point, const VTriple& velocityChange) override;
    CZelPBody* CreateCompoundBody(T_ZELArray<CZelPVolume*>& volumes) override;
    CZelPBody* CreateBody(CZelPVolume* volume) override;
    void DestroyBody(CZelPBody* body) override;
    void EnableBody(CZelPBody* body) override;
    void DisableBody(CZelPBody* body, int destroyNative) override;
    void DisableJoint(CZelPJoint* joint, int destroyNative) override;
    CZelPVolume* CreateBoxVolume(const float* matrix) override;
    CZelPVolume* CreateSphereVolume(const float* matrix) override;
    CZelPVolume* CreateCylinderVolume(const float* matrix) override;
    CZelPVolume* CreatePolyVolume(T_ZELArray<CZelVFace*>& faces, const float* matrix) override;
    CZelPVolume* CreateMeshVolume(const ZelPMeshFace* faces, ZELDWORD count, const float* matrix) override;
    CZelPJoint* CreateBallAndSocketJoint(CZelPBody* body0, CZelPBody* body1, const VTriple& pivot, float maxConeAngle,
                                         float maxTwistAngle, const VTriple& pin, int collide) override;
    CZelPJoint* CreateHingeJoint(CZelPBody* body0, CZelPBody* body1, const VTriple& pivot, const VTriple& axis,
                                 int collide) override;
    CZelPJoint* CreatePulleyJoint(CZelPBody* body0, const VTriple& pivot0, const VTriple& pin1, CZelPBody* body1,
                                  const VTriple& pivot1, const VTriple& pin0, float ratio) override;
    CZelPMaterial* CreateMaterial() override;
    void SetMaterialSoftness(CZelPMaterial* material, float value) override;
    void SetMaterialElasticity(CZelPMaterial* material, float value) override;
    void SetMaterialStaticFriction(CZelPMaterial* material, float value) override;
    void SetMaterialKineticFriction(CZelPMaterial* material, float value) override;

    NewtonWorld* GetWorld() const { return m_pWorld; }
    // Called by a joint being released: its queued native destruction can no longer run.
    void ForgetPendingJoint(CZelPJoint* joint) { m_aPendingJoints.EnsureNotExists(joint); }

private:
    enum class EPairValue
    {
        Softness,
        Elasticity,
        Friction
    };
    // Writes one value of the changed material's pair with every listed material, itself included.
    void WritePairs(CZelPMaterial* changed, EPairValue value);
    void DestroyPendingNatives();

    static int OnContactBegin(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1);
    static int OnContactProcess(const NewtonMaterial* material, const NewtonContact* contact);
    static void OnBodyLeaveWorld(const NewtonBody* body) {}

    NewtonWorld* m_pWorld = nullptr;
    float m_fElapsedTime = 0.0f;
    float m_fAccumulator = 0.0f;
    VTriple m_vBoundsMin = {0.0f, 0.0f, 0.0f};
    VTriple m_vBoundsMax = {0.0f, 0.0f, 0.0f};
    T_ZELArray<CZelPBody*> m_aPendingBodies;
    T_ZELArray<CZelPJoint*> m_aPendingJoints;
    PFNZELPCONTACT m_pfnContact = nullptr;
};
