// The editor's help books as the editor opens them: every page it names (the manuals' topics, the
// tools' help locations with their anchors, the validation topics, the sidebar's pages) exists
// and the book's contents list it; every link inside the books resolves, anchors included; and
// the scripting pages are exactly what the core's catalogues give, one per event and function,
// none for a name the core does not have.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "TxLevelBuilders.h"
#include "TxScriptingHelp.h"

namespace fs = std::filesystem;

namespace
{

const fs::path kHelp = HELP_DIR;

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The pages a book's contents file lists (its "Local" values).
std::set<std::string> Listed(const std::string& book)
{
    std::set<std::string> pages;
    const std::string text = ReadText(kHelp / (book + ".hhc"));
    const std::regex local("<param name=\"Local\" value=\"([^\"]*)\">", std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), local); it != std::sregex_iterator(); ++it)
        pages.insert((*it)[1]);
    return pages;
}

bool HasAnchor(const fs::path& page, const std::string& anchor)
{
    const std::string text = ReadText(page);
    return text.find("name=\"" + anchor + "\"") != std::string::npos ||
           text.find("id=\"" + anchor + "\"") != std::string::npos;
}

} // namespace

// The pages the editor, its toolbars and its dialogs open by name, with the book that holds them.
TEST(HelpBook, EveryNamedPageExistsAndItsBookListsIt)
{
    const struct
    {
        const char* book; // "" for pages the help sheet shows outside a book
        const char* location;
    } named[] = {
        {"editor", "Welcome_to_the_Tumblix_Editor.htm"},
        {"editor", "Your_First_Domino_Set.htm"},
        {"editor", "Dominoes_Toolbar.htm#Single Domino"},
        {"editor", "Dominoes_Toolbar.htm#Domino Row"},
        {"editor", "Dominoes_Toolbar.htm#Curved Domino Row"},
        {"editor", "Dominoes_Toolbar.htm#Domino Picture"},
        {"editor", "Shapes_Toolbar.htm#Box"},
        {"editor", "Shapes_Toolbar.htm#ChamferBox"},
        {"editor", "Shapes_Toolbar.htm#Sphere"},
        {"editor", "Shapes_Toolbar.htm#Cylinder"},
        {"editor", "Shapes_Toolbar.htm#Incline"},
        {"editor", "Shapes_Toolbar.htm#Stairs"},
        {"editor", "Shapes_Toolbar.htm#Pipe"},
        {"editor", "Widgets_Toolbar.htm#Laser"},
        {"editor", "Widgets_Toolbar.htm#Pulley"},
        {"editor", "Widgets_Toolbar.htm#Wire"},
        {"editor", "Widgets_Toolbar.htm#Gear"},
        {"editor", "Widgets_Toolbar.htm#Socket"},
        {"editor", "Widgets_Toolbar.htm#Light"},
        {"editor", "Widgets_Toolbar.htm#Particles"},
        {"editor", "Widgets_Toolbar.htm#Triggers"},
        {"editor", "Tracks_Toolbar.htm#Flat"},
        {"editor", "Tracks_Toolbar.htm#Straightaway"},
        {"editor", "Tracks_Toolbar.htm#Start"},
        {"editor", "Tracks_Toolbar.htm#Curve"},
        {"editor", "Parrots_Toolbar.htm#Parrot Perch"},
        {"editor", "Parrots_Toolbar.htm#Parrot Hop"},
        {"editor", "Parrots_Toolbar.htm#Parrot"},
        {"editor", "plane.htm"},
        {"editor", "Validation_Creating_Dominoes.htm"},
        {"editor", "Validation_Cameras.htm"},
        {"editor", "Validation_FlyByCam.htm"},
        {"editor", "Validation_DominoSetBasicProps.htm"},
        {"editor", "Editing_Physics_Configurations.htm"},
        {"scripting", "Scripting.htm"},
        {"scripting", "Welcome_to_the_Tumblix_Editor.htm"},
        {"scripting", "Scripting/event_intro.htm"},
        {"scripting", "Scripting/function_intro.htm"},
        {"", "Sidebar_Navigation.htm"},
        {"", "Sidebar_Moving.htm"},
        {"", "Sidebar_Selections.htm"},
        {"", "Sidebar_Toolbars.htm"},
    };
    for (const auto& n : named)
    {
        SCOPED_TRACE(n.location);
        const std::string location = n.location;
        const std::string page = location.substr(0, location.find('#'));
        ASSERT_TRUE(fs::is_regular_file(kHelp / page));
        if (location.size() != page.size())
        {
            EXPECT_TRUE(HasAnchor(kHelp / page, location.substr(page.size() + 1)));
        }
        if (*n.book != '\0')
        {
            EXPECT_TRUE(fs::is_regular_file(kHelp / (std::string(n.book) + ".hhp")));
            EXPECT_EQ(1u, Listed(n.book).count(page));
        }
    }
}

