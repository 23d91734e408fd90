// The shipped levels played through as a player plays them, under the test's own X server: one
// table of levels drives one test body. Each level's player actions come from the level's own
// compiled solution (<build>/content/levels/<name>.sol): the toys it places and where, and the
// domino it pushes; the screen positions come from the level's own checkpoint views (kept in the
// same file), projected as the game's camera does. The player reaches the level from the main
// menu, goes to a checkpoint, takes each toy from the toy box and clicks its spot, goes back to
// the start view, clicks the pushed domino and waits for the win board.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tx_play_fixture.h"

namespace fs = std::filesystem;
using namespace txplay;

namespace
{

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The game's camera: 45 degrees of vertical view.
constexpr double kHalfViewRadians = 22.5 * 3.14159265358979 / 180.0;
// The start view's checkpoint key.
constexpr int kOverheadKey = 255;
// The toy column's first node, at its centre (viewport -0.915, 0.745).
constexpr int kFirstToyX = 43;
constexpr int kFirstToyY = 98;
constexpr int kToyStepY = 65; // 0.17 of the viewport's height per node
constexpr double kPushHeight = 0.4;
constexpr double kZoomStep = 0.2;

struct Vec
{
    double x = 0, y = 0, z = 0;
};

Vec Minus(const Vec& a, const Vec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Unit(const Vec& v)
{
    const double length = std::sqrt(Dot(v, v));
    return length > 0 ? Vec{v.x / length, v.y / length, v.z / length} : v;
}

struct View
{
    Vec eye;
    Vec centre; // the point the camera looks at and zooms toward
};

// The view after zooming out steps ('-' each): the eye backs away from the centre by the square of
// the zoom (1 + 0.2 per step), as the game's camera does.
View ZoomedOut(const View& view, int steps)
{
    const double zoom = 1.0 + kZoomStep * steps;
    const Vec back = Minus(view.centre, view.eye);
    const double k = zoom * zoom;
    return {{view.centre.x - k * back.x, view.centre.y - k * back.y, view.centre.z - k * back.z}, view.centre};
}

// What a level's solution file tells a player.
struct Plan
{
    std::vector<std::pair<std::string, Vec>> places; // toy GUID, where it goes
    std::map<int, View> views;                       // by checkpoint key code
    Vec pushed;
    bool hasPushed = false;
};

Plan ReadPlan(const fs::path& path)
{
    Plan plan;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "place")
        {
            double time = 0;
            std::string guid;
            double m[16] = {};
            words >> time >> guid;
            for (double& value : m)
                words >> value;
            plan.places.push_back({guid, Vec{m[12], m[13], m[14]}});
        }
        else if (word == "#")
        {
            words >> word;
            if (word == "view")
            {
                int key = 0;
                View view;
                words >> key >> view.eye.x >> view.eye.y >> view.eye.z >> view.centre.x >> view.centre.y >>
                    view.centre.z;
                plan.views[key] = view;
            }
            else if (word == "pushed")
            {
                words >> plan.pushed.x >> plan.pushed.y >> plan.pushed.z;
                plan.hasPushed = true;
            }
        }
    }
    return plan;
}

// The window position of a point seen through a checkpoint's view (the game's camera looks from
// the eye along the view direction, up toward +y).
bool Project(const View& view, const Vec& point, int& x, int& y)
{
    const Vec f = Unit(Minus(view.centre, view.eye));
    const Vec s = Unit(Cross(f, Vec{0, 1, 0}));
    const Vec u = Cross(s, f);
    const Vec d = Minus(point, view.eye);
    const double depth = Dot(d, f);
    if (depth <= 0)
        return false;
    const double t = std::tan(kHalfViewRadians);
    const double nx = Dot(d, s) / (depth * t * double(kWidth) / double(kHeight));
    const double ny = Dot(d, u) / (depth * t);
    x = int(std::lround((nx + 1.0) * 0.5 * kWidth));
    y = int(std::lround((1.0 - ny) * 0.5 * kHeight));
    return x >= 0 && x < kWidth && y >= 0 && y < kHeight;
}

// The key that jumps to a checkpoint: its letter or digit, or 'o' for the start view.
unsigned long KeyFor(int key)
{
    if (key == kOverheadKey)
        return XK_o;
    if (key >= 'A' && key <= 'Z')
        return XK_a + (key - 'A');
    return static_cast<unsigned long>(key);
}

// Waits until the view rests over several looks in a row.
bool WaitForCameraRest(GameRun& run)
{
    Frame last = run.Grab();
    int resting = 0;
    return run.WaitUntil([&] {
        Frame now = run.Grab();
        resting = LitMoved(last, now) < 1000 ? resting + 1 : 0;
        last = std::move(now);
        return resting >= 6;
    });
}

