/*
 * Creates a native Newton hinge and can rebuild it after body 0 has been moved. The pivot, the
 * axis and the matrix of body 0 at creation are kept unchanged, so each rebuild measures the whole
 * motion since creation and errors do not add up.
 */
#include "CZelPNewtonHingeJoint.h"

#include "ZelNewtonMatrix.h"

CZelPNewtonHingeJoint::CZelPNewtonHingeJoint(CZelPNewtonEngine* engine, CZelPBody* body0, CZelPBody* body1,
                                             const VTriple& pivot, const VTriple& axis, int collide)
    : CZelPNewtonJoint(engine), m_pBody0(body0), m_pBody1(body1), m_vPivot(pivot), m_vAxis(axis), m_nCollide(collide)
{
    m_pJoint = NewtonConstraintCreateHinge(m_pWorld, &pivot.x, &axis.x, NativeOf(body0), NativeOf(body1));
    if (body0)
        body0->GetMatrix(m_afCreationMatrix);
    else
        ZelNewtonMatrix::Identity(m_afCreationMatrix);
    if (!m_pJoint)
        return;
    Watch(&m_pJoint);
    NewtonJointSetCollisionState(m_pJoint, m_nCollide ? 1 : 0);
}

CZelPNewtonHingeJoint::~CZelPNewtonHingeJoint()
{
    DestroyWatched(&m_pJoint);
}

void CZelPNewtonHingeJoint::UpdateWorldOrientation()
{
    if (!m_pBody0 || !m_pJoint)
        return;

    // D carries points from where body 0 stood at creation to where it stands now; directions
    // follow through the inverse transpose of D without its translation.
    float current[16];
    m_pBody0->GetMatrix(current);
    float inverseCreation[16];
    // If either matrix cannot be inverted, the existing joint stays as it is.
    if (!ZelNewtonMatrix::Inverse(m_afCreationMatrix, inverseCreation))
        return;
    float motion[16];
    ZelNewtonMatrix::Multiply(inverseCreation, current, motion);
    float inverseMotion[16];
    if (!ZelNewtonMatrix::Inverse(motion, inverseMotion))
        return;
    float normalMatrix[16];
    ZelNewtonMatrix::Transpose(inverseMotion, normalMatrix);
    // Clears the translation that the transpose moved into the last column, so an axis is turned
    // but not shifted. If body 0 moved by (5, 0, 0), a pivot at (1, 0, 0) goes to (6, 0, 0) and
    // the axis stays the same.
    normalMatrix[3] = normalMatrix[7] = normalMatrix[11] = 0.0f;
    normalMatrix[12] = normalMatrix[13] = normalMatrix[14] = 0.0f;

    const VTriple pivot = ZelNewtonMatrix::TransformPoint(m_vPivot, motion);
    const VTriple axis = ZelNewtonMatrix::TransformPoint(m_vAxis, normalMatrix);

    // The old hinge goes first, so the two bodies are not held by both at once.
    DestroyWatched(&m_pJoint);
    m_pJoint = NewtonConstraintCreateHinge(m_pWorld, &pivot.x, &axis.x, NativeOf(m_pBody0), NativeOf(m_pBody1));
    if (m_pJoint)
    {
        Watch(&m_pJoint);
        NewtonJointSetCollisionState(m_pJoint, m_nCollide ? 1 : 0);
    }

    m_pBody0->Freeze();
    if (m_pBody1)
        m_pBody1->Freeze();
}
