// Locks and events: not re-entrant, releasable by any thread, timed in whole seconds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "wait_support.h"
#include "zelSync.h"

namespace
{

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

TEST(Locks, TakenTwiceBlocksUntilAnotherThreadReleases)
{
    ZELMUTEX lock = zelCreateMutex();
    ASSERT_NE(lock, nullptr);
    zelLockMutex(&lock);

    std::atomic<bool> started{false};
    std::atomic<bool> secondTake{false};
    std::thread taker([&] {
        started = true;
        // Same lock again: waits, because a lock has no owner and is not re-entrant.
        zelLockMutex(&lock);
        secondTake = true;
    });
    // However long the taker has had, it cannot be through while the lock is held.
    EXPECT_TRUE(Eventually([&] { return started.load(); }));
    zelSleep(100);
    EXPECT_FALSE(secondTake.load());

    zelUnlockMutex(&lock); // released by a thread other than the one that will take it
    taker.join();
    EXPECT_TRUE(secondTake.load());

    // The taker never released it: it is still taken.
    EXPECT_EQ(zelLockMutexWait(&lock, 0), -1);
    zelUnlockMutex(&lock);
    zelDestroyMutex(&lock);
    EXPECT_EQ(lock, nullptr);
}

TEST(Locks, TimedWaitWithZeroSecondsAnswersAtOnce)
{
    ZELMUTEX lock = zelCreateMutex();
    const auto start = Clock::now();
    EXPECT_EQ(zelLockMutexWait(&lock, 0), 0); // free: taken
    // Now taken: each try gives up at once. Ten waits of even one second each would pass the
    // bound, which a busy machine's delays never reach.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(zelLockMutexWait(&lock, 0), -1);
    EXPECT_LT(MillisecondsSince(start), 9000);
    zelDestroyMutex(&lock);
}

TEST(Locks, TimedWaitCountsWholeSeconds)
{
    ZELMUTEX lock = zelCreateMutex();
    zelLockMutex(&lock);
    const auto start = Clock::now();
    EXPECT_EQ(zelLockMutexWait(&lock, 1), -1);
    const long long waited = MillisecondsSince(start);
    EXPECT_GE(waited, 950);   // one second, not one millisecond
    EXPECT_LT(waited, 30000); // nor a thousand seconds
    zelDestroyMutex(&lock);
}

TEST(Locks, TimedWaitTakesALockReleasedMeanwhile)
{
    ZELMUTEX lock = zelCreateMutex();
    zelLockMutex(&lock);
    std::thread releaser([&] {
        zelSleep(100); // most likely after the wait below has begun; right either way
        zelUnlockMutex(&lock);
    });
    EXPECT_EQ(zelLockMutexWait(&lock, 30), 0);
    releaser.join();
    zelDestroyMutex(&lock);
}

TEST(Locks, ReleasingAFreeLockLeavesOneSignal)
{
    ZELMUTEX lock = zelCreateMutex();
    zelUnlockMutex(&lock);
    zelUnlockMutex(&lock);
    EXPECT_EQ(zelLockMutexWait(&lock, 0), 0);
    EXPECT_EQ(zelLockMutexWait(&lock, 0), -1); // saturates at one signal
    zelDestroyMutex(&lock);
}

TEST(Locks, NullAddressOrHandleDoesNothing)
{
    ZELMUTEX none = nullptr;
    zelLockMutex(nullptr);
    zelLockMutex(&none);
    EXPECT_EQ(zelLockMutexWait(nullptr, 5), 0);
    EXPECT_EQ(zelLockMutexWait(&none, 5), 0);
    zelUnlockMutex(&none);
    zelDestroyMutex(&none);
    zelDestroyMutex(nullptr);

    ZELEVENT noEvent = nullptr;
    zelSetEvent(&noEvent);
    EXPECT_EQ(zelWaitEvent(&noEvent, 5), 0);
    EXPECT_EQ(zelWaitEvent(nullptr, 5), 0);
    zelDestroyEvent(&noEvent);
}

TEST(Locks, GuardExcludesOtherThreads)
{
    ZELMUTEX lock = zelCreateMutex();
    long counter = 0; // guarded by the lock only
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
    {
        workers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                CZELMutexLock guard(&lock);
                ++counter;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_EQ(zelLockMutexWait(&lock, 0), 0); // every guard released it
    zelDestroyMutex(&lock);
}

TEST(Locks, GuardMadeWithoutTakingTakesOnLock)
{
    ZELMUTEX lock = zelCreateMutex();
    {
        CZELMutexLock guard(&lock, false);
        EXPECT_EQ(zelLockMutexWait(&lock, 0), 0); // the guard has not taken it
        zelUnlockMutex(&lock);
        guard.Lock();
        EXPECT_EQ(zelLockMutexWait(&lock, 0), -1);
    }
    EXPECT_EQ(zelLockMutexWait(&lock, 0), 0);
    zelDestroyMutex(&lock);
}

TEST(Events, StartNotSetAndStaySetOnceSet)
{
    ZELEVENT event = zelCreateEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(zelWaitEvent(&event, 0), -1);
    zelSetEvent(&event);
    // Manual reset: every later wait returns at once.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zelWaitEvent(&event, 0), 0);
    zelDestroyEvent(&event);
    EXPECT_EQ(event, nullptr);
}

TEST(Events, SettingFreesEveryWaiter)
{
    ZELEVENT event = zelCreateEvent();
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int t = 0; t < 3; ++t)
    {
        waiters.emplace_back([&] {
            if (zelWaitEvent(&event, 30) == 0)
                ++woken;
        });
    }
    zelSleep(50); // lets the waiters reach the wait; they pass whether or not they did
    zelSetEvent(&event);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
    zelDestroyEvent(&event);
}

TEST(Events, WaitTimesOutInSeconds)
{
    ZELEVENT event = zelCreateEvent();
    const auto start = Clock::now();
    EXPECT_EQ(zelWaitEvent(&event, 1), -1);
    EXPECT_GE(MillisecondsSince(start), 950);
    zelDestroyEvent(&event);
}

TEST(Sleep, CountsMilliseconds)
{
    const auto start = Clock::now();
    zelSleep(30);
    const long long slept = MillisecondsSince(start);
    EXPECT_GE(slept, 29);
    EXPECT_LT(slept, 10000); // thirty seconds if it counted seconds
}
