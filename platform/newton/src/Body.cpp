#include "Body.h"

#include "Affine.h"
#include "Collision.h"
#include "Tuning.h"
#include "World.h"

namespace newton {

Body::Body(World& world, Collision& collision, std::unique_ptr<BodyShape> shape)
    : m_world(world), m_collision(collision), m_shape(std::move(shape))
{
    m_collision.addRef();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, m_shape->root(), btVector3(0, 0, 0));
    info.m_friction = tuning::kDefaultStaticFriction;
    info.m_restitution = tuning::kDefaultElasticity;
    info.m_linearSleepingThreshold = tuning::kSleepLinearSpeed;
    info.m_angularSleepingThreshold = tuning::kSleepAngularSpeed;
    m_rigid = std::make_unique<btRigidBody>(info);
    m_rigid->setUserPointer(this);
    reported = m_rigid->getWorldTransform();
    m_world.dynamics().addRigidBody(m_rigid.get());
    // Static bodies never move on their own: marking them asleep keeps sleeping
    // bodies resting on them out of the narrow phase.
    m_rigid->forceActivationState(ISLAND_SLEEPING);
}

Body::~Body()
{
    m_world.dynamics().removeRigidBody(m_rigid.get());
    m_rigid.reset();
    m_shape.reset();
    m_collision.release();
}

void Body::setMatrix(const float* matrix)
{
    btTransform t = transformFromRows(matrix);
    m_rigid->setWorldTransform(t);
    m_rigid->setInterpolationWorldTransform(t);
    reported = t;
    // Sleeping and static bodies are skipped by the per-step bounds update.
    m_world.dynamics().updateSingleAabb(m_rigid.get());
}

// A body that becomes dynamic starts awake; one that becomes static sleeps.
void Body::reinsert()
{
    m_world.dynamics().removeRigidBody(m_rigid.get());
    m_world.dynamics().addRigidBody(m_rigid.get());
    m_rigid->forceActivationState(isDynamic() ? ACTIVE_TAG : ISLAND_SLEEPING);
    m_rigid->setDeactivationTime(0);
    m_world.dynamics().noteAwake(*m_rigid);
}

void Body::setMassMatrix(float mass, const btVector3& inertia)
{
    bool wasDynamic = isDynamic();
    m_mass = mass;
    m_inertia = inertia;
    m_rigid->setMassProps(mass, mass > 0 ? inertia : btVector3(0, 0, 0));
    m_rigid->updateInertiaTensor();
    if (mass <= 0) {
        m_rigid->setLinearVelocity(btVector3(0, 0, 0));
        m_rigid->setAngularVelocity(btVector3(0, 0, 0));
    }
    // Thin shapes against a triangle floor tunnel once a step moves them more
    // than their half thickness: such steps are swept instead.
    if (isDynamic()) {
        btVector3 lo, hi;
        m_rigid->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * btScalar(0.5);
        btScalar thinnest = half[half.minAxis()];
        m_rigid->setCcdMotionThreshold(thinnest * tuning::kCcdThresholdFraction);
        m_rigid->setCcdSweptSphereRadius(thinnest * tuning::kCcdSphereFraction);
    }
    // Bullet files static and moving bodies in different broadphase groups.
    if (wasDynamic != isDynamic()) reinsert();
}

void Body::freeze()
{
    if (!isDynamic()) return;
    m_rigid->setLinearVelocity(btVector3(0, 0, 0));
    m_rigid->setAngularVelocity(btVector3(0, 0, 0));
    m_rigid->forceActivationState(ISLAND_SLEEPING);
    // Inside a step the pairs may still be in use; they go when it ends.
    if (m_world.stepping())
        m_world.dynamics().noteSleeping(*m_rigid);
    else
        m_world.dynamics().releaseRestingPairs(*m_rigid);
}

void Body::unfreeze()
{
    if (!isDynamic()) return;
    m_rigid->activate(true);
    m_world.dynamics().noteAwake(*m_rigid);
}

void Body::addVelocityChangeAt(const btVector3& dv, const btVector3& point)
{
    if (!isDynamic()) return;
    btScalar speed = dv.length();
    if (!(speed > 0)) return;
    btVector3 n = dv / speed;
    btVector3 r = point - m_rigid->getCenterOfMassPosition();
    // 1 / effective mass along n at r: the velocity change there per unit impulse.
    btVector3 rxn = r.cross(n);
    btScalar k = m_rigid->getInvMass() + n.dot((m_rigid->getInvInertiaTensorWorld() * rxn).cross(r));
    if (!(k > SIMD_EPSILON)) return;
    m_rigid->activate(true);
    m_world.dynamics().noteAwake(*m_rigid);
    m_rigid->applyImpulse(n * (speed / k), r);
}

}  // namespace newton
