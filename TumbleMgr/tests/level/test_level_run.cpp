// The level's run over a real scripting engine: the begin and end of a run, the order of one
// step, strict timers and the lose timer, the win and lose rules with the script's veto, the end
// of the game on the play screen, rollback, what a recall takes away, and the level's music.
#include <cmath>
#include <limits>

#include "TxCords.h"
#include "TxDominoSet.h"
#include "TxUnlockItem.h"
#include "level/level_run_fixture.h"
#include "zelASource.h"

namespace
{

// Gives the log from the first matching entry to its end. A missing entry gives an empty list, so
// a comparison with the expected steps fails instead of passing by accident.
std::vector<std::string> From(const std::vector<std::string>& log, const std::string& first)
{
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i] == first)
            return std::vector<std::string>(log.begin() + static_cast<long>(i), log.end());
    return {};
}

} // namespace

TEST_F(LevelRunTest, BeginRunsItsStepsInOrderAndEndKeepsTheFallCounts)
{
    LevelScript("function OnSimulationBegin(level) level:Log('level begin') end");
    auto* group = new CTxWorldObjectGroup(7, "Stack");
    // The group goes straight into the list and is not told its level; the begin of the run has to
    // do that, as checked below.
    level->GetGroupList()->Add(group);
    AddObject("Box");
    auto* item = new CTxUnlockItem();
    // Three is the quantity the begin of the run has to remember. The run lowers it to 1, and the
    // recall must bring the 3 back.
    item->SetQuantity(3);
    level->AddUnlockItem(item);
    item->Release();

    Begin();
    EXPECT_EQ(group->GetWorld(), level);
    // The script hears of the begin before the laser and circuit paths are worked out, so what it
    // changes there is still taken into account.
    EXPECT_EQ(From(log, "level begin"), (std::vector<std::string>{"level begin", "lasers", "circuits"}));
    level->GetUnlockItem(0)->SetQuantity(1);

    // A fall and a rest, then a timer and a lose time are pending when the run ends.
    CTxDomino* domino = AddDomino();
    // This second domino stays standing, so the first one's fall and rest do not complete the
    // level.
    AddDomino();
    physics->elapsed = 1.5f;
    domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    physics->elapsed = 2.0f;
    // The rest at 2.0 does not touch the fall times; both stay at 1.5, when the only fall began.
    domino->SetToppleState(CTxWorldObject::TOPPLE_AT_REST, nullptr);
    level->AddTimer(4, 10.0f);
    End();
    EXPECT_EQ(level->GetTimerCount(), 0u);
    EXPECT_EQ(level->GetLoseTime(), 0.0f);
    EXPECT_EQ(level->GetDominoInMotionCount(), 0);
    EXPECT_EQ(level->GetObjectsInMotion().GetSize(), 0u);
    // Timers, lose time and the lists of moving objects are gone once the run has ended, but the
    // count at rest and the fall times stay readable until the next begin.
    EXPECT_EQ(level->GetDominoAtRestCount(), 1u);
    EXPECT_EQ(level->GetFirstDominoFallTime(), 1.5f);
    EXPECT_EQ(level->GetMostRecentDominoFallTime(), 1.5f);

    level->RecallPreSimulationState();
    EXPECT_EQ(level->GetUnlockItem(0)->GetQuantity(), 3u) << "item quantities come back";

    // The next begin clears them.
    Begin();
    EXPECT_EQ(level->GetDominoAtRestCount(), 0u);
    EXPECT_EQ(level->GetFirstDominoFallTime(), 0.0f);
    End();
}

TEST_F(LevelRunTest, OneStepRunsInItsOrderWithScaledAndRealTimes)
{
    // The two kinds of entry print times differently: Lua's concatenation gives 0.5 where the C++
    // side writes 0.500000.
    LevelScript("function OnAction(level, dt) level:Log('level action ' .. dt) end\n"
                "function OnTimer(level, id, late) level:Log('timer ' .. id) end");
    AddObject("Box");
    auto* parrot = new LoggingObject("Parrot", log, 0x400000u);
    level->parrots.Add(parrot);
    // With a multiplier of 2, a real step of 0.25 becomes 0.5 for physics, the script and the box.
    // The parrot works in real time and still gets 0.25.
    level->SetSpeedMultiplier(2.0f);
    Begin();
    level->SetExecuteActionLoopFlag(1);
    level->SetRecalculateLaserPathFlag();
    level->SetRecalculateCircuitPathFlag();
    // The laser flag is set a second time on purpose: two requests must still give one
    // recalculation.
    level->SetRecalculateLaserPathFlag();
    level->AddTimer(3, 0.0f);
    // Drops the entries of the begin, which has its own laser and circuit pass.
    log.clear();

    level->Action(0.25f);
    // Physics moves first, then the level's script, the objects and the parrots. The path
    // recalculations follow once everything has moved, and timers come last, so their handlers see
    // the finished step.
    const std::vector<std::string> expected = {"advance 0.500000", "level action 0.5", "Box 0.500000",
                                               "Parrot 0.250000",  "lasers",           "circuits",
                                               "pulleys",          "timer 3"};
    EXPECT_EQ(log, expected);

    // The recalculations were collected into one; the next step has none pending.
    log.clear();
    level->Action(0.25f);
    EXPECT_EQ(Count(log, "lasers"), 0);

    // Speed 0: physics and the scaled objects stand still, the parrot goes on.
    level->SetSpeedMultiplier(0.0f);
    log.clear();
    level->Action(0.25f);
    // Physics is still called, with 0.25 x 0 = 0, so a stopped level goes through the same step as
    // a moving one.
    EXPECT_EQ(log[0], "advance 0.000000");
    EXPECT_EQ(Count(log, "Box 0.000000"), 1);
    EXPECT_EQ(Count(log, "Parrot 0.250000"), 1);
    End();
}

