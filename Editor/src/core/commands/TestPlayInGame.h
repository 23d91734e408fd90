// Test play in the game: the level is written to a temporary file ("editor.set" in the editor's
// temporary folder), the designer picks a few start-up options, and the game program "Tumblix"
// of the installation folder is started in test mode on that file. A runner thread waits for the
// game to end, deletes the file and tells the interface thread, which joins it. While the game
// runs, asking again rewrites the file and says to reload it in the game.
//
// The game program is found, never built from outside text: it is the fixed name in the
// installation folder, taken only when it resolves to an executable regular file inside that
// folder. It is started with posix_spawn and an argument vector (no shell): "startupmode=test",
// "startupset=<temporary file>", then the options as separate elements; its current folder is the
// installation folder.
//
// Threads: everything runs on the interface thread except the runner, which only spawns, waits,
// deletes the file and posts one task to the interface thread; it owns its request.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CTxBasicDominoSet;
class CTxMachineTemplateSet;

namespace editor
{

constexpr const char* kGameProgramName = "Tumblix";
constexpr const char* kTestSetFileName = "editor.set";
constexpr const char* kTestSettingsCaption = "Tumblix Test Settings";
constexpr const char* kTestPuzzleUpdatedText =
    "The test puzzle has been updated. Please reload the set from the Tumblix game.";
constexpr const char* kGameThreadFailedText = "Failed to execute game thread";
// %d: the system's error code.
constexpr const char* kGameStartFailedFormat = "Could not open Tumblix. Last error returned %d";

// The three check boxes of the settings dialog, as "Editor Test Settings" keeps them.
struct TestSettings
{
    bool playMusic = false;     // "PlayMusic", "Play Music"
    bool skipFlyBy = false;     // "SkipFlyBy", "Skip Introduction Fly-by"
    bool animateCamera = true;  // "AllowPostToppleCamAnimation", "Animate Camera During Toppling"
    static TestSettings Read(); // with the keys' defaults
    void Write() const;         // 1 checked, 0 unchecked
};

// The game's arguments after the program's own name.
std::vector<std::string> BuildTestPlayArguments(const std::string& setPath, const TestSettings& settings);

// The game program of the installation folder, or nothing when there is none that may be run.
std::optional<std::string> FindGameProgram();

// The path of the temporary level file.
std::string GetTestSetPath();

// One run of the game: spawns the program, waits for it, deletes the set file (on every path)
// and calls ended with 0 or the spawn's error code, on the runner thread.
struct TestPlayRequest
{
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
    std::string setPath;
};
int RunTestPlay(const TestPlayRequest& request);

// The settings dialog: shown with the stored settings; true with the chosen ones on "Begin
// Testing", false on Cancel.
using TestSettingsDialog = std::function<bool(TestSettings& settings)>;

// What test play needs of the frame (interface thread, except PostToInterface).
class ITestPlayHost
{
public:
    virtual ~ITestPlayHost() = default;
    virtual void PostToInterface(std::function<void()> task) = 0;
    virtual CTxBasicDominoSet* GetPlaySet() = 0;
    virtual CTxMachineTemplateSet* GetStandardContentPack() = 0;
    virtual void DeselectTool() = 0;
    // Refreshes the set's preview picture from the active view.
    virtual void CapturePreviewThumbnail() = 0;
};

class CTestPlayInGame
{
public:
    CTestPlayInGame(ITestPlayHost& host, TestSettingsDialog dialog);
    // Waits for a game still running (its runner ends when the game does).
    ~CTestPlayInGame();
    CTestPlayInGame(const CTestPlayInGame&) = delete;
    CTestPlayInGame& operator=(const CTestPlayInGame&) = delete;

    void TestPlayInGame();
    bool IsGameRunning() const { return m_Runner.joinable(); }
    // The runner's end, on the interface thread: joins it so the next request starts a new game.
    void OnGameEnded(int error);

    using ThreadLauncher = std::function<bool(std::function<void()> body, std::thread& thread)>;
    void SetThreadLauncher(ThreadLauncher launcher) { m_Launch = std::move(launcher); }
    // Replaces the settings dialog (a test answers it without a window).
    void SetSettingsDialog(TestSettingsDialog dialog) { m_Dialog = std::move(dialog); }

private:
    bool WriteTestSet(CTxBasicDominoSet& set);

    ITestPlayHost& m_Host;
    TestSettingsDialog m_Dialog;
    ThreadLauncher m_Launch;
    std::thread m_Runner;
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);
};

} // namespace editor
