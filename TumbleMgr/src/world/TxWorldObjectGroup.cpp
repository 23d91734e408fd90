// A group of world objects: its element list kept in step with the objects, and its bounds.
#include "TxWorldObjectGroup.h"

#include <algorithm>

#include "TxMatrix.h"
#include "TxWorldObject.h"
#include "zelLua.h"

// All four matrices start as identity, so reading one before it is set gives no transform.
CTxWorldObjectGroup::CTxWorldObjectGroup(long id, const char* name) : CTxGroup(id, name)
{
    MatIdentity(m_Matrix);
    MatIdentity(m_PreRollbackMatrix);
    MatIdentity(m_PreSimMatrix);
    MatIdentity(m_ToyBoxMatrix);
}

// Clears the members' links back to this group. The element list is still usable here because the
// base class is destroyed only after this body ends.
CTxWorldObjectGroup::~CTxWorldObjectGroup()
{
    ZelLuaDetachObject(this);
    ReleaseGroupState();
    // The elements outlive the group only as ungrouped objects.
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* object = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (object == nullptr)
            continue;
        // A member may point to another group by now, so only a link to this one is cleared.
        if (object->GetGroup() == this)
            object->SetGroup(nullptr, 0);
        if (object->GetTemplateGroup() == this)
            object->SetTemplateGroup(nullptr, 0);
    }
}

// With recalculate at 0 the bounds stay out of date until CalculateBounds is called.
void CTxWorldObjectGroup::AddWorldObject(CTxWorldObject* object, int recalculate)
{
    if (object == nullptr)
        return;
    AddElement(object);
    if (recalculate)
        CalculateBounds();
}

void CTxWorldObjectGroup::RemoveWorldObject(CTxWorldObject* object, int recalculate)
{
    EnsureNotElement(object, recalculate);
    // An emptied group is reset here even when recalculate is 0, because CalculateBounds leaves
    // the old bounds in place when there are no members.
    if (GetSize() == 0)
    {
        m_bSelected = 0;
        m_BoundsMin = m_BoundsMax = VTriple{};
    }
}

void CTxWorldObjectGroup::CalculateBounds()
{
    bool any = false;
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* object = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (object == nullptr)
            continue;
        object->CalculateBounds();
        VTriple lo;
        VTriple hi;
        object->GetBounds(lo, hi);
        // The first object replaces the old bounds instead of joining them. Members spanning x 2
        // to 5 and 4 to 9 give 2 to 9; starting from zero would wrongly give 0 to 9.
        if (!any)
        {
            m_BoundsMin = lo;
            m_BoundsMax = hi;
            any = true;
            continue;
        }
        m_BoundsMin =
            VTriple{std::min(m_BoundsMin.x, lo.x), std::min(m_BoundsMin.y, lo.y), std::min(m_BoundsMin.z, lo.z)};
        m_BoundsMax =
            VTriple{std::max(m_BoundsMax.x, hi.x), std::max(m_BoundsMax.y, hi.y), std::max(m_BoundsMax.z, hi.z)};
    }
    // Without members the bounds stay as they are.
}

void CTxWorldObjectGroup::GetBounds(VTriple& minimum, VTriple& maximum) const
{
    minimum = m_BoundsMin;
    maximum = m_BoundsMax;
}

// The middle of the stored bounds, so it is only as current as they are: x from 2 to 9 gives 5.5.
VTriple CTxWorldObjectGroup::GetCenter() const
{
    return VTriple{(m_BoundsMin.x + m_BoundsMax.x) / 2.0f, (m_BoundsMin.y + m_BoundsMax.y) / 2.0f,
                   (m_BoundsMin.z + m_BoundsMax.z) / 2.0f};
}

// Only the group's matrix is stored; the members are not moved here.
void CTxWorldObjectGroup::SetMatrix(const float m[16])
{
    MatCopy(m_Matrix, m);
}

void CTxWorldObjectGroup::SetPreRollbackMatrix(const float m[16])
{
    MatCopy(m_PreRollbackMatrix, m);
}
