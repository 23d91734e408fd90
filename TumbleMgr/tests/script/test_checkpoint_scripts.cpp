// Checkpoint camera moves driven by level scripts over a real scripting engine, with the
// checkpoint clock replaced: the eleven functions' arguments, path queues, eased jumps, orbits,
// held animations, the chase step, the class handed to handlers and timers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TxCheckpoint.h"
#include "TxScriptBridge.h"
#include "world/world_fixture.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"

namespace
{

// The checkpoint clock in milliseconds. Tests move it by hand, so a move of 2 seconds is half done
// after adding 1000, and no test depends on real time.
std::uint64_t gNow = 0;
std::uint64_t TestClock()
{
    return gNow;
}

// A level whose chase lists the test fills and reads directly.
class ChaseSet : public RecordingSet
{
public:
    // References to the base class's own lists, bound once the base part is built, so filling them
    // here changes what the level itself reads. The two lists run in parallel: entry i of times
    // belongs to entry i of objects, so add to both together.
    T_ZELArray<CTxWorldObject*>& objects = GetObjectsInMotion();
    T_ZELArray<float>& times = GetObjectTimesInMotion();
};

class CheckpointScriptTest : public WorldTest
{
protected:
    // The clock and the scripting bridge are in place before the checkpoint is created. Each test
    // starts at clock 1000 with the checkpoint's matrix at (0, 10, 20) and its centre marker at
    // the origin. Expected positions below are worked out from these values.
    void SetUp() override
    {
        WorldTest::SetUp();
        gNow = 1000;
        TxSetCheckpointClock(&TestClock);
        engine = new CZelScriptingEngine();
        bridge = new CTxZelScriptingModule(engine);
        TumbleMgr_SetScriptingModule(bridge);
        checkpoint = new CTxCheckpoint('A');
        checkpoint->Init();
        float t[16];
        Translation(0, 10, 20, t);
        // The flag is off only while the start matrix is set, and is turned on again before the
        // marker is placed.
        checkpoint->SetPercolateTransforms(0);
        checkpoint->SetMatrix(t, 1);
        checkpoint->SetPercolateTransforms(1);
        checkpoint->GetCheckpointCenter()->SetCenter(VTriple{0, 0, 0});
    }

    // Undoes SetUp roughly backwards: the checkpoint goes while the Lua state and bridge still
    // exist, and the bridge is unregistered before it is released, ahead of the engine it was
    // built on. A test that releases the checkpoint itself must leave a live one here.
    void TearDown() override
    {
        checkpoint->Release();
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        TumbleMgr_SetScriptingModule(nullptr);
        bridge->Release();
        engine->Release();
        TxSetCheckpointClock(nullptr);
        WorldTest::TearDown();
    }

    // Parses the object's script into the level's state as the level does.
    void Script(CTxWorldObject* owner, const std::string& text)
    {
        // The text is rewritten with a prefix derived from its owner before parsing. All scripts
        // land in the same Lua state, so plain globals such as a counter are shared between the
        // scripts of different objects.
        const CZelString massaged = TxMassageScriptContent(CZelString(text.c_str()), TxGetScriptProcPrefix(owner));
        // A failed ASSERT returns only from this helper; the calling test carries on.
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, massaged.GetString()));
    }

    // Calls method on the checkpoint with the argument text; true when the call succeeded.
    bool Call(const char* method, const std::string& args)
    {
        // Runs a real Lua call instead of the C++ method, so argument checks and returned values
        // pass through the binding. Call("IsAnimating", "") compiles and runs "return
        // cp:IsAnimating()".
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        CTxCheckpoint::EnsureLuaClass(L);
        // The stack height before the call. Everything above it afterwards is a returned value, or
        // the error message if the call failed.
        const int top = lua_gettop(L);
        CZelLuaBinder<CTxCheckpoint>::push(L, checkpoint, false);
        lua_setglobal(L, "cp");
        const std::string text = std::string("return cp:") + method + "(" + args + ")";
        // The chunk runs only if it compiled. LUA_MULTRET keeps every returned value, so a test
        // can check how many there were.
        const bool ok = luaL_loadstring(L, text.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
        // Cleared even on failure, so a failed call leaves no numbers from an earlier one.
        results.clear();
        for (int i = top + 1; ok && i <= lua_gettop(L); ++i)
            results.push_back(lua_tonumber(L, i));
        // Drops the returned values or error message, so repeated calls do not grow the stack.
        lua_settop(L, top);
        return ok;
    }

    std::string GlobalText(const char* name)
    {
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        lua_getglobal(L, name);
        // Null for an unset global, which becomes an empty string below. A number is converted to
        // text, so counters can be compared with "3". The text is copied before the pop, as Lua
        // may free it afterwards.
        const char* text = lua_tostring(L, -1);
        std::string out = text != nullptr ? text : "";
        lua_pop(L, 1);
        return out;
    }

    // The translation part of the matrix. It is not the same as GetCenter(): moves bring the
    // centre to the target and shift the matrix by the same offset, so tests compare offsets.
    static VTriple Eye(CTxCheckpoint* c)
    {
        const float* m = c->GetMatrix();
        return VTriple{m[12], m[13], m[14]};
    }

    static void ExpectNear(const VTriple& a, const VTriple& b, float tolerance = 1e-3f)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }

    CZelScriptingEngine* engine = nullptr;
    CTxZelScriptingModule* bridge = nullptr;
    CTxCheckpoint* checkpoint = nullptr;
    // The numbers returned by the latest Call. A value that is not a number is stored as 0.
    std::vector<double> results;
};

} // namespace

