// The broadphase pairs of every proxy, kept up to date as Bullet's pair cache
// adds and removes them, so that a step can visit the pairs of its awake bodies
// without walking every pair of the world.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCallback.h>

namespace newton {

class PairIndex : public btOverlappingPairCallback {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
    // The cache removes a proxy's pairs one by one through removeOverlappingPair.
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

    // The proxies overlapping `proxy`, in the order their pairs appeared (a
    // removed pair's place goes to the last one).
    const std::vector<btBroadphaseProxy*>& partners(const btBroadphaseProxy* proxy) const;

private:
    void link(btBroadphaseProxy* from, btBroadphaseProxy* to);
    void unlink(const btBroadphaseProxy* from, const btBroadphaseProxy* to);

    using List = std::vector<btBroadphaseProxy*>;
    // By the proxies' unique ids, which the broadphase never reuses, in pages of
    // fixed size: a level of thousands of bodies (each placed twice as it is made,
    // so two ids) grows by one page at a time instead of doubling one array and
    // copying it.
    static constexpr std::size_t kPageSize = 1024;
    using Page = std::array<List, kPageSize>;
    List* find(std::size_t id) const;
    std::vector<std::unique_ptr<Page>> m_pages;
};

}  // namespace newton
