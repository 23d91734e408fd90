// Game-command queues and module switches used from several threads at once.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game_test_support.h"

namespace
{
struct Delivery
{
    ZELLONG cmd;
    std::vector<unsigned char> bytes;
    const void* pointer;
};

TEST(GameCmdThreads, WorkerPayloadsArriveAsOwnCopiesInOrder)
{
    EventLog log; // outlives the host, whose shutdown still reports to it
    ScriptedHost host;
    RecordingModule* m = AddRecordingModule(host, "Play", log);
    host.SetInitialModule(CZelString("Play"), CZelVariant(""));
    host.PercolateGameModules();
    host.OnIdle();

    std::vector<Delivery> received;
    m->onGameCmd = [&received](ZELLONG cmd, void* data, ZELDWORD size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        received.push_back({cmd, std::vector<unsigned char>(bytes, bytes + size), data});
    };

    // The worker reuses one buffer for every post: each entry must hold its own copy.
    unsigned char payload[12];
    std::thread worker([&] {
        for (int i = 1; i <= 200; ++i)
        {
            std::memset(payload, i, sizeof payload);
            m->PostGameCmd(i, payload, sizeof payload, 0.0f);
        }
    });
    worker.join();

    host.OnIdle();
    ASSERT_EQ(received.size(), 200u);
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(received[i].cmd, i + 1);
        EXPECT_EQ(received[i].bytes, std::vector<unsigned char>(12, static_cast<unsigned char>(i + 1)));
        EXPECT_NE(received[i].pointer, static_cast<const void*>(payload));
    }
}

TEST(GameCmdThreads, PostersAndTheMainLoopRunTogether)
{
    EventLog log; // outlives the host, whose shutdown still reports to it
    ScriptedHost host;
    RecordingModule* m = AddRecordingModule(host, "Play", log);
    host.SetInitialModule(CZelString("Play"), CZelVariant(""));
    host.PercolateGameModules();

    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::vector<ZELLONG>> perThread(kThreads);
    m->onGameCmd = [&perThread](ZELLONG cmd, void* data, ZELDWORD size) {
        ASSERT_EQ(size, sizeof(int));
        int thread = 0;
        std::memcpy(&thread, data, sizeof thread);
        perThread[thread].push_back(cmd);
    };

    std::atomic<int> running{kThreads};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
    {
        posters.emplace_back([&, t] {
            for (int i = 1; i <= kPerThread; ++i)
                m->PostGameCmd(i, &t, sizeof t, 0.0f);
            --running;
        });
    }
    while (running.load() > 0)
        host.OnIdle();
    for (std::thread& p : posters)
        p.join();
    host.OnIdle();
    host.OnIdle();

    // First in, first out per poster.
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_EQ(perThread[t].size(), static_cast<size_t>(kPerThread)) << "thread " << t;
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(perThread[t][i], i + 1);
    }
}

TEST(GameCmdThreads, RetireFromAWorkerIsPerformedByTheMainLoop)
{
    EventLog log; // outlives the host, whose shutdown still reports to it
    ScriptedHost host;
    RecordingModule* a = AddRecordingModule(host, "A", log);
    AddRecordingModule(host, "B", log);
    host.SetInitialModule(CZelString("A"), CZelVariant(""));
    host.PercolateGameModules();

    std::atomic<bool> done{false};
    std::thread worker([&] {
        a->PostGameCmd(1, nullptr, 0, 0.0f);
        Retire(a, "B", ZEL_RETIRE_DEACTIVATE, "from-worker");
        done = true;
    });
    // The main loop keeps stepping while the worker records the switch.
    while (!done.load())
        host.OnIdle();
    worker.join();
    host.OnIdle();
    ASSERT_NE(host.GetActiveModule(), nullptr);
    EXPECT_STREQ(host.GetActiveModule()->GetName(), "B");
    // Performed once, with the worker's data, whichever step took it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "B.Activate(A,from-worker)"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.Deactivate"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "B.Deactivate"), 0);
}
} // namespace
