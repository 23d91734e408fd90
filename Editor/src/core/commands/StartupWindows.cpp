/*
 * Decides what the editor does as it starts. RunFirstRunCheck counts the start and, on a first
 * one, carries out the user's answer through callbacks. CStartupMenuModel gathers recent files and
 * records the last choice made by a link; ResolveStartupChoice then turns that record into what to
 * open, falling back to a blank set when the file is missing.
 */
#include "StartupWindows.h"

#include <filesystem>

#include "EditorFolders.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "IEditorUi.h"

namespace editor
{

std::string GetStartupConsoleTitle(const std::string& version)
{
    return "Tumblix Editor v" + version;
}

std::string AppendStartupLine(const std::string& log, const std::string& line)
{
    return log + line + "\n";
}

bool RunFirstRunCheck(const FirstRunActions& actions)
{
    // Taken before the writes below change the count, so the answer is about the count this start
    // found.
    const bool firstUse = IsFirstEditorUse() != 0;
    // Every first start leaves the same count, a stored 0 as much as a missing key.
    if (firstUse)
        WriteEditorDWord("EditorUseCount", kFirstStartUseCount);
    else
        IncrementEditorUseCount();
    // Tested after the counting, so a start without a dialog callback is still counted.
    if (!firstUse || !actions.ask)
        return false;
    switch (actions.ask())
    {
    case EFirstRunChoice::Tutorial:
        // A missing callback skips the action, but the result stays true because the dialog was
        // shown.
        if (actions.showHelp)
            actions.showHelp(kEditorHelpBook, kFirstRunTutorialPage);
        break;
    case EFirstRunChoice::SampleSet:
        if (actions.openUntitled)
            actions.openUntitled(GetExtrasPath() + "/" + kFirstRunSampleFile);
        break;
    case EFirstRunChoice::Nothing: break;
    }
    return true;
}

bool ShouldShowStartupMenu(const std::string& commandLineFile, bool firstUse, bool switchOn)
{
    return commandLineFile.empty() && !firstUse && switchOn;
}

void CStartupMenuModel::AddRecentFile(const std::string& path)
{
    // Once six paths are held, later ones are dropped, so the earliest added keep their links.
    if (!path.empty() && m_Recent.size() < kStartupMenuMaxRecent)
        m_Recent.push_back(path);
}

std::vector<std::string> CStartupMenuModel::GetRecentLinkTexts() const
{
    std::vector<std::string> texts;
    for (const std::string& path : m_Recent)
    {
        // "/a/b.set" gives "b.set". Each path yields one text, which keeps the texts' indexes
        // equal to those of the paths.
        const std::size_t slash = path.find_last_of('/');
        texts.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    }
    return texts;
}

std::string CStartupMenuModel::GetTitle(const std::string& version) const
{
    return "Tumblix Editor - Version " + version;
}

bool CStartupMenuModel::OnRecentLink(int id)
{
    const int index = id - kRecentLinkFirstId;
    // The sign is tested before the cast, since a negative index would become a huge unsigned one.
    // With two files, 20000 and 20001 are accepted and 20002 is refused, leaving an earlier choice
    // untouched.
    if (index < 0 || static_cast<std::size_t>(index) >= m_Recent.size())
        return false;
    m_Path = m_Recent[static_cast<std::size_t>(index)];
    m_Choice = EStartupChoice::OpenFile;
    m_bChosen = true;
    return true;
}

bool CStartupMenuModel::OnChooseFile(const std::optional<std::string>& path)
{
    if (!path)
        return false;
    m_Path = *path;
    m_Choice = EStartupChoice::OpenFile;
    m_bChosen = true;
    return true;
}

bool CStartupMenuModel::OnNewProject(const std::optional<std::pair<bool, std::string>>& answer)
{
    if (!answer)
        return false;
    m_Choice = answer->first ? EStartupChoice::NewContentPack : EStartupChoice::NewDominoSet;
    // For a new project this is the template's path, and it may be empty.
    m_Path = answer->second;
    m_bChosen = true;
    return true;
}

void CStartupMenuModel::OnDestroy(bool showOnStartup)
{
    WriteEditorDWord("ShowStartupMenu", showOnStartup ? 1 : 0);
}

StartupOpen ResolveStartupChoice(const CStartupMenuModel& menu)
{
    StartupOpen open;
    switch (menu.GetChoice())
    {
    // Returns before the file check: a content pack takes no path from the menu.
    case EStartupChoice::NewContentPack: open.contentPack = true; return open;
    case EStartupChoice::NewDominoSet:
        open.path = menu.GetPath();
        // A template is opened as an untitled copy; without one the path is empty and the set
        // starts blank.
        open.untitled = !open.path.empty();
        break;
    case EStartupChoice::OpenFile: open.path = menu.GetPath(); break;
    }
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing, so an
    // unreadable path ends in the message too. Folders are refused as well.
    if (!open.path.empty() && !std::filesystem::is_regular_file(open.path, error))
    {
        GetEditorUi().MessageBox("Could not open file '" + open.path + "'", kEditorTitle,
                                 {EMsgButtons::Ok, EMsgIcon::Error});
        // Resets untitled along with the path, so no trace of the template remains.
        open = StartupOpen{};
    }
    return open;
}

} // namespace editor
