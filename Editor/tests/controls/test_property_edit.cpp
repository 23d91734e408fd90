// The property grid's value rules: conversion of edited text, boolean toggles, what a click
// opens, the permitted-value list, and held against immediate changes.
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>

#include "CTxPropertyEdit.h"
#include "TxObject.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "zelMathTypes.h"

using namespace editor;

namespace
{
// Checks the value rules without a window, first on plain variants through tables of cases, then
// through an edit session bound to an object. In a session, PrepareEdit picks the property to
// edit, ApplyEditedText converts the text into it, and CommitPendingChanges carries held results
// to the object. With immediate changes that property is the object's own; with held ones it is a
// copy, so the object keeps its old value until the commit. Counting the writes on the object also
// catches a value that is right but was written twice.
std::string Text(const CTxVariant& value)
{
    return value.AsString().GetString();
}

// Counts the writes that reach the object.
class CountingObject : public CTxObject
{
public:
    void OnPropertyChanged(const char* name, const CTxVariant& value) override
    {
        // A name seen for the first time starts at zero, so the map holds only names that were
        // written or looked up with the index operator.
        ++writes[name];
        CTxObject::OnPropertyChanged(name, value);
    }
    std::map<std::string, int> writes;
};
} // namespace

TEST(PropertyEdit, EditedTextConversion)
{
    struct Case
    {
        CTxVariant before;
        const char* text;
        bool changed;
        // Null means that the text must stay what it was before.
        const char* after; // the value's text afterwards
    };
    // Numbers are read up to the first character that does not fit, so "12ab" gives 12, "2,5"
    // gives 2 and "ab" gives 0, which still counts as a change. Too large a long stops at
    // 2147483647, while an unsigned short wraps: 70000 - 65536 = 4464. Empty text leaves numbers
    // and characters alone but is a valid new value for a string.
    const Case cases[] = {
        {CTxVariant(5L), "12ab", true, "12"},
        {CTxVariant(5L), "ab", true, "0"},
        {CTxVariant(5L), "", false, "5"},
        {CTxVariant(5L), "  -7", true, "-7"},
        {CTxVariant(5L), "99999999999", true, "2147483647"},
        {CTxVariant(static_cast<unsigned short>(3)), "70000", true, "4464"},
        {CTxVariant(static_cast<unsigned short>(3)), "", false, "3"},
        {CTxVariant('x'), "yes", true, "y"},
        {CTxVariant('x'), "", false, "x"},
        {CTxVariant(1.5f), "2,5", true, "2"},
        {CTxVariant(1.5f), "", false, "1.5"},
        {CTxVariant(1.5), "1e3", true, "1000.000000"},
        {CTxVariant("name"), "", true, ""},
        {CTxVariant("name"), "other", true, "other"},
        {CTxVariant(1), "0", false, "Yes"},
        // A float vector is never replaced by one number.
        {CTxVariant(VTriple{1.0f, 2.0f, 3.0f}), "4", false, nullptr},
    };
    for (const Case& c : cases)
    {
        // The conversion works in place, so it gets a copy and the case keeps the original for the
        // type check below.
        CTxVariant value(c.before);
        const std::string before = Text(value);
        EXPECT_EQ(c.changed, ConvertEditedText(value, c.text)) << before << " <- '" << c.text << "'";
        EXPECT_EQ(c.before.GetType(), value.GetType()) << before << " <- '" << c.text << "'";
        EXPECT_EQ(c.after != nullptr ? std::string(c.after) : before, Text(value))
            << before << " <- '" << c.text << "'";
    }
}

