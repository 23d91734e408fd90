// Repeated timing of one operation: mean and worst run, for the benchmarks' report lines.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

struct Timing
{
    double mean = 0.0;  // seconds
    double worst = 0.0; // seconds, the slowest run
};

template <class F>
Timing TimeRuns(int runs, F&& operation)
{
    operation(); // warm-up: first-touch allocations and caches
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        operation();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    Timing t;
    for (double s : times)
        t.mean += s;
    t.mean /= double(times.size());
    t.worst = *std::max_element(times.begin(), times.end());
    return t;
}
