// Help bubbles: the queue shown one at a time, the sounds of floating bubbles, durations, fading,
// the level script's handlers and where a click counts as on the bubble.
#include "TxoHelpBubble.h"
#include "panels_fixture.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"

namespace
{
// Drives a help-bubble manager by hand on the windowless engine: tests queue bubbles, move the
// clock with explicit frame times and dismiss bubbles, then check which one is visible and which
// is fading. Side effects are read from shared records: the sounds played, the console log, the
// texts drawn and global variables set by Lua handlers. These records build up during a test, so a
// step that compares a whole record first clears it. The manager lives inside the fixture's
// engine, play screen and level, and must be set up after them and destroyed before them.
constexpr TxRect kRect{-0.5f, -0.25f, 0.5f, 0.25f};

class BubbleTest : public HudTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because Init needs the host and the play screen that it
        // creates.
        HudTest::SetUp();
        CZelGameInitParam init(&host, nullptr);
        mgr.Init(&init, play);
    }
    void TearDown() override
    {
        // The manager goes first, while the level, the scripting engine and the play screen still
        // exist; the base tear-down releases all three.
        mgr.Destroy();
        HudTest::TearDown();
    }
    // One frame at the total time (milliseconds).
    void Frame(std::int64_t now)
    {
        // Only the total time is set, so times are absolute: a test passes the moment reached, not
        // the milliseconds elapsed.
        CZelGameFrameParam frame;
        frame.SetTotalTime(now);
        mgr.Action(&frame);
    }
    void Add(long id, EHelpBubbleStyle style, std::uint32_t duration = 0, int click = 1)
    {
        // The level passed here is the one whose prefix LevelScript gives to its functions, which
        // ties the handlers a test defines to these bubbles.
        mgr.AddBubble(id, style, click, CZelString("Hello"), kRect, duration, level);
    }

    CTxoHelpBubbleMgr mgr;
};
} // namespace

TEST_F(BubbleTest, BubblesShowOneAtATimeInOrderAndFloatingOnesSound)
{
    Add(1, TXO_BUBBLE_FLOATING);
    Add(2, TXO_BUBBLE_PANEL);
    Add(3, TXO_BUBBLE_FLOATING);
    ASSERT_EQ(1, mgr.IsBubbleVisible());
    EXPECT_EQ(1, mgr.GetVisibleBubble()->GetID());
    // Three bubbles were added but one sound was played: a waiting bubble stays silent until its
    // turn comes.
    EXPECT_EQ(std::vector<std::string>{"BOING_01"}, sounds.played);

    sounds.played.clear();
    mgr.DismissVisibleBubble(); // floating: pops; the panel needs no sound
    EXPECT_EQ(2, mgr.GetVisibleBubble()->GetID());
    EXPECT_EQ(std::vector<std::string>{"POP_02"}, sounds.played);
    ASSERT_NE(nullptr, mgr.GetFadingBubble());
    EXPECT_EQ(1, mgr.GetFadingBubble()->GetID());

    sounds.played.clear();
    mgr.DismissVisibleBubble(); // a panel: silent, released at once; the next floating one sounds
    EXPECT_EQ(3, mgr.GetVisibleBubble()->GetID());
    EXPECT_EQ(std::vector<std::string>{"BOING_01"}, sounds.played);
    EXPECT_EQ(1, mgr.GetFadingBubble()->GetID()); // the panel did not replace the fading bubble

    // Bubble 3 was the last in the queue, so the getters below give their answers for no visible
    // bubble: style -1 and click-to-dismiss 1.
    mgr.DismissVisibleBubble();
    EXPECT_EQ(0, mgr.IsBubbleVisible());
    EXPECT_EQ(-1, mgr.GetVisibleBubbleStyle());
    EXPECT_EQ(1, mgr.GetVisibleBubbleClickToDismiss());
}

TEST_F(BubbleTest, PanelsDismissSilentlyAndLeaveNothingFading)
{
    for (EHelpBubbleStyle style : {TXO_BUBBLE_PANEL, TXO_BUBBLE_YES_NO})
    {
        sounds.played.clear();
        Add(7, style);
        // The bubble must be gone before the next pass, or the next style would wait behind it and
        // the checks would see the wrong one.
        mgr.DismissVisibleBubble();
        EXPECT_TRUE(sounds.played.empty()) << style;
        EXPECT_EQ(nullptr, mgr.GetFadingBubble()) << style;
        EXPECT_EQ(0, mgr.IsBubbleVisible()) << style;
    }
}

TEST_F(BubbleTest, DurationZeroStaysAndAPositiveOneEndsAtTheFirstActionPastIt)
{
    Frame(1000);
    Add(1, TXO_BUBBLE_PANEL, 0);
    Frame(1000000);
    EXPECT_EQ(1, mgr.IsBubbleVisible());
    mgr.DismissAllBubbles();

    // The manager's clock stands at 1000000 from the last frame, so a duration of 3000 puts the
    // expiry at 1003000.
    Add(2, TXO_BUBBLE_PANEL, 3000);
    Frame(1000000 + 3000); // at the expiry: not yet past it
    EXPECT_EQ(1, mgr.IsBubbleVisible());
    Frame(1000000 + 3001);
    EXPECT_EQ(0, mgr.IsBubbleVisible());
}

