// The play lock: re-entrant for its holder, exclusive between threads, first in the lock order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CPlayThreadMutex.h"
#include "wait_support.h"
#include "zelThread.h"

using namespace editor;

TEST(PlayLock, TheHolderReentersAndOtherThreadsWait)
{
    std::atomic<bool> otherHolds{false};
    std::thread other;
    {
        CPlayThreadMutex outer;
        {
            CPlayThreadMutex inner; // the view takes it again inside a play step
            EXPECT_TRUE(CPlayMutex::Get().IsHeldByThisThread());
        }
        EXPECT_TRUE(CPlayMutex::Get().IsHeldByThisThread());
        other = std::thread([&] {
            CPlayThreadMutex hold;
            otherHolds = true;
        });
        // Still held after the inner hold ended: the other thread is kept out.
        std::this_thread::yield();
        EXPECT_FALSE(otherHolds.load());
    }
    EXPECT_FALSE(CPlayMutex::Get().IsHeldByThisThread());
    EXPECT_TRUE(Eventually([&] { return otherHolds.load(); }));
    other.join();
}

TEST(PlayLockDeathTest, TakingItUnderALaterLockAborts)
{
    EXPECT_DEATH(
        {
            CZELRankedMutex later(kPlayLockRank + 1, "a later lock");
            std::lock_guard<CZELRankedMutex> hold(later);
            CPlayThreadMutex play;
        },
        "editor play lock");
}

TEST(PlayLockDeathTest, ReleasingAnotherThreadsHoldAborts)
{
    EXPECT_DEATH(CPlayMutex::Get().Unlock(), "the play lock is released by the thread that holds it");
}
