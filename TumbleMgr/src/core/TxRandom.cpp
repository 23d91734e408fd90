// The core's random source: a 64-bit state stepped by splitmix64, whose high word is the result.
#include "TxRandom.h"

#include <atomic>

namespace
{

std::atomic<std::uint64_t> gState{0x853C49E6748FEA9Bull};

std::uint64_t Mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

namespace TxRandom
{

void Seed(std::uint32_t seed)
{
    gState.store(Mix(static_cast<std::uint64_t>(seed) + 0x9E3779B97F4A7C15ull), std::memory_order_relaxed);
}

std::uint32_t Next()
{
    const std::uint64_t state =
        gState.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint32_t>(Mix(state) >> 32);
}

float Unit()
{
    // 24 bits: every value is exact as a float and below 1.
    return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
}

} // namespace TxRandom
