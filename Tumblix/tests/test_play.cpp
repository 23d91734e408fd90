// The game program from start to finish under its own X server (Xvfb), as a player meets it: started in a
// window with private folders, the main menu shown, the window closed; and the same with missing
// or damaged files, each of which must leave a clear line in the log and cost the player nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tx_play_driver.h"

namespace fs = std::filesystem;
using txplay::GameFolders;
using txplay::GameRun;
using Bytes = std::vector<std::uint8_t>;

namespace
{

// The main menu over its room fills most of the window; over black (no room) its logo, entries
// and pointer still light part of it.
constexpr double kRoomShown = 0.30;
constexpr double kMenuShown = 0.005;
// "New Game", the main menu's first entry, in the 1024 x 768 window.
constexpr int kNewGameX = 512;
constexpr int kNewGameY = 306;

void PutLE32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One record: size, tag, name with its NUL, type, data.
Bytes Record(std::uint32_t tag, const std::string& name, std::uint8_t type, const Bytes& data = {})
{
    Bytes out;
    PutLE32(out, static_cast<std::uint32_t>(10 + name.size() + data.size()));
    PutLE32(out, tag);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.push_back(type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A player profile with one hint token count, as the game writes it at the head of a save.
Bytes ProfileFile(std::uint32_t tokens)
{
    Bytes count;
    PutLE32(count, tokens);
    return Record(0x80001100u, "Profile", 7, Record(0x8000110Au, "", 3, count));
}

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class TumblixPlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own X server: the driver's pointer must not wander into another test's window,
        // and the program's window is the only one on it.
        server = std::make_unique<txplay::PrivateXServer>();
        if (!server->Running())
            GTEST_SKIP() << "no private X server for the game: " << server->Failure();
        if (!fs::exists(fs::path(TX_STAGE_DIR) / "tumblemgr.so") ||
            !fs::exists(fs::path(TX_STAGE_DIR) / "Data" / "mainmenu.set"))
            GTEST_SKIP() << "the game core or its content was not built into " << TX_STAGE_DIR;
        folders = std::make_unique<GameFolders>(fs::path(TX_STAGE_DIR));
    }

    // Waits for the window and then for the menu's light share to reach the share given.
    // With TX_PLAY_FRAMES set to a folder, the last frame looked at is kept there as name.ppm.
    static bool WaitForMenu(GameRun& run, double share, const std::string& name = "menu")
    {
        txplay::Frame last;
        const bool shown = run.WaitForWindow() && run.WaitUntil([&] {
            last = run.Grab();
            return last.LitShare() >= share;
        });
        if (const char* keep = std::getenv("TX_PLAY_FRAMES"))
            last.WritePpm(fs::path(keep) / (name + ".ppm"));
        if (!shown)
            ADD_FAILURE() << "the menu's lit share stayed at " << last.LitShare() << " (wanted " << share << ")";
        return shown;
    }

    std::unique_ptr<txplay::PrivateXServer> server;
    std::unique_ptr<GameFolders> folders;
};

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

} // namespace

namespace
{

// The rest of the player's road through the real program: waiting for the click positions of the
// menu room, the level select seen from checkpoint 'J', the toy column and a known domino to be
// taken from the content's fixed layout and checked against the drawn frames.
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
    if (const char* keep = std::getenv("TX_PLAY_FRAMES"))
        run.Grab().WritePpm(fs::path(keep) / "level.ppm");
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

// The rest of the player's road through the real program.
TEST_F(TumblixPlay, APuzzlePlayedThroughIsSavedAndFoundAgain)
{
    GTEST_SKIP() << "not scripted yet: after the level is in play, the road (a toy placed from the toy box, "
                    "the first domino pushed, the auto-save, the win captions, the \"Puzzle Select\" save, "
                    "the second start offering \"Continue\") needs the click positions of the toy column and "
                    "a known domino taken from the content's fixed layout";
}

TEST_F(TumblixPlay, ALostPuzzleOffersTryAgainAndReloads)
{
    GTEST_SKIP() << "not scripted yet: needs a level fixture that cannot be won and the clicks that reach it "
                    "through the level select";
}

TEST_F(TumblixPlay, ATruncatedLevelAndAReadOnlySaveFolderAreMetWithTheirMessages)
{
    GTEST_SKIP() << "not scripted yet: both cases are reached only by clicking into a level (\"The domino set is "
                    "inaccessible or corrupt.\" from the loader, \"The Save Operation failed.\" from a save)";
}

} // namespace
