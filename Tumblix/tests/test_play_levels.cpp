// The shipped levels played through as a player plays them, under the test's own X server: one
// table of levels drives one test body. Each level's player actions come from the level's own
// compiled solution (<build>/content/levels/<name>.sol): the toys it places and where, the
// level's objects it moves or turns, where they stand before and where they go, and the domino it
// pushes; the screen positions come from the level's own checkpoint views (kept in the same file),
// projected as the game's camera does. The player reaches the level from the main menu, goes to a
// checkpoint, takes each toy from the toy box and clicks its spot, turns an object by dragging it
// with the right button and clicking to keep the turn, moves it by clicking it and then its spot,
// goes back to the start view, clicks the pushed domino and waits for the win board. A turn's
// release waits until the object is seen turned with the pointer: the game has taken the drag.
// A level after the first starts from the saved game the game wrote when the level before it was
// won (kept in <build>/play-profiles/ by that level's row), through "Continue" and the level
// select; without one, the row wins the levels before on its way.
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
constexpr double kDominoCentreHeight = 2.515; // a standing domino's centre over its foot
constexpr double kZoomStep = 0.2;
// The turn in hand: the pointer's travel across the viewport (2 wide) times the spin speed of an
// object without its own is the turn in radians, taken in whole steps of the snap.
constexpr double kSpinSpeed = 3.0;
constexpr int kSpinSnapDegrees = 5;
constexpr int kEdgeMargin = 10; // a turn's drag ends this far inside the level's part of the window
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

void Keep(GameRun& run, const std::string& name)
{
    KeepFrame(run.Grab(), "level_" + name);
}

// Where the pointer waits while the test waits for the view to rest, with nothing in hand: on the
// bottom bar, between the summary window and the checkpoint keys. A pointer resting on a thing to
// click lights it up in a pulse and, after a moment, opens its tool tip with a turning picture of
// it: the view would never rest. (A toy in hand stays where it is: over the bars the toy goes
// back into the box.)
constexpr int kParkX = 250;
constexpr int kParkY = 748;

// The view rests once the camera's move has ended: the trainer's lessons pulse buttons and a
// parrot's thought cloud comes and goes while the camera stands still.
bool ViewRests(GameRun& run, std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now())
{
    return WaitForViewRest(run, since, CameraMoved);
}

// Moves the pointer aside and waits until the view rests (for as long as the program's frames
// take on this machine now).
bool WaitForCameraRest(GameRun& run, std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now())
{
    run.MoveTo(kParkX, kParkY);
    return ViewRests(run, since);
}

enum class Hand
{
    Empty,
    Holding, // a toy out of the box
};

// Presses the keys that move the camera, with the view at rest (and the pointer aside unless a
// toy is in hand), waits for the view to change and then to rest.
bool MoveCamera(GameRun& run, const std::vector<unsigned long>& keys, Hand hand = Hand::Empty)
{
    if (!(hand == Hand::Empty ? WaitForCameraRest(run) : ViewRests(run)))
        return false;
    const Frame before = run.Grab();
    const auto pressed = std::chrono::steady_clock::now();
    for (unsigned long key : keys)
        run.Key(key);
    return run.WaitUntil([&] { return CameraMoved(before, run.Grab()); }) && ViewRests(run, pressed);
}

// With the view at rest and nothing in hand, moves the pointer near the spot and onto it and
// clicks (the press meets what is under the pointer when the program takes it).
void ClickAt(GameRun& run, int x, int y)
{
    WaitForCameraRest(run);
    run.MoveTo(x + 40, y + 40);
    run.MoveTo(x, y);
    run.Click(x, y);
}

// The controls' help in the bottom strip: it changes its lines when a toy comes out of the box.
constexpr int kHelpX0 = 575;
constexpr int kHelpY0 = 722;
constexpr int kHelpX1 = 900;
constexpr int kHelpY1 = 766;
constexpr long kHelpChanged = 40;

long HelpChanged(const Frame& a, const Frame& b)
{
    long changed = 0;
    for (int y = kHelpY0; y < kHelpY1; ++y)
        for (int x = kHelpX0; x < kHelpX1; ++x)
            changed += PixelMoved(a, b, x, y) ? 1 : 0;
    return changed;
}

bool HelpMoved(const Frame& a, const Frame& b)
{
    return HelpChanged(a, b) >= kHelpChanged;
}

