// What the contact callbacks see through their material handle: the pair being
// processed and the contact point at hand.
#pragma once

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace newton {

class Body;
struct MaterialPair;

struct ContactContext {
    Body* body0 = nullptr;
    Body* body1 = nullptr;
    const MaterialPair* pair = nullptr;
    const btPersistentManifold* manifold = nullptr;  // the manifold of `point`
    const btManifoldPoint* point = nullptr;          // null outside the process callback
    bool manifoldSwapped = false;                    // manifold body 0 is body1
};

}  // namespace newton
