// The pipes' and stairs' property helpers.
#include "TxTrackSupport.h"

#include <cmath>

#include "../shapes/TxShapeSupport.h"

namespace TxTrack
{

float GetPlainFloat(CTxWorldObject* object, const char* name)
{
    const CTxVariant* value = object->GetProperty(name);
    // A float variant with a nonzero length is not a single value, so it reads as 0 just like a
    // missing property.
    if (value == nullptr || value->GetType() != TXVAR_FLOAT || value->GetLength() != 0)
        return 0.0f;
    return value->GetRecord().value.fltVal;
}

std::int32_t GetSignedCount(CTxWorldObject* object, const char* name)
{
    const CTxVariant* value = object->GetProperty(name);
    if (value == nullptr || value->GetType() != TXVAR_LONG)
        return 0;
    return static_cast<std::int32_t>(value->GetRecord().value.lVal);
}

void ClampSignedCount(const CTxVariant& value, std::int32_t minimum, CTxVariant& adjusted)
{
    double number = 0.0;
    std::int32_t count = minimum;
    // The cast to signed 32 bits comes first, so a stored 0xFFFFFFFF counts as -1 and ends up at
    // minimum.
    if (value.GetType() == TXVAR_LONG)
        number = static_cast<std::int32_t>(value.GetRecord().value.lVal);
    else if (!TxShape::ReadNumber(value, number))
        number = std::nan("");
    // Saturation has to come before the cast, since converting an out-of-range double to an
    // integer is undefined. With minimum 1, 2.9 stores 2, while 0.5 and NaN both store 1.
    if (!std::isnan(number))
    {
        if (number >= 2147483647.0)
            count = 2147483647;
        else if (number >= double(minimum))
            count = static_cast<std::int32_t>(number);
    }
    adjusted = static_cast<long>(count);
}

} // namespace TxTrack
