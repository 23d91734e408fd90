// A union of convex parts, each under its own placement.
#pragma once

#include <vector>

#include "Collision.h"

namespace newton {

class CompoundCollision : public Collision {
public:
    CompoundCollision(World& world, std::vector<ConvexPart> parts);

    std::unique_ptr<BodyShape> makeBodyShape() override { return BodyShape::fromParts(m_parts); }

private:
    std::vector<ConvexPart> m_parts;
};

}  // namespace newton