TEST_F(CheckpointScriptTest, RequiredArgumentsMustBeNumbersAndOptionalOnesReadZero)
{
    // An id, six triples (eye, centre and up for the start, then for the end) and a time make 20
    // arguments. The other string lacks the time and must be refused, while a 21st argument is
    // ignored.
    const std::string twenty = "1, 0,0,0, 0,0,-1, 0,1,0, 1,0,0, 1,0,-1, 0,1,0, 2";
    const std::string nineteen = "1, 0,0,0, 0,0,-1, 0,1,0, 1,0,0, 1,0,-1, 0,1,0";
    const struct
    {
        const char* method;
        std::string args;
        bool ok;
    } cases[] = {
        {"AddAnimationPath", nineteen, false},
        {"AddAnimationPath", twenty + ", 'extra'", true},
        {"AddAnimationPath", "'x', 0,0,0, 0,0,-1, 0,1,0, 1,0,0, 1,0,-1, 0,1,0, 2", false},
        {"SetCameraCenter", "1, 2", false},
        {"SetCameraUp", "0, 'up', 0", false},
        {"SetCameraEye", "", true},
        {"JumpToPoint", "", true},
        {"JumpToPoint", "'a', {}, nil", true},
        {"SpinAboutPoint", "4, 1", false},
        {"SpinAboutPoint", "nil, nil, 2", true},
        {"FollowFallingObjects", "", true},
    };
    // All cases use the same checkpoint, so moves begun by earlier rows are still there for later
    // ones. For SpinAboutPoint the third argument decides: "4, 1" fails without it, while nil for
    // the first two passes.
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, c.args), c.ok) << c.method << "(" << c.args << ")";

    ASSERT_TRUE(Call("IsAnimating", ""));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(Call("GetCameraEye", ""));
    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(Call("GetCameraUp", ""));
    ASSERT_EQ(results.size(), 3u);
}

TEST_F(CheckpointScriptTest, TheClassesOfferTheWorldObjectRowsThenTheElevenInOrder)
{
    const char* const eleven[] = {"AddAnimationPath", "IsAnimating",    "GetCameraEye",        "GetCameraCenter",
                                  "GetCameraUp",      "SetCameraEye",   "SetCameraCenter",     "SetCameraUp",
                                  "JumpToPoint",      "SpinAboutPoint", "FollowFallingObjects"};
    int rows = 0;
    // The table ends with a row whose name is null: 55 inherited rows plus 11 make 66, so the end
    // row is at index 66.
    while (CTxCheckpoint::luamethods[rows].name != nullptr)
        ++rows;
    ASSERT_EQ(rows, 66);
    for (int i = 0; i < 55; ++i)
    {
        EXPECT_STREQ(CTxCheckpoint::luamethods[i].name, CTxWorldObject::luamethods[i].name);
        EXPECT_STREQ(CTxFlyByPoint::luamethods[i].name, CTxWorldObject::luamethods[i].name);
    }
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_STREQ(CTxCheckpoint::luamethods[55 + i].name, eleven[i]);
        EXPECT_STREQ(CTxFlyByPoint::luamethods[55 + i].name, eleven[i]);
    }
    EXPECT_EQ(CTxFlyByPoint::luamethods[66].name, nullptr);
    Script(checkpoint, "n = 0 for k in pairs(CTxCheckpoint) do n = n + 1 end\n"
                       "m = 0 for k in pairs(CTxFlyByPoint) do m = m + 1 end");
    EXPECT_EQ(GlobalText("n"), "67"); // the rows and "new"
    EXPECT_EQ(GlobalText("m"), "67");
}

