// The services string, the 16-bit text functions and UTF-8 output.
#include <gtest/gtest.h>

#include <string>

#include "vrt.h"

namespace
{

// Copying into a std::u16string makes EXPECT_EQ compare the text and not the addresses. An unset
// string reads as empty here, so tests check IsSet() where the difference matters.
std::u16string Text(const CVRTString& s)
{
    return std::u16string(s.GetString());
}

} // namespace

TEST(String, ConstructionAndEightBitForm)
{
    CVRTString unset;
    EXPECT_FALSE(unset.IsSet());
    EXPECT_EQ(Text(unset), u"");
    // The pointer conversion keeps unset apart from empty: it gives null where GetString gives an
    // empty text.
    EXPECT_EQ(static_cast<const char16_t*>(unset), nullptr);
    EXPECT_STREQ(unset.GetString8(), "");

    EXPECT_EQ(Text(CVRTString(u"abcdef", 2)), u"ab");
    EXPECT_EQ(Text(CVRTString("abcdef", 3)), u"abc");
    EXPECT_EQ(Text(CVRTString(u"ab", 10)), u"ab") << "a count past the end stops at the NUL";
    // The cast picks the 8-bit constructor, and a null source leaves the string unset.
    EXPECT_FALSE(CVRTString(static_cast<const char*>(nullptr)).IsSet());

    // The 8-bit form is Latin-1, whatever the process locale: byte n is unit n.
    CVRTString latin("caf\xE9");
    EXPECT_EQ(latin.GetChar16(3), 0xE9);
    EXPECT_STREQ(latin.GetString8(), "caf\xE9");
    EXPECT_EQ(latin.GetChar(3), '\xE9');

    // The 8-bit form ends before the first unit that has none.
    CVRTString wide(u"ab\u0416cd");
    EXPECT_STREQ(wide.GetString8(), "ab");
    EXPECT_EQ(wide.GetLength(), 5);
    // Unit 3 is 'c', but the 8-bit form stopped after "ab", so index 3 lies past its end and gives
    // 0.
    EXPECT_EQ(wide.GetChar(3), 0);
    EXPECT_EQ(wide.GetChar16(2), u'\u0416');
    // Valid indices are 0 to 4; one on either side gives 0 and reads nothing outside the text.
    EXPECT_EQ(wide.GetChar16(-1), 0);
    EXPECT_EQ(wide.GetChar16(5), 0);

    // A change discards the old 8-bit copy.
    CVRTString s("one");
    // This read makes the 8-bit copy before the appends. Without it the last check could not catch
    // a stale one.
    EXPECT_STREQ(s.GetString8(), "one");
    s += CVRTString("two");
    s += '!';
    EXPECT_STREQ(s.GetString8(), "onetwo!");

    // "onetwo!" is seven characters plus the NUL, which fills both buffers exactly. CopyTo is
    // given no size, so a longer text here needs larger buffers.
    char16_t buffer16[8];
    char buffer8[8];
    s.CopyTo(buffer16);
    s.CopyTo(buffer8);
    EXPECT_EQ(std::u16string(buffer16), u"onetwo!");
    EXPECT_STREQ(buffer8, "onetwo!");
    s.CopyTo(static_cast<char16_t*>(nullptr));
}