TEST_F(BubbleTest, FadingBubbleIsReleasedOnceItsFadeHasRun)
{
    Frame(5000);
    Add(1, TXO_BUBBLE_FLOATING);
    mgr.DismissVisibleBubble();
    // The fade starts at 5000, so 149 ms have run here and 150 ms at the next frame. Unlike a
    // duration, the fade ends exactly at its limit, not one millisecond past it.
    Frame(5149);
    EXPECT_NE(nullptr, mgr.GetFadingBubble());
    Frame(5150);
    EXPECT_EQ(nullptr, mgr.GetFadingBubble());
}

TEST_F(BubbleTest, AddBeforeInitAndASecondDismissDoNothing)
{
    CTxoHelpBubbleMgr bare;
    bare.AddBubble(1, TXO_BUBBLE_FLOATING, 1, CZelString("x"), kRect, 0, level);
    EXPECT_EQ(0, bare.IsBubbleVisible());
    EXPECT_TRUE(sounds.played.empty());

    LevelScript("discards = 0\nfunction OnDiscardTextBubble(level, bubble) discards = discards + 1 end\n");
    Add(1, TXO_BUBBLE_PANEL);
    CTxoHelpBubble* shown = mgr.GetVisibleBubble();
    // The extra reference keeps the bubble alive after the manager lets go of it, so that its
    // discarded flag can still be read.
    shown->AddRef();
    mgr.DismissVisibleBubble();
    EXPECT_EQ(1, shown->IsDiscarded());
    EXPECT_EQ(1.0, Global("discards"));
    shown->Release();
}

TEST_F(BubbleTest, HandlersGetTheLevelAndTheBubbleAndClearingSkipsTheDiscardHandler)
{
    // The globals start at 0, so a handler that never ran can be told from one that received
    // bubble 41 or 42.
    LevelScript("shown = 0 gone = 0 sameLevel = 0\n"
                "function OnDisplayTextBubble(level, bubble) shown = bubble:GetID()\n"
                "  if level:GetName() == 'Level' then sameLevel = 1 end end\n"
                "function OnDiscardTextBubble(level, bubble) gone = bubble:GetID() end\n");
    Add(41, TXO_BUBBLE_FLOATING);
    Add(42, TXO_BUBBLE_FLOATING);
    EXPECT_EQ(41.0, Global("shown"));
    EXPECT_EQ(1.0, Global("sameLevel"));
    mgr.DismissVisibleBubble();
    EXPECT_EQ(41.0, Global("gone"));
    EXPECT_EQ(42.0, Global("shown"));
    mgr.ClearQueue();
    EXPECT_EQ(41.0, Global("gone")); // 42 went without its handler
    EXPECT_EQ(0, mgr.IsBubbleVisible());
}

TEST_F(BubbleTest, HandlerErrorsAreLoggedAndTheBubbleGoesOn)
{
    struct Case
    {
        const char* body;
        const char* line;
    };
    // Only a string error value reaches the log as its own text; a table and even a number give
    // the unspecified message. Level 0 stops Lua from putting the script position before the
    // message, so 'broken' can be compared exactly.
    const Case cases[] = {
        {"error({})", "TXLUA : Unspecified error\n"},
        {"error(7, 0)", "TXLUA : Unspecified error\n"},
        {"error('broken', 0)", "TXLUA : broken\n"},
    };
    for (const Case& c : cases)
    {
        log.clear();
        // Parsing again under the same name replaces the handler of the previous case.
        LevelScript(std::string("function OnDisplayTextBubble(level, bubble) ") + c.body + " end\n");
        Add(1, TXO_BUBBLE_FLOATING);
        EXPECT_EQ(1, mgr.IsBubbleVisible()) << c.body;
        ASSERT_FALSE(log.empty()) << c.body;
        EXPECT_EQ(c.line, log.back()) << c.body;
        EXPECT_EQ("BOING_01", sounds.played.back());
        mgr.DismissAllBubbles();
    }
}

TEST_F(BubbleTest, DiscardHandlerThatClearsTheQueueLeavesNothingDangling)
{
    // The handler reaches the screen's queue through the test's hook: a script dismissing every
    // bubble from inside a discard must not free the bubble being dismissed under the manager.
    static CTxoHelpBubbleMgr* hooked = nullptr;
    // Only a lambda without captures converts to a Lua C function, so it reaches the manager
    // through a static pointer.
    hooked = &mgr;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    lua_pushcfunction(L,
                      [](lua_State*) -> int
                      {
                          hooked->DismissAllBubbles();
                          return 0;
                      });
    lua_setglobal(L, "ClearAll");
    LevelScript("function OnDiscardTextBubble(level, bubble) ClearAll() end\n");
    Add(1, TXO_BUBBLE_FLOATING);
    Add(2, TXO_BUBBLE_FLOATING);
    // One dismissal empties everything: the handler run for bubble 1 also removes bubble 2, which
    // was still waiting.
    mgr.DismissVisibleBubble();
    EXPECT_EQ(0, mgr.IsBubbleVisible());
    EXPECT_EQ(0u, mgr.GetQueueSize());
    // The static outlives this test's manager, so it must not keep pointing to it.
    hooked = nullptr;
}

