// The main play screen driven through a windowless game engine and the headless video driver:
// activation (start checkpoint, parrot button, simulation), pausing under a menu, parked returns,
// the end of play, the input map, Escape, the wheel, the cursor pick, the hover tool tip and the
// position read-out. Levels are built here through the core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxGear.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxSoundClipMgr.h"
#include "TxStockAssets.h"
#include "TxZelVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "TxoInfoWnd.h"
#include "TxoToolTip.h"
#include "screens/screen_fixture.h"
#include "world/world_fixture.h"
#include "zelMenuModule.h"
#include "zelPlayer.h"

namespace
{

// The play screen with the test's clocks, noting the play commands that reach it and the light
// the world is drawn at.
class TestPlay : public CTxgMainPlayScreen
{
public:
    std::uint64_t ElapsedTime() override { return elapsed; }
    std::int64_t TotalTime() override { return total; }
    void ExecutePlayCmd(ZELLONG cmd, void* data, ZELDWORD size) override
    {
        commands.push_back(long(cmd));
        // The turn a turn command carries: the cosine and sine of its rotation about the upright.
        CTxoGameCmdPayload payload(&turnMemory);
        payload.LoadFormatted(CTxgBase::GetDominoSet(), data, size);
        float m[16];
        if (cmd == TXO_CMD_TURN_OBJECTS && payload.GetMatrixField(0, m))
            turns.push_back({m[0], m[8]});
    }
    void RenderDominoSet(CTxBasicDominoSet* set) override
    {
        if (CZelVContext* c = gfxGetContext())
            worldLight.push_back(c->GetGlobalAmbientFactor().r);
        CTxgMainPlayScreen::RenderDominoSet(set);
    }
    ZELLONG MappedSpecial(ZELLONG key) { return CTxgBase::GetInputSpecialKey(key); }
    ZELLONG MappedChar(unsigned char c) { return CTxgBase::GetInputChar(c); }
    ZELLONG MappedMouse(EZelMouseButton b) { return CTxgBase::GetInputMouse(b); }

    std::uint64_t elapsed = 1;
    std::int64_t total = 0;
    std::vector<long> commands;
    std::vector<std::pair<float, float>> turns;
    CZelReallocMemMgr turnMemory;
    std::vector<float> worldLight;
};

class PlayHost : public WidgetHost
{
public:
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    EZelKeyboardState GetActiveKeyboardModifiers() override { return modifiers; }
    ZELLONG selfID = 0;
    EZelKeyboardState modifiers = ZEL_KEYSTATE_NONE;
};

class PlayMenu : public CZelMenuModule
{
public:
    explicit PlayMenu(CZelGameEngine* engine) : CZelMenuModule(engine, CZelString("PlayMenu")) {}
    void SetScript(const CZelString&, int) override {}
    CZelString GetScript() override { return CZelString(""); }
    void Render() override {}
};

// A level built for a test and its one domino.
struct Level
{
    CDominoSet* set = nullptr;
    CTxDomino* domino = nullptr;
};

class MainPlayTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        bridge = StartOwnEngine(player);
        // Loaded before any drawing: the menu's markers take it while the frame is open.
        TumbleMgr_GetMenuNewMaterial();
        SetSoundClipManager(&sounds);
        physics = new FakePhysics();
        TumbleMgr_SetPhysicsModule(physics);

