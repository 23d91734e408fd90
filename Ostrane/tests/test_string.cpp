// The dual 8/16-bit string: both copies stay in step through every change, Latin-1 text
// survives whatever the process locale is, and the search, compare, build and token operations
// keep their documented edge behaviour.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "zelString.h"
#include "zelVariant.h"

namespace
{
// Reads up to the first zero unit, so it is not a check on the stored length.
std::u16string Wide(const CZelString& s)
{
    return std::u16string(s.GetWString());
}

// Both copies hold the same characters (Latin-1 apart) and the same length.
void ExpectInStep(const CZelString& s, const std::string& expected)
{
    EXPECT_EQ(std::string(s.GetString()), expected);
    // ASSERT leaves the function on a mismatch, so the loop below never indexes expected with a
    // wrong length.
    ASSERT_EQ(s.GetLength(), static_cast<int>(expected.size()));
    for (int i = 0; i < s.GetLength(); ++i)
    {
        // The cast through unsigned char matters where char is signed: '\xE9' is -23 there and
        // would widen to 0xFFE9 instead of 0x00E9.
        EXPECT_EQ(s.GetWChar(i), static_cast<zelwchar>(static_cast<unsigned char>(expected[i]))) << i;
        EXPECT_EQ(s.GetChar(i), expected[i]) << i;
    }
}

// Sets a UTF-8 locale for one test and puts the previous one back.
class Utf8Locale
{
public:
    Utf8Locale()
    {
        // With a null argument setlocale only asks. Its result may be overwritten by the next
        // call, so the name is copied into a std::string before another locale is tried.
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_previous = current != nullptr ? current : "C";
        // Machines name their UTF-8 locale differently, so the first name that is accepted wins.
        // If none is, the locale is unchanged and Active() says so.
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"})
            if (std::setlocale(LC_ALL, name) != nullptr)
            {
                m_active = true;
                break;
            }
    }
    ~Utf8Locale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool Active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

// Several entries hold single bytes above 0x7F that are not valid UTF-8. A conversion that
// followed the process locale would fail on them in a UTF-8 locale, whereas Latin-1 maps each byte
// to the unit of the same value.
const char* const kNarrowTable[] = {
    "", "a", "caf\xE9", "\xE9", "\xFF\x80\x01", "plain ASCII text", "\xE9t\xE9 \xE0 Paris"};

// Shared by the two locale tests below, so that both check exactly the same conversions.
void RoundTripTable()
{
    for (const char* text : kNarrowTable)
    {
        CZelString narrow(text);
        ExpectInStep(narrow, text);

        // 8-bit in, 16-bit out, 16-bit in again, 8-bit out: unchanged.
        CZelString fromWide(narrow.GetWString());
        ExpectInStep(fromWide, text);
        EXPECT_EQ(std::string(fromWide.GetString()), std::string(text));

        CZelString copy(fromWide);
        ExpectInStep(copy, text);

        // CopyTo takes no size, so the buffer has to be larger than the longest table entry.
        char buffer[64];
        copy.CopyTo(buffer);
        EXPECT_EQ(std::string(buffer), std::string(text));
        zelwchar wbuffer[64];
        copy.CopyTo(wbuffer);
        EXPECT_EQ(std::u16string(wbuffer), Wide(narrow));
    }
    const zelwchar e9[] = {0x00E9, 0};
    CZelString wide(e9);
    // One byte comes out, not the two-byte UTF-8 form of the same character.
    EXPECT_EQ(std::string(wide.GetString()), "\xE9");
}
} // namespace

TEST(StringText, Latin1RoundTripsInDefaultLocale)
{
    RoundTripTable();
}

TEST(StringText, Latin1RoundTripsInUtf8Locale)
{
    Utf8Locale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no UTF-8 locale on this machine";
    RoundTripTable();
}

TEST(StringText, NumbersFormatWithPointInAnyLocale)
{
    // Active() is not checked: the expected text is the same in whichever locale is set.
    Utf8Locale locale;
    CZelString s;
    s.Format("%.2f|%d|%c", 1.5, -3, '\xE9');
    EXPECT_EQ(std::string(s.GetString()), "1.50|-3|\xE9");
    // Index 8 is the last character: "1.50|-3|" takes up 0 to 7.
    EXPECT_EQ(s.GetWChar(8), 0x00E9);
}

// A unit above 0xFF has no 8-bit form and becomes a zero byte. Read as a C string the narrow copy
// stops there, but the length stays 3 and the 'b' behind it can still be reached by index.
TEST(StringText, WideUnitWithoutNarrowFormEndsTheNarrowCopy)
{
    const zelwchar text[] = {u'a', 0x4E00, u'b', 0};
    CZelString s(text);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(Wide(s), std::u16string(text));
    EXPECT_EQ(std::string(s.GetString()), "a");
    EXPECT_EQ(s.GetChar(1), '\0');
    EXPECT_EQ(s.GetChar(2), 'b');
}

// A string that was never set has no text behind it, yet reading gives empty text and not null.
TEST(StringBasics, DefaultStringReadsAsEmpty)
{
    CZelString s;
    EXPECT_STREQ(s.GetString(), "");
    EXPECT_EQ(s.GetWString()[0], 0);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Find("a"), -1);
    EXPECT_EQ(s.ReverseFind("a"), -1);
    EXPECT_EQ(s.GetChar(0), '\0');
    // An index outside the text gives zero instead of reading out of bounds.
    EXPECT_EQ(s.GetWChar(-1), 0);
    CZelString token("unchanged");
    EXPECT_EQ(s.GetFirstToken(token, ","), 0);
    EXPECT_EQ(s.GetNextToken(token, ","), 0);

