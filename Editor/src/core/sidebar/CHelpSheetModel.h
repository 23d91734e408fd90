// The sidebar's "Help" sheet apart from its widgets: the seven topics, what choosing one does,
// where the page area sits, the help-folder marker of the frame's help locations, and how a
// manual's topic ("X.chm::\Page.htm") maps onto the installed HTML help book and page.
// Interface thread only; everything here is plain data.
#pragma once

#include <array>
#include <string>

namespace editor
{

class CHelpSheetModel
{
public:
    enum class EAction
    {
        None,     // no topic chosen
        ShowPage, // the page area goes to location
        OpenBook, // the manual's topic opens in the help viewer; then back to topic 0
        OpenWeb,  // the online help page opens in the desktop browser; then back to topic 0
    };
    struct Topic
    {
        const char* name;
        EAction action;
        const char* location; // after the help folder; the online page is a setting
    };
    struct Action
    {
        EAction action = EAction::None;
        std::string location;
        // After a manual or the web page: the list returns to this topic and the page area to
        // its page.
        int resetTopic = -1;
        std::string resetLocation;
    };
    struct Rect
    {
        int x, y, width, height;
    };

    static constexpr int kTopicCount = 7;
    static constexpr int kFirstPageTopic = 0;
    static constexpr int kPageTop = 30;
    static constexpr const char* kHelpPathMarker = "<DEFAULTHELPPATH>";
    // The settings key and default of the online help page (section "Editor").
    static constexpr const char* kOnlineHelpKey = "OnlineHelpURL";
    static constexpr const char* kDefaultOnlineHelp = "https://tumblix.example.org/editor-help";

    static const std::array<Topic, kTopicCount>& GetTopics();
    // What choosing the topic at index does (any index outside the list: nothing).
    static Action ChooseTopic(int index, const std::string& helpFolder, const std::string& onlinePage);
    // The page shown first, and after a manual or the web page.
    static std::string HomeLocation(const std::string& helpFolder);
    // The page area inside a sheet of this size: below the topic row, never negative.
    static Rect PageArea(int width, int height);
    // Every marker replaced by the help folder.
    static std::string ExpandHelpMarker(const std::string& location, const std::string& helpFolder);

    // A manual's topic "<folder>/X.chm::\Page.htm" as the book "<folder>/X.hhp" and the page
    // "Page.htm" (backslashes read as slashes); false when the text names no ".chm" book.
    static bool ResolveBookTopic(const std::string& topic, std::string& book, std::string& page);
};

} // namespace editor