// Clicks the toy column's node, once the help has settled on the pointer over it, and waits until
// the help says a toy is out, with the pointer still on the node: the button's release waits in
// the program's queue like its press, and taken at a spot over the level it would put the toy
// down there.
bool TakeToy(GameRun& run, int node)
{
    WaitForCameraRest(run);
    const int y = kFirstToyY + node * kToyStepY;
    run.MoveTo(kFirstToyX + 40, y + 40);
    run.MoveTo(kFirstToyX, y);
    if (!WaitForViewRest(run, std::chrono::steady_clock::now(), HelpMoved))
        return false;
    const Frame before = run.Grab();
    run.Click(kFirstToyX, y);
    return run.WaitUntil([&] { return HelpChanged(before, run.Grab()) >= kHelpChanged; }) && ViewRests(run);
}

// Moves the pointer, with a toy in hand, near the spot and onto it, waits until the view rests
// with the toy's ghost there, clicks and waits until the help says the hand is empty again, then
// rests again with the pointer aside. A change in the level's view is no sign: a parrot's
// thought cloud comes and goes there while a refused click leaves the toy in hand. On a loaded
// machine the next frame may come seconds later: a camera key pressed before it would take that
// change for its own move.
bool ClickAndSeeItTaken(GameRun& run, int x, int y, const std::string& name)
{
    run.MoveTo(x + 40, y + 40);
    run.MoveTo(x, y);
    ViewRests(run);
    const Frame before = run.Grab();
    Keep(run, name + "_aimed");
    const auto clicked = std::chrono::steady_clock::now();
    run.Click(x, y);
    return run.WaitUntil([&] { return HelpMoved(before, run.Grab()); }) && WaitForCameraRest(run, clicked);
}

// Moves the pointer, with an object in hand, to the spot and waits until the object is seen to
// follow it and the view rests: the game has taken the move before the next press.
bool MoveHolding(GameRun& run, int x, int y)
{
    const Frame before = run.Grab();
    run.MoveTo(x, y);
    return run.WaitUntil([&] { return LitMoved(before, run.Grab()) > kHeldMoved; }) && ViewRests(run);
}

// A turn in steps of whole snaps, none larger than a drag across the level's part of the window
// can make: the pointer ends each drag over the level, where the click that keeps the turn lands
// (over the toy column or the buttons the click would meet them instead).
constexpr double kMaxTurnStep = 120.0;

std::vector<double> TurnSteps(double degrees)
{
    const int count = std::max(1, int(std::ceil(std::abs(degrees) / kMaxTurnStep)));
    std::vector<double> steps;
    double left = degrees;
    for (int step = 0; step + 1 < count; ++step)
    {
        const double part = std::round(degrees / count / kSpinSnapDegrees) * kSpinSnapDegrees;
        steps.push_back(part);
        left -= part;
    }
    steps.push_back(left);
    return steps;
}

// Clicks to end a move or a turn and waits until the controls' help no longer tells how to move
// or turn what is in hand: the hand is empty. The pointer stays until then. (A change in the
// level's view is no sign: the laser's spot and the parrots change it from frame to frame, and a
// test that took one for the click moved the pointer on before the game took the click.)
bool ClickAndSeeTheHandEmptied(GameRun& run, int x, int y)
{
    const Frame before = run.Grab();
    run.Click(x, y);
    return run.WaitUntil([&] { return HelpMoved(before, run.Grab()); });
}

// The pointer's end for a turn step pressed at x, aimed at the middle of its snap step, or -1 when
// it would leave the level's part of the window. The game turns about the upright by the travel to
// the left, from +z towards -x: a turn from +z towards +x, as the solution measures it, is a
// travel to the right.
int TurnEndX(int x, double degrees)
{
    const double pixelsPerDegree = kWidth / 2.0 / kSpinSpeed * kPi / 180.0;
    const double aim = degrees + (degrees > 0 ? 0.5 : -0.5) * kSpinSnapDegrees;
    const int end = x + int(std::lround(aim * pixelsPerDegree));
    return end >= kLevelLeft + kEdgeMargin && end < kLevelRight - kEdgeMargin ? end : -1;
}

// Clicks on a toy's spot before the toy counts as not placed.
constexpr int kPlaceTries = 2;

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
    bool handsOver = false;            // its win opens a later level: the saved game is kept
    // Where each toy is clicked, in the solution's order, when its foot is not its placement's
    // point (a ball held by its centre, a track piece that sits across its support): the point on
    // the surface under the pointer that puts it there. None: each toy's placement point.
    const Vec* aims = nullptr;
    // The checkpoint each toy is placed from, in the solution's order, where they lie too far
    // apart for one view (the placing checkpoint, not zoomed out, unless it is that one). None:
    // the placing checkpoint for every toy.
    const int* toyViews = nullptr;
    // The height of a moved object's placement point above its foot (a block placed by its
    // centre): its spot is clicked that much lower.
    double shiftFoot = 0;
    // How far from its foot's spot a moved object's spot is clicked, where that spot lies on an
    // edge (a ramp bridging a gap): a player clicks on the surface, not beside it into the gap.
    Vec shiftNudge{};
};

