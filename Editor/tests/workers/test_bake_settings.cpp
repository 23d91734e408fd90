// The light-map settings window's rules over a level: what it shows from the level's five
// "Light Mapping" properties, what "Go" writes, and the values it refuses.
#include "BakeLightMap.h"
#include "TxBasicDominoSet.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "document_fixture.h"
#include "edit/EditOperations.h"

using namespace editor;
using namespace editortest;

namespace
{
// Exercises the rules that move bake settings between a level's properties and the values a window
// shows. A test starts on a new level, fills it with properties or leaves it bare, then reads it
// back with ReadBakeSettings as text and flags, and in one case with ReadBakeParameters as plain
// numbers. ApplyBakeSettings goes the other way, through a context that points at the same level
// the assertions inspect. A refusal shows up as a recorded message, for which an answer is queued
// beforehand.
class BakeSettingsTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(doc->NewLevel());
        // Fetched only after NewLevel and also put into context.set, so what ApplyBakeSettings
        // writes is what Property reads.
        set = doc->GetLevel();
        context.doc = doc.get();
        context.set = set;
    }

    // Null means the level has no such property; the refusal test relies on that, and the others
    // dereference only what was set or applied before.
    CTxVariant* Property(const char* name) { return set->GetProperty(name, nullptr); }

    CTxBasicDominoSet* set = nullptr;
    EditContext context;
};

TEST_F(BakeSettingsTest, ALevelWithoutThePropertiesShowsTheDefaultsAndGoCreatesAllFive)
{
    const BakeSettingsValues shown = ReadBakeSettings(set);
    EXPECT_EQ("0.75", shown.quality);
    EXPECT_EQ("1", shown.energy);
    EXPECT_EQ("0.5", shown.lightness);
    EXPECT_TRUE(shown.shadows);
    EXPECT_FALSE(shown.blackShadows);

    // The shown values go back unchanged: matching the defaults does not keep a property from
    // being created.
    ASSERT_TRUE(ApplyBakeSettings(context, shown));
    struct Expected
    {
        const char* name;
        const char* displayName;
        TXVarType type;
        // Serves both types: for a flag, 1.0 stands for ticked and 0.0 for unticked.
        float value;
    };
    const Expected expected[] = {
        {kLightMapQuality, "Quality", TXVAR_FLOAT, 0.75f},
        {kLightMapEnergy, "Energy Multiplier", TXVAR_FLOAT, 1.0f},
        {kLightMapLightness, "Shadow Lightness", TXVAR_FLOAT, 0.5f},
        {kLightMapShadows, "Shadows", TXVAR_BOOL, 1.0f},
        {kLightMapBlackShadows, "Black Shadows", TXVAR_BOOL, 0.0f},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        CTxProperty* property = set->GetPropertyObject(e.name);
        ASSERT_NE(nullptr, property);
        EXPECT_EQ(kLightMapCategory, std::string(property->GetCategory().GetString()));
        EXPECT_STREQ(e.displayName, property->GetDisplayName());
        EXPECT_EQ(e.type, property->GetValue().GetType());
        if (e.type == TXVAR_FLOAT)
            EXPECT_EQ(e.value, property->GetValue().GetFloat());
        else
            EXPECT_EQ(e.value != 0.0f, property->GetValue().GetBool() != 0);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(BakeSettingsTest, TheLevelsPropertiesReplaceTheDefaultsByTheirTypes)
{
    set->SetProperty(kLightMapQuality, CTxVariant(2.5f));
    set->SetProperty(kLightMapEnergy, CTxVariant("bright")); // not a float: shows 0
    set->SetProperty(kLightMapShadows, CTxVariant(0));
    set->SetProperty(kLightMapBlackShadows, CTxVariant("yes")); // not a flag: unticked
    const BakeSettingsValues shown = ReadBakeSettings(set);
    EXPECT_EQ("2.5", shown.quality);
    EXPECT_EQ("0", shown.energy);
    EXPECT_EQ("0.5", shown.lightness);
    EXPECT_FALSE(shown.shadows);
    EXPECT_FALSE(shown.blackShadows);

    // The same properties as the bake takes them: the text "bright" gives 0, not the default 1,
    // while the missing lightness still gives its default 0.5.
    const CZelVLightMapParameters parameters = ReadBakeParameters(set);
    EXPECT_EQ(2.5f, parameters.quality);
    EXPECT_EQ(0.0f, parameters.energyMultiplier);
    EXPECT_EQ(0.5f, parameters.shadowLightness);
    EXPECT_EQ(0, parameters.shadows);
    EXPECT_EQ(0, parameters.blackShadows);

    // "Reset" shows the defaults again and leaves the level as it was until "Go".
    const BakeSettingsValues reset = DefaultBakeSettings();
    EXPECT_EQ("0.75", reset.quality);
    EXPECT_TRUE(reset.shadows);
    EXPECT_EQ(2.5f, Property(kLightMapQuality)->GetFloat());
    EXPECT_EQ(TXVAR_STRING, Property(kLightMapEnergy)->GetType());
}

TEST_F(BakeSettingsTest, ValuesThatAreNoNumbersAreRefusedNamingTheFieldAndNothingIsWritten)
{
    struct Case
    {
        const char* quality;
        const char* energy;
        const char* lightness;
        // The name the message uses; for lightness it is "Lightness", not the property's display
        // name "Shadow Lightness".
        const char* field;
    };
    // The whole text must be a finite number: "0.5x" fails on its tail, and "nan" and the
    // overflowing "1e999" fail too. With three bad fields only the first, Quality, is named.
    const Case cases[] = {
        {"abc", "1", "0.5", "Quality"},    {"0.75", "", "0.5", "Energy Multiplier"}, {"0.75", "1", "0.5x", "Lightness"},
        {"0.75", "1", "nan", "Lightness"}, {"1e999", "1", "0.5", "Quality"},         {"x", "y", "z", "Quality"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        BakeSettingsValues typed = DefaultBakeSettings();
        typed.quality = c.quality;
        typed.energy = c.energy;
        typed.lightness = c.lightness;
        // Messages pile up over the cases, so each case counts from where the last one ended.
        const std::size_t before = Messages().size();
        m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        EXPECT_FALSE(ApplyBakeSettings(context, typed));
        ASSERT_EQ(before + 1, Messages().size());
        EXPECT_EQ(std::string("The value of \"") + c.field + "\" is not a number. Please enter a number.",
                  Messages().back().text);
        // Even the valid fields must be absent: with an empty energy, the good quality "0.75" is
        // not written either. The cases share one level, so a single stray write would also fail
        // the later ones.
        for (const char* name :
             {kLightMapQuality, kLightMapEnergy, kLightMapLightness, kLightMapShadows, kLightMapBlackShadows})
            EXPECT_EQ(nullptr, Property(name)) << name;
    }

    // Numbers with spaces around them, negative ones and ones out of any sensible range pass: no
    // range is checked.
    BakeSettingsValues typed = DefaultBakeSettings();
    typed.quality = " 3 ";
    typed.lightness = "-1";
    EXPECT_TRUE(ApplyBakeSettings(context, typed));
    EXPECT_EQ(3.0f, Property(kLightMapQuality)->GetFloat());
    EXPECT_EQ(-1.0f, Property(kLightMapLightness)->GetFloat());
}

} // namespace