        CZelGameInitParam init(&player, nullptr);
        screen = new TestPlay();
        player.AddGameModule(screen->AsModule(), &init, 0);
        for (const char* name : {"WinGame", "LoseGame", "Loader", "Options"})
        {
            auto* other = new ProbeScreen(name);
            player.AddGameModule(other, &init, 0);
            others.push_back(other);
        }
        player.AddMenuModule(new PlayMenu(&player), &init, 0);
        player.InitMenuModules();
    }

    void TearDown() override
    {
        player.ShutdownInternalDependencies();
        for (CDominoSet* set : levels)
            set->Release();
        StopOwnEngine(player, bridge, physics);
        TxSetGameEngine(nullptr);
        ScreenTest::TearDown();
    }

    // A level with a checkpoint per key (eye at (0, 1, -20) looking along +z), one domino at the
    // origin and, when asked, a hint object.
    Level MakeLevel(const std::string& keys, bool withHint = false)
    {
        Level made;
        made.set = new CDominoSet();
        made.set->SetName("Table Top");
        levels.push_back(made.set);
        for (unsigned char key : keys)
        {
            auto* checkpoint = new CTxCheckpoint(key);
            checkpoint->SetPercolateTransforms(0);
            checkpoint->GetCheckpointCenter()->SetPercolateTransforms(0);
            float m[16];
            MatIdentity(m);
            m[13] = 1.0f;
            m[14] = -20.0f;
            checkpoint->SetMatrix_Raw(m, 0);
            m[14] = 0.0f;
            checkpoint->GetCheckpointCenter()->SetMatrix(m, 0);
            EXPECT_EQ(0u, made.set->FileWorldObject(checkpoint, TX_HINT_CHECKPOINT));
            checkpoint->Release();
        }
        if (withHint)
        {
            auto* hint = new CTxHint();
            hint->SetName("Clue");
            hint->SetHint(TX_HINT_HINT);
            EXPECT_EQ(0u, made.set->FileCameraPoint(hint));
            hint->Release();
        }
        float m[16];
        MatIdentity(m);
        T_ZELArray<CTxDomino*> dominoes;
        made.set->AddDominoes(1, m, &dominoes, 0);
        made.domino = dominoes.GetSize() > 0 ? dominoes[0] : nullptr;
        return made;
    }

    // Hands the level to the screen as the screen before it would (one reference travels).
    void Play(const Level& level)
    {
        level.set->AddRef();
        CZelVariant data;
        CTxgBase::BuildHandOver(level.set, nullptr, CZelVariant(0), data);
        if (player.GetActiveModule() != nullptr)
            player.RetireActiveModule(CZelString("MainPlay"), data, ZEL_RETIRE_DEACTIVATE);
        else
            player.SetInitialModule(CZelString("MainPlay"), data);
        player.PercolateGameModules();
        ASSERT_EQ(screen->AsModule(), player.GetActiveModule());
    }

    void Frame(std::int64_t ms)
    {
        screen->elapsed += std::uint64_t(ms);
        screen->total += ms;
        CZelGameFrameParam frame;
        frame.SetFrameTime(ms);
        frame.SetTotalTime(screen->total);
        screen->Action(&frame);
    }

    void Draw()
    {
        screen->gfxBeginRender();
        screen->Render();
        screen->gfxEndRender();
    }

    void MoveTo(int x, int y)
    {
        player.cursorX = x;
        player.cursorY = y;
        screen->OnMouseMove(x, y);
    }
    void MoveToCentre() { MoveTo(kWidth / 2, kHeight / 2); }

    // A movable "Ramp" of the level turned by the secondary button with the pointer an eighth of
    // the window left of the centre, the button let go (the turn stays in hand): the turn shown,
    // in snapped degrees. The caller releases the ramp.
    CTxWorldObject* TurnARampAndLetGo(Level& level, int& shown)
    {
        Play(level);
        Frame(0);
        MoveToCentre();
        auto* ramp = new CTxWorldObject();
        ramp->SetName("Ramp");
        level.set->FileWorldObject(ramp, TX_HINT_WORLD_OBJECT);
        ramp->SetViewOnly(0);
        const VTriple hit{0, 0, 0};
        screen->OnSecondaryBtnDown(ramp, hit);
        CTxoUserAction* hand = screen->GetUserActionObject();
        EXPECT_EQ(TXO_CMD_TURN_OBJECTS, hand->GetAction());
        MoveTo(kWidth / 2 - kWidth / 8, kHeight / 2);
        Frame(16);
        shown = hand->GetSnappedDegrees();
        screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_RIGHT, player.cursorX, player.cursorY);
        Frame(16);
        return ramp;
    }

    const char* ActiveName() { return player.GetActiveModule() != nullptr ? player.GetActiveModule()->GetName() : ""; }

    PlayHost player;
    CTxZelVideoModule* bridge = nullptr;
    NotingSounds sounds;
    FakePhysics* physics = nullptr;
    TestPlay* screen = nullptr;
    std::vector<ProbeScreen*> others;
    std::vector<CDominoSet*> levels;
};

} // namespace

TEST_F(MainPlayTest, StartCheckpointIsOverheadThenAThenFirstAndNoneWithoutCheckpoints)
{
    struct Case
    {
        std::string keys;
        int expected; // key of the checkpoint the camera starts at; 0 for none
    };
    const Case cases[] = {
        {std::string("BA") + char(0xFF), 0xFF},
        {"BA", 'A'},
        {"C", 'C'},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Level level = MakeLevel(c.keys);
        Play(level);
        Frame(6000);
        CTxoCheckpointMgr* checkpoints = screen->GetCheckpointMgr();
        CTxCheckpoint* at = checkpoints->GetCurrentCheckpoint();
        EXPECT_EQ(c.expected, at != nullptr ? int(at->GetKey()) : 0);
        EXPECT_EQ(nullptr, checkpoints->GetTargetCheckpoint());
        // The next level comes to the same screen, as it does from the loader, in the middle of a
        // jump: nothing of this level's checkpoints may follow it there.
        if (CTxCheckpoint* other = checkpoints->FindCheckpoint('B'))
        {
            EXPECT_EQ(1, checkpoints->JumpToCheckpoint(other, 5.0f));
        }
    }
}

