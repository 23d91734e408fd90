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

#include "tx_play_fixture.h"

using namespace txplay;

namespace
{

// New Game into the first puzzle level, in play: its heads-up display's checkpoint keys (light
// grey along the bottom edge, nowhere on the menu) are drawn.
bool StartFirstLevel(GameRun& run, GameFolders& folders)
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
struct Mean
{
    double rgb[3] = {0, 0, 0};
};

Mean MeanOf(const Frame& frame, int x0, int y0, int x1, int y1)
{
    Mean mean;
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
    ASSERT_TRUE(StartFirstLevel(run, *folders)) << folders->Log();
    run.MoveTo(1010, 300);
    constexpr int kHalf = 4;          // a small box inside the domino's face, between its pips
    constexpr double kSteady = 12.0;  // per channel, of 255
    const auto kHeld = std::chrono::seconds(5);
    const auto kGiveUp = std::chrono::seconds(60);
    struct Sample
    {
        std::chrono::steady_clock::time_point at;
        Mean mean;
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
        samples.push_back({std::chrono::steady_clock::now(),
                           MeanOf(last, kFirstDominoX - kHalf, kFirstDominoY - kHalf, kFirstDominoX + kHalf,
                                  kFirstDominoY + kHalf)});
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
    ASSERT_TRUE(StartFirstLevel(run, *folders)) << folders->Log();
    constexpr int kX0 = 690, kY0 = 126, kX1 = 810, kY1 = 148; // inside the perch's base
    constexpr double kMinimumSpread = 6.0;                   // luminance standard deviation, of 255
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

} // namespace
