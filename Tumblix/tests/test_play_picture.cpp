// The picture the game program shows, read back from its window under its own X server: every
// frame starts from cleared buffers, so nothing an earlier frame drew survives where a later one
// draws nothing.
#include <gtest/gtest.h>

#include <string>

#include "tx_play_fixture.h"

using namespace txplay;

namespace
{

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

} // namespace
