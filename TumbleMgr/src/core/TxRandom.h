// The core's one seedable random source. Every random choice of the game core (the parrots'
// idle choices, pitches and thought clouds, scripts' random numbers where they ask the core)
// draws from it, so a test can fix the sequence with Seed. Used from the thread that steps the
// level; the state is shared process-wide.
#pragma once

#include <cstdint>

#include "TxTypes.h"

namespace TxRandom
{
// Starts the sequence again from the seed (0 is as good a seed as any other).
TX_API void Seed(std::uint32_t seed);
// The next number of the sequence, uniform over the 32-bit range.
TX_API std::uint32_t Next();
// The next number as a float in [0, 1).
TX_API float Unit();
} // namespace TxRandom
