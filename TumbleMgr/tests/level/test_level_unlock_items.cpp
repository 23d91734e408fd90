// A level's unlock items: lookups, removal that hands the reference to the caller, and generated
// names.
#include <gtest/gtest.h>

#include "TxBasicDominoSet.h"
#include "TxUnlockItem.h"

namespace
{

CTxUnlockItem* MakeItem(const char* name, unsigned char guidByte)
{
    auto* item = new CTxUnlockItem();
    item->SetName(name);
    zelGUID guid{};
    reinterpret_cast<unsigned char*>(&guid)[15] = guidByte;
    item->SetGUID(guid);
    return item;
}

} // namespace

TEST(LevelUnlockItems, RemovalLeavesTheItemWithTheCaller)
{
    CTxUnlockItem* first = MakeItem("A", 1);
    CTxUnlockItem* second = MakeItem("B", 2);
    {
        CTxBasicDominoSet level;
        level.AddUnlockItem(first);
        level.AddUnlockItem(second);
        level.AddUnlockItem(first); // listed once
        level.AddUnlockItem(static_cast<CTxUnlockItem*>(nullptr));
        EXPECT_EQ(level.GetUnlockItemCount(), 2u);
        EXPECT_EQ(level.GetUnlockItem(0), first);
        EXPECT_EQ(level.GetUnlockItem(2), nullptr);
        EXPECT_EQ(level.GetUnlockItemByGUID(second->GetGUID()), second);
        zelGUID none{};
        EXPECT_EQ(level.GetUnlockItemByGUID(none), nullptr);
        level.RemoveUnlockItem(first);
        level.RemoveUnlockItem(static_cast<CTxUnlockItem*>(nullptr));
        EXPECT_EQ(level.GetUnlockItemCount(), 1u);
        EXPECT_EQ(level.GetUnlockItem(0), second);
        // The level's reference to the removed item is now the caller's.
        EXPECT_EQ(first->Release(), 1);
        EXPECT_EQ(first->Release(), 0);
        EXPECT_EQ(second->AddRef(), 3);
        second->Release();
    }
    EXPECT_EQ(second->Release(), 0); // the unloaded level gave its reference back
}

TEST(LevelUnlockItems, ItemsAlwaysTakeAGeneratedName)
{
    CTxBasicDominoSet level;
    CTxUnlockItem* a = MakeItem("Key", 1);
    CTxUnlockItem* b = MakeItem("unlock_0001", 2);
    CTxUnlockItem* c = MakeItem("Unlock_0002", 3);
    for (CTxUnlockItem* item : {a, b, c})
    {
        level.AddUnlockItem(item);
        item->Release();
    }
    level.EnsureUniqueName(a); // b holds Unlock_0001 (case ignored), c Unlock_0002
    EXPECT_STREQ(a->GetName(), "Unlock_0003");
    level.EnsureUniqueName(b); // its own name never clashes with itself
    EXPECT_STREQ(b->GetName(), "Unlock_0001");
    auto* outside = MakeItem("Unique", 4);
    level.EnsureUniqueName(outside); // not listed, still named against the list
    EXPECT_STREQ(outside->GetName(), "Unlock_0004");
    outside->Release();
    level.EnsureUniqueName(static_cast<CTxUnlockItem*>(nullptr));
}
