#include "CollisionDispatcher.h"

#include "Body.h"
#include "ContactVeto.h"
#include "MaterialTable.h"

namespace newton {

CollisionDispatcher::CollisionDispatcher(btCollisionConfiguration* configuration, const MaterialTable& materials,
                                         const ContactVeto& veto)
    : btCollisionDispatcher(configuration), m_materials(materials), m_veto(veto)
{
}

bool CollisionDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b)
{
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    if (m_veto.contains(a, b)) return false;
    const Body* ba = Body::of(a);
    const Body* bb = Body::of(b);
    if (!ba || !bb) return true;
    if (!m_materials.valid(ba->materialGroup) || !m_materials.valid(bb->materialGroup)) return true;
    return m_materials.pair(ba->materialGroup, bb->materialGroup).collidable;
}

}  // namespace newton