// Every link of every page, contents and index file, and every file a book's project names,
// resolves to a file of the help folder; a link with an anchor finds it in its page.
TEST(HelpBook, EveryLinkInsideTheBooksResolves)
{
    const std::regex link("(?:href|src)=\"([^\"]*)\"|<param name=\"Local\" value=\"([^\"]*)\">", std::regex::icase);
    const std::regex project("^(?:Contents file|Index file|Default topic)=(.*)$");
    int links = 0;
    for (const auto& item : fs::recursive_directory_iterator(kHelp))
    {
        const std::string ext = item.path().extension().string();
        if (!item.is_regular_file() || (ext != ".htm" && ext != ".hhc" && ext != ".hhk" && ext != ".hhp"))
            continue;
        const std::string text = ReadText(item.path());
        std::vector<std::string> targets;
        if (ext == ".hhp")
        {
            std::istringstream lines(text);
            std::string line;
            std::smatch m;
            while (std::getline(lines, line))
                if (std::regex_match(line, m, project))
                    targets.push_back(m[1]);
        }
        else
            for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it)
                targets.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
        for (const std::string& target : targets)
        {
            SCOPED_TRACE(item.path().string() + " -> " + target);
            ASSERT_EQ(std::string::npos, target.find("://")) << "the books link only inside themselves";
            const std::string file = target.substr(0, target.find('#'));
            // Pages link relative to their own folder; the books' files relative to the help folder.
            const fs::path base = ext == ".htm" ? item.path().parent_path() : kHelp;
            const fs::path resolved = file.empty() ? item.path() : base / file;
            ASSERT_TRUE(fs::is_regular_file(resolved));
            EXPECT_NE(0u, fs::relative(resolved, kHelp).string().rfind("..", 0)) << "stays inside the help folder";
            if (file.size() != target.size())
            {
                EXPECT_TRUE(HasAnchor(resolved, target.substr(file.size() + 1)));
            }
            ++links;
        }
    }
    EXPECT_GT(links, 100);
}

// The scripting pages staged are the ones the core's catalogues give now, byte for byte, and
// nothing else: a page per event and function of each source, no page for another name.
TEST(HelpBook, ScriptingPagesAreTheCoresCatalogues)
{
    TxScriptingCatalogue catalogue;
    std::map<std::string, std::string> files;
    {
        TxHeadlessCore core(kTxLevelCompileSeed);
        std::string error;
        ASSERT_TRUE(TxReadScriptingCatalogue(catalogue, error)) << error;
        files = TxScriptingHelpFiles(catalogue);
    }
    for (const auto& [relative, text] : files)
        EXPECT_TRUE(ReadText(kHelp / relative) == text) << relative << " differs from a fresh generation";
    std::size_t pages = 0;
    for (const auto& item : fs::directory_iterator(kHelp / "Scripting"))
    {
        const std::string relative = "Scripting/" + item.path().filename().string();
        EXPECT_EQ(1u, files.count(relative)) << relative << " names nothing the core has";
        ++pages;
    }
    std::size_t names = 0;
    for (const auto* bySource : {&catalogue.events, &catalogue.functions})
        for (const auto& [word, entries] : *bySource)
            names += entries.size();
    EXPECT_EQ(names + 2, pages) << "one page per name and the two introductions";

    // What the catalogues are known to hold, and what they are known not to.
    const struct
    {
        const char* page;
        bool exists;
    } known[] = {
        {"Object_OnCollide.htm", true},
        {"Object_FallForward.htm", true},
        {"Group_ContainsObject.htm", true},
        {"Set_OnDominoesAtRest.htm", true},
        {"Set_GetDominoCount.htm", true},
        {"Group_OnDominoesAtRest.htm", false},
        {"Object_OnDominoToppleStateChange.htm", false}, // a prototype the core knows but no listed event
    };
    for (const auto& k : known)
        EXPECT_EQ(k.exists, fs::exists(kHelp / "Scripting" / k.page)) << k.page;
    // A function of the dominoes only says so; an event every object has says that.
    EXPECT_NE(std::string::npos, ReadText(kHelp / "Scripting/Object_FallForward.htm").find("Available on: Domino."));
    EXPECT_NE(
        std::string::npos,
        ReadText(kHelp / "Scripting/Object_OnCollide.htm").find("function OnCollide(world_object, other_object)"));
    EXPECT_NE(std::string::npos,
              ReadText(kHelp / "Scripting/Object_OnCollide.htm").find("Available on: every world object."));
}
