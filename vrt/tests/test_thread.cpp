// Threads with the message hand-off, and the locks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "vrt.h"

namespace
{

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits for a state another thread brings about: checked often, given generous time.
template <typename Condition>
bool Eventually(Condition condition)
{
    const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (Clock::now() > until)
            return condition();
        vrtSleep(2);
    }
    return true;
}

// A thread that records each message, then lingers before asking for the next, so the
// owner can tell whether its send returned too early.
struct Recorder
{
    std::vector<int32_t> received;
    std::atomic<int> askedAgain{0};
    std::atomic<int> handled{0};
    uint32_t exitCode = 7;

    static uint32_t Run(void* data)
    {
        Recorder* self = static_cast<Recorder*>(data);
        for (;;)
        {
            int32_t id = 0;
            void* payload = nullptr;
            self->askedAgain.fetch_add(1);
            int result = self->thread->GetMessage(&id, &payload, 30);
            if (result == -2)
                return self->exitCode;
            if (result != 0)
                continue;
            self->received.push_back(id);
            if (payload)
                *static_cast<int*>(payload) += 1;
            vrtSleep(30);
            self->handled.fetch_add(1);
        }
    }
    CVRTThread* thread = nullptr;
};

} // namespace

TEST(Thread, SendReturnsOnlyWhenTheThreadAsksForTheNextMessage)
{
    Recorder recorder;
    CVRTThread* thread = vrtCreateThread(&Recorder::Run, &recorder, false, false);
    recorder.thread = thread;
    thread->Begin();
    EXPECT_TRUE(thread->IsStarted());

    // Seven messages walk the three locks' rotation more than twice.
    int counter = 0;
    for (int32_t id = 1; id <= 7; ++id)
    {
        thread->SendMessage(id, &counter);
        EXPECT_EQ(recorder.handled.load(), id) << "the send returned before the message was handled";
        EXPECT_EQ(recorder.askedAgain.load(), id + 1) << "the send returned before the next request";
        EXPECT_EQ(counter, id);
    }
    vrtDestroyThread(thread);
    EXPECT_EQ(recorder.received, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

namespace
{

struct TimedWaiter
{
    CVRTThread* thread = nullptr;
    std::atomic<int> firstResult{99};
    std::atomic<long long> firstWaitMs{0};
    std::atomic<bool> timedOut{false};
    std::atomic<int32_t> lateId{0};

    static uint32_t Run(void* data)
    {
        TimedWaiter* self = static_cast<TimedWaiter*>(data);
        int32_t id = 0;
        void* payload = nullptr;
        Clock::time_point start = Clock::now();
        self->firstResult = self->thread->GetMessage(&id, &payload, 1);
        self->firstWaitMs = MillisecondsSince(start);
        self->timedOut = true;
        if (self->thread->GetMessage(&id, &payload, 30) == 0)
            self->lateId = id;
        // Returns without asking again: the sender must still be let go.
        return 0;
    }
};

} // namespace

TEST(Thread, TimedWaitExpiresAndALateMessageStillArrives)
{
    TimedWaiter waiter;
    CVRTThread* thread = vrtCreateThread(&TimedWaiter::Run, &waiter, false, false);
    waiter.thread = thread;
    thread->Begin();
    ASSERT_TRUE(Eventually([&] { return waiter.timedOut.load(); }));
    EXPECT_EQ(waiter.firstResult.load(), -1);
    EXPECT_GE(waiter.firstWaitMs.load(), 950);   // one second, not one millisecond
    EXPECT_LT(waiter.firstWaitMs.load(), 30000); // nor a thousand seconds
    thread->SendMessage(42, nullptr);
    EXPECT_EQ(waiter.lateId.load(), 42);
    vrtDestroyThread(thread);
}

namespace
{

struct Quiet
{
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false};
    static uint32_t Run(void* data)
    {
        Quiet* self = static_cast<Quiet*>(data);
        while (!self->release)
            vrtSleep(1);
        vrtSleep(50);
        self->returned = true;
        return 0;
    }
};

} // namespace

TEST(Thread, EndWaitsForAProcedureThatNeverAsksForMessages)
{
    Quiet quiet;
    CVRTThread* thread = vrtCreateThread(&Quiet::Run, &quiet, true, false);
    quiet.release = true;
    thread->End();
    EXPECT_TRUE(quiet.returned.load());
    EXPECT_FALSE(thread->IsStarted());
    vrtDestroyThread(thread);
    vrtDestroyThread(nullptr);
}

namespace
{

// Asks for its first message with a time-out far longer than any test, as the client's
// worker does.
struct LongWaiter
{
    CVRTThread* thread = nullptr;
    std::atomic<int> result{99};

    static uint32_t Run(void* data)
    {
        LongWaiter* self = static_cast<LongWaiter*>(data);
        int32_t id = 0;
        void* payload = nullptr;
        self->result = self->thread->GetMessage(&id, &payload, 3600);
        return 0;
    }
};

} // namespace

TEST(Thread, ABeginNotWaitedForStillRunsAndEndsAndHandsOverMessages)
{
    // The owner goes on at once; End, a message or the object's deletion right after wait
    // for the start first, whether the thread has run yet or not.
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        LongWaiter waiter;
        CVRTThread* thread = vrtCreateThread(&LongWaiter::Run, &waiter, false, false);
        waiter.thread = thread;
        ASSERT_TRUE(thread->BeginNoWait());
        EXPECT_FALSE(thread->BeginNoWait());
        switch (round % 3)
        {
        case 0:
            thread->End();
            EXPECT_EQ(waiter.result.load(), -2);
            EXPECT_FALSE(thread->IsStarted());
            break;
        case 1:
            thread->SendMessage(5, nullptr);
            EXPECT_TRUE(Eventually([&] { return waiter.result.load() == 0; }));
            break;
        default: break;
        }
        vrtDestroyThread(thread);
    }
    // One that deletes itself is waited for as Begin does.
    std::atomic<bool> ran{false};
    CVRTThread* alone = vrtCreateThread(
        [](void* data) -> uint32_t {
            static_cast<std::atomic<bool>*>(data)->store(true);
            return 0;
        },
        &ran, false, true);
    ASSERT_TRUE(alone->BeginNoWait());
    EXPECT_TRUE(Eventually([&] { return ran.load(); }));
}

