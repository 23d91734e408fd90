// Model editing: bounds of the whole model or one subdivision.
#include <cmath>
#include <cstring>

#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

namespace
{
// Computes a box around one subdivision or around the whole model, and a centre from it. Both
// bounds queries pass their own per-subdivision getter to one shared union, which walks the linked
// list anew on each call, so the model keeps no combined box. A result of 0 comes with both
// corners set to zero.
template <class BoundsOf>
int UnionBounds(CZelVSubdivisionInfo* first, CZelVSubdivisionInfo* named, VTriple& minimum, VTriple& maximum,
                BoundsOf boundsOf)
{
    // When GetSubdivision returns null, whatever name was passed, this test fails and the whole
    // list is measured.
    if (named != nullptr)
    {
        if (boundsOf(named, minimum, maximum))
            return 1;
        minimum = maximum = VTriple{0, 0, 0};
        return 0;
    }
    int have = 0;
    for (CZelVSubdivisionInfo* sub = first; sub != nullptr; sub = sub->GetNext())
    {
        VTriple lo, hi;
        if (!boundsOf(sub, lo, hi))
            continue;
        // The first box found seeds the result; starting from zero would pull in the origin. Boxes
        // spanning 5 to 7 and 9 to 12 in x give 5 to 12, not 0 to 12.
        if (!have)
        {
            minimum = lo;
            maximum = hi;
            have = 1;
            continue;
        }
        minimum = VTriple{std::fmin(minimum.x, lo.x), std::fmin(minimum.y, lo.y), std::fmin(minimum.z, lo.z)};
        maximum = VTriple{std::fmax(maximum.x, hi.x), std::fmax(maximum.y, hi.y), std::fmax(maximum.z, hi.z)};
    }
    if (!have)
        minimum = maximum = VTriple{0, 0, 0};
    return have;
}
} // namespace

int CZelVModel::GetBounds(const char* name, VTriple& minimum, VTriple& maximum)
{
    return UnionBounds(m_pSubdivisions, GetSubdivision(name), minimum, maximum,
                       [](CZelVSubdivisionInfo* s, VTriple& lo, VTriple& hi) { return s->GetBounds(lo, hi); });
}

int CZelVModel::GetIdentityBounds(const char* name, VTriple& minimum, VTriple& maximum)
{
    return UnionBounds(m_pSubdivisions, GetSubdivision(name), minimum, maximum,
                       [](CZelVSubdivisionInfo* s, VTriple& lo, VTriple& hi) { return s->GetIdentityBounds(lo, hi); });
}

int CZelVModel::GetCenter(const char* name, VTriple& centre)
{
    VTriple lo, hi;
    // On failure the caller's centre stays untouched, unlike the zeroed bounds.
    if (!GetBounds(name, lo, hi))
        return 0;
    centre = VTriple{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    return 1;
}

void CZelVModel::InvalidateBounds()
{
    for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
        sub->InvalidateBounds();
}

void CZelVModel::InvalidateIdentityBounds()
{
    for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
        sub->InvalidateIdentityBounds();
}