TEST(String, Substrings)
{
    struct Case
    {
        const char16_t* text;
        int start;
        int count;
        const char16_t* mid;
    };
    // A start outside the text gives an empty result and is not clamped: Mid(-1, 2) is "", not
    // "a". A count past the end is cut to what is left, so Mid(1, 10) gives "bc".
    const Case cases[] = {
        {u"abc", 1, 10, u"bc"}, {u"abc", 5, 1, u""}, {u"abc", -1, 2, u""},
        {u"abc", 0, 0, u""},    {u"abc", 3, 1, u""}, {u"abc", 0, 3, u"abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(CVRTString(c.text).Mid(c.start, c.count)), c.mid) << "Mid(" << c.start << ", " << c.count << ")";
    EXPECT_EQ(Text(CVRTString(u"ab").Right(3)), u"ab");
    EXPECT_EQ(Text(CVRTString(u"abcd").Right(2)), u"cd");
    EXPECT_EQ(Text(CVRTString(u"abcd").Left(2)), u"ab");
    EXPECT_EQ(Text(CVRTString(u"abcd").Left(9)), u"abcd");
}

TEST(String, SearchCompareReplaceTrim)
{
    CVRTString s(u"abcb");
    // The search starts at 2 and so skips the match at 1, but the result 3 still counts from the
    // beginning of the text.
    EXPECT_EQ(s.Find(CVRTString(u"b"), 2), 3);
    EXPECT_EQ(s.Find(CVRTString(u"b")), 1);
    EXPECT_EQ(s.Find(CVRTString(u"x")), -1);
    EXPECT_EQ(s.Find(CVRTString(u"b"), 9), -1);
    EXPECT_EQ(s.ReverseFind(CVRTString(u"b")), 3);
    // The result is where the last match begins: "cb" covers units 2 and 3.
    EXPECT_EQ(s.ReverseFind(CVRTString(u"cb")), 2);
    EXPECT_EQ(s.ReverseFind(CVRTString(u"zz")), -1);

    EXPECT_EQ(CVRTString(u"Zone").CompareNoCase(CVRTString(u"zONE")), 0);
    // When one text is a prefix of the other, the shorter sorts first. The results are exactly -1,
    // 0 and 1, not just a sign.
    EXPECT_EQ(CVRTString(u"a").CompareNoCase(CVRTString(u"ab")), -1);
    EXPECT_EQ(CVRTString(u"ab").CompareNoCase(CVRTString(u"a")), 1);
    EXPECT_EQ(CVRTString(u"b").CompareNoCase(CVRTString(u"A")), 1);
    // Bytes compare as signed numbers: 0xE9 sorts before 'a'.
    EXPECT_EQ(CVRTString("\xE9").CompareNoCase(CVRTString(u"a")), -1);

    // Matches are taken from the left and do not overlap: units 0 and 1 become "b", and the single
    // "a" left over stays.
    CVRTString r(u"aaa");
    r.Replace(CVRTString(u"aa"), CVRTString(u"b"));
    EXPECT_EQ(Text(r), u"ba");
    // The replacement is longer than the pattern, so the text has to grow from 5 to 7 units.
    CVRTString grow(u"x.y.z");
    grow.Replace(CVRTString(u"."), CVRTString(u"::"));
    EXPECT_EQ(Text(grow), u"x::y::z");
    CVRTString same(u"abc");
    // An empty pattern changes nothing, just like one that does not occur.
    same.Replace(CVRTString(u""), CVRTString(u"q"));
    same.Replace(CVRTString(u"z"), CVRTString(u"q"));
    EXPECT_EQ(Text(same), u"abc");

    CVRTString t(u"\t  x  ");
    // The leading tab stops the trim at once, so the two spaces behind it stay as well.
    t.TrimLeft();
    EXPECT_EQ(Text(t), u"\t  x  ") << "only spaces are trimmed";
    t.TrimRight();
    EXPECT_EQ(Text(t), u"\t  x");
    CVRTString u(u"   y");
    u.TrimLeft();
    EXPECT_EQ(Text(u), u"y");

    EXPECT_TRUE(CVRTString(u"a") < CVRTString(u"b"));
    EXPECT_TRUE(CVRTString(u"b") > CVRTString(u"a"));
    // Comparison does not tell unset from empty; only IsSet and the pointer conversion do.
    EXPECT_TRUE(CVRTString() == CVRTString(u""));
    EXPECT_TRUE(CVRTString(u"ab") == u"ab");
    EXPECT_TRUE(CVRTString(u"ab") != "ac");
    EXPECT_EQ(Text(CVRTString(u"ab") + CVRTString(u"cd")), u"abcd");
}

TEST(String, ZoneNamesAndUrlEncoding)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* friendly;
    };
    // A dot puts the whole name in single quotes, and quote marks of either kind are doubled.
    // "it's.x" needs both: the apostrophe doubles to "it''s.x", then the dot adds the outer pair.
    // An apostrophe alone adds no outer quotes.
    const Case cases[] = {
        {u"my.game", u"'my.game'"},         {u"it's", u"it''s"},  {u"it's.x", u"'it''s.x'"},
        {u"say \"hi\"", u"say \"\"hi\"\""}, {u"plain", u"plain"},
    };
    for (const Case& c : cases)
    {
        CVRTString s(c.name);
        s.MakeZoneFriendly();
        EXPECT_EQ(Text(s), c.friendly);
    }
    CVRTString unset;
    unset.MakeZoneFriendly();
    EXPECT_FALSE(unset.IsSet());

    // Each escape is a percent sign and two lower-case hex digits: space is 0x20, the slash 0x2f.
    // Unit 0xE9 becomes the single byte %e9, not the two bytes UTF-8 would need.
    CVRTString url("a b/\xE9");
    url.URLEncode();
    EXPECT_EQ(Text(url), u"a%20b%2f%e9");
    CVRTString kept("Az09$-_.+!*'()");
    kept.URLEncode();
    EXPECT_EQ(Text(kept), u"Az09$-_.+!*'()");
}

