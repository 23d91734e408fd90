// CRC-32 checksums of the reflected polynomial 0xEDB88320.
//
// There is no initial or final inversion: the caller picks the starting value and carries the
// running value from call to call, so a checksum can be built over pieces (a file, then a few
// words) exactly as over one block. Starting from 0xFFFFFFFF and inverting the final value gives
// the usual CRC-32 of zip and PNG.
#pragma once

#include "zelTypes.h"

// Continues the running value over length bytes. Returns 0 and leaves the value alone when the
// bytes are null; 1 otherwise.
ZEL_API int zelCalcBlockChecksum32(const void* bytes, ZELDWORD length, ZELDWORD& running);

// Continues the running value over the 4 bytes of value, lowest byte first. Returns 1.
ZEL_API int zelCalcDWordChecksum32(ZELDWORD value, ZELDWORD& running);

// Continues the running value over the whole file, read in 64 KiB blocks. Returns 1 only when the
// file opened and every byte of it was fed; 0 otherwise (the value then holds what was fed).
ZEL_API int zelCalcFileChecksum32(const char* fileName, ZELDWORD& running);

// The 256-entry table, for callers that fold bytes in themselves.
ZEL_API const ZELDWORD* zelGetChecksumTable32();
