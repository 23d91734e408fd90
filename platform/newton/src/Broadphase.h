// Bullet's DBVT broadphase, with resting bodies moved to its tree of still
// proxies in bulk. Bullet moves a proxy whose bounds stayed put for two steps
// from the tree of moving proxies to that tree one by one, each insertion
// walking down to the proxy's nearest neighbour. A level's dominoes, made in
// order along their path and resting from the first step, make both trees a
// chain as deep as the row is long, and the first step after loading pays for
// thousands of walks down it. Here a large batch is inserted from the middle
// outwards (the median of every half before the halves' own medians), which
// keeps the tree about as deep as a balanced one; later queries of moving
// bodies against it stay short too.
//
// Bullet also tests a tenth of all pairs every step for bounds that no longer
// overlap, and tidies a tenth of the still tree: with thousands of resting
// bodies that is most of the broadphase's work, though only moving bodies can
// part from a partner. Here the pairs of the proxies that moved in the last two
// steps are tested instead, every step, so a pair is dropped as soon as it
// parts, and the still tree (balanced as above) is tidied one leaf a step.
#pragma once

#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "PairIndex.h"

namespace newton {

class Broadphase : public btDbvtBroadphase {
public:
    Broadphase();
    ~Broadphase() override;

    // Every proxy's partners, kept as the pair cache changes.
    PairIndex& pairs() { return m_pairs; }

    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

private:
    // Moves the proxies Bullet would move in this step, when they are many.
    void settleInBulk();
    // Drops the pairs of moving proxies whose bounds no longer overlap.
    void dropPartedPairs(btDispatcher* dispatcher);

    PairIndex m_pairs;
    std::vector<btBroadphaseProxy*> m_scratch;
};

}  // namespace newton
