// A physics joint as the level files it: a world object (hint 0x20000) linking a parent and a
// child object (neither owned). The joint registers itself with both objects while it is filed and
// unregisters when taken out; it is isolated once it links no object. The hinge and ball-and-socket
// kinds, their records and what they hand the physics module derive from it.
#pragma once

#include "TxWorldObject.h"

constexpr std::uint32_t TX_HINT_JOINT = 0x20000;

class TX_API CTxPJoint : public CTxWorldObject
{
public:
    CTxPJoint(CTxWorldObject* parent, CTxWorldObject* child);

    CTxWorldObject* GetParentObject() const { return m_pParent; }
    CTxWorldObject* GetChildObject() const { return m_pChild; }
    // The joint joins the related-joint lists of its objects (once each).
    virtual void EnsureWorldObjectRelationships();
    // The joint leaves those lists.
    virtual void EnsureNotWorldObjectRelationships();
    // 1 when the joint links no object any more.
    virtual int IsIsolated() const;
    // Forgets both objects (without touching their lists).
    virtual void ClearRelatedWorldObjects();
    // Holds the new object wherever it held the old one.
    virtual void ReplaceRelatedWorldObject(CTxWorldObject* oldObject, CTxWorldObject* newObject);

private:
    CTxWorldObject* m_pParent; // not owned
    CTxWorldObject* m_pChild;  // not owned
};
