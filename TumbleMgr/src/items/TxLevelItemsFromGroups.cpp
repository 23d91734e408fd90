// Items the level makes from a group of its objects: a toy-box item placed with a matrix, and an
// unlock item. Each is named among its kind, filed in the level's list and returned (the level
// holds the one reference).
#include "TxBasicDominoSet.h"
#include "TxUnlockItem.h"
#include "TxWorldObjectGroup.h"

CTxToyBoxItem* CTxBasicDominoSet::AddToyBoxItem(CTxWorldObjectGroup* group, const float matrix[16])
{
    if (group == nullptr)
        return nullptr;
    auto* item = new CTxToyBoxItem(group, matrix);
    EnsureUniqueName(item);
    AddToyBoxItem(item);
    item->Release(); // the level's reference remains
    return item;
}

CTxUnlockItem* CTxBasicDominoSet::AddUnlockItem(CTxWorldObjectGroup* group)
{
    if (group == nullptr)
        return nullptr;
    auto* item = new CTxUnlockItem(group);
    EnsureUniqueName(item);
    AddUnlockItem(item);
    item->Release(); // the level's reference remains
    return item;
}
