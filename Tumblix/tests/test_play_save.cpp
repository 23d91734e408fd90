// A save made the way a player makes one: the pause menu's "Save Game", a new entry, a typed
// description and OK, under the test's own X server. The file appears with the description and
// the game says the save is complete; at the next start the main menu's Load Game lists it and
// brings the puzzle back.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>

#include "tx_play_fixture.h"

namespace fs = std::filesystem;
using namespace txplay;

namespace
{

// Places in the 1024 x 768 window, from the screens' layouts in viewport units (x -1 .. 1 left to
// right, y 1 .. -1 top to bottom).
constexpr int PixelX(float x)
{
    return int((x + 1.0f) * 0.5f * 1024.0f);
}
constexpr int PixelY(float y)
{
    return int((1.0f - y) * 0.5f * 768.0f);
}
// The main menu's "Load Game" (entries from 0.2 down in steps of 0.15): with a save in the folder
// "Continue" heads the menu, and "Load Game" is the third entry.
constexpr int kMainLoadGameY = PixelY(0.2f - 2 * 0.15f);
// The pause menu: entries down from the centre in steps of 0.13.
constexpr float kMenuStep = 0.13f;
constexpr int kSaveGameY = PixelY(-2 * kMenuStep);
// The text prompt (-0.6 .. 0.6 by -0.3 .. 0.3): its field and OK; the message box's OK.
constexpr int kPromptX0 = PixelX(-0.6f);
constexpr int kPromptX1 = PixelX(0.6f);
constexpr int kPromptY0 = PixelY(0.3f);
constexpr int kPromptY1 = PixelY(-0.3f);
constexpr int kFieldX0 = PixelX(-0.54f);
constexpr int kFieldX1 = PixelX(0.54f);
constexpr int kFieldY0 = PixelY(0.12f);
constexpr int kFieldY1 = PixelY(0.06f);
constexpr int kPromptOkX = PixelX(0.18f);
constexpr int kPromptOkY = PixelY(-0.21f);
constexpr int kMessageOkY = PixelY(-0.14f);
// The pickers' first tile (the save picker's "New Entry", the load picker's newest save).
constexpr int kFirstTileX = 240;
constexpr int kFirstTileY = 150;

constexpr const char* kDescription = "gap found";

void Keep(GameRun& run, const std::string& name)
{
    if (const char* keep = std::getenv("TX_PLAY_FRAMES"))
        run.Grab().WritePpm(fs::path(keep) / ("save_" + name + ".ppm"));
}

// The share of pixels of a box that differ clearly between two frames.
double ChangedShare(const Frame& before, const Frame& now, int x0 = 0, int y0 = 0, int x1 = 1024, int y1 = 768)
{
    if (before.width != now.width || before.height != now.height || before.rgb.empty())
        return 1.0;
    long changed = 0;
    long total = 0;
    for (int y = std::max(0, y0); y < std::min(now.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(now.width, x1); ++x)
        {
            const std::size_t at = (std::size_t(y) * now.width + x) * 3;
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference += std::abs(int(before.rgb[at + c]) - int(now.rgb[at + c]));
            changed += difference > 48 ? 1 : 0;
            ++total;
        }
    return total != 0 ? double(changed) / double(total) : 0.0;
}

// The prompt's dark panel over the middle of the window, with its white caption along the top
// (a dimmed world under the pause menu is dark too, but shows nothing white there).
bool PromptShown(const Frame& frame)
{
    const auto dark = [](const std::uint8_t* pixel) { return pixel[0] < 70 && pixel[1] < 70 && pixel[2] < 70; };
    const auto white = [](const std::uint8_t* pixel) { return pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200; };
    return frame.Share(kPromptX0 + 10, kPromptY0 + 10, kPromptX1 - 10, kPromptY1 - 10, dark) > 0.7 &&
           frame.Count(kPromptX0, kPromptY0, kPromptX1, kPromptY0 + 40, white) > 50;
}

// The pause menu: its picture, a dark blue panel, over the top middle of the window.
bool PauseMenuShown(const Frame& frame)
{
    return frame.Share(300, 100, 720, 260, [](const std::uint8_t* pixel) {
        return pixel[2] > 90 && pixel[0] < 90 && pixel[1] < 110;
    }) > 0.3;
}

// Escape until the pause menu shows: a first Escape may only end the highlighting of the
// dominoes the puzzle starts with.
bool OpenPauseMenu(GameRun& run)
{
    constexpr int kPresses = 3;
    constexpr auto kPerPress = std::chrono::seconds(20);
    for (int press = 0; press < kPresses; ++press)
    {
        run.Key(XK_Escape);
        const auto until = std::chrono::steady_clock::now() + kPerPress;
        while (std::chrono::steady_clock::now() < until && run.Running())
            if (PauseMenuShown(run.Grab()))
                return true;
    }
    return false;
}

// Points at the spot and clicks until the frame passes the test: a menu that has just come up
// may not take the first click.
bool ClickUntil(GameRun& run, int x, int y, const std::function<bool(const Frame&)>& shown)
{
    constexpr int kClicks = 3;
    constexpr auto kPerClick = std::chrono::seconds(20);
    for (int click = 0; click < kClicks; ++click)
    {
        run.MoveTo(x + 30, y);
        run.MoveTo(x, y);
        run.Click(x, y);
        const auto until = std::chrono::steady_clock::now() + kPerClick;
        while (std::chrono::steady_clock::now() < until && run.Running())
            if (shown(run.Grab()))
                return true;
    }
    return false;
}

// Does the thing and waits until the window shows a clear change.
bool AndWaitForChange(GameRun& run, const std::function<void()>& act, double share = 0.01)
{
    const Frame before = run.Grab();
    act();
    return run.WaitUntil([&] { return ChangedShare(before, run.Grab()) > share; });
}

// Waits until the window stays the same over several looks in a row (an animation has ended).
bool WaitForRest(GameRun& run)
{
    Frame last = run.Grab();
    int still = 0;
    return run.WaitUntil([&] {
        Frame now = run.Grab();
        still = ChangedShare(last, now) < 0.002 ? still + 1 : 0;
        last = std::move(now);
        return still >= 5;
    });
}

// The save file that holds the description, or an empty path.
fs::path SaveWith(const GameFolders& folders, const std::string& text)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folders.SaveFolder(), error))
    {
        const Bytes bytes = ReadBytes(entry.path());
        if (std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end())
            return entry.path();
    }
    return {};
}

