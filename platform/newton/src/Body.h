// A rigid body: one Bullet rigid body with the callbacks and per-step force of
// the interface. Static (mass 0) until a mass is set.
#pragma once

#include <memory>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "BodyShape.h"
#include "Newton.h"

namespace newton {

class World;
class Collision;
class Joint;

class Body {
public:
    Body(World& world, Collision& collision, std::unique_ptr<BodyShape> shape);
    ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    static Body* of(const btCollisionObject* object) { return static_cast<Body*>(object->getUserPointer()); }

    World& world() const { return m_world; }
    btRigidBody& rigid() { return *m_rigid; }
    const btRigidBody& rigid() const { return *m_rigid; }
    bool isDynamic() const { return m_mass > 0; }

    void setMatrix(const float* matrix);
    void setMassMatrix(float mass, const btVector3& inertia);
    float mass() const { return m_mass; }
    const btVector3& inertia() const { return m_inertia; }

    void freeze();
    void unfreeze();
    bool isSleeping() const { return m_rigid->getActivationState() == ISLAND_SLEEPING; }

    // Velocity change dv at a world point, through the effective mass along dv.
    void addVelocityChangeAt(const btVector3& dv, const btVector3& point);

    // The force and torque callback's accumulators, handed to Bullet before the step.
    btVector3 force{0, 0, 0};
    btVector3 torque{0, 0, 0};

    void* userData = nullptr;
    NewtonApplyForceAndTorque forceCallback = nullptr;
    NewtonSetTransform transformCallback = nullptr;
    int materialGroup = 0;
    bool dying = false;  // destroyed inside a step; goes when the step ends
    bool outsideWorld = false;
    btTransform reported;  // the placement last reported or set, to detect motion

    std::vector<Joint*> joints;

private:
    void reinsert();

    World& m_world;
    Collision& m_collision;
    std::unique_ptr<BodyShape> m_shape;
    std::unique_ptr<btRigidBody> m_rigid;
    float m_mass = 0;
    btVector3 m_inertia{0, 0, 0};
};

}  // namespace newton
