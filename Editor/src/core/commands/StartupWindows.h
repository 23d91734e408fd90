// The rules of the windows of the editor's start: the start-up console's title and log, the
// first-run check with its dialog's three choices, and the start-up menu (held behind a fixed
// switch that is off; its rules are complete so that turning it on needs only its window).
// Interface thread.
#pragma once

#include <cstdint>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace editor
{

// ---- start-up console ----
// "Tumblix Editor v<version>".
std::string GetStartupConsoleTitle(const std::string& version);
// The log after one more line: the line and a line end appended.
std::string AppendStartupLine(const std::string& log, const std::string& line);

// ---- first run ----
constexpr const char* kFirstRunCaption = "Tumblix Editor";
constexpr const char* kFirstRunWelcome = "Welcome to the Tumblix Editor!";
constexpr const char* kFirstRunPrompt = "Please press one of the three buttons below on the left to get started.";
constexpr const char* kFirstRunTutorialText =
    "I would like to begin learning how to make domino puzzles by following a "
    "tutorial in the help manual.";
constexpr const char* kFirstRunSampleText = "I would like to begin learning how to make domino puzzles by opening a "
                                            "simple domino set and tinkering with it.";
constexpr const char* kFirstRunNothingText = "No help please; just take me straight to the editor.";
// The tutorial's help book and page, and the sample level in the installation's Extras folder.
constexpr const char* kEditorHelpBook = "editor";
constexpr const char* kFirstRunTutorialPage = "Your_First_Domino_Set.htm";
constexpr const char* kFirstRunSampleFile = "Your First Domino Set.set";

enum class EFirstRunChoice
{
    Tutorial,
    SampleSet,
    Nothing, // "No help please", Escape or the close box
};

struct FirstRunActions
{
    // The dialog, shown modally over the main window.
    std::function<EFirstRunChoice()> ask;
    // Opens a page of a help book of the installation's Help folder.
    std::function<void(const std::string& book, const std::string& page)> showHelp;
    // Opens the level as an untitled document (not under its own name).
    std::function<void(const std::string& path)> openUntitled;
};

// "EditorUseCount" after a first start.
constexpr std::uint32_t kFirstStartUseCount = 2;

// The main frame's first-run check, the last step of its creation: "EditorUseCount" is counted
// up on every start; a start that found it 0 or missing is a first start, stores 2 and shows the
// dialog. True when the dialog was shown.
bool RunFirstRunCheck(const FirstRunActions& actions);

// ---- start-up menu ----
// The switch that would offer the start-up menu; fixed and off.
constexpr bool kStartupMenuSwitch = false;
constexpr std::size_t kStartupMenuMaxRecent = 6;
constexpr int kRecentLinkFirstId = 20000;
constexpr int kNewProjectLinkId = 1177;
constexpr int kChooseFileLinkId = 1007;
constexpr const char* kStartupMenuFilter = "Tumblix Files (.set)|*.set|All Files (*.*)|*.*";

// Whether the application offers the menu: no file named on the command line, not the first use,
// and the switch on.
bool ShouldShowStartupMenu(const std::string& commandLineFile, bool firstUse, bool switchOn);

enum class EStartupChoice
{
    NewDominoSet, // blank, or from the template at path
    NewContentPack,
    OpenFile,
};

class CStartupMenuModel
{
public:
    // At most kStartupMenuMaxRecent get links; empty entries are skipped.
    void AddRecentFile(const std::string& path);
    const std::vector<std::string>& GetRecentFiles() const { return m_Recent; }
    // The link texts: the part of each path after its last "/" (the whole path without one).
    std::vector<std::string> GetRecentLinkTexts() const;
    std::string GetTitle(const std::string& version) const;

    // A link's click: a recent file, "Choose File..." with the chosen path (nothing: cancelled),
    // "New Project..." with the new-document dialog's answer (nothing: cancelled; content pack or
    // not, template path). True when a choice was made.
    bool OnRecentLink(int id);
    bool OnChooseFile(const std::optional<std::string>& path);
    bool OnNewProject(const std::optional<std::pair<bool, std::string>>& answer);
    // The OK action ends the dialog only once a choice is made (Return alone does nothing).
    bool CanEnd() const { return m_bChosen; }
    EStartupChoice GetChoice() const { return m_Choice; }
    const std::string& GetPath() const { return m_Path; }

    // The check box "Show this screen on startup" is written to "ShowStartupMenu" when the
    // window goes.
    void OnDestroy(bool showOnStartup);

private:
    std::vector<std::string> m_Recent;
    EStartupChoice m_Choice = EStartupChoice::NewDominoSet;
    std::string m_Path;
    bool m_bChosen = false;
};

// What the application opens after the menu: the path to open ("" for a new document), whether a
// new content pack, whether as an untitled copy; a missing file shows "Could not open file
// '<path>'" (IEditorUi, error icon) and gives a new domino set.
struct StartupOpen
{
    bool contentPack = false;
    std::string path;
    bool untitled = false;
};
StartupOpen ResolveStartupChoice(const CStartupMenuModel& menu);

} // namespace editor
