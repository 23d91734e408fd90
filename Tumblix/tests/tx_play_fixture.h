// The shared ground of the game program's play-through tests: the test's own X server, one
// player's folders, the menu's light shares and click positions in the 1024 x 768 window, and the
// bytes of small saved files the tests write themselves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tx_play_driver.h"
#include "tx_play_frames.h"

namespace txplay
{
using Bytes = std::vector<std::uint8_t>;

// The main menu over its room fills most of the window; over black (no room) its logo, entries
// and pointer still light part of it.
constexpr double kRoomShown = 0.30;
constexpr double kMenuShown = 0.005;
// "New Game", the main menu's first entry, in the 1024 x 768 window.
constexpr int kNewGameX = 512;
constexpr int kNewGameY = 306;

// The win screen's results board: its light blue panels across the lower half of the window.
inline bool ResultsBoardShown(const Frame& frame)
{
    if (frame.width < 1000 || frame.height < 500)
        return false;
    return frame.Share(100, 360, 1000, 500, [](const std::uint8_t* pixel) {
        return pixel[2] > 200 && pixel[1] > 170 && pixel[0] < 190;
    }) > 0.8;
}

// The level's part of the window: right of the toy column, between the top and bottom bars.
constexpr int kLevelLeft = 90;
constexpr int kLevelRight = 960;
constexpr int kLevelTop = 60;
constexpr int kLevelBottom = 700;

// Whether a sampled pixel changed colour clearly between two frames.
inline bool PixelMoved(const Frame& a, const Frame& b, int x, int y)
{
    const std::size_t at = (std::size_t(y) * a.width + x) * 3;
    int difference = 0;
    for (int c = 0; c < 3; ++c)
        difference += std::abs(int(a.rgb[at + c]) - int(b.rgb[at + c]));
    return difference > 48;
}

// How many sampled pixels of the level's part of the window changed colour clearly between two
// frames: the table, the dominoes and the sky beyond shift as the camera moves.
inline long LitMoved(const Frame& a, const Frame& b)
{
    if (a.width != b.width || a.height != b.height || a.width < kLevelRight || a.height < kLevelBottom)
        return 1L << 30;
    long moved = 0;
    for (int y = kLevelTop; y < kLevelBottom; y += 2)
        for (int x = kLevelLeft; x < kLevelRight; x += 2)
            moved += PixelMoved(a, b, x, y) ? 1 : 0;
    return moved;
}

// The lower part of the level's part of the window, right of the play buttons (the trainer's
// lessons pulse them) and below the help bubbles (their place spans the upper middle of the
// window, and they shimmer): in view of the table wherever the camera stands.
constexpr int kLowerLeft = 200;
constexpr int kLowerTop = 320;

// How many sampled pixels of the lower part changed colour clearly between two frames.
inline long LowerMoved(const Frame& a, const Frame& b)
{
    if (a.width != b.width || a.height != b.height || a.width < kLevelRight || a.height < kLevelBottom)
        return 1L << 30;
    long moved = 0;
    for (int y = kLowerTop; y < kLevelBottom; y += 2)
        for (int x = kLowerLeft; x < kLevelRight; x += 2)
            moved += PixelMoved(a, b, x, y) ? 1 : 0;
    return moved;
}

// A look at the level counts as a change of view when this many sampled pixels changed colour.
constexpr long kViewChanged = 1000;

inline bool ViewChanged(const Frame& a, const Frame& b)
{
    return LitMoved(a, b) >= kViewChanged;
}

// The camera moved between two frames: the table below shifted. (A parrot's thought cloud there
// counts too while it comes and goes.)
inline bool CameraMoved(const Frame& a, const Frame& b)
{
    return LowerMoved(a, b) >= kViewChanged / 2;
}

// Looks in a row without a change before the view may rest.
constexpr int kRestingLooks = 6;
// The view rests once unchanged for this many times the longest gap between two changes seen.
constexpr int kRestGaps = 3;

// Waits until the view rests: unchanged over several looks in a row and for three times the longest
// gap seen between two changes since the moment given (the key press that moved the camera, or
// now). Looks between two of the program's frames all see the same picture, and on a loaded machine
// a frame can take a second or more while the camera is still on its way: the gaps between the
// changes tell how long the program's frames take now, on this machine. What counts as a change is
// the test's to say (any clear change of the level's part, unless told).
inline bool WaitForViewRest(GameRun& run,
                            std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now(),
                            bool (*changed)(const Frame&, const Frame&) = ViewChanged)
{
    Frame last = run.Grab();
    std::chrono::steady_clock::time_point changedAt = since;
    std::chrono::steady_clock::duration longest{0};
    int resting = 0;
    return run.WaitUntil([&] {
        Frame now = run.Grab();
        const auto at = std::chrono::steady_clock::now();
        if (changed(last, now))
        {
            longest = std::max(longest, at - changedAt);
            changedAt = at;
            resting = 0;
        }
        else
        {
            ++resting;
        }
        last = std::move(now);
        return resting >= kRestingLooks && at - changedAt >= kRestGaps * longest;
    });
}

inline void PutLE32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One record: size, tag, name with its NUL, type, data.
inline Bytes Record(std::uint32_t tag, const std::string& name, std::uint8_t type, const Bytes& data = {})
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
inline Bytes ProfileFile(std::uint32_t tokens)
{
    Bytes count;
    PutLE32(count, tokens);
    return Record(0x80001100u, "Profile", 7, Record(0x8000110Au, "", 3, count));
}

// Keeps the frame as the picture of one screen of the game: <build>/screens/<name>.png, one per
// screen, replaced by each run (docs/screens/ holds the pictures of a final run).
inline void KeepScreen(const Frame& frame, const std::string& name)
{
    const std::filesystem::path folder(TX_SCREENS_DIR);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    EXPECT_TRUE(frame.WritePng(folder / (name + ".png"))) << "cannot keep the " << name << " screen in " << folder;
}

inline Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class TumblixPlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ForgetKeptFrames();
        // The test's own X server: the driver's pointer must not wander into another test's window,
        // and the program's window is the only one on it.
        server = std::make_unique<txplay::PrivateXServer>();
        if (!server->Running())
            GTEST_SKIP() << "no private X server for the game: " << server->Failure();
        if (!std::filesystem::exists(std::filesystem::path(TX_STAGE_DIR) / "tumblemgr.so") ||
            !std::filesystem::exists(std::filesystem::path(TX_STAGE_DIR) / "Data" / "mainmenu.set"))
            GTEST_SKIP() << "the game core or its content was not built into " << TX_STAGE_DIR;
        folders = std::make_unique<GameFolders>(std::filesystem::path(TX_STAGE_DIR));
    }

    // A failed test leaves the frames it looked at in its folder of the build, for reading later.
    void TearDown() override
    {
        if (!HasFailure() || KeptFrames().empty())
            return;
        const std::filesystem::path folder = UnusedFolder(FailedFramesFolder());
        const int written = WriteKeptFrames(folder);
        std::cout << "[ FRAMES   ] " << written << " frames this test looked at are kept in " << folder.string()
                  << "\n";
    }

    // The folder, or when a failed run of the test already left its frames there (the test
    // command runs a failed test once more), the folder with the first free run number after it:
    // every failed run's frames stay for reading.
    static std::filesystem::path UnusedFolder(const std::filesystem::path& folder)
    {
        std::error_code error;
        std::filesystem::path free = folder;
        for (int run = 2; std::filesystem::exists(free, error); ++run)
            free = folder.string() + ".run" + std::to_string(run);
        return free;
    }

    // The folder of the build where this test's frames go when it fails (TX_FAILED_FRAMES names
    // another for runs side by side).
    static std::filesystem::path FailedFramesFolder()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const char* elsewhere = std::getenv("TX_FAILED_FRAMES");
        return std::filesystem::path(elsewhere != nullptr ? elsewhere : TX_FAILED_FRAMES_DIR) /
               (std::string(test->test_suite_name()) + "." + test->name());
    }

    // Waits for the window and then for the menu's light share to reach the share given.
    // The last frame looked at is kept under the name given.
    static bool WaitForMenu(GameRun& run, double share, const std::string& name = "menu")
    {
        txplay::Frame last;
        const bool shown = run.WaitForWindow() && run.WaitUntil([&] {
            last = run.Grab();
            return last.LitShare() >= share;
        });
        KeepFrame(last, name);
        if (!shown)
            ADD_FAILURE() << "the menu's lit share stayed at " << last.LitShare() << " (wanted " << share << ")";
        return shown;
    }

    std::unique_ptr<txplay::PrivateXServer> server;
    std::unique_ptr<GameFolders> folders;
};

} // namespace txplay

namespace txplay
{
// "First Push" (l1d.set) in the 1024 x 768 window. The first domino, "Row1", stands in the middle
// of the start camera's view (the overhead checkpoint, which the 'o' key jumps back to); its
// face toward the camera is low in the window, so a click there pushes it away along the row.
constexpr int kFirstDominoX = 512;
constexpr int kFirstDominoY = 560;
// The toy column's first toy: the upper part of its node (the toy box takes a click within reach
// of the node's centre).
constexpr int kFirstToyX = 43;
constexpr int kFirstToyY = 66;
// The hole in the row's second bend, seen from checkpoint 'A' zoomed out two steps ('-' twice).
constexpr int kHoleX = 400;
constexpr int kHoleY = 503;
} // namespace txplay