TEST_F(MainPlayTest, ActivationBeginsTheSimulationAndOffersTheParrotOnlyWithAHint)
{
    for (bool withHint : {false, true})
    {
        SCOPED_TRACE(withHint);
        Level level = MakeLevel("A", withHint);
        Play(level);
        EXPECT_TRUE(level.set->IsSimulationRunning());
        EXPECT_EQ(withHint ? 1 : 0, screen->GetHud()->GetParrotButtonVisible());
        EXPECT_EQ(level.set, screen->GetDominoSet());
        EXPECT_TRUE(screen->IsActivated());
        // Leaving for good ends the simulation and gives the level's reference back.
        const int references = level.set->GetRefCount();
        player.RetireActiveModule(CZelString("Loader"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        player.PercolateGameModules();
        EXPECT_FALSE(level.set->IsSimulationRunning());
        EXPECT_EQ(references - 1, level.set->GetRefCount());
        EXPECT_EQ(nullptr, screen->GetDominoSet());
    }
}

TEST_F(MainPlayTest, AMenuPausesTheLevelAndDimsTheWorld)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(2000); // the fade in ends
    Draw();
    Frame(100);
    const float before = level.set->GetElapsedTime();
    EXPECT_GT(before, 0.0f);

    player.PushMenuModule(CZelString("PlayMenu"));
    ASSERT_NE(nullptr, player.GetActiveMenu());
    for (int i = 0; i < 5; ++i)
        Frame(100);
    EXPECT_FLOAT_EQ(before, level.set->GetElapsedTime()) << "no step runs under a menu";
    screen->worldLight.clear();
    Draw();
    ASSERT_EQ(1u, screen->worldLight.size());
    EXPECT_FLOAT_EQ(0.5f, screen->worldLight[0]);

    player.PopMenuModule();
    screen->SetHighlightToggle(1);
    screen->worldLight.clear();
    Draw();
    ASSERT_EQ(1u, screen->worldLight.size());
    EXPECT_FLOAT_EQ(0.2f, screen->worldLight[0]) << "highlighting dims harder than a menu";
    screen->SetHighlightToggle(0);
    Frame(100);
    EXPECT_GT(level.set->GetElapsedTime(), before);
}

TEST_F(MainPlayTest, TheWorldFadesInOverOneSecondAtEveryActivation)
{
    Level level = MakeLevel("A");
    Play(level);
    struct Step
    {
        std::int64_t ms;
        float light;
    };
    const Step steps[] = {{0, 0.0f}, {250, 0.25f}, {500, 0.75f}, {500, 1.0f}};
    for (const Step& s : steps)
    {
        Frame(s.ms);
        screen->worldLight.clear();
        Draw();
        ASSERT_EQ(1u, screen->worldLight.size());
        EXPECT_NEAR(s.light, screen->worldLight[0], 1e-5f) << s.ms;
    }
    EXPECT_FALSE(screen->IsFading());

    // Parked for the options and brought back: the same running level, camera kept, a new fade.
    screen->AsModule()->Retire(CZelString("Options"), CZelVariant(0), ZEL_RETIRE_PARK);
    player.PercolateGameModules();
    EXPECT_STREQ("Options", ActiveName());
    // The options screen goes back to the screen that parked itself.
    player.GetActiveModule()->Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
    player.PercolateGameModules();
    ASSERT_EQ(screen->AsModule(), player.GetActiveModule());
    Frame(0);
    EXPECT_EQ(level.set, screen->GetDominoSet());
    EXPECT_TRUE(level.set->IsSimulationRunning());
    EXPECT_TRUE(screen->IsFading());
    EXPECT_EQ(CTxgMainPlayScreen::kFadeTime, screen->GetFadeRemaining());
}

TEST_F(MainPlayTest, TheEndOfPlayGoesToWinOrLoseOutsideTestMode)
{
    struct Case
    {
        int result;
        int testMode;
        int kind;
        const char* screen;
        int passWon;
    };
    const Case cases[] = {
        {0, 0, 0, "LoseGame", 0}, {1, 0, 0, "WinGame", 0},  {0, 1, 0, "MainPlay", 0},
        {1, 1, 0, "MainPlay", 0}, {1, 1, 1, "MainPlay", 1}, {2, 0, 0, "MainPlay", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.result) + " " + std::to_string(c.testMode) + std::to_string(c.kind));
        Level level = MakeLevel("A");
        Play(level);
        screen->SetTestMode(c.testMode, c.kind);
        screen->OnGameEnded(c.result);
        if (player.RetiringActiveModule())
            player.PercolateGameModules();
        EXPECT_STREQ(c.screen, ActiveName());
        EXPECT_EQ(c.passWon, screen->IsStressPassWon());
        if (std::string(c.screen) != "MainPlay")
        {
            // The running level travels on with its simulation.
            auto* next = static_cast<ProbeScreen*>(player.GetActiveModule());
            EXPECT_EQ(level.set, next->GetDominoSet());
            EXPECT_TRUE(level.set->IsSimulationRunning());
            level.set->EndSimulation(0);
            level.set->Release(); // the reference the play screen handed on
        }
        player.ShutdownInternalDependencies();
        CZelGameInitParam init(&player, nullptr);
        screen = new TestPlay();
        player.AddGameModule(screen->AsModule(), &init, 0);
        for (const char* name : {"WinGame", "LoseGame"})
            player.AddGameModule(new ProbeScreen(name), &init, 0);
    }
}

TEST_F(MainPlayTest, TheDefaultInputMap)
{
    screen->LoadDefaultInputMap();
    TestPlay* m = screen;
    const std::pair<int, long> specials[] = {{101, 1}, {103, 2}, {100, 3}, {102, 4}, {104, 9}, {105, 10}, {1, 36}};
    for (const auto& [key, cmd] : specials)
        EXPECT_EQ(cmd, m->MappedSpecial(key)) << key;
    const std::pair<unsigned char, long> chars[] = {{'1', 44}, {'+', 15}, {'-', 16}, {8, 81}};
    for (const auto& [c, cmd] : chars)
        EXPECT_EQ(cmd, m->MappedChar(c)) << int(c);
    EXPECT_EQ(18, m->MappedMouse(ZEL_MOUSE_LEFT));
    EXPECT_EQ(19, m->MappedMouse(ZEL_MOUSE_RIGHT));
    EXPECT_EQ(20, m->MappedMouse(ZEL_MOUSE_MIDDLE));
    EXPECT_EQ(0, m->MappedChar('q'));
}

