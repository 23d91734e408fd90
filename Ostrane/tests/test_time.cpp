// The clocks: elapsed time from zelInit, calendar time and its text form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "zelInit.h"
#include "zelSync.h"
#include "zelTime.h"

TEST(Time, ElapsedCountsFromInitInMilliseconds)
{
    zelSleep(20);
    zelInit();
    const std::uint64_t start = zelGetTimeElapsed();
    EXPECT_LT(start, 20u);
    zelSleep(50);
    const std::uint64_t later = zelGetTimeElapsed();
    EXPECT_GE(later - start, 49u);
    EXPECT_LT(later - start, 2000u);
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
