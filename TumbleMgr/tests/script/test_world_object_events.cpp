// World object script events and simulation hooks over a real scripting engine: handlers found by
// the object's prefix, the contact refusal rule, "OnInitialCollision" staying armed, strict
// timers with their lateness, "OnAction", errors logged as "TXLUA : " lines, and the
// pre-simulation state put back.
#include <string>
#include <vector>

#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxParrot.h"
#include "TxParticle.h"
#include "TxScriptBridge.h"
#include "world/world_fixture.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"

namespace
{

// Console callback: param is the vector handed over with it when the console is made, here the
// fixture's lines, and each text message becomes one entry there.
void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void* param)
{
    // The data pointer is read as zero-terminated wide text further down, which holds for the text
    // format alone, so messages in another format are left out before the cast.
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    // Each unit is cut down to one char, which keeps ASCII intact. A character outside that range
    // would not survive, so the tests compare ASCII text.
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}

} // namespace

// Gives each test its own scripting engine, bridge, console and one placed object. A test defines
// handlers through Script, drives the object's simulation hooks directly, then reads the outcome
// from Lua globals with Global or from the logged lines. The physics and set members used by the
// tests are inherited from WorldTest.
class EventTest : public WorldTest
{
protected:
    // Runs the base set-up first, since the object is placed in the world it prepares, and
    // installs the bridge before any script is parsed.
    void SetUp() override
    {
        WorldTest::SetUp();
        engine = new CZelScriptingEngine();
        bridge = new CTxZelScriptingModule(engine);
        TumbleMgr_SetScriptingModule(bridge);
        // The console keeps the address of lines as its callback parameter, so the vector has to
        // stay in place until the console is removed in TearDown.
        console = new CTxConsole(CZelString("Script"), &CollectLine, &lines);
        TumbleMgr_AddConsole(console);
        object = PlacedObject("Gate");
    }

    // Undoes SetUp step by step: the object goes while the Lua state and the bridge are still
    // there, and the base class is torn down last.
    void TearDown() override
    {
        object->Release();
        // Taken off the manager before this test gives up its reference, so that no later message
        // is sent through a console whose vector is about to vanish.
        TumbleMgr_RemoveConsole(console);
        console->Release();
        // The state is found by a fixed key that each test shares. Freeing it here keeps globals
        // such as a handler or a counter from leaking into the next test, and it happens while the
        // bridge is still installed.
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        // The manager's pointer is cleared before the bridge and the engine are released, so it is
        // not left pointing at a module that has gone.
        TumbleMgr_SetScriptingModule(nullptr);
        bridge->Release();
        engine->Release();
        WorldTest::TearDown();
    }

    // Parses the object's script into the level's state as the level does, and prepares it.
    void Script(const std::string& text)
    {
        // Puts the object's prefix before the function names, so a handler written as OnCollide is
        // defined as this object's own global function.
        const CZelString massaged = TxMassageScriptContent(CZelString(text.c_str()), TxGetScriptProcPrefix(object));
        // A failed ASSERT returns from this helper alone: the preparation below is skipped and the
        // calling test carries on.
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, massaged.GetString()));
        // Has to come after the parse, because preparing records which handlers exist at that
        // moment. One defined later is not called until the object is prepared again.
        object->PrepareLuaEvents();
    }

    // Reads a global of the level's state as a number. lua_tonumber gives 0 for nil and for values
    // that are no number, so an expected 0 does not tell an unset global from one that holds zero.
    double Global(const char* name)
    {
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        // Takes off the value that lua_getglobal pushed, so repeated reads leave the stack at its
        // old height.
        lua_pop(L, 1);
        return value;
    }

    CZelScriptingEngine* engine = nullptr;
    CTxZelScriptingModule* bridge = nullptr;
    CTxConsole* console = nullptr;
    // Messages in the order they arrived, one entry each; the tests look at its size, its first or
    // its last entry.
    std::vector<std::string> lines;
    CTxWorldObject* object = nullptr;
};