// The levels, each reached from the level select once a level whose box lies beside its box is
// won (the grid of three by three: "First Push" bottom right, "Two Roads" bottom middle, "Rolling
// Start" middle right, "Marble Run" bottom left, "Kestra's Stairs" in the middle, "Seesaw" top
// right, "Power Up" middle left, "Laser Gate" top middle, "Grand Machine" top left).
constexpr LevelCase kFirstLevel{"l1d", Reach::NewGame, 'A', 2, 812, 548, nullptr, true};
constexpr LevelCase kSecondLevel{"l2d", Reach::LevelSelect, 'A', 0, 512, 550, &kFirstLevel, true};
// "Rolling Start": the ramp's foot lies on the far table's edge over the gap; it is set down a
// little further onto the table.
constexpr LevelCase kThirdLevel{"l3d", Reach::LevelSelect, 'B', 0, 764, 376, &kSecondLevel, true, nullptr, nullptr,
                                0,     Vec{0, 0, 0.3}};
// "Marble Run": the track piece is set down by its lowest point, its lower end, on the empty
// support's top under that end: the toy's point, on the piece's bottom just short of that end,
// straight over the spot clicked.
constexpr Vec kMarbleRunAims[] = {{0, 2.599, 42.625}};
constexpr LevelCase kFourthLevel{"l4d", Reach::LevelSelect, 'A', 0, 210, 550, &kSecondLevel, true, kMarbleRunAims};
// "Kestra's Stairs": the stairs' spare from beside the stairs, the row's from above the rows.
constexpr int kStairsViews[] = {'B', 'C'};
constexpr LevelCase kFifthLevel{"l5d", Reach::LevelSelect, 'B',  0,       512,
                                376,   &kSecondLevel,      true, nullptr, kStairsViews};
// "Power Up": the blocks are placed by their centres, 1.5 over the table.
constexpr LevelCase kSeventhLevel{"l7d", Reach::LevelSelect, 'B', 1, 258, 376, &kFifthLevel, true, nullptr, nullptr,
                                  1.5};
