#include "zelTime.h"

#include <atomic>
#include <ctime>

#include "RuntimeHooks.h"

namespace
{

std::uint64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

// Taken when the library loads, so that elapsed time is small even before zelInit.
std::atomic<std::uint64_t> g_timeBase{MonotonicMilliseconds()};

} // namespace

void zelResetTimeBase()
{
    g_timeBase.store(MonotonicMilliseconds());
}

std::uint64_t zelGetTimeElapsed()
{
    return MonotonicMilliseconds() - g_timeBase.load();
}

std::int64_t zelGetCurrentTime()
{
    return static_cast<std::int64_t>(time(nullptr));
}

CZelString zelFormatTime(std::int64_t seconds)
{
    time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (!localtime_r(&t, &local))
        return CZelString("");
    // ctime's fixed 24-character form holds four-digit years only; asctime_r would overflow
    // its buffer past 9999, so the text is built here and other years count as unconvertible.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const long year = static_cast<long>(local.tm_year) + 1900;
    if (year < 1000 || year > 9999 || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 || local.tm_mon > 11)
        return CZelString("");
    CZelString text;
    text.Format("%.3s %.3s%3d %.2d:%.2d:%.2d %ld\n", kDays[local.tm_wday], kMonths[local.tm_mon], local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, year);
    return text;
}
