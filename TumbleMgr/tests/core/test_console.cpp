// CTxConsole, the core's console registry and its logging, CTxException and CTxExtensionData.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxConsole.h"
#include "zelConsole.h"

namespace
{

// Checks console wrappers, the shared registry that passes log messages on to them, and two small
// helper types. A test hands a Received to a console as its callback parameter; Record copies what
// arrives into it, and the test compares the fields after logging. The registry holds its own
// reference to each listed console, so a test may release its pointer after adding. That registry
// is shared by the whole process, which is why the fixture empties it after each test. The type
// and priority defaults differ from those of the first test, so a callback that did not run cannot
// pass there.
struct Received
{
    CTxConsole* console = nullptr;
    const void* data = nullptr;
    ETxConMsgFormat format = TX_MSGFMT_TEXT;
    ETxConMsgType type = TX_MSG_WARNING;
    ETxConMsgPriority priority = TX_PRI_HIGHEST;
    void* param = nullptr;
    std::string text;
    int count = 0;
};

// Copies units up to the terminating zero and cuts each one to a char, which is faithful only for
// plain ASCII texts like those logged here. The pointer must not be null.
std::string Narrow(const void* wide)
{
    std::string out;
    for (const zelwchar* unit = static_cast<const zelwchar*>(wide); *unit != 0; ++unit)
        out.push_back(static_cast<char>(*unit));
    return out;
}

// The parameter must be a Received that outlives the console's logging. Only text messages are
// converted, because chunk data is binary and has no terminator for Narrow to stop at. The data
// pointer is kept for comparing addresses, not for reading later.
void Record(CTxConsole* console, const void* data, ETxConMsgFormat format, ETxConMsgType type,
            ETxConMsgPriority priority, void* param)
{
    auto* received = static_cast<Received*>(param);
    received->console = console;
    received->data = data;
    received->format = format;
    received->type = type;
    received->priority = priority;
    received->param = param;
    received->text = format == TX_MSGFMT_TEXT ? Narrow(data) : std::string();
    ++received->count;
}

// Every test leaves the registry empty.
struct ConsoleFixture : ::testing::Test
{
    void TearDown() override { TumbleMgr_Destroy(); }
};

} // namespace

TEST_F(ConsoleFixture, CallbackGetsTheWrapperAndItsParameter)
{
    Received received;
    auto* console = new CTxConsole("Editor", &Record, &received);
    EXPECT_STREQ("Editor", console->GetName());
    console->Log("hello", TX_MSG_NOTICE, TX_PRI_LOW);
    EXPECT_EQ(console, received.console);
    EXPECT_EQ(&received, received.param);
    EXPECT_EQ("hello", received.text);
    EXPECT_EQ(TX_MSGFMT_TEXT, received.format);
    EXPECT_EQ(TX_MSG_NOTICE, received.type);
    EXPECT_EQ(TX_PRI_LOW, received.priority);
    // Having a callback does not stop the inner console from counting the message.
    EXPECT_EQ(1u, console->GetInternalData()->GetMessageCount());
    console->Indent(2);
    EXPECT_EQ(2, console->GetIndent());
    console->Release();
}

TEST_F(ConsoleFixture, ChunkSetsArriveWithFormatOne)
{
    Received received;
    auto* console = new CTxConsole("Editor", &Record, &received);
    CTxChunkSet set;
    // The four bytes are the little-endian float 0x3f000000, which is 0.5. The size is passed as 4
    // because the zero bytes would end the literal if it were read as a string.
    set.Append(4, 0xD0000100u, nullptr, TXVAR_FLOAT, "\x00\x00\x00\x3f");
    console->Log(&set);
    EXPECT_EQ(TX_MSGFMT_CHUNKS, received.format);
    // The callback sees the set's own raw chunk, not a copy of it.
    EXPECT_EQ(set.GetRawChunk(), received.data);
    console->Release();
}

TEST_F(ConsoleFixture, WithoutACallbackMessagesAreKept)
{
    auto* console = new CTxConsole("Quiet", nullptr, nullptr);
    console->Log("kept", TX_MSG_INFO, TX_PRI_NORMAL);
    EXPECT_EQ(1u, console->GetInternalData()->GetMessageCount());
    console->Release();
}

TEST_F(ConsoleFixture, WrapperOfAnExistingConsoleLeavesItsCallbackAlone)
{
    // Static, so the lambda can count without a capture; a lambda with a capture would not convert
    // to the plain callback pointer.
    static int baseCalls = 0;
    auto baseCallback = [](CZelConsole*, const void*, EZelConMsgFormat, EZelConMsgType, EZelConMsgPriority,
                           void*) -> int { return ++baseCalls; };
    auto* base = new CZelConsole("Tumblix", baseCallback, nullptr);
    auto* wrapper = new CTxConsole(base);
    EXPECT_STREQ("Tumblix", wrapper->GetName());
    // One reference belongs to the creator and one to the wrapper; releasing the wrapper further
    // down brings the count back to 1.
    EXPECT_EQ(2, base->GetRefCount());
    wrapper->Log("through the wrapper", TX_MSG_INFO, TX_PRI_NORMAL);
    EXPECT_EQ(1, baseCalls);
    wrapper->Release();
    EXPECT_EQ(1, base->GetRefCount());
    base->Release();
}

