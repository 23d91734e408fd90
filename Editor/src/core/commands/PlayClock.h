// The clock of in-editor play: milliseconds since its start, read by the play thread only. The
// program's clock is CLOCK_MONOTONIC; tests hand in a clock they move by hand, so they step play
// without a window or real time passing.
#pragma once

#include <atomic>
#include <cstdint>

namespace editor
{

// The play thread always advances in whole steps of this many milliseconds of its clock.
constexpr std::uint32_t kPlayClockStepMs = 20;
// One simulation step never covers more than this, however long the interface took to redraw.
constexpr std::uint32_t kPlayMaxStepMs = 200;

class IPlayClock
{
public:
    virtual ~IPlayClock() = default;
    // Remembers now as the clock's start.
    virtual void Start() = 0;
    // Whole milliseconds since the start.
    virtual std::uint64_t ElapsedMs() = 0;
};

// The program's clock: CLOCK_MONOTONIC.
class CMonotonicPlayClock : public IPlayClock
{
public:
    void Start() override;
    std::uint64_t ElapsedMs() override;

private:
    std::uint64_t m_nStartNs = 0;
};

// A clock that moves only when told; any thread may read or move it.
class CManualPlayClock : public IPlayClock
{
public:
    void Start() override { m_nStart.store(m_nNow.load()); }
    std::uint64_t ElapsedMs() override { return m_nNow.load() - m_nStart.load(); }
    void Advance(std::uint64_t ms) { m_nNow.fetch_add(ms); }

private:
    std::atomic<std::uint64_t> m_nNow{0};
    std::atomic<std::uint64_t> m_nStart{0};
};

// The clock's milliseconds truncated to a multiple of step (step 0 leaves them).
std::uint64_t GetPlayClockMs(IPlayClock& clock, std::uint32_t step);

// One step's frame time in milliseconds: now less the pause measured in this pass less the last
// step's time, never below 0 and never above kPlayMaxStepMs.
std::uint32_t PlayStepMs(std::uint64_t now, std::uint64_t pausedMs, std::uint64_t lastStep);

} // namespace editor