TEST_F(MainPlayTest, EscapeHidesTheSummaryThenEndsHighlightingThenOpensTheMenu)
{
    Level level = MakeLevel("A");
    Play(level);
    screen->ShowSummary(1);
    screen->SetHighlightToggle(1);
    CZelGameModule* m = screen->AsModule();

    m->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    EXPECT_FALSE(screen->IsSummaryShown());
    EXPECT_FALSE(screen->GetPuzzleObjectsWnd()->GetVisible());
    EXPECT_EQ(1, screen->GetHighlightToggle());
    EXPECT_EQ(nullptr, player.GetActiveMenu());

    m->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(0, screen->GetHighlightToggle());
    EXPECT_EQ(nullptr, player.GetActiveMenu());

    m->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    ASSERT_NE(nullptr, player.GetActiveMenu());

    // Under the menu Escape belongs to the menu: it closes it.
    m->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    EXPECT_EQ(nullptr, player.GetActiveMenu());
}

TEST_F(MainPlayTest, TheWheelStepsTheZoomOnlyWhileTheCameraIsIdle)
{
    Level level = MakeLevel("A");
    Play(level);
    struct Case
    {
        int delta;
        ECameraMode mode;
        long expected; // 0: nothing posted
    };
    const Case cases[] = {
        {1, CAMERA_MODE_NONE, 15},  {3, CAMERA_MODE_NONE, 15},    {0, CAMERA_MODE_NONE, 16},
        {-1, CAMERA_MODE_NONE, 16}, {1, CAMERA_MODE_ATTITUDE, 0}, {-1, CAMERA_MODE_PAN, 0},
    };
    for (const Case& c : cases)
    {
        screen->commands.clear();
        screen->GetCamera()->SetMode(c.mode);
        screen->AsModule()->OnMouseWheel(c.delta, 10, 10);
        Frame(0);
        std::vector<long> expected;
        if (c.expected != 0)
            expected.push_back(c.expected);
        EXPECT_EQ(expected, screen->commands) << c.delta << " " << c.mode;
    }
    screen->GetCamera()->SetMode(CAMERA_MODE_NONE);
}

TEST_F(MainPlayTest, TheCursorPicksTheDominoAndNeverThroughAWindow)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(0);
    screen->ShowSummary(1); // the puzzle objects window covers the centre
    MoveToCentre();
    EXPECT_EQ(nullptr, screen->GetHoveredObject());
    EXPECT_FALSE(screen->IsHoverPointValid());

    screen->ShowSummary(0);
    MoveToCentre();
    VTriple point{};
    EXPECT_EQ(static_cast<CTxWorldObject*>(level.domino), screen->GetHoveredObject(&point));
    ASSERT_TRUE(screen->IsHoverPointValid());
    EXPECT_LE(std::fabs(point.z), 0.5f + 1e-4f) << "a point on the domino's face toward the eye";
    EXPECT_LE(std::fabs(point.x), 0.01f);
    EXPECT_EQ(1, screen->IsPointerBusy());

    // The read-out names the point and the object.
    char expected[128];
    std::snprintf(expected, sizeof(expected), "X: %.02f Y: %.02f Z: %.02f - %s", double(point.x), double(point.y),
                  double(point.z), level.domino->GetName());
    context->Forget();
    screen->gfxBeginRender();
    screen->RenderPosition();
    screen->gfxEndRender();
    bool found = false;
    for (const std::string& t : context->texts)
        found = found || t == expected;
    EXPECT_TRUE(found) << expected;

    // Off the level: nothing hovered, nothing read out.
    MoveTo(5, 5);
    EXPECT_EQ(nullptr, screen->GetHoveredObject());
    context->Forget();
    screen->gfxBeginRender();
    screen->RenderPosition();
    screen->gfxEndRender();
    EXPECT_TRUE(context->texts.empty());
}