TEST_F(LevelRunTest, TimersFireStrictlyBeforeNowInOrderWithTheirLateness)
{
    LevelScript("fired = ''\n"
                "function OnTimer(level, id, late) fired = fired .. id .. ':' .. late .. ' ' end");
    Begin();
    // Due at 0.25 and 0.125, and one due exactly when the first step ends.
    level->AddTimer(1, 0.25f);
    // Timer 2 is due before timer 1 but was added after it. The expected text starts with 1, so
    // timers due in the same step fire in the order they were added.
    level->AddTimer(2, 0.125f);
    level->AddTimer(3, 0.5f);
    level->AddTimer(4, 0.75f);
    level->Action(0.5f);
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    lua_getglobal(L, "fired");
    // After the step the time is 0.5. Timer 1 is 0.5 - 0.25 = 0.25 late and timer 2 is 0.5 - 0.125
    // = 0.375 late; timer 3 is due at exactly 0.5 and has to wait. The values are exact binary
    // fractions, so their text is exact too.
    EXPECT_STREQ(lua_tostring(L, -1), "1:0.25 2:0.375 ");
    lua_pop(L, 1);
    EXPECT_EQ(level->GetTimerCount(), 2u);
    level->Action(0.5f);
    lua_getglobal(L, "fired");
    // At 1.0 timer 3 is 0.5 late and timer 4 is 0.25 late.
    EXPECT_STREQ(lua_tostring(L, -1), "1:0.25 2:0.375 3:0.5 4:0.25 ");
    lua_pop(L, 1);
    End();
}

TEST_F(LevelRunTest, ATimerWithoutAHandlerIsDroppedAndTheRunGoesOn)
{
    Begin();
    // No script is loaded, so no OnTimer exists. The timer is due at 0 and the step ends at 0.5;
    // it must leave the list although nobody handled it, or it would come due again in every step.
    level->AddTimer(1, 0.0f);
    level->Action(0.5f);
    EXPECT_EQ(level->GetTimerCount(), 0u);
    End();
}

TEST_F(LevelRunTest, WinWhenEveryVisibleDominoHasFallenOnlyOnceOnThePlayScreen)
{
    RecordingMainPlay* play = PlayScreen(true);
    std::vector<CTxDomino*> dominoes;
    for (int i = 0; i < 20; ++i)
        dominoes.push_back(AddDomino());
    AddDomino(0); // an invisible one never counts
    Begin();
    for (CTxDomino* domino : dominoes)
    {
        // Each fall begins 0.125 after the one before, so the first is at 0.125 and the twentieth
        // at 20 x 0.125 = 2.5.
        physics->elapsed += 0.125f;
        domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    }
    EXPECT_EQ(Count(play->calls, "OnGameEnded:1"), 1) << "won as the last one starts to fall";
    EXPECT_EQ(Count(play->calls, "HideToolTip"), 1) << "the first fall hides the tool tip";
    EXPECT_EQ(level->GetFirstDominoFallTime(), 0.125f);
    EXPECT_EQ(level->GetMostRecentDominoFallTime(), 2.5f);
    const T_ZELArray<float>& times = level->GetObjectTimesInMotion();
    // All twenty are still toppling, so the list of times has one entry for each. The invisible
    // domino never moved and has none.
    ASSERT_EQ(times.GetSize(), 20u);
    // A domino that starts to topple enters the list with a follow time of 0.4.
    EXPECT_EQ(times[0], 0.4f);
    End();
}

TEST_F(LevelRunTest, WithoutVisibleDominoesTheFirstChangeWins)
{
    RecordingMainPlay* play = PlayScreen(true);
    CTxWorldObject* box = AddObject("Box");
    Begin();
    // The box is no domino, but its change runs the win check. With no visible domino left
    // standing the condition already holds, so the level is won.
    box->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    EXPECT_EQ(Count(play->calls, "OnGameEnded:1"), 1);
    End();
}

