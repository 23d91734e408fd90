// Island building with per-body sleeping in resting chains: two touching bodies
// join one island only while at least one of them is still moving. Bodies that
// have settled can then fall asleep one by one, while Bullet's own rule would keep
// a whole row of toppled dominoes awake as long as its front still moves.
// Only the pairs of moving bodies are visited, through the world's pair index.
#pragma once

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace newton {

class PairIndex;

class IslandManager : public btSimulationIslandManager {
public:
    explicit IslandManager(const PairIndex& pairs) : m_pairs(pairs) {}
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;

private:
    const PairIndex& m_pairs;
};

}  // namespace newton
