// The base of the Newton driver's joints: the world and the native joint.
//
// A native joint also goes when Newton destroys one of its bodies (the engine's deferred body
// destruction does that). Every native joint a driver joint holds is therefore watched: Newton's
// destructor callback clears the handle, so the joint never destroys or uses a joint that is gone.
#pragma once

#include "Newton.h"
#include "zelPhysics.h"

class CZelPNewtonEngine;

class CZelPNewtonJoint : public CZelPJoint
{
public:
    // Made in the engine's current world.
    explicit CZelPNewtonJoint(CZelPNewtonEngine* engine);
    // Takes the joint off the engine's pending destructions, which must not reach a released joint.
    ~CZelPNewtonJoint() override;

    void UpdateWorldOrientation() override {}

    // The native joint, null when none was made or it was destroyed.
    const NewtonJoint* GetInternalJoint() const { return m_pJoint; }
    // The engine's deferred destruction: destroys the native joint now.
    void DestroyInternalJoint() { DestroyWatched(&m_pJoint); }

protected:
    // Makes *slot forget the joint it holds when Newton destroys that joint.
    static void Watch(const NewtonJoint** slot);
    // Destroys the joint *slot holds, if any, and clears the slot.
    void DestroyWatched(const NewtonJoint** slot);
    // The native bodies of driver bodies; null for a null body.
    static const NewtonBody* NativeOf(CZelPBody* body);

    CZelPNewtonEngine* m_pEngine;
    const NewtonWorld* m_pWorld;
    const NewtonJoint* m_pJoint = nullptr;

private:
    static void OnNativeDestroyed(const NewtonJoint* joint);
};
