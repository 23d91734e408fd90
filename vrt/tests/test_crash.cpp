// The crash handler: a program that crashes leaves the dump, starts the reporter with its
// arguments and the login over its standard input, and ends with status 255.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this. It hands the test's own environment to the crash
// program.
extern char** environ;

namespace
{

// A missing file gives an empty string, which WaitForReporter relies on while the log does not
// exist yet. Binary mode keeps the CR LF line ends as they were written.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CrashRun
{
    // Stays -1 when the program cannot be started. WIFEXITED is false for that value, so the tests
    // stop there instead of reading it as an exit.
    int status = -1;
    std::string errors;
};

// Runs the crash program and waits for it; its standard error is kept.
CrashRun Crash(const std::string& mode, const std::string& reportFolder, const std::string& appFolder)
{
    CrashRun run;
    std::string errorsPath = reportFolder + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 2 in the child only; the test's own standard error is
    // untouched.
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args = {CRASH_PROGRAM, mode, reportFolder, appFolder};
    std::vector<char*> argv;
    // By reference, because argv points into these strings and they must stay alive until the
    // spawn.
    for (std::string& a : args)
        argv.push_back(a.data());
    // The argument array has to end in a null pointer.
    argv.push_back(nullptr);
    pid_t pid;
    // Waits only for the crash program. The reporter it starts may still be running when this
    // returns.
    if (posix_spawn(&pid, CRASH_PROGRAM, &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &run.status, 0);
    posix_spawn_file_actions_destroy(&actions);
    run.errors = ReadAll(errorsPath);
    return run;
}

// The value of one element of the dump, as written.
std::string Element(const std::string& dump, const std::string& name)
{
    // The closing bracket is part of the search, so looking for stack1 does not find stack16.
    size_t start = dump.find("<" + name + ">");
    // The marker sets a missing element apart from one that is present but empty, such as email.
    if (start == std::string::npos)
        return "<absent>";
    // Skips the name and its two brackets, 7 characters for email.
    start += name.size() + 2;
    return dump.substr(start, dump.find("</" + name + ">", start) - start);
}

// The reporter runs on after the program has ended: wait until its record is complete.
std::string WaitForReporter(const std::string& folder)
{
    const std::string path = folder + "/reporter.log";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until)
    {
        std::string text = ReadAll(path);
        if (text.find("end\n") != std::string::npos)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After the time limit the incomplete text is returned, so the caller's comparison shows how
    // far the reporter got.
    return ReadAll(path);
}

// Each test gets a new folder for the dump, but the reporter writes its log beside itself in a
// folder the tests share. The log is therefore removed before and after each test.
class CrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/vrtcrashXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        reporter = REPORTER_FOLDER;
        remove((reporter + "/reporter.log").c_str());
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files a test may have left go first.
        for (const char* name : {"/vrtdmp.tmp", "/stderr.txt", "/elsewhere.txt"})
            remove((folder + name).c_str());
        rmdir(folder.c_str());
        remove((reporter + "/reporter.log").c_str());
    }

    std::string folder;
    std::string reporter;
};

} // namespace

