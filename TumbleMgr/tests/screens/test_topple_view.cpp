// The topple view and silent play. The topple view is opened from a running main play screen
// with the hand-over record, as main play's topple gate does, and driven through a windowless
// game engine: the fall speed setting, the parrot's reach, follow and manual modes, the menu's
// pause, the motion timers, the aim, the Menu button's fade and the menu's words. Silent play is
// driven as the editor drives it, without a game engine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSoundClipMgr.h"
#include "TxStockAssets.h"
#include "TxSubdivision.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxZelVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "TxgSilentPlay.h"
#include "TxgToppleViewScreen.h"
#include "TxoControls.h"
#include "TxoWnd.h"
#include "screens/screen_fixture.h"
#include "world/world_fixture.h"
#include "zelConfig.h"
#include "zelFile.h"
#include "zelMenuModule.h"
#include "zelPlayer.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// Physics that notes the topples it is asked for.
class TopplingPhysics : public FakePhysics
{
public:
    // Nothing is simulated here: each call only adds to the two lists, so entry i of topples and
    // entry i of directions describe the same push. The domino pointers are borrowed and are good
    // only while their level lives.
    void ToppleDomino(CTxDomino* domino, const VTriple& direction) override
    {
        topples.push_back(domino);
        directions.push_back(direction);
    }
    std::vector<CTxDomino*> topples;
    std::vector<VTriple> directions;
};

// Main play opening the topple view as its topple gate does: the level travels on running.
class GatePlay : public CTxgMainPlayScreen
{
public:
    // Replaces the running of a play command with a note of its number, so a test can see which
    // commands the topple view passes on to main play without their effects.
    void ExecutePlayCmd(ZELLONG cmd, void*, ZELDWORD) override { commands.push_back(long(cmd)); }
    // The record is made on the heap and travels as a bare pointer inside the variant, because the
    // switch happens later, when the engine percolates its modules and this call has long
    // returned.
    void OpenToppleView(CTxDomino* domino, const VTriple& direction)
    {
        auto* record = new _TXTOPPLEVIEWPARAM{this, domino, {direction.x, direction.y, direction.z}};
        // Must be cleared before the retirement: main play is deactivated on the way to the topple
        // view, and with the flag set it would end the simulation that the view is to watch.
        m_bEndSimulationOnDeactivate = 0;
        CTxgBase::Retire(CZelString("ToppleView"), CZelVariant(static_cast<void*>(record), 0, 0),
                         ZEL_RETIRE_DEACTIVATE);
    }
    std::vector<long> commands;
};

class TestToppleView : public CTxgToppleViewScreen
{
public:
    // Replaces the clock with a number the test owns. Frame() advances it by the same amount it
    // puts in the frame, so timing does not depend on how fast the test runs.
    std::int64_t TotalTime() override { return total; }
    // This and the next two ask CTxgBase by qualified name for the command a key, character or
    // mouse button maps to, so no command is sent and no screen state changes.
    ZELLONG MappedSpecial(ZELLONG key) { return CTxgBase::GetInputSpecialKey(key); }
    ZELLONG MappedChar(unsigned char c) { return CTxgBase::GetInputChar(c); }
    ZELLONG MappedMouse(EZelMouseButton b) { return CTxgBase::GetInputMouse(b); }
    // Flips the mode flag alone, which lets one opened view be drawn in both modes without writing
    // the setting and opening it again.
    void SetFollowing(int on) { m_bFollow = on; }
    std::int64_t total = 0;
};

class PlayHost : public WidgetHost
{
public:
    // The self player is whichever player has the ID in selfID, 0 by default. Command() sends
    // under this ID, and a command sent under another one must be ignored by the view.
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    ZELLONG selfID = 0;
};

// A menu with no script and no drawing. The tests need just its name, which is how the view and
// the tests push it, and the fact that some menu is active.
class StubMenu : public CZelMenuModule
{
public:
    StubMenu(CZelGameEngine* engine, const char* name) : CZelMenuModule(engine, CZelString(name)) {}
    void SetScript(const CZelString&, int) override {}
    CZelString GetScript() override { return CZelString(""); }
    void Render() override {}
};

// A 16-bit command text as the Lua menus send it.
std::vector<zelwchar> Wide(const char* text)
{
    std::vector<zelwchar> out;
    // Each byte passes through unsigned char, so a byte above 127 becomes 128 to 255 and not a
    // sign-extended 16-bit value.
    for (const char* p = text; *p != 0; ++p)
        out.push_back(zelwchar(static_cast<unsigned char>(*p)));
    // The receiver gets a pointer without a length, so the text has to carry its own end: a word
    // of 7 letters gives 8 elements.
    out.push_back(0);
    return out;
}

// Runs main play and the topple view inside one engine, with probe screens standing at the places
// the view can leave for. A test builds a level with MakeLevel, travels through main play with
// Open, then drives the view with Frame, Command or Word and reads the outcome from the screens,
// the level or the noting physics.
class ToppleViewTest : public ScreenTest
{
protected:
    // The video bridge and the physics are in place before any module is added or level built,
    // since both screens and levels work through these process-wide modules.
    void SetUp() override
    {
        ScreenTest::SetUp();
        bridge = StartOwnEngine(player);
        SetSoundClipManager(&sounds);
        physics = new TopplingPhysics();
        TumbleMgr_SetPhysicsModule(physics);

        CZelGameInitParam init(&player, nullptr);
        play = new GatePlay();
        player.AddGameModule(play->AsModule(), &init, 0);
        view = new TestToppleView();
        player.AddGameModule(view->AsModule(), &init, 0);
        // Retiring to a screen works by name, so every destination a test expects must be
        // registered. A probe remembers the level and text it was activated with.
        for (const char* name : {"WinGame", "LoseGame", "Loader", "Options", "Restart", "LoadGame", "LevelSelect",
                                 "MainMenu", "BugReport"})
            player.AddGameModule(new ProbeScreen(name), &init, 0);
        player.AddMenuModule(new StubMenu(&player, "ToppleViewMenu"), &init, 0);
        player.InitMenuModules();
    }