// Pins the form of the prefix, the rewriting of function names, and the flags that tell which
// events have a handler.
TEST_F(EventTest, PrefixAndRewriteNameTheObjectsHandlers)
{
    const CZelString prefix = TxGetScriptProcPrefix(object);
    char expected[40];
    // The prefix is built from the object's address in lower-case hex: an object at 0x1a2b0 gets
    // "TX1a2b0_". Two live objects therefore cannot share a prefix. With 16 hex digits the text
    // takes 20 bytes with its terminator, well within the 40.
    std::snprintf(expected, sizeof(expected), "TX%lx_", reinterpret_cast<unsigned long>(object));
    EXPECT_STREQ(expected, prefix.GetString());
    // The plain helper f is renamed as well as the event handler, so the rewriting goes by the
    // function keyword and not by a list of known events.
    EXPECT_STREQ(
        (std::string("function ") + expected + "OnAction(o, dt) end function " + expected + "f() end").c_str(),
        TxMassageScriptContent(CZelString("function OnAction(o, dt) end function f() end"), prefix).GetString());
    // Defines one handler, so that the collide flag comes out set and the action flag, looked up
    // in the same preparation, comes out clear.
    Script("function OnCollide(o, other) return 0 end");
    EXPECT_EQ(1, object->IsLuaEventPrepared(CTxWorldObject::LUA_EVENT_COLLIDE));
    EXPECT_EQ(0, object->IsLuaEventPrepared(CTxWorldObject::LUA_EVENT_ACTION));
}