// The step count loses its fraction and is held to 3 to 100: 7.9 gives 7 nodes, -5 and NaN give 3,
// and 1e300 gives 100.
TEST_F(CheckpointScriptTest, SpinAboutPointBuildsThreeToAHundredNodesWhoseTimesAddUp)
{
    const struct
    {
        double steps;
        int nodes;
    } cases[] = {{2, 3}, {-5, 3}, {7.9, 7}, {500, 100}, {1e300, 100}, {std::nan(""), 3}};
    for (const auto& c : cases)
    {
        // Every case has its own simulation begin and end. The exact node counts below hold only
        // if nothing is left queued from the case before.
        checkpoint->OnSimulationBegin();
        checkpoint->SpinAboutPoint(c.steps, 1.0f, 6.0f, VTriple{0, 10, 0});
        // The first node runs already; the rest wait.
        EXPECT_EQ(checkpoint->IsAnimating(), 1);
        EXPECT_EQ(checkpoint->GetPathNodeCount(), c.nodes - 1) << c.steps;
        EXPECT_DOUBLE_EQ(checkpoint->GetCurrentPathNodeID(), 1.0);
        // The running node has left the queue, so its share is added by hand. For 7.9 steps that
        // is 6/7 of a second, and the six waiting nodes supply the rest of the 6 seconds.
        float total = 6.0f / static_cast<float>(c.nodes);
        for (std::int32_t i = 0; i < checkpoint->GetPathNodeCount(); ++i)
            total += checkpoint->GetPathNode(i)->GetTotalTime();
        EXPECT_NEAR(total, 6.0f, 1e-4f);
        checkpoint->OnSimulationEnd();
    }
    // Each node ends where the next begins, at the point's height and the same radius.
    checkpoint->SpinAboutPoint(4, 3.14159265f, 4.0f, VTriple{0, 10, 0});
    // Four steps leave three nodes waiting, so two neighbouring pairs are compared.
    for (std::int32_t i = 0; i + 1 < checkpoint->GetPathNodeCount(); ++i)
    {
        const CTxCheckpointPathNode* a = checkpoint->GetPathNode(i);
        const CTxCheckpointPathNode* b = checkpoint->GetPathNode(i + 1);
        ExpectNear(a->GetEndEye(), b->GetStartEye());
        EXPECT_FLOAT_EQ(a->GetEndEye().y, 10.0f);
    }
    const CTxCheckpointPathNode* last = checkpoint->GetPathNode(checkpoint->GetPathNodeCount() - 1);
    // The radius is the start eye's (the camera model's bounds centre) distance from the point.
    const VTriple radial = VecSubtract(checkpoint->GetCheckpointVertex(), VTriple{0, 10, 0});
    // The point lies on the vertical axis, so hypot of x and z is directly the horizontal distance
    // from it.
    EXPECT_NEAR(std::hypot(last->GetEndEye().x, last->GetEndEye().z), std::hypot(radial.x, radial.z), 0.5f);
}

// With the point straight above the centre the horizontal radius is zero and gives no direction to
// turn from. Dividing by that length would put NaN into the matrix.
TEST_F(CheckpointScriptTest, AnOrbitAboutAPointStraightAboveStaysFinite)
{
    checkpoint->SpinAboutPoint(3, 1.0f, 3.0f, VecAdd(checkpoint->GetCenter(), VTriple{0, 5, 0}));
    // Five steps of one second run past the end of the three-second orbit, so the final pose is
    // covered too.
    for (int i = 0; i < 5; ++i)
    {
        gNow += 1000;
        checkpoint->Action(0.016f);
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(checkpoint->GetMatrix()[i]));
}

