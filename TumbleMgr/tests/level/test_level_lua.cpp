// The level's script class over a real scripting engine: lookups by number, key and name, timers,
// temporary domino groups, logging, the play-screen methods with and without the screen, the
// question whether the player may move a group, the wind at a point, and the editor's catalogue
// of the level's events and functions. Each group of methods runs from one level script.
#include <cmath>
#include <string>

#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "level/level_run_fixture.h"

namespace
{

// The scripts leave their results in Lua globals, and the tests read them back with Text once the
// event has run. Checks on the log and on the play screen's recorded calls cover what a script
// cannot see.
class LevelLuaTest : public LevelRunTest
{
protected:
    // A visible standing domino numbered one past the last.
    CTxDomino* AddNumberedDomino(int visible = 1)
    {
        CTxDomino* domino = AddDomino(visible);
        // The count is read after the domino has been added, so the first one gets 1 and the
        // second gets 2. These are the numbers that GetDomino and GetDominoGroup look up.
        domino->SetExplicitID(static_cast<std::int32_t>(level->GetAllDominoCount()));
        return domino;
    }

    CTxCheckpoint* AddCheckpoint(unsigned char key)
    {
        auto* checkpoint = new CTxCheckpoint(key);
        level->checkpoints.Add(checkpoint);
        return checkpoint;
    }

    // Reads a global of the level's Lua state as text. A global that was never set gives "(nil)",
    // while a script that stored tostring(nil) gives "nil", so the two can be told apart.
    std::string Text(const char* name)
    {
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        // The text is copied before the pop, because Lua may free the string once it has left the
        // stack.
        std::string out = text != nullptr ? text : "(nil)";
        lua_pop(L, 1);
        return out;
    }

    // Matches anywhere within an entry, so whatever the logger puts before or after the text does
    // not matter.
    bool Logged(const std::string& line)
    {
        for (const std::string& entry : log)
            if (entry.find(line) != std::string::npos)
                return true;
        return false;
    }
};

// A wind object at the origin blowing along +x.
CTxWorldObject* WindObject(float strength, float radius, const CTxVariant* attenuation)
{
    // The caller gets the creating reference and must release it, also after the object has been
    // added to a level. A null attenuation leaves the property out altogether, which is a
    // different case from setting it to 0.
    auto* object = new CTxWorldObject();
    object->SetProperty("Wind_X", CTxVariant(strength));
    object->SetProperty("Wind_Y", CTxVariant(0.0f));
    object->SetProperty("Wind_Z", CTxVariant(0.0f));
    object->SetProperty("Wind_R", CTxVariant(radius));
    if (attenuation != nullptr)
        object->SetProperty("Wind_LinAtten", *attenuation);
    return object;
}

} // namespace

TEST_F(LevelLuaTest, LookupsByNumberKeyAndNameAnswerZeroOrNilWhenMissing)
{
    AddNumberedDomino();
    AddNumberedDomino();
    AddCheckpoint('A');
    auto* group = new CTxWorldObjectGroup(7, "Ramp");
    level->GetGroupList()->Add(group);
    auto* screen = PlayScreen(true);
    // What stands for a miss depends on the method: domino, camera and group lookups give 0, but
    // GetWorldObject gives nil. Case differs as well: GetCamera does not find 'A' under 'a',
    // whereas JumpToCheckpoint and the group lookup ignore case.
    LevelScript("function OnSimulationBegin(level)\n"
                "  missing = level:GetDomino(99)\n"
                "  found = tostring(level:GetDomino(2))\n"
                "  lower = level:GetCamera('a')\n"
                "  upper = tostring(level:GetCamera('A'))\n"
                "  level:JumpToCheckpoint('a', 1, 0)\n"
                "  grp = level:GetWorldObjectGroup('rAMP'):GetName()\n"
                "  nogrp = level:GetWorldObjectGroup('None')\n"
                "  noobj = tostring(level:GetWorldObject('None'))\n"
                "end");
    Begin();
    EXPECT_EQ(Text("missing"), "0");
    EXPECT_NE(Text("found").find("CTxDomino"), std::string::npos);
    EXPECT_EQ(Text("lower"), "0");
    EXPECT_NE(Text("upper").find("CTxCheckpoint"), std::string::npos);
    // The jump was asked for with 'a' although the checkpoint is 'A', so one recorded call shows
    // that it was found.
    EXPECT_EQ(Count(screen->calls, "JumpToCheckpoint"), 1);
    EXPECT_EQ(Text("grp"), "Ramp");
    EXPECT_EQ(Text("nogrp"), "0");
    EXPECT_EQ(Text("noobj"), "nil");
    End();
}