TEST_F(MainPlayTest, TheObjectToolTipWaitsOneSecondOffThenTheSpeedScaledPauseOn)
{
    for (float speed : {1.0f, 2.0f})
    {
        SCOPED_TRACE(speed);
        Level level = MakeLevel("A");
        Play(level);
        level.set->SetSpeedMultiplier(speed);
        Frame(0);
        CTxoToolTipWnd* tip = screen->GetToolTipWnd();
        // The pointer rests off any object, then comes onto the domino at once.
        MoveTo(5, 5);
        MoveToCentre();
        ASSERT_EQ(static_cast<CTxWorldObject*>(level.domino), screen->GetHoveredObject());
        const auto pause = std::int64_t(std::llround(1500.0 * speed));
        Frame(999);
        EXPECT_FALSE(screen->IsHoverPending());
        Frame(1);
        EXPECT_TRUE(screen->IsHoverPending()) << "a second off an object arms the pause";
        Frame(pause - 1);
        EXPECT_FALSE(tip->GetVisible());
        Frame(1);
        EXPECT_TRUE(tip->GetVisible());
        EXPECT_EQ(static_cast<CTxWorldObject*>(level.domino), tip->GetWorldObject());
        EXPECT_FALSE(screen->IsHoverPending());
        player.RetireActiveModule(CZelString("Loader"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        player.PercolateGameModules();
    }
}

// The object tool tip stays where it was shown until the pointer moves: a move onto the place it
// covers still picks the domino there, and the press after it pushes the domino.
TEST_F(MainPlayTest, TheObjectToolTipNeverTakesThePointer)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(0);
    CTxoToolTipWnd* tip = screen->GetToolTipWnd();
    tip->SetRect(-0.5f, -0.5f, 0.5f, 0.5f);
    tip->SetVisible(1);
    MoveToCentre();
    EXPECT_EQ(nullptr, screen->AsModule()->GetWindowUnderCursor());
    ASSERT_EQ(static_cast<CTxWorldObject*>(level.domino), screen->GetHoveredObject());
    screen->commands.clear();
    screen->AsModule()->OnMouseBtnDown(ZEL_MOUSE_LEFT, player.cursorX, player.cursorY);
    screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_LEFT, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_EQ(std::vector<long>{TX_GAMECMD_DOMINO_CLICK}, screen->commands) << "the press pushes the domino";

    // A window of the heads-up display over the centre still takes the pointer.
    screen->ShowSummary(1);
    MoveTo(5, 5);
    MoveToCentre();
    EXPECT_NE(nullptr, screen->AsModule()->GetWindowUnderCursor());
    EXPECT_EQ(nullptr, screen->GetHoveredObject());
}

TEST_F(MainPlayTest, AStartupScreenOfTheNameIsThePlayScreenTheCoreFinds)
{
    // Registered by name, the core's play screen is this screen.
    EXPECT_EQ(static_cast<CTxgMainPlay*>(screen), FindMainPlay());
    EXPECT_EQ(static_cast<void*>(screen->GetHud()), screen->GetUI());
}

namespace
{

// An object of the level that counts the presses it is sent.
class PressCounter : public CTxWorldObject
{
public:
    void OnCmdBtnDown(int, int command, const VDouble&, const VTriple*) override { presses.push_back(command); }
    std::vector<int> presses;
};

} // namespace

TEST_F(MainPlayTest, APrimaryPressReachesTheObjectByItsKindAndState)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(0);
    MoveTo(kWidth / 2, kHeight / 2);
    struct Case
    {
        const char* what;
        std::uint32_t hint;
        int viewOnly;
        int summaryShown;
        int blocked;
        int presses;
        int touched;
    };
    const Case cases[] = {
        {"parrot", 0x400000, 0, 0, 0, 2, 1},           // the parrot's own press, then the object's
        {"view-only parrot", 0x400000, 1, 0, 0, 1, 0}, // parrots hear presses even when view-only
        {"object", TX_HINT_WORLD_OBJECT, 0, 0, 0, 1, 1},
        {"view-only object", TX_HINT_WORLD_OBJECT, 1, 0, 0, 0, 0},
        {"under the summary", TX_HINT_WORLD_OBJECT, 0, 1, 0, 0, 0}, // the press only hides the summary
        {"while auto-saving", TX_HINT_WORLD_OBJECT, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* object = new PressCounter();
        object->SetHint(c.hint);
        object->SetViewOnly(c.viewOnly);
        screen->ShowSummary(c.summaryShown);
        screen->SetInputBlocked(c.blocked);
        const int touchedBefore = screen->IsObjectTouched();
        screen->OnPrimaryBtnDown(object, VTriple{0, 0, 0});
        EXPECT_EQ(std::size_t(c.presses), object->presses.size());
        for (int command : object->presses)
            EXPECT_EQ(0, command) << "the primary button is command 0";
        EXPECT_EQ(c.touched, screen->IsObjectTouched() - touchedBefore);
        if (c.summaryShown != 0)
        {
            EXPECT_FALSE(screen->IsSummaryShown());
        }
        screen->SetInputBlocked(0);
        object->Release();
        // Touching is noted until the next topple check; start each case clean.
        player.RetireActiveModule(CZelString("Loader"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        player.PercolateGameModules();
        Play(level);
        Frame(0);
    }
    // A press on nothing reaches no object and leaves nothing touched.
    screen->OnPrimaryBtnDown(nullptr, VTriple{0, 0, 0});
    EXPECT_EQ(0, screen->IsObjectTouched());
}

TEST_F(MainPlayTest, ADefaultPressPutsTheObjectOrItsGroupInTheHandToMoveOrTurn)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(0);
    MoveToCentre();
    CTxoUserAction* hand = screen->GetUserActionObject();
    auto* ramp = new CTxWorldObject();
    ramp->SetName("Ramp");
    level.set->FileWorldObject(ramp, TX_HINT_WORLD_OBJECT);
    auto* gear = new CTxGear();
    gear->SetName("Gear");
    level.set->FileWorldObject(gear, TX_HINT_WORLD_OBJECT);
    // Movable: a player may touch them.
    ramp->SetViewOnly(0);
    gear->SetViewOnly(0);
    struct Case
    {
        const char* what;
        CTxWorldObject* object;
        int secondary;
        long action; // the hand's action after the press, 0 for none
    };
    const Case cases[] = {
        {"primary on an object: pick up and move", ramp, 0, TXO_CMD_MOVE_OBJECTS},
        {"secondary on an object: turn", ramp, 1, TXO_CMD_TURN_OBJECTS},
        {"primary on a gear: move", gear, 0, TXO_CMD_MOVE_OBJECTS},
        {"secondary on a gear: gears do not turn", gear, 1, 0},
        {"a domino is pushed, not picked up", level.domino, 0, 0},
    };
    const VTriple hit{0, 0, 0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.secondary != 0)
            screen->OnSecondaryBtnDown(c.object, hit);
        else
            screen->OnPrimaryBtnDown(c.object, hit);
        EXPECT_EQ(c.action, hand->GetAction());
        if (c.action != 0)
        {
            ASSERT_EQ(1u, hand->GetGroup()->GetSize());
            EXPECT_EQ(static_cast<CTxObject*>(c.object), hand->GetGroup()->GetElement(ZELDWORD(0)));
            EXPECT_EQ(nullptr, c.object->GetGroup()) << "the press's own group is gone";
        }
        screen->OnSecondaryBtnUp(c.object, hit);
        hand->BeginAction(0, nullptr, 1);
    }

    // A grouped object's press is its group's: the whole group goes into the hand.
    auto* block = new CTxWorldObject();
    block->SetName("Block");
    level.set->FileWorldObject(block, TX_HINT_WORLD_OBJECT);
    auto* group = new CTxWorldObjectGroup(0, nullptr);
    group->AddWorldObject(ramp, 0);
    group->AddWorldObject(block, 0);
    ramp->SetGroup(group, 0);
    block->SetGroup(group, 0);
    ramp->DoCmdBtnDown(0, 0, VDouble{0, 0}, &hit);
    EXPECT_EQ(0, hand->GetAction()) << "a grouped object leaves its press to the group";
    group->DoCmdBtnDown(0, 0, VDouble{0, 0}, &hit, ramp);
    EXPECT_EQ(TXO_CMD_MOVE_OBJECTS, hand->GetAction());
    EXPECT_EQ(2u, hand->GetGroup()->GetSize());
    hand->BeginAction(0, nullptr, 1);
    group->DoCmdBtnDown(0, 1, VDouble{0, 0}, &hit, level.domino);
    EXPECT_EQ(0, hand->GetAction()) << "a domino member is pushed";
    ramp->SetGroup(nullptr, 0);
    block->SetGroup(nullptr, 0);
    group->Release();
    for (CTxWorldObject* object : {static_cast<CTxWorldObject*>(ramp), static_cast<CTxWorldObject*>(gear), block})
        object->Release();
}

// A turn begun by the secondary button follows the pointer after the button is let go and is kept
// by a click, as the controls' help says ("Click: keep the turn").
TEST_F(MainPlayTest, ATurnOutlivesItsButtonsReleaseAndAClickKeepsIt)
{
    Level level = MakeLevel("A");
    int degrees = 0;
    CTxWorldObject* ramp = TurnARampAndLetGo(level, degrees);
    CTxoUserAction* hand = screen->GetUserActionObject();
    EXPECT_NE(0, degrees);
    EXPECT_EQ(TXO_CMD_TURN_OBJECTS, hand->GetAction()) << "the release keeps the turn in hand";
    EXPECT_EQ(degrees, hand->GetSnappedDegrees());
    screen->commands.clear();
    screen->AsModule()->OnMouseBtnDown(ZEL_MOUSE_LEFT, player.cursorX, player.cursorY);
    Frame(16);
    screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_LEFT, player.cursorX, player.cursorY);
    Frame(16);
    EXPECT_EQ(0, hand->GetAction()) << "the click ends the turn";
    EXPECT_NE(screen->commands.end(),
              std::find(screen->commands.begin(), screen->commands.end(), long(TXO_CMD_TURN_OBJECTS)))
        << "the click keeps the turn";
    ramp->Release();
}