TEST_F(CheckpointScriptTest, AnEasedJumpStandsAtSineOfAQuarterTurnAtHalfTime)
{
    const VTriple start = Eye(checkpoint);
    const VTriple from = checkpoint->GetCenter();
    const VTriple target{10, 10, 20};
    // The last three arguments are the time in seconds, the id and the easing switch.
    ASSERT_TRUE(Call("JumpToPoint", "10,10,20, 0,0,0, 0,0,0, 2, 5, 1"));
    EXPECT_EQ(checkpoint->IsAnimating(), 1);
    ExpectNear(Eye(checkpoint), start); // the pose changes from the next step on
    gNow += 1000;
    checkpoint->Action(0.016f);
    // Half the time gives sin(0.5 * pi / 2), about 0.707, where a move without easing would be at
    // 0.5.
    const float h = std::sin(3.14159265f / 4.0f);
    ExpectNear(Eye(checkpoint), VecAdd(start, VecScale(VecSubtract(target, from), h)));
    gNow += 1000;
    checkpoint->Action(0.016f);
    ExpectNear(Eye(checkpoint), VecAdd(start, VecSubtract(target, from)));
    ExpectNear(checkpoint->GetUp(), VTriple{0, 1, 0}); // the zero up became (0, 1, 0)
    EXPECT_EQ(checkpoint->IsAnimating(), 0);
    EXPECT_EQ(checkpoint->GetEasing(), 0);
    // The id outlasts the move, while the easing switch goes back to 0.
    EXPECT_DOUBLE_EQ(checkpoint->GetCurrentPathNodeID(), 5.0);
}

TEST_F(CheckpointScriptTest, HugeScriptNumbersSaturateInsteadOfOverflowing)
{
    ASSERT_TRUE(Call("JumpToPoint", "1,2,3, 0,0,0, 0,1,0, 1e300, 1e300, 0"));
    // 1e300 does not fit a 64-bit integer, whose largest value is about 9.22e18, so the id must
    // stop near that limit.
    EXPECT_GT(checkpoint->GetCurrentPathNodeID(), 9e18);
    gNow += 1000;
    checkpoint->Action(0.016f);
    EXPECT_EQ(checkpoint->IsAnimating(), 1); // practically never ends, but is well defined
    ASSERT_TRUE(Call("JumpToPoint", "1,2,3, 0,0,0, 0,1,0, -1e300, -1e300, 0"));
    // The clock has not moved since the jump. Ending here also shows that the second jump replaced
    // the first, which would still be running.
    checkpoint->Action(0.016f);
    EXPECT_EQ(checkpoint->IsAnimating(), 0); // no time: ends on its first step
}

TEST_F(CheckpointScriptTest, QueuedNodesPlayInTurnAndAZeroTimeNodeEndsOnItsFirstStep)
{
    checkpoint->AddAnimationPath(7.9, VTriple{0, 0, 0}, VTriple{0, 0, -1}, VTriple{0, 1, 0}, VTriple{5, 0, 0},
                                 VTriple{5, 0, -1}, VTriple{0, 1, 0}, 0.0f);
    checkpoint->AddAnimationPath(8, VTriple{5, 0, 0}, VTriple{5, 0, -1}, VTriple{0, 1, 0}, VTriple{5, 5, 0},
                                 VTriple{5, 5, -1}, VTriple{0, 1, 0}, 1.0f);
    EXPECT_DOUBLE_EQ(checkpoint->GetCurrentPathNodeID(), 7.0); // truncated
    EXPECT_EQ(checkpoint->GetPathNodeCount(), 1);
    // The first node jumped the checkpoint to its start pose at once.
    ExpectNear(Eye(checkpoint), VecAdd(VTriple{0, 10, 20}, VecSubtract(VTriple{0, 0, 0}, VTriple{0, 10, 20})));
    checkpoint->Action(0.016f); // same millisecond: h = 1, the node ends, the next starts
    EXPECT_DOUBLE_EQ(checkpoint->GetCurrentPathNodeID(), 8.0);
    EXPECT_EQ(checkpoint->GetPathNodeCount(), 0);
    ExpectNear(Eye(checkpoint), VTriple{5, 0, 0});
    // Half of the second node's one second, without easing: y goes from 0 to 2.5.
    gNow += 500;
    checkpoint->Action(0.016f);
    ExpectNear(Eye(checkpoint), VTriple{5, 2.5f, 0});
    // Now 1100 ms into a 1000 ms node. The pose must stop at y = 5 and not run on to 5.5.
    gNow += 600;
    checkpoint->Action(0.016f);
    ExpectNear(Eye(checkpoint), VTriple{5, 5, 0});
    EXPECT_EQ(checkpoint->IsAnimating(), 0);
}