TEST_F(LevelLuaTest, TimersIgnoreANegativeDelayAndFireAfterTheirMilliseconds)
{
    LevelScript("fired = ''\n"
                "function OnSimulationBegin(level) level:SetTimer(5, -1) level:SetTimer(5, 250) end\n"
                "function OnTimer(level, id, late) fired = fired .. id .. ' ' end");
    Begin();
    // Two timers were asked for with the same id. The one with delay -1 is dropped, leaving the
    // one of 250 milliseconds.
    EXPECT_EQ(level->GetTimerCount(), 1u);
    // Action takes seconds: 0.125 is 125 ms, short of the 250. The next step brings the total to
    // 375 ms, so the timer fires, and just once.
    level->Action(0.125f);
    EXPECT_EQ(Text("fired"), "");
    level->Action(0.25f);
    EXPECT_EQ(Text("fired"), "5 ");
    End();
}

TEST_F(LevelLuaTest, DominoGroupsAreTemporariesOfTheEventAndRefusedPastTheLimit)
{
    CTxDomino* first = AddNumberedDomino();
    AddNumberedDomino();
    AddNumberedDomino();
    // The bounds of the range are cut to what exists and fractions are dropped: -4 to 99 covers
    // the three dominoes, and 2.9 to 3.5 becomes 2 to 3, which is two of them. A reversed range
    // gives an empty group rather than nil, so the script can still call methods on it.
    LevelScript("function OnSimulationBegin(level)\n"
                "  all = level:GetDominoGroup(-4, 99):GetGroupObjectCount()\n"
                "  two = level:GetDominoGroup(2.9, 3.5):GetGroupObjectCount()\n"
                "  none = level:GetDominoGroup(3, 1):GetGroupObjectCount()\n"
                "end\n"
                "function OnPreChaseTest(level) refused = tostring(level:GetDominoGroup(1, 3)) end");
    Begin();
    EXPECT_EQ(Text("all"), "3");
    EXPECT_EQ(Text("two"), "2");
    EXPECT_EQ(Text("none"), "0");
    // The groups were kept just for the event and are gone when it returns. Being in one did not
    // change the domino's own group either, which is still null.
    EXPECT_EQ(level->GetScriptTemporaryCount(), 0u);
    EXPECT_EQ(first->GetGroup(), nullptr);

    // Exactly at the limit a group is still made; one more and the script gets nil.
    for (const auto& [waiting, expected] : {std::pair{4095u, "CTxWorldObjectGroup"}, std::pair{4096u, "nil"}})
    {
        // Fills the waiting list by hand up to the case's count. With 4095 waiting the script's
        // group is number 4096 and is still made; with 4096 already waiting it is refused.
        for (ZELDWORD i = 0; i < waiting; ++i)
            level->ReleaseAfterScript(new CTxWorldObject());
        // Running the event also empties the list, so the next case starts counting from zero
        // again.
        level->RunPreChaseTestScript();
        EXPECT_NE(Text("refused").find(expected), std::string::npos) << waiting;
        EXPECT_EQ(level->GetScriptTemporaryCount(), 0u);
    }
    End();
}

TEST_F(LevelLuaTest, LogWritesTheTextAsItIsAndErrorsAreLoggedWithThePrefix)
{
    // The percent signs would be taken for conversions if the text were used as a format string.
    // The second call has no argument and raises a script error, which is what brings the prefixed
    // line into the log.
    LevelScript("function OnSimulationBegin(level) level:Log('100%s done %d') level:Log() end");
    Begin();
    EXPECT_TRUE(Logged("100%s done %d"));
    EXPECT_TRUE(Logged("TXLUA : "));
    End();
}

TEST_F(LevelLuaTest, PlayScreenMethodsDoNothingOrGiveNilWithoutTheScreen)
{
    // No play screen is made in this test. A Lua error in one of these calls would end the handler
    // there, so done is set to 1 only if they all return normally.
    LevelScript("function OnSimulationBegin(level)\n"
                "  ui = tostring(level:GetUI()) toybox = tostring(level:GetToyBox())\n"
                "  action = tostring(level:GetUserAction()) cmd = tostring(level:BeginGameCmd())\n"
                "  level:EndGame(1) level:JumpToOverheadView(1, 1) level:DismissVisibleTextBubble()\n"
                "  level:PopUpTextBubble(1, 0, 0, -3, 0, 0, 1, 1, 'hi') level:AddUIAnimation(1, 4, {})\n"
                "  level:ConsoleExecute('help') level:CommitGameCmd(3, nil)\n"
                "  done = 1\n"
                "end");
    Begin();
    EXPECT_EQ(Text("ui"), "nil");
    EXPECT_EQ(Text("toybox"), "nil");
    EXPECT_EQ(Text("action"), "nil");
    EXPECT_EQ(Text("cmd"), "nil");
    EXPECT_EQ(Text("done"), "1");
    End();
}