    char buffer[4] = {'#', '#', '#', '#'};
    // The narrow copy writes a terminator even without text, unlike the wide copy below. Code that
    // uses the wide form must not expect its buffer to be terminated in this case.
    s.CopyTo(buffer);
    EXPECT_EQ(buffer[0], '\0');
    zelwchar wbuffer[2] = {u'#', u'#'};
    s.CopyTo(wbuffer);
    EXPECT_EQ(wbuffer[0], u'#'); // no text: nothing written
    s.CopyTo(static_cast<char*>(nullptr));
}

TEST(StringBasics, SetStringWithLength)
{
    CZelString s;
    // The length limits how much is taken, so the source need not end there.
    s.SetString("abc", 2);
    ExpectInStep(s, "ab");
    s.SetString(u"abc", 2);
    ExpectInStep(s, "ab");
    // A terminator before the length ends the text there.
    s.SetString("a\0bc", 4);
    ExpectInStep(s, "a");
    s.SetString("abc", 0);
    ExpectInStep(s, "");
    // The cast selects the 8-bit overload, as a bare nullptr would fit the 16-bit one too. Null
    // clears the text.
    s.SetString(static_cast<const char*>(nullptr));
    EXPECT_STREQ(s.GetString(), "");
    EXPECT_EQ(s.GetLength(), 0);
}

// Here the source lies inside the string's own buffer, so the new text has to be built before the
// old buffer is released or overwritten.
TEST(StringBasics, SettingFromItsOwnText)
{
    CZelString s("abcdef");
    s.SetString(s.GetWString() + 2);
    ExpectInStep(s, "cdef");
    // From "cdef", skipping one character and taking two gives "de".
    s.SetString(s.GetString() + 1, 2);
    ExpectInStep(s, "de");
    s = s;
    ExpectInStep(s, "de");
    s = s.GetString();
    ExpectInStep(s, "de");
}

