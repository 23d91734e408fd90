// A group's script events and script class over a real scripting engine: handlers by the group's
// prefix stepped by the level, timers, the property event only during a run, the press handler,
// the method table and the editor's catalogue, and the property search.
#include <cstring>

#include "TxCheckpoint.h"
#include "TxCords.h"
#include "TxMatrix.h"
#include "level/level_run_fixture.h"

class GroupEventTest : public LevelRunTest
{
protected:
    void SetUp() override
    {
        LevelRunTest::SetUp();
        // The group is handed to the level's list, and the fixture does not free it.
        group = new CTxWorldObjectGroup(4, "Gate");
        level->GetGroupList()->Add(group);
        group->SetWorld(level);
    }

    // The group's script, named by the group's prefix, then its handlers looked up.
    void GroupScript(const std::string& text)
    {
        // The prefix is put on the handlers, so scripts of several objects can share one Lua
        // state. Plain globals such as "seen" keep their names, which is why Text can read them.
        // The parse must come before PrepareLuaEvents, or there are no handlers to find.
        const CZelString massaged = TxMassageScriptContent(CZelString(text.c_str()), TxGetScriptProcPrefix(group));
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, massaged.GetString()));
        group->PrepareLuaEvents();
    }

    // Runs a chunk with the group in the global "g".
    void Run(const std::string& text)
    {
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        ASSERT_NE(L, nullptr);
        TxLuaParse(TX_DOMINO_SET_STATE, "");
        CZelLuaBinder<CTxWorldObjectGroup>::push(L, group, false);
        // lua_setglobal pops the pushed value, so the stack is left as it was found.
        lua_setglobal(L, "g");
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, text.c_str())) << text;
    }

    std::string Text(const char* global)
    {
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        lua_getglobal(L, global);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
        lua_pop(L, 1);
        return text;
    }

    CTxWorldObject* Member(const char* name)
    {
        CTxWorldObject* object = AddObject(name);
        object->SetGroup(group, 1);
        return object;
    }

    CTxWorldObjectGroup* group = nullptr;
};

TEST_F(GroupEventTest, TheLevelStepsTheGroupsHandlersAndTimers)
{
    // The script's timer delay is in milliseconds: 250 is due 0.25 after the start, while dt and
    // the lateness are in seconds.
    GroupScript(
        "seen = ''\n"
        "function OnSimulationBegin(g) seen = seen .. 'begin ' g:SetExecuteActionLoopFlag(1) g:SetTimer(5, 250) "
        "end\n"
        "function OnAction(g, dt) seen = seen .. 'action ' .. dt .. ' ' end\n"
        "function OnTimer(g, id, late) seen = seen .. 'timer ' .. id .. ':' .. late .. ' ' end");
    Begin();
    EXPECT_EQ(group->GetActionLoop(), 1);
    level->Action(0.25f); // now 0.25: the timer is due at exactly now
    // A timer due at exactly the current time does not fire yet. It goes off in this step at 0.5,
    // reporting 0.5 - 0.25 = 0.25 as its lateness, and after the step's OnAction.
    level->Action(0.25f);
    EXPECT_EQ(Text("seen"), "begin action 0.25 action 0.25 timer 5:0.25 ");
    // This timer is far from due, so it is still pending when End has to drop it.
    group->SetTimer(6, 10.0f);
    End();
    EXPECT_EQ(group->GetTimerCount(), 0u);
    // The script switched the loop flag on, and End clears it, so a later run does not inherit it.
    EXPECT_EQ(group->GetActionLoop(), 0);
}

TEST_F(GroupEventTest, PropertyChangesReachTheScriptOnlyDuringARun)
{
    GroupScript("seen = ''\nfunction OnPropertyChanged(g, name, value) seen = seen .. name .. '=' .. value .. ' ' end");
    // The calls outside Begin and End carry 2 and 4, values that would show in the text if they
    // reached the handler.
    group->OnPropertyChanged("Speed", CTxVariant(2.0f));
    Begin();
    group->OnPropertyChanged("Speed", CTxVariant(3.0f));
    group->OnPropertyChanged("Label", CTxVariant("open"));
    End();
    group->OnPropertyChanged("Speed", CTxVariant(4.0f));
    EXPECT_EQ(Text("seen"), "Speed=3 Label=open ");
}

