// The heads-up display: the click table in its order with its conditions, hovering, the tool
// tips, the hint icons (placement, numbering, hover radii, test mode), what the tutorial steps and
// visibility flags change in a drawn frame, and forgetting the level's objects on deactivation.
#include <algorithm>

#include "TxoToolTip.h"
#include "TxoToyBox.h"
#include "hud/hud_fixture.h"
#include "zelLua.h"
#include "zelVTestContext.h"

namespace
{

struct ClickCase
{
    const char* part;
    long command;
    void (CTxoUI::*disable)(int);
};

const ClickCase kClicks[] = {
    {"BCW", 12, &CTxoUI::SetNavCtrlsVisible},
    {"BCCW", 13, &CTxoUI::SetNavCtrlsVisible},
    {"BZoomIn", 59, &CTxoUI::SetNavCtrlsVisible},
    {"BZoomOut", 60, &CTxoUI::SetNavCtrlsVisible},
    {"BPrevCP", 10, &CTxoUI::SetNavCtrlsVisible},
    {"BNextCP", 9, &CTxoUI::SetNavCtrlsVisible},
    {"Clickable", 35, &CTxoUI::SetMagnifyBtnVisible},
    {"Help", 36, &CTxoUI::SetHelpBtnVisible},
    {"Menu", 37, &CTxoUI::SetMenuBtnVisible},
    {"Overhead", 43, nullptr},
    {"First", 44, nullptr},
};

bool HasText(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

TEST_F(HudTest, EachPartReturnsItsCommandAndASwitchedOffPartReturnsZero)
{
    NotingSounds sounds;
    SetSoundClipManager(&sounds);
    for (const ClickCase& c : kClicks)
    {
        sounds.played.clear();
        EXPECT_EQ(c.command, ClickPart(c.part)) << c.part;
        const bool slides = c.command == 43 || c.command == 44;
        EXPECT_EQ(slides ? 1u : 0u, size_t(std::count(sounds.played.begin(), sounds.played.end(), "SLIDE"))) << c.part;
        if (c.disable != nullptr)
        {
            (hud.*c.disable)(0);
            EXPECT_EQ(0, ClickPart(c.part)) << c.part;
            (hud.*c.disable)(1);
        }
        // Other buttons than the left one do nothing.
        EXPECT_EQ(0, hud.OnMouseBtnDown(1, player.cursorX, player.cursorY)) << c.part;
    }
    SetSoundClipManager(nullptr);
}

TEST_F(HudTest, NoPartCoversTheToyColumnsNodes)
{
    // A click on a toy is the toy box's only when the display lets it through: no button and no
    // navigation control may lie over the first five nodes (levels carry fewer kinds of toys).
    CTxoToyBoxPane pane;
    auto* overhead = new CTxCheckpoint();
    screen->checkpoints.overhead = overhead;
    screen->journal = 1;
    hud.SetNavCtrlsVisible(1);
    constexpr ZELDWORD kNodes = 5;
    for (ZELDWORD i = 0; i < kNodes; ++i)
    {
        VDouble tl{}, br{};
        pane.GetNodeRect(i, tl, br);
        for (const float fx : {0.1f, 0.5f, 0.9f})
            for (const float fy : {0.1f, 0.5f, 0.9f})
            {
                const float vx = tl.x + (br.x - tl.x) * fx;
                const float vy = tl.y + (br.y - tl.y) * fy;
                CursorAt(vx * TXO_HUD_HALF_WIDTH, vy * TXO_HUD_HALF_HEIGHT);
                EXPECT_EQ(nullptr, hud.GetHoveredPart()) << "node " << i << " at " << vx << ", " << vy;
                EXPECT_EQ(0, hud.OnMouseBtnDown(0, player.cursorX, player.cursorY))
                    << "node " << i << " at " << vx << ", " << vy;
            }
    }
    screen->checkpoints.overhead = nullptr;
    overhead->Release();
}

TEST_F(HudTest, WithButtonsHiddenNothingIsHoveredOrClicked)
{
    hud.SetButtonsVisible(0);
    for (const ClickCase& c : kClicks)
    {
        EXPECT_EQ(0, ClickPart(c.part)) << c.part;
        EXPECT_EQ(nullptr, hud.GetHoveredPart()) << c.part;
    }
    CursorAt(-4.0f, 0.0f); // away from every part
    EXPECT_EQ(0, hud.OnMouseBtnDown(0, player.cursorX, player.cursorY));
}

TEST_F(HudTest, HoverFindsButtonsButTheOverheadOnlyWithItsCheckpointAndTheJournalOnlyWhenOffered)
{
    for (const char* part : {"Clickable", "Help", "Menu", "First"})
    {
        CursorOnPart(part);
        ASSERT_NE(nullptr, hud.GetHoveredPart()) << part;
        EXPECT_STREQ(part, hud.GetHoveredPart());
    }
    // The navigation controls are clicked, never hovered.
    CursorOnPart("BCW");
    EXPECT_EQ(nullptr, hud.GetHoveredPart());

    CursorOnPart("Overhead");
    EXPECT_EQ(nullptr, hud.GetHoveredPart());
    auto* overhead = new CTxCheckpoint();
    screen->checkpoints.overhead = overhead;
    CursorOnPart("Overhead");
    EXPECT_STREQ("Overhead", hud.GetHoveredPart());

    CursorOnPart("Journal");
    EXPECT_EQ(nullptr, hud.GetHoveredPart());
    screen->journal = 1;
    CursorOnPart("Journal");
    EXPECT_STREQ("Journal", hud.GetHoveredPart());
    // Hover ignores the buttons' own switches.
    hud.SetHelpBtnVisible(0);
    CursorOnPart("Help");
    EXPECT_STREQ("Help", hud.GetHoveredPart());
    screen->checkpoints.overhead = nullptr;
    overhead->Release();
}

TEST_F(HudTest, ToolTipsOfThePartsSayWhatTheyDo)
{
    struct TipCase
    {
        const char* part;
        const char* text;
        float dx2, dy1, dy2;
    };
    const TipCase cases[] = {
        {"Clickable", "Highlight interactive objects\n(Hot Key: Z)", 0.5f, -0.01f, 0.11f},
        {"Help", "Show Help\n(Hot Key: F1)", 0.25f, -0.01f, 0.11f},
        {"Menu", "Show Menu\n(Hot Key: Esc)", 0.25f, -0.01f, 0.11f},
        {"First", "Jump to First Domino\n(Hot Key: 1)", 0.4f, -0.01f, 0.15f},
    };
    for (const TipCase& c : cases)
    {
        CursorOnPart(c.part);
        screen->tip.text.clear();
        EXPECT_EQ(1, hud.RenderToolTips()) << c.part;
        EXPECT_EQ(c.text, screen->tip.text);
        EXPECT_EQ(1, screen->tip.visible);
        const float cx = screen->ScreenToViewportX(player.cursorX);
        const float cy = screen->ScreenToViewportY(player.cursorY);
        EXPECT_FLOAT_EQ(cx, screen->tip.rect[0]);
        EXPECT_FLOAT_EQ(cy + c.dy1, screen->tip.rect[1]);
        EXPECT_FLOAT_EQ(cx + c.dx2, screen->tip.rect[2]);
        EXPECT_FLOAT_EQ(cy + c.dy2, screen->tip.rect[3]);
    }

    // A hovered checkpoint key shows that checkpoint; nothing under the cursor shows nothing.
    CursorAt(-4.0f, 0.0f);
    auto* key = new CTxCheckpoint();
    screen->checkpoints.hovered = key;
    EXPECT_EQ(1, hud.RenderToolTips());
    EXPECT_EQ(key, screen->tip.checkpoint);
    screen->checkpoints.hovered = nullptr;
    screen->tip.text.clear();
    EXPECT_EQ(0, hud.RenderToolTips());
    EXPECT_TRUE(screen->tip.text.empty());
    key->Release();

    hud.HideToolTip();
    EXPECT_EQ(0, screen->tip.visible);
}

// A toy of the toy box with nothing to say.
class QuietToy : public ITxoToolTipToy
{
public:
    CTxObject* GetToyObject() override { return nullptr; }
    CZelString GetPrimaryBtnInfo() override { return CZelString(""); }
    CZelString GetSecondaryBtnInfo() override { return CZelString(""); }
    CTxBasicDominoSet* GetToyTemplate() override { return nullptr; }
};

TEST_F(HudTest, ShowingOneSubjectClearsTheOthersAndObjectTipsWaitForNoFallenDomino)
{
    auto* object = new CTxWorldObject();
    QuietToy toy;
    hud.ShowToyToolTip(0, 0, 1, 1, &toy);
    EXPECT_EQ(&toy, screen->tip.node);
    hud.ShowObjectToolTip(0.1f, 0.2f, 0.3f, 0.4f, object);
    EXPECT_EQ(object, screen->tip.object);
    EXPECT_EQ(nullptr, screen->tip.node);
    EXPECT_FLOAT_EQ(0.4f, screen->tip.rect[3]);
    object->Release();

    // Action hands the frame time in seconds to the tool-tip window.
    CZelGameFrameParam frame;
    frame.SetFrameTime(30);
    hud.Action(&frame);
    ASSERT_EQ(1u, screen->tip.updates.size());
    EXPECT_FLOAT_EQ(0.03f, screen->tip.updates[0]);
}

TEST_F(HudTest, ToolTipsDoNothingBeforeInit)
{
    CTxoUI lone;
    lone.ShowTextToolTip(0, 0, 1, 1, CZelString("x"));
    lone.HideToolTip();
    EXPECT_EQ(0, lone.RenderToolTips());
    EXPECT_EQ(0, lone.OnMouseBtnDown(0, 10, 10));
}

TEST_F(HudTest, ThreeHintIconsSitRightToLeftNumberedFromTheLeftAndAnswerTheirHoverRadii)
{
    CTxHint* hints[3] = {AddHint("Ramp"), AddHint("Gear"), AddHint("Bell")};
    CTxoPlayerProfile* profile = TxGetPlayerProfile(player.GetSelfPlayer());
    ASSERT_NE(nullptr, profile);
    profile->GetLevelRecordForSet(level)->AddClueBought("Gear");
    hud.SetTokenCountVisible(0); // its "1" would read as an icon's number

    const float xs[3] = {3.27f, 3.57f, 3.87f};
    // A locked icon: hovered at its centre, a click unlocks it; 0.13 away it is no longer the
    // hovered hint (lock radius 0.12).
    CursorAt(xs[0], -2.95f);
    DrawFrame();
    EXPECT_EQ(hints[0], hud.GetHoveredLockedHint());
    EXPECT_EQ(nullptr, hud.GetHoveredRevealedHint());
    EXPECT_EQ(58, hud.OnMouseBtnDown(0, player.cursorX, player.cursorY));
    EXPECT_EQ(0, hud.RenderToolTips());
    EXPECT_EQ("Unlock This Hint", screen->tip.text);

    CursorAt(xs[2] + 0.13f, -2.95f);
    DrawFrame();
    EXPECT_EQ(nullptr, hud.GetHoveredLockedHint());
    // ... though its frame is still drawn in the hovered locked colour.
    const auto frameOf = [&](float c)
    {
        return std::count_if(context->GetDraws().begin(), context->GetDraws().end(),
                             [c](const auto& d) {
                                 return d.meshType == ZEL_MESH_TRIANGLE_STRIP && std::fabs(d.ambient.r - c) < 1e-4f &&
                                        d.ambient.a == 1.0f;
                             });
    };
    EXPECT_EQ(1, frameOf(0.7f));
    EXPECT_EQ(1, frameOf(0.5f)); // the other locked one
    EXPECT_EQ(1, frameOf(0.8f)); // the bought one, not hovered

    // The bought one is revealed with its number, hovered within 0.15.
    CursorAt(xs[1] + 0.14f, -2.95f);
    DrawFrame();
    EXPECT_EQ(hints[1], hud.GetHoveredRevealedHint());
    EXPECT_EQ(78, hud.OnMouseBtnDown(0, player.cursorX, player.cursorY));
    EXPECT_TRUE(HasText(context->texts, "2"));
    EXPECT_FALSE(HasText(context->texts, "1"));
    EXPECT_FALSE(HasText(context->texts, "3"));

    // Test mode reveals them all.
    TxSetTestMode(1);
    CursorAt(xs[2], -2.95f);
    DrawFrame();
    EXPECT_EQ(hints[2], hud.GetHoveredRevealedHint());
    for (const char* number : {"1", "2", "3"})
        EXPECT_TRUE(HasText(context->texts, number)) << number;

    // Hidden icons are neither drawn nor clickable.
    hud.SetHintIconsVisible(0);
    DrawFrame();
    EXPECT_EQ(nullptr, hud.GetHoveredRevealedHint());
    EXPECT_EQ(0, hud.OnMouseBtnDown(0, player.cursorX, player.cursorY));
}

TEST_F(HudTest, DeactivationForgetsTheHoveredHints)
{
    AddHint("Ramp");
    CursorAt(3.87f, -2.95f);
    DrawFrame();
    ASSERT_NE(nullptr, hud.GetHoveredLockedHint());
    hud.Deactivate();
    EXPECT_EQ(nullptr, hud.GetHoveredLockedHint());
    EXPECT_EQ(nullptr, hud.GetDominoSet());
    EXPECT_EQ(0, hud.OnMouseBtnDown(0, player.cursorX, player.cursorY));
    hud.Activate(nullptr, level);
}

TEST_F(HudTest, HiddenBackgroundDropsBarsAndNameButKeepsTheCounters)
{
    CursorAt(-4.0f, 0.0f);
    DrawFrame();
    const size_t withBackground = context->GetDraws().size();
    EXPECT_TRUE(HasText(context->texts, "0 / 0"));
    EXPECT_TRUE(HasText(context->texts, "1")); // the fresh profile's token
    EXPECT_TRUE(HasText(context->texts, "Cog Valley"));

    hud.SetBackgroundVisible(0);
    DrawFrame();
    EXPECT_TRUE(HasText(context->texts, "0 / 0"));
    EXPECT_TRUE(HasText(context->texts, "1"));
    EXPECT_FALSE(HasText(context->texts, "Cog Valley"));
    // Eleven bars, the counter icon and the token plate fewer.
    EXPECT_GE(withBackground, context->GetDraws().size() + 13);

    hud.SetDominoCountVisible(0);
    hud.SetTokenCountVisible(0);
    DrawFrame();
    EXPECT_FALSE(HasText(context->texts, "0 / 0"));
    EXPECT_FALSE(HasText(context->texts, "1"));
}

TEST_F(HudTest, TutorialStepsPulseTheirPartsAndStepSevenShowsTheCheckpoints)
{
    CursorAt(-4.0f, 0.0f);
    const auto pulsed = [&]
    {
        return std::count_if(context->GetDraws().begin(), context->GetDraws().end(),
                             [](const auto& d) {
                                 return d.ambient.a > 0.3f && d.ambient.a < 0.995f &&
                                        std::fabs(d.ambient.r - 0.9f) < 1e-4f;
                             });
    };
    DrawFrame();
    EXPECT_EQ(0, pulsed());
    ASSERT_EQ(1u, screen->checkpoints.keyButtonAlphas.size());
    EXPECT_FLOAT_EQ(1.0f, screen->checkpoints.keyButtonAlphas[0]);

    // Step 8: "Clickable" alone pulses (at t = 0 the pulse is 0.99).
    hud.SetTutorialStep(8);
    DrawFrame();
    EXPECT_LT(0, pulsed());
    screen->checkpoints.keyButtonAlphas.clear();

    // Step 7 turns the checkpoints back on and dims their keys to half the pulse.
    hud.SetTutorialStep(0);
    hud.SetCheckpointsVisible(0);
    DrawFrame();
    EXPECT_EQ(0u, screen->checkpoints.keyButtonAlphas.size());
    hud.SetTutorialStep(7);
    EXPECT_EQ(1, hud.GetCheckpointsVisible());
    DrawFrame();
    ASSERT_EQ(1u, screen->checkpoints.keyButtonAlphas.size());
    EXPECT_NEAR(0.99f * 0.5f, screen->checkpoints.keyButtonAlphas[0], 1e-5f);

    // The toy box is asked for its pane only while toys are visible.
    const int drawn = screen->toyBoxDrawn;
    hud.SetToysVisible(0);
    DrawFrame();
    EXPECT_EQ(drawn, screen->toyBoxDrawn);
}

TEST_F(HudTest, TheTutorialPictureDrawsInItsOwnDepthRangeAndGivesTheViewportBack)
{
    CursorAt(-4.0f, 0.0f);
    screen->checkpoints.context = context;
    context->SetViewport(0, 0, 800, 600);
    for (int step : {0, 1, 5})
    {
        hud.SetTutorialStep(step);
        DrawFrame();
        // HUD space, then the text layer, then (steps 1 to 5) the picture's own range.
        std::vector<std::pair<float, float>> expected = {{0.15f, 0.2f}, {0.1f, 0.15f}};
        if (step != 0)
            expected.push_back({0.2f, 0.5f});
        EXPECT_EQ(expected, context->depthRanges) << step;
        ASSERT_FALSE(screen->checkpoints.keyButtonViewportWidths.empty());
        EXPECT_EQ(800, screen->checkpoints.keyButtonViewportWidths.back()) << step;
    }
}

TEST_F(HudTest, TheHighlightKeyIsHeldWhileZIsDownAndActivationResetsTheFlags)
{
    EXPECT_EQ(0, hud.IsHighlightKeyHeld());
    hud.OnCharDown('Z');
    EXPECT_EQ(1, hud.IsHighlightKeyHeld());
    hud.OnCharUp('x');
    EXPECT_EQ(1, hud.IsHighlightKeyHeld());
    hud.OnCharUp('z');
    EXPECT_EQ(0, hud.IsHighlightKeyHeld());

    hud.SetButtonsVisible(0);
    hud.SetMenuBtnVisible(0);
    hud.SetHintIconsVisible(0);
    hud.SetTutorialStep(9);
    hud.Activate(nullptr, level);
    EXPECT_EQ(1, hud.GetButtonsVisible());
    EXPECT_EQ(1, hud.GetMenuBtnVisible());
    EXPECT_EQ(0, hud.GetHintIconsVisible()); // kept
    EXPECT_EQ(0, hud.GetTutorialStep());
    EXPECT_NE(nullptr, hud.GetLight());
    EXPECT_NE(nullptr, hud.GetButtonMaterial());
}

TEST_F(HudTest, ScriptsReadAndSwitchTheDisplaysParts)
{
    lua_State* L = ZelLuaNewSandbox();
    ASSERT_NE(nullptr, L);
    CZelLuaBinder<CTxoUI>::Register(L);
    CZelLuaBinder<CTxoUI>::push(L, &hud, false);
    lua_setglobal(L, "ui");
    const auto run = [&](const char* chunk)
    {
        const int failed = luaL_dostring(L, chunk);
        std::string message = failed != 0 && lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
        if (failed != 0)
            lua_pop(L, 1);
        return message;
    };
    EXPECT_EQ("", run("ui:SetParrotButtonVisible(0) ui:SetTokenCountVisible(0) ui:SetNavCtrlsVisible(0)"));
    EXPECT_EQ(0, hud.GetParrotButtonVisible());
    EXPECT_EQ(0, hud.GetTokenCountVisible());
    EXPECT_EQ(0, hud.GetNavCtrlsVisible());
    EXPECT_EQ("", run("result = ui:GetParrotButtonVisible() + 10 * ui:GetButtonsVisible()"));
    lua_getglobal(L, "result");
    EXPECT_EQ(10.0, lua_tonumber(L, -1));
    lua_pop(L, 1);
    // Safe setters take a non-number as 0; the others require a number.
    EXPECT_EQ("", run("ui:SetCheckpointsVisible('yes') ui:SetMenuBtnVisible(nil)"));
    EXPECT_EQ(0, hud.GetCheckpointsVisible());
    EXPECT_EQ(0, hud.GetMenuBtnVisible());
    EXPECT_NE("", run("ui:SetButtonsVisible('yes')"));
    EXPECT_EQ(1, hud.GetButtonsVisible());
    // The cursor switch reaches the screen's drawn cursor.
    EXPECT_EQ("", run("ui:SetCursorVisible(0)"));
    EXPECT_EQ(0, screen->GetCursorVisible());
    lua_close(L);
}
