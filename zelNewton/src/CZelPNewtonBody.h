// A rigid body of the Newton driver: one native body, the owner's callbacks, and the placement
// kept while the engine holds the body out of the simulation.
//
// Disabling parks the native body asleep far outside the level (beyond the engine's world bounds)
// and remembers where it was; a matrix set while disabled only replaces that memory; enabling puts
// the native body back there, still asleep. Without a native body every operation does nothing.
#pragma once

#include "Newton.h"
#include "zelPhysics.h"

class CZelPNewtonEngine;

class CZelPNewtonBody : public CZelPBody
{
public:
    CZelPNewtonBody(CZelPNewtonEngine* engine, CZelPVolume* volume);
    CZelPNewtonBody(CZelPNewtonEngine* engine, T_ZELArray<CZelPVolume*>& volumes);
    // Destroys the native body when it still exists.
    ~CZelPNewtonBody() override;

    void SetMaterial(CZelPMaterial* material) override;
    void SetMatrix(const float* matrix) override;
    void GetMatrix(float* matrix) override;
    void SetMassMatrix(float mass, float Ixx, float Iyy, float Izz) override;
    void SetUserData(void* userData) override { m_pUserData = userData; }
    void* GetUserData() override { return m_pUserData; }
    void SetForceAndTorqueCallback(PFNZELPFORCEANDTORQUE callback) override { m_pfnForceAndTorque = callback; }
    void SetTransformCallback(PFNZELPTRANSFORM callback) override { m_pfnTransform = callback; }
    void AddImpulse(const VTriple& velocityChange, const VTriple& point) override;
    void SetForce(const VTriple& force) override;
    void GetVelocity(VTriple& velocity) override;
    void SetVelocity(const VTriple& velocity) override;
    void SetTorque(const VTriple& torque) override;
    void GetOmega(VTriple& omega) override;
    void SetOmega(const VTriple& omega) override;
    void Freeze() override;
    void Unfreeze() override;
    int IsFrozen() override { return m_pBody ? m_nFrozen : 0; }
    int IsEnabled() override { return m_pBody ? m_nEnabled : 0; }

    NewtonBody* GetNativeBody() const { return m_pBody; }
    // The engine destroyed the native body; the object stays an empty shell.
    void ForgetNativeBody() { m_pBody = nullptr; }
    // The engine's EnableBody and DisableBody.
    void Enable();
    void Disable();

private:
    // Callbacks and user data of a freshly made native body.
    void Attach(NewtonBody* body);

    static void OnForceAndTorque(const NewtonBody* body);
    static void OnTransform(const NewtonBody* body, const dFloat* matrix);

    NewtonWorld* m_pWorld;
    CZelPNewtonEngine* m_pEngine;
    NewtonBody* m_pBody = nullptr;
    void* m_pUserData = nullptr;
    int m_nEnabled = 1;
    int m_nFrozen = 0;
    float m_afPendingMatrix[16];
    PFNZELPFORCEANDTORQUE m_pfnForceAndTorque = nullptr;
    PFNZELPTRANSFORM m_pfnTransform = nullptr;
};
