// Clocks of the base library.
#pragma once

#include <cstdint>

#include "zelString.h"
#include "zelTypes.h"

// Milliseconds since zelInit (since the library was loaded, before the first zelInit), from the
// 64-bit monotonic clock: it neither wraps nor follows changes of the wall clock.
ZEL_API std::uint64_t zelGetTimeElapsed();
// Seconds since 1 January 1970 UTC.
ZEL_API std::int64_t zelGetCurrentTime();
// The C library's ctime text of the time in local time (24 characters) and a line feed; the
// empty string when the time cannot be converted.
ZEL_API CZelString zelFormatTime(std::int64_t seconds);
