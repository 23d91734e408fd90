// Bullet's discrete world with the hooks the interface needs: contact processing
// between the narrow phase and the solver, sleeping bodies held fixed while awake
// neighbours are solved against them, swept (continuous) motion for every fast
// body, compound shapes included, and no step that carries a body's centre into
// a static surface it touches. The narrow phase visits the pairs of awake
// bodies only, and pairs where every body rests give their memory back.
#pragma once

#include <functional>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "Broadphase.h"
#include "PairIndex.h"

namespace newton {

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* dispatcher, Broadphase* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* configuration, std::function<void()> afterNarrowPhase);
    ~DynamicsWorld() override;

    // Every pass of a step visits the bodies that may be awake (see m_awake), not
    // every body of the world: a resting level costs nothing per step.
    void saveKinematicState(btScalar timeStep) override;
    void applyGravity() override;
    void clearForces() override;
    void synchronizeMotionStates() override;
    void createPredictiveContacts(btScalar timeStep) override;
    void updateAabbs() override;
    void updateActivationState(btScalar timeStep) override;
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void performDiscreteCollisionDetection() override;
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;
    void integrateTransforms(btScalar timeStep) override;

    // A body woken outside the world's own passes (activated by the interface).
    void noteAwake(btCollisionObject& object);
    // Drops the bodies that sleep from the awake list and orders it by the world's
    // order; runs as a step begins. The list then holds exactly the awake bodies.
    void beginStep();
    const std::vector<btCollisionObject*>& awakeBodies() const { return m_awake; }

    // The contact manifolds of this step's pairs with an awake body, empty ones
    // included; valid from the end of the narrow phase until releaseSleepingPairs.
    const btManifoldArray& awakeManifolds() const { return m_awakeManifolds; }

    // Pairs where no body is awake are never dispatched, yet their collision
    // algorithms and contact manifolds (about a kilobyte for every floor triangle
    // a body touches) would stay for good: a level's toppled dominoes would hold
    // most of the world's memory. They are freed once both bodies rest; a pair is
    // made again from scratch when one of its bodies wakes, as for a body that has
    // never moved.
    // Frees the pairs of `object` with every partner that is not awake.
    void releaseRestingPairs(btCollisionObject& object);
    // Frees the resting pairs of every body dispatched in this step (or noted)
    // that is now asleep. Runs once the step's callbacks are done.
    void releaseSleepingPairs();
    // A body put to sleep inside a step; its pairs are looked at when the step ends.
    void noteSleeping(btCollisionObject& object) { m_dispatched.push_back(&object); }

private:
    void listIslandMembers();
    // Whether it woke a body.
    bool wakeMovingIslands();
    void dispatchAwakePairs();
    bool holdOffStaticSurfaces(btRigidBody& body, btTransform& predicted);

    std::function<void()> m_afterNarrowPhase;
    PairIndex& m_pairs;  // the broadphase's
    std::vector<btRigidBody*> m_pinned;
    btManifoldArray m_manifolds;  // scratch
    btManifoldArray m_awakeManifolds;
    std::vector<btCollisionObject*> m_dispatched;  // awake at this step's narrow phase
    std::vector<char> m_movingIslands;             // scratch, by island id
    // Every awake body, and perhaps some that fell asleep since the list was
    // ordered: bodies join when woken, and leave when a step begins.
    std::vector<btCollisionObject*> m_awake;
    std::vector<btRigidBody*> m_awakeRigid;           // scratch
    std::vector<btCollisionObject*> m_islandMembers;  // see IslandManager
    // The step in which a body was made an island member, by world index.
    std::vector<unsigned> m_memberStep;
    unsigned m_step = 0;
    bool m_islandsBuilt = false;  // this step's islands are known
};

}  // namespace newton
