/*
 * Measures play time in whole milliseconds since a start and turns clock readings into bounded
 * frame times.
 */
#include "PlayClock.h"

#include <time.h>

namespace editor
{
namespace
{
constexpr std::uint64_t kNsPerMs = 1000000;
constexpr std::uint64_t kNsPerSecond = 1000000000;

std::uint64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * kNsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}
} // namespace

void CMonotonicPlayClock::Start()
{
    m_nStartNs = MonotonicNs();
}

std::uint64_t CMonotonicPlayClock::ElapsedMs()
{
    // Subtracts before dividing, so rounding happens once: 1999999 ns gives 1 ms.
    return (MonotonicNs() - m_nStartNs) / kNsPerMs;
}

std::uint64_t GetPlayClockMs(IPlayClock& clock, std::uint32_t step)
{
    const std::uint64_t ms = clock.ElapsedMs();
    // Step 0 must not reach the modulo; 59 with step 20 gives 40.
    return step == 0 ? ms : ms - ms % step;
}

std::uint32_t PlayStepMs(std::uint64_t now, std::uint64_t pausedMs, std::uint64_t lastStep)
{
    const std::uint64_t spent = pausedMs + lastStep;
    // Keeps the unsigned subtraction below from wrapping.
    if (now <= spent)
        return 0;
    const std::uint64_t elapsed = now - spent;
    // Clamped before narrowing: 1000 - (300 + 100) = 600 gives 200.
    return elapsed > kPlayMaxStepMs ? kPlayMaxStepMs : static_cast<std::uint32_t>(elapsed);
}

} // namespace editor
