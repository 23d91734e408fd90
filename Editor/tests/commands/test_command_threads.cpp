// The commands' worker threads: test play in the game with a stub game program that records its
// arguments and folder, the update check against a loopback server, and the bug report's sender
// against one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "BugReport.h"
#include "LevelValidation.h"
#include "TestPlayInGame.h"
#include "UpdateCheck.h"
#include "loopback_http.h"
#include "play_fixture.h"

using namespace editortest;
using editor::EMsgAnswer;

namespace
{

float kIdentity16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class FakeTestPlayHost : public editor::ITestPlayHost
{
public:
    explicit FakeTestPlayHost(FakePlayFrame& frame) : m_Frame(frame) {}
    void PostToInterface(std::function<void()> task) override { m_Frame.PostToInterface(std::move(task)); }
    CTxBasicDominoSet* GetPlaySet() override { return m_Frame.set; }
    CTxMachineTemplateSet* GetStandardContentPack() override { return nullptr; }
    void DeselectTool() override { ++deselections; }
    void CapturePreviewThumbnail() override { ++thumbnails; }

    int deselections = 0;
    int thumbnails = 0;

private:
    FakePlayFrame& m_Frame;
};

class CommandThreads : public PlayTest
{
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        record = m_root / "record.txt";
        release = m_root / "release";
        setenv("TX_STUB_RECORD", record.c_str(), 1);
        setenv("TX_STUB_RELEASE", release.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("TX_STUB_RECORD");
        unsetenv("TX_STUB_RELEASE");
        PlayTest::TearDown();
    }

    // The stub game: notes its folder and arguments, then runs until the release file appears.
    void InstallStubGame()
    {
        const fs::path program = m_install / editor::kGameProgramName;
        std::ofstream(program) << "#!/bin/sh\n"
                                  "pwd > \"$TX_STUB_RECORD.part\"\n"
                                  "for a in \"$@\"; do echo \"$a\" >> \"$TX_STUB_RECORD.part\"; done\n"
                                  "mv \"$TX_STUB_RECORD.part\" \"$TX_STUB_RECORD\"\n"
                                  "while [ ! -e \"$TX_STUB_RELEASE\" ]; do sleep 0.02; done\n";
        chmod(program.c_str(), 0755);
    }

    fs::path record;
    fs::path release;
};

} // namespace

TEST_F(CommandThreads, TestPlayStartsTheGameInTestModeAndCleansUpWhenItEnds)
{
    InstallStubGame();
    FakeTestPlayHost host(frame);
    std::vector<editor::TestSettings> shown;
    bool answer = true;
    editor::CTestPlayInGame testPlay(host, [&](editor::TestSettings& settings) {
        shown.push_back(settings);
        settings.skipFlyBy = true;
        return answer;
    });

    // Without a checkpoint: the validation report, nothing started, nothing asked.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    testPlay.TestPlayInGame();
    EXPECT_FALSE(testPlay.IsGameRunning());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(editor::kValidationCaption, m_ui->GetCalls().back().caption);

    ASSERT_NE(nullptr, TumbleMgr_AddCheckpoint(kIdentity16));
    // Cancel writes nothing back.
    answer = false;
    testPlay.TestPlayInGame();
    EXPECT_FALSE(testPlay.IsGameRunning());
    EXPECT_FALSE(editor::TestSettings::Read().skipFlyBy);

    answer = true;
    testPlay.TestPlayInGame();
    ASSERT_TRUE(testPlay.IsGameRunning());
    EXPECT_TRUE(editor::TestSettings::Read().skipFlyBy) << "the keys are written on \"Begin Testing\"";
    const std::string setPath = editor::GetTestSetPath();
    ASSERT_TRUE(Eventually([&] { return fs::exists(record); }));
    EXPECT_EQ(fs::canonical(m_install).string() + "\nstartupmode=test\nstartupset=" + setPath +
                  "\nplaymusic=0\nskipintro=1\n",
              ReadText(record));
    EXPECT_TRUE(fs::exists(setPath));

    // A second request while the game runs rewrites the file and asks nothing.
    fs::remove(setPath);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    testPlay.TestPlayInGame();
    EXPECT_EQ(editor::kTestPuzzleUpdatedText, m_ui->GetCalls().back().text);
    EXPECT_TRUE(fs::exists(setPath));
    EXPECT_EQ(2u, shown.size());

    // The game ends: the file is gone and the next request starts a new game.
    std::ofstream(release) << "";
    ASSERT_TRUE(Eventually([this] { return frame.PendingTasks() > 0; }));
    frame.Pump();
    EXPECT_FALSE(testPlay.IsGameRunning());
    EXPECT_FALSE(fs::exists(setPath));
    fs::remove(record);
    testPlay.TestPlayInGame();
    EXPECT_EQ(3u, shown.size());
    ASSERT_TRUE(testPlay.IsGameRunning());
    ASSERT_TRUE(Eventually([&] { return fs::exists(record); }));
}

