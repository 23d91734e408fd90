// The hint tokens page: the dialog's token limits, and the working copy of the level's pairs that
// only the sheet's OK writes back.
#include <gtest/gtest.h>

#include "HintTokens.h"
#include "TxBasicDominoSet.h"
#include "document_fixture.h"

using namespace editor;

namespace
{
// Checks the model behind the page without any window. The level keeps times and tokens in two
// parallel arrays, which the helpers write and read as pairs. Refresh copies them into the model,
// edits touch only that copy, and Apply replaces the level's arrays with it, so comparing the
// stored pairs before and after Apply shows which step changed the level.
class HintTokensTest : public editortest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(doc->NewLevel());
    }

    CTxBasicDominoSet& Level() { return *doc->GetLevel(); }

    void SetPairs(const std::vector<HintTokenPair>& pairs)
    {
        Level().GetTimesToBeat().Clear();
        Level().GetTokensAwarded().Clear();
        for (const HintTokenPair& pair : pairs)
        {
            Level().GetTimesToBeat().Add(pair.seconds);
            Level().GetTokensAwarded().Add(pair.tokens);
        }
    }

    std::vector<HintTokenPair> StoredPairs()
    {
        std::vector<HintTokenPair> pairs;
        // The arrays are joined by index, so unequal lengths would read past the shorter one. The
        // check also fails any test whose Apply leaves them uneven.
        EXPECT_EQ(Level().GetTimesToBeat().GetSize(), Level().GetTokensAwarded().GetSize());
        for (ZELDWORD i = 0; i < Level().GetTimesToBeat().GetSize(); ++i)
            pairs.push_back({Level().GetTimesToBeat()[i], Level().GetTokensAwarded()[i]});
        return pairs;
    }

    CHintTokensModel page;
};
} // namespace

TEST(HintTokenLimits, TheDialogAcceptsOneToTenTokens)
{
    // Both edges are tried from either side: 0 and 1, then 10 and 11. The count is 64 bits wide,
    // so 4000000000 is still too many and does not wrap to a negative number, which would give the
    // other message.
    const struct
    {
        std::int64_t tokens;
        const char* message; // null: accepted
    } cases[] = {
        {-3, kTooFewTokensText}, {0, kTooFewTokensText},   {1, nullptr},
        {10, nullptr},           {11, kTooManyTokensText}, {4000000000LL, kTooManyTokensText},
    };
    for (const auto& c : cases)
    {
        const std::optional<std::string> message = CheckTokenCount(c.tokens);
        if (c.message == nullptr)
            EXPECT_FALSE(message) << c.tokens;
        else
            EXPECT_EQ(c.message, message.value_or("accepted")) << c.tokens;
    }
    EXPECT_STREQ("You must have at least one token awarded.", kTooFewTokensText);
    EXPECT_STREQ("You may not award more than ten tokens (though your generosity is appreciated).", kTooManyTokensText);
}

TEST_F(HintTokensTest, AnEmptyLevelShowsNoPairsAndNothingToEditOrRemove)
{
    page.Refresh(&Level());
    EXPECT_TRUE(page.GetPairs().empty());
    EXPECT_FALSE(page.CanEditOrRemove());
    // Applying an empty copy is valid and leaves both arrays empty.
    page.Apply(Level());
    EXPECT_TRUE(StoredPairs().empty());
}

TEST_F(HintTokensTest, PairsKeepTheLevelsOrderAndDuplicateTimesAreKept)
{
    SetPairs({{60, 3}, {30, 5}, {60, 1}});
    page.Refresh(&Level());
    EXPECT_EQ((std::vector<HintTokenPair>{{60, 3}, {30, 5}, {60, 1}}), page.GetPairs());

    page.Add({30, 2});
    EXPECT_EQ(3, page.GetSelected()) << "a new pair is selected";
    EXPECT_TRUE(page.CanEditOrRemove());
    // Edits go by position, not by time: {60, 3} at 0 becomes {90, 4}, then {30, 5} at 1 is
    // removed. The later {30, 2} has the same time and stays.
    page.Select(0);
    page.ReplaceSelected({90, 4});
    page.Select(1);
    page.RemoveSelected();
    EXPECT_FALSE(page.CanEditOrRemove());
    page.Apply(Level());
    EXPECT_EQ((std::vector<HintTokenPair>{{90, 4}, {60, 1}, {30, 2}}), StoredPairs());
}

TEST_F(HintTokensTest, APairAddedThenCancelledLeavesTheArrays)
{
    SetPairs({{45, 2}});
    page.Refresh(&Level());
    page.Add(CHintTokensModel::kNewPair);
    // A second Refresh throws the working copy away and reads the level again, so the added pair
    // disappears.
    page.Refresh(&Level()); // the sheet's Cancel
    EXPECT_EQ((std::vector<HintTokenPair>{{45, 2}}), StoredPairs());
    EXPECT_EQ((std::vector<HintTokenPair>{{45, 2}}), page.GetPairs());
}

TEST_F(HintTokensTest, ArraysOfUnequalLengthShowOnlyWholePairs)
{
    SetPairs({{10, 1}, {20, 2}});
    // Three times now stand against two token counts, so the 99 has no partner and is not shown.
    // Apply then writes two of each, which drops it from the level too.
    Level().GetTimesToBeat().Add(99);
    page.Refresh(&Level());
    EXPECT_EQ(2u, page.GetPairs().size());
    page.Apply(Level());
    EXPECT_EQ((std::vector<HintTokenPair>{{10, 1}, {20, 2}}), StoredPairs());
}
