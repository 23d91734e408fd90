/*
 * Couples two bodies through one solver row: the constructor stores each pin in its body's local
 * frame, and SubmitConstraint turns the pins back to world space, measures the speeds along them
 * and asks for the acceleration that cancels their sum.
 */
#include "NewtonPulleyJoint.h"

NewtonPulleyJoint::NewtonPulleyJoint(dFloat ratio, const dFloat* pinA, const dFloat* pinB, const NewtonBody* bodyA,
                                     const NewtonBody* bodyB, const NewtonJoint** ownerSlot)
    : NewtonCustomJoint(1, bodyA, bodyB), m_ratio(ratio), m_ownerSlot(ownerSlot)
{
    dFloat frame[16];
    FrameFromDirection(pinA, nullptr, frame);
    LocalFrame(frame, bodyA, m_localFrameA);
    FrameFromDirection(pinB, nullptr, frame);
    LocalFrame(frame, bodyB, m_localFrameB);
    if (m_ownerSlot)
        *m_ownerSlot = GetJoint();
}

NewtonPulleyJoint::~NewtonPulleyJoint()
{
    // The slot is written here, so the memory it points to must outlive this object.
    if (m_ownerSlot)
        *m_ownerSlot = nullptr;
}

void NewtonPulleyJoint::SubmitConstraint()
{
    dFloat frameA[16], frameB[16];
    GlobalFrame(m_localFrameA, m_body0, frameA);
    GlobalFrame(m_localFrameB, m_body1, frameB);
    const dFloat* fA = frameA;
    const dFloat* fB = frameB;

    dFloat vA[3] = {0, 0, 0};
    dFloat vB[3] = {0, 0, 0};
    NewtonBodyGetVelocity(m_body0, vA);
    if (m_body1)
        NewtonBodyGetVelocity(m_body1, vB);

    const dFloat speed =
        vA[0] * fA[0] + vA[1] * fA[1] + vA[2] * fA[2] + m_ratio * (vB[0] * fB[0] + vB[1] * fB[1] + vB[2] * fB[2]);
    const dFloat dt = NewtonGetTimeStep(m_world);
    // With ratio 1, pin speeds 3 and -1 sum to 2; at a step of 0.02 the row asks for -100, which
    // removes that sum within one step.
    const dFloat acceleration = dt > 0 ? -speed / dt : 0;

    const dFloat jacobianA[6] = {fA[0], fA[1], fA[2], 0, 0, 0};
    const dFloat jacobianB[6] = {fB[0], fB[1], fB[2], 0, 0, 0};
    NewtonUserJointAddGeneralRow(m_joint, jacobianA, jacobianB);
    NewtonUserJointSetRowAcceleration(m_joint, acceleration);
}