TEST_F(LevelRunTest, TheScriptsNumberVetoesTheWin)
{
    struct Case
    {
        const char* result;
        int wins;
    };
    // A veto needs a real number of size 1 or more: -1, 2 and infinity stop the win, while 0.9 and
    // -0.9 do not. Text that looks like a number, other types, not-a-number and a handler that
    // fails all let the win through.
    const Case cases[] = {
        {"0.9", 1}, {"-0.9", 1}, {"-1", 0},  {"2", 0},    {"'1'", 1},           {"nil", 1},
        {"{}", 1},  {"1/0", 0},  {"0/0", 1}, {"true", 1}, {"error('boom')", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        RecordingMainPlay* play = PlayScreen(true);
        // A fresh Lua state makes sure the handler of the previous row is gone.
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        LevelScript(std::string("function OnDominoesAtRest(level) return ") + c.result + " end");
        CTxWorldObject* box = AddObject("Box");
        Begin();
        box->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
        EXPECT_EQ(Count(play->calls, "OnGameEnded:1"), c.wins);
        End();
        // The level is shared by all rows, so the box goes before the next row adds its own.
        level->RemoveWorldObject(box, 1, 0);
    }
}

TEST_F(LevelRunTest, AllStoppedWithSomeStandingArmsTheLoseTimerOnce)
{
    RecordingMainPlay* play = PlayScreen(true);
    // With a period of 1, the lose time is the moment of the last stop plus 1.
    level->SetProperty("LoseGameTimer", CTxVariant(1.0f));
    CTxDomino* first = AddDomino();
    CTxDomino* second = AddDomino();
    AddDomino();
    AddDomino();
    Begin();
    first->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    second->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    // Two of the four dominoes never move, so the level can't be won. The second comes to rest
    // while the first is still toppling, which is too early to arm the timer.
    second->SetToppleState(CTxWorldObject::TOPPLE_AT_REST, nullptr);
    EXPECT_EQ(level->GetLoseTime(), 0.0f) << "one still moves";
    physics->elapsed = 2.0f;
    first->SetToppleState(CTxWorldObject::TOPPLE_AT_REST, nullptr);
    // The last moving domino stopped at 2.0, so the loss is due at 2.0 + 1.0 = 3.0.
    EXPECT_EQ(level->GetLoseTime(), 3.0f);

    // Any change disarms it; the rest check arms it again.
    second->SetToppleState(CTxWorldObject::TOPPLE_STANDING, nullptr);
    EXPECT_EQ(level->GetLoseTime(), 3.0f) << "re-armed by the same change's rest check";
    first->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    // A moving domino can still knock over others, so the timer is off until everything has
    // stopped again.
    EXPECT_EQ(level->GetLoseTime(), 0.0f);
    physics->elapsed = 2.0f;
    first->SetToppleState(CTxWorldObject::TOPPLE_AT_REST, nullptr);
    EXPECT_EQ(level->GetLoseTime(), 3.0f);

    // Due at exactly 3: fires only once the elapsed time is past it, and once.
    level->SetSpeedMultiplier(1.0f);
    // This step brings the time to 3.0, equal to the lose time, and equal is not yet past it.
    level->Action(1.0f);
    EXPECT_EQ(Count(play->calls, "OnGameEnded:0"), 0);
    // At 3.125 the time is past 3.0 and the loss is reported. The step after it, at 3.25, must not
    // report it again, which works because the lose time went back to 0.
    level->Action(0.125f);
    level->Action(0.125f);
    EXPECT_EQ(Count(play->calls, "OnGameEnded:0"), 1);
    EXPECT_EQ(level->GetLoseTime(), 0.0f);
    End();
}

TEST_F(LevelRunTest, MissingLoseGameTimerMeansFiveSeconds)
{
    // Neither setting was given to this level, so both getters answer with their defaults.
    EXPECT_EQ(level->GetLoseGameTimerPeriod(), 5.0f);
    EXPECT_EQ(level->GetAllowAutoSaves(), 1);
}

TEST_F(LevelRunTest, OutsideThePlayScreensNothingEnds)
{
    RecordingMainPlay* play = PlayScreen(false); // registered, not active: the editor's play
    // One of two dominoes falls and comes to rest, which on an active play screen would arm the
    // lose timer.
    CTxDomino* domino = AddDomino();
    AddDomino();
    Begin();
    domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    domino->SetToppleState(CTxWorldObject::TOPPLE_AT_REST, nullptr);
    EXPECT_EQ(level->GetLoseTime(), 0.0f);
    // Even a direct request to end the game does not reach a play screen that is not active.
    level->EndGame(1);
    EXPECT_EQ(Count(play->calls, "OnGameEnded:1"), 0);
    End();
}

// The tools observer (the headless level checker's): the first end of each run, on any screen and
// before the screen's own checks, and console words no screen was there to take.
namespace
{

// The observer is a plain function, so what it hears goes into a global. Tests clear it before
// they register the observer.
std::vector<std::string> g_ToolsHeard;

void HearTools(const TxToolsEvent* event, void*)
{
    // An event carries either a result or words, depending on its kind, so the kind is checked
    // before either is read.
    g_ToolsHeard.push_back(event->kind == TX_TOOLS_GAME_ENDED ? "end " + std::to_string(event->result)
                                                              : std::string("words ") + event->words);
}

} // namespace

TEST_F(LevelRunTest, TheToolsObserverHearsTheFirstEndOfEachRunAndWordsNoScreenTook)
{
    g_ToolsHeard.clear();
    TumbleMgr_SetToolsObserver(&HearTools, nullptr);
    RecordingMainPlay* play = PlayScreen(true);
    CTxDomino* first = AddDomino();
    CTxDomino* second = AddDomino();
    Begin();
    // The level is won when the second domino starts to fall. Bringing both to rest afterwards
    // runs the win check again, which may reach the screen more than once but must reach the
    // observer only once.
    for (CTxDomino* domino : {first, second})
        domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    for (CTxDomino* domino : {first, second})
        domino->SetToppleState(CTxWorldObject::TOPPLE_AT_REST, nullptr);
    EXPECT_GE(Count(play->calls, "OnGameEnded:1"), 1);
    EXPECT_EQ(g_ToolsHeard, (std::vector<std::string>{"end 1"})) << "every later win check ends nothing new";
    End();
    Begin();
    // The second run ends with a loss to show that the begin of a run lets the observer hear an
    // end again.
    level->EndGame(0);
    EXPECT_EQ(g_ToolsHeard, (std::vector<std::string>{"end 1", "end 0"})) << "a new run ends again";
    End();
    // The observer is registered for the whole process, so it is taken out before other tests run.
    TumbleMgr_SetToolsObserver(nullptr, nullptr);
}

TEST_F(LevelRunTest, WithoutAScreenTheScriptsWordsAndEndReachOnlyTheToolsObserver)
{
    g_ToolsHeard.clear();
    TumbleMgr_SetToolsObserver(&HearTools, nullptr);
    // Everything happens inside the begin event, with no play screen registered. The words and the
    // first end reach the observer; the second EndGame belongs to the same run and is not heard.
    LevelScript("function OnSimulationBegin(level) level:ConsoleExecute('rollpreview') level:EndGame(1) "
                "level:EndGame(0) end");
    Begin();
    EXPECT_EQ(g_ToolsHeard, (std::vector<std::string>{"words rollpreview", "end 1"}));
    End();
    // With no observer the same run changes nothing the level shows.
    TumbleMgr_SetToolsObserver(nullptr, nullptr);
    g_ToolsHeard.clear();
    Begin();
    EXPECT_TRUE(g_ToolsHeard.empty());
    EXPECT_EQ(level->GetDominoAtRestCount(), 0u);
    End();
}

TEST_F(LevelRunTest, BackToStandingStaysInMotionAndFollowTimesAreKept)
{
    CTxDomino* domino = AddDomino();
    AddDomino();
    CTxWorldObject* box = AddObject("Box");
    Begin();
    domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    domino->SetToppleState(CTxWorldObject::TOPPLE_STANDING, nullptr);
    // Going from toppling back to standing does not take the domino off the list; it stays
    // followed as an object in motion.
    EXPECT_EQ(level->GetDominoInMotionCount(), 1);
    level->AddObjectInMotion(box, -99999.0f);
    // The box is already listed, so the second call neither adds it again nor replaces its time of
    // -99999. The same holds for the domino below, which keeps the 0.4 from its fall although 3 is
    // offered.
    level->AddObjectInMotion(box, 0.4f);
    level->AddObjectInMotion(domino, 3.0f);
    ASSERT_EQ(level->GetObjectsInMotion().GetSize(), 2u);
    EXPECT_EQ(level->GetObjectTimesInMotion()[0], 0.4f);
    EXPECT_EQ(level->GetObjectTimesInMotion()[1], -99999.0f);
    // Objects and times are two arrays matched by index. Removing the domino at index 0 has to
    // remove its time too, so the box's -99999 moves from index 1 to 0.
    level->RemoveObjectInMotion(domino);
    ASSERT_EQ(level->GetObjectsInMotion().GetSize(), 1u);
    EXPECT_EQ(level->GetObjectTimesInMotion()[0], -99999.0f);
    End();
}

TEST_F(LevelRunTest, AWinSetsOffTheFireworksWhenThereAreAny)
{
    RecordingSoundClipMgr sounds;
    SetSoundClipManager(&sounds);
    RecordingMainPlay* play = PlayScreen(true);
    // No run was begun here: EndGame reports to the active screen and looks for fireworks by
    // itself.
    level->EndGame(1);
    EXPECT_TRUE(sounds.calls.empty()) << "no firework, no sound";
    EXPECT_EQ(Count(play->calls, "OnGameEnded:1"), 1);

    CTxWorldObject* firework = AddObject("WinFirework2");
    level->EndGame(1);
    // The firework is started by turning on its action loop, and one sound is played at its place
    // with a gain of 0.8.
    EXPECT_EQ(firework->GetExecuteActionLoopFlag(), 1);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"at firework1"}));
    EXPECT_EQ(sounds.gains, (std::vector<float>{0.8f}));
    EXPECT_EQ(Count(play->calls, "OnGameEnded:1"), 2);
    level->EndGame(0);
    // A loss leaves the fireworks alone, so the number of sounds does not grow.
    EXPECT_EQ(sounds.calls.size(), 1u);
    EXPECT_EQ(Count(play->calls, "OnGameEnded:0"), 1);
    SetSoundClipManager(nullptr);
}

