// A material of the Newton driver: one native material group and its four coefficients.
//
// The setters only store; the engine rewrites the solver's pair settings (CZelPNewtonEngine).
#pragma once

#include "Newton.h"
#include "zelPMaterial.h"

class CZelPNewtonMaterial : public CZelPMaterial
{
public:
    // Takes a fresh group id from the world.
    explicit CZelPNewtonMaterial(const NewtonWorld* world);

    int GetGroupID() override { return m_nGroupID; }
    float GetElasticity() override { return m_fElasticity; }
    void SetElasticity(float value) override { m_fElasticity = value; }
    float GetSoftness() override { return m_fSoftness; }
    void SetSoftness(float value) override { m_fSoftness = value; }
    float GetStaticFriction() override { return m_fStaticFriction; }
    void SetStaticFriction(float value) override { m_fStaticFriction = value; }
    float GetKineticFriction() override { return m_fKineticFriction; }
    void SetKineticFriction(float value) override { m_fKineticFriction = value; }

private:
    const NewtonWorld* m_pWorld;
    int m_nGroupID;
    float m_fElasticity = 0.5f;
    float m_fSoftness = 0.025f;
    float m_fStaticFriction = 0.4f;
    float m_fKineticFriction = 0.2f;
};