// Presses the keys that move the camera, waits for the view to change and then to rest.
bool MoveCamera(GameRun& run, const std::vector<unsigned long>& keys)
{
    const Frame before = run.Grab();
    for (unsigned long key : keys)
        run.Key(key);
    return run.WaitUntil([&] { return LitMoved(before, run.Grab()) > 3000; }) && WaitForCameraRest(run);
}

// Moves the pointer near the spot and onto it (the program sees a move there with the camera at
// rest), then clicks.
void ClickAt(GameRun& run, int x, int y)
{
    run.MoveTo(x + 40, y + 40);
    run.MoveTo(x, y);
    WaitForCameraRest(run);
    run.Click(x, y);
}

void Keep(GameRun& run, const std::string& name)
{
    if (const char* keep = std::getenv("TX_PLAY_FRAMES"))
        run.Grab().WritePpm(fs::path(keep) / ("level_" + name + ".ppm"));
}

// How the player reaches the level from the main menu (the level select's own road, from a
// won level to the boxes it opens, is the road test's).
enum class Reach
{
    NewGame,     // the first level, through "New Game"
    Tutorial,    // the trainer, through "Tutorial"
    LevelSelect, // the second box of the level select, opened by winning "First Push" first
};

// The main menu's entries with no saved game: from 0.2 down in steps of 0.15 of the viewport.
constexpr int MenuEntryY(int entry)
{
    return int((1.0 - (0.2 - 0.15 * entry)) * 0.5 * kHeight);
}
constexpr int kTutorialY = MenuEntryY(3);
// The level select's second box (level 2), seen from its camera; the first box's lid, which
// carries the green "completed" stamp once level 1 is won; a spot for the clicks that advance
// the win screen's captions (below them, beside the level select's buttons).
constexpr int kSecondBoxX = 512;
constexpr int kSecondBoxY = 550;
constexpr int kFirstBoxX = 812;
constexpr int kFirstBoxY = 548;
constexpr int kAsideX = 100;
constexpr int kAsideY = 740;
constexpr int kMaxCaptionClicks = 6;

bool FirstBoxComplete(const Frame& frame)
{
    return frame.Count(kFirstBoxX - 16, kFirstBoxY - 14, kFirstBoxX + 16, kFirstBoxY + 12,
                       [](const std::uint8_t* pixel) { return pixel[1] > 140 && pixel[0] < 100 && pixel[2] < 120; }) >
           25;
}

// Takes the road to the level and waits until its start view rests.
void ReachLevel(GameRun& run, const GameFolders& folders, Reach reach, const std::string& level)
{
    const std::size_t menuLog = folders.Log().size();
    if (reach == Reach::NewGame)
        run.Click(kNewGameX, kNewGameY);
    else if (reach == Reach::LevelSelect)
        ClickAt(run, kSecondBoxX, kSecondBoxY);
    else if (reach == Reach::Tutorial)
        run.Click(kNewGameX, kTutorialY);
    ASSERT_TRUE(run.WaitUntil([&] {
        const std::string log = folders.Log();
        const std::size_t at = log.find(level + ".set", menuLog);
        return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
    })) << folders.Log();
    ASSERT_TRUE(run.WaitUntil([&] { return run.Grab().LitShare(0, 0, kWidth, 40) > 0.9; }));
    ASSERT_TRUE(WaitForCameraRest(run));
}

struct LevelCase
{
    const char* file; // the level's name in Data and in the content folder
    Reach reach;
    int placeView;    // the checkpoint the toys are placed from
    int placeZoomOut; // zoom steps back from it ('-'), so no spot lies under the display's panels
};

// "First Push", won on the way to the level select.
constexpr LevelCase kFirstLevel{"l1d", Reach::NewGame, 'A', 2};

class TumblixLevels : public TumblixPlay, public ::testing::WithParamInterface<LevelCase>
{};

