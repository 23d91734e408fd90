// The surface coefficients of a group of bodies.
//
// The setters of the material only store a value: the engine's material operations
// (CZelPhysicsEngine::SetMaterial...) are the ones that also rewrite the solver's per-pair
// settings, so callers change a live material through the engine.
#pragma once

#include "zelObject.h"
#include "zelTypes.h"

class ZEL_API CZelPMaterial : public CZelObject
{
public:
    CZelPMaterial();
    ~CZelPMaterial() override;

    CZelPMaterial(const CZelPMaterial&) = delete;
    // Copies elasticity, kinetic friction and static friction, in that order, through the virtual
    // getters and setters; softness and the group id stay as they were.
    CZelPMaterial& operator=(const CZelPMaterial& source);

    // The solver's material group of the bodies that use this material.
    virtual int GetGroupID() = 0;
    virtual float GetElasticity() = 0;
    virtual void SetElasticity(float value) = 0;
    virtual float GetSoftness() = 0;
    virtual void SetSoftness(float value) = 0;
    virtual float GetStaticFriction() = 0;
    virtual void SetStaticFriction(float value) = 0;
    virtual float GetKineticFriction() = 0;
    virtual void SetKineticFriction(float value) = 0;
};
