// A constraint between a child body and a parent body (or the static world),
// owning its Bullet constraint. A ball joint swaps its point constraint for a
// cone-twist one when limits are set.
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
    enum class Kind { Ball, Hinge, Slider, User };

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

    void* userData = nullptr;
    NewtonConstraintDestructor destructor = nullptr;
    btVector3 pivotInChild{0, 0, 0};  // ball joints: the pivot in the child's space

private:
    void removeConstraint();
    void addConstraint();

    World& m_world;
    Kind m_kind;
    Body& m_child;
    Body* m_parent;
    std::unique_ptr<btTypedConstraint> m_constraint;
    UserConstraint* m_user = nullptr;
    int m_collisionState = 0;
};

}  // namespace newton