    // The engine goes first, so that no screen still uses a level; the levels go next, while the
    // video bridge and physics they were built with still exist; those two go last.
    void TearDown() override
    {
        player.ShutdownInternalDependencies();
        // A level still watched when the engine shuts down keeps the reference it travelled with.
        for (CDominoSet* set : levels)
        {
            if (set->IsSimulationRunning())
                set->EndSimulation(0);
            // Drops whatever references the screens left, down to the one from creation, which the
            // line after the loop releases. With a count of 3 the loop releases twice. The count
            // is read before each release, so a freed level is never touched.
            while (set->GetRefCount() > 1)
                set->Release();
            set->Release();
        }
        StopOwnEngine(player, bridge, physics);
        TxSetGameEngine(nullptr);
        ScreenTest::TearDown();
    }

    // A level with an overhead checkpoint and one at 'A', a domino at the origin and, when asked,
    // the parrot "Pimento" at the point.
    CDominoSet* MakeLevel(const VTriple* parrotAt = nullptr)
    {
        // The reference from creation belongs to the levels list and is given up in TearDown, so a
        // test may call this repeatedly and need not release the result.
        auto* set = new CDominoSet();
        set->SetName("Table Top");
        levels.push_back(set);
        for (unsigned char key : {static_cast<unsigned char>(0xFF), static_cast<unsigned char>('A')})
        {
            auto* checkpoint = new CTxCheckpoint(key);
            checkpoint->SetPercolateTransforms(0);
            checkpoint->GetCheckpointCenter()->SetPercolateTransforms(0);
            float m[16];
            MatIdentity(m);
            // Elements 12 to 14 hold the position. Checkpoint 'A' stands at (0, 1, -20) and the
            // overhead one, key 0xFF, at (0, 60, -20). Zeroing elements 13 and 14 afterwards puts
            // both centres at the origin, where the domino is.
            m[13] = key == 'A' ? 1.0f : 60.0f;
            m[14] = -20.0f;
            checkpoint->SetMatrix_Raw(m, 0);
            m[13] = 0.0f;
            m[14] = 0.0f;
            checkpoint->GetCheckpointCenter()->SetMatrix(m, 0);
            set->FileWorldObject(checkpoint, TX_HINT_CHECKPOINT);
            // Filing gives the level its own hold on the checkpoint, so the creator's reference is
            // dropped here. The parrot below is handled the same way, which is why it can still be
            // placed after its release.
            checkpoint->Release();
        }
        float m[16];
        MatIdentity(m);
        T_ZELArray<CTxDomino*> dominoes;
        set->AddDominoes(1, m, &dominoes, 0);
        // The member follows the newest level: a second MakeLevel makes domino point into that
        // one, and tests that loop over levels must use it only with the current one.
        domino = dominoes.GetSize() > 0 ? dominoes[0] : nullptr;
        // The parrot decides how the fall begins. Without one the view topples the domino as soon
        // as it opens; with one it waits for the parrot to come near.
        if (parrotAt != nullptr)
        {
            parrot = new CTxParrot(nullptr, "Pimento");
            set->FileWorldObject(parrot, TX_HINT_PARROT);
            parrot->Release();
            PlaceParrot(*parrotAt);
        }
        return set;
    }

    // Moves the parrot straight to the point without any flight. MakeLevel must have been given a
    // point first, as parrot is null otherwise.
    void PlaceParrot(const VTriple& at)
    {
        float m[16];
        MatIdentity(m);
        m[12] = at.x;
        m[13] = at.y;
        m[14] = at.z;
        parrot->SetMatrix(m, 0);
    }

    // Main play takes the level, then the push opens the topple view.
    void Open(CDominoSet* set, const VTriple& direction = VTriple{0, 0, 1})
    {
        // This second reference travels with the level through the hand-over, while the fixture
        // keeps the first. Without it, a screen that lets go of the level would free it under the
        // test.
        set->AddRef();
        CZelVariant data;
        CTxgBase::BuildHandOver(set, nullptr, CZelVariant(0), data);
        player.SetInitialModule(CZelString("MainPlay"), data);
        // Setting the initial module is only a request; percolating carries it out. The same holds
        // for the retirement below, so each switch needs its own call before the active screen can
        // be checked.
        player.PercolateGameModules();
        ASSERT_EQ(play->AsModule(), player.GetActiveModule());
        play->OpenToppleView(domino, direction);
        player.PercolateGameModules();
        // A fatal assertion in a helper returns from the helper alone; the test that called Open
        // carries on after the failure.
        ASSERT_EQ(view->AsModule(), player.GetActiveModule());
    }

    // Advances the view's clock and the frame by the same milliseconds, so both ways of asking for
    // the time agree. The action is called directly, leaving the engine's own loop out.
    void Frame(std::int64_t ms)
    {
        view->total += ms;
        CZelGameFrameParam frame;
        frame.SetFrameTime(ms);
        frame.SetTotalTime(view->total);
        view->AsModule()->Action(&frame);
    }

    // Sends the command as the self player without a payload. For buttons that are held, the
    // positive number is the press and the negative one the release.
    void Command(ZELLONG cmd) { view->AsModule()->OnGameCmd(player.selfID, cmd, nullptr, 0); }

    // A menu's choice: command text, 16-bit as the menus send it.
    int Word(const char* word)
    {
        // The text lives in a local buffer until the call is over. The result is 1 when the view
        // took the word and 0 when it refused it.
        std::vector<zelwchar> text = Wide(word);
        return view->AsModule()->OnConsoleRecv(&player, nullptr, text.data(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND,
                                               ZEL_PRI_NORMAL, nullptr);
    }

    // Not a plain query: a pending retirement is carried out first. Tests call it after Word so
    // that the leaving has really happened before they look at the level. It gives an empty string
    // when no screen is active, as after "retire".
    const char* ActiveName()
    {
        if (player.RetiringActiveModule())
            player.PercolateGameModules();
        return player.GetActiveModule() != nullptr ? player.GetActiveModule()->GetName() : "";
    }

    PlayHost player;
    CTxZelVideoModule* bridge = nullptr;
    NotingSounds sounds;
    TopplingPhysics* physics = nullptr;
    GatePlay* play = nullptr;
    TestToppleView* view = nullptr;
    CTxDomino* domino = nullptr;
    CTxParrot* parrot = nullptr;
    // Owns one reference to each level made, including those whose screens were already shut down.
    std::vector<CDominoSet*> levels;
};

} // namespace