TEST_F(BubbleTest, ClickCountsInsideTheRectangleEdgesIncludedAndAnywhereForATextPanel)
{
    EXPECT_EQ(0, mgr.IsPointInBubble(kWidth / 2, kHeight / 2));
    Add(1, TXO_BUBBLE_FLOATING);
    // Pixels of the render area (y down) to the viewport: x -0.5 is column width/4.
    struct Case
    {
        int x, y, inside;
    };
    // The y axis flips: the top edge y 0.25 lies at row (1 - 0.25) / 2 = 3/8 of the height, and x
    // 0.5 at 3/4 of the width.
    const Case cases[] = {
        {kWidth / 2, kHeight / 2, 1},         // centre
        {kWidth / 4, kHeight / 2, 1},         // left edge x -0.5
        {kWidth / 4 - 1, kHeight / 2, 0},     // just left of it
        {kWidth / 2, kHeight * 3 / 8, 1},     // top edge y 0.25
        {kWidth / 2, kHeight * 3 / 8 - 1, 0}, // just above it
        {kWidth * 3 / 4 + 1, kHeight / 2, 0}, // right of x 0.5
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, mgr.IsPointInBubble(c.x, c.y)) << c.x << "," << c.y;
    mgr.DismissAllBubbles();
    Add(2, TXO_BUBBLE_PANEL);
    // The corner pixel lies far outside the rectangle, yet counts for a panel.
    EXPECT_EQ(1, mgr.IsPointInBubble(0, 0));
}

TEST_F(BubbleTest, ArrowBlinksWithAPeriodOfOneSecond)
{
    // Each second is dark for its first 500 ms and lit for the rest: 499 gives 0, 500 gives 1 and
    // 1000 starts again at 0.
    const std::pair<std::uint64_t, int> cases[] = {{0, 0}, {499, 0}, {500, 1}, {999, 1}, {1000, 0}, {1500, 1}};
    for (const auto& [now, lit] : cases)
        EXPECT_EQ(lit, CTxoHelpBubbleMgr::IsArrowLit(now)) << now;
}

TEST_F(BubbleTest, EachStyleDrawsItsTextAndLabels)
{
    mgr.LoadResources();
    Add(1, TXO_BUBBLE_YES_NO);
    // Forgetting earlier draws leaves only this render's texts to compare.
    context->Forget();
    mgr.Render();
    Flush();
    // Each text twice: its black shadow, then white.
    const std::vector<std::string> expected{"Hello", "Hello", "No", "No", "Yes", "Yes"};
    EXPECT_EQ(expected, context->texts);

    mgr.DismissAllBubbles();
    Frame(10000);
    Add(2, TXO_BUBBLE_FLOATING);
    context->Forget();
    mgr.Render();
    Flush();
    // No labels are left over, since the dismissed yes/no bubble does not fade.
    EXPECT_EQ((std::vector<std::string>{"Hello", "Hello"}), context->texts);
}

TEST_F(BubbleTest, ResourcesLoadOnceWithTheBubblesThreeLayers)
{
    mgr.LoadResources();
    CZelVMaterial* bubble = mgr.GetBubbleMaterial();
    ASSERT_NE(nullptr, bubble);
    ASSERT_EQ(3u, bubble->GetTextureCount());
    // The order matters: entry i is the blend expected of texture layer i.
    const CZelVTexture::ETexEnv envs[] = {CZelVTexture::TEXENV_MODULATE, CZelVTexture::TEXENV_ADD,
                                          CZelVTexture::TEXENV_MODULATE};
    for (ZELDWORD i = 0; i < 3; ++i)
    {
        EXPECT_NE(nullptr, bubble->GetTexture(i)) << i;
        EXPECT_EQ(envs[i], bubble->GetTexEnv(i)) << i;
    }
    EXPECT_NE(nullptr, mgr.GetMarkerMaterial());
    EXPECT_NE(nullptr, mgr.GetSphereModel());
    mgr.LoadResources(); // a second activation keeps what is loaded
    // The same pointer shows that the second call did not build a new material.
    EXPECT_EQ(bubble, mgr.GetBubbleMaterial());
}

TEST_F(BubbleTest, HandlerGoneFromARebuiltStateIsNotCalled)
{
    LevelScript("function OnDisplayTextBubble(level, bubble) end\n"
                "function OnDiscardTextBubble(level, bubble) end\n");
    Add(1, TXO_BUBBLE_PANEL);
    // The handler must be known while the bubble is showing, or its later absence would prove
    // nothing.
    ASSERT_EQ(1, mgr.GetVisibleBubble()->HasDiscardHandler());
    TxLuaFreeState(TX_DOMINO_SET_STATE); // the level state built anew, without the handlers
    log.clear();
    mgr.DismissVisibleBubble();
    // An attempt to call the missing function would have logged a Lua error, so an empty log shows
    // that none was made.
    EXPECT_TRUE(log.empty());
}
