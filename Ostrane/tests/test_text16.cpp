// 16-bit text functions: the formatter's directives and its buffer bounds, copying without
// terminators, prefix and unsigned ordering, and the Latin-1 conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zelText16.h"

namespace
{
// Reads up to the terminator, so a comparison looks at the units and not at two addresses. The
// input must be terminated and not null.
std::u16string Text(const zelwchar* s)
{
    return std::u16string(s);
}

struct FormatCase
{
    const char* name;
    const zelwchar* format;
    std::int64_t value; // passed as the directive's size expects
    int kind;           // 0: 32-bit int, 1: 64-bit, 2: text "hi", 3: short-width int
    int expectedResult;
    const zelwchar* expectedText;
};

// The argument's C++ type must match the size its directive reads, so the kind picks it. Kinds 0
// and 3 share the default branch: a short directive is still handed a full int, and cutting it to
// 16 bits is left to the formatter.
int FormatOne(zelwchar* dst, std::size_t capacity, const FormatCase& c)
{
    switch (c.kind)
    {
    case 1: return gswprintf16(dst, capacity, c.format, static_cast<std::int64_t>(c.value));
    case 2: return gswprintf16(dst, capacity, c.format, "hi");
    default: return gswprintf16(dst, capacity, c.format, static_cast<int>(c.value));
    }
}
} // namespace

TEST(Text16Format, DirectivesProduceTheirText)
{
    // Width counts the sign: -42 in %05d gives -0042, and x and y make it 7 units. With %hd only
    // the low 16 bits count, so 70000 - 65536 = 4464 and 0xFFFF reads as -1. The two minimum
    // values have no positive counterpart in their own type, so negating them before printing
    // digits would overflow.
    const FormatCase cases[] = {
        {"zero fill after sign", u"x%05dy", -42, 0, 7, u"x-0042y"},
        {"zero", u"%d", 0, 0, 1, u"0"},
        {"i conversion", u"%i", 123, 0, 3, u"123"},
        {"64-bit", u"%I64d", std::int64_t(1) << 40, 1, 13, u"1099511627776"},
        {"64-bit minimum", u"%I64d", INT64_MIN, 1, 20, u"-9223372036854775808"},
        {"32-bit minimum", u"%d", INT32_MIN, 0, 11, u"-2147483648"},
        {"l is 32-bit", u"%ld", -7, 0, 2, u"-7"},
        {"I32 is 32-bit", u"%I32d", 2147483647, 0, 10, u"2147483647"},
        {"h takes 16 bits", u"%hd", 70000, 3, 4, u"4464"},
        {"h sign-extends", u"%hd", 0xFFFF, 3, 2, u"-1"},
        {"width without flag ignored", u"[%5d]", 42, 0, 4, u"[42]"},
        {"number wider than width", u"%02d", 12345, 0, 5, u"12345"},
        {"dot accepted", u"%.d", 5, 0, 1, u"5"},
        {"text", u"<%s>", 0, 2, 4, u"<hi>"},
        {"no directive", u"plain", 0, 0, 5, u"plain"},
        {"empty format", u"", 0, 0, 0, u""},
    };
    for (const FormatCase& c : cases)
    {
        zelwchar buffer[64];
        EXPECT_EQ(FormatOne(buffer, 64, c), c.expectedResult) << c.name;
        EXPECT_EQ(Text(buffer), Text(c.expectedText)) << c.name;
        // Counting with a null output gives the same number.
        EXPECT_EQ(FormatOne(nullptr, 0, c), c.expectedResult) << c.name;
    }
}

TEST(Text16Format, UnsupportedDirectivesFail)
{
    const zelwchar* formats[] = {u"%x", u"%%", u"a%", u"%Iq", u"%I3d", u"%hs", u"%ls", u"%I64s", u"%.2d", u"%f"};
    for (const zelwchar* format : formats)
    {
        zelwchar buffer[16];
        // The mark shows that the failing call itself empties the buffer; for "a%" the a before
        // the bad directive must not remain.
        buffer[0] = u'?';
        // An empty format also gives 0, so the result alone does not tell a caller that the format
        // was refused.
        EXPECT_EQ(gswprintf16(buffer, 16, format, 1, 2), 0) << std::string(format, format + gwcslen16(format));
        EXPECT_EQ(buffer[0], 0);
    }
}

TEST(Text16Format, NullOutputCounts)
{
    EXPECT_EQ(gswprintf16(nullptr, 0, u"%d", 123), 3);
    // 3 units for abc, 5 for the middle part and 2 for de make 10.
    EXPECT_EQ(gswprintf16(nullptr, 0, u"%s and %s", "abc", "de"), 10);
}

