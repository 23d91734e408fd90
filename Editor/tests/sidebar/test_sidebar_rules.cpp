// The help sheet's topics and book topics, and the content browsers' layout, size steps, filter
// cue and colours and sound buttons: plain rules, no document and no display.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CBrowserSheetModel.h"
#include "CHelpSheetModel.h"

using namespace editor;
namespace fs = std::filesystem;

// Each row gives a topic index, the expected action and the topic to go back to. A resetTopic of
// -1 leaves the sheet where it is, while 0 returns it to the first page after a manual or web page
// opens outside it. Indexes on either side of the list, -1 and 7, do nothing.
TEST(HelpSheet, TopicsShowPagesOrOpenManualsAndReturnToTheFirstPage)
{
    using E = CHelpSheetModel::EAction;
    const struct
    {
        int index;
        E action;
        std::string location;
        int resetTopic;
    } cases[] = {
        {0, E::ShowPage, "/h/Sidebar_Navigation.htm", -1},
        {1, E::ShowPage, "/h/Sidebar_Moving.htm", -1},
        {2, E::ShowPage, "/h/Sidebar_Selections.htm", -1},
        {3, E::ShowPage, "/h/Sidebar_Toolbars.htm", -1},
        {4, E::OpenBook, "/h/editor.chm::/Welcome_to_the_Tumblix_Editor.htm", 0},
        {5, E::OpenBook, "/h/scripting.chm::/Welcome_to_the_Tumblix_Editor.htm", 0},
        {6, E::OpenWeb, "https://help.invalid/", 0},
        {7, E::None, "", -1},
        {-1, E::None, "", -1},
    };
    for (const auto& c : cases)
    {
        const CHelpSheetModel::Action action = CHelpSheetModel::ChooseTopic(c.index, "/h", "https://help.invalid/");
        EXPECT_EQ(c.action, action.action) << c.index;
        EXPECT_EQ(c.location, action.location) << c.index;
        EXPECT_EQ(c.resetTopic, action.resetTopic) << c.index;
        // The reset location is compared only where a reset is asked for; the other rows make no
        // promise about it.
        if (c.resetTopic >= 0)
            EXPECT_EQ("/h/Sidebar_Navigation.htm", action.resetLocation);
    }
    EXPECT_STREQ("Editor Manual", CHelpSheetModel::GetTopics()[4].name);

    // The page starts 30 below the top, so a height of 100 leaves 70. A height of 29 would give -1
    // and is held at 0.
    EXPECT_EQ(0, CHelpSheetModel::PageArea(200, 29).height);
    EXPECT_EQ(70, CHelpSheetModel::PageArea(200, 100).height);
    EXPECT_EQ(30, CHelpSheetModel::PageArea(200, 100).y);
    // Both markers in the text are replaced, not just the first, and text without a marker comes
    // back unchanged.
    EXPECT_EQ("/h/Tracks_Toolbar.htm and /h/x",
              CHelpSheetModel::ExpandHelpMarker("<DEFAULTHELPPATH>/Tracks_Toolbar.htm and <DEFAULTHELPPATH>/x", "/h"));
    EXPECT_EQ("none", CHelpSheetModel::ExpandHelpMarker("none", "/h"));
}

