// What the pipes and stairs add to the shapes' property helpers: plain float reads and signed
// 32-bit counts.
#pragma once

#include <cstdint>

#include "TxVariant.h"
#include "TxWorldObject.h"

namespace TxTrack
{

// The float property, 0 when missing or not a single float.
float GetPlainFloat(CTxWorldObject* object, const char* name);
// The 32-bit integer property read signed, 0 when missing or of another type.
std::int32_t GetSignedCount(CTxWorldObject* object, const char* name);
// A count: a number is stored as a signed 32-bit integer (its whole part, saturated), at least
// minimum; anything else as minimum.
void ClampSignedCount(const CTxVariant& value, std::int32_t minimum, CTxVariant& adjusted);

} // namespace TxTrack