TEST(Text16Format, NullTextPrintsNothing)
{
    zelwchar buffer[8];
    EXPECT_EQ(gswprintf16(buffer, 8, u"[%s]", static_cast<const char*>(nullptr)), 2);
    EXPECT_EQ(Text(buffer), u"[]");
}

TEST(Text16Format, TextTakesLatin1Bytes)
{
    zelwchar buffer[8];
    // Where char is signed these bytes are negative, and widening them directly would turn 0xE9
    // into 0xFFE9.
    EXPECT_EQ(gswprintf16(buffer, 8, u"%s", "\xE9\xFF"), 2);
    EXPECT_EQ(buffer[0], 0x00E9);
    EXPECT_EQ(buffer[1], 0x00FF);
}

// The output never goes past the stated capacity: it is cut with a terminator in the last slot
// and the call reports -1.
TEST(Text16Format, NeverWritesPastCapacity)
{
    constexpr zelwchar kGuard = 0xBEEF;
    struct Case
    {
        std::size_t capacity;
        int expected;
        // Null for capacity 0, where not even a terminator may be written, so the buffer cannot be
        // read as text.
        const zelwchar* text;
    };
    // "abc-0042" is 8 units.
    const Case cases[] = {
        {0, -1, nullptr}, {1, -1, u""}, {2, -1, u"a"}, {8, -1, u"abc-004"}, {9, 8, u"abc-0042"}, {20, 8, u"abc-0042"},
    };
    // Capacity includes the terminator: 8 slots hold the 7 units abc-004 and a terminator and give
    // -1, while 9 slots hold the whole text and give 8.
    for (const Case& c : cases)
    {
        zelwchar buffer[32];
        for (zelwchar& unit : buffer)
            unit = kGuard;
        EXPECT_EQ(gswprintf16(buffer, c.capacity, u"abc%05d", -42), c.expected) << c.capacity;
        for (std::size_t i = c.capacity; i < 32; ++i)
            ASSERT_EQ(buffer[i], kGuard) << "capacity " << c.capacity << " wrote slot " << i;
        if (c.text != nullptr)
        {
            EXPECT_EQ(Text(buffer), Text(c.text)) << c.capacity;
        }
    }
}

