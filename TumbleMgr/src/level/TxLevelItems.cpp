// The level's toy-box items and their generated names.
#include <strings.h>

#include <cstdio>

#include "TxBasicDominoSet.h"

// Keeps the toy-box items in a list with one reference per entry, finds them by index or GUID, and
// generates names that no other listed item bears. Lookups return null when nothing matches, and
// the pointers they return carry no reference for the caller.
CTxToyBoxItem* CTxBasicDominoSet::GetToyBoxItem(ZELDWORD index)
{
    return index < m_ToyBoxItems.GetSize() ? m_ToyBoxItems[index] : nullptr;
}

CTxToyBoxItem* CTxBasicDominoSet::GetToyBoxItemByGUID(const zelGUID& guid)
{
    for (ZELDWORD i = 0; i < m_ToyBoxItems.GetSize(); ++i)
        if (zelCompareGUID(m_ToyBoxItems[i]->GetGUID(), guid) == 0)
            return m_ToyBoxItems[i];
    return nullptr;
}

void CTxBasicDominoSet::AddToyBoxItem(CTxToyBoxItem* item)
{
    if (item == nullptr)
        return;
    item->AddRef();
    m_ToyBoxItems.Add(item);
}

void CTxBasicDominoSet::RemoveToyBoxItem(CTxToyBoxItem* item)
{
    if (item == nullptr)
        return;
    // Each occurrence was added with its own reference.
    for (ZELDWORD i = m_ToyBoxItems.GetSize(); i-- > 0;)
    {
        // The loop runs from the end, so a removal shifts only entries already looked at.
        if (m_ToyBoxItems[i] == item)
        {
            m_ToyBoxItems.RemoveAt(i);
            item->Release();
        }
    }
}

// Gives the item the first free name in the series, whatever it was called before; case is
// ignored. If other items are Toy_0001 and Toy_0002, it becomes Toy_0003.
void CTxBasicDominoSet::EnsureUniqueName(CTxToyBoxItem* item)
{
    if (item == nullptr)
        return;
    char candidate[32] = "Toy_0001";
    long counter = 2;
    for (ZELDWORD i = 0; i < m_ToyBoxItems.GetSize(); ++i)
    {
        if (m_ToyBoxItems[i] != item && strcasecmp(m_ToyBoxItems[i]->GetName(), candidate) == 0)
        {
            std::snprintf(candidate, sizeof candidate, "Toy_%04ld", counter++);
            // The loop's ++i wraps this value round to 0. Starting over is needed because an entry
            // already passed may bear the new candidate.
            i = static_cast<ZELDWORD>(-1); // the pass starts again with the new candidate
        }
    }
    item->SetName(candidate);
}
