// The game program from start to finish under its own X server (Xvfb), as a player meets it: started in a
// window with private folders, the main menu shown, the window closed; and the same with missing
// or damaged files, each of which must leave a clear line in the log and cost the player nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tx_play_fixture.h"

namespace fs = std::filesystem;
using namespace txplay;

namespace
{

// Started as a new player starts it: a window, the main menu over its room; closing the window
// ends the program with status 0.
TEST_F(TumblixPlay, StartsInAWindowOnTheMainMenuAndEndsWhenTheWindowCloses)
{
    GameRun run(*folders);
    ASSERT_TRUE(WaitForMenu(run, kRoomShown)) << "log:\n" << folders->Log() << "\nstderr:\n" << run.Stderr();
    const txplay::Frame frame = run.Grab();
    EXPECT_EQ(1024, frame.width);
    EXPECT_EQ(768, frame.height);
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
    const std::string log = folders->Log();
    EXPECT_NE(std::string::npos, log.find("Tumblix Demo")) << log;
    EXPECT_EQ(std::string::npos, log.find("damaged")) << log;
}

// Each missing or damaged file leaves a line naming it in the log, and the game goes on to its
// main menu and ends normally; no saved file is changed.
TEST_F(TumblixPlay, MissingOrDamagedFilesAreNamedInTheLogAndCostNothing)
{
    struct Case
    {
        const char* what;
        std::set<std::string> leftOut;      // Data files missing
        std::vector<std::string> arguments; // extra program arguments
        bool damagedProfile;                // an older whole profile and a newer damaged one
        double menuShare;                   // the menu's light share; 0: no window expected
        std::string logged;                 // text the log must hold
        std::string stderrText;             // text stderr must hold (may be empty)
        int status;                         // the program's exit status
    };
    const Case cases[] = {
        {"no menu room", {"mainmenu.set"}, {}, false, kMenuShown, "mainmenu.set", "", 0},
        {"no sound clips", {"std.ats", "stddemo.ats"}, {}, false, kRoomShown, "stddemo.ats", "", 0},
        {"a damaged newest profile", {}, {}, true, kRoomShown, "damaged profile file", "", 0},
        {"no physics driver",
         {},
         {"PhysicsModule=nosuchphysics"},
         false,
         0.0,
         "nosuchphysics",
         "Could not create the physics engine from the module 'nosuchphysics'",
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        folders = std::make_unique<GameFolders>(fs::path(TX_STAGE_DIR));
        folders->MakeInstall(c.leftOut);
        const fs::path older = folders->SaveFolder() / "save0000.txs";
        const fs::path newer = folders->SaveFolder() / "save0001.txs";
        Bytes olderBytes;
        Bytes newerBytes;
        if (c.damagedProfile)
        {
            olderBytes = ProfileFile(2);
            const Bytes whole = ProfileFile(7);
            newerBytes = Bytes(whole.begin(), whole.end() - 3);
            WriteBytes(older, olderBytes);
            WriteBytes(newer, newerBytes);
            fs::last_write_time(older, fs::last_write_time(newer) - std::chrono::hours(1));
        }
        GameRun run(*folders, c.arguments);
        if (c.menuShare > 0.0)
        {
            ASSERT_TRUE(WaitForMenu(run, c.menuShare, c.what)) << "log:\n"
                                                               << folders->Log() << "\nstderr:\n"
                                                               << run.Stderr();
            EXPECT_TRUE(run.WaitForLog(c.logged)) << folders->Log();
            run.CloseWindow();
        }
        EXPECT_EQ(c.status, run.WaitForExit()) << run.Stderr();
        const std::string log = folders->Log();
        EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
        if (!c.stderrText.empty())
        {
            EXPECT_NE(std::string::npos, run.Stderr().find(c.stderrText)) << run.Stderr();
        }
        if (c.damagedProfile)
        {
            EXPECT_NE(std::string::npos, log.find(newer.string())) << log;
            EXPECT_EQ(olderBytes, ReadBytes(older)) << "the whole profile stays as it was";
            EXPECT_EQ(newerBytes, ReadBytes(newer)) << "the damaged profile stays on disk byte for byte";
        }
    }
}

// The main menu's "New Game" (its entry under the logo, at the content's fixed layout) leads
// through the loader into the first puzzle level ("l1d.set") in play, its heads-up display drawn.
TEST_F(TumblixPlay, NewGameLoadsTheFirstLevelIntoPlay)
{
    GameRun run(*folders);
    ASSERT_TRUE(WaitForMenu(run, kRoomShown));
    const std::size_t menuLog = folders->Log().size();
    run.Click(kNewGameX, kNewGameY);
    ASSERT_TRUE(run.WaitUntil([&] { return folders->Log().find("l1d.set", menuLog) != std::string::npos; }))
        << folders->Log();
    ASSERT_TRUE(run.WaitUntil([&] {
        const std::string log = folders->Log();
        const std::size_t at = log.find("l1d.set", menuLog);
        return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
    })) << folders->Log();
    // The play screen's frame: the bar along the top and the tool buttons down the left side are
    // drawn over the level.
    EXPECT_TRUE(run.WaitUntil([&] {
        const txplay::Frame frame = run.Grab();
        return frame.LitShare(0, 0, 1024, 40) > 0.9 && frame.LitShare(0, 60, 90, 520) > 0.2;
    }));
    KeepFrame(run.Grab(), "level");
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

} // namespace
