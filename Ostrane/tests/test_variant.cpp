// Variants: which C++ type makes which type code, the text form of every code, owned versus
// borrowed data (AddressSanitizer catches a double free or a leak), permitted values and the
// reference count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "zelVariant.h"

namespace
{
// The characters are copied into the std::string before the temporary returned by Format is
// destroyed, so the result may outlive it.
std::string Text(const CZelVariant& v)
{
    return v.Format().GetString();
}
} // namespace

TEST(VariantTypes, ConstructionPicksTheTypeCode)
{
    const ZELLONG int32Value = 1;
    const std::int64_t int64Value = 1;
    struct Case
    {
        const char* name;
        CZelVariant variant;
        ZelVarType type;
    };
    // Overload choice depends on the exact C++ type, so the casts and suffixes matter: plain 1 is
    // a boolean, while 1u and 1L are both ZELVAR_LONG and 1LL is ZELVAR_INT64. A vector shares its
    // code with a single float, so GetType alone cannot tell the two apart.
    const Case cases[] = {
        {"empty", CZelVariant(), ZELVAR_EMPTY},
        {"char", CZelVariant('a'), ZELVAR_CHAR},
        {"signed char", CZelVariant(static_cast<signed char>(-1)), ZELVAR_CHAR},
        {"unsigned char", CZelVariant(static_cast<unsigned char>(200)), ZELVAR_CHAR},
        {"short", CZelVariant(static_cast<short>(-1)), ZELVAR_SHORT},
        {"unsigned short", CZelVariant(static_cast<unsigned short>(1)), ZELVAR_SHORT},
        {"int makes a boolean", CZelVariant(1), ZELVAR_BOOL},
        {"bool", CZelVariant(true), ZELVAR_BOOL},
        {"ZELLONG is an int", CZelVariant(int32Value), ZELVAR_BOOL},
        {"unsigned int", CZelVariant(1u), ZELVAR_LONG},
        {"long", CZelVariant(1L), ZELVAR_LONG},
        {"unsigned long", CZelVariant(1UL), ZELVAR_LONG},
        {"int64_t is a long", CZelVariant(int64Value), ZELVAR_LONG},
        {"long long", CZelVariant(1LL), ZELVAR_INT64},
        {"unsigned long long", CZelVariant(1ULL), ZELVAR_INT64},
        {"float", CZelVariant(1.0f), ZELVAR_FLOAT},
        {"double", CZelVariant(1.0), ZELVAR_DOUBLE},
        {"text", CZelVariant("a"), ZELVAR_STRING},
        {"wide text", CZelVariant(u"a"), ZELVAR_WSTRING},
        {"vector", CZelVariant(VTriple{1, 2, 3}), ZELVAR_FLOAT},
        {"binary", CZelVariant(static_cast<const void*>("ab"), 2, 0), ZELVAR_BINARY},
        {"type alone", CZelVariant(ZELVAR_DOUBLE), ZELVAR_DOUBLE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.variant.GetType(), c.type) << c.name;
        EXPECT_EQ(c.variant.GetRefCount(), 1) << c.name;
        EXPECT_EQ(c.variant.GetFlags(), 0u) << c.name;
    }
}

TEST(VariantTypes, AssignmentPicksTheSameTypeCodes)
{
    // One variant takes all the values in turn, so each assignment also has to replace a value of
    // another type, including texts and a vector that the variant owns.
    CZelVariant v;
    v = 1;
    EXPECT_EQ(v.GetType(), ZELVAR_BOOL);
    v = 1L;
    EXPECT_EQ(v.GetType(), ZELVAR_LONG);
    v = 1UL;
    EXPECT_EQ(v.GetType(), ZELVAR_LONG);
    v = 1u;
    EXPECT_EQ(v.GetType(), ZELVAR_LONG);
    v = 'c';
    EXPECT_EQ(v.GetType(), ZELVAR_CHAR);
    v = static_cast<unsigned char>('c');
    EXPECT_EQ(v.GetType(), ZELVAR_CHAR);
    v = static_cast<unsigned short>(3);
    EXPECT_EQ(v.GetType(), ZELVAR_SHORT);
    v = static_cast<short>(3);
    EXPECT_EQ(v.GetType(), ZELVAR_SHORT);
    v = 1.0f;
    EXPECT_EQ(v.GetType(), ZELVAR_FLOAT);
    v = 1.0;
    EXPECT_EQ(v.GetType(), ZELVAR_DOUBLE);
    v = 1LL;
    EXPECT_EQ(v.GetType(), ZELVAR_INT64);
    v = "t";
    EXPECT_EQ(v.GetType(), ZELVAR_STRING);
    v = u"t";
    EXPECT_EQ(v.GetType(), ZELVAR_WSTRING);
    v = VDouble{1, 2};
    EXPECT_EQ(v.GetType(), ZELVAR_FLOAT);
    // Two floats of 4 bytes each; the length is what marks this ZELVAR_FLOAT value as a vector of
    // two.
    EXPECT_EQ(v.GetLength(), 8u);
    int local = 0;
    // A bare pointer carries no size, so the variant keeps the address itself with length 0.
    v = static_cast<void*>(&local);
    EXPECT_EQ(v.GetType(), ZELVAR_BINARY);
    EXPECT_EQ(v.GetPointer(), &local);
    EXPECT_EQ(v.GetLength(), 0u);
}