TEST_F(ToppleViewTest, TheHandOverIsTakenAndWithoutAParrotTheDominoTopplesAtOnce)
{
    CDominoSet* set = MakeLevel();
    // A value other than 0, so that the test can tell the view's switching off from a setting that
    // was never on, and can recognise the old value when it comes back.
    play->GetCamera()->SetCompensateForObstructions(2);
    Open(set, VTriple{1, 0, 0});
    EXPECT_EQ(static_cast<CTxgMainPlayScreen*>(play), view->GetMainPlay());
    // The options pages find the screen by name as their own interface.
    EXPECT_EQ(static_cast<CTxgToppleView*>(view),
              dynamic_cast<CTxgToppleView*>(static_cast<CZelGameModule*>(FindGameModule("ToppleView"))));
    EXPECT_EQ(domino, view->GetDomino());
    EXPECT_EQ(set, view->GetDominoSet());
    EXPECT_TRUE(set->IsSimulationRunning());
    ASSERT_EQ(1u, physics->topples.size());
    EXPECT_EQ(domino, physics->topples[0]);
    EXPECT_EQ(1.0f, physics->directions[0].x);
    EXPECT_EQ(0, play->GetCamera()->GetCompensateForObstructions()) << "no obstruction handling while watching";
    EXPECT_EQ(set, play->GetHud()->GetDominoSet());
    EXPECT_EQ(0, play->GetHud()->GetToysVisible());

    // Leaving for good ends the level; the camera's handler comes back.
    const int references = set->GetRefCount();
    EXPECT_EQ(1, Word("mainmenu"));
    // The check on the name also completes the retirement, so the expectations on the level and
    // the camera have to come after it.
    EXPECT_STREQ("MainMenu", ActiveName());
    EXPECT_EQ(nullptr, static_cast<ProbeScreen*>(player.GetActiveModule())->GetDominoSet()) << "no level goes on";
    EXPECT_FALSE(set->IsSimulationRunning());
    // Exactly one reference goes: the one that travelled with the level. The fixture's own
    // remains, which is what makes reading the level here valid.
    EXPECT_EQ(references - 1, set->GetRefCount());
    EXPECT_EQ(2, play->GetCamera()->GetCompensateForObstructions());
}

TEST_F(ToppleViewTest, TheSavedFallSpeedIsClampedWhileTheOptionsPageValueIsNot)
{
    struct Case
    {
        const char* saved; // null: no setting
        float speed;
    };
    // The setting is a percentage held between 0.1 and 1: "50" gives 0.5, "500" would be 5 and
    // becomes 1, "5" would be 0.05 and becomes 0.1. Text that is no number ends at the lower
    // limit. The case without a setting must stay first, because a written setting remains for the
    // later cases.
    const Case cases[] = {{nullptr, 1.0f}, {"500", 1.0f}, {"50", 0.5f}, {"10", 0.1f}, {"5", 0.1f}, {"junk", 0.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.saved != nullptr ? c.saved : "none");
        if (c.saved != nullptr)
            zelWriteUserConfigString("Game", "DominoFallSpeed", c.saved);
        CDominoSet* set = MakeLevel();
        Open(set);
        EXPECT_FLOAT_EQ(c.speed, view->GetFallSpeed());
        EXPECT_EQ(1.0f, view->GetTimeScale()) << "full speed until the first domino falls";
        // One domino in motion is enough to bring the time scale from 1 to the fall speed. It is
        // taken out again below so the level is at rest when the view is left.
        set->AddDominoInMotion(domino);
        EXPECT_FLOAT_EQ(c.speed, view->GetTimeScale());
        set->RemoveDominoInMotion(domino);
        // Retiring leaves the engine with no active screen, so the next round can open a fresh
        // level through the same main play and view.
        Word("retire");
        ActiveName();
    }
    // A value set directly is kept as given, so 0.05 stays although the same figure read from the
    // setting would have become 0.1.
    view->SetFallSpeed(0.05f);
    EXPECT_FLOAT_EQ(0.05f, view->GetFallSpeed());
}

TEST_F(ToppleViewTest, TheParrotKnocksTheDominoOverOnlyFromWithinReach)
{
    const VTriple far{30, 0, 0};
    CDominoSet* set = MakeLevel(&far);
    Open(set);
    EXPECT_TRUE(physics->topples.empty()) << "the parrot flies first";
    // The points lie 10.5, 10 and 9.9 from the domino at the origin; the last is straight above
    // it, so the reach is not measured along the ground alone. The arrival check is called by
    // hand, which keeps the parrot's own flight out of the result.
    const VTriple steps[] = {{10.5f, 0, 0}, {10.0f, 0, 0}, {0, 9.9f, 0}};
    for (const VTriple& at : steps)
    {
        PlaceParrot(at);
        view->CheckParrotArrival();
    }
    ASSERT_EQ(1u, physics->topples.size()) << "10 away is not yet within reach";
    EXPECT_EQ(domino, physics->topples[0]);
}

TEST_F(ToppleViewTest, FollowModeAimsAtTheParrotThenFromFortyEightAboveTheFallCentre)
{
    const VTriple far{30, 0, 0};
    CDominoSet* set = MakeLevel(&far);
    Open(set);
    ASSERT_TRUE(view->IsFollowing());
    CTxoCamera* camera = play->GetCamera();

    // Before the fall the camera chases the parrot.
    view->UpdateFollowCamera(nullptr);
    // A short time to reach the wanted view keeps the camera close behind a moving parrot.
    EXPECT_NEAR(0.2f, camera->GetDesiredOrientationTime(), 1e-6f);

    // After it, the centre of what moves; objects out of time are dropped.
    auto* box = new CTxWorldObject();
    float m[16];
    MatIdentity(m);
    m[12] = 40.0f;
    box->SetMatrix(m, 0);
    set->FileWorldObject(box, TX_HINT_WORLD_OBJECT);
    box->Release();
    set->AddDominoInMotion(domino);
    set->AddObjectInMotion(domino, CTxgToppleViewScreen::kNoTimeLimit);
    // The box starts with no time left, so even an update of zero seconds drops it. Only the
    // domino then counts, and the box at x = 40 cannot pull the centre away.
    set->AddObjectInMotion(box, 0.0f);
    view->UpdateFallCentre(0.0f);
    EXPECT_EQ(1, view->GetMovingCount());
    EXPECT_EQ(1u, set->GetObjectsInMotion().GetSize()) << "the box's time ran out";
    const VTriple centre = view->GetFallCentre();

    // The eye stands 48 above the target, away from the reference or toward it.
    for (bool faceCentre : {true, false})
    {
        SCOPED_TRACE(faceCentre);
        // The property picks the side the eye stands on. With the reference at the origin and the
        // target about 10 along x, 1 puts the eye beyond the target, looking back toward the
        // reference, and 0 puts it on the opposite side. The y and x checks below hold for both.
        set->SetProperty("AutoCameraChaseFaceCenter", CTxVariant(int(faceCentre ? 1 : 0)));
        set->SetProperty("DominoFallCenterCheckpoint", CTxVariant("A"));
        const VTriple target{centre.x + 10.0f, centre.y, centre.z};
        view->AimCamera(target, CTxgToppleViewScreen::kAimDistance, 0.15f);
        // Ten seconds is far more than the 0.15 the move is given, so the camera has arrived when
        // it is read. The qualified call runs CTxCamera's own step and not an override.
        camera->CTxCamera::Action(10.0f);
        EXPECT_NEAR(target.y + 48.0f, camera->GetEye().y, 1e-3f);
        // Measured along x from the target, positive on the side away from the reference. The sign
        // is turned for the second case so that one comparison serves both.
        const float away = camera->GetEye().x - target.x;
        EXPECT_GT(faceCentre ? away : -away, 40.0f) << "the reference lies at the origin, the target beyond it";
        EXPECT_NEAR(target.x, camera->GetCenter().x, 1e-3f);
    }
}

