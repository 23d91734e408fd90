// Zero-terminated 16-bit text functions.
//
// 16-bit text has the same width and behaviour on every platform whatever the platform's wide
// character is. Conversion to and from 8-bit text is a fixed Latin-1 mapping: byte n <-> unit n,
// and a unit above 255 has no 8-bit form. The process locale never takes part.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "zelTypes.h"

// Result of the conversions when a unit has no 8-bit form.
constexpr std::size_t ZEL_TEXT16_ERROR = static_cast<std::size_t>(-1);

// Units before the terminator.
ZEL_API std::size_t gwcslen16(const zelwchar* s);
// Copies src with its terminator; returns the units copied, terminator not counted.
ZEL_API std::size_t gwcscpy16(zelwchar* dst, const zelwchar* src);
// Copies at most n units, stopping before src's terminator; writes NO terminator.
ZEL_API std::size_t gwcsncpy16(zelwchar* dst, const zelwchar* src, std::size_t n);
// Appends src with its terminator; returns dst.
ZEL_API zelwchar* gwcscat16(zelwchar* dst, const zelwchar* src);
// Appends at most n units of src WITHOUT a terminator; returns dst.
ZEL_API zelwchar* gwcsncat16(zelwchar* dst, const zelwchar* src, std::size_t n);
// -1, 0 or 1 by unsigned code unit, a proper prefix first.
ZEL_API int gwcscmp16(const zelwchar* a, const zelwchar* b);
// The same over at most n units; 0 when n is 0.
ZEL_API int gwcsncmp16(const zelwchar* a, const zelwchar* b, std::size_t n);
// First position of sub in s, or null; an empty sub is found at the start.
ZEL_API const zelwchar* gwcsstr16(const zelwchar* s, const zelwchar* sub);
ZEL_API zelwchar* gwcsstr16(zelwchar* s, const zelwchar* sub);
// Upper-cases 'a'..'z' in place; returns s, or null at a unit above 255 (units before it are
// already changed).
ZEL_API zelwchar* gwcsupr16(zelwchar* s);
// Converts at most n units to one byte each, stopping at the terminator, and writes a NUL when it
// stopped before n. Returns the count, or ZEL_TEXT16_ERROR at a unit above 255 (the bytes before
// it are written). A null dst only counts.
ZEL_API std::size_t gwcstombs16(char* dst, const zelwchar* src, std::size_t n);
// Converts at most n bytes to one unit each, stopping at the NUL, and writes a terminator when it
// stopped before n. Returns the count (every byte has a 16-bit form). A null dst only counts.
ZEL_API std::size_t gmbstowcs16(zelwchar* dst, const char* src, std::size_t n);

// A small printf-like formatter. A directive is "%" followed by an optional "0" flag (fill with
// zeros after the sign up to the width), an optional decimal width (ignored without the flag), an
// optional "." (no effect; a precision is not supported), an optional size ("h" 16-bit, "l" or
// "I32" 32-bit, "I64" 64-bit) and the conversion: "s" (an 8-bit text, no size allowed; null prints
// nothing) or "d"/"i" (a signed integer, 32-bit when no size is given: pass int32_t for "l",
// int64_t for "I64").
//
// Returns the units produced, terminator not counted. A null dst only counts (capacity is then
// ignored). Any other directive, "%%" included, fails with 0 and leaves dst an empty text
// (when capacity is at least 1).
//
// The output never goes past dst[capacity - 1]: when the text and its terminator do not fit, the
// text is cut, a terminator is written at dst[capacity - 1] and the result is -1. Capacity 0
// writes nothing and gives -1 (not even the terminator fits). Callers that need the whole text
// count first with a null dst, then format into count + 1 units.
ZEL_API int gvswprintf16(zelwchar* dst, std::size_t capacity, const zelwchar* format, va_list args);
ZEL_API int gswprintf16(zelwchar* dst, std::size_t capacity, const zelwchar* format, ...);
