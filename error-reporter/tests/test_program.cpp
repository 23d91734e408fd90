// The reporter's command line, the usage message, the login hand-over and the run from start
// to end with the dialogs scripted: declining, a missing display and the update program.
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "ReporterFixture.h"

namespace
{

TEST(CommandLineTest, ArgumentPairsBecomeOptionWordsWithQuotedValues)
{
    // Twelve entries with the program name, which is left out of the result. The last option has
    // no value and comes out as a bare word, while the empty address keeps its pair of quotes.
    const char* argv[] = {
        "vrtErrRp", "-dump", "/tmp/r/vrtdmp.tmp", "-method", "1", "-zone", "reports.tumblix", "-addr", "",
        "-port",    "20345", "-updateapp"};
    EXPECT_EQ(
        errrp::BuildCommandLine(12, argv),
        "-dump \"/tmp/r/vrtdmp.tmp\" -method \"1\" -zone \"reports.tumblix\" -addr \"\" -port \"20345\" -updateapp");
}

TEST(CommandLineTest, ReadOptionTakesTheTextBetweenTheTwoQuotesAfterTheFirstOccurrence)
{
    struct Case
    {
        const char* line;
        const char* name;
        const char* value;
    };
    // Neither spacing nor other text between the name and the first quote matters, and a value
    // without its closing quote counts as empty.
    const Case cases[] = {
        {"-dump \"a b\" -port \"1\"", "dump", "a b"},
        {"-port\"7\"", "port", "7"},
        {"-port   x \"8\"", "port", "8"},
        {"-zone \"z1\" -zone \"z2\"", "zone", "z1"},
        {"-zone \"unclosed", "zone", ""},
        {"-zone", "zone", ""},
        {"-dump \"a\"", "zone", ""},
        {"-addr \"\"", "addr", ""},
        // The first occurrence counts, even inside another option's value.
        {"-dump \"/x-port/d\" -port \"9\"", "port", " -port "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errrp::ReadOption(c.line, c.name), c.value) << c.line;
}

TEST(CommandLineTest, MethodAndPortAreDecimalNumbers)
{
    struct Case
    {
        const char* line;
        int method;
        uint16_t port;
    };
    // 70000 does not fit in 16 bits and gives 0; plain narrowing would have turned it into port
    // 4464.
    const Case cases[] = {
        {"-method \"1\" -port \"20345\"", 1, 20345},
        {"-method \"\" -port \"80\"", 0, 80},
        {"-port \"70000\"", 0, 0},
        {"-port \"x\"", 0, 0},
    };
    for (const Case& c : cases)
    {
        errrp::ReporterOptions options = errrp::ReadReporterOptions(c.line);
        EXPECT_EQ(options.method, c.method) << c.line;
        EXPECT_EQ(options.port, c.port) << c.line;
    }
}

// Repeats the usage text word for word, so a change to the program's wording has to be made here
// too.
const char kUsage[] =
    "Usage: vrterrrp -zone <zone> -addr <address> -port <port> -dump <path> -method <method> -updateapp <app>\n"
    "\n"
    "zone: The Fully Qualified Game Name of the VRT zone\n"
    "address: The Internet address of the VRT server\n"
    "port: The connection port of the VRT server\n"
    "dump: The absolute path and filename of the dump file\n"
    "method: The way we communicate with the server. 0 for\n"
    "   VRT servers, 1 for web servers for PHP-based reporting\n"
    "updateapp: The application that checks for product updates";

TEST(ProgramTest, AnIncompleteCommandLineShowsTheUsageAndLeavesTheDumpAlone)
{
    rtest::ScratchFolder folder;
    const std::string dump = folder.Write("vrtdmp.tmp", rtest::SampleDump());
    // Each pass leaves out one of these four and gives the rest, so a check that overlooks one
    // option fails under that option's name.
    const std::vector<std::string> missing = {"dump", "zone", "addr", "port"};
    for (const std::string& left : missing)
    {
        std::string line;
        for (const std::string& option : missing)
            if (option != left)
                line += "-" + option + " \"" + (option == "dump" ? dump : "1") + "\" ";
        line += "-method \"0\"";
        rtest::ScriptedUi ui;
        testing::internal::CaptureStderr();
        EXPECT_EQ(errrp::RunReporter(line, {}, ui), 0) << left;
        const std::string stderrText = testing::internal::GetCapturedStderr();
        ASSERT_EQ(ui.boxes.size(), 1u) << left;
        EXPECT_EQ(ui.boxes[0].caption, "Ostrane Error Reporter");
        EXPECT_EQ(ui.boxes[0].icon, errrp::MessageIcon::Information);
        EXPECT_EQ(ui.boxes[0].text, "Unrecognized command string: '" + line + "'\n\n" + kUsage);
        // The same text goes to the box and to standard error, where a newline is added.
        EXPECT_EQ(stderrText, ui.boxes[0].text + "\n");
        EXPECT_EQ(ui.errorDialogs + ui.progressDialogs, 0);
    }
    // Checked after all four passes, three of which named this file.
    EXPECT_EQ(rtest::ReadFile(dump), rtest::SampleDump());
}

// Builds a complete command line aimed at the loopback address, so a run cannot reach another
// machine. An empty updateApp stands for no update program.
std::string CommandLine(const std::string& dump, const std::string& updateApp, uint16_t port = 9)
{
    return "-dump \"" + dump + "\" -method \"0\" -zone \"reports\" -addr \"127.0.0.1\" -port \"" +
           std::to_string(port) + "\" -updateapp \"" + updateApp + "\"";
}

// An update program that leaves a mark in its folder.
std::string WriteUpdateProgram(const rtest::ScratchFolder& folder)
{
    std::string path = folder.Write("update.sh", "#!/bin/sh\ntouch '" + folder.Path("updated") + "'\n");
    // The execute permission is needed, as the reporter spawns the script directly and not through
    // a shell.
    chmod(path.c_str(), 0700);
    return path;
}

// RunReporter does not wait for the program it starts, so the mark may appear after it has
// returned. Tries 3000 times, 10 ms apart, or about 30 seconds.
bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 3000 && !rtest::FileExists(path); ++i)
        usleep(10000);
    return rtest::FileExists(path);
}

