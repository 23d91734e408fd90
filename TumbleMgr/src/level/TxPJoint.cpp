// The part of a joint the level relies on: its two objects and its entries in their lists.
#include "TxPJoint.h"

CTxPJoint::CTxPJoint(CTxWorldObject* parent, CTxWorldObject* child) : m_pParent(parent), m_pChild(child)
{
    SetHint(TX_HINT_JOINT);
}

namespace
{

int IsRelated(const CTxWorldObject* object, const CTxPJoint* joint)
{
    for (std::int32_t i = 0; i < object->GetRelatedJointCount(); ++i)
        if (object->GetRelatedJoint(i) == joint)
            return 1;
    return 0;
}

void Relate(CTxWorldObject* object, CTxPJoint* joint)
{
    if (object != nullptr && IsRelated(object, joint) == 0)
        object->AddRelatedJoint(joint);
}

void Unrelate(CTxWorldObject* object, CTxPJoint* joint)
{
    if (object == nullptr)
        return;
    while (IsRelated(object, joint) != 0)
        object->RemoveRelatedJoint(joint);
}

} // namespace

void CTxPJoint::EnsureWorldObjectRelationships()
{
    Relate(m_pParent, this);
    Relate(m_pChild, this);
}

void CTxPJoint::EnsureNotWorldObjectRelationships()
{
    Unrelate(m_pParent, this);
    Unrelate(m_pChild, this);
}

int CTxPJoint::IsIsolated() const
{
    return m_pParent == nullptr && m_pChild == nullptr ? 1 : 0;
}

void CTxPJoint::ClearRelatedWorldObjects()
{
    m_pParent = nullptr;
    m_pChild = nullptr;
}

void CTxPJoint::ReplaceRelatedWorldObject(CTxWorldObject* oldObject, CTxWorldObject* newObject)
{
    if (m_pParent == oldObject)
        m_pParent = newObject;
    if (m_pChild == oldObject)
        m_pChild = newObject;
}