TEST(VariantTypes, LongIsStoredAs32Bits)
{
    // 0x100000005 is 2^32 + 5, and the low 32 bits leave 5. The long long constructor below keeps
    // the full number under its own type code.
    const CZelVariant v(static_cast<long>(0x100000005LL));
    EXPECT_EQ(v.GetLong(), 5);
    const CZelVariant wide(static_cast<long long>(0x100000005LL));
    EXPECT_EQ(wide.GetInt64(), 0x100000005LL);
}

TEST(VariantFormat, TextFormOfEveryTypeCode)
{
    const unsigned char bytes[2] = {1, 2};
    struct Case
    {
        CZelVariant variant;
        const char* expected;
    };
    // A short prints as unsigned, so -1 gives 65535, while a long keeps its sign. Any nonzero
    // boolean is Yes, even -3. A 64-bit value has no text form and gives the same (unknown) as an
    // empty variant, whereas a text type without data gives an empty string.
    const Case cases[] = {
        {CZelVariant(), "(unknown)"},
        {CZelVariant('A'), "A"},
        {CZelVariant(static_cast<unsigned short>(65535)), "65535"},
        {CZelVariant(static_cast<short>(-1)), "65535"},
        {CZelVariant(1L), "1"},
        {CZelVariant(-5L), "-5"},
        {CZelVariant(1.5f), "1.500000"},
        {CZelVariant(VDouble{1, 2}), "1.000000 2.000000"},
        {CZelVariant(VTriple{1, 2, 3.5f}), "1.000000 2.000000 3.500000"},
        {CZelVariant(VQuad{1, 2, 3, -4}), "1.000000 2.000000 3.000000 -4.000000"},
        {CZelVariant(2.25), "2.250000"},
        {CZelVariant(bytes, 2, 1), "<Binary>"},
        {CZelVariant(ZELVAR_CHUNKSET), "(unknown)"},
        {CZelVariant(1), "Yes"},
        {CZelVariant(-3), "Yes"},
        {CZelVariant(0), "No"},
        {CZelVariant("some text"), "some text"},
        {CZelVariant(u"wide \u00E9"), "wide \xE9"},
        {CZelVariant(static_cast<ZelVarType>(11)), "(unknown)"},
        {CZelVariant(12345LL), "(unknown)"},
        {CZelVariant(static_cast<ZelVarType>(13)), "(unknown)"},
        {CZelVariant(ZELVAR_STRING), ""},
        {CZelVariant(ZELVAR_WSTRING), ""},
        {CZelVariant(static_cast<const char*>(nullptr)), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.variant), c.expected) << "type " << c.variant.GetType();
}

TEST(VariantFormat, IntoABufferWithoutRoomForTheTerminator)
{
    const CZelVariant yes(1);
    char buffer[5] = {'#', '#', '#', '#', '#'};
    // Yes fills all three places and no terminator follows, so the buffer may only be read by its
    // length here. A caller that wants a terminated text has to pass at least one more than the
    // text needs.
    EXPECT_EQ(yes.Format(buffer, 3), buffer);
    EXPECT_EQ(std::string(buffer, 5), "Yes##");
    EXPECT_EQ(yes.Format(buffer, 5), buffer);
    EXPECT_STREQ(buffer, "Yes");
    EXPECT_EQ(yes.Format(nullptr, 5), nullptr);
    buffer[0] = '#';
    // With size 0 there is no place to write to, so the mark in the first slot must survive.
    yes.Format(buffer, 0);
    EXPECT_EQ(buffer[0], '#');
}

