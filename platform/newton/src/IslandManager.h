// Island building with per-body sleeping in resting chains: two touching bodies
// join one island only while at least one of them is still moving. Bodies that
// have settled can then fall asleep one by one, while Bullet's own rule would keep
// a whole row of toppled dominoes awake as long as its front still moves.
#pragma once

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace newton {

class IslandManager : public btSimulationIslandManager {
public:
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
};

}  // namespace newton
