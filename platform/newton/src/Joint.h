// A constraint between a child body and a parent body (or the static world),
// owning its Bullet constraint. Ball, hinge and slider joints also keep their
// frame in both bodies, from which the world's JointSolver holds them exactly
// in every step; a ball joint's cone and twist limits live there only.
#pragma once

#include <memory>

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include "Newton.h"

namespace newton {

class World;
class Body;
class UserConstraint;

class Joint {
public:
    enum class Kind {
        Ball,
        Hinge,
        Slider,
        User
    };

    Joint(World& world, Kind kind, Body& child, Body* parent);
    ~Joint();
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    Kind kind() const { return m_kind; }
    World& world() const { return m_world; }
    Body& child() const { return m_child; }
    Body* parent() const { return m_parent; }
    btRigidBody& childRigid() const;
    btRigidBody& parentRigid() const;  // Bullet's fixed body without a parent

    // Takes the constraint into the world in place of the current one.
    void setConstraint(std::unique_ptr<btTypedConstraint> constraint);
    UserConstraint* userConstraint() const { return m_user; }
    void setUserConstraint(std::unique_ptr<UserConstraint> constraint);

    void setCollisionState(int state);
    int collisionState() const { return m_collisionState; }

    // A frame at a world pivot whose axis number axisIndex (0 x, 2 z) is the given
    // direction, expressed in the child's and the parent's local space.
    void localFrames(const btVector3& pivot, const btVector3& direction, int axisIndex, btTransform& inChild,
                     btTransform& inParent) const;

    // The joint's frame in the child's space and in the parent's (the world's
    // without a parent): origin at the pivot, x along the pin (a hinge's axis,
    // a slider's direction, the centre of a ball's cone).
    void setFrames(const btTransform& inChild, const btTransform& inParent);
    const btTransform& frameInChild() const { return m_frameInChild; }
    const btTransform& frameInParent() const { return m_frameInParent; }

    // Ball joints: the largest swing of the pin and twist about it (radians);
    // 0 holds that motion still. Without limits both are negative.
    void setLimits(btScalar cone, btScalar twist);
    bool limited() const { return m_cone >= 0; }
    btScalar coneLimit() const { return m_cone; }
    btScalar twistLimit() const { return m_twist; }

    void* userData = nullptr;
    NewtonConstraintDestructor destructor = nullptr;

private:
    void removeConstraint();
    void addConstraint();
    void wakeBodies();

    World& m_world;
    Kind m_kind;
    Body& m_child;
    Body* m_parent;
    std::unique_ptr<btTypedConstraint> m_constraint;
    UserConstraint* m_user = nullptr;
    int m_collisionState = 0;
    btTransform m_frameInChild = btTransform::getIdentity();
    btTransform m_frameInParent = btTransform::getIdentity();
    btScalar m_cone = -1;
    btScalar m_twist = -1;
};

}  // namespace newton
