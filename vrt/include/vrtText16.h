// 16-bit text functions used throughout the library in place of the platform's wide-character
// functions (wchar_t is 32-bit here; the library's text is UTF-16 code units). The 8-bit form
// of a unit is the fixed Latin-1 mapping: units up to 0xFF map to the byte of the same value,
// others have no 8-bit form.
#pragma once

#include <cstdarg>

#include "vrtTypes.h"

extern "C" {

VRT_API int wcslen16(const char16_t* text);
// Copies the text with its NUL; returns the units copied (NUL excluded).
VRT_API int wcscpy16(char16_t* destination, const char16_t* text);
// Copies at most n units, stopping at the NUL; writes no NUL. Returns the units copied.
VRT_API int wcsncpy16(char16_t* destination, const char16_t* text, int n);
VRT_API char16_t* wcscat16(char16_t* destination, const char16_t* text);
// Appends at most n units and writes no NUL (callers start from a zeroed buffer).
VRT_API char16_t* wcsncat16(char16_t* destination, const char16_t* text, int n);
// -1, 0 or 1 comparing units as unsigned numbers; a prefix is the smaller.
VRT_API int wcscmp16(const char16_t* a, const char16_t* b);
VRT_API int wcsncmp16(const char16_t* a, const char16_t* b, int n);
// First occurrence of part, or null; an empty part occurs at the start.
VRT_API const char16_t* wcsstr16(const char16_t* text, const char16_t* part);
// Upper-cases a to z in place; stops and gives null at a unit without an 8-bit form.
VRT_API char16_t* wcsupr16(char16_t* text);
// At most n units to bytes, stopping at the NUL; writes a NUL when it stopped before n.
// The count, or -1 at a unit without an 8-bit form.
VRT_API int wcstombs16(char* destination, const char16_t* text, int n);
// At most n bytes to units, stopping at the NUL; writes a NUL when it stopped before n.
VRT_API int mbstowcs16(char16_t* destination, const char* bytes, int n);

// The library's 16-bit formatter. Conversions: "%" [0] [width] [.] [h | l | I32 | I64] (d | i | s);
// "s" takes 8-bit text. Writes at most size units including the NUL (nothing when the
// destination is null or size is 0) and returns the units the whole result has, so a result
// of size or more means the output was cut. An unknown conversion gives 0.
VRT_API int swprintf16(char16_t* destination, size_t size, const char16_t* format, ...);
VRT_API int vswprintf16(char16_t* destination, size_t size, const char16_t* format, va_list args);

} // extern "C"
