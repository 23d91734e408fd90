// Library start and teardown, the allocation pair for blocks that cross the library's
// interface, the per-thread last error, CRC-32, file helpers over UTF-16 paths and date parsing.
// None of these functions throws.
#pragma once

#include <cstdio>

#include "vrtTypes.h"

// Opaque handle of a file search started by vrtFindFirstFile.
struct VRTFindObject;
typedef VRTFindObject* VRTFINDHANDLE;

// Room a file-search name buffer must have, in code units (260 and the NUL).
constexpr int VRT_FIND_NAME_CAPACITY = 261;

extern "C" {

// Brings the library up; call once before anything else. Returns non-zero.
VRT_API int vrtInit();
// Tears the library down; afterwards only vrtInit may be called again.
VRT_API void vrtDestroy();
// Makes vrtDestroy start the configured update program; returns the flag.
VRT_API bool vrtSetCheckForUpdatesOnDestroy(bool check);

// A block from the C heap; null and last error 4 when memory runs out.
VRT_API void* vrtAllocate(size_t size);
// Frees a block from vrtAllocate; a null block sets last error 2.
VRT_API void vrtFree(void* block);

// The calling thread's last error (0 when none was set since the library came up).
VRT_API int vrtGetLastError();
VRT_API void vrtSetLastError(int code);
VRT_API void vrtResetLastError();

// CRC-32 steps (reflected polynomial 0xEDB88320) with no initial or final inversion:
// callers pass the running value and use the result as it is.
VRT_API uint32_t vrtGetByteChecksum(uint8_t byte, uint32_t crc);
VRT_API uint32_t vrtGetBlockChecksum(const void* bytes, uint32_t count, uint32_t crc);
// The same over a whole file; 0 when the file cannot be opened.
VRT_API uint32_t vrtGetFileChecksum(const char16_t* path, uint32_t crc);

// Searches for the names matching a UTF-16 pattern ("folder/*.txt"); wildcards * and ? in
// the last component only. The name (at most 260 code units and a NUL) goes into a buffer of
// VRT_FIND_NAME_CAPACITY units. Null when nothing matches or the buffer is null.
VRT_API VRTFINDHANDLE vrtFindFirstFile(const char16_t* pattern, char16_t* name);
// The next match into the buffer; null when none is left (the handle stays to be closed).
VRT_API VRTFINDHANDLE vrtFindNextFile(VRTFINDHANDLE handle, char16_t* name);
// Ends a search; null does nothing.
VRT_API void vrtFindClose(VRTFINDHANDLE handle);
// True when the path (or pattern) names at least one entry.
VRT_API bool vrtFileExists(const char16_t* path);
// The file's size; 0 when it cannot be opened or sized (or does not fit 32 bits).
VRT_API uint32_t vrtGetFileSize32(const char16_t* path);

// Parses "year-month-day hour:minute:second" as local time; 0 when the text does not parse.
VRT_API int64_t vrtParseDateTime(const char16_t* text);

} // extern "C"

// Opens a file from a UTF-16 path and mode (both Latin-1 8-bit on the way to the C library);
// backslashes in the path count as folder separators. Null on failure.
VRT_API FILE* vrtOpenFile(const char16_t* path, const char16_t* mode);
