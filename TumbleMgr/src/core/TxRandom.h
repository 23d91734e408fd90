// The core's one source of random numbers (particle runs and anything else that wants variety).
// Seedable so that a test or a replay gets the same numbers again; safe to call from any thread.
#pragma once

#include <cstdint>

// Restarts the sequence from the seed.
void TxRandomSeed(std::uint32_t seed);
// The next number of the sequence, 0 .. 0x7FFFFFFF.
std::uint32_t TxRandomNext();