TEST(ProgramTest, DecliningDeletesTheDumpAndStillStartsTheUpdateProgram)
{
    rtest::ScratchFolder folder;
    const std::string dump = folder.Write("vrtdmp.tmp", rtest::SampleDump());
    rtest::ScriptedUi ui;
    ui.errorResult = errrp::kResultCancel;
    ui.answer.checkForUpdates = true;
    EXPECT_EQ(errrp::RunReporter(CommandLine(dump, WriteUpdateProgram(folder)), {}, ui), errrp::kResultCancel);
    EXPECT_TRUE(ui.updatesOffered);
    // 32 characters reach just past "Version:", enough to show that the summary came from this
    // dump.
    EXPECT_EQ(ui.shownSummary.substr(0, 32), "Module: Tumblix & \"Co\"\r\nVersion:");
    EXPECT_EQ(ui.progressDialogs, 0);
    EXPECT_FALSE(rtest::FileExists(dump));
    EXPECT_TRUE(WaitForFile(folder.Path("updated")));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(ProgramTest, UpdatesAreOnlyOfferedAndStartedWhenAProgramIsNamedAndTicked)
{
    rtest::ScratchFolder folder;
    rtest::ScriptedUi unticked;
    unticked.errorResult = errrp::kResultCancel;
    unticked.answer.checkForUpdates = false;
    // A dump of one character will do, as it is only summarised and then deleted. Each run
    // therefore needs a newly written file.
    errrp::RunReporter(CommandLine(folder.Write("vrtdmp.tmp", "x"), WriteUpdateProgram(folder)), {}, unticked);

    rtest::ScriptedUi none;
    none.errorResult = errrp::kResultCancel;
    // Ticked although no program is named: the tick by itself must not start anything.
    none.answer.checkForUpdates = true;
    errrp::RunReporter(CommandLine(folder.Write("vrtdmp.tmp", "x"), ""), {}, none);
    EXPECT_FALSE(none.updatesOffered);

    // There is no event to wait for when nothing should happen, so a wrongly started program gets
    // 200 ms to leave its mark.
    usleep(200000);
    EXPECT_FALSE(rtest::FileExists(folder.Path("updated")));
    EXPECT_TRUE(unticked.boxes.empty() && none.boxes.empty());
}

TEST(ProgramTest, AnUpdateProgramThatCannotStartShowsTheErrorBox)
{
    rtest::ScratchFolder folder;
    rtest::ScriptedUi ui;
    ui.errorResult = errrp::kResultCancel;
    ui.answer.checkForUpdates = true;
    testing::internal::CaptureStderr();
    // The folder exists but the program does not, so the spawn fails with ENOENT, which is 2 on
    // Linux.
    errrp::RunReporter(CommandLine(folder.Write("vrtdmp.tmp", "x"), folder.Path("no-such-updater")), {}, ui);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].icon, errrp::MessageIcon::Error);
    EXPECT_EQ(ui.boxes[0].text, "Failed to launch the update reporting tool with error code 2.\n\nDetails: " +
                                    std::string(strerror(ENOENT)));
    EXPECT_EQ(stderrText, ui.boxes[0].text + "\n");
}

