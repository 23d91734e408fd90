// CTxVariant and CTxProperty: text and number forms, equality, checksums, allowed values and flag
// words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TxProperty.h"
#include "TxVariant.h"
#include "zelCRC32.h"
#include "zelMathTypes.h"

namespace
{

_TXVARIANT Raw(TXVarType type, std::uint64_t bits)
{
    _TXVARIANT record{};
    record.type = type;
    std::memcpy(record.value.raw, &bits, sizeof(bits));
    return record;
}

struct TextCase
{
    const char* name;
    CTxVariant value;
    const char* text; // null: no text form
    double number;
};

} // namespace

TEST(TxVariant, TextAndNumberFormsFollowTheType)
{
    const zelwchar wide[] = {'w', 'i', 0};
    TextCase cases[] = {
        {"Char", CTxVariant('A'), "A", 65.0},
        {"ShortIsUnsigned", CTxVariant(static_cast<unsigned short>(0xFFFF)), "65535", 65535.0},
        {"LongShownSignedCountedUnsigned", CTxVariant(static_cast<unsigned long>(0xFFFFFFFFu)), "-1", 4294967295.0},
        {"Float", CTxVariant(1.5f), "1.5", 1.5},
        {"Double", CTxVariant(0.25), "0.250000", 0.25},
        {"Binary", CTxVariant("abc", 3, 1), "<Binary>", 0.0},
        {"IntIsABoolean", CTxVariant(5), "Yes", 5.0},
        {"FalseBoolean", CTxVariant(0), "No", 0.0},
        {"TextParsedAsNumber", CTxVariant(" 12.5kg"), " 12.5kg", 12.5},
        {"TextWithoutNumber", CTxVariant("kg"), "kg", 0.0},
        {"WideTextHasNoTextForm", CTxVariant(wide), nullptr, 0.0},
        {"Int64HasNoTextForm", CTxVariant(static_cast<long long>(7)), nullptr, 0.0},
        {"Empty", CTxVariant(), nullptr, 0.0},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        char buffer[64] = "untouched";
        char* text = c.value.AsString(buffer, sizeof(buffer));
        if (c.text == nullptr)
        {
            EXPECT_EQ(nullptr, text);
            EXPECT_STREQ("", c.value.AsString().GetString());
        }
        else
        {
            EXPECT_EQ(buffer, text);
            EXPECT_STREQ(c.text, buffer);
            EXPECT_STREQ(c.text, c.value.AsString().GetString());
        }
        EXPECT_DOUBLE_EQ(c.number, c.value.AsNumber());
    }
}

TEST(TxVariant, TextFormIsCutAndTerminated)
{
    const std::string long3000(3000, 'q');
    CTxVariant text(long3000.c_str());
    EXPECT_EQ(std::string(2047, 'q'), text.AsString().GetString());
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_STREQ("qqq", text.AsString(small, 4));
    char none[2] = {'z', 0};
    EXPECT_EQ(none, text.AsString(none, 0));
    EXPECT_EQ('z', none[0]);
}

TEST(TxVariant, TypedReadsAnswerTheDefaultForOtherTypes)
{
    CTxVariant boolean(5);
    EXPECT_EQ(5, boolean.GetBool());
    EXPECT_EQ(77u, boolean.GetDWord(77));
    const zelwchar wide[] = {'h', 'i', 0};
    CTxVariant text(wide);
    EXPECT_STREQ("hi", text.GetString().GetString());
    EXPECT_EQ(2u, text.UStrlen());
    EXPECT_EQ(0u, text.Strlen());
    EXPECT_STREQ("none", CTxVariant(1.0).GetString("none").GetString());
    EXPECT_EQ(TXVAR_LONG, CTxVariant(static_cast<long>(-3)).GetType());
    EXPECT_EQ(TXVAR_INT64, CTxVariant(static_cast<long long>(-3)).GetType());
}

TEST(TxVariant, EqualityComparesPointersForDataAndNeverMatchesStoredTexts)
{
    const char bytes1[] = "12345";
    const char bytes2[] = "12345";
    EXPECT_FALSE(CTxVariant(bytes1, 5, 0) == CTxVariant(bytes2, 5, 0));
    EXPECT_TRUE(CTxVariant(bytes1, 5, 0) == CTxVariant(bytes1, 5, 0));
    CTxVariant borrowed(bytes1, 5, 0);
    CTxVariant copy(borrowed);
    EXPECT_TRUE(copy != borrowed);
    EXPECT_TRUE(CTxVariant("Omni") == CTxVariant("Omni"));
    EXPECT_FALSE(CTxVariant("Omni") == CTxVariant("omni"));
    CTxVariant flagged(static_cast<long>(1));
    flagged.SetFlags(1);
    EXPECT_FALSE(flagged == CTxVariant(static_cast<long>(1)));
    const CTxVariant stored(Raw(TXVAR_STRINGZ, 0));
    EXPECT_FALSE(stored == stored);
}