TEST_F(GroupEventTest, AGroupPressHandlerReplacesTheDefaultAndGetsTheMember)
{
    CTxWorldObject* member = Member("Lever");
    GroupScript("seen = ''\nfunction OnCmdBtnDown(g, cmd, vx, vy, x, y, z, obj) seen = cmd .. ' ' .. obj:GetName() "
                ".. ' ' .. x end");
    const VTriple hit{1.5f, 0, 0};
    group->OnCmdBtnDown(1, 0, VDouble{0, 0}, &hit, member);    // another platform: nothing
    group->OnCmdBtnDown(0, 0, VDouble{0, 0}, nullptr, member); // no hit point: nothing
    EXPECT_EQ(Text("seen"), "");
    group->OnCmdBtnDown(0, 1, VDouble{0, 0}, &hit, member);
    // The 1 is the command, which the earlier calls passed as 0, and 1.5 is the hit point's x: the
    // handler gets the point as three separate numbers, not as a table.
    EXPECT_EQ(Text("seen"), "1 Lever 1.5");
}

TEST_F(GroupEventTest, APressedMemberGoesToTheGroupHandlerAsTheClassOfItsKind)
{
    auto* checkpoint = new CTxCheckpoint();
    checkpoint->SetName("Flag");
    level->AddWorldObject(checkpoint, 0);
    // The level keeps its own reference, so the test can drop its own here and go on using the
    // pointer while the checkpoint stays in the level.
    checkpoint->Release();
    checkpoint->SetGroup(group, 1);
    GroupScript("function OnCmdBtnDown(g, cmd, vx, vy, x, y, z, obj) got = obj end");
    const VTriple hit{0, 0, 0};
    group->OnCmdBtnDown(0, 1, VDouble{0, 0}, &hit, checkpoint);
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    lua_getglobal(L, "got");
    // Checking against the checkpoint's own binder shows that the script received the derived
    // class. The pointer must also be the same object, not a copy.
    EXPECT_EQ(CZelLuaBinder<CTxCheckpoint>::check(L, -1), checkpoint);
    lua_pop(L, 1);
}

TEST_F(GroupEventTest, ScriptsReadAndChangeAnObjectsGroup)
{
    CTxWorldObject* lever = Member("Lever");
    // The last call passes a number while the lever is a member again, so that its effect can be
    // seen. The member count goes 1, 0, 1 as the lever leaves and returns.
    Run("m = g:GetGroupObject(0)\n"
        "same = tostring(m:GetGroup() == g)\n"
        "m:SetGroup(nil)\n"
        "gone = tostring(m:GetGroup() == nil) .. ' ' .. g:GetGroupObjectCount()\n"
        "m:SetGroup(g)\n"
        "back = tostring(m:GetGroup() == g) .. ' ' .. g:GetGroupObjectCount()\n"
        "m:SetGroup(5)\n");
    EXPECT_EQ(Text("same"), "true");
    EXPECT_EQ(Text("gone"), "true 0");
    EXPECT_EQ(Text("back"), "true 1");
    EXPECT_EQ(lever->GetGroup(), nullptr) << "a value that is not a group ungroups";
}

