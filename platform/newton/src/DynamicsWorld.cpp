#include "DynamicsWorld.h"

#include <algorithm>

#include "Body.h"
#include "IslandManager.h"

namespace newton {

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration, std::function<void()> afterNarrowPhase)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
      m_afterNarrowPhase(std::move(afterNarrowPhase))
{
    if (m_ownsIslandManager) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
    }
    void* memory = btAlignedAlloc(sizeof(IslandManager), 16);
    m_islandManager = new (memory) IslandManager;
    m_ownsIslandManager = true;
}

DynamicsWorld::~DynamicsWorld() = default;

void DynamicsWorld::performDiscreteCollisionDetection()
{
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    if (m_afterNarrowPhase) m_afterNarrowPhase();
}

// A sleeping body touching an awake one is not in the awake body's island (see
// IslandManager), yet their contact is solved with that island. Bullet would treat
// the sleeper as a free, weightless mass and write a velocity into it; it is held
// fixed instead, as a resting support, for the length of the solve.
void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    m_pinned.clear();
    btDispatcher* dispatcher = getDispatcher();
    for (int i = 0, n = dispatcher->getNumManifolds(); i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        auto* a = const_cast<btRigidBody*>(btRigidBody::upcast(m->getBody0()));
        auto* b = const_cast<btRigidBody*>(btRigidBody::upcast(m->getBody1()));
        if (!a || !b) continue;
        bool aSleeps = a->getActivationState() == ISLAND_SLEEPING && a->getInvMass() > 0;
        bool bSleeps = b->getActivationState() == ISLAND_SLEEPING && b->getInvMass() > 0;
        // A partner that still moves shares the sleeper's island and wakes it.
        if (aSleeps && b->getActivationState() == WANTS_DEACTIVATION) m_pinned.push_back(a);
        if (bSleeps && a->getActivationState() == WANTS_DEACTIVATION) m_pinned.push_back(b);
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

}  // namespace newton