TEST(StringBasics, FromVariant)
{
    EXPECT_STREQ(CZelString(CZelVariant("text")).GetString(), "text");
    EXPECT_STREQ(CZelString(CZelVariant(u"wide")).GetString(), "wide");
    // Other types give the empty string, not their text form.
    EXPECT_STREQ(CZelString(CZelVariant(1)).GetString(), "");
    EXPECT_STREQ(CZelString(CZelVariant(2.5)).GetString(), "");
}

// Compare works on signed 8-bit characters and operator< on unsigned 16-bit units, so the two can
// order the same pair differently. Sorted data must stick to one of them.
TEST(StringCompare, SignedBytesVersusUnsignedUnits)
{
    struct Case
    {
        const char* a;
        const char* b;
        int compare;
        int noCase;
        bool less;
    };
    // The last row shows the direction of case folding: '[' is below 'a' but above 'A', so a
    // result of 1 means that letters are compared in upper case.
    const Case cases[] = {
        {"ab", "abc", -1, -1, true},
        {"abc", "ab", 1, 1, false},
        {"abc", "abc", 0, 0, false},
        {"ABC", "abc", -1, 0, true},
        {"abd", "ABC", 1, 1, false},
        {"", "", 0, 0, false},
        {"", "a", -1, -1, true},
        // 0xE9 is negative as a signed byte: Compare puts it first, operator< last.
        {"\xE9", "a", -1, -1, false},
        {"a", "\xE9", 1, 1, true},
        {"[", "a", -1, 1, true}, // '[' sits between 'Z' and 'a'
    };
    for (const Case& c : cases)
    {
        const CZelString a(c.a), b(c.b);
        EXPECT_EQ(a.Compare(b), c.compare) << c.a << " / " << c.b;
        EXPECT_EQ(a.CompareNoCase(b), c.noCase) << c.a << " / " << c.b;
        EXPECT_EQ(a < b, c.less) << c.a << " / " << c.b;
        // Greater-than must be the exact opposite of less-than for unequal strings, including the
        // rows where Compare disagrees.
        EXPECT_EQ(a > b, !c.less && a != b) << c.a << " / " << c.b;
        EXPECT_EQ(a == b, std::strcmp(c.a, c.b) == 0);
    }
}

TEST(StringCompare, UnconvertibleCharacterGivesMinusTwo)
{
    const zelwchar text[] = {u'a', 0x0100, 0};
    const CZelString wide(text);
    // The comparison reaches 0x0100 at index 1 and cannot turn it into a byte. It gives -2
    // whichever side the character is on, so this result says nothing about order.
    EXPECT_EQ(wide.Compare(CZelString("ab")), -2);
    EXPECT_EQ(CZelString("ab").CompareNoCase(wide), -2);
    // A difference before it decides first.
    EXPECT_EQ(wide.Compare(CZelString("b")), -1);
    // The operator works on the 16-bit units and needs no conversion: 'b' is 0x62 and comes before
    // 0x0100.
    EXPECT_TRUE(CZelString("ab") < wide);
}

TEST(StringCompare, MixedOperands)
{
    const CZelString s("abc");
    EXPECT_TRUE(s == "abc");
    EXPECT_TRUE(s != "abd");
    EXPECT_TRUE(s == u"abc");
    EXPECT_TRUE(CZelString() == "");
}

TEST(StringSearch, FindAndReverseFind)
{
    const CZelString s("abcabc");
    EXPECT_EQ(s.Find("bc"), 1);
    // The start only moves where the search begins; the result still counts from the front of the
    // text.
    EXPECT_EQ(s.Find("bc", 2), 4);
    EXPECT_EQ(s.Find("bc", 5), -1);
    EXPECT_EQ(s.Find("", 3), 3);
    // Empty text is found at the start position itself, up to and including the length. A start of
    // 7 or -1 finds nothing.
    EXPECT_EQ(s.Find("", 6), 6);
    EXPECT_EQ(s.Find("a", 7), -1);
    EXPECT_EQ(s.Find("a", -1), -1);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.ReverseFind("bc"), 4);
    EXPECT_EQ(s.ReverseFind("abcabcd"), -1);
    // Matches may overlap here: the last "aa" in "aaa" begins at 1.
    EXPECT_EQ(CZelString("aaa").ReverseFind("aa"), 1);
}

