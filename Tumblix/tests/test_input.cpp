// Window input as the engine receives it: keys with Ctrl, the left-and-right chord, motion with
// cursor wrapping, and the wheel.
#include "tx_test_support.h"

#include "zelGameModule.h"

namespace
{
// Turns each input callback into one line of text, such as "down 0 7 8" for button 0 at 7, 8, so
// that a test can compare whole sequences, order included.
class InputRecorder : public CZelGameModule
{
public:
    InputRecorder() : CZelGameModule(CZelString("InputRecorder")) {}
    void OnCharDown(unsigned char c, EZelKeyboardState state) override { Add("char down", c, state); }
    void OnCharUp(unsigned char c, EZelKeyboardState state) override { Add("char up", c, state); }
    // The closing 0 is fixed text and not the modifier state, which this callback does not
    // receive.
    void OnSpecialKeyDown(ZELLONG key) override { Add("special down", key, 0); }
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override { Add("down", button, x, y); }
    void OnMouseBtnUp(EZelMouseButton button, int x, int y) override { Add("up", button, x, y); }
    void OnMouseMove(int x, int y) override { Add("move", x, y); }
    void OnMouseWheel(int value, int x, int y) override { Add("wheel", value, x, y); }

    std::vector<std::string> events;

private:
    template <typename... Values>
    void Add(const char* what, Values... values)
    {
        // The cast lets characters, enums and integers all be written as numbers, so 'A' appears
        // as 65. The values are added from left to right.
        std::string text = what;
        ((text += " " + std::to_string(static_cast<long>(values))), ...);
        events.push_back(text);
    }
};

class InputTest : public HostTest
{
protected:
    // The base set-up comes first because it provides the engine. The recorder is then added,
    // named as the initial module and brought in by the last call, so it is in place before a test
    // sends its first event.
    void SetUp() override
    {
        HostTest::SetUp();
        recorder = new InputRecorder();
        CZelGameInitParam init(engine, nullptr);
        engine->AddGameModule(recorder, &init, 0);
        engine->SetInitialModule(CZelString("InputRecorder"), CZelVariant(0L));
        engine->PercolateGameModules();
    }
    void TearDown() override
    {
        // Must run before the base class clean-up, while the engine is still there.
        engine->ShutdownInternalDependencies();
        HostTest::TearDown();
    }
    // Swapping empties the recorder, so each call returns only the events since the one before.
    std::vector<std::string> Take()
    {
        std::vector<std::string> events;
        events.swap(recorder->events);
        return events;
    }

