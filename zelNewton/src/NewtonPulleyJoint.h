// The pulley constraint: one user-joint row that keeps the speeds of two bodies along their own
// pins equal and opposite (with ratio 1), like two weights on one rope over a wheel.
//
// It constrains nothing else: each body is kept on its pin by a slider of its own.
#pragma once

#include "NewtonCustomJoint.h"

class NewtonPulleyJoint : public NewtonCustomJoint
{
public:
    // The pins are world directions at the time of the call. bodyB may be null (the world).
    // *ownerSlot holds the user joint for the owner; it is cleared when Newton destroys the joint
    // (which deletes this object), so the owner never keeps a stale handle.
    NewtonPulleyJoint(dFloat ratio, const dFloat* pinA, const dFloat* pinB, const NewtonBody* bodyA,
                      const NewtonBody* bodyB, const NewtonJoint** ownerSlot);
    ~NewtonPulleyJoint() override;

protected:
    void SubmitConstraint() override;

private:
    dFloat m_localFrameA[16];
    dFloat m_localFrameB[16];
    dFloat m_ratio;
    const NewtonJoint** m_ownerSlot;
};
