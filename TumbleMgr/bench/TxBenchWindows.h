// Timing windows shared by the game core's benchmarks: a body is timed kWindows times and
// reported per unit of work as the mean and the worst window (wall time) beside the mean
// processor time. A body may take the window's number (0 to kWindows - 1) or nothing.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <type_traits>

#include "zelBenchReport.h"

namespace txbench
{

constexpr int kWindows = 10;

struct Summary
{
    double mean = 0;    // ns per unit, wall time
    double worst = 0;   // ns per unit in the slowest window
    double cpuMean = 0; // ns per unit, processor time of the whole process
};

inline double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

template <class Body> Summary Windows(double units, Body body)
{
    using Clock = std::chrono::steady_clock;
    Summary summary;
    for (int w = 0; w < kWindows; ++w)
    {
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        if constexpr (std::is_invocable_v<Body&, int>)
            body(w);
        else
            body();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuStart;
        summary.mean += seconds * 1e9 / units / kWindows;
        summary.cpuMean += cpu * 1e9 / units / kWindows;
        summary.worst = std::max(summary.worst, seconds * 1e9 / units);
    }
    return summary;
}

inline void Print(const char* name, const char* unit, const Summary& summary)
{
    zelBenchPrintf("%-16s mean %10.1f ns/%s  worst window %10.1f  (processor %10.1f)\n", name, summary.mean, unit,
                   summary.worst, summary.cpuMean);
}

} // namespace txbench
