// The game program's roads that do not end in a won puzzle, under its own X server: a puzzle
// that cannot be won ends on the lose screen and is played again, a damaged level is refused
// with its reason and leads back to the main menu, and a documents folder the game cannot write
// makes the save fail without ending play.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tx_play_fixture.h"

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

// Keeps the frame as name.ppm when TX_PLAY_FRAMES names a folder.
void Keep(const Frame& frame, const std::string& name)
{
    if (const char* keep = std::getenv("TX_PLAY_FRAMES"))
        frame.WritePpm(fs::path(keep) / (name + ".ppm"));
}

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

// The play screen's frame: the bar along the top and the tool buttons down the left side.
bool InPlay(const Frame& frame)
{
    return frame.LitShare(0, 0, 1024, 40) > 0.9 && frame.LitShare(0, 60, 90, 520) > 0.2;
}

// The first domino drawn blue instead of its own pale colour: the screen marks the domino under
// the pointer.
bool FirstDominoMarked(const Frame& frame)
{
    long red = 0;
    long blue = 0;
    MeanRedBlue(frame, kFirstDominoX - 40, kFirstDominoY - 40, kFirstDominoX + 40, kFirstDominoY + 40, red, blue);
    return InPlay(frame) && blue > red + red / 4;
}

// The pointer off the table and back onto the first domino, until the screen marks the domino
// under it: false when it never does (the domino is not standing where it stood).
bool PointAtFirstDomino(GameRun& run, Frame& last)
{
    run.MoveTo(kTableX, kTableY);
    run.MoveTo(kFirstDominoX, kFirstDominoY);
    return run.WaitUntil([&] {
        last = run.Grab();
        return FirstDominoMarked(last);
    });
}

// The lose screen: the play screen's frame gone and the lose menu's board over the top half, seen
// by its gold rim and the blue of its inside left of its dominoes. The level stays drawn around
// the board from wherever the topple's camera ended, so the rest of the frame tells nothing.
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

    // The pointer over the first domino until the screen marks it, then a click on it, until the
    // push shows (pushed: true) or the play screen answers it some other way. A click may meet
    // the screen busy with a help bubble of its own: it is then made again.
    ::testing::AssertionResult PushFirstDomino(GameRun& run, const std::function<bool()>& pushed)
    {
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            Frame last;
            if (!PointAtFirstDomino(run, last))
            {
                Keep(last, "unmarked");
                return ::testing::AssertionFailure() << "the first domino was not marked under the pointer";
            }
            run.Click(kFirstDominoX, kFirstDominoY);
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
    Keep(last, "lose");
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
    Keep(last, "again");
    // The first domino stands again where it stood: under the pointer, the screen marks it.
    EXPECT_TRUE(PointAtFirstDomino(run, last)) << "the first domino stands again";
    Keep(last, "again_marked");
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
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
        Keep(last, std::string("cut_") + std::to_string(c.size));
        run.CloseWindow();
        EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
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
        Keep(last, "save_failed");
        run.MoveTo(kMessageOkX, kMessageOkY);
        run.Click(kMessageOkX, kMessageOkY);
        EXPECT_TRUE(run.WaitUntil([&] {
            last = run.Grab();
            return InPlay(last) && last.LitShare(kMessageX0, kMessageY0, kMessageX1, kMessageY1) > 0.5;
        })) << "the message goes with its \"OK\" and play goes on";
        // Nothing fell: the first domino is still there under the pointer.
        EXPECT_TRUE(PointAtFirstDomino(run, last)) << "the first domino still stands";
        Keep(last, "play_goes_on");
        EXPECT_TRUE(run.Running());
        EXPECT_EQ(FilesIn(target), kept);
        run.CloseWindow();
        EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
    }
}

} // namespace
