// The code edit control's bookkeeping: keyword and comment-marker lookups, edit kinds and the
// whole lines a change touched.
#include <gtest/gtest.h>

#include <string>

#include "CTxCodeEditModel.h"

using namespace editor;

// Checks the edit control's bookkeeping on plain strings and offsets, with no window. An edit is a
// pair of calls: OnBeforeChange takes the cause and the range and sets the edit kind and the
// remembered range, then OnChanged takes the new text and the changed range, returns that range
// widened to whole lines and puts the kind back to kEditNone. The keyword and marker lookups stand
// apart from that pair.
TEST(CodeEditModel, KeywordsAndMarkersMatchIgnoringCaseAndTheFirstEntryWins)
{
    CTxCodeEditModel model;
    const TxColor blue = TxRgb(0, 0, 255), red = TxRgb(255, 0, 0), green = TxRgb(0, 128, 0);
    model.AddKeyword("function", blue);
    model.AddKeyword("function", red);
    model.AddCommentMarker("--", green);
    EXPECT_EQ(2u, model.GetKeywordCount());

    TxColor color = 0;
    // The length bounds the word, so 8 characters of "FUNCTION(x)" match while "functions" at 9
    // and "func" at 4 do not: the whole word has to be equal.
    EXPECT_TRUE(model.IsKeyword("FUNCTION(x)", 8, color));
    EXPECT_EQ(blue, color);
    EXPECT_FALSE(model.IsKeyword("functions", 9, color));
    EXPECT_FALSE(model.IsKeyword("func", 4, color));
    EXPECT_TRUE(model.IsCommentMarker("-- note", 2, color));
    EXPECT_EQ(green, color);
    EXPECT_FALSE(model.IsCommentMarker("//", 2, color));
}

TEST(CodeEditModel, EditKindsAndTheRememberedRange)
{
    struct Step
    {
        ECodeEditCause cause;
        TxTextRange range;
        int kind;
        TxTextRange remembered;
    };
    CTxCodeEditModel model;
    // One model runs through the steps, so their order matters: a Paste after OtherKey is
    // kEditPaste, but after Cut it is kEditMove.
    const Step steps[] = {
        {ECodeEditCause::Character, {4, 4}, kEditTyped, {4, 4}},
        {ECodeEditCause::BackspaceKey, {3, 4}, kEditBackspace, {3, 4}},
        {ECodeEditCause::DeleteKey, {3, 4}, kEditDeleteKey, {3, 4}},
        {ECodeEditCause::OtherKey, {1, 2}, kEditOther, {1, 2}},
        {ECodeEditCause::Paste, {5, 5}, kEditPaste, {5, 5}},
        {ECodeEditCause::Cut, {2, 6}, kEditCut, {2, 6}},
        // A drag move: the paste after the cut keeps the cut's range.
        {ECodeEditCause::Paste, {9, 9}, kEditMove, {2, 6}},
        {ECodeEditCause::CharacterFormat, {0, 3}, kEditOther, {2, 6}},
    };
    for (const Step& s : steps)
    {
        model.OnBeforeChange(s.cause, s.range);
        EXPECT_EQ(s.kind, model.GetLastEditKind()) << static_cast<int>(s.cause);
        EXPECT_EQ(s.remembered.start, model.GetRememberedRange().start) << static_cast<int>(s.cause);
        EXPECT_EQ(s.remembered.end, model.GetRememberedRange().end) << static_cast<int>(s.cause);
    }
}

TEST(CodeEditModel, ChangesWidenToWholeLines)
{
    const std::string text = "one\ntwo\nthree\nfour";
    CTxCodeEditModel model;
    model.OnBeforeChange(ECodeEditCause::Character, {5, 5}); // typed in "two"
    // "two" starts at 4 and its newline is at 7, so the end, which is exclusive, is 8.
    TxTextRange lines = model.OnChanged(text, {6, 6});
    EXPECT_EQ(4u, lines.start);
    EXPECT_EQ(8u, lines.end);
    EXPECT_EQ(kEditNone, model.GetLastEditKind());

    model.OnBeforeChange(ECodeEditCause::BackspaceKey, {0, 0});
    lines = model.OnChanged(text, {9, 15}); // "three" through the start of "four"
    EXPECT_EQ(8u, lines.start);
    EXPECT_EQ(text.size(), lines.end);

    // The cause decides here, not the range: an empty change at 2 still gives 0 to 18.
    model.OnBeforeChange(ECodeEditCause::OtherKey, {2, 2}); // anything else: the whole text
    lines = model.OnChanged(text, {2, 2});
    EXPECT_EQ(0u, lines.start);
    EXPECT_EQ(text.size(), lines.end);

    EXPECT_EQ(0, CTxCodeEditModel::LineOf(text, 3));
    EXPECT_EQ(1, CTxCodeEditModel::LineOf(text, 4));
    EXPECT_EQ(3, CTxCodeEditModel::LineOf(text, 999));
}