TEST_F(ToppleViewTest, AWallBetweenTheEyeAndTheFallFadesQuicklyAndRecoversSlowly)
{
    CDominoSet* set = MakeLevel();
    // A wall across the view at z = -10 between the eye (z = -20) and the domino at the origin.
    void* model = bridge->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    TXVtx3 corners[4] = {{{-50, -50, -10}, {0, 0, -1}, 0, 0, {1, 1, 1, 1}},
                         {{50, -50, -10}, {0, 0, -1}, 0, 0, {1, 1, 1, 1}},
                         {{-50, 50, -10}, {0, 0, -1}, 0, 0, {1, 1, 1, 1}},
                         {{50, 50, -10}, {0, 0, -1}, 0, 0, {1, 1, 1, 1}}};
    // Two triangles share the edge between corners 1 and 2. The order 1, 3, 2 keeps the second one
    // wound the same way as 0, 1, 2, so both face the same side.
    unsigned short quad[6] = {0, 1, 2, 1, 3, 2};
    bridge->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, corners, 6, quad, "Wall", nullptr);
    set->SetModel(static_cast<CZelVModel*>(model), 1);
    CZelVSubdivisionInfo* wall = static_cast<CZelVModel*>(model)->GetSubdivision("Wall");
    ASSERT_NE(nullptr, wall);
    Open(set);
    CTxoCamera* camera = play->GetCamera();
    // The line from (0, 0.5, -20) to (0, 0.5, 0) crosses the wall at z = -10. The move takes 0.01
    // and the step after it 1, so the eye stands there before the first fade is computed.
    camera->SetDesiredOrientation(VTriple{0, 0.5f, -20}, VTriple{0, 0.5f, 0}, VTriple{0, 1, 0}, 0.01f);
    camera->CTxCamera::Action(1.0f);
    ASSERT_NEAR(-20.0f, camera->GetEye().z, 1e-3f);
    // The fade is worked out against what is falling, so the domino has to be listed as moving
    // before the updates below have anything to keep in view.
    set->AddDominoInMotion(domino);
    set->AddObjectInMotion(domino, CTxgToppleViewScreen::kNoTimeLimit);

    // Looks up the fade kept for the wall. The start value of -1 lies outside the range of fades,
    // so a wall missing from the map cannot pass for one. The cast is there because Lookup is
    // called on a map the view hands out as const.
    auto fade = [&]
    {
        float value = -1.0f;
        const_cast<T_ZELMap<CZelVSubdivisionInfo*, float>&>(view->GetFadeMap()).Lookup(wall, value);
        return value;
    };
    // Goes through the partition to its state node at every call instead of keeping a pointer,
    // since a change of state may give the wall another node.
    auto wallAlpha = [&]
    {
        CZelVVtx3List_Partition* partition = wall->GetPartition(0);
        return partition->GetVtx3List()->GetStateNode()->GetDiffuse().a;
    };
    // Each step: seconds of scaled time; the fade kept for the next frame, and the alpha drawn.
    view->UpdateFallCentre(0.05f); // 0 + 0.5, then back by 0.1
    // A blocking wall gains 10 a second and loses 2 a second: 0.05 s adds 0.5 and then takes 0.1,
    // leaving 0.4 for the next frame. The alpha is set between the two steps, so it is 1 - 0.5 and
    // not 1 - 0.4.
    EXPECT_NEAR(0.4f, fade(), 1e-5f);
    EXPECT_NEAR(0.5f, wallAlpha(), 1e-5f);
    view->UpdateFallCentre(0.1f); // 0.4 + 1.0 capped at 0.8
    EXPECT_NEAR(0.6f, fade(), 1e-5f);
    // The cap keeps the wall at an alpha of at least 0.2, so it never vanishes wholly. The kept
    // fade is the capped 0.8 less 0.2 for a tenth of a second.
    EXPECT_NEAR(0.2f, wallAlpha(), 1e-5f);
    EXPECT_EQ(ZEL_BLEND_SRC_ALPHA, wall->GetPartition(0)->GetVtx3List()->GetStateNode()->GetSrcBlend());

    // The eye moves out from behind the wall: it recovers by 2 a second down to 0.1 and is then
    // drawn opaque.
    camera->SetDesiredOrientation(VTriple{0, 0.5f, 20}, VTriple{0, 0.5f, 0}, VTriple{0, 1, 0}, 0.01f);
    camera->CTxCamera::Action(1.0f);
    ASSERT_NEAR(20.0f, camera->GetEye().z, 1e-3f);
    view->UpdateFallCentre(0.1f);
    // With nothing in the way there is no gain, just the loss: 0.6 - 0.2 = 0.4.
    EXPECT_NEAR(0.4f, fade(), 1e-5f);
    // The fade goes 0.4, 0.2 and then stops at 0.1, where the remaining rounds leave it.
    for (int i = 0; i < 5; ++i)
        view->UpdateFallCentre(0.1f);
    EXPECT_NEAR(0.1f, fade(), 1e-5f);
    view->UpdateFallCentre(0.1f);
    EXPECT_NEAR(0.9f, wallAlpha(), 1e-5f);
    // The alpha still reads 0.9 here; it is the blending being off that makes the wall opaque, so
    // the two have to be checked together.
    EXPECT_EQ(ZEL_BLEND_OFF, wall->GetPartition(0)->GetVtx3List()->GetStateNode()->GetSrcBlend())
        << "at 0.1 the wall is opaque again";
}

