/*
 * Ties a joint to its bodies, the joint solver and the dynamics world. Construction enters it in
 * the bodies' lists and the solver, and destruction takes it out again. The Bullet constraint
 * comes later through setConstraint, and adding one to the world wakes the bodies. Frames and
 * limits are only stored here, for the solver to read.
 */
#include "Joint.h"

#include <algorithm>

#include "Body.h"
#include "JointSolver.h"
#include "UserConstraint.h"
#include "World.h"

namespace newton {

Joint::Joint(World& world, Kind kind, Body& child, Body* parent)
    : m_world(world), m_kind(kind), m_child(child), m_parent(parent)
{
    m_child.joints.push_back(this);
    if (m_parent) m_parent->joints.push_back(this);
    m_world.jointSolver().add(this);
}

Joint::~Joint()
{
    m_world.jointSolver().remove(this);
    // The member is freed only after this destructor body, so the world must let go of the
    // constraint here.
    removeConstraint();
    for (Body* body : {&m_child, m_parent}) {
        if (!body) continue;
        auto& list = body->joints;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

btRigidBody& Joint::childRigid() const
{
    return m_child.rigid();
}

btRigidBody& Joint::parentRigid() const
{
    return m_parent ? m_parent->rigid() : btTypedConstraint::getFixedBody();
}

void Joint::wakeBodies()
{
    m_child.rigid().activate(true);
    m_world.dynamics().noteAwake(m_child.rigid());
    if (m_parent && m_parent->isDynamic()) {
        m_parent->rigid().activate(true);
        m_world.dynamics().noteAwake(m_parent->rigid());
    }
}

void Joint::removeConstraint()
{
    if (m_constraint) m_world.dynamics().removeConstraint(m_constraint.get());
}

void Joint::addConstraint()
{
    if (!m_constraint) return;
    m_world.dynamics().addConstraint(m_constraint.get(), m_collisionState == 0);
    wakeBodies();
}

void Joint::setConstraint(std::unique_ptr<btTypedConstraint> constraint)
{
    // The old constraint has to leave the world before the assignment frees it. A null argument
    // leaves the joint without one.
    removeConstraint();
    m_constraint = std::move(constraint);
    m_user = nullptr;
    addConstraint();
}

void Joint::setUserConstraint(std::unique_ptr<UserConstraint> constraint)
{
    UserConstraint* user = constraint.get();
    setConstraint(std::move(constraint));
    // Set last, because setConstraint clears it.
    m_user = user;
}

void Joint::setCollisionState(int state)
{
    int normalised = state ? 1 : 0;
    if (normalised == m_collisionState) return;
    // The world takes the collision flag only when a constraint is added, hence out and back in.
    removeConstraint();
    m_collisionState = normalised;
    addConstraint();
}

void Joint::setFrames(const btTransform& inChild, const btTransform& inParent)
{
    m_frameInChild = inChild;
    m_frameInParent = inParent;
}

void Joint::setLimits(btScalar cone, btScalar twist)
{
    m_cone = cone;
    m_twist = twist;
    wakeBodies();
}

void Joint::localFrames(const btVector3& pivot, const btVector3& direction, int axisIndex, btTransform& inChild,
                        btTransform& inParent) const
{
    btVector3 x = direction.normalized();
    btVector3 y, z;
    btPlaneSpace1(x, y, z);
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    // Columns (y, z, x) keep the frame right-handed with the direction as z.
    if (axisIndex == 2) basis.setValue(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z());
    // Each local frame times its body's transform gives this one: unrotated, a child at x = 3 and
    // a pivot at x = 5 give a local origin of x = 2.
    btTransform frame(basis, pivot);
    inChild = m_child.rigid().getWorldTransform().inverse() * frame;
    inParent = m_parent ? m_parent->rigid().getWorldTransform().inverse() * frame : frame;
}

}  // namespace newton