TEST_F(LevelLuaTest, PlayScreenMethodsReachTheActiveScreen)
{
    AddNumberedDomino();
    // The overhead view is the checkpoint with key 255. Without it JumpToOverheadView would have
    // no target, and no jump could be expected below.
    AddCheckpoint(255);
    auto* screen = PlayScreen(true);
    // The second argument of AddUIAnimation selects the form: 1 takes an object and a matrix of 16
    // numbers, 4 takes a table of targets. Form 9 is unknown and must leave no call, and neither
    // must a command committed with a string in place of a payload.
    LevelScript("function OnSimulationBegin(level)\n"
                "  level:PopUpTextBubble(1, 0, 0, -3, 0, 0, 1, 1, 'hi')\n"
                "  level:AddUIAnimation(2, 1, level:GetDomino(1), {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1})\n"
                "  level:AddUIAnimation(3, 4, {}) level:AddUIAnimation(4, 9, nil)\n"
                "  level:DismissUIAnimation(2) level:JumpToOverheadView(0.5, 0)\n"
                "  level:CommitGameCmd(3, payload) level:CommitGameCmd(3, 'text')\n"
                "  level:ConsoleExecute('set fog 1')\n"
                "  level:EndGame(1)\n"
                "end");
    // A payload as the play screen's interface would hand it over.
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    // The payload lives on this test's stack and the Lua global refers to it, so it has to exist
    // for as long as the script may use it. Begin therefore runs within the same scope.
    CTxoGameCmdPayload payload;
    CZelLuaBinder<CTxoGameCmdPayload>::push(L, &payload, false);
    lua_setglobal(L, "payload");
    Begin();
    // The overhead jump shows up as JumpToCheckpoint. The payload command's number is the script's
    // 3 with 0x8000 added: 32768 + 3 = 32771.
    const std::vector<std::string> expected = {
        "PopUpTextBubble:hi", "AddObjectUIAnimation",     "AddGroupUIAnimation",   "DismissUIAnimation",
        "JumpToCheckpoint",   "PostPayloadGameCmd:32771", "console:set fog 1:042", "OnGameEnded:1"};
    std::vector<std::string> seen;
    // Beginning a simulation makes calls of its own to the screen. They are left out so that the
    // order of the script's calls can be compared exactly.
    for (const std::string& call : screen->calls)
        if (call != "HideToolTip" && call != "GetUI" && call != "IsStressTest")
            seen.push_back(call);
    EXPECT_EQ(seen, expected);
    End();
}

TEST_F(LevelLuaTest, TheMoveQuestionFollowsTheHandlersNumberResult)
{
    struct Case
    {
        const char* handler;
        int allowed;
    };
    // The number is cut to an integer and anything but 0 allows the move: 0.7 becomes 0 and
    // refuses, -1.5 becomes -1 and allows. The string '1' is not taken as a number and refuses. A
    // missing handler or one that fails allows the move. The last case sums the coordinates, 1 + 2
    // + 3 = 6, to show that they arrive.
    const Case cases[] = {
        {"", 1},
        {"function OnCanUserMoveWorldObjectGroup(level, group, x, y, z) return 0.7 end", 0},
        {"function OnCanUserMoveWorldObjectGroup(level, group, x, y, z) return -1.5 end", 1},
        {"function OnCanUserMoveWorldObjectGroup(level, group, x, y, z) return '1' end", 0},
        {"function OnCanUserMoveWorldObjectGroup(level, group, x, y, z) error('no') end", 1},
        {"function OnCanUserMoveWorldObjectGroup(level, group, x, y, z) return x + y + z == 6 and 1 or 0 end", 1},
    };
    CTxWorldObjectGroup group(1, "Toy");
    for (const Case& c : cases)
    {
        // The state is thrown away in each round. Otherwise the handler of the previous case would
        // still be defined, and a case could be answered by the wrong one.
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        if (*c.handler != 0)
            LevelScript(c.handler);
        EXPECT_EQ(level->RunCanUserMoveWorldObjectGroupScript(&group, VTriple{1.0f, 2.0f, 3.0f}), c.allowed)
            << c.handler;
    }
}