TEST(String, Format)
{
    CVRTString s;
    s.Format("%s-%d", "x", 42);
    EXPECT_EQ(Text(s), u"x-42");
    std::string big(5000, 'q');
    s.Format("%s", big.c_str());
    EXPECT_EQ(s.GetLength(), 5000);
    // The string still holds the 5000 characters here, so an empty result must also drop the old
    // text.
    s.Format("%s", "");
    EXPECT_FALSE(s.IsSet()) << "an empty result leaves the string unset";

    // Even with a 16-bit format, %s takes an 8-bit argument.
    s.Format(u"%s=%05d", "id", 42);
    EXPECT_EQ(Text(s), u"id=00042");
}

TEST(Text16, Functions)
{
    char16_t buffer[32] = {};
    EXPECT_EQ(wcslen16(u"abc"), 3);
    // The result is the number of units copied without the NUL, not the destination pointer that
    // wcscpy returns.
    EXPECT_EQ(wcscpy16(buffer, u"abc"), 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    wcscat16(buffer, u"de");
    EXPECT_EQ(std::u16string(buffer), u"abcde");

    // The array starts zeroed, so unit 3 is a NUL whether or not the copy writes one, and the
    // append below finds its place.
    char16_t zeroed[8] = {};
    EXPECT_EQ(wcsncpy16(zeroed, u"abcdef", 3), 3);
    EXPECT_EQ(zeroed[3], 0);
    // The count limits what is taken from the source: two units of "xyz" give "xy".
    wcsncat16(zeroed, u"xyz", 2);
    EXPECT_EQ(std::u16string(zeroed), u"abcxy");

    EXPECT_EQ(wcscmp16(u"a", u"b"), -1);
    EXPECT_EQ(wcscmp16(u"ab", u"a"), 1);
    EXPECT_EQ(wcscmp16(u"a", u"ab"), -1);
    EXPECT_EQ(wcscmp16(u"\uFFFF", u"a"), 1) << "units compare unsigned";
    EXPECT_EQ(wcscmp16(u"same", u"same"), 0);
    // The texts differ only in their fourth unit, which a limit of 3 leaves out and a limit of 4
    // includes.
    EXPECT_EQ(wcsncmp16(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(wcsncmp16(u"abcX", u"abcY", 4), -1);

    const char16_t* hay = u"hello world";
    EXPECT_EQ(wcsstr16(hay, u"world"), hay + 6);
    EXPECT_EQ(wcsstr16(hay, u""), hay);
    EXPECT_EQ(wcsstr16(hay, u"xyz"), nullptr);

    // Only the ASCII letters change; 0xE9 is passed over without stopping the conversion.
    char16_t upper[] = u"abZ\u00e9";
    EXPECT_EQ(wcsupr16(upper), upper);
    EXPECT_EQ(std::u16string(upper), u"ABZ\u00e9");
    // Unit 0x0416 ends the work with a null result. What came before it is already changed in
    // place, and "cd" stays as it was.
    char16_t stops[] = u"ab\u0416cd";
    EXPECT_EQ(wcsupr16(stops), nullptr);
    EXPECT_EQ(std::u16string(stops), u"AB\u0416cd");

    char narrow[8];
    EXPECT_EQ(wcstombs16(narrow, u"ab\u00e9", 8), 3);
    EXPECT_STREQ(narrow, "ab\xE9");
    // A unit without an 8-bit form fails the whole call, unlike GetString8, which gives the part
    // before it.
    EXPECT_EQ(wcstombs16(narrow, u"a\u0416", 8), -1);
    // Both bytes go to converted units, so a caller whose text reaches the limit has to add the
    // NUL itself.
    char exact[2] = {'x', 'y'};
    EXPECT_EQ(wcstombs16(exact, u"abc", 2), 2);
    EXPECT_EQ(exact[1], 'b') << "no NUL when n units were converted";

    char16_t wide[8];
    EXPECT_EQ(mbstowcs16(wide, "ab\xE9", 8), 3);
    EXPECT_EQ(std::u16string(wide), u"ab\u00e9");
}

TEST(Text16, FormatterConversions)
{
    struct Case
    {
        const char16_t* format;
        int value;
        const char16_t* expected;
        int result;
    };
    // A width counts only with the zero flag, so "%5d" gives plain "42", and the sign takes one of
    // its places: -42 in five is "-0042". %hd keeps the low 16 bits: 70000 - 65536 = 4464. A
    // conversion the formatter does not take, such as %x, gives an empty text and 0.
    const Case cases[] = {
        {u"%05d", 42, u"00042", 5}, {u"%5d", 42, u"42", 2},      {u"%d", -7, u"-7", 2},    {u"%i!", 3, u"3!", 2},
        {u"%x", 42, u"", 0},        {u"%hd", 70000, u"4464", 4}, {u"%ld", 12, u"12", 2},   {u"%I32d", 12, u"12", 2},
        {u"%Id", 12, u"", 0},       {u"%05d", -42, u"-0042", 5}, {u"%03.d", 9, u"009", 3},
    };
    for (const Case& c : cases)
    {
        // Left without a value on purpose: the rows with result 0 also need a NUL written for the
        // comparison to hold.
        char16_t out[32];
        EXPECT_EQ(swprintf16(out, 32, c.format, c.value), c.result)
            << std::string(c.format, c.format + wcslen16(c.format));
        EXPECT_EQ(std::u16string(out), c.expected);
    }
    char16_t out[32];
    // The value does not fit in 32 bits, so the argument must be read as 64; the sign and ten
    // digits make 11.
    EXPECT_EQ(swprintf16(out, 32, u"%I64d", static_cast<long long>(-9000000000LL)), 11);
    EXPECT_EQ(std::u16string(out), u"-9000000000");
    EXPECT_EQ(swprintf16(out, 32, u"[%s]", "z\xE9"), 4);
    EXPECT_EQ(std::u16string(out), u"[z\u00e9]");
    EXPECT_EQ(swprintf16(out, 32, u"%ls", "x"), 0) << "no size prefix with %s";
    EXPECT_EQ(swprintf16(nullptr, 0, u"%d-%d", 10, 20), 5) << "a null output only counts";
}

TEST(Text16, FormatterNeverWritesPastItsBuffer)
{
    // Guard units around a small buffer catch any write past its end.
    char16_t guarded[12];
    std::fill(guarded, guarded + 12, u'#');
    char16_t* buffer = guarded + 2;
    // The whole text is "abcdef and 00123": 6 + 5 + 5 = 16 units. Of these, five and a NUL fit in
    // the size of 6.
    int result = swprintf16(buffer, 6, u"%s and %05d", "abcdef", 123);
    EXPECT_EQ(result, 16) << "the result counts the whole text";
    EXPECT_EQ(std::u16string(buffer), u"abcde");
    EXPECT_EQ(guarded[0], u'#');
    EXPECT_EQ(guarded[1], u'#');
    // The buffer begins at unit 2 and has 6 units, so the guards behind it start at 8.
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(guarded[i], u'#') << i;

    // Filled afresh so that a '#' in the buffer proves nothing was written, not even a NUL.
    std::fill(guarded, guarded + 12, u'#');
    EXPECT_EQ(swprintf16(buffer, 0, u"abc"), 3);
    EXPECT_EQ(buffer[0], u'#') << "size 0 writes nothing";
    EXPECT_EQ(swprintf16(buffer, 1, u"abc"), 3);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], u'#');
}

TEST(Utf8, EncodesEveryWidthAndReplacesUnpairedSurrogates)
{
    struct Case
    {
        std::u16string text;
        std::string utf8;
    };
    const Case cases[] = {
        {u"", ""},
        {u"ping", "ping"},
        {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        // Halves without their partner, at the end, before another unit and reversed.
        {u"a\xD83D", "a\xEF\xBF\xBD"},
        {std::u16string{0xD83D, u'b'}, "\xEF\xBF\xBD"
                                       "b"},
        {std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
    {
        // No row contains a NUL, so the counted and the NUL-terminated form must agree.
        EXPECT_EQ(vrtUtf8(c.text.c_str(), c.text.size()), c.utf8);
        EXPECT_EQ(vrtUtf8(c.text.c_str()), c.utf8);
    }
    // A length that cuts a pair leaves its first half unpaired; null is empty.
    const std::u16string pair = u"\U0001F600";
    EXPECT_EQ(vrtUtf8(pair.c_str(), 1), "\xEF\xBF\xBD");
    EXPECT_EQ(vrtUtf8(nullptr), "");
}
