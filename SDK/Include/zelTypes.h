// Basic types shared by the base library and every engine interface.
#pragma once

#include <cstddef>
#include <cstdint>

// Every symbol of the base library is exported with default visibility; the macro marks the
// public surface and keeps the door open for hidden-by-default builds.
#define ZEL_API __attribute__((visibility("default")))

// Plain C exports looked up by name with dlsym.
#define ZEL_EXPORT_C extern "C" __attribute__((visibility("default")))

typedef std::uint32_t ZELDWORD; // 32-bit unsigned of stored records
typedef std::uint16_t ZELWORD;  // 16-bit unsigned of stored records
typedef std::int32_t ZELLONG;   // 32-bit signed of stored records
typedef char16_t zelwchar;      // one 16-bit text unit, whatever wchar_t is
