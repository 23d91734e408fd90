// Console lines reach the interface thread by queue: commands and structured messages go nowhere,
// each place gets the lines meant for it, and a worker's lines arrive in order without the worker
// ever waiting for the interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "CEditorConsoleQueue.h"
#include "wait_support.h"

using namespace editor;

namespace
{
std::u16string Line(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
} // namespace

TEST(ConsoleQueue, EachLineGoesWhereItsConsoleAndTypeSay)
{
    CEditorConsoleQueue queue;
    const std::u16string text = Line("a line");
    // Nothing exists yet: every line goes nowhere.
    EXPECT_FALSE(queue.Post(EConsoleSource::Core, nullptr, text.c_str(), TX_MSGFMT_TEXT, TX_MSG_ERROR, 2));
    queue.SetStartupOpen(true);
    queue.SetFrameOpen(true);
    queue.SetViewActive(true);

    struct Case
    {
        EConsoleSource source;
        int format;
        int type;
        bool queued, startup, frame, view, video;
    };
    const Case cases[] = {
        {EConsoleSource::Core, TX_MSGFMT_TEXT, TX_MSG_INFO, true, true, true, false, false},
        {EConsoleSource::Core, TX_MSGFMT_TEXT, TX_MSG_ERROR, true, true, true, true, false},
        {EConsoleSource::Core, TX_MSGFMT_TEXT, 5, true, true, true, true, false},
        {EConsoleSource::Core, TX_MSGFMT_TEXT, TX_MSG_COMMAND, false, false, false, false, false},
        {EConsoleSource::Core, TX_MSGFMT_CHUNKS, TX_MSG_INFO, false, false, false, false, false},
        {EConsoleSource::Engine, TX_MSGFMT_TEXT, TX_MSG_ERROR, true, false, true, false, false},
        {EConsoleSource::Engine, TX_MSGFMT_TEXT, TX_MSG_COMMAND, false, false, false, false, false},
        {EConsoleSource::Video, TX_MSGFMT_TEXT, TX_MSG_WARNING, true, false, true, false, false},
        {EConsoleSource::Video, TX_MSGFMT_TEXT, TX_MSG_COMMAND, true, false, false, false, true},
        {EConsoleSource::Video, TX_MSGFMT_CHUNKS, TX_MSG_COMMAND, false, false, false, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(c.queued, queue.Post(c.source, nullptr, text.c_str(), c.format, c.type, 2)) << i;
        const std::vector<ConsoleLine> lines = queue.Drain();
        ASSERT_EQ(c.queued ? 1u : 0u, lines.size()) << i;
        if (!c.queued)
            continue;
        EXPECT_EQ("a line", lines[0].text);
        EXPECT_EQ(c.startup, lines[0].toStartup) << i;
        EXPECT_EQ(c.frame, lines[0].toFrame) << i;
        EXPECT_EQ(c.view, lines[0].toView) << i;
        EXPECT_EQ(c.video, lines[0].toVideoEngine) << i;
    }
    // Once the start-up window closes, the core's lines go to the frame alone.
    queue.SetStartupOpen(false);
    queue.Post(EConsoleSource::Core, nullptr, text.c_str(), TX_MSGFMT_TEXT, TX_MSG_INFO, 2);
    EXPECT_FALSE(queue.Drain().at(0).toStartup);
}

TEST(ConsoleQueue, TextIsCopiedAsUtf8)
{
    const char16_t text[] = {u'D', 0x00E9, u'j', 0x00E0, u' ', 0xD83D, 0xDE00, u' ', 0xD800, u'!', 0};
    EXPECT_EQ("D\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80 \xEF\xBF\xBD!", Utf16ToUtf8(text));
    EXPECT_EQ("", Utf16ToUtf8(nullptr));
}

// A worker logs while the interface thread is busy elsewhere: the worker finishes without waiting,
// and the lines arrive in the order they were logged.
TEST(ConsoleQueue, AWorkersLinesArriveInOrderAndItNeverWaits)
{
    constexpr int kLines = 5000;
    std::atomic<int> wakes{0};
    CEditorConsoleQueue queue([&] { ++wakes; });
    queue.SetFrameOpen(true);
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i)
        {
            const std::u16string text = Line("line " + std::to_string(i));
            queue.Post(EConsoleSource::Core, nullptr, text.c_str(), TX_MSGFMT_TEXT, TX_MSG_INFO, 2);
        }
        workerDone = true;
    });
    // The interface thread does not drain until the worker is through.
    EXPECT_TRUE(Eventually([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_EQ(kLines, wakes.load());

    std::vector<ConsoleLine> lines = queue.Drain();
    ASSERT_EQ(static_cast<std::size_t>(kLines), lines.size());
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ("line " + std::to_string(i), lines[static_cast<std::size_t>(i)].text);

    // Draining while a worker posts loses and reorders nothing either.
    std::thread second([&] {
        for (int i = 0; i < kLines; ++i)
        {
            const std::u16string text = Line(std::to_string(i));
            queue.Post(EConsoleSource::Engine, nullptr, text.c_str(), TX_MSGFMT_TEXT, TX_MSG_INFO, 2);
        }
    });
    int next = 0;
    EXPECT_TRUE(Eventually([&] {
        for (const ConsoleLine& line : queue.Drain())
        {
            EXPECT_EQ(std::to_string(next), line.text);
            ++next;
        }
        return next == kLines;
    }));
    second.join();
}
