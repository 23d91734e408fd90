// The editor's start and end over the staged engine drivers, with a fake window layer and the
// scripted interface service.
#include <cstring>

#include "CEditorApp.h"
#include "TumbleMgr.h"
#include "editor_test_fixture.h"
#include "wait_support.h"
#include "zelVideoEngine.h"

using namespace editor;
using editortest::EditorTest;
using editortest::ReadText;
namespace fs = std::filesystem;

namespace
{
// Runs CEditorApp from InitInstance to ExitInstance and checks what each leaves behind. FakeHost
// stands in for the windows and records the order in which the app opens and closes them, while
// the scripted service in m_ui answers the message boxes. Startup takes the base library down
// before a test, since InitInstance brings it up, and points the driver modules at the staging
// folder. The GracefulEnd value in the user's file links the two halves: 0 once the start has
// begun, 1 after the end.
class FakeHost : public IEditorAppHost
{
public:
    void OpenStartupConsole() override { calls.push_back("startup open"); }
    void CloseStartupConsole() override { calls.push_back("startup close"); }
    bool OpenMainWindow(const std::string& path, bool maximize) override
    {
        calls.push_back("main '" + path + "'" + (maximize ? " maximised" : ""));
        // Logged while the start-up console is still open, so a test can check which consoles a
        // line from the first load is meant for.
        LogToConsoles(TX_MSG_INFO, "loading %s", path.empty() ? "untitled" : path.c_str());
        return opens;
    }
    std::vector<std::string> calls;
    bool opens = true;
};

class Startup : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        zelDestroy(); // the start-up brings the base library up itself
    }
    void TearDown() override
    {
        // Brings the library back up, as it was before SetUp took it down, so that the base class
        // cleans up in the state it left.
        zelInit();
        EditorTest::TearDown();
    }

    // Settings written as a previous run left them (the base library is down between runs).
    template <class Write>
    void BeforeStart(Write write)
    {
        zelInit();
        // The settings files must be set up before the write, or the values would have no file to
        // go to.
        SetUpSettingsFiles();
        write();
        zelDestroy();
    }

    EditorStartOptions Options() const
    {
        EditorStartOptions options = DefaultStartOptions();
        const char* stage = std::getenv("ZEL_STAGE_DIR");
        // Every driver gets a full path in the staging folder, or one in the current folder when
        // the variable is not set.
        for (EngineDriver& driver : options.drivers)
            driver.module = std::string(stage != nullptr ? stage : ".") + "/" + driver.module;
        options.installCrashHandler = false;
        return options;
    }

    std::uint32_t GracefulEnd() const
    {
        const std::string text = ReadText(UserFile());
        // Reads the file's text directly, so it also works while the base library is down. The 12
        // skips the length of "GracefulEnd=", and 99 marks a missing key, which neither 0 nor 1
        // could do.
        const std::size_t at = text.find("GracefulEnd=");
        return at == std::string::npos ? 99u : static_cast<std::uint32_t>(std::atoi(text.c_str() + at + 12));
    }

    void ExpectOneMessage(const std::string& text, const std::string& caption)
    {
        // Stops the helper here on a wrong count, so the lines below do not index an empty list.
        ASSERT_EQ(1u, m_ui->GetCalls().size());
        EXPECT_EQ(text, m_ui->GetCalls()[0].text);
        EXPECT_EQ(caption, m_ui->GetCalls()[0].caption);
        EXPECT_EQ(EMsgButtons::Ok, m_ui->GetCalls()[0].style.buttons);
    }

    FakeHost host;
};
} // namespace

TEST_F(Startup, WithoutTheInstallFolderNothingLoadsAndTheEndIsStillGraceful)
{
    SetInstallPath((m_root / "not there").string());
    // The answer has to be queued before the start, because the scripted service ends the process
    // on a message it cannot answer.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    CEditorApp app(host, Options());
    EXPECT_FALSE(app.InitInstance(""));
    ExpectOneMessage(kNotInstalledText, kNotInstalledCaption);
    EXPECT_EQ(0u, GracefulEnd()) << "written before the check";
    EXPECT_EQ(nullptr, app.GetVideoEngine());
    EXPECT_EQ(nullptr, app.GetScriptingEngine());
    EXPECT_EQ(0u, app.GetConsoleCount());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(0, app.ExitInstance());
    // ExitInstance completes the record even though the start failed and no driver was loaded.
    EXPECT_EQ(1u, GracefulEnd());
}

TEST_F(Startup, ADriverThatCannotLoadIsNamedAndWhatWasUpComesDown)
{
    EditorStartOptions options = Options();
    // Entry 2 is the audio driver. Scripting and video come up before it and physics would follow,
    // which gives the mix of set and null engines checked below.
    options.drivers[2].module = (m_root / "zelnosuchaudio").string();
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    CEditorApp app(host, options);
    EXPECT_FALSE(app.InitInstance(""));
    ExpectOneMessage("Could not load the audio engine from the module '" + options.drivers[2].module + "'.",
                     kEditorTitle);
    // A failed start does not unload what is already up; that is left to ExitInstance, so the
    // caller must still call it.
    EXPECT_NE(nullptr, app.GetScriptingEngine());
    EXPECT_NE(nullptr, app.GetVideoEngine());
    EXPECT_EQ(nullptr, app.GetAudioEngine());
    EXPECT_EQ(nullptr, app.GetPhysicsEngine());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(0, app.ExitInstance());
    EXPECT_EQ(nullptr, app.GetScriptingEngine());
    EXPECT_EQ(nullptr, app.GetVideoEngine());
    EXPECT_EQ(1u, GracefulEnd());
}

