// The thread object: start-up, the one-message hand-off, ending and self-deletion.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <thread>
#include <vector>

#include "wait_support.h"
#include "zelSignalStack.h"
#include "zelSync.h"
#include "zelThread.h"

namespace
{

// A message loop and what it saw. The thread writes the record; the owner reads it after a
// hand-off or after End, both of which order the accesses.
struct Loop
{
    CZELThread* thread = nullptr;
    int pollSeconds = -1;      // wait limit of each GetThreadMessage
    ZELDWORD handleMillis = 0; // time spent on each message
    std::vector<int> ids;
    std::vector<void*> data;
    std::atomic<int> handled{0};
    std::atomic<int> timeouts{0};
    std::atomic<int> lastResult{0};
    std::atomic<bool> returned{false};
};

ZELDWORD RunLoop(void* arg)
{
    Loop* loop = static_cast<Loop*>(arg);
    for (;;)
    {
        int id = 0;
        void* data = nullptr;
        const int result = loop->thread->GetThreadMessage(&id, &data, loop->pollSeconds);
        loop->lastResult = result;
        if (result == -1)
        {
            ++loop->timeouts;
            continue;
        }
        if (result == -2)
            break;
        zelSleep(loop->handleMillis);
        loop->ids.push_back(id);
        loop->data.push_back(data);
        ++loop->handled;
    }
    zelSleep(50);
    loop->returned = true;
    return 0;
}

// Takes one message and returns without asking for another.
ZELDWORD TakeOneMessage(void* arg)
{
    Loop* loop = static_cast<Loop*>(arg);
    int id = 0;
    loop->lastResult = loop->thread->GetThreadMessage(&id, nullptr, -1);
    loop->ids.push_back(id);
    zelSleep(50);
    return 0;
}

ZELDWORD ReturnAfterABit(void* arg)
{
    zelSleep(200);
    static_cast<std::atomic<bool>*>(arg)->store(true);
    return 7;
}

// Returns once the test opens the gate, so the test knows the thread still runs until then.
struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<bool> done{false};
};

ZELDWORD ReturnWhenOpened(void* arg)
{
    Gate* gate = static_cast<Gate*>(arg);
    while (!gate->open.load())
        zelSleep(1);
    gate->done = true;
    return 7;
}

CZELThread* StartLoop(Loop& loop, ZELTHREADPROC proc = &RunLoop)
{
    loop.thread = zelCreateThread(proc, &loop, false, false);
    loop.thread->Begin();
    return loop.thread;
}

// Counts deletions, to show that a self-deleting thread object goes exactly once.
std::atomic<int> g_probesDeleted{0};

class ProbeThread : public CZELThread
{
public:
    using CZELThread::CZELThread;
    ~ProbeThread() override { ++g_probesDeleted; }
};

} // namespace

TEST(Threads, MessagesArriveInOrderAndEachSendWaitsForTheNextRequest)
{
    Loop loop;
    loop.handleMillis = 30; // slow handling shows that a send waits for it
    CZELThread* thread = StartLoop(loop);

    int payload[5];
    for (int i = 0; i < 5; ++i)
    {
        thread->SendThreadMessage(100 + i, &payload[i]);
        // The thread asked for the next message only after handling this one.
        EXPECT_EQ(loop.handled.load(), i + 1);
    }
    thread->End();
    EXPECT_TRUE(loop.returned.load());
    EXPECT_EQ(loop.lastResult.load(), -2);
    ASSERT_EQ(loop.ids.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(loop.ids[i], 100 + i);
        EXPECT_EQ(loop.data[i], &payload[i]);
    }
    zelDestroyThread(thread);
}

TEST(Threads, EndWakesAWaitingThreadAndReturnsAfterItsProcedure)
{
    Loop loop;
    CZELThread* thread = StartLoop(loop);
    zelSleep(100); // most likely waiting in GetThreadMessage by now; the next test covers the other case
    thread->End();
    EXPECT_EQ(loop.lastResult.load(), -2);
    EXPECT_TRUE(loop.returned.load());
    EXPECT_EQ(thread->Wait(0), 0);
    EXPECT_EQ(thread->GetThreadHandle(), 0u);
    thread->End(); // a second End has nothing left to do
    zelDestroyThread(thread);
}

TEST(Threads, EndRightAfterBeginStillEndsTheThread)
{
    // The thread has not asked for a message yet when End looks; it must still get -2.
    Loop loop;
    CZELThread* thread = StartLoop(loop);
    thread->End();
    EXPECT_TRUE(loop.returned.load());
    EXPECT_EQ(loop.lastResult.load(), -2);
    zelDestroyThread(thread);
}

TEST(Threads, PollingWithShortWaitsStillReceivesEveryMessage)
{
    Loop loop;
    loop.pollSeconds = 0;
    CZELThread* thread = StartLoop(loop);
    // Messages come both before and after polls that found nothing.
    EXPECT_TRUE(Eventually([&] { return loop.timeouts.load() > 0; }));
    thread->SendThreadMessage(1, nullptr);
    const int timeoutsBefore = loop.timeouts.load();
    EXPECT_TRUE(Eventually([&] { return loop.timeouts.load() > timeoutsBefore; }));
    thread->SendThreadMessage(2, nullptr);
    thread->SendThreadMessage(3, nullptr);
    EXPECT_GT(loop.timeouts.load(), 0);
    thread->End();
    EXPECT_EQ(loop.ids, (std::vector<int>{1, 2, 3}));
    zelDestroyThread(thread);
}

