// Repairing checkpoint keys that several checkpoints hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxWorldObjectIterator.h"

namespace
{

// A level that keeps checkpoints, as the playable level does, for hint bit 0x100.
class CheckpointLevel : public CTxBasicDominoSet
{
public:
    // Add keeps the reference that new gave, so the level gives each one back here.
    ~CheckpointLevel() override
    {
        for (ZELDWORD i = 0; i < checkpoints.GetSize(); ++i)
            checkpoints[i]->Release();
    }
    // The returned pointer is borrowed: it stays valid while the level lives, and the caller must
    // not release it.
    CTxCheckpoint* Add(unsigned char key)
    {
        auto* checkpoint = new CTxCheckpoint(key);
        checkpoints.Add(checkpoint);
        return checkpoint;
    }
    CTxWorldObject* GetFirstObject(std::uint32_t mask, CTxWorldObjectIterator& iterator) override
    {
        CTxBasicDominoSet::GetFirstObject(mask, iterator);
        // The array has to be handed to the iterator before the first object is asked for, or the
        // walk would begin without the checkpoints.
        if ((mask & TX_HINT_CHECKPOINT) != 0)
            iterator.AddArray(&checkpoints);
        return iterator.GetFirstWorldObject();
    }
    std::string Keys() const
    {
        std::string keys;
        for (ZELDWORD i = 0; i < checkpoints.GetSize(); ++i)
        {
            // The cast holds because Add stores nothing but CTxCheckpoint objects in the array.
            const unsigned char key = static_cast<CTxCheckpoint*>(checkpoints[i])->GetKey();
            // A checkpoint without a key shows as '-', so its place in the string still matches
            // its index in the array.
            keys += key == 0 ? '-' : static_cast<char>(key);
        }
        return keys;
    }
    T_ZELArray<CTxWorldObject*> checkpoints;
};

} // namespace

TEST(CheckpointKeys, ThePreferredCheckpointKeepsAContestedKey)
{
    CheckpointLevel level;
    level.Add('A');
    CTxCheckpoint* preferred = level.Add('A');
    level.Add('A');
    level.Add('B');
    level.Add(0);
    level.FixInvalidCheckpointKeys(preferred);
    // Index 1 is the preferred one and keeps A; index 0 becomes C, index 2 becomes D, and the
    // keyless one at index 4 is left keyless.
    EXPECT_EQ(level.Keys(), "CADB-"); // B is taken, so the others get C and D
    EXPECT_STREQ(preferred->GetName(), "Camera A");
    EXPECT_STREQ(static_cast<CTxCheckpoint*>(level.checkpoints[0])->GetName(), "Camera C");
}

TEST(CheckpointKeys, WithoutAPreferenceTheFirstHolderKeepsItsKey)
{
    CheckpointLevel level;
    level.Add('z'); // kept upper-case
    level.Add('Z');
    level.Add('9');
    level.FixInvalidCheckpointKeys(nullptr);
    // The 'z' is stored as Z, so the second checkpoint is a duplicate and gets the first free key,
    // A.
    EXPECT_EQ(level.Keys(), "ZA9");
}

TEST(CheckpointKeys, TheThirtySeventhGetsNoKey)
{
    CheckpointLevel level;
    for (int i = 0; i < 37; ++i)
        level.Add('A');
    level.FixInvalidCheckpointKeys(nullptr);
    // 26 letters and 10 digits make 36 keys, handed out letters first, so the last of the 37 ends
    // with key 0.
    EXPECT_EQ(level.Keys(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-");
}

TEST(CheckpointKeys, CheckpointsAreFoundByKey)
{
    CheckpointLevel level;
    level.Add('B');
    // Added in lower case and looked up in upper case: the stored key is what the search compares.
    CTxCheckpoint* c = level.Add('c');
    EXPECT_EQ(level.GetCheckpoint('C'), c);
    EXPECT_EQ(level.GetCheckpoint('D'), nullptr);
}