// A wall of two partitions (two colours) fades as a whole: each of its partitions is drawn
// faded, however many go last in the wall as they change state.
TEST_F(ToppleViewTest, EveryPartitionOfAFadingWallFades)
{
    CDominoSet* set = MakeLevel();
    void* model = bridge->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    TXVtx3 corners[4] = {{{-50, -50, -10}, {0, 0, -1}, 0, 0, {1, 1, 1, 1}},
                         {{50, -50, -10}, {0, 0, -1}, 0, 0, {1, 1, 1, 1}},
                         {{-50, 50, -10}, {0, 0, -1}, 0, 0, {1, 1, 1, 1}},
                         {{50, 50, -10}, {0, 0, -1}, 0, 0, {1, 1, 1, 1}}};
    unsigned short left[3] = {0, 1, 2};
    unsigned short right[3] = {1, 3, 2};
    bridge->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, corners, 3, left, "Wall", nullptr);
    CTxModelSubdivisionInfo red(static_cast<CZelVModel*>(model), "Wall");
    // The second triangle goes into the same "Wall" but with another diffuse colour, and it is
    // this difference in state that gives the wall a second partition.
    red.SetDiffuseColor(Color4{1, 0, 0, 1});
    bridge->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, corners, 3, right, "Wall", &red);
    set->SetModel(static_cast<CZelVModel*>(model), 1);
    CZelVSubdivisionInfo* wall = static_cast<CZelVModel*>(model)->GetSubdivision("Wall");
    ASSERT_NE(nullptr, wall);
    // Guards the set-up: with a single partition the loop at the end would pass without testing
    // anything new.
    ASSERT_EQ(2u, wall->GetPartitionCount());
    Open(set);
    CTxoCamera* camera = play->GetCamera();
    camera->SetDesiredOrientation(VTriple{0, 0.5f, -20}, VTriple{0, 0.5f, 0}, VTriple{0, 1, 0}, 0.01f);
    camera->CTxCamera::Action(1.0f);
    set->AddDominoInMotion(domino);
    set->AddObjectInMotion(domino, CTxgToppleViewScreen::kNoTimeLimit);

    view->UpdateFallCentre(0.05f);
    // Counted again after the fade, because changing a partition's state can regroup the wall's
    // partitions. Both must still be there and both must carry the new state: 0.05 s at 10 a
    // second gives a fade of 0.5 and an alpha of 0.5.
    ASSERT_EQ(2u, wall->GetPartitionCount());
    for (ZELDWORD p = 0; p < wall->GetPartitionCount(); ++p)
    {
        const CZelVStateNode* state = wall->GetPartition(p)->GetVtx3List()->GetStateNode();
        EXPECT_NEAR(0.5f, state->GetDiffuse().a, 1e-5f) << p;
        EXPECT_EQ(ZEL_BLEND_SRC_ALPHA, state->GetSrcBlend()) << p;
    }
}

TEST_F(ToppleViewTest, AMenuStopsTheSimulationAndTheMotionTimers)
{
    CDominoSet* set = MakeLevel();
    Open(set);
    set->AddDominoInMotion(domino);
    // Five seconds of motion are granted. The fall speed is 1 here, so half a second of frame time
    // leaves 4.5.
    set->AddObjectInMotion(domino, 5.0f);
    Frame(500);
    EXPECT_FLOAT_EQ(4.5f, set->GetObjectTimesInMotion()[0]);
    const float elapsed = set->GetElapsedTime();

    Command(37); // the Menu button: follow mode acts on no command of its own
    EXPECT_EQ(nullptr, player.GetActiveMenu());
    // Pushed by the test itself, since the command just sent opens nothing in follow mode. The
    // four frames after it make a whole second, which would show clearly if any timer still ran.
    player.PushMenuModule(CZelString("ToppleViewMenu"));
    for (int i = 0; i < 4; ++i)
        Frame(250);
    EXPECT_FLOAT_EQ(4.5f, set->GetObjectTimesInMotion()[0]);
    EXPECT_FLOAT_EQ(elapsed, set->GetElapsedTime());

    EXPECT_EQ(1, Word("upmenu"));
    EXPECT_EQ(nullptr, player.GetActiveMenu());
    zelWriteUserConfigString("Game", "DominoFallSpeed", "50");
    view->SetFallSpeed(0.5f);
    Frame(1000);
    // A second of frame time at speed 0.5 is half a second of motion: 4.5 - 0.5 = 4. The second
    // spent in the menu is not made up for.
    EXPECT_FLOAT_EQ(4.0f, set->GetObjectTimesInMotion()[0]) << "the timers run at the fall speed";
}

TEST_F(ToppleViewTest, TheMenuButtonStaysFaintUntilASecondAfterTheLastFall)
{
    CDominoSet* set = MakeLevel();
    Open(set);
    set->AddDominoInMotion(domino);
    // The alpha is 0.3 for the first second and then grows by 0.2 a second: at 2 s it is 0.3 +
    // 0.2, at 4.5 s 0.3 + 0.7. The value is not held at 1, as 9 s gives 0.3 + 1.6.
    const std::pair<float, float> cases[] = {{0.0f, 0.3f}, {1.0f, 0.3f}, {2.0f, 0.5f}, {4.5f, 1.0f}, {9.0f, 1.9f}};
    for (const auto& [idle, alpha] : cases)
    {
        // The idle time is produced by setting the physics clock relative to the last fall, so no
        // frames have to run. Face and text colour must get the same alpha or the button would
        // fade unevenly.
        physics->elapsed = set->GetMostRecentDominoFallTime() + idle;
        view->SetMenuButtonAlpha();
        EXPECT_NEAR(alpha, view->GetMenuButton()->GetFaceColor().a, 1e-5f) << idle;
        EXPECT_NEAR(alpha, view->GetMenuButton()->GetForeColor().a, 1e-5f) << idle;
    }
}