TEST_F(LevelRunTest, RollbackKeepsToTheRunAndAnswersTheSmallestTimeShown)
{
    LoggingObject* a = AddObject("A");
    LoggingObject* b = AddObject("B");
    LoggingObject* c = AddObject("C");
    // These are the times the objects claim to show after a rollback. The second object keeps the
    // fixture's default and, as the results below show, has no say in the smallest time.
    a->shows = 0.75f;
    c->shows = 0.5f;
    Begin();
    level->Action(1.0f);
    // The run has reached 1.0, so only times from 0 to 1.0 can be shown. Anything else, including
    // not-a-number and infinity, answers -1 before an object is touched.
    for (float refused :
         {-0.01f, 1.01f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        log.clear();
        EXPECT_EQ(level->RollbackTo(refused), -1.0f) << refused;
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(level->IsRollbackActive(), 0);
    }
    // The answer is the smaller of 0.75 and 0.5, while the tick count follows the requested 1.0
    // and not that answer.
    EXPECT_EQ(level->RollbackTo(1.0f), 0.5f);
    EXPECT_EQ(level->GetTickCount(), 1.0f);
    a->shows = b->shows = c->shows = -1.0f;
    // Negative times mean that an object shows none, so the requested time itself is the answer.
    EXPECT_EQ(level->RollbackTo(0.25f), 0.25f) << "no object shows a time";
    EXPECT_EQ(level->GetTickCount(), 0.25f);

    // The next step returns every object to the present before physics moves.
    log.clear();
    level->Action(0.5f);
    // Physics must not move objects that still stand in the past, so all undo entries have to come
    // before the advance.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"A undo", "B undo", "C undo", "advance 0.500000"}));
    EXPECT_EQ(level->IsRollbackActive(), 0);
    // The rollback was only a view: the run goes on from 1.0, not from the 0.25 last shown, and
    // 1.0 + 0.5 = 1.5.
    EXPECT_EQ(level->GetTickCount(), 1.5f);
    // Leaves a rollback active on purpose, so that the end of the run has to clear it.
    level->RollbackTo(1.0f);
    End();
    EXPECT_EQ(level->IsRollbackActive(), 0);
}

TEST_F(LevelRunTest, RecallRemovesWhatTheRunAddedAndReleasesItsGroupOnce)
{
    AddDomino();
    Begin();
    // As a script's copy would: a new group with two new members, listed by the level.
    auto* group = new CTxWorldObjectGroup(9, "Added");
    level->GetGroupList()->Add(group);
    // The extra reference keeps the group alive through the recall, so its count can be read at
    // the end. Were the group released once for each of its two members, this reference would be
    // gone too.
    group->AddRef();
    CTxDomino* first = AddDomino();
    CTxDomino* second = AddDomino();
    first->SetGroup(group, 1);
    second->SetGroup(group, 1);
    // Only the two dominoes added after the begin are noted; the one from before the run is not.
    EXPECT_EQ(level->GetObjectsAddedDuringSimulation().GetSize(), 2u);
    End();
    level->RecallPreSimulationState();
    // The domino placed before the run is the one that remains.
    EXPECT_EQ(level->GetAllDominoCount(), 1u);
    EXPECT_EQ(level->GetGroupList()->GetSize(), 0u);
    EXPECT_EQ(level->GetObjectsAddedDuringSimulation().GetSize(), 0u);
    // The test's own reference is the last one.
    EXPECT_EQ(group->Release(), 0u);
}

TEST_F(LevelRunTest, TheMusicIsTheScriptsTextOrTheDefaultPlaylist)
{
    RecordingSoundClipMgr sounds;
    SetSoundClipManager(&sounds);
    struct Case
    {
        const char* script;
        const char* music;
    };
    // Only a text that isn't empty counts as a choice of music. An empty text, a number, a failing
    // handler and a script without the handler all fall back to the default playlist.
    const Case cases[] = {
        {"function OnBeginMusic(level) return 'song' end", "music song"},
        {"function OnBeginMusic(level) return '' end", nullptr},
        {"function OnBeginMusic(level) return 5 end", nullptr},
        {"function OnBeginMusic(level) error('x') end", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        sounds.calls.clear();
        sounds.track.clear();
        // Without a new state, the last row, which defines nothing, would still find the handler
        // of an earlier row.
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        LevelScript(c.script);
        Begin();
        level->BeginMusic();
        if (c.music != nullptr)
        {
            EXPECT_EQ(sounds.calls, (std::vector<std::string>{c.music}));
            EXPECT_TRUE(sounds.track.empty());
        }
        else
        {
            // The size is asserted before the first entry is read, as an empty list would have
            // none.
            ASSERT_EQ(sounds.track.size(), 10u);
            EXPECT_EQ(sounds.track[0], "music01");
        }
        End();
    }
    SetSoundClipManager(nullptr);
}

TEST_F(LevelRunTest, ParrotFlightsReachTheScriptOnlyDuringARun)
{
    LevelScript("flights = 0\nfunction OnParrotFlightComplete(level, parrot) flights = flights + 1 end");
    auto* parrot = new LoggingObject("Parrot", log, 0x400000u);
    level->parrots.Add(parrot);
    Begin();
    // The first call falls within the run and the second after its end, so a count of 1 shows that
    // the script heard only the first.
    level->OnParrotFlightComplete(parrot);
    End();
    level->OnParrotFlightComplete(parrot);
    EXPECT_EQ(Global("flights"), 1.0);
    EXPECT_EQ(level->IsParrotModelLoadComplete(), 0);
    // Unlike the flights, a finished model load is noted outside a run as well. The level has a
    // single parrot, so this one load completes them all.
    level->OnParrotModelLoadComplete(parrot);
    EXPECT_EQ(level->IsParrotModelLoadComplete(), 1);
}

TEST_F(LevelRunTest, ALoopingEndEventIsStoppedAndTheRunGoesOn)
{
    RecordingMainPlay* play = PlayScreen(true);
    // Both handlers loop without end, so the test can finish only if the engine cuts each of them
    // off.
    LevelScript("function OnDominoesAtRest(level) while true do end end\n"
                "function OnToppleStateChanged(level, old, new, object, cause) while true do end end");
    CTxWorldObject* box = AddObject("Box");
    Begin();
    box->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    EXPECT_EQ(Count(play->calls, "OnGameEnded:1"), 1) << "a stopped veto is no veto";
    int errors = 0;
    // rfind with position 0 asks whether the line starts with the prefix. One error line is
    // expected for each of the two stopped handlers.
    for (const std::string& line : log)
        errors += line.rfind("TXLUA : ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(errors, 2);
    // A further step after both errors shows that the script engine and the run are still usable.
    level->Action(0.5f);
    End();
}

TEST_F(LevelRunTest, TheToppleEventGetsTheStatesTheObjectAndTheCause)
{
    LevelScript("seen = ''\n"
                "function OnToppleStateChanged(level, old, new, object, cause)\n"
                "  seen = seen .. old .. '>' .. new .. ' ' .. object:GetName() .. ' ' .. tostring(cause == nil)\n"
                "end");
    CTxDomino* domino = AddDomino();
    // A second domino stays standing, so the first one's fall does not also win the level.
    AddDomino();
    domino->SetName("D1");
    Begin();
    domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr); // no change, no event
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    lua_getglobal(L, "seen");
    // The states arrive as numbers, 0 for standing and 1 for toppling, and the missing cause
    // arrives as nil. A second event for the repeated state would have made the text longer.
    EXPECT_STREQ(lua_tostring(L, -1), "0>1 D1 true");
    lua_pop(L, 1);
    End();
}

TEST_F(LevelRunTest, TheLevelsRunBeginsAndEndsOnceAndSoundsTheFirstTapOfEachDomino)
{
    struct TapCounter : RecordingSoundClipMgr
    {
        // Only the number of calls matters here, so nothing is played and the arguments are
        // ignored.
        void PlayDominoFallSound(CZelASource*, CTxWorldObject*) override { ++taps; }
        int taps = 0;
    } sounds;
    SetSoundClipManager(&sounds);
    // This test makes a CDominoSet of its own and calls BeginSimulation and EndSimulation on it
    // directly, so that their return values can be checked.
    auto* played = new CDominoSet();
    played->SetProperty("DefaultSpeedMultiplier", CTxVariant(2.0f));
    auto* domino = new CTxDomino(played, played);
    played->AddWorldObject(domino, 0);
    domino->Release();
    // The domino is put into the standing state first, because only a change from standing to
    // toppling sounds a tap.
    domino->SetToppleState(CTxWorldObject::TOPPLE_STANDING, nullptr);
    auto* box = new LoggingObject("Box", log);
    played->AddWorldObject(box, 0);
    box->Release();

    EXPECT_EQ(played->EndSimulation(1), -1) << "no run to end";
    ASSERT_EQ(played->BeginSimulation(), 0);
    EXPECT_EQ(played->BeginSimulation(), -1) << "a run goes on";
    // The begin takes the speed from the level's DefaultSpeedMultiplier property.
    EXPECT_EQ(played->GetSpeedMultiplier(), 2.0f);
    domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr);
    domino->SetToppleState(CTxWorldObject::TOPPLE_AT_REST, nullptr);
    domino->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING, nullptr); // not from standing
    // The domino started to topple twice, but the second time from rest, so there is one tap.
    EXPECT_EQ(sounds.taps, 1);
    // The level holds the box's only reference by now. This second one belongs to the test, which
    // therefore has two to release at the end.
    box->AddRef();
    EXPECT_EQ(played->RemoveWorldObject(box, 0, 1), 0u);
    ASSERT_EQ(played->GetObjectsRemovedDuringSimulation().GetSize(), 1u);
    // An object taken out during a run is listed until the run ends, when the list is emptied.
    EXPECT_EQ(played->GetObjectsRemovedDuringSimulation()[0], box);

    // Forgets the sounds of the run, so that only what the end itself does is compared: the music
    // stops first, then everything else.
    sounds.calls.clear();
    EXPECT_EQ(played->EndSimulation(1), 0);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"stop music", "stop all"}));
    EXPECT_EQ(played->IsSimulationRunning(), 0);
    EXPECT_EQ(played->GetObjectsRemovedDuringSimulation().GetSize(), 0u);
    // The first end has closed the run, so another is refused just as it was before the begin.
    EXPECT_EQ(played->EndSimulation(1), -1);
    // Taken out without being destroyed: the level's reference came back with it.
    box->Release();
    box->Release();
    played->Release();
    SetSoundClipManager(nullptr);
}