// Runs one contact for each kind of value a handler can return and compares whether the object
// accepts it.
TEST_F(EventTest, ContactResultsFollowTheRefusalRule)
{
    struct Case
    {
        const char* result;
        int accepted;
    };
    // A contact is refused when the result reads as a number whose whole part is 1: 1.7 counts as
    // 1, and so does the text "1". The value true is no number in Lua and 2 is another number, so
    // both accept, as do nil and a handler that fails.
    const Case cases[] = {{"1", 0}, {"1.7", 0}, {"\"1\"", 0}, {"true", 1}, {"2", 1}, {"nil", 1}, {"error('no')", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        // Each pass defines the same prefixed global again, so the new handler replaces the one of
        // the case before.
        Script(std::string("function OnCollide(o, other) return ") + c.result + " end");
        EXPECT_EQ(c.accepted, object->OnSimulationCollide(nullptr));
    }
    // The erroring handler was logged and counted as no veto.
    ASSERT_FALSE(lines.empty());
    // Finding the tag at position 0 means the line starts with it; a tag further inside the line
    // would fail here.
    EXPECT_EQ(0u, lines.back().find("TXLUA : "));
    EXPECT_NE(std::string::npos, lines.back().find("no"));
}

// Traces four contacts. The first two raise asked to 1 and 2 and return 1, so they are refused.
// The third raises asked to 3, returns nothing and is accepted. The fourth no longer asks the
// initial handler and goes to OnCollide alone.
TEST_F(EventTest, InitialCollisionStaysArmedUntilItAccepts)
{
    Script("asked = 0 collided = 0\n"
           "function OnInitialCollision(o, other) asked = asked + 1 if asked < 3 then return 1 end end\n"
           "function OnCollide(o, other) collided = collided + 1 end");
    object->OnSimulationBegin();
    EXPECT_EQ(0, object->OnSimulationCollide(nullptr));
    EXPECT_EQ(0, object->OnSimulationCollide(nullptr));
    // A contact refused by the initial handler ends there: OnCollide has not been called for
    // either of the two.
    EXPECT_EQ(0.0, Global("collided"));
    // Sets the clock before the accepted contacts, so the 2.5 checked at the end can come from
    // nowhere else.
    physics->elapsed = 2.5f;
    physics->running = 1;
    EXPECT_EQ(1, object->OnSimulationCollide(nullptr));
    EXPECT_EQ(1, object->OnSimulationCollide(nullptr));
    EXPECT_EQ(3.0, Global("asked"));
    // The third contact ran both handlers, the initial one and then OnCollide, and the fourth
    // added the second count.
    EXPECT_EQ(2.0, Global("collided"));
    EXPECT_FLOAT_EQ(2.5f, object->GetLastCollisionTime());
}

// The other object of a contact reaches the script as the class of its kind, so the script can
// call that kind's own methods on it.
TEST_F(EventTest, TheOtherObjectOfAContactGoesAsTheClassOfItsKind)
{
    // The handler stores its second argument in the global got, which lets the test inspect the
    // value after the call has returned.
    Script("function OnCollide(o, other) got = other return 0 end");
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    struct Case
    {
        const char* kind;
        CTxWorldObject* other;
        // Each kind needs its own instantiation of the binder's check. The lambdas capture
        // nothing, so they convert to this plain function pointer and fit in one table.
        bool (*isClass)(lua_State*, int);
    };
    // The table holds one reference to each new object, and the loop gives it back with Release
    // once that case has been checked.
    const Case cases[] = {
        {"domino", new CTxDomino(),
         [](lua_State* L, int i) { return CZelLuaBinder<CTxDomino>::check(L, i) != nullptr; }},
        {"emitter", new CTxParticleEmitter(),
         [](lua_State* L, int i) { return CZelLuaBinder<CTxParticleEmitter>::check(L, i) != nullptr; }},
        {"checkpoint", new CTxCheckpoint(),
         [](lua_State* L, int i) { return CZelLuaBinder<CTxCheckpoint>::check(L, i) != nullptr; }},
        {"parrot", new CTxParrot(set, "Polly"),
         [](lua_State* L, int i) { return CZelLuaBinder<CTxParrot>::check(L, i) != nullptr; }},
        {"fly-by point", new CTxFlyByPoint(),
         [](lua_State* L, int i) { return CZelLuaBinder<CTxFlyByPoint>::check(L, i) != nullptr; }},
        {"plain object", new CTxWorldObject(),
         [](lua_State* L, int i) { return CZelLuaBinder<CTxWorldObject>::check(L, i) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        object->OnSimulationCollide(c.other);
        lua_getglobal(L, "got");
        // Checked before the release below, while this test still holds its own reference to the
        // object behind the value.
        EXPECT_TRUE(c.isClass(L, -1));
        lua_pop(L, 1);
        c.other->Release();
    }
    // At this point got still holds the object of the last case, so finding nil shows that the
    // handler ran and overwrote it.
    object->OnSimulationCollide(nullptr);
    lua_getglobal(L, "got");
    EXPECT_TRUE(lua_isnil(L, -1)) << "a missing object goes as nil";
    lua_pop(L, 1);
}

// Follows timers by their due times. Set at 1.0, timers 1, 2 and 3 fall due at 1.5, 1.25 and 6.0,
// so they fire in an order other than that of their setting.
TEST_F(EventTest, TimersFireStrictlyAfterTheirTimeInOrderWithLateness)
{
    // The handler appends "id:lateness " to fired and counts in n. For timer 1 it also sets timer
    // 9 with no delay, which adds a timer while due ones are being handled.
    Script("fired = '' n = 0\n"
           "function OnTimer(o, id, late) fired = fired .. id .. ':' .. string.format('%.2f', late) .. ' '\n"
           "  n = n + 1 if id == 1 then o:SetTimer(9, 0) end end");
    physics->running = 1;
    physics->elapsed = 1.0f;
    ASSERT_EQ(1, object->SetTimer(1, 0.5f));
    ASSERT_EQ(1, object->SetTimer(2, 0.25f));
    ASSERT_EQ(1, object->SetTimer(3, 5.0f));
    // A negative delay is refused with 0 and adds no timer, which the count further down confirms.
    EXPECT_EQ(0, object->SetTimer(4, -1.0f));
    physics->elapsed = 1.5f; // timer 2 is late by 0.25; timer 1 is due exactly now: not yet
    object->Action(0.01f);
    // Timer 1, due at 1.5, is now late by 0.50. Timer 9 is set in this same step and is due at
    // 2.0, which has been reached but not passed.
    physics->elapsed = 2.0f;
    object->Action(0.01f);
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    lua_getglobal(L, "fired");
    EXPECT_STREQ("2:0.25 1:0.50 ", lua_tostring(L, -1));
    lua_pop(L, 1);
    // Timer 9, set by the handler with no delay, waits for a later step.
    EXPECT_EQ(2, object->GetTimerCount());
    physics->elapsed = 2.1f;
    // At 2.1 the clock has passed the 2.0 of timer 9, so it fires and brings n to 3.
    object->Action(0.01f);
    EXPECT_EQ(3.0, Global("n"));
    // Timer 3 has not come due yet; ending the simulation drops it.
    object->OnSimulationEnd();
    EXPECT_EQ(0, object->GetTimerCount());
}

// Covers the flag that gates OnAction, from its setting in OnSimulationBegin to its clearing at
// the end, and a handler that fails in the middle of a run.
TEST_F(EventTest, ActionRunsOnlyWhileTheLoopFlagIsSetAndErrorsAreLoggedVerbatim)
{
    Script("steps = 0\n"
           "function OnSimulationBegin(o) o:SetExecuteActionLoopFlag(true) end\n"
           "function OnAction(o, dt) steps = steps + dt if steps > 0.15 then error('100% stuck') end end");
    // The handler is prepared but the flag is not yet set, so this step adds nothing.
    object->Action(0.1f);
    EXPECT_EQ(0.0, Global("steps"));
    object->OnSimulationBegin();
    EXPECT_EQ(1, object->GetExecuteActionLoopFlag());
    object->Action(0.1f);
    // The second step makes steps 0.2, which is over 0.15, so the handler raises its error after
    // the addition. The global keeps the 0.2 and one line is logged.
    object->Action(0.1f);
    // Each dt is a float widened to a double, so the sum is not exactly 0.2 and needs a tolerance.
    EXPECT_NEAR(0.2, Global("steps"), 1e-6);
    ASSERT_EQ(1u, lines.size());
    // The percent sign has to come through unchanged. Were the message used as a printf format, "%
    // s" would be taken as a conversion.
    EXPECT_NE(std::string::npos, lines[0].find("100% stuck"));
    EXPECT_EQ(0u, lines[0].find("TXLUA : "));
    object->OnSimulationEnd();
    EXPECT_EQ(0, object->GetExecuteActionLoopFlag());
}

// Drives a contact and a due timer on an object that has no script at all.
TEST_F(EventTest, WithoutHandlersContactsAreAcceptedAndTimersDroppedSilently)
{
    physics->elapsed = 1.0f;
    EXPECT_EQ(1, object->OnSimulationCollide(nullptr));
    // The collision time is recorded even though no handler took part in accepting the contact.
    EXPECT_FLOAT_EQ(1.0f, object->GetLastCollisionTime());
    object->SetTimer(5, 0.0f);
    physics->elapsed = 2.0f;
    // Timer 5 was due at 1.0 and the clock stands at 2.0, so it is taken off the list although
    // nothing can receive it, and no error is logged.
    object->Action(0.1f);
    EXPECT_EQ(0, object->GetTimerCount());
    EXPECT_TRUE(lines.empty());
}

// Remembers a state at x = 1 with a red colour, changes both during the run, then recalls and
// compares.
TEST_F(EventTest, PreSimulationStateIsRememberedOnceAndRecalled)
{
    float start[16];
    Translation(1, 0, 0, start);
    object->SetMatrix(start, 0);
    object->SetToppleState(CTxWorldObject::TOPPLE_STANDING);
    // The qualified name calls the base class's version directly, without virtual dispatch. The
    // read further down uses the same form.
    object->CTxObject::SetProperty("Colour", CTxVariant("red"));
    object->RememberPreSimulationState();
    physics->running = 1;
    float moved[16];
    Translation(4, 0, 0, moved);
    object->SetMatrix(moved, 0);
    // Called while the object stands at x = 4: had it replaced the first state, the recall would
    // leave the object at 4 and not at 1.
    object->RememberPreSimulationState(); // kept already: the first state stays
    object->SetProperty("Colour", CTxVariant("blue"));
    object->SetToppleState(CTxWorldObject::TOPPLE_TOPPLING);
    // The object is toppling during this step, so the whole 0.5 counts as time in motion.
    object->Action(0.5f);
    EXPECT_FLOAT_EQ(0.5f, object->GetTimeInMotion());
    // The run is marked as over before the recall, so the old state is put back with the physics
    // stopped.
    physics->running = 0;
    object->RecallPreSimulationState();
    EXPECT_TRUE(Near(start, object->GetMatrix()));
    EXPECT_STREQ("red", object->CTxObject::GetProperty("Colour")->GetString().GetString());
    // The topple state is not put back here.
    EXPECT_EQ(CTxWorldObject::TOPPLE_TOPPLING, object->GetToppleState());
}

// Sends one beam at the object under each behaviour and looks at the stop flag and the outgoing
// direction.
TEST_F(EventTest, LaserBehaviourDecidesTheBeam)
{
    const VTriple direction{1, -1, 0};
    // The floor's normal is (0, 1, 0). Reflecting d as d - 2(d.n)n with d = (1, -1, 0) gives d.n =
    // -1 and so (1, 1, 0), the value in the first case.
    const Plane4 floor{0, 1, 0, 0};
    struct Case
    {
        ETXLaserBehaviorType behaviour;
        int stop;
        VTriple out;
    };
    const Case cases[] = {
        {TX_LASER_REFLECT, 0, {1, 1, 0}}, {TX_LASER_TRANSPARENT, 0, {1, -1, 0}}, {TX_LASER_BLOCK, 1, {7, 7, 7}}};
    for (const Case& c : cases)
    {
        object->SetLaserBehavior(c.behaviour, 0);
        // Both outputs start with values that no case computes. A blocked beam leaves the
        // direction at 7, and a stop flag that was never written would show as -1.
        VTriple out{7, 7, 7};
        int stop = -1;
        object->OnLaserIntersect(nullptr, nullptr, VTriple{}, direction, floor, out, stop);
        EXPECT_EQ(c.stop, stop);
        EXPECT_NEAR(c.out.x, out.x, 1e-5);
        EXPECT_NEAR(c.out.y, out.y, 1e-5);
    }
}

namespace
{

// The order counts: the test below compares this list with the class's table index by index, so a
// method added to the table needs its name at the same position here.
const char* const kMethods[] = {"Log",
                                "GetID",
                                "GetName",
                                "GetDominoSet",
                                "GetToppleState",
                                "IsDomino",
                                "GetAllowStacking",
                                "SetAllowStacking",
                                "GetViewOnly",
                                "SetViewOnly",
                                "Freeze",
                                "Unfreeze",
                                "Transform",
                                "TransformAboutObject",
                                "TextureTransform",
                                "Translate",
                                "Rotate",
                                "Scale",
                                "GetMatrix",
                                "SetMatrix",
                                "GetCenter",
                                "GetForwardDirection",
                                "GetUpDirection",
                                "GetBounds",
                                "ApplyImpulse",
                                "GetProperty",
                                "SetProperty",
                                "PhysicsEnable",
                                "PhysicsDisable",
                                "GetFrozen",
                                "SetFrozen",
                                "LuaDefCmdBtnDown",
                                "GetVelocity",
                                "GetVelocityMagnitude",
                                "GetOmega",
                                "GetOmegaMagnitude",
                                "GetExecuteActionLoopFlag",
                                "SetExecuteActionLoopFlag",
                                "SetVelocity",
                                "SetOmega",
                                "RndNum",
                                "SetTimer",
                                "GetToyBoxItemSourceID",
                                "GetGroup",
                                "SetGroup",
                                "PlaySound",
                                "GetIsLaserEndContact",
                                "SetWindVector",
                                "SetLaserBehavior",
                                "GetDistanceFromObject",
                                "GetDirectionTowardObject",
                                "IsInPoweredCircuit",
                                "GetTimeInMotion",
                                "AddToAutoToppleCam",
                                "RemoveFromAutoToppleCam"};

// Copies the strings out and deletes the originals, which the caller of the catalogue methods
// owns. The array keeps its now dangling pointers, so a list can go through here once and must not
// be read afterwards.
std::vector<std::string> Texts(T_ZELArray<CZelString*>& list)
{
    std::vector<std::string> out;
    for (ZELDWORD i = 0; i < list.GetSize(); ++i)
    {
        out.push_back(list[i]->GetString());
        delete list[i];
    }
    return out;
}

} // namespace

// Pins the method table and the event and function catalogues, so that a change to a name, a
// prototype or the order shows up here.
TEST_F(EventTest, MethodTableAndCataloguesAreTheOnesDesignersSee)
{
    std::size_t count = 0;
    // The table ends with a row whose name is null, and count steps along with the row to index
    // the expected names.
    for (const auto* row = CTxWorldObject::luamethods; row->name != nullptr; ++row, ++count)
    {
        // Stops the test before a longer table could make the next line read past the end of
        // kMethods.
        ASSERT_LT(count, std::size(kMethods));
        EXPECT_STREQ(kMethods[count], row->name);
    }
    // The loop by itself would accept a table that is too short; the exact count catches missing
    // rows at the end.
    EXPECT_EQ(55u, count);

    // The event name is matched without regard to case, and the prototype comes back in its own
    // spelling.
    EXPECT_EQ("function OnCollide(world_object, other_object)",
              std::string(object->GetLuaEventPrototype("oNcOLLIDE").GetString()));
    EXPECT_EQ("function OnCmdBtnDown(world_object, command, vx, vy, x,y,z)",
              std::string(object->GetLuaEventPrototype("OnCmdBtnDown").GetString()));
    // This name has no prototype here, and the lookup answers with an empty string.
    EXPECT_TRUE(object->GetLuaEventPrototype("OnPreExecuteGameCmd").IsEmpty());
    T_ZELArray<CZelString*> events;
    object->GetSupportedLuaEvents(events);
    // OnCmdBtnDown has a prototype, as checked above, yet it is not among the supported events:
    // the two lookups do not cover the same set.
    EXPECT_EQ((std::vector<std::string>{"OnAction", "OnCollide", "OnInitialCollision", "OnSimulationBegin", "OnTimer"}),
              Texts(events));
    T_ZELArray<CZelString*> functions;
    object->GetSupportedLuaFunctions(functions);
    const std::vector<std::string> names = Texts(functions);
    // The catalogue offers 24 names, fewer than the 55 that can be called. Its size, first and
    // last entries are what is pinned here.
    ASSERT_EQ(24u, names.size());
    EXPECT_EQ("ApplyImpulse", names.front());
    EXPECT_EQ("Unfreeze", names.back());
}

// Runs one script that calls many methods with missing, odd or out-of-range arguments, then checks
// the effects on the object and in the globals.
TEST_F(EventTest, MethodsFollowTheirArgumentConventions)
{
    // Lit starts as a bool and Label as a string, so the script's number can show what happens to
    // an existing property of each type.
    object->CTxObject::SetProperty("Lit", CTxVariant(TXVAR_BOOL));
    object->CTxObject::SetProperty("Label", CTxVariant("x"));
    float start[16];
    Translation(1, 1, 1, start);
    object->SetMatrix(start, 0);
    // The level state with the core's classes bound, as a parse leaves it.
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, ""));
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    ASSERT_NE(nullptr, L);
    // Binds the object to the global obj, so the unprefixed chunks below can call its methods
    // without going through an event handler.
    CZelLuaBinder<CTxWorldObject>::push(L, object, false);
    lua_setglobal(L, "obj");
    // Neither chunk-level names nor calls need the prefix here, as the text is parsed directly and
    // defines no functions. The parse has to return 1, so none of these calls may raise a Lua
    // error.
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE,
                            "missing = obj:GetProperty('Fresh')\n"
                            "texted = obj:GetProperty('Named', 'hello')\n"
                            "obj:SetProperty('Lit', 5) obj:SetProperty('Label', 2) obj:SetProperty('Word', 'w')\n"
                            "obj:SetTimer(7, -1) obj:SetTimer(7, 0)\n"
                            "obj:SetWindVector(0, 0, 5, -3, -1)\n"
                            "obj:SetLaserBehavior(3) laser3 = obj:GetProperty('LaserBehavior')\n"
                            "nothing = select('#', obj:GetToyBoxItemSourceID())\n"
                            "same = obj:RndNum(5, 5)\n"
                            "obj:Scale() obj:Rotate(1.0)\n"
                            "obj:Translate(1, 2, 3)\n"
                            "m = obj:GetMatrix() tx = m[13]\n"
                            "name = obj:GetName()"));
    // Reading an unknown property creates it: without a default it becomes the number 0, and with
    // the default 'hello' it becomes a string.
    EXPECT_EQ(0.0, Global("missing"));
    ASSERT_NE(nullptr, object->CTxObject::GetProperty("Fresh"));
    EXPECT_EQ(TXVAR_DOUBLE, object->CTxObject::GetProperty("Fresh")->GetType());
    EXPECT_EQ(TXVAR_STRING, object->CTxObject::GetProperty("Named")->GetType());
    // A bool property keeps its type when given a number, so 5 is stored as true. The string
    // property Label, given 2, turns into a double instead.
    EXPECT_EQ(TXVAR_BOOL, object->CTxObject::GetProperty("Lit")->GetType());
    EXPECT_EQ(1, object->CTxObject::GetProperty("Lit")->GetBool());
    EXPECT_EQ(TXVAR_DOUBLE, object->CTxObject::GetProperty("Label")->GetType());
    EXPECT_EQ(TXVAR_STRING, object->CTxObject::GetProperty("Word")->GetType());
    // The delay of -1 was refused and the delay of 0 accepted, which leaves one timer.
    EXPECT_EQ(1, object->GetTimerCount());
    // The script passed -3 and -1 for these two; negative values are raised to 0, while the
    // vector's 5 is kept.
    EXPECT_FLOAT_EQ(0.0f, object->CTxObject::GetProperty("Wind_R")->GetFloat());
    EXPECT_FLOAT_EQ(0.0f, object->CTxObject::GetProperty("Wind_LinAtten")->GetFloat());
    EXPECT_FLOAT_EQ(5.0f, object->CTxObject::GetProperty("Wind_Z")->GetFloat());
    EXPECT_EQ(3, static_cast<int>(object->GetLaserBehavior()));
    // select('#') counts the results of the call, so 0 means that nothing was returned, not even a
    // nil.
    EXPECT_EQ(0.0, Global("nothing"));
    EXPECT_EQ(5.0, Global("same"));
    // Scale without factors and a rotation without an axis leave the object as it was.
    EXPECT_FLOAT_EQ(2.0f, Global("tx"));
    EXPECT_FLOAT_EQ(1.0f, object->GetMatrix()[0]);
    EXPECT_FLOAT_EQ(3.0f, object->GetMatrix()[13]);

    for (const char* code : {"obj:SetLaserBehavior(4)", "obj:SetLaserBehavior(-1)"})
    {
        // Sets a valid 3 first, so that the 0 found after 4 or -1 must come from the out-of-range
        // call and not from an earlier state.
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, "obj:SetLaserBehavior(3)"));
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, code));
        EXPECT_EQ(0, static_cast<int>(object->GetLaserBehavior())) << code;
    }
}