// A click waits in the command queue for its frame, and on a slow frame the player's pointer has
// moved on by then: the turn kept is the one shown where the click was made.
TEST_F(MainPlayTest, AClickKeepsTheTurnShownWhereItWasMadeThoughThePointerMovedOnBeforeItsFrame)
{
    Level level = MakeLevel("A");
    int shown = 0;
    CTxWorldObject* ramp = TurnARampAndLetGo(level, shown);
    CTxoUserAction* hand = screen->GetUserActionObject();
    ASSERT_NE(0, shown);

    screen->AsModule()->OnMouseBtnDown(ZEL_MOUSE_LEFT, player.cursorX, player.cursorY);
    screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_LEFT, player.cursorX, player.cursorY);
    // Back over where the turn began (no turn there) before the frame.
    MoveToCentre();
    Frame(16);
    EXPECT_EQ(0, hand->GetAction()) << "the click ends the turn";
    ASSERT_EQ(1u, screen->turns.size()) << "the click keeps the turn";
    const float radians = float(shown) * 3.1415927f / 180.0f;
    EXPECT_NEAR(std::cos(radians), screen->turns[0].first, 1e-4f);
    EXPECT_NEAR(std::abs(std::sin(radians)), std::abs(screen->turns[0].second), 1e-4f);
    ramp->Release();
}