TEST(VariantData, CopyOfOwnedBinaryOwnsNewBytes)
{
    unsigned char bytes[4] = {1, 2, 3, 4};
    // The last argument 1 asks for a copy of the bytes. Changing the source afterwards proves it:
    // the variant still holds 1 where the array now holds 9.
    CZelVariant owned(bytes, 4, 1);
    EXPECT_NE(owned.GetPointer(), bytes);
    EXPECT_EQ(owned.GetSelfDelete(), 1);
    bytes[0] = 9;
    EXPECT_EQ(static_cast<const unsigned char*>(owned.GetPointer())[0], 1);

    CZelVariant copy(owned);
    // Both variants free their data when they go, so a shared pointer here would be freed twice.
    EXPECT_NE(copy.GetPointer(), owned.GetPointer());
    EXPECT_EQ(copy.GetLength(), 4u);
    EXPECT_EQ(std::memcmp(copy.GetPointer(), owned.GetPointer(), 4), 0);
    EXPECT_EQ(copy.GetSelfDelete(), 1);
}

TEST(VariantData, CopyOfBorrowedBinarySharesThePointer)
{
    unsigned char bytes[4] = {1, 2, 3, 4};
    CZelVariant borrowed(bytes, 4, 0);
    EXPECT_EQ(borrowed.GetPointer(), bytes);
    EXPECT_EQ(borrowed.GetSelfDelete(), 0);
    {
        // The inner scope ends the copy's life before the array is read again, so its destructor
        // is part of what is tested.
        CZelVariant copy(borrowed);
        EXPECT_EQ(copy.GetPointer(), bytes);
        EXPECT_EQ(copy.GetSelfDelete(), 0);
    }
    // Destroying the copy freed nothing (a stack array would trip the address checker).
    EXPECT_EQ(bytes[3], 4);

    // A shallow copy of owned data borrows it.
    CZelVariant owned(bytes, 4, 1);
    CZelVariant shallow;
    // The 0 asks for a shallow copy, which leaves the freeing to the source. Such a copy is only
    // good while the source keeps its value; here it is declared later and so destroyed first.
    shallow.VariantCopy(owned, 0);
    EXPECT_EQ(shallow.GetPointer(), owned.GetPointer());
    EXPECT_EQ(shallow.GetSelfDelete(), 0);
}

TEST(VariantData, CopyFlagWithZeroLengthBorrows)
{
    unsigned char bytes[1] = {7};
    CZelVariant v(bytes, 0, 1);
    EXPECT_EQ(v.GetPointer(), bytes);
    // The flag stays set although the pointer is the caller's, so GetSelfDelete alone does not
    // prove that the variant has a block of its own. The zero length has to be taken into account
    // before anything is freed.
    EXPECT_EQ(v.GetSelfDelete(), 1);
    // Emptying frees nothing: a stack array would trip the address checker.
    v.Empty();
    EXPECT_EQ(v.GetType(), ZELVAR_EMPTY);
}

TEST(VariantData, AssigningTextFreesOwnedBinary)
{
    unsigned char bytes[3] = {1, 2, 3};
    CZelVariant v(bytes, 3, 1);
    v = "now text";
    EXPECT_EQ(v.GetType(), ZELVAR_STRING);
    // GetLength stays 0 for text; the number of characters comes from Strlen or UStrlen.
    EXPECT_EQ(v.GetLength(), 0u);
    EXPECT_EQ(Text(v), "now text");
    // Assigning a variant its own text copies it before the old value goes.
    v = static_cast<const char*>(v.GetPointer());
    EXPECT_EQ(Text(v), "now text");
    v = u"wide";
    EXPECT_EQ(Text(v), "wide");
    // The source lies inside the block that this assignment replaces. Freeing the old value first
    // would leave the copy reading freed memory.
    v = static_cast<const zelwchar*>(v.GetPointer());
    EXPECT_EQ(Text(v), "wide");
}

TEST(VariantData, TextsAndVectorsAreOwnedCopies)
{
    char text[] = "abc";
    CZelVariant v(text);
    text[0] = 'x';
    EXPECT_EQ(Text(v), "abc");
    EXPECT_EQ(v.Strlen(), 3u);
    // Each length function answers for its own text type only and gives 0 for the other, rather
    // than reading narrow text as 16-bit units or the reverse.
    EXPECT_EQ(v.UStrlen(), 0u);
    CZelVariant w(u"wxyz");
    EXPECT_EQ(w.UStrlen(), 4u);
    EXPECT_EQ(w.Strlen(), 0u);

    VTriple t{1, 2, 3};
    CZelVariant vector(t);
    // Changed after construction to show that the variant took its own copy of the three floats.
    t.x = 9;
    EXPECT_EQ(static_cast<const VTriple*>(vector.GetPointer())->x, 1.0f);
    CZelVariant copy(vector);
    EXPECT_NE(copy.GetPointer(), vector.GetPointer());
    EXPECT_EQ(Text(copy), "1.000000 2.000000 3.000000");
}

