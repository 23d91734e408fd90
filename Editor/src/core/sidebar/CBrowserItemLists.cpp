/*
 * Adds, selects and deletes toy-box and unlock items in whatever level the active-set source
 * returns at the time of the call. Toy-box selection lives in the thumbnail window, while unlock
 * selection is a stored name looked up again in the level. Adds and deletes alter the level first
 * and call the change callback last, so a listener sees the finished state.
 */
#include "CBrowserItemLists.h"

#include <strings.h>

#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "TxUnlockItem.h"

namespace editor
{

namespace
{

bool IsUnlockItemOf(CTxBasicDominoSet& set, const CTxUnlockItem* item)
{
    for (ZELDWORD i = 0; i < set.GetUnlockItemCount(); ++i)
        if (set.GetUnlockItem(i) == item)
            return true;
    return false;
}

} // namespace

CTxToyBoxItem* CTxToyBoxList::AddToyBoxItem(CTxWorldObjectGroup* group)
{
    CTxBasicDominoSet* set = m_ActiveSet();
    if (set == nullptr || group == nullptr)
        return nullptr;
    auto* item = new CTxToyBoxItem(group, nullptr);
    // The name is settled before the item joins the level's list. After the Release below, the
    // returned pointer is borrowed from the level.
    set->EnsureUniqueName(item);
    set->AddToyBoxItem(item);
    item->Release(); // the level holds its own reference
    ReloadThumbnails();
    Changed();
    return item;
}

void CTxToyBoxList::SelectToyBoxItem(CTxToyBoxItem* item)
{
    if (m_pThumbs != nullptr)
        m_pThumbs->SelectThumbnailByName(item != nullptr ? item->GetName() : "");
}

void CTxToyBoxList::DeleteToyBoxItem(CTxToyBoxItem* item)
{
    if (item == nullptr)
        return;
    // The thumbnail of the item must not stay selected while the item goes.
    if (GetSelectedToyBoxItem() == item)
        SelectToyBoxItem(nullptr);
    if (CTxBasicDominoSet* set = m_ActiveSet())
        set->RemoveToyBoxItem(item);
    ReloadThumbnails();
    Changed();
}

void CTxToyBoxList::Changed()
{
    if (m_Changed)
        m_Changed();
}

CTxToyBoxItem* CTxToyBoxList::GetSelectedToyBoxItem()
{
    if (m_pThumbs == nullptr)
        return nullptr;
    // The layout may have been invalidated by ReloadThumbnails, so it is rebuilt before the
    // selection is read. The cast gives null for no selection or for another kind of thumbnail.
    m_pThumbs->RebuildLayout();
    auto* thumbnail = dynamic_cast<CTxToyBoxItemRenderThumbnail*>(m_pThumbs->GetSelected());
    return thumbnail != nullptr ? thumbnail->GetItem() : nullptr;
}

void CTxToyBoxList::ReloadThumbnails()
{
    if (m_pThumbs == nullptr)
        return;
    m_pThumbs->InvalidateLayout();
    m_pThumbs->GetParent().InvalidateParent();
}

CTxUnlockItem* CTxUnlockList::AddUnlockItem(CTxWorldObjectGroup* group)
{
    CTxBasicDominoSet* set = m_ActiveSet();
    if (set == nullptr || group == nullptr)
        return nullptr;
    auto* item = new CTxUnlockItem(group);
    set->EnsureUniqueName(item);
    set->AddUnlockItem(item);
    item->Release(); // the level holds its own reference
    Changed();
    return item;
}

CTxUnlockItem* CTxUnlockList::GetSelectedUnlockItem()
{
    CTxBasicDominoSet* set = m_ActiveSet();
    if (set == nullptr || m_Selected.empty())
        return nullptr;
    for (ZELDWORD i = 0; i < set->GetUnlockItemCount(); ++i)
    {
        CTxUnlockItem* item = set->GetUnlockItem(i);
        // The match ignores case and the first one wins, so "toy_a" finds "Toy_A". Looking up by
        // name means no pointer is left behind when an item goes.
        if (item != nullptr && strcasecmp(item->GetName(), m_Selected.c_str()) == 0)
            return item;
    }
    return nullptr;
}

void CTxUnlockList::SelectUnlockItem(CTxUnlockItem* item)
{
    m_Selected = item != nullptr ? item->GetName() : "";
}

void CTxUnlockList::DeleteUnlockItem(CTxUnlockItem* item)
{
    if (item == nullptr)
        return;
    // The selection is compared before the removal, since the lookup finds only items still in the
    // level.
    if (GetSelectedUnlockItem() == item)
        SelectUnlockItem(nullptr);
    CTxBasicDominoSet* set = m_ActiveSet();
    // Membership is checked because the Release below is owed only when the level really gave up
    // its reference; for a foreign item it would drop someone else's.
    if (set != nullptr && IsUnlockItemOf(*set, item))
    {
        set->RemoveUnlockItem(item);
        item->Release(); // removing handed the level's reference over
    }
    Changed();
}

void CTxUnlockList::Changed()
{
    if (m_Changed)
        m_Changed();
}

} // namespace editor
