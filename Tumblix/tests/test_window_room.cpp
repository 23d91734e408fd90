// The game window against the room the screen gives it: a window mode that does not fit (with the
// window's title bar and frame) opens scaled down, keeping its shape; one that fits, a full-screen
// mode, or a screen whose room is unknown keep the mode's size.
#include "tx_test_support.h"

namespace
{

struct RoomCase
{
    const char* what;
    const char* graphics; // the [Graphics] settings
    int roomWidth, roomHeight;
    int width, height; // the window (or game mode) size the program opens
};

TEST_F(HostTest, TheWindowNeverOpensLargerThanTheRoomTheScreenGivesIt)
{
    const RoomCase cases[] = {
        {"a 1024x768 window on a 1024x768 screen with a title bar",
         "FullScreen=0\nDisplayMode=1024x768:32@60\nAntiAliasingLevel=0\n", 1008, 728, 970, 728},
        {"a wide window on a short work area", "FullScreen=0\nDisplayMode=1280x720:32@60\nAntiAliasingLevel=0\n", 1264,
         560, 995, 560},
        {"a window that fits", "FullScreen=0\nDisplayMode=800x600:32@60\nAntiAliasingLevel=0\n", 1264, 984, 800, 600},
        {"exactly the room", "FullScreen=0\nDisplayMode=800x600:32@60\nAntiAliasingLevel=0\n", 800, 600, 800, 600},
        {"the room unknown", "FullScreen=0\nDisplayMode=1024x768:32@60\nAntiAliasingLevel=0\n", 0, 0, 1024, 768},
    };
    for (const RoomCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteUserIni(std::string("[Graphics]\n") + c.graphics);
        window.allPossible = true;
        window.roomWidth = c.roomWidth;
        window.roomHeight = c.roomHeight;
        ASSERT_EQ(InitWith({}), 1);
        EXPECT_EQ(window.windowWidth, c.width);
        EXPECT_EQ(window.windowHeight, c.height);
        EXPECT_EQ(engine->GetRenderWidth(), c.width);
        EXPECT_EQ(engine->GetRenderHeight(), c.height);
        ShutdownHost();
    }
}

// Full screen takes the whole screen: its mode is entered as stored, never scaled.
TEST_F(HostTest, AFullScreenModeIsEnteredAsStored)
{
    WriteUserIni("[Graphics]\nFullScreen=1\nDisplayMode=1024x768:32@60\nAntiAliasingLevel=0\n");
    window.allPossible = true;
    window.roomWidth = 1008;
    window.roomHeight = 728;
    ASSERT_EQ(InitWith({}), 1);
    EXPECT_EQ(window.enteredMode, "1024x768:32@60");
    EXPECT_EQ(engine->GetRenderWidth(), 1024);
    EXPECT_EQ(engine->GetRenderHeight(), 768);
}

} // namespace
