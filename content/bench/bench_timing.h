// Timing shared by the content benchmarks: a body run a number of times, reported as the mean
// and the slowest run, in seconds.
#pragma once

#include <algorithm>
#include <chrono>

namespace txbench
{

struct Figure
{
    double mean = 0, worst = 0;
};

template <typename F>
Figure Time(int runs, F&& body)
{
    using Clock = std::chrono::steady_clock;
    Figure f;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        body();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        f.mean += s / runs;
        f.worst = std::max(f.worst, s);
    }
    return f;
}

} // namespace txbench
