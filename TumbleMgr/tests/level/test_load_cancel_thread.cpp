// The background loader's cancel event as a level's readers see it, from another thread too.
#include <gtest/gtest.h>

#include <thread>

#include "TxBasicDominoSet.h"

TEST(LoadCancel, OnlyARegisteredSetEventCancels)
{
    CTxBasicDominoSet level;
    EXPECT_EQ(level.IsCancellingLoad(), 0); // no loader
    ZELEVENT event = zelCreateEvent();
    ASSERT_NE(event, nullptr);
    ZELEVENT none = nullptr;
    CTxBasicDominoSet::SetLoadCancelEvent(&none);
    EXPECT_EQ(level.IsCancellingLoad(), 0); // a null handle is not a set event
    CTxBasicDominoSet::SetLoadCancelEvent(&event);
    EXPECT_EQ(level.IsCancellingLoad(), 0);
    zelSetEvent(&event);
    EXPECT_EQ(level.IsCancellingLoad(), 1);
    CTxBasicDominoSet::SetLoadCancelEvent(nullptr);
    EXPECT_EQ(level.IsCancellingLoad(), 0);
    zelDestroyEvent(&event);
}

TEST(LoadCancel, AReaderOnTheLoaderThreadSeesTheCancel)
{
    ZELEVENT event = zelCreateEvent();
    ASSERT_NE(event, nullptr);
    ZELEVENT started = zelCreateEvent();
    CTxBasicDominoSet::SetLoadCancelEvent(&event);
    int sawCancel = 0;
    std::thread loader(
        [&]
        {
            CTxBasicDominoSet level;
            zelSetEvent(&started);
            // Reads go on until the cancel shows.
            while (level.IsCancellingLoad() == 0)
                std::this_thread::yield();
            sawCancel = 1;
        });
    ASSERT_EQ(zelWaitEvent(&started, 30), 0);
    zelSetEvent(&event);
    loader.join();
    EXPECT_EQ(sawCancel, 1);
    CTxBasicDominoSet::SetLoadCancelEvent(nullptr);
    zelDestroyEvent(&event);
    zelDestroyEvent(&started);
}