TEST(Threads, ThreadReturningAfterAMessageFreesTheSender)
{
    Loop loop;
    CZELThread* thread = StartLoop(loop, &TakeOneMessage);
    thread->SendThreadMessage(42, nullptr); // returns because the procedure returned
    EXPECT_EQ(loop.lastResult.load(), 0);
    EXPECT_EQ(thread->Wait(30), 0);
    EXPECT_EQ(loop.ids, (std::vector<int>{42}));
    zelDestroyThread(thread);
}

TEST(Threads, MessagesToAFinishedThreadDoNotBlock)
{
    std::atomic<bool> done{false};
    CZELThread* thread = zelCreateThread(&ReturnAfterABit, &done, true, false);
    thread->SendThreadMessage(1, nullptr); // the procedure never asks: returns when it ends
    EXPECT_TRUE(done.load());
    EXPECT_EQ(thread->Wait(30), 0);
    for (int i = 2; i < 6; ++i)
        thread->SendThreadMessage(i, nullptr);
    zelDestroyThread(thread);
}

TEST(Threads, WaitReportsFinishedOrTimeout)
{
    Gate gate;
    CZELThread* idle = zelCreateThread(&ReturnWhenOpened, &gate, false, false);
    EXPECT_EQ(idle->Wait(0), 0); // never ran
    idle->Begin();
    EXPECT_NE(idle->GetThreadHandle(), 0u);
    EXPECT_EQ(idle->GetThreadProc(), &ReturnWhenOpened);
    EXPECT_EQ(idle->GetThreadProcData(), &gate);
    EXPECT_EQ(idle->Wait(0), -1); // held at the gate
    idle->SetPriority(CZELThread::PriorityLowest);
    gate.open = true;
    EXPECT_EQ(idle->Wait(30), 0);
    EXPECT_TRUE(gate.done.load());
    zelDestroyThread(idle);
    zelDestroyThread(nullptr);
}

TEST(Threads, SelfDeletingThreadGoesOnceItsProcedureReturns)
{
    g_probesDeleted = 0;
    std::atomic<bool> done{false};
    CZELThread* thread = new ProbeThread(&ReturnAfterABit, &done, true);
    EXPECT_TRUE(thread->GetAutoDelete());
    thread->Begin();
    thread = nullptr; // the owner forgets it
    EXPECT_TRUE(Eventually([] { return g_probesDeleted.load() > 0; }));
    EXPECT_TRUE(done.load());
    EXPECT_EQ(g_probesDeleted.load(), 1);
}

TEST(Threads, DestroyingARunningSelfDeletingThreadDeletesItOnce)
{
    g_probesDeleted = 0;
    Loop loop;
    CZELThread* thread = new ProbeThread(&RunLoop, &loop, true);
    loop.thread = thread;
    thread->Begin();
    zelDestroyThread(thread); // End keeps the thread from deleting itself as well
    EXPECT_TRUE(loop.returned.load());
    zelSleep(50); // End joined the thread: a second deletion would already show; this only adds margin
    EXPECT_EQ(g_probesDeleted.load(), 1);
}

TEST(Threads, ObjectThatNeverRanIsDestroyedCleanly)
{
    Loop loop;
    CZELThread* thread = zelCreateThread(&RunLoop, &loop, false, true);
    EXPECT_EQ(*thread->GetTerminationMutex(), nullptr);
    thread->End(); // nothing to end
    zelDestroyThread(thread);
    EXPECT_FALSE(loop.returned.load());
}

namespace
{

// Whether the calling thread has an alternate signal stack, and how large it is.
std::size_t SignalStackSize()
{
    stack_t current = {};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) != 0)
        return 0;
    return current.ss_size;
}

ZELDWORD NoteSignalStack(void* data)
{
    static_cast<std::atomic<std::size_t>*>(data)->store(SignalStackSize());
    return 0;
}

} // namespace

// A crash handler running on the alternate stack can report an overflow of any thread the
// library starts: each has its own alternate stack from its first instruction.
TEST(Threads, EveryThreadTheLibraryStartsHasAnAlternateSignalStack)
{
    std::atomic<std::size_t> seen{0};
    CZELThread* thread = zelCreateThread(&NoteSignalStack, &seen, true, false);
    ASSERT_NE(thread, nullptr);
    thread->Wait(static_cast<int>(kPatience.count()));
    EXPECT_GT(seen.load(), 0u);
    zelDestroyThread(thread);

    // On a thread of its own making, the call gives one, once.
    std::atomic<std::size_t> made{0};
    std::thread plain([&made] {
        EXPECT_EQ(1, zelEnsureThreadSignalStack());
        const std::size_t first = SignalStackSize();
        EXPECT_EQ(1, zelEnsureThreadSignalStack());
        EXPECT_EQ(first, SignalStackSize()) << "the second call keeps the stack it has";
        made.store(first);
    });
    plain.join();
    EXPECT_GT(made.load(), 0u);
}
