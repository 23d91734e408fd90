// Island building with per-body sleeping in resting chains: two touching bodies
// join one island only while at least one of them is still moving. Bodies that
// have settled can then fall asleep one by one, while Bullet's own rule would keep
// a whole row of toppled dominoes awake as long as its front still moves.
// Only the bodies a step can join are indexed (the awake ones, their partners and
// the bodies of joints and swept contacts, listed by the world), and only the
// pairs of moving bodies are visited, through the world's pair index: a sleeping
// body elsewhere costs nothing.
#pragma once

#include <vector>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace newton {

class PairIndex;

class IslandManager : public btSimulationIslandManager {
public:
    IslandManager(const PairIndex& pairs, const std::vector<btCollisionObject*>& members)
        : m_pairs(pairs), m_members(members)
    {
    }
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
    void storeIslandActivationState(btCollisionWorld* world) override;

private:
    const PairIndex& m_pairs;
    // In the world's order; every one is dynamic.
    const std::vector<btCollisionObject*>& m_members;
};

}  // namespace newton
