#include "IslandManager.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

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

    btOverlappingPairCache* pairs = world->getPairCache();
    int count = pairs->getNumOverlappingPairs();
    btBroadphasePair* pair = count ? pairs->getOverlappingPairArrayPtr() : nullptr;
    for (int i = 0; i < count; ++i) {
        auto* a = static_cast<btCollisionObject*>(pair[i].m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair[i].m_pProxy1->m_clientObject);
        if (!a || !b || !a->mergesSimulationIslands() || !b->mergesSimulationIslands()) continue;
        if (settled(a) && settled(b)) continue;
        getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
    }
}

}  // namespace newton