TEST_F(CheckpointScriptTest, AnAnimationDoneAnswerOfOneHoldsTheMove)
{
    // The handler answers 1 twice and then 0. The first 13 characters of tostring(cp) are exactly
    // the class name; what follows differs from object to object.
    Script(checkpoint, "asked = 0 got = ''\n"
                       "function OnAnimationDone(cp, id) asked = asked + 1\n"
                       "  got = tostring(cp):sub(1, 13) .. ' ' .. id\n"
                       "  if asked < 3 then return 1 end return 0 end");
    checkpoint->OnSimulationBegin();
    checkpoint->JumpToPoint(VTriple{0, 0, 30}, VTriple{0, 0, 0}, VTriple{0, 1, 0}, 0.5, 4, 0);
    gNow += 600;
    checkpoint->Action(0.016f);
    EXPECT_EQ(checkpoint->IsAnimating(), 1);
    EXPECT_EQ(GlobalText("asked"), "1");
    EXPECT_EQ(GlobalText("got"), "CTxCheckpoint 4");
    // The clock stands still, yet the handler is asked again: a held move puts the question on
    // each step until the answer is no longer 1.
    checkpoint->Action(0.016f);
    EXPECT_EQ(checkpoint->IsAnimating(), 1);
    checkpoint->Action(0.016f);
    EXPECT_EQ(checkpoint->IsAnimating(), 0);
    EXPECT_EQ(GlobalText("asked"), "3");
}

// A handler that raises an error must not count as answering 1, or the camera would be held for
// good.
TEST_F(CheckpointScriptTest, AnAnimationDoneErrorIsLoggedAndEndsTheMove)
{
    Script(checkpoint, "function OnAnimationDone(cp, id) error('stuck') end");
    checkpoint->OnSimulationBegin();
    checkpoint->JumpToPoint(VTriple{0, 0, 30}, VTriple{0, 0, 0}, VTriple{0, 1, 0}, 0.1, 1, 0);
    gNow += 200;
    checkpoint->Action(0.016f);
    EXPECT_EQ(checkpoint->IsAnimating(), 0);
}

TEST_F(CheckpointScriptTest, HintsObjectivesAndFlyByPointsReachTheirHandlersAsCheckpoints)
{
    CTxCheckpoint* points[] = {new CTxHint(), new CTxObjective("Goal"), new CTxFlyByPoint(3)};
    std::string text;
    for (CTxCheckpoint* point : points)
    {
        // Fourteen characters take in the space after the class name, so a longer name starting
        // the same way would not match. The handler turns on the action loop flag before OnAction
        // is expected, and "or ''" starts the shared globals from nil.
        Script(point, "function OnSimulationBegin(o) seen = (seen or '') .. tostring(o):sub(1, 14) .. ';'\n"
                      "  o:SetExecuteActionLoopFlag(true) end\n"
                      "function OnAction(o, dt) acted = (acted or '') .. tostring(o):sub(1, 14) .. ';' end");
        point->OnSimulationBegin();
        point->Action(0.02f);
        point->OnSimulationEnd();
    }
    EXPECT_EQ(GlobalText("seen"), "CTxCheckpoint ;CTxCheckpoint ;CTxCheckpoint ;");
    EXPECT_EQ(GlobalText("acted"), "CTxCheckpoint ;CTxCheckpoint ;CTxCheckpoint ;");
    for (CTxCheckpoint* point : points)
        point->Release();
}