TEST_F(LevelLuaTest, WindFallsWithinItsRadiusAheadAndWeakensWithDistance)
{
    const CTxVariant half(0.5f);
    const CTxVariant negative(-2.0f);
    struct Case
    {
        float radius;
        const CTxVariant* attenuation;
        VTriple point;
        float expected;
    };
    // The wind has strength 4 along +x from the origin, so y is the distance from the axis and x
    // the distance ahead. With attenuation 0.5 at distance 2 the expected value equals 4 / (1 +
    // 0.5 * 2) = 2. A negative attenuation must not strengthen the wind, so it stays at 4.
    const Case cases[] = {
        {2.0f, nullptr, {4.0f, 3.0f, 0.0f}, 0.0f},   // 3 beside the axis, outside radius 2
        {2.0f, nullptr, {4.0f, 1.5f, 0.0f}, 4.0f},   // inside, no attenuation
        {2.0f, nullptr, {-1.0f, 0.0f, 0.0f}, 0.0f},  // behind the object
        {2.0f, &half, {2.0f, 0.0f, 0.0f}, 2.0f},     // halved at distance 2
        {2.0f, &negative, {2.0f, 0.0f, 0.0f}, 4.0f}, // negative attenuation reads 0
    };
    for (const Case& c : cases)
    {
        // A new object for each case, so no property of the last one is left over, above all the
        // attenuation that some cases do without.
        CTxWorldObject* wind = WindObject(4.0f, c.radius, c.attenuation);
        level->AddWorldObject(wind, 0);
        level->SetActiveWindObject(wind);
        const VTriple v = level->CalculateWindVelocity(c.point);
        EXPECT_NEAR(v.x, c.expected, 1e-5f);
        EXPECT_EQ(v.y, 0.0f);
        // The object leaves the level before the test gives up its own reference, and the next
        // case then makes another one the active wind object.
        level->RemoveWorldObject(wind, 1, 0);
        wind->Release();
    }

    // From a script: three numbers.
    CTxWorldObject* wind = WindObject(4.0f, 2.0f, &half);
    level->AddWorldObject(wind, 0);
    level->SetActiveWindObject(wind);
    // The same wind and point as the halved case above, now through Lua, so x must again be 2. The
    // method returns three separate numbers, not a table.
    LevelScript("function OnPreChaseTest(level) wx, wy, wz = level:CalculateWindVelocity(2, 0, 0) end");
    level->RunPreChaseTestScript();
    EXPECT_EQ(Text("wx"), "2");
    EXPECT_EQ(Text("wz"), "0");
    level->RemoveWorldObject(wind, 1, 0);
    wind->Release();
}

TEST_F(LevelLuaTest, SpeedCountsAndEndSimulationCodes)
{
    AddNumberedDomino();
    // Hidden, so GetDominoCount must give 1 although the level holds two dominoes.
    AddNumberedDomino(0);
    auto* screen = PlayScreen(true);
    // The event runs before any step of the simulation, so neither domino counts as moving or at
    // rest yet. Of the two codes given to EndSimulation just 0 reaches the screen; 7 is ignored.
    LevelScript("function OnSimulationBegin(level)\n"
                "  level:SetSpeedMultiplier(0.5) speed = level:GetSpeedMultiplier()\n"
                "  visible = level:GetDominoCount() moving = level:GetDominoInMotionCount()\n"
                "  rest = level:GetDominoAtRestCount()\n"
                "  level:EndSimulation(7) level:EndSimulation(0)\n"
                "end");
    Begin();
    EXPECT_EQ(Text("speed"), "0.5");
    EXPECT_EQ(Text("visible"), "1");
    EXPECT_EQ(Text("moving"), "0");
    EXPECT_EQ(Text("rest"), "0");
    EXPECT_EQ(Count(screen->calls, "OnGameEnded:0"), 1);
    EXPECT_EQ(Count(screen->calls, "OnGameEnded:7"), 0);
    End();
}

