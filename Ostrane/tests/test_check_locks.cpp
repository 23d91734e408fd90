// Broken caller rules stop a test run where they are broken: the check macros, and the lock order
// of ranked mutexes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "zelCheck.h"
#include "zelConsole.h"
#include "zelString.h"
#include "zelThread.h"

#if ZEL_CHECKS
namespace
{

// Repeats what a console hears on standard error, where the death test reads it. The console
// holds its lock during the call, so the text comes from the call's own data.
int EchoToStderr(CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type, EZelConMsgPriority,
                 void*)
{
    if (format != ZEL_MSGFMT_TEXT || type != ZEL_MSG_ERROR)
        return 0;
    std::string text;
    for (const zelwchar* c = static_cast<const zelwchar*>(data); *c != 0; ++c)
        text += *c < 0x80 ? char(*c) : '?';
    std::fprintf(stderr, "console heard: %s\n", text.c_str());
    return 1;
}

int ReturnsFailure(const int* value)
{
    ZEL_CHECK_RET(value != nullptr, -1, "pass a value, not null");
    return *value;
}

TEST(CheckDeathTest, ABrokenRuleReachesStandardErrorAndEveryConsoleThenAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int value = 7;
    EXPECT_EQ(ReturnsFailure(&value), 7);
    ZEL_CHECK(value == 7, "never reported");
    EXPECT_DEATH(
        {
            CZelConsole console("checks", EchoToStderr);
            ReturnsFailure(nullptr);
        },
        "check failed: pass a value, not null \\(.*test_check_locks.cpp:[0-9]+\\)\n"
        "console heard: check failed: pass a value, not null");
}

struct RankedPair
{
    CZELRankedMutex low{1, "low"};
    CZELRankedMutex high{2, "high"};
};

TEST(RankedMutexDeathTest, RisingOrderIsTakenAndReversedOrderStopsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RankedPair locks;
    {
        std::lock_guard<CZELRankedMutex> first(locks.low);
        std::lock_guard<CZELRankedMutex> second(locks.high);
    }
    // Out-of-order release, then the pair again: the record follows what is held.
    locks.low.lock();
    locks.high.lock();
    locks.low.unlock();
    locks.high.unlock();
    // A wait gives the lock back and takes it again under the same rule.
    std::condition_variable_any wake;
    {
        std::unique_lock<CZELRankedMutex> first(locks.low);
        std::unique_lock<CZELRankedMutex> second(locks.high);
        wake.wait_for(second, std::chrono::milliseconds(1));
    }
    EXPECT_DEATH(
        {
            std::lock_guard<CZELRankedMutex> first(locks.high);
            std::lock_guard<CZELRankedMutex> second(locks.low);
        },
        "lock order: \"low\" \\(rank 1\\) taken while \"high\" \\(rank 2\\) is held");
    // The same rank twice is a reversal too (it would wait for itself or for a peer).
    CZELRankedMutex twin{2, "twin"};
    EXPECT_DEATH(
        {
            std::lock_guard<CZELRankedMutex> first(locks.high);
            std::lock_guard<CZELRankedMutex> second(twin);
        },
        "lock order: \"twin\" \\(rank 2\\) taken while \"high\" \\(rank 2\\)");
}

} // namespace
#endif
