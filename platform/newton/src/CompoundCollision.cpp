/*
 * Hands its convex parts to the base class's shape building unchanged.
 */
#include "CompoundCollision.h"

namespace newton {

CompoundCollision::CompoundCollision(World& world, std::vector<ConvexPart> parts)
    : Collision(world), m_parts(std::move(parts))
{
}

}  // namespace newton
