// Body pairs whose contacts the callbacks refused in the current step. The
// dispatcher consults it so that the continuous-collision sweep at the end of
// the step does not stop a body at a contact that was just refused.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

class btCollisionObject;

namespace newton {

class ContactVeto {
public:
    void clear() { m_pairs.clear(); }
    void add(const btCollisionObject* a, const btCollisionObject* b) { m_pairs.push_back(ordered(a, b)); }
    // Once all pairs of the step are in; contains() needs the order.
    void seal()
    {
        std::sort(m_pairs.begin(), m_pairs.end());
        m_pairs.erase(std::unique(m_pairs.begin(), m_pairs.end()), m_pairs.end());
    }
    bool contains(const btCollisionObject* a, const btCollisionObject* b) const
    {
        return !m_pairs.empty() && std::binary_search(m_pairs.begin(), m_pairs.end(), ordered(a, b));
    }

private:
    using Pair = std::pair<const btCollisionObject*, const btCollisionObject*>;
    static Pair ordered(const btCollisionObject* a, const btCollisionObject* b)
    {
        return a < b ? Pair{a, b} : Pair{b, a};
    }

    std::vector<Pair> m_pairs;
};

}  // namespace newton
