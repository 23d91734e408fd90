// A level's toy-box items: lookups, removal with its reference, and generated names.
#include <gtest/gtest.h>

#include "TxBasicDominoSet.h"

namespace
{

CTxToyBoxItem* MakeItem(const char* name, unsigned char guidByte)
{
    auto* item = new CTxToyBoxItem();
    item->SetName(name);
    zelGUID guid{};
    reinterpret_cast<unsigned char*>(&guid)[0] = guidByte;
    item->SetGUID(guid);
    return item;
}

} // namespace

TEST(LevelItems, LookupAndRemovalGiveTheReferenceBack)
{
    CTxBasicDominoSet level;
    CTxToyBoxItem* first = MakeItem("A", 1);
    CTxToyBoxItem* second = MakeItem("B", 2);
    level.AddToyBoxItem(first);
    level.AddToyBoxItem(second);
    level.AddToyBoxItem(nullptr);
    EXPECT_EQ(level.GetToyBoxItemCount(), 2u);
    EXPECT_EQ(level.GetToyBoxItem(1), second);
    EXPECT_EQ(level.GetToyBoxItem(2), nullptr);
    EXPECT_EQ(level.GetToyBoxItemByGUID(second->GetGUID()), second);
    zelGUID none{};
    EXPECT_EQ(level.GetToyBoxItemByGUID(none), nullptr);
    level.RemoveToyBoxItem(first);
    level.RemoveToyBoxItem(nullptr);
    EXPECT_EQ(level.GetToyBoxItemCount(), 1u);
    EXPECT_EQ(first->Release(), 0); // the level no longer holds it
    second->Release();              // the level still does, until it unloads
}

TEST(LevelItems, ItemsAlwaysTakeAGeneratedName)
{
    CTxBasicDominoSet level;
    CTxToyBoxItem* a = MakeItem("Rocket", 1);
    CTxToyBoxItem* b = MakeItem("toy_0001", 2);
    CTxToyBoxItem* c = MakeItem("Toy_0002", 3);
    CTxToyBoxItem* d = MakeItem("Toy_0001", 4);
    for (CTxToyBoxItem* item : {a, b, c, d})
    {
        level.AddToyBoxItem(item);
        item->Release();
    }
    level.EnsureUniqueName(a); // b holds Toy_0001 (case ignored), c Toy_0002, d Toy_0001 again
    EXPECT_STREQ(a->GetName(), "Toy_0003");
    level.EnsureUniqueName(d); // Toy_0001 to Toy_0003 are now the others'
    EXPECT_STREQ(d->GetName(), "Toy_0004");
    level.EnsureUniqueName(d); // its own name never clashes with itself
    EXPECT_STREQ(d->GetName(), "Toy_0004");
    level.EnsureUniqueName(static_cast<CTxToyBoxItem*>(nullptr));
}