TEST(HelpSheet, AManualTopicNamesItsInstalledBookWhateverTheCase)
{
    // The process id in the folder name keeps test runs going on at the same time out of each
    // other's files.
    const fs::path folder = fs::temp_directory_path() / ("help_book_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "editor.hhp") << "[OPTIONS]\n";
    std::string book;
    std::string page;
    // Three conversions at once: backslashes become slashes, the .chm ending becomes .hhp, and
    // "Editor" is matched to the "editor.hhp" on disk despite its case.
    ASSERT_TRUE(CHelpSheetModel::ResolveBookTopic(folder.string() + "\\Editor.CHM::\\Welcome.htm", book, page));
    EXPECT_EQ((folder / "editor.hhp").string(), book);
    EXPECT_EQ("Welcome.htm", page);
    // A book that is not on disk still resolves, with its name kept as written. The page is
    // overwritten with an empty string, so "Welcome.htm" from the call before does not linger.
    ASSERT_TRUE(CHelpSheetModel::ResolveBookTopic(folder.string() + "/other.chm", book, page));
    EXPECT_EQ(folder.string() + "/other.hhp", book);
    EXPECT_EQ("", page);
    // A path that names no .chm book is refused.
    EXPECT_FALSE(CHelpSheetModel::ResolveBookTopic(folder.string() + "/page.htm", book, page));
    fs::remove_all(folder);
}

TEST(ContentBrowser, LayoutLeavesTheScrollColumnAndBottomStrip)
{
    // The numbers come from the edges: 200 - 15 = 185 and 300 - 20 = 280 for the thumbnails. The
    // scroll bar ends at 270, exactly where the spin control begins.
    const BrowserLayout plain = CBrowserSheetModel::Layout(200, 300, false);
    EXPECT_EQ(185, plain.thumbnails.width);
    EXPECT_EQ(280, plain.thumbnails.height);
    EXPECT_EQ(280, plain.managerButton.y);
    EXPECT_EQ(21, plain.filter.x);
    EXPECT_EQ(163, plain.filter.width);
    EXPECT_EQ(270, plain.scrollBar.height);
    EXPECT_EQ(270, plain.spin.y);
    // Zero width is how the layout says that a browser has no play button.
    EXPECT_EQ(0, plain.playButton.width);

    const BrowserLayout sound = CBrowserSheetModel::Layout(200, 300, true);
    EXPECT_EQ(25, sound.playButton.x);
    EXPECT_EQ(50, sound.stopButton.x);
    // The sound buttons push the filter from 21 to 76, and its width shrinks by the same 55, so
    // its right edge stays at 184 in both layouts.
    EXPECT_EQ(76, sound.filter.x);
    EXPECT_EQ(108, sound.filter.width);

    // At 10 by 10 the subtractions would give -5 and -10; sizes are held at zero instead of going
    // negative.
    const BrowserLayout tiny = CBrowserSheetModel::Layout(10, 10, false);
    EXPECT_EQ(0, tiny.thumbnails.width);
    EXPECT_EQ(0, tiny.thumbnails.height);
}

TEST(ContentBrowser, TheSpinnerHasSixStepsAndStartsAtThree)
{
    CBrowserSheetModel browser;
    EXPECT_EQ(3, browser.GetScale());
    // A positive delta lowers the scale and a negative one raises it. From 3 the steps run down to
    // 1 and up to 6, staying put when pushed past either end, and a delta of 0 changes nothing.
    const struct
    {
        int delta;
        int scale;
    } steps[] = {{1, 2}, {1, 1}, {1, 1}, {-1, 2}, {-1, 3}, {-1, 4}, {-1, 5}, {-1, 6}, {-1, 6}, {0, 6}};
    for (const auto& step : steps)
        EXPECT_EQ(step.scale, browser.Spin(step.delta));
}

TEST(ContentBrowser, TheCueNeverFiltersAndReturnsOnLeavingAnEmptyField)
{
    CBrowserSheetModel browser;
    std::string filter = "unchanged";
    EXPECT_TRUE(browser.IsCueShown());
    // While the cue is showing, a text change is reported as no filter change and the output
    // string is left untouched. Without this, the cue's own words would be used as a filter.
    EXPECT_FALSE(browser.FilterTextChanged(CBrowserSheetModel::kCueText, filter));
    EXPECT_EQ("unchanged", filter);
    // Both arguments are true, which is the no-match case further down, yet the cue's colour wins
    // while the cue is shown.
    EXPECT_EQ(CBrowserSheetModel::kCueTextColour, browser.GetFieldColours(true, true).text);

    // The returned string is what the field should now contain: empty on focus, so typing does not
    // start behind the cue.
    EXPECT_EQ("", browser.OnFilterFocus());
    EXPECT_TRUE(browser.FilterTextChanged("gear", filter));
    EXPECT_EQ("gear", filter);
    // No match: white on red in browsers that filter, the field's own colours otherwise.
    EXPECT_TRUE(browser.GetFieldColours(true, true).background);
    EXPECT_EQ(CBrowserSheetModel::kNoMatchBackground, browser.GetFieldColours(true, true).back);
    EXPECT_FALSE(browser.GetFieldColours(false, true).custom);
    EXPECT_FALSE(browser.GetFieldColours(true, false).custom);

    EXPECT_EQ("gear", browser.OnFilterBlur("gear"));
    EXPECT_FALSE(browser.IsCueShown());
    // Only an empty field gets the cue back on blur; "gear" above was returned as it stood.
    EXPECT_EQ(CBrowserSheetModel::kCueText, browser.OnFilterBlur(""));
    EXPECT_TRUE(browser.IsCueShown());
}

// Play needs both a selected clip, passed as the argument, and no earlier play still waiting for
// its stop. The model changes state only through OnPlayed and OnStopped.
TEST(ContentBrowser, StopStaysEnabledFromAPlayUntilPressed)
{
    CBrowserSheetModel sounds;
    EXPECT_FALSE(sounds.CanPlay(false));
    EXPECT_TRUE(sounds.CanPlay(true));
    EXPECT_FALSE(sounds.CanStop());
    sounds.OnPlayed();
    EXPECT_FALSE(sounds.CanPlay(true));
    EXPECT_TRUE(sounds.CanStop());
    sounds.OnStopped();
    EXPECT_TRUE(sounds.CanPlay(true));
}