constexpr LevelCase kEighthLevel{"l8d", Reach::LevelSelect, 'B', 0, 512, 248, &kFifthLevel, true};
// "Seesaw": the ball is held by its centre, 1 over the plank.
constexpr Vec kSeesawAims[] = {{8.3, 2.8, 26.5}};
constexpr LevelCase kSixthLevel{"l6d", Reach::LevelSelect, 'B', 0, 728, 248, &kEighthLevel, true, kSeesawAims};
// "Grand Machine" (its box opens once "Power Up" or "Laser Gate" is won; reached here through
// "Laser Gate"): the gear on its socket, which takes it onto its axle whichever face of the socket
// is clicked; the track piece as "Marble Run"'s, on its empty support's top under its lower end;
// the dominoes on the table.
constexpr Vec kGrandMachineAims[] = {{10.25, 1.0, 59.578}, {0, 4.099, 45.125}, {23.25, 0, 63.733}, {38.25, 0, 63.733}};
constexpr LevelCase kNinthLevel{"l9d", Reach::LevelSelect, 'A', 0, 294, 248, &kEighthLevel, false, kGrandMachineAims};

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
    int at = kOverheadKey; // the checkpoint the camera stands at
    for (const auto& [guid, spot] : plan.places)
    {
        std::size_t node = 0;
        while (node < kinds.size() && kinds[node] != guid)
            ++node;
        if (node == kinds.size())
            kinds.push_back(guid);
        const std::string toy = std::string(level.file) + "_2_toy" + std::to_string(placed);
        ASSERT_TRUE(TakeToy(run, int(node))) << "the toy is not taken out of the box";
        Keep(run, toy + "_taken");
        const int key = level.toyViews != nullptr ? level.toyViews[placed] : level.placeView;
        const int zoom = key == level.placeView ? level.placeZoomOut : 0;
        ASSERT_EQ(1u, plan.views.count(key)) << "no checkpoint " << key;
        if (key != at)
        {
            ASSERT_TRUE(MoveCamera(run, {KeyFor(key)}, Hand::Holding));
            if (zoom > 0)
            {
                ASSERT_TRUE(MoveCamera(run, std::vector<unsigned long>(std::size_t(zoom), XK_minus), Hand::Holding));
            }
            Keep(run, toy + "_view");
            at = key;
        }
        int x = 0;
        int y = 0;
        const Vec aim = level.aims != nullptr ? level.aims[placed] : spot;
        ASSERT_TRUE(Project(ZoomedOut(plan.views.at(key), zoom), aim, x, y))
            << "the spot (" << aim.x << ", " << aim.z << ") is not in checkpoint " << key << "'s view";
        // Clicked again, as a player would, while the help says the toy is still in hand: a click
        // the game did not take. (With the toy in hand a click never reaches a domino; a placed
        // domino is never clicked again.)
        bool taken = ClickAndSeeItTaken(run, x, y, toy);
        for (int attempt = 1; !taken && attempt < kPlaceTries; ++attempt)
            taken = ClickAndSeeItTaken(run, x, y, toy);
        ASSERT_TRUE(taken) << "the toy was not placed at (" << x << ", " << y
                           << "): the help still says a toy is in hand";
        Keep(run, toy + "_placed");
        ++placed;
    }

    // The level's own objects, each picked up where it stands from the same checkpoint: a turn is
    // a drag with the right button pressed on it and a click, a move a click on it and a click on
    // its spot.
    for (std::size_t i = 0; i < plan.shifts.size(); ++i)
    {
        const Shift& shift = plan.shifts[i];
        const View view = ZoomedOut(plan.views.at(level.placeView), level.placeZoomOut);
        if (i == 0 && at != level.placeView)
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
            int part = 0;
            for (double turn : TurnSteps(shift.TurnDegrees()))
            {
                const std::string turning = step + "_turn" + std::to_string(part++);
                const int endX = TurnEndX(x, turn);
                ASSERT_GE(endX, 0) << "no room across the window for a turn of " << turn;
                ASSERT_TRUE(WaitForCameraRest(run));
                run.MoveTo(x + 40, y + 40);
                run.MoveTo(x, y);
                ViewRests(run);
                // The press waits in the program's queue for its frame: the pointer stays on the
                // object until the controls' help tells how to turn it.
                const Frame pointed = run.Grab();
                run.Button(3, true);
                ASSERT_TRUE(run.WaitUntil([&] { return HelpMoved(pointed, run.Grab()); })) << "the turn does not begin";
                ASSERT_TRUE(MoveHolding(run, endX, y)) << "the object does not turn with the pointer";
                Keep(run, turning);
                // The turn follows the pointer until a click keeps it (the left button pressed
                // while the right is held would be the middle one).
                run.Button(3, false);
                ASSERT_TRUE(ClickAndSeeTheHandEmptied(run, endX, y)) << "the turn is not kept";
                ASSERT_TRUE(WaitForCameraRest(run));
                Keep(run, turning + "_kept");
            }
        }
        else
        {
            ASSERT_TRUE(WaitForCameraRest(run));
            const Frame before = run.Grab();
            run.MoveTo(x + 40, y + 40);
            run.MoveTo(x, y);
            run.Click(x, y);
            ASSERT_TRUE(run.WaitUntil([&] { return LitMoved(before, run.Grab()) >= kViewChanged; }))
                << "the object is not picked up";
            Keep(run, step + "_taken");
            const Vec centre = shift.CentreAfter();
            const Vec foot{centre.x + level.shiftNudge.x, shift.to[13] - level.shiftFoot + level.shiftNudge.y,
                           centre.z + level.shiftNudge.z};
            ASSERT_TRUE(Project(view, foot, x, y)) << "object " << i << "'s spot is not in the checkpoint's view";
            ASSERT_TRUE(MoveHolding(run, x, y)) << "the object does not follow the pointer";
            ASSERT_TRUE(ClickAndSeeTheHandEmptied(run, x, y)) << "the object is not put down";
        }
        ASSERT_TRUE(WaitForCameraRest(run));
        Keep(run, step + "_done");
    }

    ASSERT_TRUE(MoveCamera(run, {KeyFor(kOverheadKey)}));
    int x = 0;
    int y = 0;
    // Low on the domino (0.4 of the height of its centre over its foot), on the face the start
    // view looks at: the push goes away from the camera, along the row.
    const Vec low{plan.pushed.x, plan.pushed.y - (1.0 - kPushHeight) * kDominoCentreHeight, plan.pushed.z};
    ASSERT_TRUE(Project(plan.views.at(kOverheadKey), low, x, y)) << "the pushed domino is not in the start view";
    ClickAt(run, x, y);
    Keep(run, std::string(level.file) + "_3_pushed");
    ASSERT_TRUE(run.WaitUntil([&] { return ResultsBoardShown(run.Grab()); })) << folders.Log();
    Keep(run, std::string(level.file) + "_4_won");
}

