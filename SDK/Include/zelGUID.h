// 16-byte identifiers in the layout of a Windows GUID: a 32-bit number, two 16-bit numbers and
// eight bytes. The zero GUID is the invalid one. The text form is used in messages only.
#pragma once

#include <cstdint>

#include "zelString.h"
#include "zelTypes.h"

struct zelGUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(zelGUID) == 16, "zelGUID is stored as 16 bytes");

// Fills the GUID with a new random (version 4) identifier and returns 1; on failure zeroes it
// and returns 0; 0 for null.
ZEL_API int zelGenerateGUID(zelGUID* guid);
// Sets all 16 bytes to 0; nothing for null.
ZEL_API void zelZeroGUID(zelGUID* guid);
// 1 when the GUID is not the zero GUID; 0 for the zero GUID and for null.
ZEL_API int zelIsValidGUID(const zelGUID* guid);
// "{01234567-89ab-cdef-0123-456789abcdef}" in lower-case hexadecimal (38 characters); the empty
// string for null.
ZEL_API CZelString zelFormatGUID(const zelGUID* guid);

// Byte-wise order over the 16 stored bytes, for sorted containers.
ZEL_API int zelCompareGUID(const zelGUID& a, const zelGUID& b);
inline bool operator==(const zelGUID& a, const zelGUID& b)
{
    return zelCompareGUID(a, b) == 0;
}
inline bool operator!=(const zelGUID& a, const zelGUID& b)
{
    return zelCompareGUID(a, b) != 0;
}
inline bool operator<(const zelGUID& a, const zelGUID& b)
{
    return zelCompareGUID(a, b) < 0;
}