TEST(TxVariant, FlagWordIsClearedBySettersAndKeptByCopies)
{
    CTxVariant value(static_cast<long>(1));
    value.SetFlags(1);
    CTxVariant copy;
    copy.VariantCopy(value.GetRecord(), 1);
    EXPECT_EQ(1u, copy.GetFlags());
    EXPECT_EQ(1u, CTxVariant(value).GetFlags());
    copy.SetDWord(3);
    EXPECT_EQ(0u, copy.GetFlags());
}

TEST(TxVariant, ChecksumCoversDataBytesOnly)
{
    ZELDWORD expected = 0;
    zelCalcBlockChecksum32("abc", 3, expected);
    ZELDWORD running = 0;
    CTxVariant("abc", 3, 1).GetChecksum(running);
    EXPECT_EQ(expected, running);
    running = 0;
    CTxVariant("some text").GetChecksum(running);
    CTxVariant(static_cast<long>(42)).GetChecksum(running);
    EXPECT_EQ(0u, running);

    // A text property's checksum depends only on its name.
    ZELDWORD a = 0;
    ZELDWORD b = 0;
    CTxProperty("Name", CTxVariant("one")).GetChecksum(a);
    CTxProperty("Name", CTxVariant("two")).GetChecksum(b);
    EXPECT_EQ(a, b);
    ZELDWORD name = 0;
    zelCalcBlockChecksum32("Name", 4, name);
    EXPECT_EQ(name, a);
    ZELDWORD both = 0;
    CTxProperty("Name", CTxVariant("abc", 3, 1)).GetChecksum(both);
    zelCalcBlockChecksum32("Name", 4, expected);
    EXPECT_EQ(expected, both);
}

TEST(TxVariant, EveryCopyReversesTheAllowedValues)
{
    CTxVariant light("Omni");
    for (const char* kind : {"Omni", "Directional", "Spotlight"})
        light.AddPossibleValue(CTxVariant(kind));
    auto list = [](const CTxVariant& v)
    {
        std::string out;
        for (const CTxVariant* e = v.GetPossibleValueList(); e != nullptr; e = e->GetNext())
            out += std::string(e->GetString().GetString()) + ";";
        return out;
    };
    EXPECT_EQ("Spotlight;Directional;Omni;", list(light));
    CTxVariant constructed(light);
    EXPECT_EQ("Omni;Directional;Spotlight;", list(constructed));
    CTxVariant assigned;
    assigned = light;
    EXPECT_EQ("Omni;Directional;Spotlight;", list(assigned));
    CTxProperty property("Kind", light);
    EXPECT_EQ("Omni;Directional;Spotlight;", list(property.GetValue()));
    CTxProperty again(property);
    EXPECT_EQ("Spotlight;Directional;Omni;", list(again.GetValue()));
}

TEST(TxVariant, CopiesOwnTheirTextsAndVectors)
{
    CTxVariant* source = new CTxVariant(VTriple{1.0f, 2.0f, 3.0f});
    CTxVariant copy(*source);
    CTxVariant text("kept");
    CTxVariant textCopy(text);
    delete source;
    text = "changed";
    ASSERT_EQ(12u, copy.GetLength());
    EXPECT_FLOAT_EQ(3.0f, static_cast<const float*>(copy.GetRecord().value.pVal)[2]);
    EXPECT_STREQ("kept", textCopy.GetString().GetString());
    // Assigning a variant its own text.
    textCopy = static_cast<const char*>(textCopy.GetRecord().value.pVal);
    EXPECT_STREQ("kept", textCopy.GetString().GetString());
}

TEST(TxProperty, EqualityIsAPrefixComparisonOfNames)
{
    CTxProperty height("Height", CTxVariant(static_cast<long>(2)));
    CTxProperty offset("HeightOffset", CTxVariant(static_cast<long>(2)));
    EXPECT_TRUE(height == offset);
    EXPECT_FALSE(offset == height);
    EXPECT_FALSE(height == CTxProperty("Height", CTxVariant(static_cast<long>(3))));
}

TEST(TxProperty, NamesAreCutAndTheDisplayNameFallsBackToTheName)
{
    CTxProperty property(std::string(300, 'p').c_str());
    EXPECT_EQ(std::string(255, 'p'), property.GetName());
    EXPECT_EQ(std::string(255, 'p'), property.GetDisplayName());
    property.SetDisplayName("Shown");
    EXPECT_STREQ("Shown", property.GetDisplayName());
    property.SetName(nullptr);
    EXPECT_STREQ("", property.GetName());
    EXPECT_STREQ("General", property.GetCategory().GetString());
    _TXPROPERTY record = CTxProperty("Size", CTxVariant(static_cast<long>(8)));
    EXPECT_STREQ("Size", record.name);
    char buffer[16];
    EXPECT_STREQ("8", CTxProperty::Format(record, buffer, sizeof(buffer)));
}

TEST(TxProperty, FreePropertyIsDeletedByTheLastRelease)
{
    auto* property = new CTxProperty("Free");
    EXPECT_EQ(2, property->AddRef());
    EXPECT_EQ(1, property->Release());
    EXPECT_EQ(0, property->Release());
}
