#include "DynamicsWorld.h"

#include <algorithm>

#include "Body.h"
#include "IslandManager.h"
#include "Tuning.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

namespace newton {
namespace {

// Whether a pair's contact manifolds hold a point.
bool touching(btBroadphasePair* pair, btManifoldArray& manifolds)
{
    if (!pair || !pair->m_algorithm) return false;
    manifolds.resize(0);
    pair->m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i) {
        if (manifolds[i]->getNumContacts() > 0) return true;
    }
    return false;
}

}  // namespace

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, Broadphase* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration, std::function<void()> afterNarrowPhase)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
      m_afterNarrowPhase(std::move(afterNarrowPhase)), m_pairs(broadphase->pairs())
{
    if (m_ownsIslandManager) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
    }
    void* memory = btAlignedAlloc(sizeof(IslandManager), 16);
    m_islandManager = new (memory) IslandManager(m_pairs, m_islandMembers);
    m_ownsIslandManager = true;
}

DynamicsWorld::~DynamicsWorld() = default;

namespace {

bool byWorldOrder(const btCollisionObject* a, const btCollisionObject* b)
{
    return a->getWorldArrayIndex() < b->getWorldArrayIndex();
}

}  // namespace

void DynamicsWorld::noteAwake(btCollisionObject& object)
{
    if (object.isActive()) m_awake.push_back(&object);
}

void DynamicsWorld::beginStep()
{
    std::sort(m_awake.begin(), m_awake.end(), byWorldOrder);
    m_awake.erase(std::unique(m_awake.begin(), m_awake.end()), m_awake.end());
    m_awake.erase(std::remove_if(m_awake.begin(), m_awake.end(),
                                 [](const btCollisionObject* o) {
                                     if (o->isActive()) return false;
                                     // Bullet resets this every step for every body; a
                                     // sleeper keeps the value of its last awake step.
                                     const_cast<btCollisionObject*>(o)->setHitFraction(1);
                                     return true;
                                 }),
                  m_awake.end());
}

void DynamicsWorld::addRigidBody(btRigidBody* body)
{
    btDiscreteDynamicsWorld::addRigidBody(body);
    noteAwake(*body);
}

void DynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask)
{
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    noteAwake(*body);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body)
{
    m_awake.erase(std::remove(m_awake.begin(), m_awake.end(), body), m_awake.end());
    m_dispatched.erase(std::remove(m_dispatched.begin(), m_dispatched.end(), body), m_dispatched.end());
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

// The passes below do what Bullet's do, for the awake bodies only (Bullet's skip
// a sleeping body in each of them, after visiting it).
void DynamicsWorld::saveKinematicState(btScalar timeStep)
{
    for (btCollisionObject* o : m_awake) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (body && body->isKinematicObject()) body->saveKinematicState(timeStep);
    }
}

void DynamicsWorld::applyGravity()
{
    for (btCollisionObject* o : m_awake) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (body && !body->isStaticObject() && body->isActive()) body->applyGravity();
    }
}

void DynamicsWorld::clearForces()
{
    for (btCollisionObject* o : m_awake) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (body && !body->isStaticObject()) body->clearForces();
    }
}

void DynamicsWorld::synchronizeMotionStates()
{
    for (btCollisionObject* o : m_awake) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (body && !body->isStaticObject() && body->isActive()) synchronizeSingleMotionState(body);
    }
}

void DynamicsWorld::createPredictiveContacts(btScalar timeStep)
{
    releasePredictiveContacts();
    m_awakeRigid.clear();
    for (btCollisionObject* o : m_awake) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (body && !body->isStaticObject()) m_awakeRigid.push_back(body);
    }
    if (!m_awakeRigid.empty())
        createPredictiveContactsInternal(m_awakeRigid.data(), int(m_awakeRigid.size()), timeStep);
}

void DynamicsWorld::updateAabbs()
{
    for (btCollisionObject* o : m_awake) {
        if (o->isActive()) updateSingleAabb(o);
    }
}