// The saved game the game wrote when the level was won (its auto-save on the way to the level
// select), kept in the build for the level after it: that level's row starts with it in the
// player's save folder and reaches the level select through "Continue", the main menu's first
// entry once a save is there.
fs::path HandOverFolder(const LevelCase& level)
{
    return fs::path(TX_PLAY_PROFILES_DIR) / level.file;
}

// The newest saved game of the folder written at or after the moment given, or an empty path.
fs::path NewestSave(const fs::path& folder, fs::file_time_type since)
{
    std::error_code error;
    fs::path newest;
    fs::file_time_type newestTime = since;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        const fs::file_time_type written = entry.last_write_time(error);
        if (!error && entry.path().extension() == ".txs" && written >= newestTime)
        {
            newest = entry.path();
            newestTime = written;
        }
    }
    return newest;
}

void HandOver(GameRun& run, const GameFolders& folders, const LevelCase& level, fs::file_time_type wonAt)
{
    fs::path save;
    ASSERT_TRUE(run.WaitUntil([&] { return !(save = NewestSave(folders.SaveFolder(), wonAt)).empty(); }))
        << "no saved game written since the win in " << folders.SaveFolder();
    std::error_code error;
    fs::create_directories(HandOverFolder(level), error);
    ASSERT_TRUE(
        fs::copy_file(save, HandOverFolder(level) / save.filename(), fs::copy_options::overwrite_existing, error))
        << error.message();
}

// Puts the saved game kept when the level before was won into the player's save folder; false
// when there is none (the row then wins the levels before on its way).
bool TakeOver(const GameFolders& folders, const LevelCase& level)
{
    std::error_code error;
    if (level.before == nullptr || NewestSave(HandOverFolder(*level.before), fs::file_time_type::min()).empty())
        return false;
    fs::create_directories(folders.SaveFolder(), error);
    for (const fs::directory_entry& entry : fs::directory_iterator(HandOverFolder(*level.before), error))
        fs::copy_file(entry.path(), folders.SaveFolder() / entry.path().filename(),
                      fs::copy_options::overwrite_existing, error);
    return !error;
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
    std::error_code error;
    fs::remove_all(HandOverFolder(level), error);
    const bool tookOver = TakeOver(*folders, level);
    GameRun run(*folders);
    ASSERT_TRUE(WaitForMenu(run, kRoomShown)) << folders->Log();
    if (tookOver)
    {
        run.Click(kNewGameX, MenuEntryY(0));
        ASSERT_TRUE(run.WaitUntil([&] { return BoxComplete(run.Grab(), *level.before); }))
            << "\"Continue\" does not lead to the level select";
        ASSERT_TRUE(WaitForCameraRest(run));
        Keep(run, std::string(level.file) + "_0_select");
        EnterLevel(run, *folders, level);
    }
    else
    {
        ReachLevel(run, *folders, level);
    }
    ASSERT_FALSE(HasFatalFailure());
    WinLevel(run, *folders, level);
    ASSERT_FALSE(HasFatalFailure());
    const fs::file_time_type wonAt = fs::file_time_type::clock::now();
    std::printf("%s won in %.1f s%s\n", level.file,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                tookOver ? " from the saved game of the level before" : "");
    if (level.handsOver)
    {
        OnToTheLevelSelect(run, level);
        ASSERT_FALSE(HasFatalFailure());
        HandOver(run, *folders, level, wonAt);
        ASSERT_FALSE(HasFatalFailure());
    }
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

// The levels a player wins this way: every toy placed and every object moved from one
// checkpoint's view (zoomed out where a spot would lie under the display's panels). Each row is a
// ctest of its own (Tumblix/tests/CMakeLists.txt lists them).
const auto kLevelName = [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.file); };
INSTANTIATE_TEST_SUITE_P(Shipped, TumblixLevels,
                         ::testing::Values(LevelCase{"trainer", Reach::Tutorial, 'B', 0}, kFirstLevel, kSecondLevel,
                                           kThirdLevel, kFourthLevel, kFifthLevel, kSeventhLevel, kEighthLevel,
                                           kNinthLevel, kSixthLevel),
                         kLevelName);

} // namespace