TEST_F(MainPlayTest, TheMappedButtonsReachTheHoveredObjectThroughTheirCommands)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(0);
    MoveToCentre();
    ASSERT_EQ(static_cast<CTxWorldObject*>(level.domino), screen->GetHoveredObject());
    // The secondary button over an object is the object's, not the camera's.
    screen->AsModule()->OnMouseBtnDown(ZEL_MOUSE_RIGHT, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_TRUE(screen->IsSecondaryHeld());
    EXPECT_EQ(CAMERA_MODE_NONE, screen->GetCamera()->GetMode());
    screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_RIGHT, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_FALSE(screen->IsSecondaryHeld());

    // Over nothing it turns the camera until released.
    MoveTo(5, 5);
    ASSERT_EQ(nullptr, screen->GetHoveredObject());
    screen->AsModule()->OnMouseBtnDown(ZEL_MOUSE_RIGHT, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_EQ(CAMERA_MODE_ATTITUDE, screen->GetCamera()->GetMode());
    screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_RIGHT, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_EQ(CAMERA_MODE_NONE, screen->GetCamera()->GetMode());

    // The middle button pans while held; the wheel is inert meanwhile.
    screen->AsModule()->OnMouseBtnDown(ZEL_MOUSE_MIDDLE, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_TRUE(screen->IsMiddleHeld());
    EXPECT_EQ(CAMERA_MODE_PAN, screen->GetCamera()->GetMode());
    screen->commands.clear();
    screen->AsModule()->OnMouseWheel(1, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_TRUE(screen->commands.empty());
    screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_MIDDLE, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_FALSE(screen->IsMiddleHeld());
    EXPECT_EQ(CAMERA_MODE_NONE, screen->GetCamera()->GetMode());
}

// A press waits in the command queue for the next frame's step, and meanwhile the camera may move
// under a pointer at rest: the press meets what is under the pointer then, not what the pointer's
// last move found.
TEST_F(MainPlayTest, APressMeetsWhatIsUnderThePointerWhenItsFrameTakesIt)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(0);
    MoveToCentre();
    ASSERT_EQ(static_cast<CTxWorldObject*>(level.domino), screen->GetHoveredObject());
    auto* camera = screen->GetCamera();
    const VTriple centre = camera->GetCenter();
    camera->SetCenter(VTriple{centre.x + 5.0f, centre.y, centre.z}, 1);
    screen->AsModule()->OnMouseBtnDown(ZEL_MOUSE_RIGHT, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_EQ(nullptr, screen->GetHoveredObject());
    EXPECT_EQ(CAMERA_MODE_ATTITUDE, camera->GetMode()) << "the domino left the pointer: the press turns the camera";
    screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_RIGHT, player.cursorX, player.cursorY);
    Frame(0);

    camera->SetCenter(centre, 1);
    screen->AsModule()->OnMouseBtnDown(ZEL_MOUSE_RIGHT, player.cursorX, player.cursorY);
    Frame(0);
    EXPECT_EQ(static_cast<CTxWorldObject*>(level.domino), screen->GetHoveredObject());
    EXPECT_EQ(CAMERA_MODE_NONE, camera->GetMode()) << "the domino came back under the pointer: the press is its";
    screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_RIGHT, player.cursorX, player.cursorY);
    Frame(0);
}

TEST_F(MainPlayTest, RestartingFromTheLoaderKeepsTheLevelUntilTheNextActivation)
{
    Level level = MakeLevel("A");
    Play(level);
    const int references = level.set->GetRefCount();
    screen->RestartFromLoader(CZelString("Data\\l1d.set"));
    player.PercolateGameModules();
    EXPECT_STREQ("Loader", ActiveName());
    EXPECT_EQ(level.set, screen->GetKeptDominoSet());
    EXPECT_FALSE(level.set->IsSimulationRunning());
    auto* loader = static_cast<ProbeScreen*>(player.GetActiveModule());
    EXPECT_EQ(nullptr, loader->GetDominoSet()) << "the loader receives no level";
    ASSERT_TRUE(loader->hadText);
    EXPECT_STREQ("Data\\l1d.set", static_cast<const char*>(loader->activateText.GetPointer()));
    EXPECT_EQ(references, level.set->GetRefCount());

    // The loader's fresh level arrives: the kept one is let go.
    Level fresh = MakeLevel("A");
    Play(fresh);
    EXPECT_EQ(nullptr, screen->GetKeptDominoSet());
    EXPECT_EQ(references - 1, level.set->GetRefCount());
    EXPECT_FALSE(screen->IsReloading());
}

TEST_F(MainPlayTest, EscapeWithSomethingInHandOnlyPutsItDown)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(0);
    auto* plank = new CTxWorldObject();
    plank->SetName("Plank");
    level.set->FileWorldObject(plank, TX_HINT_WORLD_OBJECT);
    CTxWorldObjectGroup group;
    group.AddWorldObject(plank, 0);
    screen->SetHighlightToggle(1);
    screen->GetUserActionObject()->BeginAction(TXO_CMD_MOVE_OBJECTS, &group, 1);
    ASSERT_TRUE(screen->GetUserActionObject()->IsActive());

    screen->AsModule()->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    EXPECT_FALSE(screen->GetUserActionObject()->IsActive());
    EXPECT_EQ(1, screen->GetHighlightToggle()) << "one Escape, one thing undone";
    EXPECT_EQ(nullptr, player.GetActiveMenu());
    group.RemoveWorldObject(plank, 0);
    plank->Release();
}

TEST_F(MainPlayTest, ARectangleIsOffScreenOnlyWhenWhollyOutside)
{
    Level level = MakeLevel("A");
    Play(level);
    const float w = float(kWidth), h = float(kHeight);
    struct Case
    {
        float left, bottom, right, top;
        int onScreen;
    };
    const Case cases[] = {
        {10, 10, 20, 20, 1},          {-50, 10, -1, 20, 0},
        {-50, 10, 0, 20, 1},          {w + 1, 10, w + 50, 20, 0},
        {w, 10, w + 50, 20, 1},       {10, -50, 20, -0.5f, 0},
        {10, h + 0.5f, 20, h + 9, 0}, {-100, -100, w + 100, h + 100, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.onScreen, screen->IsRectOnScreen(c.left, c.bottom, c.right, c.top))
            << c.left << " " << c.bottom << " " << c.right << " " << c.top;
}

TEST_F(MainPlayTest, TheCursorShowsWhatAPressWouldDo)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(0);
    struct Case
    {
        bool onDomino;
        bool held;
        int type;
    };
    // A domino is clickable but never "Pick Up": plain cursor, the pressed one while held;
    // off any object a held button shows the grab.
    const Case cases[] = {{true, false, 0}, {true, true, 3}, {false, true, 1}, {false, false, 0}};
    for (const Case& c : cases)
    {
        if (c.onDomino)
            MoveToCentre();
        else
            MoveTo(5, 5);
        if (c.held)
            screen->AsModule()->OnMouseBtnDown(ZEL_MOUSE_LEFT, player.cursorX, player.cursorY);
        Frame(0);
        EXPECT_EQ(c.type, screen->GetCursorType()) << c.onDomino << c.held;
        float ox = 0, oy = 0;
        screen->GetCursorOffset(ox, oy);
        EXPECT_EQ(c.type >= 2 ? -0.03f : 0.0f, ox);
        if (c.held)
            screen->AsModule()->OnMouseBtnUp(ZEL_MOUSE_LEFT, player.cursorX, player.cursorY);
        Frame(0);
    }
}

