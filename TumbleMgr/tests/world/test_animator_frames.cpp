// The keyframe animator's frame formula: the loop, the pre-simulation offset with its single
// wrap, the clamp, and the cases that leave the frame alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TxAnimatorFrames.h"

TEST(TxAnimatorFrames, FrameFollowsTheLoopFromThePreSimulationFrame)
{
    struct Case
    {
        float start, end, period, preSimulation, elapsed, frame;
    };
    const Case cases[] = {
        {0, 10, 2, 0, 1.0f, 5.0f},                              // halfway through the first pass
        {0, 10, 2, 0, 2.0f, 0.0f},                              // a whole pass: back at the start
        {0, 10, 2, 0, 0.0f, 0.0f},   {0, 10, 2, 0, 3.5f, 7.5f}, // the second pass
        {0, 10, 2, 4, 1.0f, 9.0f},                              // begun at frame 4
        {0, 10, 2, 4, 1.5f, 1.5f},                              // 11.5 wraps once
        {2, 6, 4, 2, 1.0f, 3.0f},                               // a loop that does not begin at 0
        {2, 6, 4, 5, 3.0f, 4.0f},                               // 2 + 3 + 3 = 8, wrapped to 4
        {0, 10, 2, 0, -0.5f, 0.0f},                             // truncated toward zero: -2.5 is clamped to the start
        {0, 10, 2, 30, 0.0f, 10.0f},                            // 30 wraps once to 20 and is clamped to the end
    };
    for (const Case& row : cases)
    {
        float frame = -99.0f;
        ASSERT_EQ(1, TxAnimatorFrameAt(row.start, row.end, row.period, row.preSimulation, row.elapsed, &frame))
            << row.elapsed;
        EXPECT_NEAR(row.frame, frame, 1e-5f)
            << "start " << row.start << " pre " << row.preSimulation << " elapsed " << row.elapsed;
    }
}

TEST(TxAnimatorFrames, NoLoopOrNoNumberLeavesTheFrameAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float start, end, period, preSimulation, elapsed;
    };
    const Case cases[] = {
        {3, 3, 2, 3, 1},  // start equal to end
        {5, 3, 2, 3, 1},  // start after end
        {0, 10, 0, 0, 1}, // no period
        {0, 10, -1, 0, 1},  {0, 10, nan, 0, 1},
        {nan, 10, 2, 0, 1}, {0, 10, 2, 0, inf}, // inf / 2 has no fractional part
        {0, 10, 2, 0, nan},
    };
    for (const Case& row : cases)
    {
        float frame = 7.0f;
        EXPECT_EQ(0, TxAnimatorFrameAt(row.start, row.end, row.period, row.preSimulation, row.elapsed, &frame));
        EXPECT_EQ(7.0f, frame);
    }
    EXPECT_EQ(0, TxAnimatorFrameAt(0, 10, 2, 0, 1, nullptr));
}

TEST(TxAnimatorFrames, ClampTakesTheEndBeforeTheStart)
{
    EXPECT_EQ(10.0f, TxClampKeyframe(12.0f, 0.0f, 10.0f));
    EXPECT_EQ(0.0f, TxClampKeyframe(-1.0f, 0.0f, 10.0f));
    EXPECT_EQ(4.0f, TxClampKeyframe(4.0f, 0.0f, 10.0f));
    EXPECT_EQ(3.0f, TxClampKeyframe(5.0f, 4.0f, 3.0f)); // a loop turned round: above the end wins
}
