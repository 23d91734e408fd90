// Consoles and trace files: the log line, the priority filter, the callback's view of messages and
// progress, and command dispatch that lets a handler log back without deadlock while other
// threads still wait for the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "wait_support.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelInit.h"
#include "zelMemoryStream.h"
#include "zelRegistry.h"

namespace fs = std::filesystem;

namespace
{

// "[MM/DD/YY HH:MM:SS] ", the time stamp of the default locale.
bool HasStamp(const std::string& line)
{
    // A 0 stands for any digit and every other character must match itself, so "[01/02/03
    // 04:05:06] " passes. The length check comes first so that the loop never reads past the end
    // of a short line.
    const char* shape = "[00/00/00 00:00:00] ";
    if (line.size() < std::strlen(shape))
        return false;
    for (std::size_t i = 0; shape[i] != '\0'; ++i)
    {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // above 127 can have.
        if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
            return false;
    }
    return true;
}

// The lines of a log file with their time stamps checked and removed.
std::vector<std::string> LogLines(const fs::path& path)
{
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    std::size_t start = 0;
    while (start < text.size())
    {
        // Only CR LF ends a line. If the rest of the text has none, it is reported and the loop
        // stops, since there is no next start to move to.
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
        {
            ADD_FAILURE() << "line without CR LF: " << text.substr(start);
            break;
        }
        const std::string line = text.substr(start, end - start);
        // A line without a stamp fails the test and is left out of the result. A line that passes
        // has at least 20 characters, the length of the stamp, so cutting them off cannot go out
        // of range.
        if (!HasStamp(line))
            ADD_FAILURE() << "line without time stamp: " << line;
        else
            lines.push_back(line.substr(20));
        start = end + 2;
    }
    return lines;
}

// A copy of what one callback call was given, so that a test can look at it after the logging call
// has returned.
struct Received
{
    std::string text;                 // format 0, narrowed (the tests use ASCII)
    std::vector<unsigned char> bytes; // format 1: the first record
    EZelConMsgFormat format;
    EZelConMsgType type;
    EZelConMsgPriority priority;
    void* param;
};

// The console takes a plain function, so Callback is static and finds its object through param.
// Tests declare the recorder before the console, so it outlives the console that points to it.
struct Recorder
{
    std::vector<Received> received;

    static int Callback(CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                        EZelConMsgPriority priority, void* param)
    {
        auto* self = static_cast<Recorder*>(param);
        // The values follow the order of Received's fields; text and bytes start empty and just
        // one of them is filled below.
        Received r{{}, {}, format, type, priority, param};
        if (format == ZEL_MSGFMT_TEXT)
        {
            for (const auto* p = static_cast<const zelwchar*>(data); *p != 0; ++p)
                r.text += static_cast<char>(*p);
        }
        else
        {
            // A record begins with its own size, which counts the size field too, so the copy
            // starts at data and not behind the field.
            ZELDWORD size;
            std::memcpy(&size, data, sizeof(size));
            const auto* bytes = static_cast<const unsigned char*>(data);
            r.bytes.assign(bytes, bytes + size);
        }
        self->received.push_back(r);
        return 1;
    }
};

} // namespace

TEST(ConsoleLogFile, LineCarriesPrefixIndentTagAndText)
{
    const ScopedTempFolder temp("zelconsole");
    const fs::path& folder = temp.Path();
    const fs::path file = folder / "log.txt";
    CZelConsole console("Main");
    // This call only sets the name; the check below shows that no file exists until something is
    // logged.
    console.SetLogFile(file.string().c_str());
    console.SetLogFilePrefix("TX");
    console.SetLogFilePriority(ZEL_PRI_NORMAL);
    // Nothing is opened before a line is written.
    EXPECT_FALSE(fs::exists(file));

    // The indent adds up over calls: it is 1 for the first line, 2 for the second, and -1 after
    // Unindent(3).
    console.Indent(1);
    console.Log("broken", ZEL_MSG_ERROR, ZEL_PRI_HIGH);
    console.Indent(1);
    console.Log("deeper", ZEL_MSG_INFO, ZEL_PRI_HIGH);
    console.Unindent(3);
    console.Log("flat", ZEL_MSG_NOTICE, ZEL_PRI_HIGH);
    console.SetLogFilePrefix("");
    console.Log("bare", ZEL_MSG_WARNING, ZEL_PRI_HIGH);

    const std::vector<std::string> lines = LogLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "TX : \t(EE) broken");
    EXPECT_EQ(lines[1], "TX : \t\t(II) deeper");
    // A negative indent writes no tabs.
    EXPECT_EQ(lines[2], "TX : (!!) flat");
    // An empty prefix also drops the " : " separator.
    EXPECT_EQ(lines[3], "(WW) bare");
}

