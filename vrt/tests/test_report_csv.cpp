// The plain-text crash report and its comma-separated form.
#include "ClientFixture.h"

using namespace fixture;

namespace
{

// Builds a whole report in the expected layout, with only the exception code and the module list
// open. Several registers are deliberately shorter than eight digits, such as EBX=0001, to show
// that the width of a number does not matter.
std::string Report(const std::string& exception, const std::string& modules)
{
    std::string stackLine = "00000000 00000000 00000000 00000000\r\n";
    return "Filename\t\t: C:\\Games\\Tumblix.exe\r\nVersion\t\t: 1.0.0.1\r\n\r\n"
           "Exception\t\t: " +
           exception +
           "\r\nCode Address\t: 0040102a\r\nAccess Type\t: N/A\r\n"
           "Memory Address\t: 00000010\r\n\r\n"
           "Registers\t\t: EAX=0000002a EBX=0001 ECX=ffffffff EDX=00000000\r\n"
           "\t\t: CS=0000001b SS=0023 DS=00000023 ES=00000023\r\n"
           "\t\t: EIP=0040102a ESP=12ff00 ESI=00000000 EDI=0000\r\n"
           "\t\t: EFLGS=00010246 EBP=12ff10 FS=0000003b GS=0000\r\n\r\n"
           "Call Stack\t\t: 0040102a 00401100 00000000 0000000F\r\n\t\t: " +
           stackLine + "\t\t: " + stackLine + "\t\t: " + stackLine + "\r\nModules\t\t: " + modules;
}

std::string Csv(const char16_t* text)
{
    CVRTString csv = vrtReportTextToCsv(text);
    return csv.GetString8();
}

std::u16string Wide(const std::string& text)
{
    // Widens byte by byte, which is correct for the ASCII used in these reports.
    return std::u16string(text.begin(), text.end());
}

// What follows the exception code on the first line: each hex number in decimal, in the order of
// the report. Code address 0040102a is 4198442, EAX 2a is 42 and ESP 12ff00 is 1244928. The
// leading comma lets an empty exception field be expressed by adding nothing before it.
const std::string kLine1Tail =
    ",4198442,\"N/A\",16,42,1,4294967295,0,27,35,35,35,4198442,1244928,0,0,66118,1244944,59,0,\"\"\r\n";
// The sixteen stack values, four from the first row and twelve zeros from the other three, joined
// into one line.
const std::string kLine2 = "4198442,4198656,0,15,0,0,0,0,0,0,0,0,0,0,0,0\r\n";

} // namespace

TEST(ReportCsv, ConvertsTheLayoutFieldByField)
{
    struct Row
    {
        const char* name;
        std::string exception;
        std::string modules;
        std::string expected;
    };
    const std::string head = "\"C:\\Games\\Tumblix.exe\",\"1.0.0.1\",";
    const std::vector<Row> rows = {
        {"two modules", "c0000005", "00400000    Tumblix.exe\r\n\t\t: 7c800000    kernel32.dll",
         head + "3221225477" + kLine1Tail + kLine2 + "4194304,\"Tumblix.exe\",2088763392,\"kernel32.dll\""},
        {"one module", "c0000005", "00400000    Tumblix.exe",
         head + "3221225477" + kLine1Tail + kLine2 + "4194304,\"Tumblix.exe\""},
        {"space inside a number", "c000 0005", "00400000    a", head + kLine1Tail + kLine2 + "4194304,\"a\""},
        {"eight f digits", "ffffffff", "00000000    a", head + "4294967295" + kLine1Tail + kLine2 + "0,\"a\""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Csv(Wide(Report(row.exception, row.modules)).c_str()), row.expected);
    }
}

TEST(ReportCsv, TextsOffTheLayoutGivePartialLinesAndNeverReadOutside)
{
    // Marks missing or out of order end the reading; the fixed parts are still there.
    EXPECT_EQ(Csv(u""), "\"\"\r\n\r\n");
    // A null text gives the same result as an empty one: a quoted empty file name and two line
    // ends.
    EXPECT_EQ(Csv(nullptr), "\"\"\r\n\r\n");
    EXPECT_EQ(Csv(u"Filename\t\t: a\r\n"), "\"a\",\"\"\r\n\r\n");
    // A stack line cut short after its first number.
    std::string cut = Report("1", "0 a");
    // The label is 10 characters and the tabs, colon and space after it are 4, so 20 leaves six
    // digits, 004010, of the first stack number. The second line then comes out empty.
    cut = cut.substr(0, cut.find("Call Stack") + 20);
    EXPECT_EQ(Csv(Wide(cut).c_str()), "\"C:\\Games\\Tumblix.exe\",\"1.0.0.1\",1" + kLine1Tail + "\r\n");
}

TEST_F(ClientTest, PlainTextReportsTravelAsCsvInTheReportRequest)
{
    const std::string text = Report("c0000005", "00400000    Tumblix.exe");
    ASSERT_TRUE(vrtClientSendErrorReportPlainText(client, 0, u"", 0, u"", Wide(text).c_str()));
    // Two requests are awaited because the report is the second to arrive, at index 1.
    ASSERT_TRUE(server.WaitForRequests(2));
    Received report = server.Requests()[1];
    EXPECT_EQ(report.purpose, 28u);
    // The expected text comes from the same converter, so this checks only that the request
    // carries it unchanged and without a NUL; the tests above check the conversion.
    const std::string expected = Csv(Wide(text).c_str());
    EXPECT_EQ(std::string(report.data.begin(), report.data.end()), expected);
}
