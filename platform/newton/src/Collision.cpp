/*
 * Keeps each collision tracked by its world from construction to destruction.
 */
#include "Collision.h"

#include "World.h"

namespace newton {

Collision::Collision(World& world) : m_world(world)
{
    m_world.trackCollision(this);
}

Collision::~Collision()
{
    m_world.untrackCollision(this);
}

void Collision::release()
{
    // Touch no member after this; the object may be gone.
    if (--m_refs == 0) delete this;
}

}  // namespace newton
