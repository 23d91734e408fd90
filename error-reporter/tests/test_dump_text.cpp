// The crash dump as the reporter reads and completes it: the summary lines, the user's notes
// and e-mail address written into it, and the report text the error-report store accepts.
#include <sys/stat.h>

#include "ReporterFixture.h"

namespace
{

using rtest::SampleDump;

// One dump and the summary expected from it; name is printed on failure to tell the cases apart.
struct SummaryCase
{
    const char* name;
    std::string dump;
    std::string summary;
};

TEST(SummaryTest, OneLinePerFieldPresentInTheFixedOrder)
{
    // Numbers are printed with at least eight hex digits: 16 becomes 0x00000010, while
    // 140737488289792 needs twelve and is not cut. The second case shows that the order comes from
    // the reporter and not from the dump.
    const std::vector<SummaryCase> cases = {
        {"whole dump", SampleDump(),
         "Module: Tumblix & \"Co\"\r\nVersion: 1.0.0.0\r\nException Address: 0xc0000005\r\n"
         "Code Address: 0x00401000\r\nAccess Type: Write\r\nMemory Address: 0x00000010\r\n"},
        {"fields in another order, some absent",
         "<memaddress>0</memaddress><exception>1073741845</exception><module>a.out</module>",
         "Module: a.out\r\nException Address: 0x40000015\r\nMemory Address: 0x00000000\r\n"},
        {"64-bit address printed whole", "<codeaddress>140737488289792</codeaddress>",
         "Code Address: 0x7fffffff0000\r\n"},
        {"value without a closing tag runs to the end", "<version>2.1", "Version: 2.1\r\n"},
        {"no fields", "<bugreport></bugreport>", ""},
    };
    rtest::ScratchFolder folder;
    for (const SummaryCase& c : cases)
        EXPECT_EQ(errrp::BuildSummary(folder.Write("vrtdmp.tmp", c.dump)), c.summary) << c.name;
    // A dump that cannot be read gives an empty summary, not an error.
    EXPECT_EQ(errrp::BuildSummary(folder.Path("missing.tmp")), "");
}

TEST(UserNotesTest, TextIsEscapedSoItCanNeitherBreakNorForgeTheDump)
{
    rtest::ScratchFolder folder;
    const std::string path = folder.Write("vrtdmp.tmp", SampleDump());
    // The notes carry a closing tag and a second e-mail field. Unescaped, they would end the notes
    // early and add a field that the user made up.
    ASSERT_TRUE(errrp::WriteUserNotes(path, "clicked <Play> & \"boom\" </usernotes><email>evil@x</email>",
                                      "me@example.org<email>"));
    const std::string dump = rtest::ReadFile(path);
    EXPECT_NE(dump.find("<usernotes>clicked &lt;Play&gt; &amp; &quot;boom&quot; &lt;/usernotes&gt;&lt;email&gt;"
                        "evil@x&lt;/email&gt;</usernotes>"),
              std::string::npos);
    EXPECT_NE(dump.find("<email>me@example.org&lt;email&gt;</email>"), std::string::npos);
    std::string email;
    ASSERT_TRUE(errrp::FindDumpValue(dump, "email", email));
    EXPECT_EQ(errrp::UnescapeXml(email), "me@example.org<email>");
    // Everything else is kept byte for byte.
    std::string rest = dump;
    // email still holds the escaped text, so its size is the number of bytes that were inserted.
    // With both inserted values cut out again, the result must equal the dump as first written.
    rest.erase(rest.find("me@example.org"), email.size());
    std::string notes;
    errrp::FindDumpValue(rest, "usernotes", notes);
    rest.erase(rest.find(notes), notes.size());
    EXPECT_EQ(rest, SampleDump());
}

TEST(UserNotesTest, NotesAndAddressAreCutAtTheirLimitsOnCharacterBoundaries)
{
    rtest::ScratchFolder folder;
    const std::string path = folder.Write("vrtdmp.tmp", SampleDump());
    std::string notes;
    // Each é takes two bytes in UTF-8, so the 2100 characters are 4200 bytes. The limit counts
    // characters: cutting by bytes would leave half of what is expected below.
    for (int i = 0; i < 2100; ++i)
        notes += "\xc3\xa9"; // é
    ASSERT_TRUE(errrp::WriteUserNotes(path, notes, std::string(300, 'm')));
    std::string dump = rtest::ReadFile(path), written, email;
    errrp::FindDumpValue(dump, "usernotes", written);
    errrp::FindDumpValue(dump, "email", email);
    EXPECT_EQ(written, notes.substr(0, 2 * errrp::kMaxNotesCharacters));
    EXPECT_EQ(email, std::string(errrp::kMaxEmailCharacters, 'm'));
}

TEST(UserNotesTest, ADumpThatCannotBeRewrittenIsLeftAsItWas)
{
    rtest::ScratchFolder folder;
    const std::string path = folder.Write("vrtdmp.tmp", SampleDump());
    // The new text cannot be written beside the dump.
    ASSERT_EQ(mkdir((path + ".new").c_str(), 0700), 0);
    // A directory cannot be opened as a file for writing, not even by root, so the failure does
    // not depend on who runs the test.
    EXPECT_FALSE(errrp::WriteUserNotes(path, "notes", "a@b"));
    EXPECT_EQ(rtest::ReadFile(path), SampleDump());

    // A missing dump must not come into being through the attempt to add notes to it.
    EXPECT_FALSE(errrp::WriteUserNotes(folder.Path("absent.tmp"), "notes", "a@b"));
    EXPECT_FALSE(rtest::FileExists(folder.Path("absent.tmp")));
}

TEST(StoreReportTextTest, BuiltFromTheDumpInTheStoresColumnOrder)
{
    // Quotes and line breaks would end a text or a row in the store's format. Each such character
    // becomes one space, so the closing quote, carriage return and line feed before "line" leave
    // three.
    std::string dump = SampleDump("Tumblix &quot;x&quot;\r\nline");
    // 7 is the length of the opening tag, so the address lands inside the empty field.
    dump.insert(dump.find("<email>") + 7, "me&amp;&quot;you&quot;@example.org");
    EXPECT_EQ(errrp::BuildStoreReportText(dump),
              "\"Tumblix  x   line\",\"1.0.0.0\",3221225477,4198400,\"Write\",16,"
              "100,101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,\"me& you @example.org\"\r\n"
              "1001,1002,1003,1004,1005,1006,1007,1008,1009,1010,1011,1012,1013,1014,1015,4294967295\r\n"
              "2147483648,\"Tumblix\",140737488289792,\"libvrt.so\"");
}

TEST(StoreReportTextTest, MissingFieldsGiveZerosAndEmptyTexts)
{
    // Missing registers and stack words still fill their columns with zeros, because the store
    // goes by position. Modules have no fixed count, so none leaves the third row empty after the
    // line break.
    EXPECT_EQ(errrp::BuildStoreReportText("<bugreport><module>m</module></bugreport>"),
              "\"m\",\"\",0,0,\"\",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"\"\r\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
}

TEST(DumpNumberTest, UnsignedDecimalWithSignedModuleBases)
{
    // Negative numbers are taken as 32-bit values: -1 gives 0xFFFFFFFF and not UINT64_MAX. Reading
    // stops at the first character that is not a digit, so "12abc" gives 12 and "abc" gives 0.
    const std::vector<std::pair<std::string, uint64_t>> cases = {
        {"0", 0},
        {"3221225477", 3221225477u},
        {"18446744073709551615", UINT64_MAX},
        {"-1", 0xFFFFFFFF},
        {"-2147483648", 0x80000000},
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(errrp::ParseDumpNumber(text), value) << text;
}

TEST(DumpNumberTest, EntitiesAreUnescapedAndUnknownOnesKept)
{
    // &#233; comes out as the UTF-8 bytes c3 a9. The expected literal is split before the A
    // because the compiler would otherwise read it as one more hex digit of \xa9.
    EXPECT_EQ(errrp::UnescapeXml("a&amp;b&lt;&gt;&quot;&apos;&#233;&#x41;&bogus;&"), "a&b<>\"'\xc3\xa9"
                                                                                     "A&bogus;&");
}

} // namespace