namespace
{

// A source that keeps what the level sets on it.
class NotedSource : public CZelASource
{
public:
    NotedSource() : CZelASource(nullptr) {}
    void SetGain(float value) override { gain = value; }
    void SetPosition(const VTriple& value) override { position = value; }
    void PlaySoundClip(CZelASoundClip*, int) override {}
    void PlaySoundTrack(const T_ZELArray<CZelASoundClip*>&, int) override {}
    void Stop() override {}
    // The source claims to be playing at all times, so the level finds it in use at each update.
    int IsPlaying() override { return 1; }
    // The start value of -1 tells a gain that was never set apart from the 0 of a silenced source.
    float gain = -1.0f;
    VTriple position{};
};

class SourceMakingSounds : public RecordingSoundClipMgr
{
public:
    // Every call hands out the same member and counts itself, so the count shows whether the level
    // made a new source or reused the one it had. The source lives inside the manager and must not
    // be used after it.
    CZelASource* CreateSource() override
    {
        ++made;
        return &source;
    }
    NotedSource source;
    int made = 0;
};

} // namespace

TEST_F(LevelRunTest, MotionSoundsPlayOneSourcePerNameAtTheSpeedWeightedCentre)
{
    SourceMakingSounds sounds;
    SetSoundClipManager(&sounds);
    auto ball = [this](const char* name, float x, float speed)
    {
        LoggingObject* object = AddObject(name);
        object->SetMotionSound(CZelString("MarbleRoll"), 1);
        // The box around the object is centred on x, which is the position the sound works with.
        object->SetBounds(VTriple{x - 1, -1, -1}, VTriple{x + 1, 1, 1});
        // The velocity is set on the fake body directly, so the speed is known without a physics
        // step.
        static_cast<FakeBody*>(object->GetPhysicsBody())->velocity = VTriple{speed, 0, 0};
        return object;
    };
    LoggingObject* resting = ball("Resting", 0.0f, 0.0f);
    LoggingObject* rolling = ball("Rolling", 10.0f, 40.0f);
    ball("Untouched", -30.0f, 40.0f); // never struck: never counts
    Begin();
    physics->elapsed = 1.0f;
    // Both balls are struck at 1.0. The one at rest is included to show that a struck ball counts
    // even when it has no speed.
    resting->OnSimulationCollide(nullptr);
    rolling->OnSimulationCollide(nullptr);

    physics->elapsed = 1.05f;
    level->UpdateMotionSounds();
    // Two balls share one sound name, so one source serves both.
    EXPECT_EQ(sounds.made, 1);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"source MarbleRoll 1"}));
    // The struck balls are centred at 0 and 10 and the source lands at 5. The third ball at -30
    // would have moved it if it counted.
    EXPECT_FLOAT_EQ(sounds.source.position.x, 5.0f);
    EXPECT_FLOAT_EQ(sounds.source.gain, 0.8f * 0.2f);
    EXPECT_STREQ(sounds.source.GetName(), "MarbleRoll");

    // Struck 0.1 s ago or earlier: no longer counts, the source plays on silent.
    physics->elapsed = 1.1f;
    level->UpdateMotionSounds();
    // The source is kept and silenced, not replaced, when no ball counts any more.
    EXPECT_EQ(sounds.made, 1);
    EXPECT_EQ(sounds.source.gain, 0.0f);
    End();
    // The level lets go of its sources while the local sound manager that contains them still
    // exists.
    level->Unload();
    SetSoundClipManager(nullptr);
}