TEST_F(ConsoleFixture, RegistryListsAConsoleOnceAndLogsToEveryOneAtPriorityTwo)
{
    Received first;
    Received second;
    auto* a = new CTxConsole("A", &Record, &first);
    auto* b = new CTxConsole("B", &Record, &second);
    TumbleMgr_AddConsole(a);
    // Adding the same console again changes nothing: two consoles are listed, and the count of a
    // is 2, one for this test and one for the registry.
    TumbleMgr_AddConsole(a);
    TumbleMgr_AddConsole(b);
    EXPECT_EQ(2u, TumbleMgr_GetConsoleCount());
    EXPECT_EQ(2, a->GetRefCount());

    LogToConsoles(TX_MSG_ERROR, "%d dominoes", 3);
    EXPECT_EQ(1, first.count);
    EXPECT_EQ(1, second.count);
    EXPECT_EQ("3 dominoes", second.text);
    EXPECT_EQ(TX_MSG_ERROR, second.type);
    EXPECT_EQ(TX_PRI_NORMAL, second.priority);

    CTxChunkSet set;
    set.Append(0, 0x80001500u, nullptr, TXVAR_BINARY, nullptr);
    // The answer is the number of consoles the chunk was passed to.
    EXPECT_EQ(2u, LogChunkToConsoles(&set));
    EXPECT_EQ(TX_MSGFMT_CHUNKS, first.format);

    TumbleMgr_RemoveConsole(a);
    // The second removal must not drop another reference, or the count would fall to 0 while this
    // test still uses a.
    TumbleMgr_RemoveConsole(a);
    EXPECT_EQ(1, a->GetRefCount());
    LogToConsoles(TX_MSG_INFO, "only b");
    // Two messages reached a: the text and the chunk. The line logged after its removal did not.
    EXPECT_EQ(2, first.count);
    EXPECT_EQ("only b", second.text);
    a->Release();
    b->Release();
}

TEST_F(ConsoleFixture, TextsFromOutsideAreLoggedAsTheyAre)
{
    Received received;
    auto* console = new CTxConsole("A", &Record, &received);
    TumbleMgr_AddConsole(console);
    // From here on the registry's reference alone keeps the console alive, until TearDown empties
    // the registry.
    console->Release();
    // The percent signs arrive as an argument and must come out unchanged. Formatting the finished
    // text a second time would read arguments that were not passed, and %n would even write
    // through one.
    const char* scriptText = "error at %s%n %d";
    LogToConsoles(TX_MSG_ERROR, "TXLUA : %s\n", scriptText);
    EXPECT_EQ("TXLUA : error at %s%n %d\n", received.text);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    LogToConsoles(TX_MSG_INFO, "");
#pragma GCC diagnostic pop
    EXPECT_EQ("", received.text);
    EXPECT_EQ(2, received.count);
}

TEST_F(ConsoleFixture, NothingIsLoggedWithoutConsoles)
{
    EXPECT_EQ(0u, TumbleMgr_GetConsoleCount());
    LogToConsoles(TX_MSG_INFO, "nobody listens");
    EXPECT_EQ(0u, LogChunkToConsoles(nullptr));
}

TEST_F(ConsoleFixture, LoggingFromThreadsWhileConsolesComeAndGo)
{
    // Atomic because the callback adds to it from three logging threads.
    std::atomic<int> calls{0};
    auto counter = [](CTxConsole*, const void*, ETxConMsgFormat, ETxConMsgType, ETxConMsgPriority, void* param)
    { ++*static_cast<std::atomic<int>*>(param); };
    auto* steady = new CTxConsole("Steady", counter, &calls);
    TumbleMgr_AddConsole(steady);
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t)
        loggers.emplace_back(
            []
            {
                for (int i = 0; i < 200; ++i)
                    LogToConsoles(TX_MSG_INFO, "line %d", i);
            });
    for (int i = 0; i < 50; ++i)
    {
        // Has no callback, so its messages do not add to the count of calls.
        auto* passing = new CTxConsole("Passing", nullptr, nullptr);
        TumbleMgr_AddConsole(passing);
        // Released before it is removed, so the registry holds the last reference and the removal
        // ends the console's life, possibly while other threads are logging. The pointer must not
        // be used after the removal.
        passing->Release();
        TumbleMgr_RemoveConsole(passing);
    }
    // Joining comes before the count is read and before the threads are destroyed; destroying a
    // joinable std::thread ends the program.
    for (std::thread& logger : loggers)
        logger.join();
    // Three threads with 200 lines each make 600 calls: the steady console misses none while
    // others come and go.
    EXPECT_EQ(600, calls.load());
    steady->Release();
}

TEST(TxException, KeepsCopiesOfItsTextsAndIsThrownAsAPointer)
{
    char text[] = "first";
    try
    {
        CTxException::Throw(text, 1, nullptr, 2);
    }
    catch (CTxException* exception)
    {
        // Changing the caller's buffer after the throw shows that the exception holds its own copy
        // of the text.
        text[0] = 'X';
        EXPECT_STREQ("first", exception->GetText1());
        EXPECT_EQ(nullptr, exception->GetText2());
        EXPECT_EQ(1, exception->GetNumber1());
        EXPECT_EQ(2, exception->GetNumber2());
        // The exception is thrown as a pointer, so the catch block has to dispose of it; leaving
        // the block does not.
        exception->Delete();
    }
    // Deleting directly frees the texts too (the leak check of the sanitizer build would tell).
    delete new CTxException("a", 0, "b", 0);
    // Declared without an initialiser, so the zeros checked below must come from the type itself.
    CTxExtensionData data;
    for (unsigned char byte : data.m_Data)
        EXPECT_EQ(0, byte);
}