// The control help along the bottom edge says what the pointer does now: looking around, over a
// domino, an object in hand moved or turned; the drawn frame carries the situation's text.
TEST_F(MainPlayTest, TheControlHelpSaysWhatThePointerDoesNow)
{
    Level level = MakeLevel("A");
    Play(level);
    Frame(0);
    auto* ramp = new CTxWorldObject();
    ramp->SetName("Ramp");
    level.set->FileWorldObject(ramp, TX_HINT_WORLD_OBJECT);
    ramp->SetViewOnly(0);
    CTxoUserAction* hand = screen->GetUserActionObject();
    const VTriple hit{0, 0, 0};
    struct Case
    {
        const char* what;
        std::function<void()> act;
        ETxoControlsSituation situation;
    };
    const Case cases[] = {
        {"off every object", [&] { MoveTo(5, 5); }, ETxoControlsSituation::Looking},
        {"on the domino", [&] { MoveToCentre(); }, ETxoControlsSituation::OverDomino},
        {"an object picked up", [&] { screen->OnPrimaryBtnDown(ramp, hit); }, ETxoControlsSituation::Moving},
        {"an object being turned",
         [&]
         {
             hand->BeginAction(0, nullptr, 1);
             screen->OnSecondaryBtnDown(ramp, hit);
         },
         ETxoControlsSituation::Turning},
        {"the turn kept with a click", [&] { screen->OnPrimaryBtnDown(nullptr, hit); },
         ETxoControlsSituation::OverDomino},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.act();
        Frame(0);
        EXPECT_EQ(c.situation, screen->GetControlsSituation());
        context->Forget();
        Draw();
        const std::string expected = TxoControlsHelpText(c.situation);
        EXPECT_NE(std::find(context->texts.begin(), context->texts.end(), expected), context->texts.end())
            << "the frame shows: " << expected;
    }
    hand->BeginAction(0, nullptr, 1);
    ramp->Release();
}

// Every 7000 ms while sparkles are shown the display names a random interactive object (here the
// only one, the domino) and its centre; the screen draws one star from the naming and a second
// from a third of a second on, both gone after a second; none while highlighting or hidden.
TEST_F(MainPlayTest, TheSparkleMarksAnInteractiveObjectEverySevenSeconds)
{
    Level level = MakeLevel("A");
    ASSERT_NE(nullptr, screen->GetSparkleMaterial()) << "the sparkle picture is among the resources";
    Play(level);
    ASSERT_EQ(1u, level.set->GetNonViewOnlyArraySize());
    ASSERT_EQ(level.domino, level.set->GetNonViewOnlyArrayElement(0));
    CTxoUI* hud = screen->GetHud();
    auto stars = [this]
    {
        context->Forget();
        Draw();
        int n = 0;
        for (const CZelVTestContext::Draw& draw : context->GetDraws())
            n += draw.material == screen->GetSparkleMaterial() ? 1 : 0;
        return n;
    };

    Frame(16);
    Frame(6900);
    EXPECT_EQ(nullptr, hud->GetSparkleObject()) << "not before 7000 ms";
    EXPECT_EQ(0, stars());
    Frame(100);
    ASSERT_EQ(level.domino, hud->GetSparkleObject());
    EXPECT_EQ(screen->elapsed, hud->GetSparkleStartTime());
    const VTriple centre = level.domino->GetCenter();
    EXPECT_FLOAT_EQ(centre.x, hud->GetSparklePoint().x);
    EXPECT_FLOAT_EQ(centre.y, hud->GetSparklePoint().y);
    EXPECT_FLOAT_EQ(centre.z, hud->GetSparklePoint().z);

    // Milliseconds after the naming and the stars drawn then.
    const std::pair<std::uint64_t, int> timeline[] = {{100, 1}, {500, 2}, {900, 1}, {1100, 0}, {6000, 0}};
    const std::uint64_t start = hud->GetSparkleStartTime();
    for (const auto& [after, expected] : timeline)
    {
        screen->elapsed = start + after;
        EXPECT_EQ(expected, stars()) << after << " ms";
    }
    screen->elapsed = start + 500;
    screen->SetHighlightToggle(1);
    EXPECT_EQ(0, stars()) << "highlighting";
    screen->SetHighlightToggle(0);

    hud->SetSparklesVisible(0);
    Frame(0);
    EXPECT_EQ(nullptr, hud->GetSparkleObject());
    EXPECT_EQ(0, stars()) << "hidden";
}