TEST_F(CrashTest, AWriteToAddressSixteenLeavesTheDumpAndStartsTheReporter)
{
    // The folder is passed with a trailing slash here and without one in the other tests. The path
    // recorded by the reporter below must still have a single slash.
    CrashRun run = Crash("write16", folder + "/", reporter);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    // The program must end without running its exit handlers, which could touch state the crash
    // has damaged.
    EXPECT_EQ(run.errors.find("exit handler ran"), std::string::npos);

    const std::string dump = ReadAll(folder + "/vrtdmp.tmp");
    struct stat info;
    ASSERT_EQ(stat((folder + "/vrtdmp.tmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Every line ends in CR LF, and the elements come in their fixed order.
    ASSERT_EQ(dump.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<bugreport>\r\n", 0), 0u);
    // The closing tag is 12 characters and the line end 2. Finding them last shows that the dump
    // was written to its end.
    EXPECT_EQ(dump.substr(dump.size() - 14), "</bugreport>\r\n");
    for (size_t at = dump.find('\n'); at != std::string::npos; at = dump.find('\n', at + 1))
        ASSERT_EQ(dump[at - 1], '\r') << at;
    const char* order[] = {"module",
                           "version",
                           "exception",
                           "codeaddress",
                           "accesstype",
                           "memaddress",
                           "eax",
                           "ebx",
                           "ecx",
                           "edx",
                           "cs",
                           "ss",
                           "ds",
                           "es",
                           "eip",
                           "esp",
                           "esi",
                           "edi",
                           "eflgs",
                           "ebp",
                           "fs",
                           "gs",
                           "applicationlog",
                           "internalnotes",
                           "email",
                           "usernotes",
                           "stack1",
                           "stack16",
                           "dependency1",
                           "dependencybaseaddr1"};
    // Each element must start further on than the one before, so a swapped pair fails under the
    // name of the later one.
    size_t last = 0;
    for (const char* name : order)
    {
        size_t at = dump.find(std::string("<") + name + ">");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    }

    EXPECT_EQ(Element(dump, "module"), "vrt_crash_program");
    // 3221225477 is 0xC0000005, the Windows code for an access violation.
    EXPECT_EQ(Element(dump, "exception"), "3221225477");
    EXPECT_EQ(Element(dump, "accesstype"), "Write");
    EXPECT_EQ(Element(dump, "memaddress"), "16");
    EXPECT_EQ(Element(dump, "stack1"), Element(dump, "codeaddress"));
    EXPECT_EQ(Element(dump, "eip"), Element(dump, "codeaddress"));
    EXPECT_NE(Element(dump, "stack2"), "0");
    // The escapes are a space, the digit 2 and an exclamation mark, so digits are encoded as well
    // and only the letters stay as they are.
    EXPECT_EQ(Element(dump, "internalnotes"), "Hi%20%32%21");
    EXPECT_EQ(Element(dump, "email"), "");
    EXPECT_EQ(Element(dump, "usernotes"), "");
    // The log: backslashes as slashes, values escaped, cut to its first 64000 characters.
    const std::string head = "C:/Games/<a&b>\r\n";
    // The head is 16 characters, which leaves 63984 for the filler. The cut is made before the
    // escaping, which then adds 10 characters, so the element itself is 64010 long.
    EXPECT_EQ(Element(dump, "applicationlog"), "C:/Games/&lt;a&amp;b&gt;\r\n" + std::string(64000 - head.size(), 'x'));
    EXPECT_NE(dump.find(">vrt_crash_program</dependency"), std::string::npos);
    EXPECT_NE(dump.find(">libc.so.6</dependency"), std::string::npos);

    const std::string record = WaitForReporter(reporter);
    EXPECT_EQ(record,
              "folder=" + reporter + "\narg=-dump\narg=" + folder +
                  "/vrtdmp.tmp\narg=-method\narg=1\n"
                  "arg=-zone\narg=errors.ostrane\narg=-addr\narg=reports.example/submit\narg=-port\narg=8080\n"
                  "arg=-updateapp\narg=txupdate\nlogin=reporter\npassword=s3cret\npassword-in-environment=no\nend\n");
}

TEST_F(CrashTest, ADivisionByZeroHasItsCodeAndNoAccess)
{
    CrashRun run = Crash("divide", folder, reporter);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    const std::string dump = ReadAll(folder + "/vrtdmp.tmp");
    // 3221225620 is 0xC0000094, the Windows code for an integer division by zero. It concerns no
    // memory address, hence the N/A and the 0 below.
    EXPECT_EQ(Element(dump, "exception"), "3221225620");
    EXPECT_EQ(Element(dump, "accesstype"), "N/A");
    EXPECT_EQ(Element(dump, "memaddress"), "0");
    // The record is not compared here. Waiting keeps this reporter from writing its log into the
    // next test.
    WaitForReporter(reporter);
}

// The notes begin with a byte that needs an escape. Its three characters, %e9, count towards the
// limit of 1980 and leave room for 1977 letters.
TEST_F(CrashTest, AnAbortIsReportedWithItsCodeAndTheNotesCut)
{
    CrashRun run = Crash("abort", folder, reporter);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    const std::string dump = ReadAll(folder + "/vrtdmp.tmp");
    // 1073741845 is 0x40000015, the Windows status for a fatal exit by the application.
    EXPECT_EQ(Element(dump, "exception"), "1073741845");
    EXPECT_EQ(Element(dump, "accesstype"), "N/A");
    // Encoding stops once the notes hold 1980 characters.
    EXPECT_EQ(Element(dump, "internalnotes"), "%e9" + std::string(1977, 'a'));
    WaitForReporter(reporter);
}

TEST_F(CrashTest, TwoThreadsFaultingLeaveOneDumpAndOneReporter)
{
    CrashRun run = Crash("threads", folder, reporter);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    const std::string dump = ReadAll(folder + "/vrtdmp.tmp");
    // The end of the dump must be whole although two threads faulted.
    EXPECT_EQ(dump.substr(dump.size() - 14), "</bugreport>\r\n");
    std::string record = WaitForReporter(reporter);
    // The first and the last end marker are the same one, so the log holds a single record.
    EXPECT_EQ(record.find("end\n"), record.rfind("end\n"));
}

TEST_F(CrashTest, AStackOverflowOnALibraryThreadStillLeavesTheDump)
{
    CrashRun run = Crash("overflow", folder, reporter);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    const std::string dump = ReadAll(folder + "/vrtdmp.tmp");
    // The size is checked first because it is unsigned: for a dump shorter than 14 characters the
    // subtraction would wrap round and substr would throw.
    EXPECT_EQ(dump.substr(dump.size() >= 14 ? dump.size() - 14 : 0), "</bugreport>\r\n");
    EXPECT_EQ(Element(dump, "exception"), "3221225477") << "an access violation";
    WaitForReporter(reporter);
}

TEST_F(CrashTest, WithoutAReporterTheMessageGoesToStandardError)
{
    // The report folder doubles as the application folder. No reporter lies in it, so the launch
    // fails.
    CrashRun run = Crash("write16", folder, folder);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    EXPECT_NE(run.errors.find("Failed to launch 'vrtErrRp' with error code 2. This error will not be reported."),
              std::string::npos)
        << run.errors;
    // The dump does not depend on the reporter and must be complete even when the launch fails.
    EXPECT_NE(ReadAll(folder + "/vrtdmp.tmp").find("</bugreport>"), std::string::npos);
}

// Puts a symbolic link where the dump will go. The handler must replace the link itself and leave
// the file it points to alone.
TEST_F(CrashTest, TheDumpReplacesALinkWithoutFollowingIt)
{
    const std::string elsewhere = folder + "/elsewhere.txt";
    {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the crash program starts.
        std::ofstream(elsewhere) << "keep";
    }
    ASSERT_EQ(symlink(elsewhere.c_str(), (folder + "/vrtdmp.tmp").c_str()), 0);
    CrashRun run = Crash("write16", folder, reporter);
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    EXPECT_EQ(ReadAll(elsewhere), "keep");
    struct stat info;
    // lstat describes the path itself. stat would follow a link and report the regular file behind
    // it.
    ASSERT_EQ(lstat((folder + "/vrtdmp.tmp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    WaitForReporter(reporter);
}
