// The screens that run beside main play: the clue view (the parrot's flight or talk, the mouse
// handed to the level, the camera put back), the demo ending (the level until "rollpreview", the
// fades and stills, the way out) and the navigation help (earned items, the hovered cell, Esc).
// Levels are built here through the core and played on the real main play screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxPlayerProfile.h"
#include "TxSoundClipMgr.h"
#include "TxStockAssets.h"
#include "TxUnlockItem.h"
#include "TxWorldObjectGroup.h"
#include "TxZelVideoModule.h"
#include "TxgClueView.h"
#include "TxgDemoEnding.h"
#include "TxgMainPlayScreen.h"
#include "TxgNavHelp.h"
#include "TxoToolTip.h"
#include "screens/screen_fixture.h"
#include "world/world_fixture.h"
#include "zelPlayer.h"

namespace
{

// Answers the self-player questions from the selfID field, so a test decides who plays by setting
// a number. GetSelfPlayer looks up that same number, which keeps the two answers in agreement.
class PlayHost : public WidgetHost
{
public:
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    ZELLONG selfID = 0;
};

// A level, its hint (centre at the origin) and the parrot "Pimento".
struct Level
{
    CDominoSet* set = nullptr;
    CTxHint* hint = nullptr;
    CTxParrot* parrot = nullptr;
};

// Puts main play, the clue view, the demo ending and the navigation help into one engine, with
// probe screens for the places they leave to, because screens reach one another by module name. A
// test builds a level, hands it to a screen, drives frames and input by hand and reads the
// screens' state.
class StoryTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        bridge = StartOwnEngine(player);
        TumbleMgr_GetMenuNewMaterial();
        SetSoundClipManager(&sounds);
        physics = new FakePhysics();
        TumbleMgr_SetPhysicsModule(physics);

