/*
 * Runs the level being edited in the real game and keeps the editor usable meanwhile.
 * TestPlayInGame validates the set, asks for options, exports the set to a temporary file and
 * hands a self-contained request to a runner thread. RunTestPlay blocks there until the game
 * exits, then a task posted to the interface thread calls OnGameEnded. The joinable state of
 * m_Runner is the record of a running game, so it has to be joined before another can start.
 */
#include "TestPlayInGame.h"

#include <climits>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "EditorFolders.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "LevelValidation.h"
#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "edit/EditMesh.h"

extern char** environ;

namespace editor
{
namespace
{
bool LaunchStdThread(std::function<void()> body, std::thread& thread)
{
    try
    {
        // std::thread throws system_error when no thread can be started. The assignment is then
        // not reached, so thread stays unjoinable and no game counts as running.
        thread = std::thread(std::move(body));
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

std::string ErrorText(int error)
{
    char text[128];
    std::snprintf(text, sizeof(text), kGameStartFailedFormat, error);
    return text;
}

void ShowOk(const std::string& text, EMsgIcon icon)
{
    GetEditorUi().MessageBox(text, kEditorTitle, {EMsgButtons::Ok, icon});
}
} // namespace

TestSettings TestSettings::Read()
{
    TestSettings settings;
    settings.playMusic = ReadEditorTestDWord("PlayMusic", 0) != 0;
    settings.skipFlyBy = ReadEditorTestDWord("SkipFlyBy", 0) != 0;
    settings.animateCamera = ReadEditorTestDWord("AllowPostToppleCamAnimation", 1) != 0;
    return settings;
}

void TestSettings::Write() const
{
    WriteEditorTestDWord("PlayMusic", playMusic ? 1 : 0);
    WriteEditorTestDWord("SkipFlyBy", skipFlyBy ? 1 : 0);
    WriteEditorTestDWord("AllowPostToppleCamAnimation", animateCamera ? 1 : 0);
}

std::vector<std::string> BuildTestPlayArguments(const std::string& setPath, const TestSettings& settings)
{
    // Each option is passed in one of its two states and left out in the other. The default
    // settings add just "playmusic=0" to the two fixed arguments.
    std::vector<std::string> arguments = {"startupmode=test", "startupset=" + setPath};
    if (!settings.playMusic)
        arguments.push_back("playmusic=0");
    if (settings.skipFlyBy)
        arguments.push_back("skipintro=1");
    if (!settings.animateCamera)
        arguments.push_back("allowposttopplecamanimation=0");
    return arguments;
}

std::string GetTestSetPath()
{
    return GetEditorTempPath() + "/" + kTestSetFileName;
}

std::optional<std::string> FindGameProgram()
{
    const std::string install = GetInstallPath().GetString() != nullptr ? GetInstallPath().GetString() : "";
    if (install.empty())
        return std::nullopt;
    char folder[PATH_MAX];
    char program[PATH_MAX];
    // Both paths are resolved through their links before they are compared; realpath also fails
    // when the path does not exist.
    if (realpath(install.c_str(), folder) == nullptr)
        return std::nullopt;
    const std::string candidate = std::string(folder) + "/" + kGameProgramName;
    if (realpath(candidate.c_str(), program) == nullptr)
        return std::nullopt;
    // A link leading out of the installation folder is not the game.
    const std::string inside = std::string(folder) + "/";
    // The slash at the end of inside makes the prefix stop at a folder boundary:
    // "/opt/game-old/Tumblix" does not match "/opt/game/".
    if (std::string(program).compare(0, inside.size(), inside) != 0)
        return std::nullopt;
    struct stat status
    {};
    // The regular file test is needed besides X_OK, because a folder can carry execute permission
    // too.
    if (stat(program, &status) != 0 || !S_ISREG(status.st_mode) || access(program, X_OK) != 0)
        return std::nullopt;
    return std::string(program);
}

int RunTestPlay(const TestPlayRequest& request)
{
    std::vector<std::string> strings;
    strings.push_back(request.program);
    strings.insert(strings.end(), request.arguments.begin(), request.arguments.end());
    // Pointers are taken once strings is complete, since a later push_back could move the texts
    // and leave them dangling. The first element is the program's own name, and the closing null
    // marks the end for posix_spawn.
    std::vector<char*> argv;
    for (std::string& text : strings)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder change happens in the child, so the editor's own current folder stays as it is.
    // The posix_spawn functions return their error code directly rather than through errno.
    int error = posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
    pid_t child = 0;
    if (error == 0)
        error = posix_spawn(&child, request.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error == 0)
    {
        int status = 0;
        // A signal can interrupt the wait; without the retry the set file would be deleted while
        // the game still runs.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    // Reached after a failed spawn as well, so the file goes in both cases. The game's exit status
    // is not passed on: error tells only of the start.
    std::remove(request.setPath.c_str());
    return error;
}

// ---- the interface side ------------------------------------------------------------------------

CTestPlayInGame::CTestPlayInGame(ITestPlayHost& host, TestSettingsDialog dialog)
    : m_Host(host), m_Dialog(std::move(dialog)), m_Launch(LaunchStdThread)
{
}

// Destroying a joinable std::thread ends the program, so the runner is joined first. The join also
// keeps this object and its host reference usable for as long as the runner needs them.
CTestPlayInGame::~CTestPlayInGame()
{
    if (m_Runner.joinable())
        m_Runner.join();
}

bool CTestPlayInGame::WriteTestSet(CTxBasicDominoSet& set)
{
    // The export takes a CDominoSet; a set of another type gives false and writes nothing.
    auto* level = dynamic_cast<CDominoSet*>(&set);
    return level != nullptr && ExportDominoSet(GetTestSetPath(), level, m_Host.GetStandardContentPack());
}

void CTestPlayInGame::TestPlayInGame()
{
    CTxBasicDominoSet* set = m_Host.GetPlaySet();
    // Validation comes last because it opens a dialog on failure, which would be pointless without
    // a set or during a simulation.
    if (set == nullptr || set->IsSimulationRunning() || ValidateDominoSet(set, false) == 0)
        return;
    m_Host.DeselectTool();
    m_Host.CapturePreviewThumbnail();
    // The runner of the earlier request is still waiting, so the file is rewritten under the same
    // path and no second game is started.
    if (IsGameRunning())
    {
        if (WriteTestSet(*set))
            ShowOk(kTestPuzzleUpdatedText, EMsgIcon::Information);
        return;
    }
    TestSettings settings = TestSettings::Read();
    if (!m_Dialog || !m_Dialog(settings))
        return;
    // Stored once the dialog is accepted, so Cancel leaves the saved options alone.
    settings.Write();
    const std::optional<std::string> program = FindGameProgram();
    if (!program)
        return ShowOk(ErrorText(ENOENT), EMsgIcon::Error);
    // Exported after the program is found, so a missing game leaves no temporary file behind.
    if (!WriteTestSet(*set))
        return;
    TestPlayRequest request{*program, BuildTestPlayArguments(GetTestSetPath(), settings),
                            std::filesystem::path(*program).parent_path().string(), GetTestSetPath()};
    // The runner may use this directly, because the destructor waits for it. The task it posts can
    // run after the destructor, so it carries a weak pointer to m_pAlive and does nothing once
    // that has expired.
    auto body = [request = std::move(request), alive = std::weak_ptr<int>(m_pAlive), this] {
        const int error = RunTestPlay(request);
        m_Host.PostToInterface([alive, this, error] {
            if (alive.lock() != nullptr)
                OnGameEnded(error);
        });
    };
    if (!m_Launch(std::move(body), m_Runner))
    {
        // With no runner to delete the file, it is removed here.
        std::remove(GetTestSetPath().c_str());
        ShowOk(kGameThreadFailedText, EMsgIcon::Error);
    }
}

void CTestPlayInGame::OnGameEnded(int error)
{
    // Posting this task is the runner's last act, so the join is brief. It comes before the
    // message, so the game no longer counts as running while the message is up.
    if (m_Runner.joinable())
        m_Runner.join();
    if (error != 0)
        ShowOk(ErrorText(error), EMsgIcon::Error);
}

} // namespace editor
