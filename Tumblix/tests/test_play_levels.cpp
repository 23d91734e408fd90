// The shipped levels played through as a player plays them, under the test's own X server: one
// table of levels drives one test body. Each level's player actions come from the level's own
// compiled solution (<build>/content/levels/<name>.sol): the toys it places and where, the
// level's objects it moves or turns, where they stand before and where they go, and the domino it
// pushes; the screen positions come from the level's own checkpoint views (kept in the same file),
// projected as the game's camera does. The player reaches the level from the main menu, goes to a
// checkpoint, takes each toy from the toy box and clicks its spot, turns an object by dragging it
// with the right button and moves it by clicking it and then its spot, goes back to the start
// view, clicks the pushed domino and waits for the win board. A turn's release waits until the
// object is seen turned with the pointer: the game has taken the drag.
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
// The turn in hand: the pointer's travel across the viewport (2 wide) times the spin speed of an
// object without its own is the turn in radians, taken in whole steps of the snap.
constexpr double kSpinSpeed = 3.0;
constexpr int kSpinSnapDegrees = 5;
constexpr int kEdgeMargin = 3; // the pointer stays this far inside the window (no wrap at the edge)
// Sampled pixels that change when an object in hand follows the pointer to a new spot.
constexpr long kHeldMoved = 20;
constexpr double kPi = 3.14159265358979;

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

// A move or turn of an object the level holds: where it stands before (its centre and placement)
// and where it goes.
struct Shift
{
    bool turn = false;
    Vec centre;
    double from[16] = {};
    double to[16] = {};
    // Its centre once placed at `to`: the same spot in the object's own frame (rows: right, up,
    // ahead, position).
    Vec CentreAfter() const
    {
        const double d[3] = {centre.x - from[12], centre.y - from[13], centre.z - from[14]};
        double local[3];
        for (int axis = 0; axis < 3; ++axis)
            local[axis] = d[0] * from[axis * 4] + d[1] * from[axis * 4 + 1] + d[2] * from[axis * 4 + 2];
        double world[3];
        for (int c = 0; c < 3; ++c)
            world[c] = local[0] * to[c] + local[1] * to[4 + c] + local[2] * to[8 + c] + to[12 + c];
        return {world[0], world[1], world[2]};
    }
    // The turn about the upright from `from` to `to`, in degrees from -180 (excluded) to 180.
    double TurnDegrees() const
    {
        const double heading = std::atan2(to[8], to[0]) - std::atan2(from[8], from[0]);
        double degrees = std::remainder(heading * 180.0 / kPi, 360.0);
        return degrees <= -180.0 ? degrees + 360.0 : degrees;
    }
};