namespace {

// Bullet's updateDeactivation, except that a settled body (waiting to sleep)
// counts as moving again only past kSettledWakeFactor times the sleeping speeds.
// Islands join only around moving bodies, so two settled bodies touching each
// other lie in different islands and their contact is solved with one of them
// free: it leaves them a few tenths of a unit or radian per second, growing for
// a few steps. At the plain sleeping speeds that woke the body, which woke its
// neighbours, which woke it again: toppled dominoes leaning on each other (in a
// turn most of all) kept waking each other for as long as the level ran.
void updateDeactivation(btRigidBody& body, btScalar timeStep)
{
    const int state = body.getActivationState();
    if (state == ISLAND_SLEEPING || state == DISABLE_DEACTIVATION) return;
    const btScalar scale = state == WANTS_DEACTIVATION ? tuning::kSettledWakeFactor : btScalar(1);
    const btScalar linear = body.getLinearSleepingThreshold() * scale;
    const btScalar angular = body.getAngularSleepingThreshold() * scale;
    if (body.getLinearVelocity().length2() < linear * linear &&
        body.getAngularVelocity().length2() < angular * angular) {
        body.setDeactivationTime(body.getDeactivationTime() + timeStep);
    } else {
        body.setDeactivationTime(0);
        body.setActivationState(0);
    }
}

}  // namespace

void DynamicsWorld::updateActivationState(btScalar timeStep)
{
    for (btCollisionObject* o : m_awake) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (!body || body->isStaticObject()) continue;
        updateDeactivation(*body, timeStep);
        if (body->wantsSleeping()) {
            if (body->isStaticOrKinematicObject()) {
                body->setActivationState(ISLAND_SLEEPING);
            } else {
                if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
                if (body->getActivationState() == ISLAND_SLEEPING) {
                    body->setAngularVelocity(btVector3(0, 0, 0));
                    body->setLinearVelocity(btVector3(0, 0, 0));
                }
            }
        } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
            body->setActivationState(ACTIVE_TAG);
        }
    }
}

// Bullet predicts the motion of every body, asleep or not; a sleeping body has
// no velocity and nothing reads its prediction, so only awake bodies are visited.
void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep)
{
    for (btCollisionObject* o : m_awake) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (!body || !body->isActive() || body->isStaticOrKinematicObject()) continue;
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

// Islands are built before the narrow phase rather than after it, so that the
// sleeping bodies a moving island is about to wake are collided in the same step:
// their resting pairs may have been released (see releaseRestingPairs), and
// without them a woken body would be solved for one step with no support.
void DynamicsWorld::performDiscreteCollisionDetection()
{
    updateAabbs();
    computeOverlappingPairs();
    listIslandMembers();
    btDiscreteDynamicsWorld::calculateSimulationIslands();
    // Bullet's island walk reads the island of every contact of an awake body, so
    // the partners of the bodies just woken need islands too: the islands are
    // built again with them (the same islands, each woken body's partners added
    // in the world's order, as if every body had been indexed).
    if (wakeMovingIslands()) {
        listIslandMembers();
        btDiscreteDynamicsWorld::calculateSimulationIslands();
    }
    m_islandsBuilt = true;
    dispatchAwakePairs();
    if (m_afterNarrowPhase) m_afterNarrowPhase();
}

// The bodies an island of this step can hold: the awake ones, their partners,
// and the bodies of joints and of swept contacts, which Bullet joins as well.
// Static bodies join no island; their tag says so to Bullet's island walk.
void DynamicsWorld::listIslandMembers()
{
    ++m_step;
    m_memberStep.resize(std::size_t(m_collisionObjects.size()));
    m_islandMembers.clear();
    auto add = [this](btCollisionObject* o) {
        if (!o || o->getWorldArrayIndex() < 0) return;
        if (o->isStaticOrKinematicObject()) {
            o->setIslandTag(-1);
            o->setCompanionId(-2);
            return;
        }
        unsigned& step = m_memberStep[std::size_t(o->getWorldArrayIndex())];
        if (step == m_step) return;
        step = m_step;
        m_islandMembers.push_back(o);
    };
    for (btCollisionObject* o : m_awake) {
        add(o);
        if (const btBroadphaseProxy* proxy = o->getBroadphaseHandle()) {
            for (btBroadphaseProxy* other : m_pairs.partners(proxy))
                add(static_cast<btCollisionObject*>(other->m_clientObject));
        }
    }
    for (int i = 0; i < getNumConstraints(); ++i) {
        btTypedConstraint* constraint = getConstraint(i);
        add(&constraint->getRigidBodyA());
        add(&constraint->getRigidBodyB());
    }
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
        add(const_cast<btCollisionObject*>(m_predictiveManifolds[i]->getBody0()));
        add(const_cast<btCollisionObject*>(m_predictiveManifolds[i]->getBody1()));
    }
    std::sort(m_islandMembers.begin(), m_islandMembers.end(), byWorldOrder);
}

void DynamicsWorld::calculateSimulationIslands()
{
    if (!m_islandsBuilt) {
        listIslandMembers();
        btDiscreteDynamicsWorld::calculateSimulationIslands();
    }
    m_islandsBuilt = false;
}

