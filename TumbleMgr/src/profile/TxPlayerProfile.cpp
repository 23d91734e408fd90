// The player profile: records, parrots, tokens, items and markers.
#include "TxPlayerProfile.h"

#include <cstring>
#include <strings.h>

#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "TxRecords.h"
#include "TxResources.h"
#include "TxUnlockItem.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"

// Keeps a player's progress in memory: level records found by path, rescued parrots, unlock items,
// learned journal entries and menu markers. The profile owns what its lists point to, and Reset is
// the one place that empties them all; the constructor, the destructor and Load go through it.
// Looking up a level record creates it when it is missing, so even a plain question about a level
// can add an empty record. A name's position in the table below is also its index in m_Parrots, so
// reordering the names changes the meaning of saved flags.
const char* const g_TxProfileParrotNames[TX_PROFILE_PARROT_COUNT] = {"Pimento", "Rufio",  "Kestra",
                                                                     "Biscuit", "Tamsin", "Juniper"};

namespace
{

// The fresh profile's gifts: one hint token and a "new" marker on the main menu's fourth entry.
constexpr ZELDWORD kFreshHintTokens = 1;
constexpr const char* kFreshMarkerMenu = "MainMenu";
constexpr int kFreshMarkerItem = 3;
// The numbered levels that make up the whole game.
constexpr int kNumberedLevels = 8;

// For lists that own plain heap objects. Clearing afterwards matters, because Reset may run again
// on the same list and would otherwise delete the objects twice.
template <class T> void DeleteAll(T_ZELArray<T*>& items)
{
    for (ZELDWORD i = 0; i < items.GetSize(); ++i)
        delete items[i];
    items.Clear();
}

} // namespace

CTxoLevelRecord::CTxoLevelRecord(const char* key) : m_strKey(key) {}

CTxoLevelRecord::~CTxoLevelRecord()
{
    DeleteAll(m_CluesBought);
}

void CTxoLevelRecord::AddClueBought(const char* name)
{
    // The record keeps its own heap copy of the name and frees it in its destructor.
    m_CluesBought.Add(new CZelString(name));
}

CTxoPlayerProfile::CTxoPlayerProfile()
{
    Reset();
    // The gifts must come after Reset, which clears the markers and the tokens. Load also calls
    // Reset, so a loaded profile starts from zero tokens and doesn't get the gifts on top.
    AddNewMenuEntry(kFreshMarkerMenu, kFreshMarkerItem);
    m_bSaveHeldLevel = 0;
    m_nHintTokens = kFreshHintTokens;
}

CTxoPlayerProfile::~CTxoPlayerProfile()
{
    Reset();
}

void CTxoPlayerProfile::Reset()
{
    DeleteLevelRecords();
    ClearNewMenuEntries();
    DeleteUnlockItems();
    ClearLearnedItems();
    std::memset(m_Parrots, 0, sizeof m_Parrots);
    // The first parrot counts as rescued in every profile, even a fresh one; ReadParrots restores
    // the same rule after loading.
    m_Parrots[0] = 1;
    m_strSavePath = "";
    m_bSaveHeldLevel = 0;
    m_bAllLevelsCompleteShown = 0;
    m_nHintTokens = 0;
}

void CTxoPlayerProfile::DeleteLevelRecords()
{
    DeleteAll(m_LevelRecords);
}

void CTxoPlayerProfile::DeleteUnlockItems()
{
    // Unlock items are given back through Release, not deleted as the level records are.
    for (ZELDWORD i = 0; i < m_UnlockItems.GetSize(); ++i)
        m_UnlockItems[i]->Release();
    m_UnlockItems.Clear();
}

// --- level records ---

CTxoLevelRecord* CTxoPlayerProfile::GetLevelRecord(const CZelString& path)
{
    // Keys are compared without regard to case, so "Data\l1d.set" and "data\l1d.set" share one
    // record.
    for (ZELDWORD i = 0; i < m_LevelRecords.GetSize(); ++i)
        if (m_LevelRecords[i]->m_strKey.CompareNoCase(path) == 0)
            return m_LevelRecords[i];
    // A miss creates the record, so the result is never null. The list stores pointers, so a
    // record stays where it is while others are added, until DeleteLevelRecords.
    auto* record = new CTxoLevelRecord(path.GetString());
    m_LevelRecords.Add(record);
    return record;
}

// Here n counts from zero: 0 leads to "Data\l1d.set". AreAllLevelsComplete counts its levels from
// 1.
CTxoLevelRecord* CTxoPlayerProfile::GetLevelRecordByNumber(int n)
{
    return GetLevelRecord(FormatString("Data\\l%dd.set", n + 1));
}

CTxoLevelRecord* CTxoPlayerProfile::GetLevelRecordForSet(CTxBasicDominoSet* set)
{
    const auto* level = dynamic_cast<CDominoSet*>(set);
    const CZelString path = level != nullptr ? level->GetFilePath() : CZelString();
    const CZelString data = GetDataPath();
    const int dataLength = data.GetLength();
    // A level under the data folder is keyed relative to it, so its record matches the keys built
    // from level numbers. With a data path of "D/", the file "D/l1d.set" becomes "data\l1d.set".
    // The prefix test is case-sensitive, and a path that doesn't match is used whole as the key.
    if (dataLength < path.GetLength() && std::strncmp(path.GetString(), data.GetString(), dataLength) == 0)
        return GetLevelRecord(CZelString("data\\") + path.Mid(dataLength, path.GetLength() - dataLength));
    return GetLevelRecord(path);
}