TEST(Text16Format, EmptyOutputFitsInOneUnit)
{
    zelwchar buffer[1] = {u'x'};
    // The terminator alone fills the slot and nothing is cut, hence 0 and not the -1 that longer
    // text gives at this capacity.
    EXPECT_EQ(gswprintf16(buffer, 1, u""), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST(Text16Copy, CopiesAndConcatenation)
{
    zelwchar buffer[16];
    EXPECT_EQ(gwcscpy16(buffer, u"abc"), 3u);
    EXPECT_EQ(Text(buffer), u"abc");
    EXPECT_EQ(gwcslen16(buffer), 3u);
    EXPECT_EQ(gwcscat16(buffer, u"de"), buffer);
    EXPECT_EQ(Text(buffer), u"abcde");

    // gwcsncat16 writes no terminator: the guard after the appended units survives.
    for (zelwchar& unit : buffer)
        unit = u'#';
    gwcscpy16(buffer, u"ab");
    // The x goes over the terminator in slot 2 and the y into slot 3, so the buffer is no longer
    // terminated and must not be read as text here.
    EXPECT_EQ(gwcsncat16(buffer, u"xyz", 2), buffer);
    EXPECT_EQ(buffer[2], u'x');
    EXPECT_EQ(buffer[3], u'y');
    EXPECT_EQ(buffer[4], u'#');
}

TEST(Text16Copy, BoundedCopyWritesNoTerminator)
{
    zelwchar buffer[8];
    for (zelwchar& unit : buffer)
        unit = u'#';
    EXPECT_EQ(gwcsncpy16(buffer, u"abcdef", 3), 3u);
    EXPECT_EQ(std::u16string(buffer, 4), u"abc#");
    // Stops before the source terminator, still without writing one.
    EXPECT_EQ(gwcsncpy16(buffer, u"xy", 5), 2u);
    // The c in slot 2 is left over from the first copy, as only two units were replaced.
    EXPECT_EQ(std::u16string(buffer, 4), u"xyc#");
}

TEST(Text16Compare, OrderIsUnsignedWithPrefixFirst)
{
    struct Case
    {
        const zelwchar* a;
        const zelwchar* b;
        int expected;
    };
    const zelwchar e9[] = {0x00E9, 0};
    // As a signed 16-bit number this would be negative and sort before 0x00E9.
    const zelwchar high[] = {0x8000, 0};
    const Case cases[] = {
        {u"abc", u"abc", 0}, {u"ab", u"abc", -1}, {u"abc", u"ab", 1}, {u"", u"", 0},
        {u"", u"a", -1},     {e9, u"a", 1},       {high, e9, 1},      {u"abd", u"abc", 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(gwcscmp16(c.a, c.b), c.expected);
        // The limit lies far past both texts, so the comparison has to stop at the terminators by
        // itself.
        EXPECT_EQ(gwcsncmp16(c.a, c.b, 100), c.expected);
    }
    EXPECT_EQ(gwcsncmp16(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(gwcsncmp16(u"a", u"b", 0), 0);
    EXPECT_EQ(gwcsncmp16(u"ab", u"abc", 2), 0);
    // The third step sets the terminator of the shorter text against c; with limit 2 that step is
    // not reached and the texts count as equal.
    EXPECT_EQ(gwcsncmp16(u"ab", u"abc", 3), -1);
}

TEST(Text16Search, FindsFirstOccurrence)
{
    const zelwchar* s = u"abcabc";
    EXPECT_EQ(gwcsstr16(s, u"bc"), s + 1);
    EXPECT_EQ(gwcsstr16(s, u"abc"), s);
    EXPECT_EQ(gwcsstr16(s, u""), s);
    EXPECT_EQ(gwcsstr16(s, u"cd"), nullptr);
    EXPECT_EQ(gwcsstr16(s, u"abcabcd"), nullptr);
    EXPECT_EQ(gwcsstr16(u"", u""), gwcsstr16(u"", u""));
    EXPECT_NE(gwcsstr16(u"", u""), nullptr);
}

TEST(Text16Case, UpperCasesLettersAndStopsAtWideUnits)
{
    zelwchar text[] = {u'a', u'z', u'A', u'1', 0x00E9, 0};
    EXPECT_EQ(gwcsupr16(text), text);
    const zelwchar expected[] = {u'A', u'Z', u'A', u'1', 0x00E9, 0};
    EXPECT_EQ(Text(text), Text(expected));

    zelwchar wide[] = {u'a', 0x0100, u'b', 0};
    // Null reports the unit above 0xFF, but the change is made in place and not undone: the a
    // before it is already upper case, the b after it is untouched.
    EXPECT_EQ(gwcsupr16(wide), nullptr);
    EXPECT_EQ(wide[0], u'A');
    EXPECT_EQ(wide[2], u'b');
}

TEST(Text16Convert, Latin1BothWays)
{
    char narrow[8];
    const zelwchar latin[] = {u'a', 0x00E9, 0x00FF, 0};
    EXPECT_EQ(gwcstombs16(narrow, latin, 8), 3u);
    EXPECT_EQ(std::string(narrow), "a\xE9\xFF");

    zelwchar wide[8];
    EXPECT_EQ(gmbstowcs16(wide, "a\xE9\xFF", 8), 3u);
    EXPECT_EQ(Text(wide), Text(latin));

    // Counting only.
    EXPECT_EQ(gwcstombs16(nullptr, latin, 8), 3u);
    EXPECT_EQ(gmbstowcs16(nullptr, "abc", 8), 3u);
}

TEST(Text16Convert, TerminatorOnlyWhenStoppedBeforeLimit)
{
    char narrow[4] = {'#', '#', '#', '#'};
    // The limit is used up by a and b, so slot 2 keeps its mark. The next call stops at the
    // source's end with room left and puts a terminator over the old b in slot 1.
    EXPECT_EQ(gwcstombs16(narrow, u"abc", 2), 2u);
    EXPECT_EQ(narrow[2], '#');
    EXPECT_EQ(gwcstombs16(narrow, u"a", 3), 1u);
    EXPECT_EQ(narrow[1], '\0');

    zelwchar wide[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(gmbstowcs16(wide, "abc", 2), 2u);
    EXPECT_EQ(wide[2], u'#');
    EXPECT_EQ(gmbstowcs16(wide, "a", 3), 1u);
    EXPECT_EQ(wide[1], 0);
}

TEST(Text16Convert, UnitAbove255HasNoNarrowForm)
{
    char narrow[8];
    const zelwchar text[] = {u'a', 0x0100, 0};
    EXPECT_EQ(gwcstombs16(narrow, text, 8), ZEL_TEXT16_ERROR);
    const zelwchar euro[] = {0x20AC, 0};
    // Counting without an output makes the same check, so a caller that measures first learns of
    // the failure there.
    EXPECT_EQ(gwcstombs16(nullptr, euro, 8), ZEL_TEXT16_ERROR);
}