TEST(ProgramTest, WithoutADisplayTheDumpIsLeftAlone)
{
    rtest::ScratchFolder folder;
    const std::string dump = folder.Write("vrtdmp.tmp", rtest::SampleDump());
    rtest::ScriptedUi ui;
    ui.display = false;
    ui.answer.checkForUpdates = true;
    testing::internal::CaptureStderr();
    // The update program exists and is ticked, so only the early return for the missing display
    // keeps it from running.
    EXPECT_EQ(errrp::RunReporter(CommandLine(dump, WriteUpdateProgram(folder)), {}, ui), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ui.errorDialogs, 0);
    EXPECT_EQ(rtest::ReadFile(dump), rtest::SampleDump());
    EXPECT_FALSE(rtest::FileExists(folder.Path("updated")));
}

// Writes a text the way the login is handed over: a 32-bit count of UTF-16 units, not bytes, then
// the units, both with the low byte first. "reporter" gives 8, 0, 0, 0 and then 16 bytes.
void PutText(std::string& out, const std::u16string& text)
{
    uint32_t count = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(count >> (8 * i));
    for (char16_t c : text)
    {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
}

errrp::ReportLogin HandOver(const std::string& bytes)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Everything is written before anyone reads, so it must fit in the pipe's buffer or the test
    // would hang. The longest text here is 12 + 2054 = 2066 bytes.
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Closing the write end lets the reader see the end of the data; with an empty hand-over it
    // would otherwise wait for ever.
    close(fds[1]);
    errrp::ReportLogin login = errrp::ReadReportLogin(fds[0]);
    close(fds[0]);
    return login;
}

TEST(LoginHandOverTest, NameAndPasswordComeFromThePipe)
{
    std::string both;
    PutText(both, u"reporter");
    PutText(both, u"s3cr\u00e9t");
    errrp::ReportLogin login = HandOver(both);
    EXPECT_EQ(login.name, u"reporter");
    EXPECT_EQ(login.password, u"s3cr\u00e9t");

    // An empty pipe means no login and is no error.
    login = HandOver("");
    EXPECT_TRUE(login.name.empty() && login.password.empty());

    std::string tooLong;
    PutText(tooLong, u"name");
    // A password of 1025 units is dropped whole and not shortened, while the name read before it
    // is kept.
    PutText(tooLong, std::u16string(1025, u'p'));
    login = HandOver(tooLong);
    EXPECT_EQ(login.name, u"name");
    EXPECT_TRUE(login.password.empty());

    // Standard input that is not a pipe hands nothing over (and is not read).
    rtest::ScratchFolder folder;
    // The file holds the same valid bytes as the first case, so an empty login can only come from
    // its not being a pipe.
    int file = open(folder.Write("login", both).c_str(), O_RDONLY);
    login = errrp::ReadReportLogin(file);
    close(file);
    EXPECT_TRUE(login.name.empty() && login.password.empty());
}

} // namespace

#ifdef REPORTER_PROGRAM
namespace
{

// The program itself, started as the crash handler starts it but without a display.
int RunProgram(const std::vector<std::string>& args, std::string& stderrText)
{
    // REPORTER_PROGRAM is a string literal set by the build and joined to its neighbours by the
    // compiler. Both display variables are removed, so the result is the same on a desktop and on
    // a build machine.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" REPORTER_PROGRAM "'";
    // The single quotes keep empty arguments and spaces intact in the shell; an argument must not
    // contain a single quote itself.
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    // Standard input is not a pipe here, so no login is handed over. Both output streams end up in
    // stderrText.
    command += " </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        stderrText.append(buffer, got);
    int status = pclose(pipe);
    // A program ended by a signal gives -1, which cannot be mistaken for an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProgramBinaryTest, ArgumentsAsTheCrashHandlerPassesThem)
{
    rtest::ScratchFolder folder;
    const std::string dump = folder.Write("vrtdmp.tmp", rtest::SampleDump());

    std::string usage;
    // The empty address makes the command line incomplete, which exits with 0. It must still show
    // as a pair of quotes in the message.
    EXPECT_EQ(RunProgram({"-dump", dump, "-method", "0", "-zone", "reports", "-addr", "", "-port", "1"}, usage), 0);
    EXPECT_NE(usage.find("Unrecognized command string: '-dump \"" + dump +
                         "\" -method \"0\" -zone \"reports\" -addr \"\" -port \"1\"'\n\nUsage: vrterrrp"),
              std::string::npos)
        << usage;

    std::string noDisplay;
    // Complete this time, so the run gets as far as the display check and exits with 1. The dump
    // must have survived both runs.
    EXPECT_EQ(RunProgram({"-dump", dump, "-method", "0", "-zone", "reports", "-addr", "127.0.0.1", "-port", "1",
                          "-updateapp", ""},
                         noDisplay),
              1);
    EXPECT_EQ(rtest::ReadFile(dump), rtest::SampleDump());
}

} // namespace
#endif
