/*
 * Hands out group ids and keeps one settings entry per pair of ids, filled with library defaults.
 */
#include "MaterialTable.h"

#include "Tuning.h"

namespace newton {
namespace {

MaterialPair defaultPair()
{
    MaterialPair p;
    p.softness = tuning::kDefaultSoftness;
    p.elasticity = tuning::kDefaultElasticity;
    p.staticFriction = tuning::kDefaultStaticFriction;
    p.kineticFriction = tuning::kDefaultKineticFriction;
    return p;
}

}  // namespace

MaterialTable::MaterialTable()
{
    reset();
}

void MaterialTable::reset()
{
    m_groups = 1;
    m_pairs.assign(1, defaultPair());
}

int MaterialTable::createGroup()
{
    int id = m_groups++;
    // Three groups need 6 entries; new ones go at the end, so earlier pairs keep their index.
    m_pairs.resize(std::size_t(m_groups) * (m_groups + 1) / 2, defaultPair());
    return id;
}

}  // namespace newton
