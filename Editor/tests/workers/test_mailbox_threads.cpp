// A dialog's mailbox between its interface thread (the test) and a worker: posts arrive in order,
// a send that is not taken in time is taken back and never runs, and a closed mailbox runs
// nothing and lets a waiting sender go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "CWorkerMailbox.h"
#include "wait_support.h"

using namespace editor;
using namespace std::chrono_literals;

namespace
{

TEST(WorkerMailbox, PostsAndSendsRunOnThePumpingThreadInOrder)
{
    CWorkerMailbox mailbox;
    std::atomic<int> wakes{0};
    mailbox.SetWake([&wakes] { ++wakes; });
    std::vector<int> seen; // touched only by the pumping thread
    const std::thread::id pumping = std::this_thread::get_id();
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            mailbox.Post([&seen, i, pumping] {
                EXPECT_EQ(pumping, std::this_thread::get_id());
                seen.push_back(i);
            });
        sent = mailbox.Send([&seen] { seen.push_back(100); });
    });
    ASSERT_TRUE(Eventually([&] {
        mailbox.Pump();
        return sent.load();
    }));
    worker.join();
    ASSERT_EQ(101u, seen.size());
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(i, seen[static_cast<std::size_t>(i)]);
    EXPECT_EQ(101, wakes.load());
}

TEST(WorkerMailbox, ASendNotTakenInTimeNeverRuns)
{
    CWorkerMailbox mailbox;
    bool ran = false;
    std::atomic<bool> answered{false};
    bool result = true;
    std::thread worker([&] {
        result = mailbox.Send([&ran] { ran = true; }, 20ms);
        answered = true;
    });
    ASSERT_TRUE(Eventually([&] { return answered.load(); }));
    worker.join();
    EXPECT_FALSE(result);
    // The window pumps late: the handed-back task is gone.
    EXPECT_EQ(0, mailbox.Pump());
    EXPECT_FALSE(ran);
}

TEST(WorkerMailbox, ClosingReleasesAWaitingSenderAndDropsEverythingAfter)
{
    CWorkerMailbox mailbox;
    std::atomic<bool> queued{false};
    std::atomic<bool> released{false};
    bool result = true;
    int runs = 0;
    std::thread worker([&] {
        mailbox.Post([&runs] { ++runs; });
        queued = true;
        result = mailbox.Send([&runs] { ++runs; });
        released = true;
    });
    ASSERT_TRUE(Eventually([&] { return queued.load(); }));
    mailbox.Close();
    ASSERT_TRUE(Eventually([&] { return released.load(); }));
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(mailbox.Post([&runs] { ++runs; }));
    EXPECT_FALSE(mailbox.Send([&runs] { ++runs; }, 1000ms));
    EXPECT_EQ(0, mailbox.Pump());
    EXPECT_EQ(0, runs);
    EXPECT_TRUE(mailbox.IsClosed());
}

} // namespace