TEST_F(CommandThreads, AGameThatCannotStartIsReportedAndLeavesNoFile)
{
    ASSERT_NE(nullptr, TumbleMgr_AddCheckpoint(kIdentity16));
    FakeTestPlayHost host(frame);
    editor::CTestPlayInGame testPlay(host, [](editor::TestSettings&) { return true; });

    // No game program in the installation.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    testPlay.TestPlayInGame();
    EXPECT_FALSE(testPlay.IsGameRunning());
    EXPECT_EQ("Could not open Tumblix. Last error returned 2", m_ui->GetCalls().back().text);

    // A runner that cannot start.
    InstallStubGame();
    testPlay.SetThreadLauncher([](std::function<void()>, std::thread&) { return false; });
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    testPlay.TestPlayInGame();
    EXPECT_EQ(editor::kGameThreadFailedText, m_ui->GetCalls().back().text);
    EXPECT_FALSE(fs::exists(editor::GetTestSetPath())) << "the file goes on every path";

    // A program that turns out not to run (here: no interpreter behind its first line).
    testPlay.SetThreadLauncher([](std::function<void()> body, std::thread& thread) {
        thread = std::thread(std::move(body));
        return true;
    });
    std::ofstream(m_install / editor::kGameProgramName) << "#!/nonexistent/shell\n";
    testPlay.TestPlayInGame();
    ASSERT_TRUE(Eventually([this] { return frame.PendingTasks() > 0; }));
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    frame.Pump();
    EXPECT_FALSE(testPlay.IsGameRunning());
    EXPECT_EQ("Could not open Tumblix. Last error returned 2", m_ui->GetCalls().back().text);
    EXPECT_FALSE(fs::exists(editor::GetTestSetPath()));
}

