// Per-pair contact settings of material group ids. Group 0 is the default group;
// every created group gets the library defaults with every group, itself included.
#pragma once

#include <vector>

#include "Newton.h"

namespace newton {

struct MaterialPair {
    float softness;
    float elasticity;
    float staticFriction;
    float kineticFriction;
    bool collidable = true;
    void* userData = nullptr;
    NewtonContactBegin begin = nullptr;
    NewtonContactProcess process = nullptr;
    NewtonContactEnd end = nullptr;

    bool hasCallbacks() const { return begin || process || end; }
};

class MaterialTable {
public:
    MaterialTable();

    int groupCount() const { return m_groups; }
    bool valid(int id) const { return id >= 0 && id < m_groups; }
    int createGroup();
    // Back to the default group alone, with library defaults.
    void reset();

    // The pair of two valid ids (order does not matter).
    MaterialPair& pair(int id0, int id1) { return m_pairs[index(id0, id1)]; }
    const MaterialPair& pair(int id0, int id1) const { return m_pairs[index(id0, id1)]; }

private:
    std::size_t index(int a, int b) const
    {
        if (a > b) std::swap(a, b);
        return std::size_t(b) * (b + 1) / 2 + a;
    }

    int m_groups = 0;
    std::vector<MaterialPair> m_pairs;  // lower triangle, row by row
};

}  // namespace newton