TEST(PropertyEdit, NumbersReadTheSameUnderADecimalCommaLocale)
{
    // The returned pointer refers to storage that a later setlocale call may overwrite, so the
    // name is copied into a string.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // If the locale is not installed, setlocale returns null and changes nothing; the conversions
    // below still run, and the test is marked as skipped only after its checks.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    CTxVariant value(1.5f);
    ConvertEditedText(value, "0.1");
    CTxVariant real(1.5);
    ConvertEditedText(real, "0.25");
    // The locale belongs to the whole process, so it is put back before this test ends and the
    // next one begins.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_FLOAT_EQ(0.1f, value.GetFloat());
    EXPECT_DOUBLE_EQ(0.25, real.GetDouble());
    if (!comma)
        GTEST_SKIP() << "no German locale installed: read in the default locale only";
}

TEST(PropertyEdit, BooleanClicksAlternateBetweenClearAndAllBitsSet)
{
    CTxVariant value(1);
    ASSERT_EQ("Yes", Text(value));
    ToggleBoolean(value);
    // The argument 7 differs from both expected results, 0 and -1, so a call that merely handed it
    // back would fail here.
    EXPECT_EQ(0, value.GetBool(7));
    ToggleBoolean(value);
    EXPECT_EQ(-1, value.GetBool(7));
    EXPECT_EQ(TXVAR_BOOL, value.GetType());
}

