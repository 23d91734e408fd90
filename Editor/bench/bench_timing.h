// Timing helpers shared by the editor's benchmarks: one timed piece of work, and the mean and worst
// of a series of rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace editor_bench
{
struct Timing
{
    std::vector<double> ms;
    double Mean() const
    {
        double sum = 0;
        for (double v : ms)
            sum += v;
        return ms.empty() ? 0 : sum / static_cast<double>(ms.size());
    }
    double Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    // The mean of the slowest run of `rounds` consecutive rounds (of all of them when there are fewer).
    double WorstWindow(std::size_t rounds) const
    {
        if (ms.empty() || rounds == 0)
            return 0;
        const std::size_t width = std::min(rounds, ms.size());
        double sum = 0;
        for (std::size_t i = 0; i < width; ++i)
            sum += ms[i];
        double worst = sum;
        for (std::size_t i = width; i < ms.size(); ++i)
        {
            sum += ms[i] - ms[i - width];
            worst = std::max(worst, sum);
        }
        return worst / static_cast<double>(width);
    }
};

// Milliseconds the work took.
inline double TimeMs(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace editor_bench