class TumblixSave : public TumblixPlay
{};

TEST_F(TumblixSave, ASaveWithATypedDescriptionIsWrittenListedAndRestored)
{
    GameRun run(*folders);
    ASSERT_TRUE(WaitForMenu(run, kRoomShown)) << folders->Log();
    std::size_t logAt = folders->Log().size();
    run.Click(kNewGameX, kNewGameY);
    ASSERT_TRUE(run.WaitUntil([&] {
        const std::string log = folders->Log();
        const std::size_t at = log.find("l1d.set", logAt);
        return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
    })) << folders->Log();
    ASSERT_TRUE(run.WaitUntil([&] { return run.Grab().LitShare(0, 0, 1024, 40) > 0.9; }));
    Keep(run, "1_level");

    // Escape, "Save Game": with no save yet the picker asks for the new entry's description at once.
    ASSERT_TRUE(OpenPauseMenu(run)) << "no pause menu";
    Keep(run, "2_menu");
    ASSERT_TRUE(ClickUntil(run, 512, kSaveGameY, PromptShown)) << "no description prompt";
    Keep(run, "3_prompt");

    // The field, the description typed key by key (every key shows), OK.
    run.Click((kFieldX0 + kFieldX1) / 2, (kFieldY0 + kFieldY1) / 2);
    Frame before = run.Grab();
    for (const char* c = kDescription; *c != 0; ++c)
        run.Key(*c == ' ' ? XK_space : static_cast<unsigned long>(*c));
    EXPECT_TRUE(run.WaitUntil([&] {
        return ChangedShare(before, run.Grab(), kFieldX0, kFieldY0, kFieldX1, kFieldY1) > 0.02;
    })) << "the typed description does not show";
    Keep(run, "4_typed");
    run.Click(kPromptOkX, kPromptOkY);
    fs::path saved;
    ASSERT_TRUE(run.WaitUntil([&] { return !(saved = SaveWith(*folders, kDescription)).empty(); }))
        << "no save holds the typed description\n"
        << folders->Log();
    // "Save Complete": its OK goes back to the puzzle.
    ASSERT_TRUE(run.WaitUntil([&] { return !PromptShown(run.Grab()); }));
    Keep(run, "5_saved");
    ASSERT_TRUE(AndWaitForChange(run, [&] { run.Click(512, kMessageOkY); }));
    Keep(run, "6_back");

    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();

    // A second start: the main menu's "Load Game" shows the save as the picker's first tile, and
    // picking it loads the puzzle again.
    GameRun again(*folders);
    ASSERT_TRUE(WaitForMenu(again, kRoomShown, "save_menu_again")) << folders->Log();
    logAt = folders->Log().size();
    before = again.Grab();
    again.Click(512, kMainLoadGameY);
    ASSERT_TRUE(again.WaitUntil([&] { return ChangedShare(before, again.Grab(), 100, 40, 400, 300) > 0.3; }));
    ASSERT_TRUE(WaitForRest(again));
    Keep(again, "7_load_picker");
    // The save's card is pinned on the board: its frame's bright red and blue edges.
    const Frame board = again.Grab();
    EXPECT_GT(board.Count(kFirstTileX - 90, kFirstTileY - 100, kFirstTileX + 90, kFirstTileY + 110,
                          [](const std::uint8_t* pixel) { return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60; }),
              100)
        << "no saved game's card on the board";
    // The card shows the picture taken when saving (not a black square) and its description in
    // dark letters on the card's white strip.
    EXPECT_GT(board.LitShare(kFirstTileX - 60, kFirstTileY - 65, kFirstTileX + 60, kFirstTileY + 35), 0.5)
        << "the card's picture is black";
    EXPECT_GT(board.Count(kFirstTileX - 70, kFirstTileY + 55, kFirstTileX + 80, kFirstTileY + 95,
                          [](const std::uint8_t* pixel) { return pixel[0] < 60 && pixel[1] < 60 && pixel[2] < 60; }),
              40)
        << "no description on the card";
    again.MoveTo(kFirstTileX, kFirstTileY);
    ASSERT_TRUE(WaitForRest(again));
    again.Click(kFirstTileX, kFirstTileY);
    ASSERT_TRUE(again.WaitUntil([&] {
        const std::string log = folders->Log();
        const std::size_t at = log.find("l1d.set", logAt);
        return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
    })) << "the save was not loaded\n"
        << folders->Log().substr(logAt);
    ASSERT_TRUE(again.WaitUntil([&] { return again.Grab().LitShare(0, 0, 1024, 40) > 0.9; }));
    Keep(again, "8_restored");
    again.CloseWindow();
    EXPECT_EQ(0, again.WaitForExit()) << again.Stderr();
}

} // namespace
