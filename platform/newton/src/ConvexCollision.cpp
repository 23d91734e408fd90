/*
 * Builds a body shape from one convex part, applying the matrix only for modifiers.
 */
#include "ConvexCollision.h"

namespace newton {

ConvexCollision::ConvexCollision(World& world, const ConvexPart& part, bool modifier)
    : Collision(world), m_part(part), m_modifier(modifier)
{
}

ConvexPart ConvexCollision::effectivePart() const
{
    // Works on a copy, so repeated calls do not pile up matrices.
    ConvexPart part = m_part;
    if (m_modifier) part.placement = part.placement.then(m_modifierMatrix);
    return part;
}

std::unique_ptr<BodyShape> ConvexCollision::makeBodyShape()
{
    return BodyShape::fromParts({effectivePart()});
}

}  // namespace newton
