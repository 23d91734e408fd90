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

void IslandManager::updateActivationState(btCollisionWorld* world, btDispatcher*)
{
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    int index = 0;
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
        o->setCompanionId(-1);
        o->setHitFraction(1);
    }
    initUnionFind(index);

    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* a = objects[i];
        const btBroadphaseProxy* proxy = a->getBroadphaseHandle();
        if (settled(a) || !a->mergesSimulationIslands() || !proxy) continue;
        for (const btBroadphaseProxy* other : m_pairs.partners(proxy)) {
            auto* b = static_cast<const btCollisionObject*>(other->m_clientObject);
            if (b && b->mergesSimulationIslands()) getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
        }
    }
}

}  // namespace newton
