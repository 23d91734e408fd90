/*
 * Draws numbers from one shared engine under one lock, both created on first use; until
 * TxRandomSeed is called, the sequence is that of seed 1.
 */
#include "TxRandom.h"

#include <mutex>
#include <random>

namespace
{

std::mutex& RandomLock()
{
    static std::mutex lock;
    return lock;
}

std::minstd_rand& RandomEngine()
{
    static std::minstd_rand engine(1u);
    return engine;
}

} // namespace

void TxRandomSeed(std::uint32_t seed)
{
    const std::lock_guard<std::mutex> hold(RandomLock());
    RandomEngine().seed(seed == 0 ? 1u : seed);
}

std::uint32_t TxRandomNext()
{
    const std::lock_guard<std::mutex> hold(RandomLock());
    return static_cast<std::uint32_t>(RandomEngine()()) & 0x7FFFFFFFu;
}