TEST(ConsoleLogFile, PriorityFilterAndCommands)
{
    const ScopedTempFolder temp("zelconsole");
    const fs::path& folder = temp.Path();
    // Messages are logged with priorities 0 to 3. A file priority of NORMAL lets 0 to 2 through,
    // LOWEST lets all four through, and HIGHEST lets none through, not even 0.
    struct Case
    {
        EZelConMsgPriority filePriority;
        std::vector<std::string> expected;
    } cases[] = {
        {ZEL_PRI_NORMAL, {"(II) p0", "(II) p1", "(II) p2"}},
        {ZEL_PRI_HIGHEST, {}},
        {ZEL_PRI_LOWEST, {"(II) p0", "(II) p1", "(II) p2", "(II) p3"}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Each case gets a file of its own, so lines from an earlier case cannot mix in.
        const fs::path file = folder / ("log" + std::to_string(n++) + ".txt");
        CZelConsole console("Main");
        console.SetLogFile(file.string().c_str());
        console.SetLogFilePriority(c.filePriority);
        for (int p = 0; p <= 3; ++p)
            console.Log(FormatString("p%d", p), ZEL_MSG_INFO, static_cast<EZelConMsgPriority>(p));
        // Commands are kept but never written.
        console.Log("cmd", ZEL_MSG_COMMAND, ZEL_PRI_HIGHEST);
        // The filter affects only the file: the four messages and the command all stay in the
        // console's memory.
        EXPECT_EQ(console.GetMessageCount(), 5u);
        // When every message is filtered out, the file is not even created, so there is nothing to
        // read.
        if (c.expected.empty())
            EXPECT_FALSE(fs::exists(file));
        else
            EXPECT_EQ(LogLines(file), c.expected);
    }
}

TEST(ConsoleLogFile, ConsolesShareOneFile)
{
    const ScopedTempFolder temp("zelconsole");
    const fs::path& folder = temp.Path();
    const fs::path file = folder / "shared.txt";
    CZelConsole a("A"), b("B");
    for (CZelConsole* c : {&a, &b})
    {
        c->SetLogFile(file.string().c_str());
        c->SetLogFilePriority(ZEL_PRI_NORMAL);
    }
    a.SetLogFilePrefix("AA");
    b.SetLogFilePrefix("BB");
    // The consoles take turns, so the order of the three lines shows that each one appends and
    // neither overwrites what the other wrote.
    a.Log("one", ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    b.Log("two", ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    a.Log("three", ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    EXPECT_EQ(LogLines(file), (std::vector<std::string>{"AA : (II) one", "BB : (II) two", "AA : (II) three"}));
}

TEST(ConsoleMessages, KeptAndHandedToTheCallback)
{
    Recorder recorder;
    CZelConsole console("Video", &Recorder::Callback, &recorder);
    EXPECT_STREQ(console.GetName(), "Video");
    EXPECT_EQ(console.GetRecvCallbackParam(), &recorder);

    console.Log("hello", ZEL_MSG_WARNING, ZEL_PRI_LOW);
    console.Log("world", ZEL_MSG_INFO, ZEL_PRI_HIGH);
    // The checks below index into the list, so a wrong count must end the test here.
    ASSERT_EQ(recorder.received.size(), 2u);
    EXPECT_EQ(recorder.received[0].text, "hello");
    EXPECT_EQ(recorder.received[0].format, ZEL_MSGFMT_TEXT);
    EXPECT_EQ(recorder.received[0].type, ZEL_MSG_WARNING);
    EXPECT_EQ(recorder.received[0].priority, ZEL_PRI_LOW);
    EXPECT_EQ(recorder.received[0].param, &recorder);

    EXPECT_EQ(console.GetMessageCount(), 2u);
    EXPECT_STREQ(console.GetConsoleMessage(1).GetString(), "world");
    // With two messages, 2 is the first index past the end. Such an index gives an empty text, and
    // so does the largest possible one, where index arithmetic could wrap round.
    EXPECT_STREQ(console.GetConsoleMessage(2).GetString(), "");
    EXPECT_STREQ(console.GetConsoleMessage(0xFFFFFFFFu).GetString(), "");
    console.Clear();
    EXPECT_EQ(console.GetMessageCount(), 0u);
    EXPECT_STREQ(console.GetConsoleMessage(0).GetString(), "");
}

TEST(ConsoleMessages, ProgressRecord)
{
    Recorder recorder;
    CZelConsole console("Loader", &Recorder::Callback, &recorder);
    console.LogProgress(1, 4);
    // A total of 0 must give a progress of 0 instead of a division by zero.
    console.LogProgress(7, 0);

    const unsigned char payload[] = {'R', 'E', 'C', 'O', 'R', 'D', 'S', '!'};
    CZelMemoryStream stream(payload, sizeof(payload), 1);
    unsigned char skip[2];
    // Two of the eight bytes are read first, so the stream's position gives 2 / 8 = 0.25, the
    // third expected value.
    stream.ReadDirect(2, skip);
    console.LogProgress(&stream);

    ASSERT_EQ(recorder.received.size(), 3u);
    const float expected[] = {0.25f, 0.0f, 0.25f};
    for (int i = 0; i < 3; ++i)
    {
        const Received& r = recorder.received[i];
        EXPECT_EQ(r.format, ZEL_MSGFMT_CHUNKS);
        EXPECT_EQ(r.type, ZEL_MSG_INFO);
        EXPECT_EQ(r.priority, ZEL_PRI_NORMAL);
        // The 14 bytes are 4 for the size, 4 for the tag, 1 for the name length, 1 for the data
        // length and 4 for the float. The fixed offsets below depend on this.
        ASSERT_EQ(r.bytes.size(), 14u);
        ZELDWORD tag;
        std::memcpy(&tag, &r.bytes[4], 4);
        EXPECT_EQ(tag, ZEL_CHUNK_CONSOLE_PROGRESS);
        EXPECT_EQ(r.bytes[8], 0); // no name
        EXPECT_EQ(r.bytes[9], 4); // float
        float value;
        // The float starts at offset 10, which is not aligned for it, so it is copied out instead
        // of read through a cast pointer.
        std::memcpy(&value, &r.bytes[10], 4);
        EXPECT_FLOAT_EQ(value, expected[i]);
    }
    // Progress is passed on, not kept.
    EXPECT_EQ(console.GetMessageCount(), 0u);
}

TEST(ConsoleCommands, HandlerLogsToTheSameConsole)
{
    struct Host
    {
        std::vector<std::string> commands;
        std::vector<std::string> echoes;
        static int Callback(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                            EZelConMsgPriority priority, void* param)
        {
            auto* host = static_cast<Host*>(param);
            const CZelString text(static_cast<const zelwchar*>(data));
            if (type != ZEL_MSG_COMMAND)
                return 0;
            // The lengths of the two lists tell a new command from the echo of the handler's own
            // message. At first both are 0, so the call is a command; during the nested call they
            // are 1 and 0, so it is the echo, and afterwards they are equal again.
            if (host->commands.size() > host->echoes.size())
            {
                host->echoes.push_back(text.GetString()); // the handler's own message coming back
                return 1;
            }
            EXPECT_EQ(priority, ZEL_PRI_NORMAL);
            // This must come before Log, which calls back into this function. Otherwise the echo
            // would look like another command and the handler would keep calling itself.
            host->commands.push_back(text.GetString());
            console->Log(CZelString("done: ") + text, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL);
            // These are called inside the handler too, because they would hang just as Log would
            // if they waited for a lock that the dispatch holds.
            console->Indent(1);
            console->Unindent(1);
            return 1;
        }
    } host;

    CZelConsole console("Main", &Host::Callback, &host);
    std::atomic<bool> finished{false};
    // SendCmd runs in a thread of its own, so that a deadlock stops only that thread and the test
    // can still report it.
    std::thread worker([&] {
        console.SendCmd("get VideoModule");
        finished = true;
    });
    if (!Eventually([&] { return finished.load(); }))
    {
        // A deadlocked dispatch cannot be joined: report and leave.
        std::fprintf(stderr, "SendCmd deadlocked when its handler logged to the same console\n");
        // A normal exit from this block would destroy a thread that is still joinable, which ends
        // in std::terminate. _Exit leaves at once without running destructors.
        std::_Exit(1);
    }
    // Joining first makes it safe to read the host's lists, which the worker filled without a
    // lock.
    worker.join();
    EXPECT_EQ(host.commands, std::vector<std::string>{"get VideoModule"});
    EXPECT_EQ(host.echoes, std::vector<std::string>{"done: get VideoModule"});
    // The command itself is not kept; the handler's message is.
    EXPECT_EQ(console.GetMessageCount(), 1u);

    // Without a callback there is nobody to send to.
    CZelConsole silent("Silent");
    silent.SendCmd("get x");
    EXPECT_EQ(silent.GetMessageCount(), 0u);
}

TEST(ConsoleCommands, OtherThreadsStillWaitForTheLockDuringDispatch)
{
    struct Host
    {
        CZelConsole* console = nullptr;
        std::atomic<bool> otherStarted{false};
        std::thread other;
        ZELDWORD countSeenInHandler = 0;
        static int Callback(CZelConsole* console, const void*, EZelConMsgFormat, EZelConMsgType type,
                            EZelConMsgPriority, void* param)
        {
            auto* host = static_cast<Host*>(param);
            // The type is tested first, so the other thread's own message returns here without
            // touching "other", which the handler may still be assigning. The joinable test keeps
            // a second command from assigning over a running thread, which would end the program.
            if (type != ZEL_MSG_COMMAND || host->other.joinable())
                return 0;
            host->other = std::thread([host] {
                host->otherStarted = true;
                host->console->Log("from another thread", ZEL_MSG_INFO, ZEL_PRI_NORMAL);
            });
            // The flag is set before Log is called, so it proves only that the thread runs, not
            // that it has reached the lock.
            while (!host->otherStarted)
                std::this_thread::yield();
            // Give the other thread time to reach the lock: it must still be waiting there. (On a
            // busy machine it may not have got that far; the count is then right all the same.)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // If the dispatch let go of the lock, the other message could get in during the pause
            // and the count would be 1.
            host->countSeenInHandler = console->GetMessageCount();
            return 1;
        }
    } host;

    CZelConsole console("Main", &Host::Callback, &host);
    // The console's constructor needs the host, so the pointer back can only be filled in
    // afterwards.
    host.console = &console;
    console.SendCmd("anything");
    // The join waits until SendCmd has returned. Inside the handler it would never end, as the
    // other thread cannot finish Log before the dispatch is over.
    host.other.join();
    EXPECT_EQ(host.countSeenInHandler, 0u);
    // The command is not kept, so the one message is the other thread's.
    EXPECT_EQ(console.GetMessageCount(), 1u);
}

TEST(TraceToDisk, FormatsAndCutsLongTexts)
{
    const ScopedTempFolder temp("zelconsole");
    const fs::path& folder = temp.Path();
    const fs::path file = folder / "trace.txt";
    zelTraceToDisk(file.string().c_str(), "%s=%d", "answer", 42);
    const std::string longText(3000, 'x');
    zelTraceToDisk(file.string().c_str(), "%s", longText.c_str());
    zelTraceToDiskStd(file.string().c_str(), "plain");
    const std::vector<std::string> lines = LogLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "answer=42");
    // Of the 3000 characters 2047 are kept, and the shortened line still ends in CR LF, or
    // LogLines would have reported it.
    EXPECT_EQ(lines[1], std::string(2047, 'x'));
    EXPECT_EQ(lines[2], "plain");

    // A file that cannot be opened is skipped quietly.
    zelTraceToDiskStd((folder / "missing" / "trace.txt").string().c_str(), "lost");
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(TraceToDisk, UnwritableInstallFolderFallsBackToTheUserFolder)
{
    const ScopedTempFolder temp("zelconsole");
    const fs::path& folder = temp.Path();
    // This test has no fixture, so it sets up its own registry and configuration folder before the
    // first call that uses them.
    setenv("OSTRANE_REGISTRY", (folder / "registry.ini").string().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").string().c_str(), 1);
    // An installation folder that cannot take the file (here: it does not exist).
    const fs::path install = folder / "install";
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "ConsoleTest", "InstallPath", install.string().c_str());
    zelSetDefaultSysPath("ConsoleTest", "console.ini");
    zelSetDefaultUserPath("ConsoleTest", "console.ini");
    const std::string sysPath = zelGetSysPath().GetString();
    const std::string userPath = zelGetUserPath().GetString();
    // With an empty system path the log name below would be just "gamelog.txt", and the file would
    // land in the current folder.
    ASSERT_FALSE(sysPath.empty());
    ASSERT_FALSE(userPath.empty());

    CZelConsole console("Main");
    console.SetLogFile((sysPath + "gamelog.txt").c_str());
    console.SetLogFilePriority(ZEL_PRI_NORMAL);
    console.Log("kept anyway", ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    EXPECT_EQ(LogLines(userPath + "gamelog.txt"), std::vector<std::string>{"(II) kept anyway"});

    // Once the installation folder exists the file goes there again.
    fs::create_directories(install);
    // The place is chosen again for each line: the same console, with no new SetLogFile, now
    // writes to the installation folder. The earlier line stays in the user folder and is not
    // moved.
    console.Log("home again", ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    EXPECT_EQ(LogLines(sysPath + "gamelog.txt"), std::vector<std::string>{"(II) home again"});

    // Empties the system and user paths, so that later tests in the same process do not inherit
    // folders that are about to be removed.
    zelDestroy();
}