        CZelGameInitParam init(&player, nullptr);
        play = new CTxgMainPlayScreen();
        player.AddGameModule(play->AsModule(), &init, 0);
        clue = new CTxgClueView();
        player.AddGameModule(clue, &init, 0);
        ending = new CTxgDemoEnding();
        player.AddGameModule(ending, &init, 0);
        journal = new CTxgNavHelp();
        player.AddGameModule(journal, &init, 0);
        // The names must match the strings given to Retire and RetireActiveModule, since a switch
        // finds its screen by name. The demo ending leaves to "MainMenu", and "Opener" parks
        // itself for the navigation help.
        for (const char* name : {"MainMenu", "Loader", "WinGame", "LoseGame", "Opener"})
        {
            auto* other = new ProbeScreen(name);
            player.AddGameModule(other, &init, 0);
            probes.push_back(other);
        }
    }

    void TearDown() override
    {
        // One test switches this global on. TearDown also runs after a failed assertion, so the
        // reset here keeps test mode from reaching the next test.
        TxSetTestMode(0);
        // The engine lets its modules go while the parrots and levels they may point at are still
        // alive. The parrots follow, and the levels they were constructed on come after them.
        player.ShutdownInternalDependencies();
        for (CTxWorldObject* object : kept)
            object->Release();
        for (CDominoSet* set : levels)
            set->Release();
        StopOwnEngine(player, bridge, physics);
        TumbleMgr_DestroyParrotModels();
        TxSetGameEngine(nullptr);
        ScreenTest::TearDown();
    }

    ProbeScreen* Probe(const char* name)
    {
        // An unlisted name gives nullptr and the tests use the result unchecked, so a new
        // destination has to be added to the list in SetUp first.
        for (ProbeScreen* probe : probes)
            if (std::string(probe->GetName()) == name)
                return probe;
        return nullptr;
    }

    // A level with checkpoint 'A' (eye at (0, 1, -20) looking along +z), one domino, a hint whose
    // camera stands at (30, 10, 0) and whose centre is at the origin, and the parrot at the point.
    Level MakeLevel(const VTriple& parrotAt)
    {
        Level made;
        made.set = new CDominoSet();
        made.set->SetName("Table Top");
        // The list keeps the reference that came with new, so the plain pointer handed back in
        // Level stays good until TearDown.
        levels.push_back(made.set);
        auto* checkpoint = new CTxCheckpoint('A');
        checkpoint->SetPercolateTransforms(0);
        checkpoint->GetCheckpointCenter()->SetPercolateTransforms(0);
        float m[16];
        MatIdentity(m);
        m[13] = 1.0f;
        m[14] = -20.0f;
        checkpoint->SetMatrix_Raw(m, 0);
        // Only z changes. The matrix still holds y = 1 in element 13, so the centre lands at (0,
        // 1, 0), 20 units straight ahead of the eye.
        m[14] = 0.0f;
        checkpoint->GetCheckpointCenter()->SetMatrix(m, 0);
        EXPECT_EQ(0u, made.set->FileWorldObject(checkpoint, TX_HINT_CHECKPOINT));
        // The set holds its own reference after the filing, so the one from new is dropped. The
        // hint below is handled the same way, and made.hint stays usable because the set keeps it
        // alive.
        checkpoint->Release();

        made.hint = new CTxHint();
        made.hint->SetName("Clue");
        made.hint->SetHint(TX_HINT_HINT);
        made.hint->SetSummaryInfo("Try the ramp first.");
        made.hint->SetPercolateTransforms(0);
        MatIdentity(m);
        m[12] = 30.0f;
        m[13] = 10.0f;
        made.hint->SetMatrix_Raw(m, 0);
        MatIdentity(m);
        made.hint->GetHintCenter()->SetMatrix(m, 0);
        EXPECT_EQ(0u, made.set->FileCameraPoint(made.hint));
        made.hint->Release();

        MatIdentity(m);
        made.set->AddDominoes(1, m, nullptr, 0);

        made.parrot = new CTxParrot(made.set, "Pimento");
        made.parrot->Init();
        MatIdentity(m);
        m[12] = parrotAt.x;
        m[13] = parrotAt.y;
        m[14] = parrotAt.z;
        made.parrot->SetMatrix(m, 1);
        // The idle reset follows the placement, so the parrot begins by standing at parrotAt with
        // no flight under way.
        made.parrot->ResetToIdle();
        kept.push_back(made.parrot);
        return made;
    }

    // Hands the level to main play as the loader would.
    void Play(const Level& level)
    {
        // This extra reference travels with the hand-over, while the one in levels stays with the
        // fixture. The level therefore survives when main play gives its reference up.
        level.set->AddRef();
        CZelVariant data;
        CTxgBase::BuildHandOver(level.set, nullptr, CZelVariant(0), data);
        // A fresh engine has no active module to retire, so the first level goes in through the
        // initial module. A later level in the same test retires whichever screen is up.
        if (player.GetActiveModule() != nullptr)
            player.RetireActiveModule(CZelString("MainPlay"), data, ZEL_RETIRE_DEACTIVATE);
        else
            player.SetInitialModule(CZelString("MainPlay"), data);
        player.PercolateGameModules();
        // A failed ASSERT returns from this helper alone and the calling test carries on. The same
        // holds for the other helpers that assert.
        ASSERT_EQ(play->AsModule(), player.GetActiveModule());
    }

    // Main play parks itself for the clue, as its buy-a-clue command does.
    void OpenClue(const Level& level)
    {
        auto* record = new TXGCLUERECORD{play, level.parrot, level.hint};
        // Parking keeps main play and its level in place under the clue, which still passes frames
        // and mouse input down to it.
        static_cast<CTxgBase*>(play)->Retire(CZelString("ClueView"),
                                             CZelVariant(static_cast<const void*>(record), 0, 0), ZEL_RETIRE_PARK);
        Switch();
        ASSERT_EQ(clue, player.GetActiveModule());
    }

    // Performs a switch a screen asked for, as the engine's idle step does.
    void Switch()
    {
        // A click or key only asks for a switch. A test that sends input directly must call this
        // before it looks at the active module.
        if (player.RetiringActiveModule())
            player.PercolateGameModules();
    }

    void Frame(CZelGameModule* screen, std::int64_t ms)
    {
        // The total is shared by all screens of a test, so game time keeps rising across switches:
        // a 2000 ms frame followed by fifteen of 100 ms ends at 3500.
        total += ms;
        CZelGameFrameParam frame;
        frame.SetFrameTime(ms);
        frame.SetTotalTime(total);
        screen->Action(&frame);
        Switch();
    }

    void Draw(CTxgBase* screen)
    {
        screen->gfxBeginRender();
        screen->Render();
        screen->gfxEndRender();
    }

    // Gives an empty string when no module is active, because callers build a std::string from the
    // result and a null pointer would break that.
    const char* ActiveName() { return player.GetActiveModule() != nullptr ? player.GetActiveModule()->GetName() : ""; }

    // Holds copies, including all sixteen zoom floats. A kept pointer to the camera's matrix would
    // show later movement instead of the recorded view.
    struct CameraView
    {
        VTriple up, direction, attitude, centre;
        std::vector<float> zoom;
    };
    CameraView Camera()
    {
        CTxoCamera* camera = play->CTxgBase::GetCamera();
        const float* zoom = camera->GetZoomMatrix();
        return {camera->GetUp(), camera->GetDirection(), camera->GetAttitude(), camera->GetCenter(),
                std::vector<float>(zoom, zoom + 16)};
    }
    // Compares without tolerance: closing the clue has to bring back the recorded values
    // themselves, and a camera that came to rest merely near them would fail.
    static void ExpectSame(const CameraView& a, const CameraView& b)
    {
        for (auto pair : {std::make_pair(a.up, b.up), std::make_pair(a.direction, b.direction),
                          std::make_pair(a.attitude, b.attitude), std::make_pair(a.centre, b.centre)})
        {
            EXPECT_EQ(pair.first.x, pair.second.x);
            EXPECT_EQ(pair.first.y, pair.second.y);
            EXPECT_EQ(pair.first.z, pair.second.z);
        }
        EXPECT_EQ(a.zoom, b.zoom);
    }

    PlayHost player;
    CTxZelVideoModule* bridge = nullptr;
    NotingSounds sounds;
    FakePhysics* physics = nullptr;
    CTxgMainPlayScreen* play = nullptr;
    CTxgClueView* clue = nullptr;
    CTxgDemoEnding* ending = nullptr;
    CTxgNavHelp* journal = nullptr;
    std::vector<ProbeScreen*> probes;
    std::vector<CDominoSet*> levels;
    std::vector<CTxWorldObject*> kept;
    std::int64_t total = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The clue view