// Bullet wakes the sleeping members of an island holding a moving body when it
// solves the islands; this does the same, earlier.
bool DynamicsWorld::wakeMovingIslands()
{
    auto moving = [](const btCollisionObject* o) {
        int state = o->getActivationState();
        return state == ACTIVE_TAG || state == DISABLE_DEACTIVATION;
    };
    m_movingIslands.assign(m_islandMembers.size(), 0);
    bool any = false;
    for (const btCollisionObject* o : m_awake) {
        if (o->getIslandTag() >= 0 && moving(o)) m_movingIslands[std::size_t(o->getIslandTag())] = any = 1;
    }
    if (!any) return false;
    // A sleeper joins an island only through a moving partner or a joint.
    const std::size_t awake = m_awake.size();
    auto wake = [&](btCollisionObject* o) {
        if (!o || o->getIslandTag() < 0 || !m_movingIslands[std::size_t(o->getIslandTag())]) return;
        if (o->getActivationState() != ISLAND_SLEEPING) return;
        o->setActivationState(WANTS_DEACTIVATION);
        o->setDeactivationTime(0);
        m_awake.push_back(o);
    };
    for (std::size_t i = 0; i < awake; ++i) {
        const btBroadphaseProxy* proxy = m_awake[i]->getBroadphaseHandle();
        if (!proxy) continue;
        for (btBroadphaseProxy* other : m_pairs.partners(proxy))
            wake(static_cast<btCollisionObject*>(other->m_clientObject));
    }
    for (int i = 0; i < getNumConstraints(); ++i) {
        btTypedConstraint* constraint = getConstraint(i);
        wake(&constraint->getRigidBodyA());
        wake(&constraint->getRigidBodyB());
    }
    if (m_awake.size() == awake) return false;
    std::sort(m_awake.begin(), m_awake.end(), byWorldOrder);
    return true;
}

// Bullet's dispatcher walks every pair of the world and skips those where both
// bodies sleep, which in a level of resting bodies is nearly all of them. The
// same pairs are found from the awake bodies instead: each pair once, from the
// first of its awake bodies in the world's order.
void DynamicsWorld::dispatchAwakePairs()
{
    auto* dispatcher = static_cast<btCollisionDispatcher*>(getDispatcher());
    btOverlappingPairCache* cache = getBroadphase()->getOverlappingPairCache();
    btDispatcherInfo& info = getDispatchInfo();
    btNearCallback nearCallback = dispatcher->getNearCallback();
    m_awakeManifolds.resize(0);
    m_dispatched.clear();
    for (btCollisionObject* object : m_awake) {
        const int i = object->getWorldArrayIndex();
        btBroadphaseProxy* proxy = object->getBroadphaseHandle();
        if (!object->isActive() || !proxy) continue;
        m_dispatched.push_back(object);
        for (btBroadphaseProxy* other : m_pairs.partners(proxy)) {
            auto* partner = static_cast<const btCollisionObject*>(other->m_clientObject);
            if (partner && partner->isActive() && partner->getWorldArrayIndex() < i) continue;
            btBroadphasePair* pair = cache->findPair(proxy, other);
            if (!pair) continue;
            nearCallback(*pair, *dispatcher, info);
            if (pair->m_algorithm) pair->m_algorithm->getAllContactManifolds(m_awakeManifolds);
        }
    }
}

void DynamicsWorld::releaseRestingPairs(btCollisionObject& object)
{
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy || object.isActive()) return;
    btOverlappingPairCache* cache = getBroadphase()->getOverlappingPairCache();
    for (btBroadphaseProxy* other : m_pairs.partners(proxy)) {
        auto* partner = static_cast<const btCollisionObject*>(other->m_clientObject);
        if (partner && partner->isActive()) continue;
        btBroadphasePair* pair = cache->findPair(proxy, other);
        if (pair && pair->m_algorithm) cache->cleanOverlappingPair(*pair, getDispatcher());
    }
}

void DynamicsWorld::releaseSleepingPairs()
{
    // The list of this step's manifolds would point at freed ones.
    m_awakeManifolds.resize(0);
    for (btCollisionObject* object : m_dispatched) {
        if (object->getActivationState() == ISLAND_SLEEPING) releaseRestingPairs(*object);
    }
    m_dispatched.clear();
}