// Passes tables of right and wrong length, and values that are no table, and compares where the
// object ends up.
TEST_F(EventTest, AMatrixIsATableOfExactlySixteenEntriesReadAsNumbers)
{
    float start[16];
    Translation(1, 1, 1, start);
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, ""));
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    ASSERT_NE(nullptr, L);
    CZelLuaBinder<CTxWorldObject>::push(L, object, false);
    lua_setglobal(L, "obj");
    struct Case
    {
        const char* code;
        float x, y, z; // the translation after the call
    };
    // In the first case the last row is 4, '5', 'x', 1: the text '5' reads as 5 and 'x' as 0, so
    // the object lands at (4, 5, 0). Tables of 15 or 17 entries leave it at the starting (1, 1,
    // 1).
    const Case cases[] = {
        // Text that reads as a number counts as that number; any other entry reads 0.
        {"obj:SetMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 4,'5','x',1}, 0)", 4, 5, 0},
        // Arguments past the matrix leave the entries where they are.
        {"obj:SetMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 6,7,8,1}, 0, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20)",
         6, 7, 8},
        {"local m = {} for i = 1, 16 do m[i] = i == 13 and 2 or 0 end m[1] = 1 m[6] = 1 m[11] = 1 m[16] = 1 "
         "obj:SetMatrix(m, 0)",
         2, 0, 0},
        // Not a matrix: the object stays where it was.
        {"obj:SetMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 9,9,9}, 0)", 1, 1, 1},
        {"obj:SetMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 9,9,9,1, 1}, 0)", 1, 1, 1},
        {"obj:SetMatrix('matrix', 0)", 1, 1, 1},
        {"obj:SetMatrix(nil, 0)", 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        // Puts the object back at (1, 1, 1) before each case; otherwise a rejected matrix would
        // show the position of the case before.
        object->SetMatrix(start, 0);
        // The parse succeeds for the rejected values too: a bad matrix is ignored and raises no
        // script error.
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, c.code)) << c.code;
        // The translation sits in entries 12 to 14 of the C array, which are entries 13 to 15 of
        // the Lua table.
        EXPECT_FLOAT_EQ(c.x, object->GetMatrix()[12]) << c.code;
        EXPECT_FLOAT_EQ(c.y, object->GetMatrix()[13]) << c.code;
        EXPECT_FLOAT_EQ(c.z, object->GetMatrix()[14]) << c.code;
    }
}

