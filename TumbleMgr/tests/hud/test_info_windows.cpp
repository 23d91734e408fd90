// The play screen's information windows: clicks post the close command once, the summary prints
// the level's comments as they are, and the puzzle objects' preview boxes grow toward the cursor.
#include "TxPlayerProfile.h"
#include "TxRecords.h"
#include "TxoInfoWnd.h"
#include "panels_fixture.h"

TEST_F(HudTest, ClickOnAnyOfTheThreeHelpWindowsPostsCloseOnce)
{
    const VRectangle rect{-0.8f, 0.3f, 0.9f, 0.8f};
    CTxoWnd* windows[] = {new CTxoControlsWnd(rect, nullptr, play), new CTxoSummaryWnd(rect, nullptr, play),
                          new CTxoPuzzleObjectsWnd(rect, nullptr, play)};
    for (CTxoWnd* window : windows)
    {
        play->AddWindow(window);
        EXPECT_EQ(1, window->GetBorder());
        for (EZelMouseButton button : {ZEL_MOUSE_LEFT, ZEL_MOUSE_RIGHT, ZEL_MOUSE_MIDDLE})
        {
            window->OnMouseBtnDown(button, 0, 0);
            ZELLONG cmd = 0;
            void* data = nullptr;
            ZELDWORD size = 0;
            float value = 0;
            ASSERT_EQ(1, play->GetGameCmd(cmd, data, size, value));
            EXPECT_EQ(TXO_CMD_CLOSE_INFO, cmd);
            EXPECT_EQ(nullptr, data);
            EXPECT_FLOAT_EQ(-1.0f, value);
            EXPECT_EQ(0, play->GetGameCmd(cmd, data, size, value));
        }
    }
    // The objectives window ignores the mouse.
    auto* objectives = new CTxoObjectivesWnd(rect, nullptr, play);
    play->AddWindow(objectives);
    objectives->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0);
    ZELLONG cmd = 0;
    void* data = nullptr;
    ZELDWORD size = 0;
    float value = 0;
    EXPECT_EQ(0, play->GetGameCmd(cmd, data, size, value));
}

TEST_F(HudTest, SummaryPrintsTheCommentsWithTheirOwnLineBreaksUnwrapped)
{
    auto* summary = new CTxoSummaryWnd(VRectangle{-0.8f, 0.3f, 0.9f, 0.8f}, nullptr, play);
    play->AddWindow(summary);
    summary->SetText(CZelString("Topple every domino.\nUse the ramp first."));
    context->Forget();
    summary->Render();
    Flush();
    EXPECT_EQ((std::vector<std::string>{"Puzzle Summary", "Topple every domino.\nUse the ramp first."}),
              context->texts);
}

TEST_F(HudTest, ControlsAndEmptyPuzzleObjectsDrawOnlyTheirOwnTexts)
{
    const VRectangle rect{-0.65f, -0.75f, 0.9f, -0.3f};
    auto* controls = new CTxoControlsWnd(rect, nullptr, play);
    auto* objects = new CTxoPuzzleObjectsWnd(rect, nullptr, play);
    play->AddWindow(controls);
    play->AddWindow(objects);
    context->Forget();
    controls->Render();
    objects->Render(); // no profile, no learned items: frame, title and lines only
    Flush();
    const std::vector<std::string> expected{
        "Controls",
        "Rotate Camera",
        "Pan Camera",
        "ESC: Main Menu\n(Arrow Keys): Pan Camera\n+ : Zoom In\n- : Zoom Out\nZ : Highlight Objects\n",
        "O : Jump to Overhead Cam\n1 : Jump to 1st Domino\nPgUp : Prev Checkpoint\nPgDn : Next Checkpoint\nBkSp : "
        "Reset Camera\n",
        "Puzzle Objects"};
    EXPECT_EQ(expected, context->texts);
}

TEST_F(HudTest, PreviewBoxGrowsTowardTheCursorAndTheLaterItemWins)
{
    // Item 0's box runs from x -0.77 to -0.5 and y 0.43 to -0.47: centre (-0.635, -0.02).
    struct Case
    {
        float distance, grow;
    };
    const Case cases[] = {{0.0f, 0.07f}, {0.05f, 0.035f}, {0.1f, 0.0f}, {0.3f, 0.0f}};
    for (const Case& c : cases)
    {
        const TxoPreviewBox box = CTxoPuzzleObjectsWnd::PreviewBox(0, -0.635f + c.distance, -0.02f);
        EXPECT_NEAR(-0.77f - c.grow, box.x1, 1e-5) << c.distance;
        EXPECT_NEAR(0.43f + c.grow, box.y1, 1e-5) << c.distance;
        EXPECT_NEAR(-0.5f + c.grow, box.x2, 1e-5) << c.distance;
        EXPECT_NEAR(-0.47f - c.grow, box.y2, 1e-5) << c.distance;
    }
    // Between the centres of items 0 and 1 (0.27 apart) nothing is hovered; with both within 0.1
    // (a made-up narrow spacing is not possible) the later of two hits wins: item 1 at its centre.
    EXPECT_EQ(-1, CTxoPuzzleObjectsWnd::HoveredItem(3, -0.5f, -0.02f));
    EXPECT_EQ(1, CTxoPuzzleObjectsWnd::HoveredItem(3, -0.365f, -0.02f));
    EXPECT_EQ(-1, CTxoPuzzleObjectsWnd::HoveredItem(0, -0.635f, -0.02f));
}

TEST_F(HudTest, PuzzleObjectsNameEveryLearnedItemOfThePlayersProfile)
{
    auto* profile = new CTxoPlayerProfile();
    profile->AddLearnedItem(nullptr)->SetName("Crane");
    profile->AddLearnedItem(nullptr)->SetName("Ramp");
    host.GetSelfPlayer()->SetPlayerData(profile);
    auto* objects = new CTxoPuzzleObjectsWnd(VRectangle{-0.8f, -0.25f, 0.9f, 0.25f}, nullptr, play);
    play->AddWindow(objects);
    // The cursor on item 1's box centre: an item without a template shows no hints and no preview.
    host.cursorX = static_cast<int>((-0.365f + 1.0f) * 0.5f * kWidth);
    host.cursorY = static_cast<int>((1.0f - (-0.02f + 1.0f) * 0.5f) * kHeight);
    context->Forget();
    objects->Render();
    Flush();
    EXPECT_EQ((std::vector<std::string>{"Puzzle Objects", "Crane", "Ramp"}), context->texts);
    host.GetSelfPlayer()->SetPlayerData(nullptr);
    profile->Release();
}
