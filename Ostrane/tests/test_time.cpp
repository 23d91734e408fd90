// The clocks: elapsed time from zelInit, calendar time and its text form.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "wait_support.h"
#include "zelInit.h"
#include "zelSync.h"
#include "zelTime.h"

TEST(Time, ElapsedCountsFromInitInMilliseconds)
{
    zelSleep(20);
    // The steady clock brackets each reading: the library's elapsed time can show no more than
    // passed between the brackets, however long a busy machine keeps the test waiting.
    const auto beforeInit = std::chrono::steady_clock::now();
    zelInit();
    const std::uint64_t start = zelGetTimeElapsed();
    EXPECT_LE(start, static_cast<std::uint64_t>(MillisecondsAtMostSince(beforeInit))); // not from load time
    zelSleep(50);
    const std::uint64_t later = zelGetTimeElapsed();
    EXPECT_GE(later - start, 49u);
    EXPECT_LE(later - start, static_cast<std::uint64_t>(MillisecondsAtMostSince(beforeInit)));
    zelDestroy();
}

TEST(Time, CurrentTimeIsCalendarSeconds)
{
    const std::int64_t now = zelGetCurrentTime();
    EXPECT_LE(std::llabs(now - static_cast<std::int64_t>(time(nullptr))), 1);
}

TEST(Time, FormatGivesCtimeTextInLocalTime)
{
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_STREQ(zelFormatTime(0).GetString(), "Thu Jan  1 00:00:00 1970\n");
    EXPECT_EQ(zelFormatTime(0).GetLength(), 25);
    EXPECT_STREQ(zelFormatTime(1000000000).GetString(), "Sun Sep  9 01:46:40 2001\n");
    // Past the four-digit years the fixed form has no room: no text.
    EXPECT_STREQ(zelFormatTime(400000000000LL).GetString(), "");
}
