// Base class for joints written in C++ over the user-joint interface of Newton.h.
//
// The object owns one user joint with a fixed number of rows and is that joint's
// user data. Destroying the object destroys the joint; when the world destroys the
// joint first (NewtonDestroyJoint, or with one of its bodies), the joint's
// destructor callback deletes the object. SubmitConstraint runs on every step.
#ifndef NEWTON_CUSTOM_JOINT_H
#define NEWTON_CUSTOM_JOINT_H

#include "Newton.h"

class NewtonCustomJoint {
public:
    // body1 may be null (the static world). GetJoint() is null when the world
    // refused the joint.
    NewtonCustomJoint(int maxDOF, const NewtonBody* body0, const NewtonBody* body1);
    virtual ~NewtonCustomJoint();
    NewtonCustomJoint(const NewtonCustomJoint&) = delete;
    NewtonCustomJoint& operator=(const NewtonCustomJoint&) = delete;

    const NewtonJoint* GetJoint() const { return m_joint; }
    const NewtonBody* GetBody0() const { return m_body0; }
    const NewtonBody* GetBody1() const { return m_body1; }
    const NewtonWorld* GetWorld() const { return m_world; }

    // A frame: 16 floats in rows whose first row (the front axis) is dir
    // normalised, the other two axis rows completing a right-handed basis, and
    // whose position row is origin.
    static void FrameFromDirection(const dFloat* dir, const dFloat* origin, dFloat* frame);
    // local = global * inverse(body matrix); the global frame itself without a body.
    static void LocalFrame(const dFloat* globalFrame, const NewtonBody* body, dFloat* localFrame);
    // global = local * body matrix; the local frame itself without a body.
    static void GlobalFrame(const dFloat* localFrame, const NewtonBody* body, dFloat* globalFrame);

protected:
    virtual void SubmitConstraint() = 0;

    const NewtonWorld* m_world = nullptr;
    const NewtonBody* m_body0 = nullptr;
    const NewtonBody* m_body1 = nullptr;
    const NewtonJoint* m_joint = nullptr;

private:
    static void Submit(const NewtonJoint* joint);
    static void Destructor(const NewtonJoint* joint);
};

#endif  // NEWTON_CUSTOM_JOINT_H
