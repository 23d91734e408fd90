// The first puzzle played through as a player plays it, under the test's own X server: "New Game",
// the spare domino taken from the toy box and set in the hole, the first domino pushed, the
// auto-save before the topple, the chain, the win screen, the save on the way to the level
// select; then a second start of the program in the same folders finds the saved game again.
// Every wait is on the program's log, its files or its pixels.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "tx_play_fixture.h"

namespace fs = std::filesystem;
using namespace txplay;

namespace
{

// The records of a saved game (size, tag, name, type, data; type 7 holds records of its own).
constexpr std::uint32_t kProfileTag = 0x80001100u;
constexpr std::uint32_t kSavedGameTag = 0x80000600u;
constexpr std::uint32_t kLevelPathTag = 0x80000601u;
constexpr std::uint32_t kPlacedTag = 0x80000606u;
constexpr std::uint8_t kNestedType = 7;

struct SavedRecord
{
    std::uint32_t tag = 0;
    std::string name;
    std::vector<SavedRecord> children;
};

std::uint32_t LE32(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// The records in bytes [begin, end); nothing when a record runs past the end (a file still being
// written, or damaged).
std::optional<std::vector<SavedRecord>> ReadRecords(const Bytes& bytes, std::size_t begin, std::size_t end)
{
    std::vector<SavedRecord> records;
    std::size_t at = begin;
    while (at < end)
    {
        if (end - at < 10)
            return std::nullopt;
        const std::uint32_t size = LE32(bytes, at);
        if (size < 10 || size > end - at)
            return std::nullopt;
        SavedRecord record;
        record.tag = LE32(bytes, at + 4);
        std::size_t cursor = at + 8;
        while (cursor < at + size && bytes[cursor] != 0)
            record.name.push_back(char(bytes[cursor++]));
        if (cursor + 2 > at + size)
            return std::nullopt;
        const std::uint8_t type = bytes[cursor + 1];
        if (type == kNestedType)
        {
            auto children = ReadRecords(bytes, cursor + 2, at + size);
            if (!children)
                return std::nullopt;
            record.children = std::move(*children);
        }
        records.push_back(std::move(record));
        at += size;
    }
    return records;
}

std::optional<std::vector<SavedRecord>> ReadSave(const fs::path& path)
{
    const Bytes bytes = ReadBytes(path);
    if (bytes.empty())
        return std::nullopt;
    return ReadRecords(bytes, 0, bytes.size());
}

const SavedRecord* Find(const std::vector<SavedRecord>& records, std::uint32_t tag)
{
    for (const SavedRecord& record : records)
        if (record.tag == tag)
            return &record;
    return nullptr;
}

// The saved game with the title given: a profile record first, then the saved-game record.
const SavedRecord* SavedGame(const std::vector<SavedRecord>& records, const std::string& title)
{
    if (records.size() < 2 || records[0].tag != kProfileTag)
        return nullptr;
    const SavedRecord* game = Find(records, kSavedGameTag);
    return game != nullptr && game->name == title ? game : nullptr;
}

// The share of pixels of a box that differ clearly between two frames of the same size.
double Changed(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty())
        return 1.0;
    long changed = 0;
    long total = 0;
    for (int y = std::max(0, y0); y < std::min(a.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(a.width, x1); ++x)
        {
            const std::size_t at = (std::size_t(y) * a.width + x) * 3;
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference += std::abs(int(a.rgb[at + c]) - int(b.rgb[at + c]));
            ++total;
            if (difference > 48)
                ++changed;
        }
    return total != 0 ? double(changed) / double(total) : 0.0;
}

// A spot for clicks that advance the win screen's captions: below them, and beside the level
// select's buttons should a click come after the screen has left.
constexpr int kAsideX = 100;
constexpr int kAsideY = 740;

// The level select's boxes seen from its camera: box 0 (level 1) at the front on the right, box 1
// (level 2) beside it on the left, box 2 (level 3) behind box 0.
constexpr int kBox0X = 812;
constexpr int kBox0Y = 548;
constexpr int kBox1X = 512;
constexpr int kBox1Y = 550;
constexpr int kBox2X = 763;
constexpr int kBox2Y = 376;

// Box 0 carries the green "completed" stamp on its lid.
bool FirstBoxComplete(const Frame& frame)
{
    if (frame.width < 1000 || frame.height < 600)
        return false;
    return frame.Count(kBox0X - 16, kBox0Y - 14, kBox0X + 16, kBox0Y + 12, [](const std::uint8_t* pixel) {
        return pixel[1] > 140 && pixel[0] < 100 && pixel[2] < 120;
    }) > 25;
}

class TumblixRoad : public TumblixPlay
{
protected:
    // Hovering an open box shows its level's name and the invitation to play in the bar along
    // the top; a closed box shows nothing there.
    static void ExpectNextBoxesOpen(GameRun& run)
    {
        run.MoveTo(kAsideX, kAsideY - 100);
        Frame empty = run.Grab();
        ASSERT_TRUE(run.WaitUntil([&] {
            const Frame now = run.Grab();
            const bool same = Changed(empty, now, 250, 0, 1024, 76) < 0.002;
            empty = now;
            return same;
        }));
        for (const auto& [x, y, name] : {std::tuple{kBox1X, kBox1Y, "box 1"}, std::tuple{kBox2X, kBox2Y, "box 2"}})
        {
            SCOPED_TRACE(name);
            run.MoveTo(x, y);
            EXPECT_TRUE(run.WaitUntil([&] { return Changed(empty, run.Grab(), 250, 0, 1024, 76) > 0.02; }))
                << "no level named over the box";
            Keep(run, std::string("open_") + name);
            run.MoveTo(kAsideX, kAsideY - 100);
            EXPECT_TRUE(run.WaitUntil([&] { return Changed(empty, run.Grab(), 250, 0, 1024, 76) < 0.002; }));
        }
    }

    static void Keep(GameRun& run, const std::string& name) { KeepFrame(run.Grab(), "road_" + name); }

    // Presses the keys that move the camera, waits for the view to change and then to rest over
    // several looks in a row (the room's small movements aside).
    static bool MoveCamera(GameRun& run, const std::vector<unsigned long>& keys)
    {
        const Frame before = run.Grab();
        for (unsigned long key : keys)
            run.Key(key);
        if (!run.WaitUntil([&] { return LitMoved(before, run.Grab()) > 3000; }))
            return false;
        Frame last = run.Grab();
        int restingLooks = 0;
        return run.WaitUntil([&] {
            Frame now = run.Grab();
            restingLooks = LitMoved(last, now) < 1000 ? restingLooks + 1 : 0;
            last = std::move(now);
            return restingLooks >= 6;
        });
    }

    // Moves the pointer and waits for a frame drawn since: the pointer (and whatever it hovers)
    // shows around its new place.
    static bool PointAt(GameRun& run, int x, int y)
    {
        const Frame before = run.Grab();
        run.MoveTo(x, y);
        return run.WaitUntil([&] { return Changed(before, run.Grab(), x - 30, y - 30, x + 30, y + 30) > 0.03; });
    }

    // Moves the pointer there, away and back, so that the program sees a move at the spot with the
    // camera at rest, then clicks.
    static bool ClickAt(GameRun& run, int x, int y)
    {
        if (!PointAt(run, x + 40, y + 40) || !PointAt(run, x, y))
            return false;
        run.Click(x, y);
        return true;
    }
};

TEST_F(TumblixRoad, FirstPuzzlePlayedThroughSavedAndFoundAgain)
{
    {
        GameRun run(*folders);
        ASSERT_TRUE(WaitForMenu(run, kRoomShown)) << folders->Log();
        const std::size_t menuLog = folders->Log().size();
        run.Click(kNewGameX, kNewGameY);
        ASSERT_TRUE(run.WaitUntil([&] {
            const std::string log = folders->Log();
            const std::size_t at = log.find("l1d.set", menuLog);
            return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
        })) << folders->Log();
        ASSERT_TRUE(run.WaitUntil([&] {
            const Frame frame = run.Grab();
            return frame.LitShare(0, 0, 1024, 40) > 0.9 && frame.LitShare(0, 60, 90, 520) > 0.2;
        }));
        Keep(run, "1_level");

        // The spare domino out of the toy box and into the hole, seen from checkpoint 'A' two zoom
        // steps back.
        ASSERT_TRUE(ClickAt(run, kFirstToyX, kFirstToyY));
        ASSERT_TRUE(MoveCamera(run, {XK_a}));
        ASSERT_TRUE(MoveCamera(run, {XK_minus, XK_minus}));
        ASSERT_TRUE(ClickAt(run, kHoleX, kHoleY));
        Keep(run, "2_placed");

        // Back to the start camera and the first domino pushed: the auto-save comes first.
        ASSERT_TRUE(MoveCamera(run, {XK_o}));
        ASSERT_TRUE(ClickAt(run, kFirstDominoX, kFirstDominoY));
        const fs::path autoSave = folders->SaveFolder() / "save0000.txs";
        std::optional<std::vector<SavedRecord>> saved;
        ASSERT_TRUE(run.WaitUntil([&] {
            saved = ReadSave(autoSave);
            return saved && SavedGame(*saved, "Auto-Save") != nullptr;
        })) << "no auto-save before the topple\n"
            << folders->Log();
        const SavedRecord* game = SavedGame(*saved, "Auto-Save");
        const SavedRecord* level = Find(game->children, kLevelPathTag);
        ASSERT_NE(nullptr, level);
        EXPECT_NE(std::string::npos, level->name.find("l1d.set")) << level->name;
        // The toy placed before the push is in the level's state: one group placed during the run.
        EXPECT_NE(nullptr, Find(game->children, kPlacedTag)) << "the placed toy is not in the saved level";
        Keep(run, "3_pushed");

        // The chain falls and the level is won: the win screen's results board comes up over the
        // level.
        ASSERT_TRUE(run.WaitUntil([&] { return ResultsBoardShown(run.Grab()); })) << folders->Log();
        Keep(run, "4_won");
        KeepScreen(run.Grab(), "win");

        // Each click advances the captions; after the last the game saves for the level select.
        const fs::path selectSave = folders->SaveFolder() / "save0001.txs";
        const auto selectSaved = [&] {
            const auto records = ReadSave(selectSave);
            return records && SavedGame(*records, "Puzzle Select") != nullptr;
        };
        for (int caption = 0; caption < 4 && !selectSaved(); ++caption)
        {
            const Frame before = run.Grab();
            run.Click(kAsideX, kAsideY);
            ASSERT_TRUE(
                run.WaitUntil([&] { return selectSaved() || Changed(before, run.Grab(), 0, 60, 1024, 700) > 0.02; }));
            Keep(run, "5_caption" + std::to_string(caption));
        }
        ASSERT_TRUE(run.WaitUntil(selectSaved)) << "no save on the way to the level select\n" << folders->Log();
        const auto records = ReadSave(selectSave);
        EXPECT_EQ(nullptr, Find(SavedGame(*records, "Puzzle Select")->children, kLevelPathTag))
            << "the level select's save holds no level";

        // The level select: level 1 complete, and the boxes beside it open.
        ASSERT_TRUE(run.WaitUntil([&] { return FirstBoxComplete(run.Grab()); })) << folders->Log();
        Keep(run, "6_select");
        ExpectNextBoxesOpen(run);
        run.CloseWindow();
        EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
    }
    {
        // The second start in the same folders: "Continue" now heads the main menu where "New
        // Game" was, and leads back to the level select of the saved game, not into a level.
        GameRun run(*folders);
        ASSERT_TRUE(WaitForMenu(run, kRoomShown, "menu_again")) << folders->Log();
        const std::size_t menuLog = folders->Log().size();
        run.Click(kNewGameX, kNewGameY);
        ASSERT_TRUE(run.WaitUntil([&] { return FirstBoxComplete(run.Grab()); })) << folders->Log();
        Keep(run, "7_continued");
        EXPECT_EQ(std::string::npos, folders->Log().find("l1d.set", menuLog)) << folders->Log();
        ExpectNextBoxesOpen(run);
        run.CloseWindow();
        EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
    }
}

} // namespace
