// What a console line costs the thread that logs it once the editor's callback queues it for the
// interface thread, against the copy alone in the same run: a worker logs 200,000 lines of 60
// characters while the interface thread drains the queue about every millisecond. Prints the mean
// cost per line and the worst window of 1,000 lines of each, and their ratio.
// Run it from the optimised build without sanitizers:
//   build/release/bench/editor_bench_console_queue [lines]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CEditorConsoleQueue.h"
#include "zelBenchReport.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kDefaultLines = 200000;
constexpr int kWindow = 1000;
constexpr std::size_t kLineLength = 60;

struct Timing
{
    double meanNs = 0.0;
    double worstWindowNs = 0.0; // per line, in the slowest window
};

template <class Log>
Timing TimeLines(int lines, Log&& log)
{
    std::vector<double> windows;
    const auto start = Clock::now();
    auto windowStart = start;
    for (int i = 1; i <= lines; ++i)
    {
        log(i);
        if (i % kWindow == 0)
        {
            const auto now = Clock::now();
            windows.push_back(std::chrono::duration<double, std::nano>(now - windowStart).count() / kWindow);
            windowStart = now;
        }
    }
    Timing t;
    t.meanNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / lines;
    t.worstWindowNs = windows.empty() ? 0.0 : *std::max_element(windows.begin(), windows.end());
    return t;
}
} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::max(kWindow, std::atoi(argv[1])) : kDefaultLines;
    const std::u16string text(kLineLength, u'x');

    // Baseline: the copy the callback makes, kept in the logging thread's own list.
    std::vector<std::string> kept;
    kept.reserve(static_cast<std::size_t>(lines));
    const Timing copy = TimeLines(lines, [&](int) { kept.push_back(editor::Utf16ToUtf8(text.c_str())); });

    editor::CEditorConsoleQueue queue;
    queue.SetFrameOpen(true);
    std::atomic<bool> done{false};
    std::size_t drained = 0;
    std::thread interface([&] {
        while (!done.load())
        {
            drained += queue.Drain().size();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        drained += queue.Drain().size();
    });
    const Timing queued = TimeLines(
        lines, [&](int) { queue.Post(editor::EConsoleSource::Core, nullptr, text.c_str(), TX_MSGFMT_TEXT, 1, 2); });
    done = true;
    interface.join();

    zelBenchPrintf("copy only: %.1f ns per line (worst window %.1f ns)\n", copy.meanNs, copy.worstWindowNs);
    zelBenchPrintf("queued for the interface thread: %.1f ns per line (worst window %.1f ns)\n", queued.meanNs,
                   queued.worstWindowNs);
    zelBenchPrintf("queued against copy: %.2f x\n", queued.meanNs / std::max(copy.meanNs, 1e-9));
    return drained == static_cast<std::size_t>(lines) ? 0 : 1;
}
