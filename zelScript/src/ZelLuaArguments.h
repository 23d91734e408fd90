// Conversions of script numbers for the bound methods.
#pragma once

#include <cmath>
#include <cstdint>

#include "zelTypes.h"

// A script number as an id: truncated toward zero; NaN and values outside the 64-bit range give
// 0 instead of an undefined conversion, and the result keeps the low 32 bits.
inline ZELDWORD ZelLuaTruncateId(double value)
{
    if (!(std::fabs(value) < 9.2e18))
        return 0;
    return ZELDWORD(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

// A script number as a float; values beyond the float range become infinities, not undefined.
inline float ZelLuaToFloat(double value)
{
    return static_cast<float>(value);
}
