// The staged Editor program under the test-only switch: its message boxes come from a file of
// answers and are written to the editor's log, where this test reads them.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>

#include "CScriptedEditorUi.h"
#include "editor_test_fixture.h"
#include "wait_support.h"

using editortest::EditorTest;
using editortest::ReadText;
namespace fs = std::filesystem;

// Runs the Editor as a child process and judges it from outside, by how it ends and by the text of
// its log. SetUp() writes the settings, the answers and the plug-in link first, because the child
// gets its environment from this process at the moment Start() spawns it. The tests then poll the
// log or the child with Eventually(). Where the editor is expected to keep running, the test sends
// SIGTERM and collects it with WaitForEnd().
extern char** environ;

namespace
{
class Program : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Not a first run: the first-run dialog stays away.
        editor::WriteEditorDWord("EditorUseCount", 1);
        std::ofstream(m_answers) << "message ok\n";
        setenv(editor::kScriptedUiVariable, m_answers.c_str(), 1);
        // The default toolbars, found where the editor looks for its plug-ins.
        fs::create_directories(m_plugIns);
        fs::create_symlink(STOCKBARS_MODULE, m_plugIns / "stockbars.so");
    }
    void TearDown() override
    {
        // The variable belongs to the whole test process, so leaving it set would pass it on to
        // later tests.
        unsetenv(editor::kScriptedUiVariable);
        EditorTest::TearDown();
    }

    pid_t Start(const std::vector<std::string>& arguments)
    {
        // posix_spawn() wants char* entries; they point into the caller's strings, which outlive
        // the call, and the list must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(EDITOR_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(0, posix_spawn(&pid, EDITOR_PROGRAM, nullptr, nullptr, argv.data(), environ));
        return pid;
    }

    // The program's exit status, or -1 when it has not ended within the patience.
    static int WaitForEnd(pid_t pid)
    {
        int status = -1;
        // With WNOHANG, waitpid() gives 0 while the child runs, so the poll goes on; the call that
        // returns the pid also reaps the child. The status is the raw wait value, not the exit
        // code: an exit with 3 reads as 768.
        const bool ended = Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        return ended ? status : -1;
    }

    std::string Log() const { return ReadText(UserFile().parent_path() / "editor.log"); }

    // Built from the fixture's m_root, which is ready because base class members are initialised
    // first.
    const fs::path m_answers = m_root / "answers.txt";
    const fs::path m_plugIns = m_install / "Data" / "PlugIns";
};
} // namespace

TEST_F(Program, WithoutAnInstallFolderItSaysSoAndEnds)
{
    // Replaces the fixture's path before the start, with a folder that was never made.
    SetInstallPath((m_root / "not there").string());
    const pid_t pid = Start({});
    const int status = WaitForEnd(pid);
    ASSERT_NE(-1, status);
    EXPECT_NE(std::string::npos,
              Log().find("MessageBox caption=Could not find install path text=The Tumblix Editor is not properly "
                         "installed on your computer. Please try reinstalling. buttons=ok icon=error"))
        << Log();
}

TEST_F(Program, AMissingCommandLineFileIsOneMessageThenTheEditorRuns)
{
    const std::string missing = (m_root / "gone.txl").string();
    const pid_t pid = Start({missing});
    const std::string expected = "MessageBox caption=Tumblix Editor text=Could not open file '" + missing + "'";
    EXPECT_TRUE(Eventually([&] { return Log().find(expected) != std::string::npos; })) << Log();
    // Still running with its main window: no second message came.
    int status = 0;
    // 0 means the child exists and has not ended; its pid here would mean it had already been
    // reaped.
    EXPECT_EQ(0, waitpid(pid, &status, WNOHANG));
    kill(pid, SIGTERM);
    EXPECT_NE(-1, WaitForEnd(pid));
    const std::string log = Log();
    // The first and last match at one position mean a single message box. With none, both would be
    // npos and equal too, but the wait above has already looked for the message.
    EXPECT_EQ(log.find("MessageBox"), log.rfind("MessageBox")) << log;
}

TEST_F(Program, TheWindowComesUpWithTheDefaultToolbarsAndAnEndRequestEndsIt)
{
    const pid_t pid = Start({});
    const std::string loaded = "Loaded plug-in file " + (m_plugIns / "stockbars.so").string();
    EXPECT_TRUE(Eventually([&] { return Log().find(loaded) != std::string::npos; })) << Log();
    EXPECT_TRUE(Eventually([&] { return Log().find("std.ats") != std::string::npos; }))
        << "the missing standard pack is named once: " << Log();
    int status = 0;
    EXPECT_EQ(0, waitpid(pid, &status, WNOHANG)) << Log();
    kill(pid, SIGTERM);
    EXPECT_NE(-1, WaitForEnd(pid));
    // Read after the end, so a box shown while closing would count as well.
    EXPECT_EQ(std::string::npos, Log().find("MessageBox")) << Log();
}

TEST_F(Program, WithoutFourPlugInToolbarsTheWindowIsNotMadeAndTheEditorSaysWhy)
{
    // Removes only the link made in SetUp(), not the module it points to; the plug-in folder stays
    // but is empty, hence the 0 in the message.
    fs::remove(m_plugIns / "stockbars.so");
    const pid_t pid = Start({});
    const int status = WaitForEnd(pid);
    ASSERT_NE(-1, status);
    EXPECT_NE(std::string::npos, Log().find("MessageBox caption=Tumblix Editor text=The toolbar plug-ins gave 0 "
                                            "toolbars; the editor needs at least 4. buttons=ok icon=error"))
        << Log();
}
