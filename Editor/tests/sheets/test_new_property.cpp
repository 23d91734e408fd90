// The new property dialog's rules: which built-in blocks a selection lists, OK on a heading, the
// custom name checks and the typing of a custom value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NewProperty.h"
#include "TxWorldObject.h"

using namespace editor;

namespace
{
// Keeps the order of the rows, so the comparisons below check the order of the blocks as well as
// which ones are listed.
std::vector<std::string> Headings(const std::vector<NewPropertyRow>& rows)
{
    std::vector<std::string> headings;
    for (const NewPropertyRow& row : rows)
        if (row.IsHeading())
            headings.push_back(row.text);
    return headings;
}
} // namespace

TEST(NewPropertyTable, TheTargetAndKindsPickTheBlocks)
{
    // The first and third cases have the same kinds and differ only in the target: a group gets
    // "General" alone, objects get the blocks of their kinds. Dropping the world object kind in
    // the fourth case removes only "Game Controls".
    const struct
    {
        std::uint32_t kinds;
        int target;
        std::vector<std::string> headings;
    } cases[] = {
        {kKindDomino | kKindWorldObject, kNewPropertyForGroup, {"General"}},
        {kKindParrot, kNewPropertyForObjects, {"Parrots"}},
        {kKindDomino | kKindWorldObject,
         kNewPropertyForObjects,
         {"Audio", "Circuits", "Physics", "Video", "Dominoes", "Game Controls"}},
        {kKindDomino, kNewPropertyForObjects, {"Audio", "Circuits", "Physics", "Video", "Dominoes"}},
        {kKindChasePoint, kNewPropertyForObjects, {"FlyBy"}},
        {0, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.headings, Headings(BuildBuiltInRows(c.kinds, c.target))) << c.kinds << " " << c.target;

    // A group gets its block even with no kind set. The first row is the heading and the second
    // its only property.
    const std::vector<NewPropertyRow> group = BuildBuiltInRows(0, kNewPropertyForGroup);
    ASSERT_EQ(2u, group.size());
    // The text shown and the stored name differ: the row reads "Journal Name", the property is
    // called "JournalName".
    EXPECT_EQ("Journal Name", group[1].text);
    EXPECT_STREQ("JournalName", group[1].property->GetName());
    EXPECT_EQ(TXVAR_STRING, group[1].property->GetValue().GetType());
}

TEST(NewPropertyTable, RowsCarryTheirDefaultsAndTypes)
{
    const std::vector<NewPropertyRow> rows = BuildBuiltInRows(kKindDomino | kKindWorldObject, kNewPropertyForObjects);
    // Skips headings, which have no property to look at, and returns null when nothing matches.
    // The result points into rows, so it is valid only while that vector lives unchanged.
    const auto find = [&rows](const char* display) -> const NewPropertyRow* {
        for (const NewPropertyRow& row : rows)
            if (!row.IsHeading() && row.text == display)
                return &row;
        return nullptr;
    };
    // A null value means the default text is not compared. The category belongs to the property
    // and need not match a listed heading: "Smart Snappable" is in "General", though objects get
    // no block of that name.
    const struct
    {
        const char* display;
        const char* name;
        const char* category;
        TXVarType type;
        const char* value;
    } cases[] = {
        {"Conductive", "Conductive", "Circuits", TXVAR_BOOL, "Yes"},
        {"Terminal", "Terminal", "Circuits", TXVAR_BOOL, "No"},
        {"Smart Snappable", "SmartSnappable", "General", TXVAR_BOOL, "No"},
        {"Default Spin Degree Interval", "DefaultSpinDegreeSnap", "Game Controls", TXVAR_LONG, "5"},
        {"Motion Sound", "MotionSound", "Audio", TXVAR_STRING, ""},
        {"Mass (kg)", "Mass", "Physics", TXVAR_FLOAT, nullptr},
    };
    for (const auto& c : cases)
    {
        const NewPropertyRow* row = find(c.display);
        ASSERT_NE(nullptr, row) << c.display;
        EXPECT_STREQ(c.name, row->property->GetName());
        EXPECT_STREQ(c.display, row->property->GetDisplayName());
        EXPECT_STREQ(c.category, row->property->GetCategory().GetString());
        EXPECT_EQ(c.type, row->property->GetValue().GetType()) << c.display;
        if (c.value != nullptr)
        {
            EXPECT_EQ(c.value, row->value) << c.display;
        }
    }
    // Compared as floats, since -9.8 has no exact binary form and a float widened to double would
    // differ from the double literal.
    EXPECT_FLOAT_EQ(-9.8f, static_cast<float>(find("Gravity Y-Accel (m/s^2)")->property->GetValue().AsNumber()));
}

TEST(NewPropertyTable, OkNeedsAPropertyRow)
{
    const std::vector<NewPropertyRow> rows = BuildBuiltInRows(kKindParrot, kNewPropertyForObjects);
    // No selection, the heading in row 0 and an index past the end all give the same message and
    // no property.
    for (int selected : {-1, 0, 99})
    {
        const NewPropertyOutcome outcome = ChooseBuiltIn(rows, selected);
        EXPECT_EQ(nullptr, outcome.property);
        EXPECT_EQ("Please select a built-in property.", outcome.error.value_or("")) << selected;
    }
    // Row 1 is the first one below the "Parrots" heading.
    const NewPropertyOutcome outcome = ChooseBuiltIn(rows, 1);
    ASSERT_NE(nullptr, outcome.property);
    EXPECT_STREQ("NeedsRescuing", outcome.property->GetName());
    EXPECT_STREQ("Needs Rescuing", outcome.property->GetDisplayName());
    EXPECT_STREQ("Parrots", outcome.property->GetCategory().GetString());
    EXPECT_NE(rows[1].property.get(), outcome.property.get()) << "a copy, the row keeps its own";
}

// Digits with at most one dot make a double, and empty text counts as 0. Any other character makes
// it a string, so "-5", "1e3" and " 4" stay text although they look like numbers; "1.2.3" fails on
// its second dot.
TEST(NewPropertyTable, ACustomValueIsTypedByItsCharacters)
{
    const struct
    {
        const char* text;
        TXVarType type;
        double number; // for doubles
    } cases[] = {
        {"42", TXVAR_DOUBLE, 42.0}, {"3.5", TXVAR_DOUBLE, 3.5}, {"", TXVAR_DOUBLE, 0.0}, {".5", TXVAR_DOUBLE, 0.5},
        {"7.", TXVAR_DOUBLE, 7.0},  {"1.2.3", TXVAR_STRING, 0}, {"-5", TXVAR_STRING, 0}, {"abc", TXVAR_STRING, 0},
        {"1e3", TXVAR_STRING, 0},   {" 4", TXVAR_STRING, 0},
    };
    for (const auto& c : cases)
    {
        const CTxVariant value = TypeCustomValue(c.text);
        EXPECT_EQ(c.type, value.GetType()) << "'" << c.text << "'";
        if (c.type == TXVAR_DOUBLE)
            EXPECT_DOUBLE_EQ(c.number, value.AsNumber()) << c.text;
        else
            EXPECT_STREQ(c.text, value.AsString().GetString());
    }
}

// Only the end is trimmed: "  Speed  " becomes "  Speed" with its leading spaces kept, and a
// trailing tab goes too. A name of nothing but spaces is empty after trimming and is refused like
// an empty one.
TEST(NewPropertyCustom, ACustomNameIsTrimmedAtTheEndAndChecked)
{
    const struct
    {
        const char* name;
        const char* error; // null: built
        const char* stored;
    } cases[] = {
        {"   ", "Please enter a name for your custom property.", nullptr},
        {"", "Please enter a name for your custom property.", nullptr},
        {"  Speed  ", nullptr, "  Speed"},
        {"Score\t", nullptr, "Score"},
    };
    for (const auto& c : cases)
    {
        const NewPropertyOutcome outcome = BuildCustom(c.name, "1");
        if (c.error != nullptr)
        {
            EXPECT_EQ(c.error, outcome.error.value_or("")) << "'" << c.name << "'";
            // The outcome also asks for the focus to go to the name field, where the mistake is.
            EXPECT_TRUE(outcome.nameFocus);
            // A refused name has no property, so the checks below would not apply.
            continue;
        }
        ASSERT_NE(nullptr, outcome.property) << c.name;
        EXPECT_STREQ(c.stored, outcome.property->GetName());
        EXPECT_STREQ("General", outcome.property->GetCategory().GetString());
        // The value "1" follows the same typing rule as TypeCustomValue: digits alone give a
        // double.
        EXPECT_EQ(TXVAR_DOUBLE, outcome.property->GetValue().GetType());
    }
}

// The name is trimmed before it is compared, so "active  " is caught as well; the comparison
// ignores case.
TEST(NewPropertyCustom, ASystemNameIsRefusedInAnyCase)
{
    // "Active" is one of the names every object keeps.
    for (const char* name : {"Active", "ACTIVE", "active  "})
    {
        const NewPropertyOutcome outcome = BuildCustom(name, "x");
        EXPECT_EQ("This name is reserved for system properties. Please choose another.", outcome.error.value_or(""))
            << name;
        EXPECT_EQ(nullptr, outcome.property);
    }
}
