// Bullet's discrete world with the hooks the interface needs: contact processing
// between the narrow phase and the solver, sleeping bodies held fixed while awake
// neighbours are solved against them, and swept (continuous) motion for every
// fast body, compound shapes included. The narrow phase visits the pairs of awake
// bodies only.
#pragma once

#include <functional>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "PairIndex.h"

namespace newton {

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* configuration, std::function<void()> afterNarrowPhase);
    ~DynamicsWorld() override;

    void predictUnconstraintMotion(btScalar timeStep) override;
    void performDiscreteCollisionDetection() override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;
    void integrateTransforms(btScalar timeStep) override;

    // The contact manifolds of this step's pairs with an awake body, empty ones
    // included; valid from the end of the narrow phase to the end of the step.
    const btManifoldArray& awakeManifolds() const { return m_awakeManifolds; }

private:
    void dispatchAwakePairs();

    std::function<void()> m_afterNarrowPhase;
    PairIndex m_pairs;
    std::vector<btRigidBody*> m_pinned;
    btManifoldArray m_manifolds;  // scratch
    btManifoldArray m_awakeManifolds;
};

}  // namespace newton