bool CTxoPlayerProfile::IsLevelComplete(const char* path)
{
    // Only the exact value 1 counts as complete; another non-zero value does not.
    return GetLevelRecord(CZelString(path))->m_nComplete == 1;
}

bool CTxoPlayerProfile::AreAllLevelsComplete()
{
    for (int level = 1; level <= kNumberedLevels; ++level)
        if (!IsLevelComplete(FormatString("data\\l%dd.set", level).GetString()))
            return false;
    return true;
}

// --- parrots ---

void CTxoPlayerProfile::MarkParrotRescued(const char* name)
{
    if (name == nullptr)
        return;
    // Names must match exactly, including case; an unknown name changes nothing.
    for (int i = 0; i < TX_PROFILE_PARROT_COUNT; ++i)
        if (std::strcmp(name, g_TxProfileParrotNames[i]) == 0)
            m_Parrots[i] = 1;
}

int CTxoPlayerProfile::IsParrotRescued(int index) const
{
    if (index < 0 || index >= TX_PROFILE_PARROT_COUNT)
        return 0;
    return static_cast<int>(m_Parrots[index]);
}

// --- unlock items ---

void CTxoPlayerProfile::AddUnlockItem(CTxUnlockItem* item)
{
    if (item == nullptr)
        return;
    // The list takes over the caller's reference, which DeleteUnlockItems releases later.
    m_UnlockItems.Add(item);
    // This count isn't written with the level record. It grows again as the items are loaded,
    // whichever of the two comes first in the stream, because the lookup creates a missing record.
    ++GetLevelRecord(item->GetSourceLocation())->m_nUnlockItemsEarned;
}

CTxUnlockItem* CTxoPlayerProfile::FindUnlockItemByGUID(const zelGUID& guid) const
{
    for (ZELDWORD i = 0; i < m_UnlockItems.GetSize(); ++i)
        if (std::memcmp(&m_UnlockItems[i]->GetGUID(), &guid, sizeof guid) == 0)
            return m_UnlockItems[i];
    return nullptr;
}

// --- learned items ---

void CTxoPlayerProfile::LearnJournalEntries(CTxBasicDominoSet* set)
{
    // The list is rebuilt from the set each time, so entries learned from an earlier set don't
    // remain; a null set just empties it.
    ClearLearnedItems();
    T_ZELArray<CTxWorldObjectGroup*>* groups = set != nullptr ? set->GetGroupList() : nullptr;
    for (ZELDWORD i = 0; groups != nullptr && i < groups->GetSize(); ++i)
    {
        CTxWorldObjectGroup* group = (*groups)[i];
        CTxVariant* name = group != nullptr ? group->GetProperty("JournalName") : nullptr;
        if (name == nullptr)
            continue;
        const CZelString text = name->GetString();
        // Names differing only in case count as one entry, and the first group with that name
        // wins.
        if (FindLearnedItem(text) == nullptr)
            AddLearnedItem(group)->SetName(text.GetString());
    }
}

CTxLearnedItem* CTxoPlayerProfile::AddLearnedItem(CTxWorldObjectGroup* /*group*/)
{
    // The journal entry's machine template is copied from the group by the machines.
    auto* item = new CTxLearnedItem();
    m_LearnedItems.Add(item);
    return item;
}

CTxLearnedItem* CTxoPlayerProfile::FindLearnedItem(const CZelString& name) const
{
    for (ZELDWORD i = 0; i < m_LearnedItems.GetSize(); ++i)
        if (strcasecmp(m_LearnedItems[i]->GetName(), name.GetString()) == 0)
            return m_LearnedItems[i];
    return nullptr;
}

void CTxoPlayerProfile::ClearLearnedItems()
{
    for (ZELDWORD i = 0; i < m_LearnedItems.GetSize(); ++i)
        m_LearnedItems[i]->Release();
    m_LearnedItems.Clear();
}

// --- new-menu markers ---

void CTxoPlayerProfile::AddNewMenuEntry(const CZelString& menu, int item)
{
    auto* entry = new CTxoNewMenuEntry;
    entry->m_strMenu = menu;
    entry->m_nItem = item;
    m_NewMenuEntries.Add(entry);
}

void CTxoPlayerProfile::RemoveNewMenuEntry(const CZelString& menu, int item)
{
    for (ZELDWORD i = 0; i < m_NewMenuEntries.GetSize(); ++i)
    {
        CTxoNewMenuEntry* entry = m_NewMenuEntries[i];
        if (entry->m_nItem == item && entry->m_strMenu.Compare(menu) == 0)
        {
            // The array holds bare pointers, so the entry is deleted by hand before its slot goes.
            // Returning at once avoids stepping on with shifted indices; only the first match is
            // removed.
            delete entry;
            m_NewMenuEntries.RemoveAt(i);
            return;
        }
    }
}

void CTxoPlayerProfile::ClearNewMenuEntries()
{
    DeleteAll(m_NewMenuEntries);
}
