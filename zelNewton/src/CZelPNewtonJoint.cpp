#include "CZelPNewtonJoint.h"

#include "CZelPNewtonBody.h"
#include "CZelPNewtonEngine.h"

CZelPNewtonJoint::CZelPNewtonJoint(CZelPNewtonEngine* engine) : m_pEngine(engine), m_pWorld(engine->GetWorld()) {}

CZelPNewtonJoint::~CZelPNewtonJoint()
{
    m_pEngine->ForgetPendingJoint(this);
}

void CZelPNewtonJoint::Watch(const NewtonJoint** slot)
{
    if (!*slot)
        return;
    NewtonJointSetUserData(*slot, slot);
    NewtonJointSetDestructor(*slot, &CZelPNewtonJoint::OnNativeDestroyed);
}

void CZelPNewtonJoint::DestroyWatched(const NewtonJoint** slot)
{
    const NewtonJoint* joint = *slot;
    if (!joint)
        return;
    // The destructor callback clears the slot (for the pulley's constraint, the constraint object
    // does); clearing here as well covers joints that carry no watch.
    NewtonDestroyJoint(m_pWorld, joint);
    *slot = nullptr;
}

const NewtonBody* CZelPNewtonJoint::NativeOf(CZelPBody* body)
{
    return body ? static_cast<CZelPNewtonBody*>(body)->GetNativeBody() : nullptr;
}

void CZelPNewtonJoint::OnNativeDestroyed(const NewtonJoint* joint)
{
    auto** slot = static_cast<const NewtonJoint**>(NewtonJointGetUserData(joint));
    NewtonJointSetDestructor(joint, nullptr);
    NewtonJointSetUserData(joint, nullptr);
    if (slot && *slot == joint)
        *slot = nullptr;
}
