/*
 * Creates a native Newton ball joint between two bodies and keeps the cone and twist angles, so
 * that either one can be changed later. Both setters store their angle and go through ApplyLimits,
 * which sends the pair together.
 */
#include "CZelPNewtonBallAndSocketJoint.h"

CZelPNewtonBallAndSocketJoint::CZelPNewtonBallAndSocketJoint(CZelPNewtonEngine* engine, CZelPBody* body0,
                                                             CZelPBody* body1, const VTriple& pivot, float maxConeAngle,
                                                             float maxTwistAngle, const VTriple& pin, int collide)
    : CZelPNewtonJoint(engine), m_pBody0(body0), m_pBody1(body1), m_vPivot(pivot), m_fMaxConeAngle(maxConeAngle),
      m_fMaxTwistAngle(maxTwistAngle), m_vPin(pin)
{
    m_pJoint = NewtonConstraintCreateBall(m_pWorld, &pivot.x, NativeOf(body0), NativeOf(body1));
    if (!m_pJoint)
        return;
    Watch(&m_pJoint);
    // With both angles at 0 no limit call is made here; a cone of 0.5 with a twist of 0 sends both
    // values.
    if (maxConeAngle > 0.0f || maxTwistAngle > 0.0f)
        ApplyLimits();
    NewtonJointSetCollisionState(m_pJoint, collide ? 1 : 0);
}

CZelPNewtonBallAndSocketJoint::~CZelPNewtonBallAndSocketJoint()
{
    DestroyWatched(&m_pJoint);
}

void CZelPNewtonBallAndSocketJoint::SetMaxConeAngle(float angle)
{
    m_fMaxConeAngle = angle;
    ApplyLimits();
}

void CZelPNewtonBallAndSocketJoint::SetMaxTwistAngle(float angle)
{
    m_fMaxTwistAngle = angle;
    ApplyLimits();
}

// Does not repeat the constructor's above-0 test, so an angle of 0 from a setter reaches Newton
// too.
void CZelPNewtonBallAndSocketJoint::ApplyLimits()
{
    if (m_pJoint)
        NewtonBallSetConeLimits(m_pJoint, &m_vPin.x, m_fMaxConeAngle, m_fMaxTwistAngle);
}