TEST(StringBuild, MidLeftRight)
{
    const CZelString s("abc");
    struct Case
    {
        CZelString result;
        const char* expected;
    };
    // Counts that are too large are cut to what is there, as in Mid(1, 10) giving "bc". Negative
    // counts, negative starts and starts beyond the end give empty text.
    const Case cases[] = {
        {s.Mid(1, 1), "b"},  {s.Mid(1, 10), "bc"}, {s.Mid(5, 2), ""}, {s.Mid(3, 1), ""},  {s.Mid(0, 0), ""},
        {s.Mid(0, -1), ""},  {s.Mid(-1, 2), ""},   {s.Left(2), "ab"}, {s.Left(9), "abc"}, {s.Right(10), "abc"},
        {s.Right(3), "abc"}, {s.Right(1), "c"},    {s.Right(0), ""},  {s.Right(-2), ""},
    };
    for (const Case& c : cases)
        ExpectInStep(c.result, c.expected);
}

TEST(StringBuild, Replace)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* with;
        const char* expected;
    };
    // The search runs from left to right and goes on behind the inserted text. So "aaa" becomes
    // "ba", and replacing "." by ".." comes to an end. An empty search text changes nothing.
    const Case cases[] = {
        {"abab", "ab", "x", "xx"},       {"abab", "", "x", "abab"},
        {"abab", "q", "x", "abab"},      {"aaa", "aa", "b", "ba"},
        {"abc", "b", "", "ac"},          {"abc", "abc", "longer text", "longer text"},
        {"a.b.c", ".", "..", "a..b..c"}, {"\xE9t\xE9", "\xE9", "e", "ete"},
    };
    for (const Case& c : cases)
    {
        CZelString s(c.text);
        s.Replace(c.find, c.with);
        ExpectInStep(s, c.expected);
    }
    CZelString none;
    none.Replace("a", "b");
    EXPECT_EQ(none.GetLength(), 0);
}

TEST(StringBuild, Trim)
{
    CZelString s("xxabcxx");
    s.TrimLeft('x');
    ExpectInStep(s, "abcxx");
    s.TrimRight('x');
    ExpectInStep(s, "abc");
    // A zero character matches nothing, so the text stays.
    s.TrimLeft('\0');
    ExpectInStep(s, "abc");
    CZelString all("    ");
    all.TrimRight(' ');
    ExpectInStep(all, "");
    CZelString latin("\xE9\xE9z");
    latin.TrimLeft('\xE9');
    ExpectInStep(latin, "z");
}

TEST(StringBuild, Concatenation)
{
    CZelString s("ab");
    s += CZelString("c\xE9");
    ExpectInStep(s, "abc\xE9");
    s += 'd';
    s += '\xFF';
    // The literal is split because a hex escape takes in all following hex digits: without the
    // break, "\xE9d" would be read as one escape.
    ExpectInStep(s, "abc\xE9"
                    "d\xFF");
    // Appending a zero character is ignored, so the length stays at 5 and no hidden terminator
    // gets into the text.
    s += '\0';
    ExpectInStep(s, "abc\xE9"
                    "d\xFF");
    ExpectInStep(CZelString("x") + CZelString("yz"), "xyz");
    ExpectInStep(CZelString() + CZelString(), "");
    // The source is the string being changed, so its text must survive until both halves are in
    // place.
    s += s;
    ExpectInStep(s, "abc\xE9"
                    "d\xFF"
                    "abc\xE9"
                    "d\xFF");
}

