// A ball-and-socket joint with an optional cone and twist limit.
#pragma once

#include "CZelPNewtonJoint.h"

class CZelPNewtonBallAndSocketJoint : public CZelPNewtonJoint
{
public:
    // Angles in radians; limits are set only when one of them is above 0. The bodies are not
    // referenced.
    CZelPNewtonBallAndSocketJoint(CZelPNewtonEngine* engine, CZelPBody* body0, CZelPBody* body1, const VTriple& pivot,
                                  float maxConeAngle, float maxTwistAngle, const VTriple& pin, int collide);
    ~CZelPNewtonBallAndSocketJoint() override;

    virtual VTriple GetPivot() { return m_vPivot; }
    // Stored only: the native joint keeps its pivot.
    virtual void SetPivot(const VTriple& pivot) { m_vPivot = pivot; }
    virtual float GetMaxConeAngle() { return m_fMaxConeAngle; }
    // The setters reapply both stored angles about the pin the joint was made with.
    virtual void SetMaxConeAngle(float angle);
    virtual float GetMaxTwistAngle() { return m_fMaxTwistAngle; }
    virtual void SetMaxTwistAngle(float angle);

private:
    void ApplyLimits();

    CZelPBody* m_pBody0;
    CZelPBody* m_pBody1;
    VTriple m_vPivot;
    float m_fMaxConeAngle;
    float m_fMaxTwistAngle;
    VTriple m_vPin;
};
