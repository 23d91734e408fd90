/*
 * Gathers cord points into a circuit and totals its power. The constructor keeps each point and
 * its parent object, counting a parent once however many points it carries, and IsSameCircuit then
 * compares another list of points with the stored one regardless of order.
 */
#include "TxCircuit.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "TxCords.h"
#include "TxVariant.h"

namespace
{

std::vector<CTxCordCtrlPoint*> Sorted(const T_ZELArray<CTxCordCtrlPoint*>& points)
{
    std::vector<CTxCordCtrlPoint*> out;
    for (ZELDWORD i = 0; i < points.GetSize(); ++i)
        out.push_back(points[i]);
    // std::less gives a total order even for pointers to unrelated objects, which a plain < does
    // not promise.
    std::sort(out.begin(), out.end(), std::less<CTxCordCtrlPoint*>());
    return out;
}

} // namespace

CTxCircuit::CTxCircuit(const T_ZELArray<CTxCordCtrlPoint*>& points)
{
    for (ZELDWORD i = 0; i < points.GetSize(); ++i)
    {
        CTxCordCtrlPoint* point = points[i];
        m_Points.Add(point);
        CTxWorldObject* parent = point != nullptr ? point->GetParentObject() : nullptr;
        if (parent == nullptr)
            continue;
        bool known = false;
        for (ZELDWORD j = 0; j < m_Objects.GetSize() && !known; ++j)
            known = m_Objects[j] == parent;
        if (known)
            continue;
        m_Objects.Add(parent);
        if (CTxVariant* power = parent->GetProperty("CircuitPower"))
            m_fPower += static_cast<float>(power->AsNumber());
    }
}

int CTxCircuit::IsSameCircuit(const T_ZELArray<CTxCordCtrlPoint*>& points) const
{
    // Two empty lists do not count as the same circuit.
    if (points.GetSize() != m_Points.GetSize() || points.GetSize() == 0)
        return 0;
    return Sorted(points) == Sorted(m_Points) ? 1 : 0;
}
