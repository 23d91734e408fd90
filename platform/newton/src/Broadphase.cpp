#include "Broadphase.h"

#include <algorithm>
#include <vector>

namespace newton {
namespace {

// Batches smaller than this are left to Bullet: a few walks down a tree cost
// less than ordering them.
constexpr int kBulkProxies = 64;

btVector3 centre(const btDbvtProxy* proxy)
{
    return (proxy->m_aabbMin + proxy->m_aabbMax) * btScalar(0.5);
}

// Orders `items` so that each range's median (along the range's widest spread
// of centres) comes before the medians of its two halves, level by level.
void middleOutwards(std::vector<btDbvtProxy*>& items, std::vector<btDbvtProxy*>& order)
{
    struct Range {
        std::size_t begin, end;
    };
    std::vector<Range> level{{0, items.size()}}, next;
    order.clear();
    while (!level.empty()) {
        next.clear();
        for (const Range& r : level) {
            if (r.begin >= r.end) continue;
            btVector3 low = centre(items[r.begin]), high = low;
            for (std::size_t i = r.begin + 1; i < r.end; ++i) {
                low.setMin(centre(items[i]));
                high.setMax(centre(items[i]));
            }
            const int axis = (high - low).maxAxis();
            const std::size_t mid = r.begin + (r.end - r.begin) / 2;
            std::nth_element(items.begin() + std::ptrdiff_t(r.begin), items.begin() + std::ptrdiff_t(mid),
                             items.begin() + std::ptrdiff_t(r.end), [axis](const btDbvtProxy* a, const btDbvtProxy* b) {
                                 const btScalar ca = centre(a)[axis], cb = centre(b)[axis];
                                 return ca != cb ? ca < cb : a->m_uniqueId < b->m_uniqueId;
                             });
            order.push_back(items[mid]);
            next.push_back({r.begin, mid});
            next.push_back({mid + 1, r.end});
        }
        level.swap(next);
    }
}

}  // namespace

Broadphase::Broadphase()
{
    m_paircache->setInternalGhostPairCallback(&m_pairs);
    // Bullet's own sweeps: one still leaf tidied and one pair tested a step.
    m_fupdates = 0;
    m_cupdates = 0;
}

Broadphase::~Broadphase()
{
    m_paircache->setInternalGhostPairCallback(nullptr);
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher)
{
    settleInBulk();
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    dropPartedPairs(dispatcher);
}

void Broadphase::dropPartedPairs(btDispatcher* dispatcher)
{
    for (int stage = 0; stage < STAGECOUNT; ++stage) {
        for (btDbvtProxy* p = m_stageRoots[stage]; p; p = p->links[1]) {
            // Removing a pair reorders the partner list.
            const std::vector<btBroadphaseProxy*>& partners = m_pairs.partners(p);
            m_scratch.assign(partners.begin(), partners.end());
            for (btBroadphaseProxy* other : m_scratch) {
                auto* q = static_cast<btDbvtProxy*>(other);
                if (!Intersect(p->leaf->volume, q->leaf->volume)) m_paircache->removeOverlappingPair(p, q, dispatcher);
            }
        }
    }
}

// Does what Bullet's collide does with the stage it is about to visit: every
// proxy in it goes to the still tree and to the list of still proxies, and the
// still tree is tidied over the next steps. Bullet then finds the stage empty.
void Broadphase::settleInBulk()
{
    const int stage = (m_stageCurrent + 1) % STAGECOUNT;
    int count = 0;
    for (btDbvtProxy* p = m_stageRoots[stage]; p && count < kBulkProxies; p = p->links[1]) ++count;
    if (count < kBulkProxies) return;

    std::vector<btDbvtProxy*> items;
    for (btDbvtProxy* p = m_stageRoots[stage]; p; p = p->links[1]) items.push_back(p);
    m_stageRoots[stage] = nullptr;
    // Removing leaves one by one from a chain refits every node above each.
    if (std::size_t(m_sets[DYNAMIC_SET].m_leaves) == items.size()) m_sets[DYNAMIC_SET].optimizeTopDown();
    for (btDbvtProxy* p : items) {
        // In Bullet's order: each goes to the head of the still list.
        p->links[0] = nullptr;
        p->links[1] = m_stageRoots[STAGECOUNT];
        if (p->links[1]) p->links[1]->links[0] = p;
        m_stageRoots[STAGECOUNT] = p;
        m_sets[DYNAMIC_SET].remove(p->leaf);
        p->leaf = nullptr;
        p->stage = STAGECOUNT;
    }
    std::vector<btDbvtProxy*> order;
    middleOutwards(items, order);
    for (btDbvtProxy* p : order)
        p->leaf = m_sets[FIXED_SET].insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
    m_fixedleft = m_sets[FIXED_SET].m_leaves;
    m_needcleanup = true;
}

}  // namespace newton
