/*
 * Keeps, under each proxy's unique id, the list of proxies it overlaps. A pair is entered under
 * both proxies and removed from both, so it can be found from either side. Lookups and removals
 * share find, where an id past the last page simply has no list.
 */
#include "PairIndex.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>

namespace newton {

btBroadphasePair* PairIndex::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b)
{
    link(a, b);
    link(b, a);
    return nullptr;
}

void* PairIndex::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*)
{
    unlink(a, b);
    unlink(b, a);
    return nullptr;
}

const std::vector<btBroadphaseProxy*>& PairIndex::partners(const btBroadphaseProxy* proxy) const
{
    // Shared by all calls, so a reference can be returned for an id without a list.
    static const List none;
    const List* list = find(std::size_t(proxy->m_uniqueId));
    return list ? *list : none;
}

PairIndex::List* PairIndex::find(std::size_t id) const
{
    // Id 2050 is slot 2 of page 2.
    const std::size_t page = id / kPageSize;
    return page < m_pages.size() ? &(*m_pages[page])[id % kPageSize] : nullptr;
}

void PairIndex::link(btBroadphaseProxy* from, btBroadphaseProxy* to)
{
    const std::size_t id = std::size_t(from->m_uniqueId);
    while (id / kPageSize >= m_pages.size()) m_pages.push_back(std::make_unique<Page>());
    find(id)->push_back(to);
}

void PairIndex::unlink(const btBroadphaseProxy* from, const btBroadphaseProxy* to)
{
    List* found = find(std::size_t(from->m_uniqueId));
    if (!found) return;
    List& list = *found;
    // Drops one entry at most, so a pair added twice needs removing twice.
    auto it = std::find(list.begin(), list.end(), to);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
    // A removed body's list would otherwise keep its memory for good.
    if (list.empty()) List().swap(list);
}

}  // namespace newton