TEST(VariantData, ValueReadFromMemory)
{
    const char c = 'q';
    const std::int16_t s = -2;
    const std::int32_t l = -70000;
    const float f = 0.5f;
    const double d = 0.25;
    // A boolean is read as four bytes, as the length below says, so the source must be a 32-bit
    // integer and not a C++ bool.
    const std::int32_t b = 0;
    const std::int64_t i = INT64_C(1) << 40;
    EXPECT_EQ(CZelVariant(ZELVAR_CHAR, &c, 1).GetChar(), 'q');
    EXPECT_EQ(CZelVariant(ZELVAR_SHORT, &s, 2).GetShort(), -2);
    EXPECT_EQ(CZelVariant(ZELVAR_LONG, &l, 4).GetLong(), -70000);
    EXPECT_EQ(CZelVariant(ZELVAR_FLOAT, &f, 4).GetFloat(), 0.5f);
    EXPECT_EQ(CZelVariant(ZELVAR_DOUBLE, &d, 8).GetDouble(), 0.25);
    EXPECT_EQ(Text(CZelVariant(ZELVAR_BOOL, &b, 4)), "No");
    EXPECT_EQ(CZelVariant(ZELVAR_INT64, &i, 8).GetInt64(), i);

    // Types 6, 9 and 10 keep the pointer, borrowed.
    char text[] = "borrowed";
    // The length is in bytes and includes the terminator: 8 letters and 1 make 9. The wide text
    // below has 2 units of 2 bytes, which gives 4.
    const CZelVariant borrowedText(ZELVAR_STRING, text, 9);
    EXPECT_EQ(borrowedText.GetPointer(), text);
    EXPECT_EQ(borrowedText.GetSelfDelete(), 0);
    EXPECT_EQ(Text(borrowedText), "borrowed");
    const zelwchar wide[] = u"w";
    EXPECT_EQ(CZelVariant(ZELVAR_WSTRING, wide, 4).GetPointer(), wide);
    EXPECT_EQ(CZelVariant(ZELVAR_BINARY, text, 3).GetPointer(), text);

    // Any other type gives the empty variant.
    EXPECT_EQ(CZelVariant(static_cast<ZelVarType>(11), &l, 4).GetType(), ZELVAR_EMPTY);
    EXPECT_EQ(CZelVariant(ZELVAR_CHUNKSET, text, 3).GetType(), ZELVAR_EMPTY);
}

TEST(VariantData, VectorReadFromMemoryIsCopied)
{
    VTriple t{1, 2, 3};
    // The length decides how ZELVAR_FLOAT data is read: 12 bytes are three floats and make a
    // vector.
    CZelVariant v(ZELVAR_FLOAT, &t, sizeof(t));
    EXPECT_TRUE(v.IsVector());
    EXPECT_NE(v.GetPointer(), &t);
    EXPECT_EQ(Text(v), "1.000000 2.000000 3.000000");
    // Any other length is a plain float.
    CZelVariant f(ZELVAR_FLOAT, &t, 5);
    EXPECT_FALSE(f.IsVector());
    // Length 5 matches no vector, so just the first float, t.x, is taken.
    EXPECT_EQ(Text(f), "1.000000");
}

TEST(VariantData, FlagsTravelWithTheValueAndEmptyClearsThem)
{
    CZelVariant v("x");
    v.SetFlags(0x55);
    CZelVariant copy(v);
    EXPECT_EQ(copy.GetFlags(), 0x55u);
    CZelVariant assigned;
    assigned = v;
    EXPECT_EQ(assigned.GetFlags(), 0x55u);
    // A plain value carries no flags, so assigning one resets them to 0 instead of keeping those
    // of the old value.
    v = 3.0;
    EXPECT_EQ(v.GetFlags(), 0u);
}