    InputRecorder* recorder = nullptr;
};

using Events = std::vector<std::string>;

// With Ctrl held, 96 is added to the code: 3 becomes 99, the letter c, and 200 becomes 296, which
// wraps to 40. Shift and Alt together report state 5 and leave 'A' at 65.
TEST_F(InputTest, CtrlMovesControlCodesBackToTheirLetters)
{
    window.modifiers = 2;
    OnGlutKeyboard(3, 10, 20); // Ctrl+C
    OnGlutKeyboardUp(3, 10, 20);
    OnGlutKeyboard(200, 0, 0); // not a control code: still moved, modulo 256
    window.modifiers = 1 | 4;
    OnGlutKeyboard('A', 0, 0);
    OnGlutSpecial(11, 5, 5);
    EXPECT_EQ(Take(),
              (Events{"char down 99 2", "char up 99 2", "char down 40 2", "char down 65 5", "special down 11 0"}));
}

// The second button down withdraws the first and presses the middle button in its place. The first
// release reports that button's own up, though its press was never reported; the second release
// ends the middle button. The steps share one state, so their order matters.
TEST_F(InputTest, LeftAndRightTogetherAreTheMiddleButton)
{
    struct Step
    {
        int button, state;
        Events expected;
    };
    const Step steps[] = {
        {kTxGlutLeftButton, kTxGlutDown, {"down 0 7 8"}},
        {kTxGlutRightButton, kTxGlutDown, {"up 0 7 8", "down 2 7 8"}},
        {kTxGlutRightButton, kTxGlutUp, {"up 1 7 8"}},
        {kTxGlutLeftButton, kTxGlutUp, {"up 2 7 8"}},
        // A plain click afterwards is reported as it is; buttons map left 0, right 1, middle 2.
        {kTxGlutRightButton, kTxGlutDown, {"down 1 7 8"}},
        {kTxGlutRightButton, kTxGlutUp, {"up 1 7 8"}},
        {kTxGlutMiddleButton, kTxGlutDown, {"down 2 7 8"}},
        {kTxGlutMiddleButton, kTxGlutUp, {"up 2 7 8"}},
        // Wheel buttons and others are not mouse buttons of the engine.
        {3, kTxGlutDown, {}},
    };
    for (const Step& step : steps)
    {
        OnGlutMouse(step.button, step.state, 7, 8);
        EXPECT_EQ(Take(), step.expected) << step.button << "/" << step.state;
    }
}

// The mirror image: now right is withdrawn, left reports the lone up, and the last release again
// ends the middle button.
TEST_F(InputTest, RightThenLeftChordReleasesRight)
{
    OnGlutMouse(kTxGlutRightButton, kTxGlutDown, 1, 1);
    OnGlutMouse(kTxGlutLeftButton, kTxGlutDown, 1, 1);
    OnGlutMouse(kTxGlutLeftButton, kTxGlutUp, 1, 1);
    OnGlutMouse(kTxGlutRightButton, kTxGlutUp, 1, 1);
    EXPECT_EQ(Take(), (Events{"down 1 1 1", "up 1 1 1", "down 2 1 1", "up 0 1 1", "up 2 1 1"}));
}

// Reaching an edge warps the pointer to the far side while the reported position runs on. In a
// window 800 wide, x = 1 warps to 798 and is reported as -1, an offset of -799, so the warp's own
// event at 798 gives -1 again and is not mistaken for a jump. At 799 the pointer warps to 2 and
// the offset returns to 0.
TEST_F(InputTest, MotionWrapsAtTheWindowEdges)
{
    window.windowWidth = 800;
    window.windowHeight = 600;
    engine->SetWrapMouseCursor(1);
    struct Step
    {
        int x, y;
        Events expected;
        std::vector<std::pair<int, int>> warps;
    };
    const Step steps[] = {
        {100, 100, {"move 100 100"}, {}},
        {100, 100, {}, {}}, // the same position again: no event
        {1, 50, {"move -1 50"}, {{798, 50}}},
        {798, 50, {"move -1 50"}, {}}, // the warp's own event, in the same coordinates
        {799, 50, {"move 2 50"}, {{2, 50}}},
        {300, 0, {"move 300 -1"}, {{300, 598}}},
        {300, 599, {"move 300 2"}, {{300, 2}}},
        {0, 0, {"move -1 0"}, {{798, 0}}}, // a corner wraps only horizontally
    };
    for (const Step& step : steps)
    {
        // Leaves only this step's warps to compare, so an empty expectation proves that none
        // happened.
        window.warps.clear();
        OnGlutMotion(step.x, step.y);
        EXPECT_EQ(Take(), step.expected) << step.x << "," << step.y;
        EXPECT_EQ(window.warps, step.warps) << step.x << "," << step.y;
    }
    // Buttons and the wheel report positions in the same wrapped coordinates.
    OnGlutMouse(kTxGlutLeftButton, kTxGlutDown, 10, 20);
    OnGlutMouseWheel(0, -1, 10, 20);
    // The corner step left a horizontal offset of 798 - 799 = -1, that is -799, and none
    // vertically, so 10, 20 is reported as -789, 20.
    const int x = 10 + engine->GetWrapMouseXFactor();
    const int y = 20 + engine->GetWrapMouseYFactor();
    EXPECT_EQ(Take(), (Events{"down 0 " + std::to_string(x) + " " + std::to_string(y),
                              "wheel -1 " + std::to_string(x) + " " + std::to_string(y)}));
}

TEST_F(InputTest, MotionWithoutWrappingPassesEdgesThrough)
{
    OnGlutMotion(0, 0);
    EXPECT_EQ(Take(), Events{}); // the initial last position
    OnGlutMotion(1, 0);
    // With wrapping on, the test above warps at x = 1, x = 799 and y = 599; here the same values
    // must arrive unchanged.
    OnGlutMotion(799, 599);
    EXPECT_EQ(Take(), (Events{"move 1 0", "move 799 599"}));
    EXPECT_TRUE(window.warps.empty());
}
} // namespace