TEST(PropertyEdit, OnlyTheValueCellOpensAnEditor)
{
    CTxVariant choice("b");
    // One permitted value is enough to turn a string from free editing into a choice from a list.
    choice.AddPossibleValue(CTxVariant("a"));
    struct Case
    {
        CTxVariant value;
        int x;
        EValueClick opens;
    };
    const int column0 = 14, column1 = 100; // the Value cell starts right of 114
    // Position and type both count: the same choice opens its list at 200 and nothing at 50. The
    // boundary itself, 114, is still outside the cell. A 64-bit integer and a wide string open
    // nothing even inside it.
    const Case cases[] = {
        {CTxVariant(5L), 60, EValueClick::None},
        {CTxVariant(5L), 114, EValueClick::None},
        {CTxVariant(5L), 115, EValueClick::Edit},
        {CTxVariant(1.5), 200, EValueClick::Edit},
        {CTxVariant("t"), 200, EValueClick::Edit},
        {choice, 200, EValueClick::Choose},
        {choice, 50, EValueClick::None},
        {CTxVariant(1), 200, EValueClick::Toggle},
        {CTxVariant(1), 20, EValueClick::None},
        {CTxVariant(5LL), 200, EValueClick::None},
        {CTxVariant(u"wide"), 200, EValueClick::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.opens, ClassifyValueClick(c.value, c.x, column0, column1))
            << "type " << c.value.GetType() << " at " << c.x;
}

TEST(PropertyEdit, PermittedValuesSortIgnoringCaseAndKeepTheVariantsOrderForEqualOnes)
{
    CTxVariant value("beta");
    // Each permitted value is put first: the list reads beta, Gamma, Alpha, alpha.
    for (const char* permitted : {"alpha", "Alpha", "Gamma", "beta"})
        value.AddPossibleValue(CTxVariant(permitted));
    const std::vector<std::string> entries = ListPermittedValues(value);
    // "Alpha" and "alpha" compare equal without case, so they keep the order they have in the
    // variant, where the later addition "Alpha" comes first.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "alpha", "beta", "Gamma"}), entries);

    // The list opens on the first entry that starts with the value, entry 0 examined last.
    struct Case
    {
        const char* current;
        int entry;
    };
    // The search runs over entries 1, 2, 3 and then 0. "al" fits both 0 and 1 and therefore gives
    // 1, and the empty text fits the first entry examined, also 1. "delta" begins no entry and
    // gives -1.
    const Case cases[] = {{"beta", 2}, {"al", 1}, {"ALPHA", 1}, {"g", 3}, {"delta", -1}, {"", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.entry, FindInitialChoice(entries, c.current)) << c.current;
    // With a single entry, the one examined last is also the only one, so it is still found.
    EXPECT_EQ(0, FindInitialChoice({"only"}, "on"));
    EXPECT_EQ(-1, FindInitialChoice({}, ""));
}

TEST(PropertyEdit, HeldChangesKeepOneCopyPerPropertyAndCommitEachOnce)
{
    CountingObject owner;
    owner.SetProperty("Count", CTxVariant(5L));
    owner.SetProperty("Name", CTxVariant("first"));
    // Drops whatever the set-up above has counted, leaving only the session's own writes.
    owner.writes.clear();

    CTxPropertyEditSession session;
    session.SetApplyImmediately(false);
    CTxProperty* count = session.PrepareEdit(owner, owner.GetPropertyObject("Count"));
    // The copy is what keeps the edits below away from the object.
    ASSERT_NE(owner.GetPropertyObject("Count"), count);
    EXPECT_TRUE(session.ApplyEditedText(owner, count, "12ab", false));
    EXPECT_EQ(count, session.PrepareEdit(owner, count)); // the row now shows the copy
    EXPECT_TRUE(session.ApplyEditedText(owner, count, "13", false));
    // A cancelled edit leaves the value and records nothing.
    EXPECT_FALSE(session.ApplyEditedText(owner, count, "99", true));
    CTxProperty* name = session.PrepareEdit(owner, owner.GetPropertyObject("Name"));
    session.ApplyEditedText(owner, name, "", false);

    // Two edits of "Count" share one copy, so the pending changes are one for "Count" and one for
    // "Name".
    EXPECT_EQ(2u, session.GetPendingCount());
    EXPECT_EQ(5u, owner.GetProperty("Count")->GetDWord());
    EXPECT_TRUE(owner.writes.empty());

    session.CommitPendingChanges();
    EXPECT_EQ(0u, session.GetPendingCount());
    EXPECT_EQ(13u, owner.GetProperty("Count")->GetDWord());
    EXPECT_EQ("", Text(*owner.GetProperty("Name")));
    EXPECT_EQ((std::map<std::string, int>{{"Count", 1}, {"Name", 1}}), owner.writes);
    // The first commit emptied the list, so a second one must not write the values again.
    session.CommitPendingChanges();
    EXPECT_EQ(1, owner.writes["Count"]);
}

TEST(PropertyEdit, ImmediateChangesWriteAtOnceAndSwitchingCommitsHeldOnes)
{
    CountingObject owner;
    owner.SetProperty("Count", CTxVariant(5L));
    owner.SetProperty("Visible", CTxVariant(1));
    owner.writes.clear();
    CTxPropertyEditSession session;

    CTxProperty* count = session.PrepareEdit(owner, owner.GetPropertyObject("Count"));
    // Nothing is held here, so the edit goes straight to the object's own property.
    EXPECT_EQ(owner.GetPropertyObject("Count"), count);
    EXPECT_FALSE(session.ApplyEditedText(owner, count, "", false)); // empty: the old value stays
    EXPECT_FALSE(session.ApplyEditedText(owner, count, "8", true)); // cancelled
    EXPECT_TRUE(owner.writes.empty());
    EXPECT_TRUE(session.ApplyEditedText(owner, count, "8", false));
    EXPECT_EQ(8u, owner.GetProperty("Count")->GetDWord());
    EXPECT_EQ(1, owner.writes["Count"]);

    // Booleans apply at once even while changes are held.
    session.SetApplyImmediately(false);
    CTxProperty* visible = session.PrepareEdit(owner, owner.GetPropertyObject("Visible"));
    session.ToggleBooleanProperty(owner, visible);
    EXPECT_EQ(0, owner.GetProperty("Visible")->GetBool(7));
    count = session.PrepareEdit(owner, owner.GetPropertyObject("Count"));
    session.ApplyEditedText(owner, count, "21", false);
    EXPECT_EQ(8u, owner.GetProperty("Count")->GetDWord());
    // Going back to immediate changes commits the held 21, with no call to CommitPendingChanges
    // needed.
    session.SetApplyImmediately(true);
    EXPECT_EQ(21u, owner.GetProperty("Count")->GetDWord());
    EXPECT_EQ(0u, session.GetPendingCount());
}
