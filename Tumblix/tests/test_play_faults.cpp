// The game program's roads that do not end in a won puzzle, under its own X server: a puzzle
// that cannot be won ends on the lose screen and is played again, a damaged level is refused
// with its reason and leads back to the main menu, and a documents folder the game cannot write
// makes the save fail without ending play.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tx_play_fixture.h"
#include "tx_play_views.h"

namespace fs = std::filesystem;
using namespace txplay;

namespace
{

// "Try Again", the lose menu's first entry.
constexpr int kTryAgainX = 512;
constexpr int kTryAgainY = 442;
// The lose menu's board: a band of its gold rim along its top, and a strip of its blue inside
// left of the first of the dominoes it shows.
constexpr int kBoardRimX0 = 300;
constexpr int kBoardRimY0 = 63;
constexpr int kBoardRimX1 = 720;
constexpr int kBoardRimY1 = 70;
constexpr long kRimLeast = 100;
constexpr int kBoardInsideX0 = 282;
constexpr int kBoardInsideY0 = 90;
constexpr int kBoardInsideX1 = 318;
constexpr int kBoardInsideY1 = 260;
// "Start Over", the lose menu's second entry.
constexpr int kStartOverX = 512;
constexpr int kStartOverY = 492;
// The play menu's (Esc) "Save Game" and "Win This Puzzle (Beta Cheat)", its third and seventh
// entries.
constexpr int kSaveGameX = 512;
constexpr int kSaveGameY = 484;
constexpr int kWinPuzzleX = 512;
constexpr int kWinPuzzleY = 684;
// The "Auto-Saving..." box in the middle of the window: dark inside.
constexpr int kAutoSaveX0 = 380;
constexpr int kAutoSaveY0 = 360;
constexpr int kAutoSaveX1 = 640;
constexpr int kAutoSaveY1 = 410;
// A place on the table away from every domino.
constexpr int kTableX = 800;
constexpr int kTableY = 600;
// The save message's box (a band along its top, above the text) and its "OK".
constexpr int kMessageX0 = 270;
constexpr int kMessageY0 = 318;
constexpr int kMessageX1 = 750;
constexpr int kMessageY1 = 340;
constexpr int kMessageOkX = 512;
constexpr int kMessageOkY = 436;
// How long one click on a domino is given to start its push before the click is made again.
constexpr std::chrono::seconds kPushWait{30};
// How long the pointer rests on the first domino before it is moved off and back again.
constexpr std::chrono::seconds kPointAgain{3};
// How long Esc is given to open the play menu before it is pressed again.
constexpr std::chrono::seconds kEscapeAgain{15};

// The mean red and blue of a box of the frame.
void MeanRedBlue(const Frame& frame, int x0, int y0, int x1, int y1, long& red, long& blue)
{
    red = 0;
    blue = 0;
    long count = 0;
    for (int y = y0; y < y1 && y < frame.height; ++y)
        for (int x = x0; x < x1 && x < frame.width; ++x)
        {
            const std::size_t at = (std::size_t(y) * std::size_t(frame.width) + std::size_t(x)) * 3;
            red += frame.rgb[at];
            blue += frame.rgb[at + 2];
            ++count;
        }
    if (count > 0)
    {
        red /= count;
        blue /= count;
    }
}

// The play screen: the heads-up display's checkpoint keys, light grey along the bottom edge. (The
// top of the frame tells nothing: the level's sky lights it on every screen.)
bool InPlay(const Frame& frame)
{
    return frame.Share(340, 728, 470, 764, [](const std::uint8_t* p) {
        return p[0] > 150 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12;
    }) > 0.5;
}

// A place in the 1024 x 768 window.
struct Spot
{
    int x = 0;
    int y = 0;
};

// Where the first puzzle's first domino ("Row1", the one its solution pushes) shows in the level's
// start view, low on the face the view looks at (a click there pushes it away along the row):
// projected from the level's own start view and the domino's place, so it holds for the level as
// built. Play starts in that view, and "Try Again" brings it back.
constexpr double kPushHeight = 0.4;
::testing::AssertionResult FindFirstDomino(Spot& spot)
{
    const fs::path solution = fs::path(TX_CONTENT_LEVELS_DIR) / "l1d.sol";
    const LevelSight sight = ReadLevelSight(solution);
    const auto start = sight.views.find(kStartViewKey);
    if (!sight.hasPushed || start == sight.views.end())
        return ::testing::AssertionFailure() << solution << " names no pushed domino or no start view";
    const Point3 low{sight.pushed.x, sight.pushed.y * kPushHeight, sight.pushed.z};
    if (!ProjectToWindow(start->second, low, 1024, 768, spot.x, spot.y))
        return ::testing::AssertionFailure() << "the pushed domino is outside the start view";
    return ::testing::AssertionSuccess();
}

// The first domino's place in the blue glow the play screen gives every domino a player may push
// (instead of the table's brown or a panel's grey): the domino stands there, nothing covers it.
bool FirstDominoMarked(const Frame& frame, const Spot& domino)
{
    long red = 0;
    long blue = 0;
    MeanRedBlue(frame, domino.x - 40, domino.y - 40, domino.x + 40, domino.y + 40, red, blue);
    return InPlay(frame) && blue > red + red / 4;
}

// The pointer off the table and back onto the first domino, again now and then, until the domino
// shows there: false when it never does (the domino is not standing where it stood). The screen
// picks what is under the pointer when the pointer moves; a camera still flying to the level's
// start view (as after "Try Again") passes under a pointer at rest without a new pick, so the
// pointer moves again until the domino shows, and the click after this lands on a fresh pick.
bool PointAtFirstDomino(GameRun& run, const Spot& domino, Frame& last)
{
    std::chrono::steady_clock::time_point moved{};
    return run.WaitUntil([&] {
        const auto now = std::chrono::steady_clock::now();
        if (now - moved >= kPointAgain)
        {
            run.MoveTo(kTableX, kTableY);
            run.MoveTo(domino.x, domino.y);
            moved = now;
        }
        last = run.Grab();
        return FirstDominoMarked(last, domino);
    });
}

// The lose screen: the play screen's frame gone and the lose menu's board over the top half, seen
// by its gold rim and the blue of its inside left of its dominoes. The level stays drawn around
// the board from wherever the topple's camera ended, so the rest of the frame tells nothing. The
// play menu (Esc) shows the same board.
bool LoseMenuShown(const Frame& frame)
{
    if (InPlay(frame))
        return false;
    long red = 0;
    long blue = 0;
    MeanRedBlue(frame, kBoardRimX0, kBoardRimY0, kBoardRimX1, kBoardRimY1, red, blue);
    if (!(red > kRimLeast && red > blue + blue / 5))
        return false;
    MeanRedBlue(frame, kBoardInsideX0, kBoardInsideY0, kBoardInsideX1, kBoardInsideY1, red, blue);
    return blue > red + red / 4;
}

// The topple view: the level drawn without the play screen's frame, neither the auto-save's box
// (before the topple) nor the lose menu's board (after it) over it.
bool ToppleViewShown(const Frame& frame)
{
    return !InPlay(frame) && !LoseMenuShown(frame) && frame.LitShare() > kRoomShown &&
           frame.LitShare(kAutoSaveX0, kAutoSaveY0, kAutoSaveX1, kAutoSaveY1) > 0.5;
}

// A menu entry drawn as the active one: its text white rather than grey.
bool EntryActive(const Frame& frame, int x, int y)
{
    return frame.Count(x - 60, y - 12, x + 60, y + 12, [](const std::uint8_t* pixel) {
        return pixel[0] > 220 && pixel[1] > 220 && pixel[2] > 220;
    }) > 40;
}

// Waits up to the bound for the test, looking again as the driver does.
bool WaitWithin(GameRun& run, std::chrono::seconds bound, const std::function<bool()>& test)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end)
    {
        if (test())
            return true;
        if (!run.Running())
            return test();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A folder nobody may write in, the superuser included (who passes over permission bits: the
// folder is also marked unchangeable); given back as it was at the end.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const fs::path& folder) : m_Folder(folder)
    {
        fs::permissions(m_Folder, fs::perms::owner_read | fs::perms::owner_exec);
        if (geteuid() != 0)
        {
            m_bHeld = true;
            return;
        }
        const int fd = open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags |= FS_IMMUTABLE_FL;
            m_bImmutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            close(fd);
        m_bHeld = m_bImmutable;
    }
    ~UnwritableFolder()
    {
        if (m_bImmutable)
        {
            const int fd = open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
            {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                close(fd);
        }
        std::error_code error;
        fs::permissions(m_Folder, fs::perms::owner_all, fs::perm_options::add, error);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    // False when the superuser's folder could not be marked (a file system without the mark).
    bool Held() const { return m_bHeld; }

private:
    fs::path m_Folder;
    bool m_bImmutable = false;
    bool m_bHeld = false;
};

class TumblixPlayFaults : public TumblixPlay
{
protected:
    void SetUp() override
    {
        TumblixPlay::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(FindFirstDomino(firstDomino));
    }

    // The first domino in the level's start view.
    Spot firstDomino;

    // The main menu's "New Game" and the first puzzle loaded into play, its heads-up display drawn.
    ::testing::AssertionResult StartFirstPuzzle(GameRun& run)
    {
        if (!WaitForMenu(run, kRoomShown))
            return ::testing::AssertionFailure() << "no main menu\n" << folders->Log() << run.Stderr();
        const std::size_t menuLog = folders->Log().size();
        run.Click(kNewGameX, kNewGameY);
        if (!run.WaitUntil([&] {
                const std::string log = folders->Log();
                const std::size_t at = log.find("l1d.set", menuLog);
                return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
            }))
            return ::testing::AssertionFailure() << "the first puzzle did not load\n" << folders->Log();
        if (!run.WaitUntil([&] { return InPlay(run.Grab()); }))
            return ::testing::AssertionFailure() << "the play screen was not drawn";
        return ::testing::AssertionSuccess();
    }

    // The first puzzle pushed without its spare domino, until the lose screen shows its menu.
    ::testing::AssertionResult LoseFirstPuzzle(GameRun& run)
    {
        if (auto started = StartFirstPuzzle(run); !started)
            return started;
        if (auto pushed = PushFirstDomino(run, [&] { return fs::exists(folders->SaveFolder() / "save0000.txs"); });
            !pushed)
            return pushed << " (the push's auto-save)";
        Frame last;
        const bool lost = run.WaitUntil([&] {
            last = run.Grab();
            return LoseMenuShown(last);
        });
        KeepFrame(last, "lose");
        if (!lost)
            return ::testing::AssertionFailure() << "no lose screen\n" << folders->Log();
        return ::testing::AssertionSuccess();
    }

    // The play screen's menu opened with Esc, until its board shows. Esc is pressed again when the
    // board has not shown for a while (a press may come before the screen takes keys); never
    // sooner, as Esc also closes an open menu.
    static ::testing::AssertionResult OpenPlayMenu(GameRun& run)
    {
        std::chrono::steady_clock::time_point pressed{};
        Frame last;
        const bool shown = run.WaitUntil([&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - pressed >= kEscapeAgain)
            {
                run.Key(XK_Escape);
                pressed = now;
            }
            last = run.Grab();
            return LoseMenuShown(last);
        });
        KeepFrame(last, "play_menu");
        return shown ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the play menu did not open";
    }

    // The pointer on an entry of the menu shown until the entry is drawn active (white, with the
    // menu's board shown: the pointer is white too), then a click on it.
    static ::testing::AssertionResult ChooseEntry(GameRun& run, int x, int y, const std::string& name)
    {
        run.MoveTo(x, y);
        Frame last;
        const bool active = run.WaitUntil([&] {
            last = run.Grab();
            return LoseMenuShown(last) && EntryActive(last, x, y);
        });
        KeepFrame(last, "entry_" + name);
        if (!active)
            return ::testing::AssertionFailure() << "\"" << name << "\" is not drawn active under the pointer";
        run.Click(x, y);
        return ::testing::AssertionSuccess();
    }

    // Waits until the frame passes the test; the last frame looked at is kept under the name.
    static ::testing::AssertionResult WaitForFrame(GameRun& run, const std::function<bool(const Frame&)>& test,
                                                   const std::string& name)
    {
        Frame last;
        const bool seen = run.WaitUntil([&] {
            last = run.Grab();
            return test(last);
        });
        KeepFrame(last, name);
        return seen ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no " << name << " frame";
    }

    // The pointer over the first domino until the screen marks it, then a click on it, until the
    // push shows (pushed: true) or the play screen answers it some other way. A click may meet
    // the screen busy with a help bubble of its own: it is then made again.
    ::testing::AssertionResult PushFirstDomino(GameRun& run, const std::function<bool()>& pushed)
    {
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            Frame last;
            if (!PointAtFirstDomino(run, firstDomino, last))
            {
                KeepFrame(last, "unmarked");
                return ::testing::AssertionFailure() << "the first domino was not marked under the pointer";
            }
            KeepFrame(last, "push_" + std::to_string(attempt));
            run.Click(firstDomino.x, firstDomino.y);
            if (WaitWithin(run, kPushWait, pushed))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the clicks on the first domino did not push it\n" << folders->Log();
    }
};

// "First Push" pushed without its spare domino cannot be won: the row stops at its hole, the
// level's lose timer runs out and the lose screen comes with its menu; "Try Again" puts the
// level back in play with every domino standing.
TEST_F(TumblixPlayFaults, APuzzleThatCannotBeWonEndsOnTheLoseScreenAndTryAgainPlaysItAgain)
{
    GameRun run(*folders);
    ASSERT_TRUE(StartFirstPuzzle(run));
    ASSERT_TRUE(PushFirstDomino(run, [&] { return fs::exists(folders->SaveFolder() / "save0000.txs"); }))
        << "the push's auto-save";
    Frame last;
    const bool lost = run.WaitUntil([&] {
        last = run.Grab();
        return LoseMenuShown(last);
    });
    KeepFrame(last, "lose");
    ASSERT_TRUE(lost) << folders->Log();

    run.MoveTo(kTryAgainX, kTryAgainY);
    ASSERT_TRUE(run.WaitUntil([&] {
        last = run.Grab();
        return EntryActive(last, kTryAgainX, kTryAgainY);
    })) << "\"Try Again\" is not drawn active under the pointer";
    run.Click(kTryAgainX, kTryAgainY);
    EXPECT_TRUE(run.WaitUntil([&] {
        last = run.Grab();
        return InPlay(last);
    })) << "the level in play again";
    KeepFrame(last, "again");
    // The first domino stands again where it stood: under the pointer, the screen marks it.
    EXPECT_TRUE(PointAtFirstDomino(run, firstDomino, last)) << "the first domino stands again";
    KeepFrame(last, "again_marked");
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Ending() << "\n" << run.Stderr();
}

// Closing the window ends the program with status 0 on every screen a player can close it from,
// each reached as a player reaches it: the main menu, play, the topple view, the lose screen, the
// restart after "Start Over" (the close comes as soon as the lose menu has gone), play again after
// "Try Again", the win screen and the save screen.
TEST_F(TumblixPlayFaults, ClosingTheWindowEndsTheGameOnEveryScreen)
{
    using Reach = std::function<::testing::AssertionResult(GameRun&)>;
    struct Case
    {
        const char* screen;
        Reach reach;
    };
    const Case cases[] = {
        {"menu",
         [&](GameRun& run) {
             return WaitForMenu(run, kRoomShown) ? ::testing::AssertionSuccess()
                                                 : ::testing::AssertionFailure() << "no main menu";
         }},
        {"play", [&](GameRun& run) { return StartFirstPuzzle(run); }},
        {"topple view",
         [&](GameRun& run) {
             if (auto started = StartFirstPuzzle(run); !started)
                 return started;
             if (auto pushed = PushFirstDomino(run, [&] { return fs::exists(folders->SaveFolder() / "save0000.txs"); });
                 !pushed)
                 return pushed;
             return WaitForFrame(run, ToppleViewShown, "topple_view");
         }},
        {"lose", [&](GameRun& run) { return LoseFirstPuzzle(run); }},
        {"restart",
         [&](GameRun& run) {
             if (auto lost = LoseFirstPuzzle(run); !lost)
                 return lost;
             if (auto chosen = ChooseEntry(run, kStartOverX, kStartOverY, "Start Over"); !chosen)
                 return chosen;
             return WaitForFrame(
                 run, [](const Frame& frame) { return !LoseMenuShown(frame); }, "restart");
         }},
        {"play after Try Again",
         [&](GameRun& run) {
             if (auto lost = LoseFirstPuzzle(run); !lost)
                 return lost;
             if (auto chosen = ChooseEntry(run, kTryAgainX, kTryAgainY, "Try Again"); !chosen)
                 return chosen;
             return WaitForFrame(run, InPlay, "again");
         }},
        {"win",
         [&](GameRun& run) {
             if (auto started = StartFirstPuzzle(run); !started)
                 return started;
             if (auto opened = OpenPlayMenu(run); !opened)
                 return opened;
             if (auto chosen = ChooseEntry(run, kWinPuzzleX, kWinPuzzleY, "Win This Puzzle"); !chosen)
                 return chosen;
             return WaitForFrame(run, ResultsBoardShown, "win");
         }},
        {"save",
         [&](GameRun& run) {
             if (auto started = StartFirstPuzzle(run); !started)
                 return started;
             if (auto opened = OpenPlayMenu(run); !opened)
                 return opened;
             if (auto chosen = ChooseEntry(run, kSaveGameX, kSaveGameY, "Save Game"); !chosen)
                 return chosen;
             // The save screen: neither the play screen's frame nor the menu's board (the play
             // menu's is the lose menu's) over what it shows.
             return WaitForFrame(
                 run,
                 [](const Frame& frame) {
                     return !InPlay(frame) && !LoseMenuShown(frame) && frame.LitShare() > kRoomShown;
                 },
                 "save");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screen);
        folders = std::make_unique<GameFolders>(fs::path(TX_STAGE_DIR));
        GameRun run(*folders);
        const ::testing::AssertionResult reached = c.reach(run);
        EXPECT_TRUE(reached);
        if (!reached)
            continue;
        run.CloseWindow();
        const auto closed = std::chrono::steady_clock::now();
        EXPECT_EQ(0, run.WaitForExit()) << run.Ending() << "\n" << run.Stderr();
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - closed);
        std::cout << "[ CLOSED   ] " << c.screen << ": the program ended " << seconds.count() << " s after the close\n";
    }
}

// A level file cut short loads what it holds: one byte short, the level plays with all its
// dominoes and the log says where the file is cut; cut halfway (inside the world model, before
// any domino or camera) it holds no camera. A file that holds no level at all is refused as
// corrupt. A refused file's reason shows after "New Game", the log names the file and the reason,
// and a click leads back to the main menu.
TEST_F(TumblixPlayFaults, ATruncatedLevelLoadsWhatItHoldsOrIsRefusedWithItsReason)
{
    const Bytes whole = ReadBytes(folders->Stage() / "Data" / "l1d.set");
    ASSERT_GT(whole.size(), 64u);
    struct Case
    {
        const char* what;
        std::size_t size;
        const char* reason; // null: the level plays
    };
    const Case cases[] = {
        {"empty", 0, "The domino set is inaccessible or corrupt."},
        {"cut inside its first record's head", 6, "The domino set is inaccessible or corrupt."},
        {"cut halfway", whole.size() / 2, "The domino set does not have any cameras."},
        {"one byte short", whole.size() - 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        folders = std::make_unique<GameFolders>(fs::path(TX_STAGE_DIR));
        folders->MakeInstall({}, {{"l1d.set", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(c.size))}});
        GameRun run(*folders);
        ASSERT_TRUE(WaitForMenu(run, kRoomShown)) << folders->Log() << run.Stderr();
        const std::size_t menuLog = folders->Log().size();
        run.Click(kNewGameX, kNewGameY);
        if (c.reason == nullptr)
        {
            EXPECT_TRUE(run.WaitUntil([&] {
                const std::string log = folders->Log().substr(menuLog);
                return log.find("is cut short or damaged") != std::string::npos &&
                       log.find("Successfully loaded domino set with 31") != std::string::npos;
            })) << folders->Log().substr(menuLog);
            run.CloseWindow();
            EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
            continue;
        }
        const std::string line =
            "Could not load the domino set '" + (folders->Install() / "Data" / "l1d.set").string() + "': " + c.reason;
        EXPECT_TRUE(run.WaitUntil([&] { return folders->Log().find(line, menuLog) != std::string::npos; }))
            << folders->Log().substr(menuLog);
        // The reason stays until a click; the click is made again until the menu is back, as
        // the first may come before the reason is shown.
        Frame last;
        EXPECT_TRUE(run.WaitUntil([&] {
            last = run.Grab();
            if (last.LitShare() >= kRoomShown && last.LitShare(0, 0, 1024, 40) < 0.9)
                return true;
            run.Click(kTableX, kTableY);
            return false;
        })) << "back to the main menu";
        KeepFrame(last, std::string("cut_") + std::to_string(c.size));
        run.CloseWindow();
        EXPECT_EQ(0, run.WaitForExit()) << run.Ending() << "\n" << run.Stderr();
        EXPECT_EQ(std::string::npos, folders->Log().find("Successfully loaded domino set with 31", menuLog));
    }
}

// The files in a folder, by name.
std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A documents folder the game cannot write from before the game starts, or a save folder made
// unwritable while the puzzle is in play: the push's auto-save fails, "The Save Operation failed." is shown, the log names the
// file, nothing falls (the push waits on its save), nothing is written and play goes on until the
// window is closed.
TEST_F(TumblixPlayFaults, AnUnwritableDocumentsFolderFailsTheSaveAndPlayGoesOn)
{
    struct Case
    {
        const char* what;
        bool lockedInPlay; // false: before the game starts
    };
    const Case cases[] = {{"documents unwritable before the start", false},
                          {"saves made unwritable during play", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        folders = std::make_unique<GameFolders>(fs::path(TX_STAGE_DIR));
        std::unique_ptr<UnwritableFolder> locked;
        if (!c.lockedInPlay)
            locked = std::make_unique<UnwritableFolder>(folders->Documents());
        if (locked != nullptr && !locked->Held())
            GTEST_SKIP() << "the documents folder cannot be made unwritable for the superuser here";
        GameRun run(*folders);
        ASSERT_TRUE(StartFirstPuzzle(run));
        // During play, the folder the game made for its saves at start-up.
        const fs::path target = c.lockedInPlay ? folders->SaveFolder() : folders->Documents();
        if (c.lockedInPlay)
        {
            ASSERT_TRUE(fs::is_directory(target)) << target;
            locked = std::make_unique<UnwritableFolder>(target);
            if (!locked->Held())
                GTEST_SKIP() << "the save folder cannot be made unwritable for the superuser here";
        }
        const std::set<std::string> kept = FilesIn(target);
        const std::string line = "Could not ";
        const std::size_t before = folders->Log().size();
        ASSERT_TRUE(PushFirstDomino(run, [&] {
            const std::string log = folders->Log();
            const std::size_t at = log.find(line, before);
            return at != std::string::npos && log.find("saved game", at) != std::string::npos;
        })) << folders->Log().substr(before);
        const std::string log = folders->Log().substr(before);
        EXPECT_NE(std::string::npos, log.find(folders->Documents().string())) << log;
        // The message over the play screen: a dark box in the middle of the window, its "OK" under it.
        Frame last;
        EXPECT_TRUE(run.WaitUntil([&] {
            last = run.Grab();
            return InPlay(last) && last.LitShare(kMessageX0, kMessageY0, kMessageX1, kMessageY1) < 0.1;
        })) << "the message is shown over the play screen";
        KeepFrame(last, "save_failed");
        run.MoveTo(kMessageOkX, kMessageOkY);
        run.Click(kMessageOkX, kMessageOkY);
        EXPECT_TRUE(run.WaitUntil([&] {
            last = run.Grab();
            return InPlay(last) && last.LitShare(kMessageX0, kMessageY0, kMessageX1, kMessageY1) > 0.5;
        })) << "the message goes with its \"OK\" and play goes on";
        // Nothing fell: the first domino is still there under the pointer.
        EXPECT_TRUE(PointAtFirstDomino(run, firstDomino, last)) << "the first domino still stands";
        KeepFrame(last, "play_goes_on");
        EXPECT_TRUE(run.Running());
        EXPECT_EQ(FilesIn(target), kept);
        run.CloseWindow();
        EXPECT_EQ(0, run.WaitForExit()) << run.Ending() << "\n" << run.Stderr();
    }
}

} // namespace
