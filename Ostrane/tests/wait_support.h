// Waiting in the library tests: for a state another thread brings about, checked often and given
// generous time, so that a busy machine only makes a test slower, never red.
#pragma once

#include <chrono>
#include <thread>

// Conditions get this long; a quiet machine meets them in milliseconds.
inline constexpr auto kPatience = std::chrono::seconds(30);

// True as soon as the condition holds; false when it still does not after the patience.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::steady_clock::duration patience = kPatience)
{
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Milliseconds on the steady clock from start until now, rounded up: a library clock read
// between the two can never show more.
inline long long MillisecondsAtMostSince(std::chrono::steady_clock::time_point start)
{
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed + std::chrono::milliseconds(1) -
                                                                 std::chrono::nanoseconds(1))
        .count();
}
