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
    static const std::vector<btBroadphaseProxy*> none;
    const std::size_t id = std::size_t(proxy->m_uniqueId);
    return id < m_partners.size() ? m_partners[id] : none;
}

void PairIndex::link(btBroadphaseProxy* from, btBroadphaseProxy* to)
{
    const std::size_t id = std::size_t(from->m_uniqueId);
    if (id >= m_partners.size()) m_partners.resize(std::max(id + 1, m_partners.size() * 2));
    m_partners[id].push_back(to);
}

void PairIndex::unlink(const btBroadphaseProxy* from, const btBroadphaseProxy* to)
{
    const std::size_t id = std::size_t(from->m_uniqueId);
    if (id >= m_partners.size()) return;
    std::vector<btBroadphaseProxy*>& list = m_partners[id];
    auto it = std::find(list.begin(), list.end(), to);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
    // A removed body's list would otherwise keep its memory for good.
    if (list.empty()) std::vector<btBroadphaseProxy*>().swap(list);
}

}  // namespace newton