TEST(VariantPossibleValues, CopiedWithTheVariant)
{
    CZelVariant v("low");
    v.AddPossibleValue(CZelVariant("low"));
    v.AddPossibleValue(CZelVariant("medium"));
    v.AddPossibleValue(CZelVariant("high"));
    // Checked with ASSERT because the loop below indexes the list and must not run on a shorter
    // one.
    ASSERT_EQ(v.GetPossibleValueList().GetSize(), 3u);

    CZelVariant copy(v);
    ASSERT_EQ(copy.GetPossibleValueList().GetSize(), 3u);
    for (ZELDWORD i = 0; i < 3; ++i)
    {
        // The list holds pointers: different addresses with equal text show that each entry was
        // copied and that neither variant depends on the other's list.
        EXPECT_NE(copy.GetPossibleValueList()[i], v.GetPossibleValueList()[i]);
        EXPECT_EQ(Text(*copy.GetPossibleValueList()[i]), Text(*v.GetPossibleValueList()[i]));
    }

    // Emptying the value keeps the list; assigning a variant without a list removes it.
    copy.Empty();
    EXPECT_EQ(copy.GetPossibleValueList().GetSize(), 3u);
    // The list is replaced along with the value, even when the source has none, unlike Empty
    // above, which clears just the value.
    copy = CZelVariant("plain");
    EXPECT_EQ(copy.GetPossibleValueList().GetSize(), 0u);

    // The typed pointer selects the constructor taking a variant pointer; a bare nullptr would
    // also fit the one for text. A null source gives an empty variant.
    const CZelVariant* null = nullptr;
    EXPECT_EQ(CZelVariant(null).GetType(), ZELVAR_EMPTY);
    EXPECT_EQ(CZelVariant(&v).GetPossibleValueList().GetSize(), 3u);

    v.EmptyPossibleValues();
    EXPECT_EQ(v.GetPossibleValueList().GetSize(), 0u);
}

TEST(VariantPossibleValues, NestedListsAreCopiedToo)
{
    CZelVariant inner("inner");
    inner.AddPossibleValue(CZelVariant("a"));
    CZelVariant outer("outer");
    outer.AddPossibleValue(inner);
    CZelVariant copy(outer);
    ASSERT_EQ(copy.GetPossibleValueList().GetSize(), 1u);
    // A count of 1 at the second level needs the inner list to survive twice: when inner is added
    // to outer, and when outer is copied.
    EXPECT_EQ(copy.GetPossibleValueList()[0]->GetPossibleValueList().GetSize(), 1u);
}

TEST(VariantPossibleValues, AssignFromOneOfItsOwnValues)
{
    CZelVariant v("a");
    v.AddPossibleValue(CZelVariant("first"));
    v.AddPossibleValue(CZelVariant("second"));
    // The source is an entry of the very list that this assignment removes. Its value has to be
    // taken over before the list is freed, or the copy would read a deleted variant.
    v = *v.GetPossibleValueList()[1];
    EXPECT_EQ(Text(v), "second");
    EXPECT_EQ(v.GetPossibleValueList().GetSize(), 0u);

    CZelVariant w("a");
    w.AddPossibleValue(CZelVariant("only"));
    // The same hazard through VariantCopy with a deep copy, which has to guard against it as the
    // assignment does.
    w.VariantCopy(*w.GetPossibleValueList()[0], 1);
    EXPECT_EQ(Text(w), "only");
}

TEST(VariantReferences, LastReleaseDeletes)
{
    // Must come from new, because the last Release deletes the object. The count starts at 1 for
    // the creator, so one AddRef needs two Release calls.
    CZelVariant* v = new CZelVariant("shared");
    EXPECT_EQ(v->AddRef(), 2);
    EXPECT_EQ(v->GetRefCount(), 2);
    EXPECT_EQ(v->Release(), 1);
    // The 0 is the return value of Release; asking GetRefCount now would touch a deleted object,
    // so v must not be used after this.
    EXPECT_EQ(v->Release(), 0); // deleted: the leak checker would report otherwise
}

TEST(VariantHelpers, NullTolerantTextHelpers)
{
    EXPECT_EQ(CZelVariant::Strlen(nullptr), 0u);
    EXPECT_EQ(CZelVariant::Strlen("abc"), 3u);
    EXPECT_EQ(CZelVariant::UStrlen(nullptr), 0u);
    EXPECT_EQ(CZelVariant::UStrlen(u"ab"), 2u);
    char narrow[4];
    CZelVariant::Strcpy(narrow, "abc");
    EXPECT_STREQ(narrow, "abc");
    zelwchar wide[4];
    CZelVariant::UStrcpy(wide, u"xy");
    // The array was not initialised, so this read also relies on UStrcpy having written the
    // terminator.
    EXPECT_EQ(std::u16string(wide), u"xy");
    unsigned char bytes[3] = {0, 0, 0};
    CZelVariant::Memcpy(bytes, "ab", 2);
    EXPECT_EQ(bytes[1], 'b');
    // Just the two bytes asked for are copied; the terminator of the literal is not, and the third
    // byte keeps its value.
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(CZelVariant().Strlen(), 0u);
}
