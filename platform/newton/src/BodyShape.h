// The Bullet shapes one body collides with. Convex shapes are built per body from
// the collision's description; a tree's mesh is shared and only borrowed.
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
    // Box shapes are shared between bodies of the same size.
    std::vector<std::shared_ptr<btCollisionShape>> m_owned;
    btCollisionShape* m_root = nullptr;
};

}  // namespace newton