// The view draws the level's dominoes (the shared domino model), not only its world model, in
// both camera modes; the highlight halos of main play are not drawn here, so nothing else shows
// them.
TEST_F(ToppleViewTest, BothCameraModesDrawTheDominoModel)
{
    CDominoSet* set = MakeLevel();
    Open(set);
    // Draws are matched below by their vertex list, so a null list here could make unrelated draws
    // count as dominoes.
    ASSERT_NE(nullptr, set->GetDominoVertexList());
    for (int follow : {1, 0})
    {
        view->SetFollowing(follow);
        // Clears the recorded draws, so that the manual pass cannot succeed on what the following
        // pass drew.
        context->Forget();
        view->gfxBeginRender();
        view->Render();
        view->gfxEndRender();
        int dominoDraws = 0;
        for (const CZelVTestContext::Draw& draw : context->GetDraws())
            dominoDraws += draw.list == set->GetDominoVertexList() ? 1 : 0;
        EXPECT_LT(0, dominoDraws) << (follow ? "following" : "manual");
    }
}

TEST_F(ToppleViewTest, ManualModeTakesTheCameraCommandsAndStepsTheZoomWithinItsLimits)
{
    // Written before the level is opened, because the view takes its mode from this setting on the
    // way in.
    zelWriteUserConfigDWord("Game", "FollowFallingDominoes", 0);
    CDominoSet* set = MakeLevel();
    Open(set);
    ASSERT_FALSE(view->IsFollowing());
    CTxoCamera* camera = play->GetCamera();
    EXPECT_EQ(255, play->GetCheckpointMgr()->GetTargetCheckpoint() != nullptr
                       ? int(play->GetCheckpointMgr()->GetTargetCheckpoint()->GetKey())
                       : 0)
        << "the overhead view";

    struct Move
    {
        ZELLONG cmd;
        float x, z;
    };
    // Each press is followed by its release, and the release must bring the speed back to 0, so no
    // pair leans on the one before. Command 8 moves along both axes at the full 1.4 each.
    const Move moves[] = {{1, 0, -1.4f}, {-1, 0, 0}, {4, 1.4f, 0}, {-4, 0, 0}, {8, -1.4f, -1.4f}, {-8, 0, 0}};
    for (const Move& m : moves)
    {
        Command(m.cmd);
        EXPECT_FLOAT_EQ(m.x, camera->GetCameraVel().x) << m.cmd;
        EXPECT_FLOAT_EQ(m.z, camera->GetCameraVel().z) << m.cmd;
    }

    // Starts from a known level with no recorded steps, so the counts below come from these
    // commands alone.
    play->SetZoomLevel(0);
    play->GetZoomSteps().Clear();
    for (int i = 0; i < 5; ++i)
        Command(15);
    // The fifth step is refused at the limit of 4 and is not recorded either. Each level is worth
    // 0.2 of zoom: 1 - 4 * 0.2 = 0.2.
    EXPECT_EQ(4, play->GetZoomLevel());
    EXPECT_EQ(4u, play->GetZoomSteps().GetSize());
    EXPECT_FLOAT_EQ(0.2f, camera->GetDesiredZoom());
    for (int i = 0; i < 9; ++i)
        Command(60);
    // Eight steps lead from 4 to -4 and the ninth is refused: 1 + 4 * 0.2 = 1.8. The four recorded
    // steps are used up on the way to 0, and the levels below 0 record none.
    EXPECT_EQ(-4, play->GetZoomLevel());
    EXPECT_EQ(0u, play->GetZoomSteps().GetSize());
    EXPECT_FLOAT_EQ(1.8f, camera->GetDesiredZoom());

    Command(10);
    EXPECT_EQ(std::vector<long>{10}, play->commands) << "main play's own checkpoint step";
    Command(37);
    ASSERT_NE(nullptr, player.GetActiveMenu());
    EXPECT_STREQ("ToppleViewMenu", player.GetActiveMenu()->GetName());

    // Another player's commands are not the screen's.
    player.ExitMenuModule();
    // The last release left the speed at 0, so a command 1 that was wrongly accepted would show as
    // -1.4.
    view->AsModule()->OnGameCmd(player.selfID + 1, 1, nullptr, 0);
    EXPECT_FLOAT_EQ(0.0f, camera->GetCameraVel().z);
}

TEST_F(ToppleViewTest, TwoClicksOnTheViewWithin400MillisecondsAreADoubleClick)
{
    zelWriteUserConfigDWord("Game", "FollowFallingDominoes", 0);
    CDominoSet* set = MakeLevel();
    Open(set);
    // Checks the mapping alone; these calls return command numbers and send nothing.
    EXPECT_EQ(18, view->MappedMouse(ZEL_MOUSE_LEFT));
    EXPECT_EQ(44, view->MappedChar('1'));
    EXPECT_EQ(10, view->MappedSpecial(105));
    // The secondary button turns the camera until released; the middle one pans.
    Command(19);
    // A held button sets the camera mode on its press, 19 for turning and 20 for panning, and the
    // negative command takes it back to none. Each must be released before the next is tried.
    EXPECT_EQ(CAMERA_MODE_ATTITUDE, play->GetCamera()->GetMode());
    Command(-19);
    EXPECT_EQ(CAMERA_MODE_NONE, play->GetCamera()->GetMode());
    EXPECT_FALSE(view->IsSecondaryHeld());
    Command(20);
    EXPECT_EQ(CAMERA_MODE_PAN, play->GetCamera()->GetMode());
    EXPECT_TRUE(view->IsMiddleHeld());
    Command(-20);
    EXPECT_EQ(CAMERA_MODE_NONE, play->GetCamera()->GetMode());
}