// Loads on pulley ropes: a moving interactive load counts once per control point it hangs on;
// an immobile one never; a load at rest leaves its sound silent. (The run's level only notes the
// update; the container's own is called.)
TEST_F(LevelRunTest, PulleySoundsFollowTheMovingLoadsOfTheRopes)
{
    SourceMakingSounds sounds;
    SetSoundClipManager(&sounds);
    auto load = [this](const char* name, const char* sound, ETXPhysicsBodyType type, int points)
    {
        LoggingObject* object = AddObject(name);
        object->SetPulleySound(CZelString(sound), 1);
        // The body type decides whether the load counts: the interactive bucket does and the
        // immobile anchor does not.
        object->SetPhysicsBodyType(type, 0);
        object->SetBounds(VTriple{0, -1, -1}, VTriple{2, 1, 1}); // centre x = 1
        for (int i = 0; i < points; ++i)
        {
            auto* point = new CTxCordCtrlPoint();
            // The names are made distinct by load and index, so the control points do not share
            // one.
            point->SetName((std::string(name) + "Rope" + std::to_string(i)).c_str());
            point->SetHint(TX_HINT_PULLEY_CTRL_POINT);
            // The parent links a control point to its load. The load is found once through each of
            // its points, so the bucket on two ropes gives two entries.
            point->SetParentObject(object);
            level->AddWorldObject(point, 0);
            point->Release();
        }
        return object;
    };
    LoggingObject* bucket = load("Bucket", "RopeCreak", TX_BODY_INTERACTIVE, 2);
    load("Anchor", "Clank", TX_BODY_IMMOBILE, 1);
    Begin();
    auto* body = static_cast<FakeBody*>(bucket->GetPhysicsBody());
    // Stops the test here if the bucket has no body, as the next line writes through the pointer.
    ASSERT_NE(body, nullptr);
    body->velocity = VTriple{10, 0, 0}; // weight 0.5
    // The qualified name bypasses the virtual call, because the fixture's level overrides this
    // method with one that only writes to the log.
    level->CTxBasicDominoSet::UpdatePulleySounds();
    EXPECT_EQ(sounds.made, 1) << "the immobile anchor makes no source";
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"source RopeCreak 1"}));
    EXPECT_EQ(level->GetPulleySourceCount(), 1u);
    // Two entries of weight 0.5 at x = 1: centre (0.5 + 0.5) / 2 = 0.5, g = 2 x 0.5 / 1.
    EXPECT_FLOAT_EQ(sounds.source.position.x, 0.5f);
    // With g = 1 the gain is the full 0.8.
    EXPECT_FLOAT_EQ(sounds.source.gain, 0.8f);

    body->velocity = VTriple{0, 0, 0};
    level->CTxBasicDominoSet::UpdatePulleySounds();
    // The bucket at rest keeps its source: the count of sources made stays at 1 and only the gain
    // drops to 0.
    EXPECT_EQ(sounds.made, 1);
    EXPECT_EQ(sounds.source.gain, 0.0f);
    End();
    level->Unload();
    EXPECT_EQ(level->GetPulleySourceCount(), 0u) << "unloading hands the sources back";
    SetSoundClipManager(nullptr);
}

TEST_F(LevelRunTest, TheLevelReachesScriptsAsItsOwnClassWithTheWorldObjectsMethods)
{
    LevelScript("function OnSimulationBegin(level) kind = tostring(level) name = level:GetName() end");
    Begin();
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    lua_getglobal(L, "kind");
    // The text of the object contains its class name, which shows that scripts get the level's own
    // type and not just a general world object.
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("CTxBasicDominoSet"), std::string::npos);
    lua_getglobal(L, "name");
    // GetName comes from the world object's methods, so the level's class must offer those as
    // well.
    EXPECT_STREQ(lua_tostring(L, -1), "Level");
    // Both globals are still on the stack, so two values are popped to leave it as it was.
    lua_pop(L, 2);
    End();
}