TEST(LevelLuaCatalogue, PrototypesAreVerbatimAndFoundWithoutRegardToCase)
{
    CTxBasicDominoSet* level = new CTxBasicDominoSet();
    // The name is matched without regard to case, but the answer is the stored text with its own
    // spelling and spacing, such as the missing blanks in "x,y,z".
    EXPECT_STREQ(level->GetLuaEventPrototype("oncanusermoveworldobjectgroup").GetString(),
                 "function OnCanUserMoveWorldObjectGroup(domino_set, world_object_group, x,y,z)");
    EXPECT_STREQ(level->GetLuaEventPrototype("ONTOPPLESTATECHANGED").GetString(),
                 "function OnToppleStateChanged(domino_set, oldstate, newstate, domino, colliding_object)");
    EXPECT_STREQ(level->GetLuaEventPrototype("OnTimer").GetString(),
                 "function OnTimer(domino_set, timer_id, excess_time)");
    EXPECT_STREQ(level->GetLuaEventPrototype("OnDiscardTextBubble").GetString(),
                 "function OnDiscardTextBubble(domino_set, bubble)");
    // The world object's own events are not the level's.
    EXPECT_STREQ(level->GetLuaEventPrototype("OnCollide").GetString(), "");
    // A null name is accepted and answered like an unknown one, with an empty string.
    EXPECT_STREQ(level->GetLuaEventPrototype(nullptr).GetString(), "");
    level->Release();
}

TEST(LevelLuaCatalogue, TheLevelAppendsItsEventsAndFunctionsInOrder)
{
    CTxBasicDominoSet* level = new CTxBasicDominoSet();
    // A plain world object shows how many entries the base class supplies. The level's own entries
    // are whatever follows them, so this test holds even if the base list grows.
    CTxWorldObject& plain = *new CTxWorldObject();
    // Returns the entries from the given index on and deletes all of them, since the lists hand
    // out strings that the caller owns. The array still holds the old pointers afterwards, so it
    // must be cleared before it is used again.
    auto tail = [](T_ZELArray<CZelString*>& all, ZELDWORD from)
    {
        std::vector<std::string> out;
        for (ZELDWORD i = 0; i < all.GetSize(); ++i)
        {
            if (i >= from)
                out.push_back(all[i]->GetString());
            delete all[i];
        }
        return out;
    };
    T_ZELArray<CZelString*> base;
    T_ZELArray<CZelString*> events;
    plain.GetSupportedLuaEvents(base);
    const ZELDWORD baseEvents = base.GetSize();
    // Called just for the deleting; the returned names are not used.
    tail(base, 0);
    base.Clear();
    level->GetSupportedLuaEvents(events);
    EXPECT_EQ(tail(events, baseEvents), (std::vector<std::string>{"OnAction", "OnDominoesAtRest", "OnIntroBegin",
                                                                  "OnIntroEnd", "OnSimulationBegin", "OnTimer"}));
    T_ZELArray<CZelString*> functions;
    plain.GetSupportedLuaFunctions(base);
    const ZELDWORD baseFunctions = base.GetSize();
    tail(base, 0);
    base.Clear();
    level->GetSupportedLuaFunctions(functions);
    EXPECT_EQ(tail(functions, baseFunctions),
              (std::vector<std::string>{"EndGame", "GetDomino", "GetDominoAtRestCount", "GetDominoCount",
                                        "GetDominoInMotionCount", "GetElapsedTime", "GetExecuteActionLoopFlag",
                                        "GetProperty", "GetSpeedMultiplier", "GetWorldObject", "GetWorldObjectGroup",
                                        "JumpToCheckpoint", "JumpToOverheadView", "Log", "SetExecuteActionLoopFlag",
                                        "SetProperty", "SetSpeedMultiplier", "SetTimer"}));
    plain.Release();
    level->Release();
}