// A sleeping body touching an awake one is not in the awake body's island (see
// IslandManager), yet their contact is solved with that island. Bullet would treat
// the sleeper as a free, weightless mass and write a velocity into it; it is held
// fixed instead, as a resting support, for the length of the solve.
void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    m_pinned.clear();
    btOverlappingPairCache* cache = getBroadphase()->getOverlappingPairCache();
    for (btCollisionObject* o : m_awake) {
        btRigidBody* mover = btRigidBody::upcast(o);
        if (!mover || mover->isStaticObject()) continue;
        // A partner that still moves shares the sleeper's island and wakes it.
        if (mover->getActivationState() != WANTS_DEACTIVATION || !mover->getBroadphaseHandle()) continue;
        for (btBroadphaseProxy* other : m_pairs.partners(mover->getBroadphaseHandle())) {
            auto* sleeper = btRigidBody::upcast(static_cast<btCollisionObject*>(other->m_clientObject));
            if (!sleeper || sleeper->getActivationState() != ISLAND_SLEEPING || !(sleeper->getInvMass() > 0)) continue;
            if (touching(cache->findPair(mover->getBroadphaseHandle(), other), m_manifolds))
                m_pinned.push_back(sleeper);
        }
    }
    std::sort(m_pinned.begin(), m_pinned.end());
    m_pinned.erase(std::unique(m_pinned.begin(), m_pinned.end()), m_pinned.end());
    for (btRigidBody* body : m_pinned) {
        body->setMassProps(0, btVector3(0, 0, 0));
        body->updateInertiaTensor();
    }

    btDiscreteDynamicsWorld::solveConstraints(solverInfo);

    for (btRigidBody* body : m_pinned) {
        const Body* owner = Body::of(body);
        body->setMassProps(owner->mass(), owner->inertia());
        body->updateInertiaTensor();
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    }
}

namespace {

// The closest hit of a body's swept sphere with anything it would collide with,
// ignoring hits it moves away from. Bodies already in contact are left to the
// contact solver unless the step would carry the body's centre (nearly) through
// the surface it meets: a solve under a hard blow (a flat domino struck from above)
// can leave a body moving into its support fast enough to pass through it.
class SweepCallback : public btCollisionWorld::ClosestConvexResultCallback {
public:
    SweepCallback(btRigidBody& me, const btVector3& from, const btVector3& to, btScalar radius,
                  btOverlappingPairCache& pairs, btDispatcher& dispatcher, btScalar allowedPenetration)
        : ClosestConvexResultCallback(from, to), m_me(me), m_radius(radius), m_pairs(pairs), m_dispatcher(dispatcher),
          m_allowedPenetration(allowedPenetration)
    {
        m_collisionFilterGroup = me.getBroadphaseHandle()->m_collisionFilterGroup;
        m_collisionFilterMask = me.getBroadphaseHandle()->m_collisionFilterMask;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitCollisionObject == &m_me || !result.m_hitCollisionObject->hasContactResponse()) return 1;
        btVector3 motion = m_convexToWorld - m_convexFromWorld;
        btVector3 normal = normalInWorldSpace
                               ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        btScalar approach = -normal.dot(motion);
        if (approach <= m_allowedPenetration) return 1;
        // The sphere would end (1 - f) of the approach past where it touches; its
        // centre within half a radius of the surface is about to cross it.
        if (inContact(result.m_hitCollisionObject)) {
            if ((1 - result.m_hitFraction) * approach <= m_radius / 2) return 1;
            // The sphere is already inside a static surface the body touches: a
            // stop here would hold the body still for good while its velocity
            // grows; its contacts keep its centre off that surface instead.
            if (result.m_hitFraction <= 0 && result.m_hitCollisionObject->isStaticObject()) return 1;
        }
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (proxy->m_clientObject == &m_me) return false;
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return m_dispatcher.needsCollision(&m_me, other) && m_dispatcher.needsResponse(&m_me, other);
    }

private:
    bool inContact(const btCollisionObject* other) const
    {
        btBroadphasePair* pair =
            m_pairs.findPair(m_me.getBroadphaseHandle(), const_cast<btBroadphaseProxy*>(other->getBroadphaseHandle()));
        if (!pair || !pair->m_algorithm) return false;
        btManifoldArray manifolds;
        pair->m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) {
            if (manifolds[i]->getNumContacts() > 0) return true;
        }
        return false;
    }

    btRigidBody& m_me;
    btScalar m_radius;
    btOverlappingPairCache& m_pairs;
    btDispatcher& m_dispatcher;
    btScalar m_allowedPenetration;
};

// A body stopped where its sweep starts (its sphere already inside a body it sank
// into) loses its velocity into that body: kept, it would grow by gravity every
// step the body is held, and the body would leave at that speed once freed.
void stopInto(btRigidBody& body, const btVector3& normal)
{
    const btVector3 velocity = body.getLinearVelocity();
    const btScalar into = velocity.dot(normal);
    if (into < 0) body.setLinearVelocity(velocity - normal * into);
}

}  // namespace