TEST(Thread, EndRightAfterBeginReachesAThreadNotYetWaiting)
{
    // The thread may not have asked for a message yet when End runs:
    // the end message must still reach its first GetMessage instead of waiting out the hour.
    LongWaiter waiter;
    CVRTThread* thread = vrtCreateThread(&LongWaiter::Run, &waiter, false, false);
    waiter.thread = thread;
    thread->Begin();
    thread->End();
    EXPECT_EQ(waiter.result.load(), -2);
    EXPECT_FALSE(thread->IsStarted());
    vrtDestroyThread(thread);
}

namespace
{

// Counts its deletions, so a test can wait until a thread that deletes itself has done so.
std::atomic<int> g_probesDeleted{0};

class ProbeThread : public CVRTThread
{
public:
    using CVRTThread::CVRTThread;
    ~ProbeThread() override { ++g_probesDeleted; }
};

} // namespace

TEST(Thread, AThreadSetToDeleteItselfFreesItsObject)
{
    // Under AddressSanitizer a leak or a double free of the object fails the run.
    g_probesDeleted = 0;
    Quiet quiet;
    CVRTThread* thread = new ProbeThread(&Quiet::Run, &quiet, false);
    thread->Begin();
    thread->SetAutoDelete(true);
    quiet.release = true;
    EXPECT_TRUE(Eventually([] { return g_probesDeleted.load() > 0; }));
    EXPECT_TRUE(quiet.returned.load());
    vrtSleep(50); // margin for a second deletion to show; the count must stay at one
    EXPECT_EQ(g_probesDeleted.load(), 1);
}

TEST(Thread, NotStartedThreadEndsAtOnce)
{
    CVRTThread* thread = vrtCreateThread(&Quiet::Run, nullptr, false, false);
    EXPECT_FALSE(thread->IsStarted());
    vrtDestroyThread(thread);
}

TEST(Lock, IsAnAutoResetEventAnyThreadMayRelease)
{
    VRTMUTEX lock = nullptr;
    vrtCreateMutex(&lock);
    ASSERT_NE(lock, nullptr);
    vrtLockMutex(&lock);
    // Taken: a second take times out, even on the same thread (not re-entrant).
    Clock::time_point start = Clock::now();
    EXPECT_EQ(vrtLockMutexWait(&lock, 1), -1);
    EXPECT_GE(MillisecondsSince(start), 950);

    // Another thread releases what this thread took.
    std::thread releaser([&] {
        vrtSleep(50); // most likely after the wait below has begun; right either way
        vrtUnlockMutex(&lock);
    });
    EXPECT_EQ(vrtLockMutexWait(&lock, 30), 0);
    releaser.join();

    // Releases saturate at one: two releases let only one taker through.
    vrtUnlockMutex(&lock);
    vrtUnlockMutex(&lock);
    EXPECT_EQ(vrtLockMutexWait(&lock, 0), 0);
    EXPECT_EQ(vrtLockMutexWait(&lock, 0), -1);

    vrtDestroyMutex(&lock);
    EXPECT_EQ(lock, nullptr);
    // Null addresses and handles do nothing.
    vrtLockMutex(nullptr);
    vrtLockMutex(&lock);
    vrtUnlockMutex(&lock);
    EXPECT_EQ(vrtLockMutexWait(&lock, 1), 0);
    vrtDestroyMutex(nullptr);
}

TEST(Lock, GuardsACounterAcrossThreads)
{
    VRTMUTEX lock = nullptr;
    vrtCreateMutex(&lock);
    int counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                CVRTMutexLock guard(&lock);
                ++counter;
            }
        });
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(counter, 8000);
    vrtDestroyMutex(&lock);
}

TEST(Thread, IdsDifferBetweenThreads)
{
    uint64_t mine = vrtGetCurrentThreadID();
    uint64_t other = 0;
    std::thread t([&] { other = vrtGetCurrentThreadID(); });
    t.join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(mine, other);
}

#if ZEL_CHECKS
namespace
{

// The client's and the responder's locks are ranked: a reversed order stops a test run.
TEST(RankedMutexDeathTest, ReversedOrderStopsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CVRTRankedMutex low{1, "low"};
    CVRTRankedMutex high{2, "high"};
    {
        std::lock_guard<CVRTRankedMutex> first(low);
        std::lock_guard<CVRTRankedMutex> second(high);
    }
    EXPECT_DEATH(
        {
            std::lock_guard<CVRTRankedMutex> first(high);
            std::lock_guard<CVRTRankedMutex> second(low);
        },
        "lock order: \"low\" \\(rank 1\\) taken while \"high\" \\(rank 2\\) is held");
}

} // namespace
#endif
