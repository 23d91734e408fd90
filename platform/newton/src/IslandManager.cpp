#include "IslandManager.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include "PairIndex.h"

namespace newton {
namespace {

bool settled(const btCollisionObject* o)
{
    int state = o->getActivationState();
    return state == ISLAND_SLEEPING || state == WANTS_DEACTIVATION;
}

}  // namespace

// A member's island tag is its place in the union-find until the islands are
// stored; a body that is no member keeps an old tag, which nothing reads.
void IslandManager::updateActivationState(btCollisionWorld*, btDispatcher*)
{
    int index = 0;
    for (btCollisionObject* o : m_members) {
        o->setIslandTag(index++);
        o->setCompanionId(-1);
        o->setHitFraction(1);
    }
    initUnionFind(index);

    for (btCollisionObject* a : m_members) {
        const btBroadphaseProxy* proxy = a->getBroadphaseHandle();
        if (settled(a) || !a->mergesSimulationIslands() || !proxy) continue;
        for (const btBroadphaseProxy* other : m_pairs.partners(proxy)) {
            auto* b = static_cast<const btCollisionObject*>(other->m_clientObject);
            if (b && b->mergesSimulationIslands()) getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
        }
    }
}

// Bullet's island walk finds each element's body by its place in the world.
void IslandManager::storeIslandActivationState(btCollisionWorld*)
{
    int index = 0;
    for (btCollisionObject* o : m_members) {
        o->setIslandTag(getUnionFind().find(index));
        getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
        o->setCompanionId(-1);
        ++index;
    }
}

}  // namespace newton
