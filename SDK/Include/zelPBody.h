// A rigid body of the physics engine.
//
// Matrices are 16 floats in four rows: the local x, y and z axis rows (fourth element 0) and the
// position row (fourth element 1); points transform as row vectors. A body made by the engine
// belongs to its caller, which gives it back with CZelPhysicsEngine::DestroyBody before the world
// it was made in is destroyed. A body whose native body was never made, or was taken by a
// deferred destruction, is an empty shell: its operations do nothing and its getters give zeros.
#pragma once

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"

class CZelPBody;
class CZelPMaterial;
class CZelPVolume;

// Called on every simulation step of an awake body; the place to apply gravity and other forces
// with SetForce and SetTorque.
typedef void (*PFNZELPFORCEANDTORQUE)(CZelPBody* body);
// Called after a step that moved the body, with its new matrix.
typedef void (*PFNZELPTRANSFORM)(CZelPBody* body, const float* matrix);

class ZEL_API CZelPBody : public CZelObject
{
public:
    // The interface keeps nothing of the volumes: a driver's body builds its native body from them
    // in its own construction.
    explicit CZelPBody(CZelPVolume* volume);
    explicit CZelPBody(T_ZELArray<CZelPVolume*>& volumes);
    ~CZelPBody() override;

    CZelPBody(const CZelPBody&) = delete;
    CZelPBody& operator=(const CZelPBody&) = delete;

    // Puts the body into the material's group.
    virtual void SetMaterial(CZelPMaterial* material) = 0;
    virtual void SetMatrix(const float* matrix) = 0;
    // The current placement; 16 zeros without a native body.
    virtual void GetMatrix(float* matrix) = 0;
    // Mass 0 makes the body static. The moments are about the body's local axes.
    virtual void SetMassMatrix(float mass, float Ixx, float Iyy, float Izz) = 0;
    virtual void SetUserData(void* userData) = 0;
    virtual void* GetUserData() = 0;
    virtual void SetForceAndTorqueCallback(PFNZELPFORCEANDTORQUE callback) = 0;
    virtual void SetTransformCallback(PFNZELPTRANSFORM callback) = 0;
    // Changes the velocity of the body's material point at the world point by the given vector.
    // Velocity first: CZelPhysicsEngine::AddBodyImpulse takes the point first.
    virtual void AddImpulse(const VTriple& velocityChange, const VTriple& point) = 0;
    // Force and torque of the current step; meant for the force-and-torque callback.
    virtual void SetForce(const VTriple& force) = 0;
    virtual void GetVelocity(VTriple& velocity) = 0;
    virtual void SetVelocity(const VTriple& velocity) = 0;
    virtual void SetTorque(const VTriple& torque) = 0;
    virtual void GetOmega(VTriple& omega) = 0;
    virtual void SetOmega(const VTriple& omega) = 0;
    // Puts the body to sleep and marks it frozen; the mark lasts until Unfreeze or until the
    // simulation moves the body again.
    virtual void Freeze() = 0;
    virtual void Unfreeze() = 0;
    virtual int IsFrozen() = 0;
    // 0 while the engine holds the body out of the simulation.
    virtual int IsEnabled() = 0;
};
