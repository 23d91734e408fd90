// An identified, named, ordered list of core objects; the base of the world-object groups.
//
// A group holds no references: whoever fills it keeps its objects alive, and Clear (1) hands
// back one reference per entry. Duplicates are allowed. Used by one thread at a time.
#pragma once

#include "TxObject.h"
#include "zelArray.h"

class TX_API CTxGroup : public CTxObject
{
public:
    // Without a name: empty for an id of 0 or less, "Group #<id>" otherwise.
    explicit CTxGroup(long id = 0, const char* name = nullptr);
    ~CTxGroup() override;

    virtual void AddElement(CTxObject* object);
    // Nothing for an index at or past the end.
    virtual void RemoveElement(ZELDWORD index);
    // Removes the first occurrence.
    virtual void RemoveElement(CTxObject* object);
    virtual void EnsureElement(CTxObject* object);
    // Removes every occurrence.
    virtual void EnsureNotElement(CTxObject* object);
    // With release set, Release once on each non-null element first.
    virtual void Clear(int release);
    virtual long GetID() const;
    virtual void SetID(long id);
    // The first non-null element with exactly that name, or null.
    virtual CTxObject* GetElement(const char* name);
    virtual CTxObject* GetElement(ZELDWORD index);
    virtual ZELDWORD GetSize() const;
    virtual int IsInGroup(const char* name);
    virtual int IsInGroup(CTxObject* object);

private:
    long m_nID;
    T_ZELArray<CTxObject*> m_Elements; // not owned
};