// A battery (two terminals) in the group, wired in a loop through two free points: the group and
// the battery each hear the loop close once, and the group the power go when the battery gives
// none. (The run's level
// only notes its recalculations; the container's own is called.)
TEST_F(GroupEventTest, TheGroupHearsItsPowerChangeOnceAndScriptsCanAskForIt)
{
    CTxWorldObject* battery = Member("Battery");
    battery->SetProperty("CircuitPower", CTxVariant(1.0f));
    const auto point = [this](const char* name, CTxWorldObject* parent, float x)
    {
        auto* p = new CTxCordCtrlPoint();
        p->SetName(name);
        p->SetHint(TX_HINT_WIRE_CTRL_POINT);
        if (parent != nullptr)
        {
            // A terminal is tied to the battery both ways: the point knows its parent, and the
            // battery lists the point.
            p->SetParentObject(parent);
            parent->AddRelatedWirePoint(p);
            p->SetProperty("Terminal", CTxVariant(1));
        }
        level->AddWorldObject(p, 0);
        p->Release();
        float m[16];
        Translation(x, 0, 0, m);
        p->SetMatrix(m, 0);
        return p;
    };
    // No segment joins T1 to P1 or T2 to P2. They lie 1 unit apart, at 0 and 1 and at 20 and 19,
    // and the loop closes through that nearness. The wire spans the other 18 units, so moving
    // these points can break the circuit.
    point("T1", battery, 0);
    point("T2", battery, 20);
    CTxCordCtrlPoint* p1 = point("P1", nullptr, 1);
    CTxCordCtrlPoint* p2 = point("P2", nullptr, 19);
    // The handlers ask for the power state while they run. "on 1" and "off 0" show that it is
    // already updated when the event arrives.
    GroupScript(
        "seen = ''\n"
        "function OnConnectedToPoweredCircuit(g) seen = seen .. 'on ' .. g:IsAnyObjectInPoweredCircuit() .. ' ' end\n"
        "function OnDisconnectedFromPoweredCircuit(g) seen = seen .. 'off ' .. g:IsAnyObjectInPoweredCircuit() end");
    // The battery's handler has the same name as the group's. With the battery's prefix on it, the
    // two live side by side in one Lua state, and the battery looks up its own.
    const CZelString massaged =
        TxMassageScriptContent(CZelString("heard = 0 function OnConnectedToPoweredCircuit(o) heard = heard + 1 end"),
                               TxGetScriptProcPrefix(battery));
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, massaged.GetString()));
    battery->PrepareLuaEvents();
    Begin();
    // The battery gives power from the start, but without a closed loop the group has none.
    EXPECT_EQ(group->HasPower(), 0);
    auto* wire = new CTxCordSegment(p1, p2);
    wire->SetHint(TX_HINT_WIRE_SEGMENT);
    level->AddWorldObject(wire, 0);
    wire->Release();
    level->CTxBasicDominoSet::RecalculateCircuitPaths();
    EXPECT_EQ(group->HasPower(), 1);
    EXPECT_EQ(Text("seen"), "on 1 ");
    EXPECT_EQ(Text("heard"), "1") << "an object with two terminals hears the change once";
    level->CTxBasicDominoSet::RecalculateCircuitPaths();
    EXPECT_EQ(Text("seen"), "on 1 ") << "no change, no event";
    // The wiring stays closed, so what the group hears next comes from the lost power alone.
    battery->SetProperty("CircuitPower", CTxVariant(0.0f));
    level->CTxBasicDominoSet::RecalculateCircuitPaths();
    EXPECT_EQ(group->HasPower(), 0);
    EXPECT_EQ(Text("seen"), "on 1 off 0");
    End();
}

TEST_F(GroupEventTest, TheScriptClassHasItsMethodsInOrderAndTheCatalogueItsLists)
{
    // The order is part of the check, so a new method has to be entered here at the same place as
    // in the table.
    const char* expected[] = {"Log",
                              "GetName",
                              "GetGroupName",
                              "GetGroupObjectCount",
                              "GetGroupObject",
                              "ContainsObject",
                              "GetExecuteActionLoopFlag",
                              "SetExecuteActionLoopFlag",
                              "Transform",
                              "TransformAboutObject",
                              "GetMatrix",
                              "SetMatrix",
                              "GetCenter",
                              "GetBounds",
                              "GetProperty",
                              "SetProperty",
                              "GetDominoSet",
                              "SetViewOnly",
                              "GetGroupObjectByProperty",
                              "LuaDefCmdBtnDown",
                              "Freeze",
                              "SetTimer",
                              "PlaySound",
                              "IsAnyObjectInPoweredCircuit",
                              "SetVelocity",
                              "Unfreeze",
                              "ApplyImpulse"};
    std::size_t count = 0;
    // The table ends at a row with a null name. The loop checks names by position, and the count
    // after it catches a table that stops early.
    for (const auto* row = CTxWorldObjectGroup::luamethods; row->name != nullptr; ++row, ++count)
        ASSERT_STREQ(row->name, expected[count]) << count;
    EXPECT_EQ(count, sizeof(expected) / sizeof(expected[0]));

    T_ZELArray<CZelString*> events;
    group->GetSupportedLuaEvents(events);
    std::string listed;
    for (ZELDWORD i = 0; i < events.GetSize(); ++i)
    {
        listed += std::string(events[i]->GetString()) + " ";
        // The lists hold pointers to strings that the caller has to delete, here and for the
        // functions below.
        delete events[i];
    }
    EXPECT_EQ(listed, "OnAction OnSimulationBegin OnTimer ");
    T_ZELArray<CZelString*> functions;
    group->GetSupportedLuaFunctions(functions);
    // The catalogue is a selection: 16 functions against 27 methods in the table, and three
    // events, although prototypes exist for others, such as OnDisconnectedFromPoweredCircuit.
    EXPECT_EQ(functions.GetSize(), 16u);
    for (ZELDWORD i = 0; i < functions.GetSize(); ++i)
        delete functions[i];
    // The lookup ignores case and answers with the proper spelling. An unknown event gives an
    // empty string, not a null one.
    EXPECT_STREQ(group->GetLuaEventPrototype("ontimer").GetString(),
                 "function OnTimer(world_object_group, timer_id, excess_time)");
    EXPECT_STREQ(group->GetLuaEventPrototype("OnDisconnectedFromPoweredCircuit").GetString(),
                 "function OnDisconnectedFromPoweredCircuit(world_object)");
    EXPECT_STREQ(group->GetLuaEventPrototype("OnCollide").GetString(), "");
}

