// The Bullet shapes one body collides with. Convex shapes are built per body from
// the collision's description; a tree's mesh is shared and only borrowed.
//
// Box shapes are shared by every body of the same box size, in any world, and
// the most recently used sizes are kept after their last body is gone (see
// tuning::kBoxShapesKept): a level loaded again builds no box's face data anew.
// Bodies are made by whichever thread makes its world's bodies, so the shared
// boxes and compounds are found under locks of their own; a shared shape is
// never changed once built.
#pragma once

#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include "ConvexPart.h"

namespace newton {

class BodyShape {
public:
    // Null when a part cannot be represented (degenerate size or placement).
    static std::unique_ptr<BodyShape> fromParts(const std::vector<ConvexPart>& parts);
    static std::unique_ptr<BodyShape> borrow(btCollisionShape* shared);

    btCollisionShape* root() const { return m_root; }

private:
    // Box shapes are shared between bodies of the same size (see above).
    std::vector<std::shared_ptr<btCollisionShape>> m_owned;
    btCollisionShape* m_root = nullptr;
};

}  // namespace newton