TEST_F(ToppleViewTest, TheMenuWordsAndTheirConditions)
{
    struct Case
    {
        const char* word;
        bool menuOpen;
        const char* screen; // where the view goes; "ToppleView" when it stays
        bool levelEnds;
    };
    // "restart", "tryagain" and "options" are refused unless a menu is open, while "loadgame",
    // "levelselect" and "retire" act without one. Upper case is accepted too. The level ends for
    // "levelselect" and "retire"; with the other words it keeps running.
    const Case cases[] = {
        {"restart", true, "Restart", false},
        {"restart", false, "ToppleView", false},
        {"RESTART", true, "Restart", false},
        {"loadgame", false, "LoadGame", false},
        {"levelselect", false, "LevelSelect", true},
        {"submit", true, "BugReport", false},
        {"tryagain", true, "Restart", false},
        {"tryagain", false, "ToppleView", false},
        {"options", true, "Options", false},
        {"options", false, "ToppleView", false},
        {"retire", false, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.word) + (c.menuOpen ? " menu" : ""));
        CDominoSet* set = MakeLevel();
        Open(set);
        if (c.menuOpen)
            player.PushMenuModule(CZelString("ToppleViewMenu"));
        const bool acts = std::string(c.screen) != "ToppleView";
        EXPECT_EQ(acts ? 1 : 0, Word(c.word));
        // Has to come before the check on the simulation, since reading the name is what carries
        // out the leaving.
        EXPECT_STREQ(c.screen, ActiveName());
        EXPECT_EQ(c.levelEnds, !set->IsSimulationRunning());
        // Start the next case from a clean engine.
        player.ExitMenuModule();
        // Shutting down takes the screens and menus with it, so play and view are made anew and
        // the old pointers must not be used past this point.
        player.ShutdownInternalDependencies();
        CZelGameInitParam init(&player, nullptr);
        play = new GatePlay();
        player.AddGameModule(play->AsModule(), &init, 0);
        view = new TestToppleView();
        player.AddGameModule(view->AsModule(), &init, 0);
        for (const char* name : {"Loader", "Options", "Restart", "LoadGame", "LevelSelect", "MainMenu", "BugReport"})
            player.AddGameModule(new ProbeScreen(name), &init, 0);
        player.AddMenuModule(new StubMenu(&player, "ToppleViewMenu"), &init, 0);
        player.InitMenuModules();
        if (set->IsSimulationRunning())
            set->EndSimulation(0);
        // When the level ended, the view already gave up the travelling reference. Otherwise it is
        // dropped here, leaving the one held by the levels list.
        if (!c.levelEnds)
            set->Release(); // the reference that went on with the level
    }
}