TEST_F(CheckpointScriptTest, TimersFireLateByTheRightTime)
{
    Script(checkpoint, "fired = ''\n"
                       "function OnTimer(o, id, late) fired = fired .. tostring(o):sub(1, 13) .. ' ' .. id .. ':' ..\n"
                       "  string.format('%.2f', late) end");
    checkpoint->SetWorld(set);
    checkpoint->OnSimulationBegin();
    // Timers follow the physics time, not the checkpoint clock. Set at 1.0 for 0.5 seconds, the
    // timer is due at 1.5; the step at 1.75 reports it 0.25 late, whatever step length is passed
    // to Action.
    physics->running = 1;
    physics->elapsed = 1.0f;
    ASSERT_EQ(1, checkpoint->SetTimer(6, 0.5f));
    physics->elapsed = 1.75f;
    checkpoint->Action(0.01f);
    EXPECT_EQ(GlobalText("fired"), "CTxCheckpoint 6:0.25");
}

TEST_F(CheckpointScriptTest, FollowingFallingObjectsMovesHalfWayAndDropsFinishedEntries)
{
    auto* level = new ChaseSet();
    CTxWorldObject* a = new CTxWorldObject();
    a->SetName("A");
    a->SetModel(ModelWithParts({"A"}), 1);
    CTxWorldObject* b = new CTxWorldObject();
    b->SetName("B");
    b->SetModel(ModelWithParts({"B"}), 1);
    CTxWorldObject* done = new CTxWorldObject();
    float t[16];
    // The model's centre lies half a unit from its origin on each axis, hence the offsets of 0.5.
    Translation(9.5f, -0.5f, -0.5f, t); // centre (10, 0, 0)
    a->SetMatrix(t, 1);
    Translation(19.5f, -0.5f, -0.5f, t); // centre (20, 0, 0)
    b->SetMatrix(t, 1);
    level->objects.Add(done);
    level->times.Add(0.0f);
    level->objects.Add(a);
    level->times.Add(2.0f);
    level->objects.Add(b);
    // This entry stays in the list and counts towards the target, while the entries of -1 and -2
    // further down are dropped. Being negative is therefore not enough to remove an entry.
    level->times.Add(-99999.0f);
    checkpoint->SetWorld(level);

    const VTriple startEye = checkpoint->GetCenter();
    const VTriple before = Eye(checkpoint);
    const VTriple markerStart = checkpoint->GetCheckpointCenter()->GetCenter();
    const VTriple markerBefore = checkpoint->GetCheckpointCenterVertex();
    ASSERT_TRUE(Call("FollowFallingObjects", ""));
    EXPECT_EQ(level->objects.GetSize(), 2u); // the entry of time 0 is gone
    // Removing the first entry moves the others down, so index 0 now means a in both lists.
    EXPECT_EQ(level->objects[0], a);
    // Target (15, 0, 0) seen from 48 beyond it along the level's fall direction and 48 up.
    const VTriple eyeTarget{63, 48, 0};
    ExpectNear(Eye(checkpoint), VecAdd(before, VecScale(VecSubtract(eyeTarget, startEye), 0.5f)));
    ExpectNear(checkpoint->GetCheckpointCenterVertex(),
               VecAdd(markerBefore, VecScale(VecSubtract(VTriple{15, 0, 0}, markerStart), 0.5f)));

    // Nothing counting: nothing moves.
    level->times[0] = -1.0f;
    // With both times below zero the two entries are removed and no target remains, so the pose
    // must stay exactly where it was.
    level->times[1] = -2.0f;
    const VTriple held = Eye(checkpoint);
    checkpoint->FollowFallingObjects();
    ExpectNear(Eye(checkpoint), held);
    EXPECT_EQ(level->objects.GetSize(), 0u);

    // The checkpoint (and the body the level gave it) goes before the level.
    checkpoint->Release();
    // A fresh checkpoint for TearDown, which releases this member in any case.
    checkpoint = new CTxCheckpoint('A');
    a->Release();
    b->Release();
    done->Release();
    level->Release();
}