TEST_F(GroupEventTest, GetGroupObjectByPropertyMatchesByTheStoredType)
{
    CTxWorldObject* text = Member("Text");
    text->SetProperty("Tag", CTxVariant("3"));
    CTxWorldObject* whole = Member("Whole");
    // The variant is built from a raw record so that its type is surely TXVAR_LONG. The braces
    // zero the rest, and memcpy puts the integer's bytes into the raw buffer.
    _TXVARIANT record{};
    record.type = TXVAR_LONG;
    const std::int32_t three = 3;
    std::memcpy(record.value.raw, &three, sizeof(three));
    whole->SetProperty("Count", CTxVariant(record));
    CTxWorldObject* real = Member("Real");
    real->SetProperty("Weight", CTxVariant(3.0));
    struct Case
    {
        const char* call;
        const char* found;
    };
    // The wanted value is converted to the stored type before comparing. Against the whole number
    // 3, 3.7 is cut to 3 and matches, as does the text '3', while 'x' matches nothing. Against the
    // real 3.0, 3.5 stays 3.5 and fails.
    const Case cases[] = {
        {"g:GetGroupObjectByProperty('Tag', '3')", "Text"},    {"g:GetGroupObjectByProperty('Tag', 3)", "Text"},
        {"g:GetGroupObjectByProperty('Count', 3)", "Whole"},   {"g:GetGroupObjectByProperty('Count', '3')", "Whole"},
        {"g:GetGroupObjectByProperty('Count', 3.7)", "Whole"}, {"g:GetGroupObjectByProperty('Weight', 3)", "Real"},
        {"g:GetGroupObjectByProperty('Weight', 3.5)", "nil"},  {"g:GetGroupObjectByProperty('Count', 'x')", "nil"},
        {"g:GetGroupObjectByProperty('Missing', 3)", "nil"},
    };
    for (const Case& c : cases)
    {
        // "found" is written in each round, with the text 'nil' for no match, so a result from the
        // round before cannot linger.
        Run(std::string("local o = ") + c.call + " found = o and o:GetName() or 'nil'");
        EXPECT_EQ(Text("found"), c.found) << c.call;
    }
    // pcall catches the error, so the chunk itself still succeeds, as Run demands, and the failure
    // shows in "failed".
    Run("ok, err = pcall(function() return g:GetGroupObjectByProperty('Tag') end) failed = tostring(ok)");
    EXPECT_EQ(Text("failed"), "false") << "the value is required";
}

TEST_F(GroupEventTest, TransformMovesTheGroupMatrixOnlyAndAboutAnObjectNothing)
{
    CTxWorldObject* member = Member("Box");
    float before[16];
    // GetMatrix returns a pointer, so the values are copied now; comparing through the pointer
    // later would compare the matrix with itself.
    std::memcpy(before, member->GetMatrix(), sizeof(before));
    // The script passes a flat table of 16 numbers with the translation in the last row, which C++
    // finds at elements 12 to 14.
    Run("g:Transform({1,0,0,0, 0,1,0,0, 0,0,1,0, 2,3,4,1})");
    EXPECT_EQ(group->GetMatrix()[12], 2.0f);
    EXPECT_EQ(group->GetMatrix()[14], 4.0f);
    EXPECT_TRUE(Near(member->GetMatrix(), before)) << "members keep their own matrices";
    Run("g:TransformAboutObject({1,0,0,0, 0,1,0,0, 0,0,1,0, 9,9,9,1}, 1)");
    // Had the second matrix been applied, its 9 would have changed this element. It still holds
    // the 2 from the first call.
    EXPECT_EQ(group->GetMatrix()[12], 2.0f);
    // Lua counts from 1, so m[13] is element 12 in C++. GetGroupObject counts from 0, and an index
    // past the single member gives nil.
    Run("m = g:GetMatrix() x = m[13] n = g:GetGroupObjectCount() o = g:GetGroupObject(5)\n"
        "name = g:GetGroupObject(0):GetName() .. ' ' .. g:GetName() .. ' ' .. tostring(o)");
    EXPECT_EQ(Text("x"), "2");
    EXPECT_EQ(Text("name"), "Box Gate nil");
}