TEST_F(StoryTest, ANearParrotTalksAtOnceAFarOneFliesAndBothGoHomeOnClosing)
{
    // The hint's centre is the origin, so the parrot's z is its distance from it: 39 is inside the
    // limit of 40 and talks, 41 is outside and flies. Measured from the hint's camera point at
    // (30, 10, 0), both would be beyond 40.
    struct Row
    {
        const char* name;
        VTriple parrotAt;
        int flies;
    } rows[] = {{"within 40", {0.0f, 0.0f, 39.0f}, 0}, {"beyond 40", {0.0f, 0.0f, 41.0f}, 1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Level level = MakeLevel(row.parrotAt);
        Play(level);
        // One long frame lets main play settle before the view is recorded, so a later difference
        // comes from the clue.
        Frame(play->AsModule(), 2000);
        const CameraView before = Camera();

        OpenClue(level);
        EXPECT_EQ(clue->HasFlown(), row.flies);
        EXPECT_EQ(clue->HasTalked(), 1 - row.flies);
        EXPECT_STREQ(clue->GetClueText().GetString(), "Try the ramp first.");
        EXPECT_EQ(play->GetHud()->GetClueViewMode(), 1);
        EXPECT_EQ(level.parrot->GetBehavior().type, row.flies ? TX_PARROT_FLYING : TX_PARROT_TALKING);

        // Main play keeps running underneath: the camera glides to the hint.
        for (int i = 0; i < 15; ++i)
            Frame(clue, 100);
        // Fifteen frames of 100 ms, 1.5 s in all, are enough for the glide to end, and the hint is
        // then the current checkpoint and no longer just the target.
        EXPECT_EQ(play->GetCheckpointMgr()->GetCurrentCheckpoint(), level.hint);
        if (row.flies)
        {
            // Once the parrot stands idle at the hint it talks.
            EXPECT_EQ(clue->HasTalked(), 0);
            // The flight is cut short by setting the parrot idle by hand. The next frame of the
            // clue view notices this and starts the talk.
            level.parrot->ResetToIdle();
            Frame(clue, 100);
            EXPECT_EQ(clue->HasTalked(), 1);
            EXPECT_EQ(level.parrot->GetBehavior().type, TX_PARROT_TALKING);
        }
        Draw(clue);

        clue->OnMouseBtnDown(ZEL_MOUSE_LEFT, kWidth / 2, kHeight / 2);
        Switch();
        EXPECT_STREQ(ActiveName(), "MainPlay");
        ExpectSame(before, Camera());
        EXPECT_EQ(play->GetHud()->GetClueViewMode(), 0);
        const ParrotBehaviorDetails home = level.parrot->GetBehavior();
        // The near parrot did not leave its place and just falls idle. The far one needs a second
        // flight, whose target must be the point it started from.
        EXPECT_EQ(home.type, row.flies ? TX_PARROT_FLYING : TX_PARROT_IDLE);
        if (row.flies)
        {
            EXPECT_FLOAT_EQ(home.targetPoint.z, row.parrotAt.z); // back where it came from, no hop
            EXPECT_FLOAT_EQ(home.targetPoint.y, row.parrotAt.y);
        }
        // Leaving for the loader makes main play inactive, so the next row's Play enters it
        // afresh.
        player.RetireActiveModule(CZelString("Loader"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        Switch();
    }
}

TEST_F(StoryTest, TheRightButtonAndDragsActOnTheLevelAndOnlyALeftClickOrAKeyCloses)
{
    Level level = MakeLevel({0.0f, 0.0f, 10.0f});
    Play(level);
    Frame(play->AsModule(), 2000);
    OpenClue(level);

    // The pointer is put at the centre before the press, which makes the later move a drag of
    // exactly 40 pixels.
    clue->OnMouseMove(kWidth / 2, kHeight / 2);
    clue->OnMouseBtnDown(ZEL_MOUSE_RIGHT, kWidth / 2, kHeight / 2);
    Frame(clue, 20);
    EXPECT_EQ(play->IsSecondaryHeld(), 1);
    clue->OnMouseMove(kWidth / 2 + 40, kHeight / 2);
    clue->OnMouseBtnUp(ZEL_MOUSE_RIGHT, kWidth / 2 + 40, kHeight / 2);
    Frame(clue, 20);
    EXPECT_EQ(play->IsSecondaryHeld(), 0);
    EXPECT_EQ(clue, player.GetActiveModule());

    clue->OnCharDown('x', ZEL_KEYSTATE_NONE);
    Switch();
    EXPECT_STREQ(ActiveName(), "MainPlay");
}

TEST_F(StoryTest, ClosingDuringTheGlideStillPutsTheCameraBack)
{
    Level level = MakeLevel({0.0f, 0.0f, 10.0f});
    Play(level);
    Frame(play->AsModule(), 2000);
    const CameraView before = Camera();
    OpenClue(level);
    // The glide gets 1.5 s in the first test, so after 300 ms the camera is still on its way when
    // the click comes.
    Frame(clue, 300);
    EXPECT_LE(play->GetFadeRemaining(), 0) << "the level does not fade in again under the clue";
    clue->OnMouseBtnDown(ZEL_MOUSE_LEFT, kWidth / 2, kHeight / 2);
    Switch();
    ASSERT_STREQ(ActiveName(), "MainPlay");
    ExpectSame(before, Camera());
    // Main play's next frames do not carry on toward the hint.
    for (int i = 0; i < 10; ++i)
        Frame(play->AsModule(), 100);
    // The comparison right after closing would miss a glide target left behind, since that moves
    // the camera only while main play runs. One more second of frames would expose it.
    ExpectSame(before, Camera());
}

TEST_F(StoryTest, TheSpeechBoxWobblesLittle)
{
    for (std::int64_t t : {0, 450, 900, 1800, 2700, 123456})
    {
        // Scales of 2.0 and 1.0 come back multiplied by 0.7, as 1.4 and 0.7. The wobble may shift
        // the box by 0.003 and stretch it by about half a percent, so xScale stays between 1.393
        // and 1.407. The extra 1e-6 absorbs float rounding.
        const TXGCLUETEXTLAYOUT layout = CTxgClueView::GetTextLayout(t, 2.0f, 1.0f);
        EXPECT_LE(std::fabs(layout.x - CTxgClueView::kBoxLeft), 0.003f + 1e-6f) << t;
        EXPECT_LE(std::fabs(layout.y - (CTxgClueView::kBoxBottom - 0.02f)), 0.003f + 1e-6f) << t;
        EXPECT_NEAR(layout.xScale, 1.4f, 1.4f * 0.005f + 1e-6f) << t;
        EXPECT_NEAR(layout.yScale, 0.7f, 0.7f * 0.0051f + 1e-6f) << t;
    }
}

// ---------------------------------------------------------------------------------------------
// The demo ending

class DemoEndingTest : public StoryTest
{
protected:
    // The loader's hand-over of the cut-scene level: main play as the data pointer.
    void StartEnding(const Level& level)
    {
        level.set->AddRef();
        CZelVariant data;
        // The pointer becomes a CZelGameModule* before it becomes a void*, because a void pointer
        // may be turned back only into the type it came from. Another base of the same object can
        // have a different address.
        CTxgBase::BuildHandOver(
            level.set, nullptr,
            CZelVariant(static_cast<const void*>(static_cast<CZelGameModule*>(play->AsModule())), 0, 0), data);
        // Expects an engine with no active module, so a test calls this once, before any other
        // screen is up.
        player.SetInitialModule(CZelString("DemoEnding"), data);
        player.PercolateGameModules();
        ASSERT_EQ(ending, player.GetActiveModule());
    }
    void RollPreview()
    {
        // The word goes straight to the screen's console handler, so the step has already changed
        // when the call returns. The temporary wide string lives until then.
        ending->OnConsoleRecv(nullptr, nullptr, CZelString("RollPreview").GetWString(), ZEL_MSGFMT_TEXT,
                              ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr);
    }
    // Frames of 125 ms until the step is reached (false after the bound).
    bool RunTo(int step)
    {
        // Stops at the step or beyond it, after at most 400 frames, which is 50 s of game time. An
        // overshoot gives false just as a timeout does, since the result asks for the exact step.
        for (int i = 0; i < 400 && ending->GetStep() < step; ++i)
            Frame(ending, 125);
        return ending->GetStep() == step;
    }
};

TEST_F(DemoEndingTest, TheLevelRunsUntilRollPreviewAndTheMenuFollowsAbout25SecondsLater)
{
    Level level = MakeLevel({0.0f, 0.0f, 10.0f});
    StartEnding(level);
    EXPECT_EQ(ending->GetPlayScreen(), play);
    CTxoUI* hud = play->GetHud();
    EXPECT_EQ(hud->GetParrotButtonVisible(), 0);
    EXPECT_EQ(hud->GetButtonsVisible(), 0);
    EXPECT_EQ(hud->GetCheckpointsVisible(), 0);
    for (int i = 0; i < 40; ++i)
        Frame(ending, 125);
    EXPECT_EQ(ending->GetStep(), 0) << "only the level's word leaves the level";
    // Forty frames of 125 ms make 5 s, so more than 4 s on the level's clock shows that the ending
    // passes its frames on to the level.
    EXPECT_GT(level.set->GetElapsedTime(), 4.0f);
    Draw(ending);

    RollPreview();
    EXPECT_EQ(ending->GetStep(), 1);
    // This fade belongs to main play. The loop below asks the ending about its own fades and so
    // does not count this one.
    EXPECT_EQ(play->IsFading(), 1);
    EXPECT_EQ(play->GetFadeTarget(), 0);

    std::int64_t elapsed = 0;
    struct Seen
    {
        int step;
        float brightness;
    };
    std::vector<Seen> halfway;
    // The count starts at the preview word, so the 5 s before it are left out. The bound of 60 s
    // ends the loop if the menu does not come.
    while (std::string(ActiveName()) == "DemoEnding" && elapsed < 60000)
    {
        Frame(ending, 125);
        elapsed += 125;
        // Exact equality works because 125 divides 500: a fade of 1000 ms passes 875, 750 and 625
        // and then meets 500. Another frame length could step over it.
        if (ending->IsFading() && ending->GetFadeRemaining() == 500)
            halfway.push_back({ending->GetStep(), ending->UpdateStillBrightness()});
        if (std::string(ActiveName()) == "DemoEnding")
            Draw(ending);
    }
    EXPECT_STREQ(ActiveName(), "MainMenu");
    EXPECT_GE(elapsed, 25000);
    EXPECT_LE(elapsed, 26000);
    // Halfway through each fade of the stills the picture is half bright.
    ASSERT_EQ(halfway.size(), 4u);
    for (const Seen& seen : halfway)
        EXPECT_FLOAT_EQ(seen.brightness, 0.5f) << seen.step;
    // The menu gets no level.
    EXPECT_EQ(Probe("MainMenu")->GetDominoSet(), nullptr);
}

TEST_F(DemoEndingTest, AClickSkipsAHoldButNotAFadeOrTheLevel)
{
    Level level = MakeLevel({0.0f, 0.0f, 10.0f});
    StartEnding(level);
    // The rows walk through a single ending, so their order matters: RunTo can only go forward.
    // The click on the first hold moves from step 4 to 5, which is where the next row begins.
    struct Row
    {
        const char* name;
        int step; // the step the click meets
        int after;
    } rows[] = {{"level", 0, 0},    {"fade of the level", 1, 1}, {"fade in", 3, 3},    {"hold", 4, 5},
                {"fade out", 5, 5}, {"second fade in", 7, 7},    {"second hold", 8, 9}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.step > 0 && ending->GetStep() == 0)
            RollPreview();
        ASSERT_TRUE(RunTo(row.step));
        const int player0 = int(player.GetSelfPlayerID());
        ending->OnGameCmd(player0, TXG_CMD_PRIMARY_BTN, nullptr, 0);
        EXPECT_EQ(ending->GetStep(), row.after);
        ending->OnGameCmd(player0, -TXG_CMD_PRIMARY_BTN, nullptr, 0); // the release meets the next step
        EXPECT_EQ(ending->GetStep(), row.after);
    }
    // "rollpreview" during the stills goes on one step like any other trigger.
    ASSERT_EQ(ending->GetStep(), 9);
    RollPreview();
    EXPECT_EQ(ending->GetStep(), 10);
    Switch();
    EXPECT_STREQ(ActiveName(), "MainMenu");
}

TEST_F(DemoEndingTest, InTestModeTheEndingEndsTheGame)
{
    TxSetTestMode(1);
    Level level = MakeLevel({0.0f, 0.0f, 10.0f});
    StartEnding(level);
    RollPreview();
    for (int i = 0; i < 400 && player.GetActiveModule() != nullptr; ++i)
        Frame(ending, 125);
    EXPECT_EQ(player.GetActiveModule(), nullptr);
    EXPECT_EQ(Probe("MainMenu")->activations, 0);
}

// ---------------------------------------------------------------------------------------------
// The navigation help

class NavHelpTest : public StoryTest
{
protected:
    // The opener parks itself and passes itself as the data pointer.
    void Open(ProbeScreen* opener)
    {
        if (player.GetActiveModule() == nullptr)
        {
            player.SetInitialModule(CZelString(opener->GetName()), CZelVariant(0));
            player.PercolateGameModules();
        }
        opener->Retire(CZelString("NavHelp"),
                       CZelVariant(static_cast<const void*>(static_cast<CZelGameModule*>(opener)), 0, 0),
                       ZEL_RETIRE_PARK);
        Switch();
        ASSERT_EQ(journal, player.GetActiveModule());
    }
    CTxoPlayerProfile* Profile() { return TxGetPlayerProfile(player.GetSelfPlayer()); }
};

TEST_F(NavHelpTest, WithoutEarnedItemsNothingIsSelectedAndEscReturns)
{
    ProbeScreen* opener = Probe("Opener");
    Open(opener);
    EXPECT_EQ(journal->GetItemPane()->GetNodeCount(), 0u);
    EXPECT_EQ(journal->GetSelectedNode(), nullptr);
    EXPECT_EQ(journal->GetToolTipWnd()->GetToyBoxNode(), nullptr);
    EXPECT_EQ(journal->GetJournalGroups().GetSize(), 0u);
    Draw(journal);
    journal->OnMouseBtnDown(ZEL_MOUSE_LEFT, kWidth / 2, kHeight / 2);
    EXPECT_EQ(journal->GetSelectedNode(), nullptr);

    journal->OnCharDown('q', ZEL_KEYSTATE_NONE);
    Switch();
    EXPECT_EQ(journal, player.GetActiveModule()) << "other keys do nothing";
    journal->OnCharDown(27, ZEL_KEYSTATE_NONE);
    Switch();
    EXPECT_EQ(opener, player.GetActiveModule());
}

TEST_F(NavHelpTest, EarnedItemsAreShownTheFirstSelectedAndAClickSelectsTheHoveredOne)
{
    for (const char* name : {"Golden Ramp", "Silver Bell", "Copper Fan"})
        Profile()->AddUnlockItem(new CTxUnlockItem(name));
    ProbeScreen* opener = Probe("Opener");
    Level level = MakeLevel({0.0f, 0.0f, 10.0f});
    // One group has a JournalName property and the other has none. Only the first may reach the
    // journal, hence the size of 1 below.
    auto* journalGroup = new CTxWorldObjectGroup(7, "Bridge");
    journalGroup->SetProperty("JournalName", CTxVariant("The rope bridge"));
    level.set->GetGroupList()->Add(journalGroup);
    level.set->GetGroupList()->Add(new CTxWorldObjectGroup(8, "Plain"));
    // The level is put on the opener because the journal is handed the opener alone and has to
    // find the level through it.
    opener->SetDominoSet(level.set);
    Open(opener);

    CTxoToyBoxPane* pane = journal->GetItemPane();
    ASSERT_EQ(pane->GetNodeCount(), 3u);
    EXPECT_EQ(journal->GetSelectedNode(), pane->GetNode(0));
    EXPECT_EQ(journal->GetToolTipWnd()->GetToyBoxNode(), pane->GetNode(0));
    ASSERT_EQ(journal->GetJournalGroups().GetSize(), 1u);
    EXPECT_EQ(journal->GetJournalGroups()[0], journalGroup);

    // The cursor exactly on the third node's centre.
    VDouble tl{}, br{};
    pane->GetNodeRect(2, tl, br);
    player.cursorX = PixelX(float((tl.x + br.x) * 0.5));
    player.cursorY = PixelY(float((tl.y + br.y) * 0.5));
    // Drawing comes before the click: it works out the hovered node from the engine's cursor, and
    // the click then selects that node.
    Draw(journal);
    EXPECT_EQ(journal->GetNodeUnderCursor(), pane->GetNode(2));
    journal->OnMouseBtnDown(ZEL_MOUSE_LEFT, player.cursorX, player.cursorY);
    EXPECT_EQ(journal->GetSelectedNode(), pane->GetNode(2));
    EXPECT_EQ(journal->GetToolTipWnd()->GetToyBoxNode(), pane->GetNode(2));

    // Leaving lets go of the nodes.
    journal->OnCharDown(27, ZEL_KEYSTATE_NONE);
    Switch();
    EXPECT_EQ(pane->GetNodeCount(), 0u);
    EXPECT_EQ(journal->GetSelectedNode(), nullptr);
    // The opener was given the level without an added reference, so its pointer is cleared before
    // TearDown releases the set.
    opener->SetDominoSet(nullptr);
}

TEST_F(NavHelpTest, AHoveredCellGrowsByFourHundredthsAtItsCentreAndNotFromATenthAway)
{
    // The growth is 0.4 times what is left of a reach of 0.1: a distance of 0.05 gives 0.4 * 0.05
    // = 0.02, and 0.0999 gives 0.00004. From 0.1 on the function reports 0 and leaves the
    // rectangle as it was.
    struct Row
    {
        float distance;
        int grows;
        float growth;
    } rows[] = {{0.0f, 1, 0.04f}, {0.05f, 1, 0.02f}, {0.0999f, 1, 0.00004f}, {0.1f, 0, 0.0f}, {0.3f, 0, 0.0f}};
    for (const Row& row : rows)
    {
        VDouble tl{-0.97f, 0.82f}, br{-0.86f, 0.67f};
        // The corners are changed in place. With y pointing up, growing outward lowers tl.x and
        // br.y and raises tl.y and br.x, all by the same amount.
        EXPECT_EQ(CTxgNavHelp::GrowHoveredCell(tl, br, row.distance), row.grows) << row.distance;
        EXPECT_NEAR(-0.97f - tl.x, row.growth, 1e-6f) << row.distance;
        EXPECT_NEAR(tl.y - 0.82f, row.growth, 1e-6f) << row.distance;
        EXPECT_NEAR(br.x + 0.86f, row.growth, 1e-6f) << row.distance;
        EXPECT_NEAR(0.67f - br.y, row.growth, 1e-6f) << row.distance;
    }
}
