// The picture the game program shows, read back from its window under its own X server: every
// frame starts from cleared buffers, so nothing an earlier frame drew survives where a later one
// draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include "tx_play_fixture.h"

using namespace txplay;

namespace
{

// New Game into the first puzzle level, in play: its heads-up display's checkpoint keys (light
// grey along the bottom edge, nowhere on the menu) are drawn.
bool PlayFirstLevel(GameRun& run, GameFolders& folders)
{
    const std::size_t menuLog = folders.Log().size();
    run.Click(kNewGameX, kNewGameY);
    const bool loaded = run.WaitUntil([&] {
        const std::string log = folders.Log();
        const std::size_t at = log.find("l1d.set", menuLog);
        return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
    });
    return loaded && run.WaitUntil([&] {
        const Frame frame = run.Grab();
        return frame.Share(340, 728, 470, 764, [](const std::uint8_t* p) {
            return p[0] > 150 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12;
        }) > 0.5;
    });
}

// The mean red, green and blue of a box of the frame.
struct BoxColour
{
    double rgb[3] = {0, 0, 0};
};

BoxColour BoxMean(const Frame& frame, int x0, int y0, int x1, int y1)
{
    BoxColour mean;
    long count = 0;
    frame.Count(x0, y0, x1, y1, [&](const std::uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            mean.rgb[c] += p[c];
        ++count;
        return true;
    });
    for (double& c : mean.rgb)
        c /= double(std::max(1L, count));
    return mean;
}

// The frame fixture paints a white square over the middle half of the window in its first frames,
// then draws nothing; once its empty frames are shown, the window is black.
TEST_F(TumblixPlay, NothingOfAnEarlierFrameStaysWhereTheLaterFramesDrawNothing)
{
    GameRun run(*folders, {"InternalModule=" TX_FRAME_FIXTURE, "loadaudiolib=0"});
    ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
    ASSERT_TRUE(run.WaitForLog("frame fixture: empty frames shown")) << folders->Log() << run.Stderr();
    const Frame frame = run.Grab();
    ASSERT_GT(frame.width, 0);
    const int x0 = frame.width / 4;
    const int y0 = frame.height / 4;
    EXPECT_EQ(0.0, frame.LitShare(x0, y0, frame.width - x0, frame.height - y0));
    EXPECT_EQ(0.0, frame.LitShare());
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

// The first domino's face, with the pointer away from it and no highlight key held, keeps its
// colour once the level has faded in: an opaque piece under the level's steady light, not a
// pulsing translucent copy. The colour must hold for longer than any pulse's period.
TEST_F(TumblixPlay, ADominoInPlayIsASolidPieceWhoseColourHolds)
{
    GameRun run(*folders, {"skipintro=1"});
    ASSERT_TRUE(WaitForMenu(run, kRoomShown));
    ASSERT_TRUE(PlayFirstLevel(run, *folders)) << folders->Log();
    run.MoveTo(1010, 300);
    constexpr int kHalf = 4;         // a small box inside the domino's face, between its pips
    constexpr double kSteady = 12.0; // per channel, of 255
    const auto kHeld = std::chrono::seconds(5);
    const auto kGiveUp = std::chrono::seconds(60);
    struct Sample
    {
        std::chrono::steady_clock::time_point at;
        BoxColour mean;
    };
    std::vector<Sample> samples;
    Frame last;
    const auto start = std::chrono::steady_clock::now();
    const auto steadySince = [&] {
        // The earliest time from which every sample is within the bound of the newest one.
        std::size_t first = samples.size() - 1;
        while (first > 0)
        {
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(samples[first - 1].mean.rgb[c] - samples.back().mean.rgb[c]) < kSteady;
            if (!near)
                break;
            --first;
        }
        return samples[first].at;
    };
    bool held = false;
    run.WaitUntil([&] {
        last = run.Grab();
        samples.push_back({std::chrono::steady_clock::now(), BoxMean(last, kFirstDominoX - kHalf, kFirstDominoY - kHalf,
                                                                     kFirstDominoX + kHalf, kFirstDominoY + kHalf)});
        held = samples.back().at - steadySince() >= kHeld;
        return held || samples.back().at - start > kGiveUp;
    });
    if (const char* keep = std::getenv("TX_PLAY_FRAMES"))
        last.WritePpm(std::filesystem::path(keep) / "domino.ppm");
    EXPECT_TRUE(held) << "the domino's colour changed all through " << samples.size() << " frames; last "
                      << samples.back().mean.rgb[0] << "," << samples.back().mean.rgb[1] << ","
                      << samples.back().mean.rgb[2];
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

// The parrot's perch in the first level's start view (its base, beyond the row at the top right)
// shows its material: the pixels vary with the wood's grain and the light, not one flat white.
TEST_F(TumblixPlay, APropShowsItsTextureAndShading)
{
    GameRun run(*folders, {"skipintro=1"});
    ASSERT_TRUE(WaitForMenu(run, kRoomShown));
    ASSERT_TRUE(PlayFirstLevel(run, *folders)) << folders->Log();
    constexpr int kX0 = 690, kY0 = 126, kX1 = 810, kY1 = 148; // inside the perch's base
    constexpr double kMinimumSpread = 6.0;                    // luminance standard deviation, of 255
    constexpr double kWhite = 245.0;
    double spread = 0.0, mean = 0.0;
    const bool textured = run.WaitUntil([&] {
        const Frame frame = run.Grab();
        double sum = 0.0, squares = 0.0;
        long n = 0;
        frame.Count(kX0, kY0, kX1, kY1, [&](const std::uint8_t* p) {
            const double y = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += y;
            squares += y * y;
            ++n;
            return true;
        });
        mean = sum / double(std::max(1L, n));
        spread = std::sqrt(std::max(0.0, squares / double(std::max(1L, n)) - mean * mean));
        return spread >= kMinimumSpread && mean < kWhite;
    });
    EXPECT_TRUE(textured) << "the perch's base stayed flat: mean " << mean << ", spread " << spread;
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

// A point of the play screen's bottom bar between the checkpoint keys and the hint tokens.
constexpr int kQuietX = 700;
constexpr int kQuietY = 745;

// The main menu's "Options" entry in the 1024 x 768 window.
constexpr int kOptionsX = 509;
constexpr int kOptionsY = 537;

// The share of a box's pixels that differ clearly between two frames of the same size.
double ShareChanged(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty())
        return 1.0;
    long changed = 0, all = 0;
    for (int y = std::max(0, y0); y < std::min(a.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(a.width, x1); ++x)
        {
            const std::size_t at = (std::size_t(y) * a.width + x) * 3;
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(int(a.rgb[at + c]) - int(b.rgb[at + c])));
            changed += d > 24;
            ++all;
        }
    return all > 0 ? double(changed) / double(all) : 0.0;
}

// The frame once the screen has stopped changing: two grabs at least a second apart differ in
// less than the share given of the box (a fade slower than the grabs changes little between two
// grabs taken close together, but much over a second). The last frame grabbed when the bound
// passed first.
Frame SettledFrame(GameRun& run, const Frame& first, int x0, int y0, int x1, int y1, double share)
{
    constexpr auto kApart = std::chrono::seconds(1);
    Frame reference = first;
    Frame now = first;
    auto since = std::chrono::steady_clock::now();
    run.WaitUntil([&] {
        now = run.Grab();
        if (std::chrono::steady_clock::now() - since < kApart)
            return false;
        const bool still = ShareChanged(reference, now, x0, y0, x1, y1) < share;
        reference = now;
        since = std::chrono::steady_clock::now();
        return still;
    });
    return now;
}

// In play: the heads-up display's checkpoint keys, light grey along the bottom edge.
bool PlayFrameShown(const Frame& frame)
{
    return frame.Share(340, 728, 470, 764, [](const std::uint8_t* p) {
        return p[0] > 150 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12;
    }) > 0.5;
}

// The lose menu's board over the top half: its gold rim along its top, its blue inside.
bool LoseBoardUp(const Frame& frame)
{
    if (PlayFrameShown(frame))
        return false;
    const BoxColour rim = BoxMean(frame, 300, 63, 720, 70);
    const BoxColour inside = BoxMean(frame, 282, 90, 318, 260);
    return rim.rgb[0] > 100 && rim.rgb[0] > rim.rgb[2] * 1.2 && inside.rgb[2] > inside.rgb[0] * 1.25;
}

// The level intro's frames: black bands over the top and bottom tenth of the window (the intro
// prints its skip line in the bottom one, in the middle), the level lit between them.
bool IntroFrameShown(const Frame& frame)
{
    const auto black = [](const std::uint8_t* p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; };
    return frame.Share(0, 0, 1024, 70, black) > 0.99 && frame.Share(0, 704, 300, 768, black) > 0.99 &&
           frame.Share(724, 704, 1024, 768, black) > 0.99 && frame.LitShare(0, 90, 1024, 680) > 0.5;
}

// New Game with the intro on: the first level's intro flies the camera along its fly-by points
// (the view keeps changing between the intro's bands for a good part of the flight), then hands
// over to play.
TEST_F(TumblixPlay, TheLevelIntroFliesTheCameraAlongTheLevelsPoints)
{
    GameRun run(*folders, {"skipintro=0"});
    ASSERT_TRUE(WaitForMenu(run, kRoomShown));
    const std::size_t menuLog = folders->Log().size();
    run.Click(kNewGameX, kNewGameY);
    ASSERT_TRUE(run.WaitUntil([&] {
        const std::string log = folders->Log();
        const std::size_t at = log.find("l1d.set", menuLog);
        return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
    })) << folders->Log();
    // Away from the window's middle, so no hover glow is taken for the flight.
    run.MoveTo(1010, 300);
    std::vector<Frame> intro;
    Frame frame;
    ASSERT_TRUE(run.WaitUntil([&] {
        frame = run.Grab();
        if (IntroFrameShown(frame))
            intro.push_back(frame);
        return PlayFrameShown(frame);
    })) << "play never began; "
        << intro.size() << " intro frames seen";
    KeepFrame(frame, "play");
    ASSERT_GE(intro.size(), 3u) << "the intro showed no flight before play began";
    KeepScreen(intro[intro.size() / 2], "level_intro");
    // The view moves through the flight, not in one jump: the last frame differs from the first,
    // and the view changed between grabs again and again (the program draws slower than the
    // driver grabs, so many grabs repeat a frame).
    constexpr long kMoved = 4000; // of the 139 200 sampled pixels
    EXPECT_GT(LitMoved(intro.front(), intro.back()), kMoved);
    int steps = 0;
    for (std::size_t i = 1; i < intro.size(); ++i)
        steps += LitMoved(intro[i - 1], intro[i]) > kMoved ? 1 : 0;
    constexpr int kSteps = 3;
    EXPECT_GE(steps, kSteps) << "the view moved " << steps << " times in " << intro.size() << " intro frames";
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

// The first level's table keeps its wood's colour in play wherever the pointer rests: over an
// empty spot of the table, and on the heads-up display's bottom bar after passing over the table.
// The table is scenery, not a piece a click acts on, so it never takes the pale hover glow (the
// topple view, which has no hover, shows the same brown).
TEST_F(TumblixPlay, TheTableKeepsItsWoodColourWhereverThePointerRests)
{
    GameRun run(*folders, {"skipintro=1"});
    ASSERT_TRUE(WaitForMenu(run, kRoomShown));
    ASSERT_TRUE(PlayFirstLevel(run, *folders)) << folders->Log();
    constexpr int kX0 = 200, kY0 = 350, kX1 = 400, kY1 = 450; // table only, left of the row
    constexpr double kBrown = 0.55;                           // the wood's blue against its red, at most
    constexpr double kSame = 12.0;                            // per channel, of 255
    const struct
    {
        const char* name;
        int x, y;
    } rests[] = {{"over the table", 800, 450}, {"on the bottom bar", kQuietX, kQuietY}};
    BoxColour seen[2];
    for (int i = 0; i < 2; ++i)
    {
        run.MoveTo(rests[i].x, rests[i].y);
        const Frame settled = SettledFrame(run, run.Grab(), 100, 60, 1000, 700, 0.01);
        KeepFrame(settled, std::string("table ") + rests[i].name);
        seen[i] = BoxMean(settled, kX0, kY0, kX1, kY1);
        const double* c = seen[i].rgb;
        EXPECT_LT(c[2], kBrown * c[0]) << "pointer " << rests[i].name << ": the table shows " << c[0] << "," << c[1]
                                       << "," << c[2];
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(seen[0].rgb[c], seen[1].rgb[c], kSame) << "channel " << c;
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

// The screens a player meets on the way through the first level without its spare domino, each
// kept as a picture in the build folder: the main menu, the options, main play with the toy box,
// the topple view after the push, and the lose screen when the row stops. (The win screen is kept
// by the play-through of the first puzzle.)
TEST_F(TumblixPlay, KeepsAPictureOfEachScreenOnTheWay)
{
    {
        GameRun run(*folders);
        ASSERT_TRUE(WaitForMenu(run, kRoomShown));
        const Frame menu = run.Grab();
        KeepScreen(menu, "menu");
        run.Click(kOptionsX, kOptionsY);
        Frame options;
        ASSERT_TRUE(run.WaitUntil([&] {
            options = run.Grab();
            return ShareChanged(menu, options, 0, 0, 1024, 768) > 0.5;
        }));
        // Let the options screen finish drawing its pages before keeping it.
        KeepScreen(SettledFrame(run, options, 0, 0, 1024, 768, 0.001), "options");
        run.CloseWindow();
        EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
    }
    GameRun run(*folders);
    ASSERT_TRUE(WaitForMenu(run, kRoomShown));
    const std::size_t menuLog = folders->Log().size();
    run.Click(kNewGameX, kNewGameY);
    ASSERT_TRUE(run.WaitUntil([&] {
        const std::string log = folders->Log();
        const std::size_t at = log.find("l1d.set", menuLog);
        return at != std::string::npos && log.find("Successfully loaded domino set", at) != std::string::npos;
    })) << folders->Log();
    Frame frame;
    ASSERT_TRUE(run.WaitUntil([&] {
        frame = run.Grab();
        return PlayFrameShown(frame);
    }));
    // The pointer on the heads-up display's bottom bar, over nothing that answers it, so no
    // object glows and no tool tip opens in the kept picture.
    run.MoveTo(kQuietX, kQuietY);
    // Once the play screen's fade-in has ended.
    KeepScreen(SettledFrame(run, frame, 100, 60, 1000, 700, 0.01), "main_play");
    // The first domino pushed; a click the program took while still busy is made again.
    constexpr auto kClickAgain = std::chrono::seconds(10);
    auto clicked = std::chrono::steady_clock::now() - kClickAgain;
    ASSERT_TRUE(run.WaitUntil([&] {
        if (std::chrono::steady_clock::now() - clicked >= kClickAgain)
        {
            run.MoveTo(kFirstDominoX + 40, kFirstDominoY + 40);
            run.MoveTo(kFirstDominoX, kFirstDominoY);
            run.Click(kFirstDominoX, kFirstDominoY);
            clicked = std::chrono::steady_clock::now();
        }
        frame = run.Grab();
        return !PlayFrameShown(frame) && frame.LitShare() > 0.3;
    })) << folders->Log();
    KeepScreen(frame, "topple_view");
    ASSERT_TRUE(run.WaitUntil([&] {
        frame = run.Grab();
        return LoseBoardUp(frame);
    })) << folders->Log();
    KeepScreen(frame, "lose");
    run.CloseWindow();
    EXPECT_EQ(0, run.WaitForExit()) << run.Stderr();
}

} // namespace
