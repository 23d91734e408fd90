/*
 * Turns a choice from a fixed topic table into an action with full locations, and works out the
 * paths and page area the sheet needs. ChooseTopic joins the help folder to a topic's location;
 * for a manual, the result has the form that ResolveBookTopic splits into a project file and a
 * page. No state is kept between calls, and the disk is read only by ResolveBookTopic, through
 * FindNoCase.
 */
#include "CHelpSheetModel.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace editor
{
namespace
{
constexpr const char* kHomePage = "/Sidebar_Navigation.htm";
constexpr const char* kBookSuffix = ".chm";
constexpr const char* kBookTopicSeparator = "::";
constexpr const char* kBookProjectSuffix = ".hhp";

using E = CHelpSheetModel::EAction;
// The position in this table is the index ChooseTopic takes. Entry 0 must stay the home page,
// because the reset pairs kFirstPageTopic with kHomePage.
constexpr std::array<CHelpSheetModel::Topic, CHelpSheetModel::kTopicCount> kTopics = {{
    {"Camera Navigation", E::ShowPage, "/Sidebar_Navigation.htm"},
    {"Moving Objects", E::ShowPage, "/Sidebar_Moving.htm"},
    {"Selecting Objects", E::ShowPage, "/Sidebar_Selections.htm"},
    {"Toolbar Button List", E::ShowPage, "/Sidebar_Toolbars.htm"},
    {"Editor Manual", E::OpenBook, "/editor.chm::/Welcome_to_the_Tumblix_Editor.htm"},
    {"Scripting Manual", E::OpenBook, "/scripting.chm::/Welcome_to_the_Tumblix_Editor.htm"},
    {"Online Help", E::OpenWeb, ""},
}};

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, so each char is passed as
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
// The path itself when it exists, else the first file of its folder whose name matches ignoring
// case, else the path unchanged.
std::string FindNoCase(const std::string& path)
{
    namespace fs = std::filesystem;
    // The error_code overloads report a missing or unreadable folder here instead of throwing; the
    // loop then ends and the path is returned unchanged.
    std::error_code error;
    const fs::path wanted(path);
    if (fs::exists(wanted, error))
        return path;
    const std::string name = Lower(wanted.filename().string());
    // A bare file name has no parent, so the current folder is searched and the match is returned
    // without a folder too.
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (Lower(it->path().filename().string()) == name)
            return (wanted.has_parent_path() ? it->path() : it->path().filename()).string();
    return path;
}
} // namespace

const std::array<CHelpSheetModel::Topic, CHelpSheetModel::kTopicCount>& CHelpSheetModel::GetTopics()
{
    return kTopics;
}

std::string CHelpSheetModel::HomeLocation(const std::string& helpFolder)
{
    return helpFolder + kHomePage;
}

CHelpSheetModel::Action CHelpSheetModel::ChooseTopic(int index, const std::string& helpFolder,
                                                     const std::string& onlinePage)
{
    Action action;
    if (index < 0 || index >= kTopicCount)
        return action;
    const Topic& topic = kTopics[static_cast<std::size_t>(index)];
    action.action = topic.action;
    action.location = topic.action == E::OpenWeb ? onlinePage : helpFolder + topic.location;
    if (topic.action != E::ShowPage)
    {
        // ShowPage leaves resetTopic at -1, so the list stays on the chosen topic.
        action.resetTopic = kFirstPageTopic;
        action.resetLocation = HomeLocation(helpFolder);
    }
    return action;
}

CHelpSheetModel::Rect CHelpSheetModel::PageArea(int width, int height)
{
    // A sheet 200 wide and 20 high gives y 30, width 200 and height 0.
    return Rect{0, kPageTop, std::max(width, 0), std::max(height - kPageTop, 0)};
}

std::string CHelpSheetModel::ExpandHelpMarker(const std::string& location, const std::string& helpFolder)
{
    std::string result = location;
    const std::string marker = kHelpPathMarker;
    // The search resumes behind the inserted folder, so a folder that itself contains the marker
    // cannot make the loop endless.
    for (std::size_t at = result.find(marker); at != std::string::npos;
         at = result.find(marker, at + helpFolder.size()))
        result.replace(at, marker.size(), helpFolder);
    return result;
}

bool CHelpSheetModel::ResolveBookTopic(const std::string& topic, std::string& book, std::string& page)
{
    std::string path = topic;
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t separator = path.find(kBookTopicSeparator);
    // Without a separator the length is npos, so the whole text is the book and the page stays
    // empty.
    const std::string bookPath = path.substr(0, separator);
    const std::string suffix = kBookSuffix;
    // The length test must come first: the subtraction would wrap for a shorter path. On false,
    // book and page are left untouched.
    if (bookPath.size() < suffix.size() || Lower(bookPath.substr(bookPath.size() - suffix.size())) != suffix)
        return false;
    book = FindNoCase(bookPath.substr(0, bookPath.size() - suffix.size()) + kBookProjectSuffix);
    page.clear();
    if (separator != std::string::npos)
    {
        page = path.substr(separator + std::char_traits<char>::length(kBookTopicSeparator));
        // "help/Editor.CHM::\A.htm" gives the book "help/Editor.hhp" and the page "A.htm".
        page.erase(0, page.find_first_not_of('/'));
    }
    return true;
}

} // namespace editor
