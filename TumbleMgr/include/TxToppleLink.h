// Topple links: the world objects that take part in topple chains and are found by an id (the
// level keeps them in one list, FindToppleLinkByID). The domino is the one kind of link. A link
// resets its topple state around a simulation without telling the level. An endpoint names a
// link and the direction it topples in.
#pragma once

#include "TxWorldObject.h"

class TX_API CTxToppleLink : public CTxWorldObject
{
public:
    CTxToppleLink();
    ~CTxToppleLink() override;

    // "ID" (any case): the value negated (one variant per link, overwritten by the next call).
    CTxVariant* GetProperty(const char* name, CTxVariant* defaultValue = nullptr) override;
    using CTxWorldObject::SetProperty;
    // "ID" (any case): the link id becomes the value's integer, negated when positive; the
    // property is stored in every case.
    void SetProperty(const char* name, const CTxVariant& value) override;
    // *target null: a new link; then the world object's copy (the id travels with "ID").
    void Copy(CTxObject** target) override;
    // The world object's handling, then the topple state back to 0 without telling the level.
    void OnSimulationBegin() override;
    void OnSimulationEnd() override;
    std::int32_t GetID() const override { return m_nLinkID; }
    // The world object's handling, then the owned links are deleted.
    void Editor_OnUndelete() override;
    // Stores the id, then sets "ID" to it (so a positive id ends up negated).
    virtual void SetID(std::int32_t id);
    // The domino of the other link nearest the point; null for a plain link.
    virtual CTxToppleLink* GetClosestDomino(CTxToppleLink* other, VTriple& point);

    // Where a link would drop the references others hold to it; nothing is held yet.
    void Dereference(CTxToppleLink*) {}
    void Dereference(CTxBasicDominoSet*) {}
    void DereferenceFromWorld();

protected:
    // The topple state set directly (the level is not told).
    void ResetToppleState();

private:
    std::int32_t m_nLinkID = 0;
    CTxObject* m_pOwnedLinks = nullptr; // chained through GetNext, owned
    CTxVariant* m_pIDAnswer = nullptr;  // the last "ID" answer
};

class TX_API CTxEndpoint : public CTxObject
{
public:
    CTxEndpoint(CTxToppleLink* link, const VTriple& direction) : m_pLink(link), m_Direction(direction) {}
    CTxEndpoint(const CTxEndpoint& other) : CTxObject(), m_pLink(other.m_pLink), m_Direction(other.m_Direction) {}
    CTxEndpoint& operator=(const CTxEndpoint& other)
    {
        m_pLink = other.m_pLink;
        m_Direction = other.m_Direction;
        return *this;
    }
    CTxToppleLink* GetLink() const { return m_pLink; }
    VTriple GetToppleDirection() const { return m_Direction; }
    void SetToppleDirection(const VTriple& direction) { m_Direction = direction; }

private:
    CTxToppleLink* m_pLink; // not owned
    VTriple m_Direction;
};