// Plays the level from its start view, as it rests, to its win board: each toy out of the box
// (its node by the order the solution first names it) and onto its spot, seen from the placing
// checkpoint (gone to once, with the first toy in hand: the trainer's lessons move the camera
// until a toy is taken), then back to the start view and the push.
void WinLevel(GameRun& run, const GameFolders& folders, const LevelCase& level)
{
    const Plan plan = ReadPlan(fs::path(TX_CONTENT_LEVELS_DIR) / (std::string(level.file) + ".sol"));
    ASSERT_TRUE(plan.hasPushed) << "the solution names no pushed domino";
    ASSERT_EQ(1u, plan.views.count(kOverheadKey)) << "the level has no start view";
    ASSERT_EQ(1u, plan.views.count(level.placeView)) << "no checkpoint " << level.placeView;
    Keep(run, std::string(level.file) + "_1_start");
    std::vector<std::string> kinds;
    int placed = 0;
    for (const auto& [guid, at] : plan.places)
    {
        std::size_t node = 0;
        while (node < kinds.size() && kinds[node] != guid)
            ++node;
        if (node == kinds.size())
            kinds.push_back(guid);
        const std::string toy = std::string(level.file) + "_2_toy" + std::to_string(placed);
        ClickAt(run, kFirstToyX, kFirstToyY + int(node) * kToyStepY);
        Keep(run, toy + "_taken");
        if (placed == 0)
        {
            ASSERT_TRUE(MoveCamera(run, {KeyFor(level.placeView)}));
            if (level.placeZoomOut > 0)
            {
                ASSERT_TRUE(MoveCamera(run, std::vector<unsigned long>(std::size_t(level.placeZoomOut), XK_minus)));
            }
        }
        int x = 0;
        int y = 0;
        ASSERT_TRUE(Project(ZoomedOut(plan.views.at(level.placeView), level.placeZoomOut), at, x, y))
            << "the spot (" << at.x << ", " << at.z << ") is not in checkpoint " << level.placeView << "'s view";
        ClickAt(run, x, y);
        Keep(run, toy + "_placed");
        ++placed;
    }

    ASSERT_TRUE(MoveCamera(run, {KeyFor(kOverheadKey)}));
    int x = 0;
    int y = 0;
    // Low on the domino (0.4 of its centre's height), on the face the start view looks at: the
    // push goes away from the camera, along the row.
    const Vec low{plan.pushed.x, plan.pushed.y * kPushHeight, plan.pushed.z};
    ASSERT_TRUE(Project(plan.views.at(kOverheadKey), low, x, y)) << "the pushed domino is not in the start view";
    ClickAt(run, x, y);
    Keep(run, std::string(level.file) + "_3_pushed");
    ASSERT_TRUE(run.WaitUntil([&] { return ResultsBoardShown(run.Grab()); })) << folders.Log();
    Keep(run, std::string(level.file) + "_4_won");
}

// From the win board to the level select: each click advances the captions, the last leads on.
// The level select is in sight once the first box carries its "completed" stamp.
void OnToTheLevelSelect(GameRun& run)
{
    for (int click = 0; click < kMaxCaptionClicks && !FirstBoxComplete(run.Grab()); ++click)
    {
        const Frame before = run.Grab();
        run.Click(kAsideX, kAsideY);
        run.WaitUntil([&] { return FirstBoxComplete(run.Grab()) || LitMoved(before, run.Grab()) > 3000; });
    }
    ASSERT_TRUE(run.WaitUntil([&] { return FirstBoxComplete(run.Grab()); })) << "no level select";
    ASSERT_TRUE(WaitForCameraRest(run));
}

TEST_P(TumblixLevels, APlayerWinsTheLevelWithThePointerAndKeys)
{
    const LevelCase& level = GetParam();
    const auto started = std::chrono::steady_clock::now();
    GameRun run(*folders);
    ASSERT_TRUE(WaitForMenu(run, kRoomShown)) << folders->Log();
    if (level.reach == Reach::LevelSelect)
    {
        // "First Push" won first: the profile the game writes opens the next boxes.
        ReachLevel(run, *folders, Reach::NewGame, "l1d");
        ASSERT_FALSE(HasFatalFailure());
        WinLevel(run, *folders, kFirstLevel);
        ASSERT_FALSE(HasFatalFailure());
        OnToTheLevelSelect(run);
        ASSERT_FALSE(HasFatalFailure());
        Keep(run, std::string(level.file) + "_0_select");
    }
    ReachLevel(run, *folders, level.reach, level.file);
    ASSERT_FALSE(HasFatalFailure());
    WinLevel(run, *folders, level);
    ASSERT_FALSE(HasFatalFailure());
    std::printf("%s won in %.1f s\n", level.file,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

// The levels a player wins this way: every toy placed from one checkpoint's view (zoomed out
// where a spot would lie under the display's panels).
INSTANTIATE_TEST_SUITE_P(Shipped, TumblixLevels,
                         ::testing::Values(LevelCase{"trainer", Reach::Tutorial, 'B', 0}, kFirstLevel,
                                           LevelCase{"l2d", Reach::LevelSelect, 'A', 0}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.file); });

} // namespace