TEST_F(ToppleViewTest, TryAgainLoadsTheLastPuzzleSaveAndLoadStateNeedsASavedState)
{
    const std::string save = (folder / "last.txs").string();
    std::FILE* f = std::fopen(save.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("save", f);
    std::fclose(f);
    struct Case
    {
        std::string file;
        int heldPuzzle;
        const char* screen;
    };
    // The save is loaded only when a file name is recorded, the file exists and the save held a
    // puzzle. Each of the last three cases breaks one of these and falls back to a restart.
    const Case cases[] = {
        {save, 1, "Loader"},
        {save, 0, "Restart"},
        {(folder / "gone.txs").string(), 1, "Restart"},
        {"", 1, "Restart"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file + " " + std::to_string(c.heldPuzzle));
        CDominoSet* set = MakeLevel();
        Open(set);
        // The profile is filled before the word is sent, as that is where "tryagain" finds the
        // last save. The menu must be open as well, or the word would be refused.
        TxGetPlayerProfile(player.GetSelfPlayer())->Save(CZelString(c.file.c_str()), c.heldPuzzle, nullptr);
        player.PushMenuModule(CZelString("ToppleViewMenu"));
        EXPECT_EQ(1, Word("tryagain"));
        EXPECT_STREQ(c.screen, ActiveName());
        // The cast holds because both possible destinations, "Loader" and "Restart", were
        // registered as probes.
        auto* next = static_cast<ProbeScreen*>(player.GetActiveModule());
        if (std::string(c.screen) == "Loader")
        {
            ASSERT_TRUE(next->hadText);
            EXPECT_STREQ(save.c_str(), static_cast<const char*>(next->activateText.GetPointer()));
        }
        player.ShutdownInternalDependencies();
        CZelGameInitParam init(&player, nullptr);
        play = new GatePlay();
        player.AddGameModule(play->AsModule(), &init, 0);
        view = new TestToppleView();
        player.AddGameModule(view->AsModule(), &init, 0);
        for (const char* name : {"Loader", "Restart"})
            player.AddGameModule(new ProbeScreen(name), &init, 0);
        player.AddMenuModule(new StubMenu(&player, "ToppleViewMenu"), &init, 0);
        player.InitMenuModules();
    }

    // "loadstate" without a saved state says so and changes nothing.
    CDominoSet* set = MakeLevel();
    Open(set);
    CZelString state = GetUserTempFolderPath();
    state += "txtestsave.txs";
    // A state left in the shared temporary folder by an earlier run would make the first half of
    // this check load it, so it is removed beforehand.
    zelDeleteFile(state.GetString());
    // The result is 1 although nothing is loaded: the word was taken and answered with a message
    // box.
    EXPECT_EQ(1, Word("loadstate"));
    ASSERT_NE(nullptr, view->GetMessageBoxWnd());
    EXPECT_STREQ("ToppleView", ActiveName());
    EXPECT_EQ(set, view->GetDominoSet());

    // With one, main play reloads it through the loader and keeps the level meanwhile.
    std::FILE* g = std::fopen(state.GetString(), "wb");
    ASSERT_NE(nullptr, g);
    std::fputs("state", g);
    std::fclose(g);
    EXPECT_EQ(1, Word("loadstate"));
    EXPECT_STREQ("Loader", ActiveName());
    // The level changes hands here. Main play holds it for the reload and the view has let go, so
    // there is one holder on each side of the switch.
    EXPECT_EQ(set, play->GetKeptDominoSet());
    EXPECT_EQ(nullptr, view->GetDominoSet());
    EXPECT_TRUE(play->IsReloading());
    zelDeleteFile(state.GetString());
}

// ---- silent play ----

namespace
{

// An object of the level that notes the presses and releases it is sent.
class PressCounter : public CTxWorldObject
{
public:
    void OnCmdBtnDown(int, int command, const VDouble& device, const VTriple*) override
    {
        presses.push_back(command);
        // Set on a press and not on a release, so it keeps the cursor of the last press that
        // reached the object.
        lastDevice = device;
    }
    int OnCmdBtnUp(int, int command, const VDouble&, const VTriple*) override
    {
        releases.push_back(command);
        return 0;
    }
    std::vector<int> presses;
    std::vector<int> releases;
    VDouble lastDevice{0, 0};
};

class SilentPlayTest : public ScreenTest
{
protected:
    // The order matters: the video bridge and physics come before the level, and the level is made
    // the active one before the screen is activated, because without an engine there is no
    // hand-over to bring it.
    void SetUp() override
    {
        ScreenTest::SetUp();
        TxSetGameEngine(nullptr); // the editor has no game engine
        bridge = new CTxZelVideoModule(video);
        TumbleMgr_SetVideoModule(bridge);
        physics = new TopplingPhysics();
        TumbleMgr_SetPhysicsModule(physics);
        set = new CDominoSet();
        float m[16];
        MatIdentity(m);
        T_ZELArray<CTxDomino*> dominoes;
        set->AddDominoes(1, m, &dominoes, 0);
        ASSERT_EQ(1u, dominoes.GetSize());
        domino = dominoes[0];
        TumbleMgr_SetActiveDominoSet(set);
        screen = new CTxgSilentPlay();
        screen->Init(nullptr);
        screen->Activate(nullptr);
    }

    // Undoes SetUp from the end. The screen leaves before its level goes, and each process-wide
    // pointer is cleared before its object is released, so no global is left pointing at something
    // freed.
    void TearDown() override
    {
        screen->Deactivate();
        screen->AsModule()->Release();
        TumbleMgr_SetActiveDominoSet(nullptr);
        set->Release();
        TumbleMgr_SetPhysicsModule(nullptr);
        physics->Release();
        TumbleMgr_SetVideoModule(nullptr);
        bridge->Release();
        ScreenTest::TearDown();
    }

    // Input and posted commands wait until the next action, so a test takes a step after each one
    // before it looks at the result.
    void Step()
    {
        CZelGameFrameParam frame;
        frame.SetFrameTime(10);
        screen->Action(&frame);
    }

    // What the editor sends on a move: the object under the cursor (a group with its member)
    // and the picked point.
    void Hover(CTxWorldObject* object, const VTriple& point)
    {
        // The payload takes its memory from the screen's own command memory manager, so it has to
        // be built for the screen it is posted to.
        CTxoGameCmdPayload payload(screen->GetGameCmdMemMgr());
        // The object, if there is one, goes in before the point. With null the payload carries the
        // point alone, which the screen treats as hovering over nothing.
        if (object != nullptr)
            payload.AddWorldObject(object, 0);
        payload.AddVertexField(point);
        screen->CTxgBase::PostPayloadGameCmd(TXG_CMD_EDITOR_HOVER, payload);
        Step();
    }

    CTxZelVideoModule* bridge = nullptr;
    TopplingPhysics* physics = nullptr;
    CDominoSet* set = nullptr;
    CTxDomino* domino = nullptr;
    CTxgSilentPlay* screen = nullptr;
};

} // namespace

TEST_F(SilentPlayTest, AClickOnADominoPushesItAtOnceAwayFromTheClickedFace)
{
    EXPECT_EQ(0, screen->GetRenderWidth());
    EXPECT_EQ(0, screen->GetRenderHeight()) << "0 by 0 until the editor's first OnSize";
    EXPECT_STREQ("SilentPlay", screen->CTxgBase::GetName());
    EXPECT_EQ(set, screen->GetDominoSet());
    screen->OnSize(800, 600);
    EXPECT_EQ(800, screen->GetRenderWidth());

    // The domino stands at the origin, so half of this direction, either way, is a point in front
    // of or behind its middle. A click on the front (side 1) must push along -forward, and one
    // behind it along +forward.
    const VTriple forward = domino->GetForwardDirection();
    for (float side : {1.0f, -1.0f})
    {
        SCOPED_TRACE(side);
        // Emptied for each side, so that entry 0 below belongs to this click and the count of 1
        // also shows that press and release together push just once.
        physics->topples.clear();
        physics->directions.clear();
        const VTriple clicked{forward.x * 0.5f * side, forward.y * 0.5f * side, forward.z * 0.5f * side};
        Hover(domino, clicked);
        EXPECT_TRUE(screen->IsHoverPointValid());
        screen->OnMouseMove(400, 300);
        screen->OnMouseBtnDown(ZEL_MOUSE_LEFT, 400, 300);
        Step();
        screen->OnMouseBtnUp(ZEL_MOUSE_LEFT, 400, 300);
        Step();
        ASSERT_EQ(1u, physics->topples.size()) << "the first push too: no auto-save, no topple view";
        EXPECT_EQ(domino, physics->topples[0]);
        EXPECT_NEAR(-side * forward.x, physics->directions[0].x, 1e-5f);
        EXPECT_NEAR(-side * forward.z, physics->directions[0].z, 1e-5f);
    }
}

TEST_F(SilentPlayTest, ButtonsReachTheHoveredObjectExceptTheMiddleOne)
{
    auto* object = new PressCounter();
    object->SetName("Lever");
    // The level takes its own hold on the object; the test keeps the creation reference until its
    // last line, so the counters stay readable throughout.
    set->FileWorldObject(object, TX_HINT_WORLD_OBJECT);
    screen->OnSize(800, 600);
    Hover(object, VTriple{1, 2, 3});
    ASSERT_TRUE(screen->IsHoverPointValid());
    struct Case
    {
        EZelMouseButton button;
        int command; // -1: nothing reaches the object
    };
    const Case cases[] = {{ZEL_MOUSE_LEFT, 0}, {ZEL_MOUSE_RIGHT, 1}, {ZEL_MOUSE_MIDDLE, -1}};
    for (const Case& c : cases)
    {
        object->presses.clear();
        object->releases.clear();
        screen->OnMouseBtnDown(c.button, 600, 150);
        Step();
        screen->OnMouseBtnUp(c.button, 600, 150);
        Step();
        // A command of -1 turns into an empty list, so the middle button is checked for sending
        // neither a press nor a release.
        const std::vector<int> expected = c.command >= 0 ? std::vector<int>{c.command} : std::vector<int>{};
        EXPECT_EQ(expected, object->presses) << c.button;
        EXPECT_EQ(expected, object->releases) << c.button;
    }
    // Device coordinates run from -1 to 1 with y upward: 600 of 800 gives 2 * 0.75 - 1 = 0.5, and
    // 150 of 600 gives 1 - 2 * 0.25 = 0.5. The value comes from the right button's press, the last
    // one to reach the object.
    EXPECT_FLOAT_EQ(0.5f, float(object->lastDevice.x)) << "device coordinates of the editor's cursor";
    EXPECT_FLOAT_EQ(0.5f, float(object->lastDevice.y));

    // A move over nothing leaves no valid hover point.
    Hover(nullptr, VTriple{0, 0, 0});
    EXPECT_FALSE(screen->IsHoverPointValid());
    object->Release();
}
