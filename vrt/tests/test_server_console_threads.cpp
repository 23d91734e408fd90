// A user's consoles under several session threads at once: one session keeps opening a
// console and handing the session to another user (which closes it), while other threads run
// lines on whatever console is open and count them. Nothing may run on a console that is
// being closed.
#include <atomic>

#include "server_test_support.h"

using namespace servertest;

namespace
{

class ConsoleThreads : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        CheapPasswordHashing();
        // Quiet: console output would go to standard output otherwise.
        vrtServerSetLogCallback([](const char*, void*) {}, nullptr);
        for (const char16_t* line : {u"home vrt", u"user 0 vrtroot pw . 0 -", u"user 0 anonymous null . 0 -",
                                     u"user 0 admin pw vrt 0 -", u"auth 0 0 vrt localhost 1 0 -1 none mgr cons"})
            vrtServerExecuteString(line, nullptr);
    }
    void TearDown() override
    {
        vrtServerSetLogCallback(nullptr, nullptr);
        ServerTest::TearDown();
    }
};

} // namespace

TEST_F(ConsoleThreads, LinesNeverRunOnAConsoleBeingClosed)
{
    CVRTUser* admin = vrtUserFind(2);
    CVRTUser* anonymous = vrtGetAnonymousUser();
    ASSERT_TRUE(admin && anonymous);
    vrtPermissionSet(vrtAuthorityFind(0), admin, VRT_RIGHTS_ALL);

    constexpr uint32_t kRounds = 300;
    constexpr uint32_t kFirstId = 1000;
    std::atomic<uint32_t> opened{0};
    std::atomic<bool> done{false};
    std::atomic<uint32_t> ran{0};
    CVRTNetResponder session(nullptr, nullptr);

    std::thread owner([&] {
        for (uint32_t i = 0; i < kRounds; ++i)
        {
            session.SetUser(admin);
            admin->AddConsole(kFirstId + i, CVRTString(u"vrt"), &session);
            opened.store(i + 1);
            std::this_thread::yield();
            // Another user takes the session over: the console closes.
            session.SetUser(anonymous);
        }
        done.store(true);
    });
    std::vector<std::thread> runners;
    for (int t = 0; t < 2; ++t)
    {
        runners.emplace_back([&] {
            VRTVARIANT line;
            line.SetString(u"propnumber rounds 1");
            while (!done.load())
            {
                uint32_t newest = opened.load();
                if (newest == 0)
                    continue;
                try
                {
                    VRTVARIANT result = admin->ExecuteConsole(kFirstId + newest - 1, line);
                    if (result.type == VRT_VT_BOOL && result.value.b)
                        ran.fetch_add(1);
                }
                catch (const CVRTException& e)
                {
                    EXPECT_EQ(e.GetErrorCode(), VRT_ERR_CONSOLE_NOT_FOUND);
                }
            }
        });
    }
    owner.join();
    for (std::thread& runner : runners)
        runner.join();
    EXPECT_EQ(admin->GetConsoleCount(), 0u);
    EXPECT_EQ(vrtGetPropertyInt32(u"rounds", 0), ran.load() > 0 ? 1 : 0);
}