TEST(StringFormat, NarrowFormat)
{
    CZelString s;
    s.Format("%s=%05d", "key", 42);
    ExpectInStep(s, "key=00042");
    // Long enough to show that the result is not cut to a small fixed buffer.
    const std::string longText(5000, 'q');
    s.Format("%s!", longText.c_str());
    ExpectInStep(s, longText + "!");
    s.Format("%s", "");
    ExpectInStep(s, "");
    ExpectInStep(FormatString("%d-%s", 7, "x"), "7-x");
    ExpectInStep(FormatString("%s", ""), "");
}

TEST(StringFormat, WideFormatCountsFirst)
{
    CZelString s;
    // The sign counts towards the width: -42 in five places is "-0042". In this wide format %s
    // takes an 8-bit argument.
    s.Format(u"x%05dy %s", -42, "\xE9");
    ExpectInStep(s, "x-0042y \xE9");
    // The value 1 << 40 needs more than 32 bits, so the full 64-bit argument has to be fetched.
    s.Format(u"%I64d", static_cast<std::int64_t>(1) << 40);
    ExpectInStep(s, "1099511627776");
    // Unsupported directive: the empty text.
    s.Format(u"%x", 5);
    ExpectInStep(s, "");
}

TEST(StringTokens, SplitsAtRunsOfDelimiters)
{
    CZelString s(" a,,b ");
    CZelString token;
    // Leading delimiters are skipped and a run counts as one, so " a,,b " has two tokens and no
    // empty one between the commas.
    ASSERT_EQ(s.GetFirstToken(token, ", "), 1);
    ExpectInStep(token, "a");
    ASSERT_EQ(s.GetNextToken(token, ", "), 1);
    ExpectInStep(token, "b");
    // Only a delimiter is left after "b", which does not make a last empty token.
    EXPECT_EQ(s.GetNextToken(token, ", "), 0);
    // The text itself is untouched.
    ExpectInStep(s, " a,,b ");
}

TEST(StringTokens, LastTokenWithoutTrailingDelimiterAndRestart)
{
    CZelString s("one two");
    CZelString token;
    ASSERT_EQ(s.GetFirstToken(token, " "), 1);
    ExpectInStep(token, "one");
    // The end of the text closes a token just as a delimiter does.
    ASSERT_EQ(s.GetNextToken(token, " "), 1);
    ExpectInStep(token, "two");
    EXPECT_EQ(s.GetNextToken(token, " "), 0);
    // GetFirstToken starts again from the front, even after the scan has run out.
    ASSERT_EQ(s.GetFirstToken(token, " "), 1);
    ExpectInStep(token, "one");
    // Changing the text discards the token state.
    s = "other";
    EXPECT_EQ(s.GetNextToken(token, " "), 0);
    CZelString delimitersOnly(",,,");
    EXPECT_EQ(delimitersOnly.GetFirstToken(token, ","), 0);
}

TEST(StringTokens, TokenIntoTheScannedStringItself)
{
    CZelString s("a b c");
    // The token replaces the text that is being scanned, so "b" and "c" are gone as well.
    ASSERT_EQ(s.GetFirstToken(s, " "), 1);
    ExpectInStep(s, "a");
    // Assigning to the scanned string ended its token state.
    EXPECT_EQ(s.GetNextToken(s, " "), 0);
}

TEST(StringTokens, CopyDoesNotTakeTokenState)
{
    CZelString s("a b");
    CZelString token;
    ASSERT_EQ(s.GetFirstToken(token, " "), 1);
    CZelString copy(s);
    // Neither copying nor assigning carries the scan position over, so a copy has to begin with
    // GetFirstToken.
    EXPECT_EQ(copy.GetNextToken(token, " "), 0);
    CZelString assigned;
    assigned = s;
    EXPECT_EQ(assigned.GetNextToken(token, " "), 0);
    // The original goes on where it was; being copied did not disturb its scan.
    EXPECT_EQ(s.GetNextToken(token, " "), 1);
    ExpectInStep(token, "b");
}