// Bullet sweeps only convex bodies, but the sweep uses a sphere inside the body
// whatever its shape, so compound bodies are swept the same way here.
void DynamicsWorld::integrateTransforms(btScalar timeStep)
{
    btTransform predicted;
    for (btCollisionObject* o : m_awake) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (!body || body->isStaticObject()) continue;
        body->setHitFraction(1);
        if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
        body->predictIntegratedTransform(timeStep, predicted);
        btScalar squareMotion = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
        btScalar threshold = body->getCcdSquareMotionThreshold();
        if (getDispatchInfo().m_useContinuous && threshold > 0 && threshold < squareMotion) {
            SweepCallback sweep(*body, body->getWorldTransform().getOrigin(), predicted.getOrigin(),
                                body->getCcdSweptSphereRadius(), *getBroadphase()->getOverlappingPairCache(),
                                *getDispatcher(), getDispatchInfo().m_allowedCcdPenetration);
            btSphereShape sphere(body->getCcdSweptSphereRadius());
            btTransform to = predicted;
            to.setBasis(body->getWorldTransform().getBasis());
            convexSweepTest(&sphere, body->getWorldTransform(), to, sweep);
            if (sweep.hasHit() && sweep.m_closestHitFraction < 1) {
                body->setHitFraction(sweep.m_closestHitFraction);
                body->predictIntegratedTransform(timeStep * body->getHitFraction(), predicted);
                body->setHitFraction(0);
                if (sweep.m_closestHitFraction <= 0) stopInto(*body, sweep.m_hitNormalWorld);
            }
        }
        // Marked like a swept body, so that a jointed group keeps this motion.
        if (holdOffStaticSurfaces(*body, predicted)) body->setHitFraction(0);
        body->proceedToTransform(predicted);
    }
}

// The contact solve does not always hold a body up: one rocking on a narrow
// edge of a mesh floor, touching it at one end per step, sinks a little every
// step, too slowly to be swept. Once its centre has crossed a floor triangle,
// the triangle's contact pushes it out on the far side and it falls through.
// A flat domino squeezed into the floor by a heavy body on it sinks a little
// each step too. So the step never brings a body's centre within its sweep
// radius of a static surface it touches (the contact's plane); the part of the
// motion that would, and the velocity into that surface, are taken away. A body
// resting or landing normally keeps its centre much farther off and is never held.
bool DynamicsWorld::holdOffStaticSurfaces(btRigidBody& body, btTransform& predicted)
{
    const btScalar limit = body.getCcdSweptSphereRadius();
    btBroadphaseProxy* proxy = body.getBroadphaseHandle();
    if (!(limit > 0) || !proxy) return false;
    btOverlappingPairCache* cache = getBroadphase()->getOverlappingPairCache();
    const btVector3 from = body.getWorldTransform().getOrigin();
    btVector3 to = predicted.getOrigin();
    btVector3 velocity = body.getLinearVelocity();
    bool held = false;
    for (btBroadphaseProxy* other : m_pairs.partners(proxy)) {
        auto* surface = static_cast<const btCollisionObject*>(other->m_clientObject);
        if (!surface || !surface->isStaticObject()) continue;
        btBroadphasePair* pair = cache->findPair(proxy, other);
        if (!pair || !pair->m_algorithm) continue;
        m_manifolds.resize(0);
        pair->m_algorithm->getAllContactManifolds(m_manifolds);
        for (int m = 0; m < m_manifolds.size(); ++m) {
            const btPersistentManifold* manifold = m_manifolds[m];
            const bool surfaceIsA = manifold->getBody0() == surface;
            for (int k = 0; k < manifold->getNumContacts(); ++k) {
                const btManifoldPoint& point = manifold->getContactPoint(k);
                // Bullet's normal points from B to A; this one from the surface to the body.
                const btVector3 normal = surfaceIsA ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                const btVector3& onSurface = surfaceIsA ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
                const btScalar before = (from - onSurface).dot(normal);
                const btScalar after = (to - onSurface).dot(normal);
                if (after >= limit || after >= before) continue;
                to += normal * (btMin(before, limit) - after);
                const btScalar into = velocity.dot(normal);
                if (into < 0) velocity -= normal * into;
                held = true;
            }
        }
    }
    if (!held) return false;
    predicted.setOrigin(to);
    body.setLinearVelocity(velocity);
    return true;
}

}  // namespace newton