TEST_F(CommandThreads, TheUpdateCheckReadsThePublishedVersion)
{
    const std::string own = "1.0.4";
    struct Case
    {
        const char* name;
        const char* body; // null: nothing listens
        const char* text;
        bool offer;
    };
    const Case cases[] = {
        {"equal", "<?xml version=\"1.0\"?><version>1.0.4</version>", editor::kNoUpdatesText, false},
        {"newer", "<?xml version=\"1.0\"?><version>1.0.5</version>",
         "A new update is available!\n\nUpdate version: 1.0.5\nYour version  : 1.0.4\n\nWould you like to update now?",
         true},
        {"older", "<?xml version=\"1.0\"?><version>1.0.3</version>", editor::kNoUpdatesText, false},
        {"no root text", "<?xml version=\"1.0\"?><version/>", editor::kUpdateUnexpectedText, false},
        {"no server", nullptr,
         "Could not access 127.0.0.1 to check for updates.\n\nPlease ensure you are connected to the internet, and "
         "try again later.",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LoopbackHttp> server;
        std::uint16_t port = 0;
        if (c.body != nullptr)
        {
            server = std::make_unique<LoopbackHttp>(LoopbackHttp::Ok(c.body));
            port = server->Port();
        }
        else
            port = LoopbackHttp("").Port(); // nothing listens there once it is gone
        const std::string host = "http://127.0.0.1:" + std::to_string(port);
        editor::WriteEditorString(editor::kUpdateHostKey, (host + "/").c_str());
        ASSERT_EQ(host, editor::GetUpdateHost());

        std::optional<editor::UpdateCheckResult> result;
        editor::CUpdateCheckWorker worker([this](std::function<void()> task) { frame.PostToInterface(task); },
                                          [&](const editor::UpdateCheckResult& r) { result = r; });
        worker.Start(editor::GetUpdateHost(), own);
        ASSERT_TRUE(Eventually([&] {
            frame.Pump();
            return result.has_value();
        }));
        EXPECT_EQ(c.text, result->text);
        EXPECT_EQ(c.offer, result->offerUpdate);
        if (server != nullptr)
        {
            EXPECT_EQ(0u, server->Request().rfind("GET /updates/tumblixdemo/version.xml HTTP/1.1\r\n", 0))
                << server->Request();
        }
    }
    editor::JoinAbandonedUpdateChecks();
}

TEST_F(CommandThreads, CancellingAnUpdateCheckMidwayDropsItsLateAnswer)
{
    auto silent = std::make_unique<LoopbackHttp>(""); // takes the request and never answers
    editor::WriteEditorString(editor::kUpdateHostKey, ("http://127.0.0.1:" + std::to_string(silent->Port())).c_str());
    bool reported = false;
    {
        editor::CUpdateCheckWorker worker([this](std::function<void()> task) { frame.PostToInterface(task); },
                                          [&](const editor::UpdateCheckResult&) { reported = true; });
        worker.Start(editor::GetUpdateHost(), "1.0");
        ASSERT_TRUE(Eventually([&] { return silent->Accepted() > 0; }));
    }               // the dialog goes while the worker waits on the network: no wait here
    silent.reset(); // the connection closes; the worker ends
    editor::JoinAbandonedUpdateChecks();
    frame.Pump();
    EXPECT_FALSE(reported);
}

TEST_F(CommandThreads, TheBugReportIsOneFormPostAndItsReplyBecomesTheStatus)
{
    struct Case
    {
        const char* name;
        const char* reply; // null: nothing listens
        const char* status;
        const char* button;
    };
    const Case cases[] = {
        {"accepted", "Success!", editor::kReportSucceededText, "OK"},
        {"refused", "Refused.", editor::kReportFailedText, "OK"},
        {"no server", nullptr, editor::kReportNoConnectionText, "Cancel"},
    };
    const editor::BugReportForm form{"Ann", "ann@example.org", "The chain stops.", "Push the first domino."};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LoopbackHttp> server;
        std::uint16_t port = 0;
        if (c.reply != nullptr)
        {
            server = std::make_unique<LoopbackHttp>(LoopbackHttp::Ok(c.reply));
            port = server->Port();
        }
        else
            port = LoopbackHttp("").Port();
        std::atomic<int> wakes{0};
        {
            editor::CBugReportSender sender(form, [&] { ++wakes; });
            sender.SetEndpoint("127.0.0.1", port);
            ASSERT_TRUE(sender.Start());
            ASSERT_TRUE(Eventually([&] { return sender.GetProgress().status == c.status; }))
                << sender.GetProgress().status;
            EXPECT_EQ(c.button, sender.GetProgress().button);
            EXPECT_EQ(editor::kReportProgressEnded, sender.GetProgress().progress);
            EXPECT_GT(wakes.load(), 0);
        }
        if (server != nullptr)
        {
            const std::string request = server->Request();
            EXPECT_EQ(0u, request.rfind("POST /userrep.php HTTP/1.1\r\n", 0)) << request;
            EXPECT_NE(std::string::npos, request.find("userreport=")) << request;
            EXPECT_NE(std::string::npos, request.find("The%20chain%20stops.")) << request;
            EXPECT_NE(std::string::npos, request.find("Push%20the%20first%20domino.")) << "the steps go too";
            EXPECT_EQ(1, server->Accepted()) << "one post";
        }
        server.reset();
        EXPECT_EQ(1, editor::WaitForAbandonedBugReports(20000));
    }
}

TEST_F(CommandThreads, ClosingTheReportWhileItConnectsEndsTheWorker)
{
    auto silent = std::make_unique<LoopbackHttp>("");
    {
        editor::CBugReportSender sender({"Ann", "a@b", "Text", ""}, [] {});
        sender.SetEndpoint("127.0.0.1", silent->Port());
        ASSERT_TRUE(sender.Start());
        ASSERT_TRUE(Eventually([&] { return silent->Accepted() > 0; }));
        EXPECT_EQ(editor::kReportProgressConnecting, sender.GetProgress().progress);
    } // closes without waiting for the server
    silent.reset();
    EXPECT_EQ(1, editor::WaitForAbandonedBugReports(20000));
}