// The whole stack comes up; a command-line file that does not exist gives one message and an
// untitled level; the start-up console sees the first load's lines; the end takes it all down.
TEST_F(Startup, AMissingCommandLineFileGivesAMessageThenAnUntitledLevel)
{
    const std::string missing = (m_root / "no level.txl").string();
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    BeforeStart([] {
        WriteEditorDWord("MaximizeOnStartup", 1);
        WriteEditorInputsDWord("GroupSelectHoldDown", 17);
    });
    CEditorApp app(host, Options());
    // Set beforehand to show that falling back to an untitled level clears the flag.
    app.SetNewContentPack(true);
    ASSERT_TRUE(app.InitInstance(missing));
    ExpectOneMessage("Could not open file '" + missing + "'", kEditorTitle);
    EXPECT_FALSE(app.GetNewContentPack());
    // The missing path does not reach the host: after the message it is asked for an empty path,
    // once. The maximised flag comes from the stored setting.
    EXPECT_EQ((std::vector<std::string>{"startup open", "main '' maximised", "startup close"}), host.calls);
    EXPECT_EQ(0u, GracefulEnd());
    EXPECT_EQ(4u, app.GetConsoleCount());
    EXPECT_EQ(17u, GetInputSettings().groupSelectKey);
    EXPECT_NE(nullptr, TumbleMgr_GetVideoModule());
    EXPECT_NE(nullptr, TumbleMgr_GetPhysicsModule());
    EXPECT_NE(nullptr, TumbleMgr_GetScriptingModule());
    EXPECT_NE(nullptr, TumbleMgr_GetAudioModule());

    bool sawLoadLine = false;
    // The line must be marked for the start-up console and not for the frame, which was not open
    // yet when it was logged.
    for (const ConsoleLine& line : app.GetConsoleQueue().Drain())
        if (line.text == "loading untitled")
            sawLoadLine = line.toStartup && !line.toFrame;
    EXPECT_TRUE(sawLoadLine);
    // After the start-up window has closed, a line goes nowhere until the frame opens.
    LogToConsoles(TX_MSG_INFO, "after start-up");
    EXPECT_TRUE(app.GetConsoleQueue().Drain().empty());

    EXPECT_EQ(0, app.ExitInstance());
    EXPECT_EQ(0u, app.GetConsoleCount());
    EXPECT_EQ(0u, TumbleMgr_GetConsoleCount());
    EXPECT_EQ(nullptr, TumbleMgr_GetVideoModule());
    EXPECT_EQ(nullptr, app.GetVideoEngine());
    EXPECT_EQ(1u, GracefulEnd());
}

TEST_F(Startup, ADocumentThatFailsToOpenFallsBackToANewOneOrStopsTheStart)
{
    const fs::path level = m_root / "level.txl";
    // The file exists, so the start gets past the missing-file message and hands the path to the
    // host.
    std::ofstream(level) << "not a level";
    host.opens = false;
    CEditorApp app(host, Options());
    EXPECT_FALSE(app.InitInstance(level.string()));
    // The host refuses twice, first the named file and then the untitled level, and after that the
    // start gives up. The start-up console is closed on this path too.
    EXPECT_EQ((std::vector<std::string>{"startup open", "main '" + level.string() + "'", "main ''", "startup close"}),
              host.calls);
    EXPECT_TRUE(m_ui->GetCalls().empty());
    app.ExitInstance();
}

TEST_F(Startup, AnAcceptedUpdateStartsTheUpdaterOrSaysWhyItCannot)
{
    SetInstallPath((m_root / "not there").string());
    // Two answers are needed: one for the missing install folder, one for the updater that cannot
    // be started.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EditorStartOptions options = Options();
    options.updaterPath = (m_root / "txdemoupdate").string();
    CEditorApp app(host, options);
    app.InitInstance("");
    // The updater is started by ExitInstance, so the flag has to be set before that call. The
    // failed start does not hold it back.
    app.SetUpdateAccepted(true);
    app.ExitInstance();
    ASSERT_EQ(2u, m_ui->GetCalls().size());
    const RecordedUiCall& call = m_ui->GetCalls()[1];
    EXPECT_EQ("Error", call.caption);
    EXPECT_EQ(EMsgIcon::Error, call.style.icon);
    // Code 2 is ENOENT, as the updater's path names no file; the details repeat the system's own
    // text for it.
    EXPECT_EQ(std::string("Failed to launch the update reporting tool with error code 2.\n\nDetails: ") +
                  std::strerror(ENOENT),
              call.text);

    // A program that starts: no message.
    const fs::path updater = m_root / "updater.sh";
    const fs::path started = m_root / "started";
    std::ofstream(updater) << "#!/bin/sh\ntouch '" << started.string() << "'\n";
    // The script needs the execute right, or starting it would fail and ask for a message with no
    // answer queued.
    fs::permissions(updater, fs::perms::owner_all);
    options.updaterPath = updater.string();
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    CEditorApp second(host, options);
    second.InitInstance("");
    second.SetUpdateAccepted(true);
    second.ExitInstance();
    // Two calls from the first app and one from the second, for the install folder again; the
    // updater adds none.
    EXPECT_EQ(3u, m_ui->GetCalls().size());
    // The script runs as its own process and may still be busy when ExitInstance returns, so its
    // file is waited for.
    EXPECT_TRUE(Eventually([&] { return fs::exists(started); }));
}