// Calls a method without its argument inside a handler: the Lua error ends the handler, and the
// event logs it instead of passing it on to the test.
TEST_F(EventTest, AMissingRequiredArgumentIsLoggedByTheRunningEvent)
{
    Script("function OnSimulationBegin(o) o:SetAllowStacking() end");
    object->OnSimulationBegin();
    // An ASSERT, because the checks below index the first line and must not run on an empty
    // vector.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("TXLUA : "));
    EXPECT_NE(std::string::npos, lines[0].find("SetAllowStacking")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("number expected")) << lines[0];
}

// Separates two questions: whether a handler is defined, which holds back the default press, and
// whether it is prepared, which lets it run.
TEST_F(EventTest, ADefinedButtonHandlerReplacesTheDefaultPressEvenUnprepared)
{
    object->PrepareLuaEvents();
    Script(""); // nothing defined: prepared flags all clear
    // Parsed directly and not through Script, since Script would prepare the handler at once.
    ASSERT_EQ(
        1, TxLuaParse(TX_DOMINO_SET_STATE,
                      TxMassageScriptContent(
                          CZelString("pressed = 0 function OnCmdBtnDown(o, c, vx, vy, x, y, z) pressed = c + 10 end"),
                          TxGetScriptProcPrefix(object))
                          .GetString()));
    const VTriple hit{0, 0, 0};
    object->OnCmdBtnDown(0, 1, VDouble{0.5f, 0.5f}, &hit);
    // Defined after the preparation: the default does not run, and neither does the handler.
    EXPECT_EQ(0.0, Global("pressed"));
    object->PrepareLuaEvents();
    object->OnCmdBtnDown(0, 1, VDouble{0.5f, 0.5f}, &hit);
    // The handler stores its command plus 10, so 11 shows that the 1 passed as the second argument
    // arrived as the command.
    EXPECT_EQ(11.0, Global("pressed"));
    // Command 0 would have stored 10. The global still holds 11, so this call, which has no hit
    // point, did not reach the handler.
    object->OnCmdBtnDown(0, 0, VDouble{0.5f, 0.5f}, nullptr);
    EXPECT_EQ(11.0, Global("pressed"));
}

// Changes one property before the run and two during it, and reads back what the handler
// collected.
TEST_F(EventTest, PropertyChangesDuringTheRunReachTheScript)
{
    Script("seen = '' function OnPropertyChanged(o, name, value) seen = seen .. name .. '=' .. tostring(value) .. ' ' "
           "end");
    // The physics is not running yet, so this change is stored without telling the script; 2.5
    // does not appear in seen.
    object->SetProperty("Speed", CTxVariant(2.5f));
    physics->running = 1;
    object->SetProperty("Speed", CTxVariant(3.5f));
    object->SetProperty("Label", CTxVariant("on"));
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    lua_getglobal(L, "seen");
    // Both changes arrive in order with name and value, the number as a number and the text as
    // text. 3.5 is exact in binary, so it prints without stray digits.
    EXPECT_STREQ("Speed=3.5 Label=on ", lua_tostring(L, -1));
    lua_pop(L, 1);
}
