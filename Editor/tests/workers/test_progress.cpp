// The progress windows' rules without a display: what a console message does to the bar, the
// caption and the log, and the "More >>" button's sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CProgressDlgModel.h"
#include "ProgressRecord.h"
#include "zelChunkSet.h"
#include "zelConsole.h"

using namespace editor;

namespace
{
// A progress record as a console hands it over: one chunk with a float, named as given.
std::vector<unsigned char> ProgressRecordBytes(float fraction, const char* name = nullptr,
                                               ZELDWORD tag = ZEL_CHUNK_CONSOLE_PROGRESS)
{
    // The chunk writer lays out the size, tag and name itself, so the tests read the same layout a
    // real record has. The default tag is the console's progress tag; passing another one makes a
    // record with the same float that is not progress.
    CZelChunkSet record;
    record.Append(sizeof(fraction), tag, name, ZELVAR_FLOAT, &fraction);
    const auto* raw = static_cast<const unsigned char*>(record.GetRawChunk());
    // The raw pointer leads into the local record, so the bytes are copied out before it goes out
    // of scope.
    return std::vector<unsigned char>(raw, raw + record.GetTotalSize());
}

// Bar and caption are worked out separately from the fraction: the bar is held to 0 to 10000 and
// drops the remainder, while the caption is rounded to two decimals and not limited.
TEST(ProgressMapping, FractionsGiveTheBarAndTheCaption)
{
    struct Case
    {
        float fraction;
        int bar;
        const char* caption;
    };
    // The rows pin the rounding. 0.99999 is 9999.9 on the bar, cut to 9999, but 99.999 in the
    // caption, shown as 100.00. The float nearest 0.29 lies just below it, so cutting an exact
    // product would give 2899; the bar must still show 2900.
    const Case cases[] = {
        {0.5f, 5000, "Working - 50.00% done"},
        {0.0f, 0, "Working - 0.00% done"},
        {1.0f, 10000, "Working - 100.00% done"},
        {0.29f, 2900, "Working - 29.00% done"},
        {0.99999f, 9999, "Working - 100.00% done"},
        {0.12345f, 1234, "Working - 12.35% done"},
        // Out of range values stay on the bar.
        {1.5f, 10000, "Working - 150.00% done"},
        {-0.25f, 0, "Working - -25.00% done"},
    };
    for (const Case& c : cases)
    {
        // Names the fraction in a failure, since the cases share the same two checks.
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(c.bar, ProgressBarPosition(c.fraction));
        EXPECT_EQ(c.caption, ProgressCaption(c.fraction));
    }
}

// An event's kind depends on the format, the message type and the content together, so the ignored
// cases below mostly change one of them and leave the rest valid.
TEST(ProgressMapping, ConsoleMessagesAreReadOnlyWhenTheyAreTextOrProgress)
{
    const std::vector<unsigned char> half = ProgressRecordBytes(0.5f);
    ConsoleEvent event = ReadConsoleEvent(half.data(), kConsoleFormatChunks, ZEL_MSG_INFO);
    EXPECT_EQ(ConsoleEvent::EKind::Progress, event.kind);
    EXPECT_EQ(0.5f, event.fraction);

    // A named record (the level loader names its records) carries its float after the name.
    const std::vector<unsigned char> named = ProgressRecordBytes(0.25f, "Loading domino set...");
    event = ReadConsoleEvent(named.data(), kConsoleFormatChunks, ZEL_MSG_INFO);
    EXPECT_EQ(ConsoleEvent::EKind::Progress, event.kind);
    EXPECT_EQ(0.25f, event.fraction);

    // Console text comes as zelwchar characters ended by a zero and leaves as a narrow string.
    const zelwchar line[] = {'H', 'i', 0};
    event = ReadConsoleEvent(line, kConsoleFormatText, ZEL_MSG_INFO);
    EXPECT_EQ(ConsoleEvent::EKind::Text, event.kind);
    EXPECT_EQ("Hi", event.text);

    // Commands, other records, other formats and broken records are passed over.
    EXPECT_EQ(ConsoleEvent::EKind::Ignored, ReadConsoleEvent(line, kConsoleFormatText, ZEL_MSG_COMMAND).kind);
    EXPECT_EQ(ConsoleEvent::EKind::Ignored, ReadConsoleEvent(half.data(), kConsoleFormatChunks, ZEL_MSG_COMMAND).kind);
    // The payload is the same good float; the tag alone makes the reader pass the record over.
    const std::vector<unsigned char> other = ProgressRecordBytes(0.5f, nullptr, 0xD0000101u);
    EXPECT_EQ(ConsoleEvent::EKind::Ignored, ReadConsoleEvent(other.data(), kConsoleFormatChunks, ZEL_MSG_INFO).kind);
    EXPECT_EQ(ConsoleEvent::EKind::Ignored, ReadConsoleEvent(half.data(), 2, ZEL_MSG_INFO).kind);
    // A record opens with its total size in four bytes. Writing a size two smaller leaves only
    // half of the four-byte float inside the record, though the buffer itself is still whole.
    std::vector<unsigned char> shortData = half;
    const std::uint32_t cut = static_cast<std::uint32_t>(half.size() - 2); // the float does not fit
    std::memcpy(shortData.data(), &cut, sizeof(cut));
    EXPECT_EQ(ConsoleEvent::EKind::Ignored,
              ReadConsoleEvent(shortData.data(), kConsoleFormatChunks, ZEL_MSG_INFO).kind);
    // Size and tag take the first eight bytes and the other eight are all 'x', so no zero ends a
    // name inside the record. The reader has to stop at the stated size and not search on past the
    // buffer.
    std::vector<unsigned char> unterminated(16, 'x');
    const std::uint32_t size = 16;
    std::memcpy(unterminated.data(), &size, sizeof(size));
    const std::uint32_t tag = kConsoleProgressTag;
    std::memcpy(unterminated.data() + 4, &tag, sizeof(tag));
    EXPECT_EQ(ConsoleEvent::EKind::Ignored,
              ReadConsoleEvent(unterminated.data(), kConsoleFormatChunks, ZEL_MSG_INFO).kind);
}

// The same text line is sent first as a command and then as information, so the message type is
// all that decides whether it is logged.
TEST(ProgressWindow, ACommandChangesNothingAndProgressMovesBarAndCaption)
{
    CProgressDlgModel model;
    model.SetCaption(kImportingCaption);
    const zelwchar line[] = {'g', 'e', 't', ' ', 'x', 0};
    model.OnConsoleEvent(ReadConsoleEvent(line, kConsoleFormatText, ZEL_MSG_COMMAND));
    EXPECT_TRUE(model.GetLog().empty());
    EXPECT_EQ(0, model.GetBarPosition());
    EXPECT_EQ(kImportingCaption, model.GetCaption());

    const std::vector<unsigned char> half = ProgressRecordBytes(0.5f);
    model.OnConsoleEvent(ReadConsoleEvent(half.data(), kConsoleFormatChunks, ZEL_MSG_INFO));
    EXPECT_EQ(5000, model.GetBarPosition());
    EXPECT_EQ("Working - 50.00% done", model.GetCaption());
    model.OnConsoleEvent(ReadConsoleEvent(line, kConsoleFormatText, ZEL_MSG_INFO));
    // The log holds this one line, which also shows that the progress record before it added no
    // text.
    EXPECT_EQ(std::vector<std::string>{"get x"}, model.GetLog());
}

// The size is compared with fixed numbers after each press: 74 high collapsed, 314 open, and 74
// again, so repeated presses cannot let the window grow.
TEST(ProgressWindow, MoreTwiceReturnsToTheCollapsedSize)
{
    CProgressDlgModel model;
    EXPECT_FALSE(CProgressDlgModel::AcceptsUserClose());
    EXPECT_EQ(411, model.GetSize().width);
    EXPECT_EQ(74, model.GetSize().height);
    EXPECT_STREQ("More >>", model.GetMoreButtonText());
    model.ToggleMore();
    EXPECT_EQ(314, model.GetSize().height);
    EXPECT_STREQ("<< Less", model.GetMoreButtonText());
    model.ToggleMore();
    EXPECT_EQ(411, model.GetSize().width);
    EXPECT_EQ(74, model.GetSize().height);
    EXPECT_STREQ("More >>", model.GetMoreButtonText());
}

} // namespace