TEST(LevelLuaCatalogue, TheFortyLevelRowsFollowTheWorldObjectsInOrder)
{
    // The order of the table is checked along with its contents, so a new method has to be entered
    // here at the same place as in the class.
    const std::vector<std::string> expected = {"GetDominoCount",
                                               "GetDomino",
                                               "GetDominoGroup",
                                               "GetWorldObject",
                                               "GetWorldObjectGroup",
                                               "GetCamera",
                                               "GetToyBox",
                                               "GetUI",
                                               "GetUserAction",
                                               "GetElapsedTime",
                                               "Log",
                                               "ConsoleExecute",
                                               "GetSpeedMultiplier",
                                               "SetSpeedMultiplier",
                                               "GetDominoInMotionCount",
                                               "GetDominoAtRestCount",
                                               "EndGame",
                                               "EndIntro",
                                               "PopUpTextBubble",
                                               "DismissVisibleTextBubble",
                                               "AddUIAnimation",
                                               "DismissUIAnimation",
                                               "SetViewOnly",
                                               "JumpToCheckpoint",
                                               "JumpToFlyByCamera",
                                               "JumpToOverheadView",
                                               "SetCameraFocus",
                                               "ReleaseCameraFocus",
                                               "BeginGameCmd",
                                               "CommitGameCmd",
                                               "SetTimer",
                                               "AddObjective",
                                               "GetParrot",
                                               "EndSimulation",
                                               "GetProperty",
                                               "SetProperty",
                                               "GetExecuteActionLoopFlag",
                                               "SetExecuteActionLoopFlag",
                                               "CalculateWindVelocity",
                                               "PlaySound"};
    std::size_t worldRows = 0;
    // Tables end with a row whose name is null. The level's table begins with a copy of the world
    // object's rows, so their number is the index of the level's first own row.
    while (CTxWorldObject::luamethods[worldRows].name != nullptr)
        ++worldRows;
    std::vector<std::string> levelRows;
    for (std::size_t i = worldRows; CTxBasicDominoSet::luamethods[i].name != nullptr; ++i)
        levelRows.push_back(CTxBasicDominoSet::luamethods[i].name);
    EXPECT_EQ(levelRows, expected);
    // The concrete level's class has the very same rows.
    std::size_t row = 0;
    // The row counter is declared outside the loop because the check after it needs the end
    // position: the concrete class must stop at the same row, with nothing added behind.
    for (; CTxBasicDominoSet::luamethods[row].name != nullptr; ++row)
        EXPECT_STREQ(CDominoSet::luamethods[row].name, CTxBasicDominoSet::luamethods[row].name);
    EXPECT_EQ(CDominoSet::luamethods[row].name, nullptr);
}

TEST_F(LevelLuaTest, TheConcreteLevelAnswersGetParrotAndTheContainerNothing)
{
    auto* concrete = new CDominoSet();
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    // PushLua leaves the level on the Lua stack and lua_setglobal takes it off again under a name.
    // Scripts can then address both kinds of level side by side.
    CTxBasicDominoSet::PushLua(L, concrete);
    lua_setglobal(L, "concrete");
    CTxBasicDominoSet::PushLua(L, level);
    lua_setglobal(L, "container");
    // select('#', ...) counts the returned values, which tells returning nothing from returning
    // nil. The concrete level answers an unknown parrot with 0, while the container returns no
    // value at all, and neither does AddObjective.
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, "missing = concrete:GetParrot('Rufio')\n"
                                                 "nothing = select('#', container:GetParrot('Rufio'))\n"
                                                 "objective = select('#', concrete:AddObjective())"));
    EXPECT_EQ(Text("missing"), "0");
    EXPECT_EQ(Text("nothing"), "0");
    EXPECT_EQ(Text("objective"), "0");
    // The global is cleared before the release, so no script can reach the level through it
    // afterwards.
    lua_pushnil(L);
    lua_setglobal(L, "concrete");
    concrete->Release();
}

TEST_F(LevelLuaTest, SoundsGoThroughTheEffectsVolumeAndTheCameraFocusIgnoresCase)
{
    // The manager is a local that is registered globally, so it is unregistered again at the end
    // of the test, before it goes out of scope.
    RecordingSoundClipMgr sounds;
    SetSoundClipManager(&sounds);
    CTxCheckpoint* b = AddCheckpoint('B');
    AddCheckpoint(255);
    PlayScreen(true);
    // Two jumps to the overhead view but a single slide sound are expected, so the second argument
    // decides whether the jump is heard. The focus is asked for with 'b' and must find the
    // checkpoint 'B'.
    LevelScript("function OnSimulationBegin(level)\n"
                "  level:PlaySound('pop', 0, 0.5) level:PlaySound('tick', 1, 0)\n"
                "  level:JumpToOverheadView(1, 1) level:JumpToOverheadView(1, 0)\n"
                "  level:SetCameraFocus('b')\n"
                "end\n"
                "function OnPreChaseTest(level) level:SetCameraFocus('z') level:ReleaseCameraFocus() end");
    Begin();
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"at pop", "at tick", "at SLIDE"}));
    // The script's gain reaches the manager, which applies the player's effects volume; the slide
    // always sounds at full effects volume.
    EXPECT_EQ(sounds.gains, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(level->GetCameraFocus(), b);
    level->RunPreChaseTestScript();
    // Key 'z' belongs to no checkpoint. After the release that follows it in the script, no focus
    // may be left from the first event.
    EXPECT_EQ(level->GetCameraFocus(), nullptr);
    End();
    SetSoundClipManager(nullptr);
}
