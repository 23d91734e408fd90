// The level's unlock items and their generated names.
#include <strings.h>

#include <cstdio>

#include "TxBasicDominoSet.h"
#include "TxUnlockItem.h"

// Keeps the level's list of unlock items, found by position or GUID, takes a reference on each
// item added, and gives items numbered names that no other listed item has.
CTxUnlockItem* CTxBasicDominoSet::GetUnlockItem(ZELDWORD index)
{
    return index < m_UnlockItems.GetSize() ? m_UnlockItems[index] : nullptr;
}

CTxUnlockItem* CTxBasicDominoSet::GetUnlockItemByGUID(const zelGUID& guid)
{
    for (ZELDWORD i = 0; i < m_UnlockItems.GetSize(); ++i)
        if (zelCompareGUID(m_UnlockItems[i]->GetGUID(), guid) == 0)
            return m_UnlockItems[i];
    return nullptr;
}

void CTxBasicDominoSet::AddUnlockItem(CTxUnlockItem* item)
{
    if (item == nullptr)
        return;
    // Listed once: removal hands exactly one reference back.
    for (ZELDWORD i = 0; i < m_UnlockItems.GetSize(); ++i)
        if (m_UnlockItems[i] == item)
            return;
    item->AddRef();
    m_UnlockItems.Add(item);
}

void CTxBasicDominoSet::RemoveUnlockItem(CTxUnlockItem* item)
{
    // Walks from the end, so RemoveAt shifts only entries already looked at.
    for (ZELDWORD i = m_UnlockItems.GetSize(); i-- > 0;)
        if (m_UnlockItems[i] == item)
            m_UnlockItems.RemoveAt(i);
}

// Renames the item even if its present name is unique. With Unlock_0001 and Unlock_0002 held by
// others, it becomes Unlock_0003.
void CTxBasicDominoSet::EnsureUniqueName(CTxUnlockItem* item)
{
    if (item == nullptr)
        return;
    char candidate[32] = "Unlock_0001";
    long counter = 2;
    for (ZELDWORD i = 0; i < m_UnlockItems.GetSize(); ++i)
    {
        if (m_UnlockItems[i] != item && strcasecmp(m_UnlockItems[i]->GetName(), candidate) == 0)
        {
            std::snprintf(candidate, sizeof candidate, "Unlock_%04ld", counter++);
            // The largest unsigned value; the loop's ++i wraps it to 0, so entries already passed
            // are checked against the new name too.
            i = static_cast<ZELDWORD>(-1); // the pass starts again with the new candidate
        }
    }
    item->SetName(candidate);
}