// What a level's solution file tells a player.
struct Plan
{
    std::vector<std::pair<std::string, Vec>> places; // toy GUID, where it goes
    std::vector<Shift> shifts;                       // in the solution's order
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
        else if (word == "move" || word == "turn")
        {
            Shift shift;
            shift.turn = word == "turn";
            double time = 0;
            words >> time;
            for (double& value : shift.to)
                words >> value;
            plan.shifts.push_back(shift);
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
            else if (word == "from" && !plan.shifts.empty())
            {
                Shift& shift = plan.shifts.back();
                words >> shift.centre.x >> shift.centre.y >> shift.centre.z;
                for (double& value : shift.from)
                    words >> value;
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

// Waits until the view rests (for as long as the program's frames take on this machine now).
bool WaitForCameraRest(GameRun& run)
{
    return WaitForViewRest(run);
}

// Presses the keys that move the camera, waits for the view to change and then to rest.
bool MoveCamera(GameRun& run, const std::vector<unsigned long>& keys)
{
    const Frame before = run.Grab();
    const auto pressed = std::chrono::steady_clock::now();
    for (unsigned long key : keys)
        run.Key(key);
    return run.WaitUntil([&] { return LitMoved(before, run.Grab()) > 3000; }) && WaitForViewRest(run, pressed);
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

// Clicks as ClickAt does and waits until the view shows the click's effect and rests again (a toy
// placed: the ghost becomes the toy and the surface under the pointer lights up as a thing to
// click). On a loaded machine the next frame may come seconds later: a camera key pressed before
// it would take that change for its own move.
bool ClickAndSeeItTaken(GameRun& run, int x, int y)
{
    run.MoveTo(x + 40, y + 40);
    run.MoveTo(x, y);
    WaitForCameraRest(run);
    const Frame before = run.Grab();
    const auto clicked = std::chrono::steady_clock::now();
    run.Click(x, y);
    return run.WaitUntil([&] { return LitMoved(before, run.Grab()) >= kViewChanged; }) && WaitForViewRest(run, clicked);
}

// Moves the pointer, with an object in hand, to the spot and waits until the object is seen to
// follow it and the view rests: the game has taken the move before the next press.
bool MoveHolding(GameRun& run, int x, int y)
{
    const Frame before = run.Grab();
    run.MoveTo(x, y);
    return run.WaitUntil([&] { return LitMoved(before, run.Grab()) > kHeldMoved; }) && WaitForCameraRest(run);
}

// The pointer's end for a turn pressed at x: across the window's width the way with room for the
// turn, aimed at the middle of its snap step.
int TurnEndX(int x, double degrees)
{
    const double pixelsPerDegree = kWidth / 2.0 / kSpinSpeed * kPi / 180.0;
    const double other = degrees > 0 ? degrees - 360.0 : degrees + 360.0;
    for (double turn : {degrees, other})
    {
        const double aim = turn + (turn > 0 ? 0.5 : -0.5) * kSpinSnapDegrees;
        // The game turns by the travel to the left.
        const int end = x - int(std::lround(aim * pixelsPerDegree));
        if (end >= kEdgeMargin && end < kWidth - kEdgeMargin)
            return end;
        const int edge = turn > 0 ? kEdgeMargin : kWidth - 1 - kEdgeMargin;
        const double reached = (x - edge) / pixelsPerDegree;
        if (std::abs(reached) >= std::abs(turn) && std::abs(reached) < std::abs(turn) + kSpinSnapDegrees)
            return edge;
    }
    return -1;
}

// The ghost of a toy in hand, drawn yellow where it snaps into place: still seen after the click
// on its spot, the click was not taken.
constexpr long kSnappedGhostPixels = 30;
constexpr int kPlaceTries = 3;

long SnappedGhost(const Frame& frame)
{
    long count = 0;
    for (int y = 60; y < 700; y += 2)
        count += frame.Count(90, y, 960, y + 1, [](const std::uint8_t* pixel) {
            return pixel[0] > 170 && pixel[1] > 150 && pixel[2] < 90;
        });
    return count;
}

void Keep(GameRun& run, const std::string& name)
{
    KeepFrame(run.Grab(), "level_" + name);
}

// How the player reaches the level from the main menu.
enum class Reach
{
    NewGame,     // the first level, through "New Game"
    Tutorial,    // the trainer, through "Tutorial"
    LevelSelect, // its box of the level select, opened by winning the level before it first
};

// The main menu's entries with no saved game: from 0.2 down in steps of 0.15 of the viewport.
constexpr int MenuEntryY(int entry)
{
    return int((1.0 - (0.2 - 0.15 * entry)) * 0.5 * kHeight);
}
constexpr int kTutorialY = MenuEntryY(3);
// A spot for the clicks that advance the win screen's captions (below them, beside the level
// select's buttons).
constexpr int kAsideX = 100;
constexpr int kAsideY = 740;
constexpr int kMaxCaptionClicks = 6;

struct LevelCase
{
    const char* file; // the level's name in Data and in the content folder
    Reach reach;
    int placeView;    // the checkpoint the toys are placed and the objects moved from
    int placeZoomOut; // zoom steps back from it ('-'), so no spot lies under the display's panels
    // The level select's box of the level, seen from its camera: clicked to play the level, and
    // its lid carries the green "completed" stamp once the level is won.
    int boxX = 0;
    int boxY = 0;
    const LevelCase* before = nullptr; // the level won first (to the level select), if any
};

// The first levels, each won on the way to the next one's box (the boxes fill the grid's bottom
// row from the right, then the middle row: "Rolling Start" is the middle row's right box).
constexpr LevelCase kFirstLevel{"l1d", Reach::NewGame, 'A', 2, 812, 548};
constexpr LevelCase kSecondLevel{"l2d", Reach::LevelSelect, 'A', 0, 512, 550, &kFirstLevel};
constexpr LevelCase kThirdLevel{"l3d", Reach::LevelSelect, 'B', 0, 764, 376, &kSecondLevel};

bool BoxComplete(const Frame& frame, const LevelCase& level)
{
    return frame.Count(level.boxX - 16, level.boxY - 14, level.boxX + 16, level.boxY + 12,
                       [](const std::uint8_t* pixel) { return pixel[1] > 140 && pixel[0] < 100 && pixel[2] < 120; }) >
           25;
}

// Clicks the way into the level and waits until its start view rests.
void EnterLevel(GameRun& run, const GameFolders& folders, const LevelCase& level)
{
    const std::size_t menuLog = folders.Log().size();
    if (level.reach == Reach::NewGame)
        run.Click(kNewGameX, kNewGameY);
    else if (level.reach == Reach::LevelSelect)
        ClickAt(run, level.boxX, level.boxY);
    else if (level.reach == Reach::Tutorial)
        run.Click(kNewGameX, kTutorialY);
    ASSERT_TRUE(run.WaitUntil([&] {
        const std::string log = folders.Log();
        const std::size_t at = log.find(std::string(level.file) + ".set", menuLog);
        return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
    })) << folders.Log();
    ASSERT_TRUE(run.WaitUntil([&] { return run.Grab().LitShare(0, 0, kWidth, 40) > 0.9; }));
    ASSERT_TRUE(WaitForCameraRest(run));
}

class TumblixLevels : public TumblixPlay, public ::testing::WithParamInterface<LevelCase>
{};

// Plays the level from its start view, as it rests, to its win board: each toy out of the box
// (its node by the order the solution first names it) and onto its spot, seen from the placing
// checkpoint (gone to once, with the first toy in hand: the trainer's lessons move the camera
// until a toy is taken), then each of the level's own objects the solution moves or turns, from
// where it stands, then back to the start view and the push.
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
        // Clicked again, as a player would, while its snapped ghost stays in sight: a click the
        // game did not take. A placed domino is never clicked again.
        bool taken = ClickAndSeeItTaken(run, x, y);
        for (int attempt = 1; !taken && attempt < kPlaceTries && SnappedGhost(run.Grab()) >= kSnappedGhostPixels;
             ++attempt)
            taken = ClickAndSeeItTaken(run, x, y);
        ASSERT_TRUE(taken || SnappedGhost(run.Grab()) < kSnappedGhostPixels)
            << "the toy was not placed at (" << x << ", " << y << ")";
        Keep(run, toy + "_placed");
        ++placed;
    }

    // The level's own objects, each picked up where it stands from the same checkpoint: a turn is
    // a drag with the right button pressed on it, a move a click on it and a click on its spot.
    for (std::size_t i = 0; i < plan.shifts.size(); ++i)
    {
        const Shift& shift = plan.shifts[i];
        const View view = ZoomedOut(plan.views.at(level.placeView), level.placeZoomOut);
        if (i == 0 && placed == 0)
        {
            ASSERT_TRUE(MoveCamera(run, {KeyFor(level.placeView)}));
            if (level.placeZoomOut > 0)
            {
                ASSERT_TRUE(MoveCamera(run, std::vector<unsigned long>(std::size_t(level.placeZoomOut), XK_minus)));
            }
        }
        const std::string step = std::string(level.file) + "_2_shift" + std::to_string(i);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(Project(view, shift.centre, x, y)) << "object " << i << " is not in the checkpoint's view";
        if (shift.turn)
        {
            const int endX = TurnEndX(x, shift.TurnDegrees());
            ASSERT_GE(endX, 0) << "no room across the window for a turn of " << shift.TurnDegrees();
            run.MoveTo(x + 40, y + 40);
            run.MoveTo(x, y);
            ASSERT_TRUE(WaitForCameraRest(run));
            run.Button(3, true);
            ASSERT_TRUE(MoveHolding(run, endX, y)) << "the object does not turn with the pointer";
            Keep(run, step + "_turning");
            run.Button(3, false);
        }
        else
        {
            ClickAt(run, x, y);
            Keep(run, step + "_taken");
            const Vec centre = shift.CentreAfter();
            ASSERT_TRUE(Project(view, Vec{centre.x, shift.to[13], centre.z}, x, y))
                << "object " << i << "'s spot is not in the checkpoint's view";
            ClickAt(run, x, y);
        }
        ASSERT_TRUE(WaitForCameraRest(run));
        Keep(run, step + "_done");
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
// The level select is in sight once the won level's box carries its "completed" stamp.
void OnToTheLevelSelect(GameRun& run, const LevelCase& won)
{
    for (int click = 0; click < kMaxCaptionClicks && !BoxComplete(run.Grab(), won); ++click)
    {
        const Frame before = run.Grab();
        run.Click(kAsideX, kAsideY);
        run.WaitUntil([&] { return BoxComplete(run.Grab(), won) || LitMoved(before, run.Grab()) > 3000; });
    }
    ASSERT_TRUE(run.WaitUntil([&] { return BoxComplete(run.Grab(), won); })) << "no level select";
    ASSERT_TRUE(WaitForCameraRest(run));
}

// The player's road from the main menu into the level: the levels before it won first, each
// leading on to the level select (the profile the game writes opens the next box).
void ReachLevel(GameRun& run, const GameFolders& folders, const LevelCase& level)
{
    if (level.before != nullptr)
    {
        ReachLevel(run, folders, *level.before);
        if (::testing::Test::HasFatalFailure())
            return;
        WinLevel(run, folders, *level.before);
        if (::testing::Test::HasFatalFailure())
            return;
        OnToTheLevelSelect(run, *level.before);
        if (::testing::Test::HasFatalFailure())
            return;
        Keep(run, std::string(level.file) + "_0_select");
    }
    EnterLevel(run, folders, level);
}

TEST_P(TumblixLevels, APlayerWinsTheLevelWithThePointerAndKeys)
{
    const LevelCase& level = GetParam();
    const auto started = std::chrono::steady_clock::now();
    GameRun run(*folders);
    ASSERT_TRUE(WaitForMenu(run, kRoomShown)) << folders->Log();
    ReachLevel(run, *folders, level);
    ASSERT_FALSE(HasFatalFailure());
    WinLevel(run, *folders, level);
    ASSERT_FALSE(HasFatalFailure());
    std::printf("%s won in %.1f s\n", level.file,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

// The levels a player wins this way: every toy placed and every object moved from one
// checkpoint's view (zoomed out where a spot would lie under the display's panels).
const auto kLevelName = [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.file); };
INSTANTIATE_TEST_SUITE_P(Shipped, TumblixLevels, ::testing::Values(kFirstLevel), kLevelName);
// Not yet won every run on a loaded machine: the trainer (once its toy is placed, the view does
// not rest for minutes before the push), "Two Roads" (at times the view moves away from the
// placing checkpoint once the spare for the bend is taken, and the click misses its spot) and
// "Rolling Start", reached through it (its ramp turned by a right-button drag and moved by two
// clicks). Run with --gtest_also_run_disabled_tests.
INSTANTIATE_TEST_SUITE_P(DISABLED_Unsteady, TumblixLevels,
                         ::testing::Values(LevelCase{"trainer", Reach::Tutorial, 'B', 0}, kSecondLevel, kThirdLevel),
                         kLevelName);

} // namespace
