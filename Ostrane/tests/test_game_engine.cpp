// The game engine's main loop: module switches and their timing, players, the console keys and the
// internal module.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "game_test_support.h"
#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelPlayer.h"
#include "zelVariant.h"

namespace
{
using Log = EventLog;

// Gives each test a new host of 640 by 480, the size seen in the OnSize entries of the log. The
// tests mostly clear the log before the step they examine and then compare all of it, so an extra
// callback fails a test just as a missing or misplaced one does.
class GameEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.SetRenderWidth(640);
        host.SetRenderHeight(480);
    }
    // Starts the loop on module name as a host does: choose, switch, then idle.
    void Start(const char* name, const char* data = "")
    {
        // SetInitialModule only records the choice and PercolateGameModules carries it out. The
        // order matters: a switch with nothing recorded activates no module, and a choice made
        // while a module is active is ignored.
        host.SetInitialModule(CZelString(name), CZelVariant(data));
        host.PercolateGameModules();
    }

    Log log; // outlives the host, whose shutdown still reports to it
    ScriptedHost host;
};

// ---------------------------------------------------------------------------------------------
// Players

class CountedData : public CZelObject
{
public:
    // Adds one to the caller's counter on destruction, which lets a test see that the engine
    // deleted the data handed to it.
    explicit CountedData(int& deaths) : m_Deaths(deaths) {}
    ~CountedData() override { ++m_Deaths; }

private:
    int& m_Deaths;
};

TEST_F(GameEngineTest, PlayersSelfIsOneAndRemovalKeepsTheIdMappedToNothing)
{
    // The engine creates the self player itself and gives it id 1, so the first player made by a
    // caller gets 2.
    ASSERT_EQ(host.GetSelfPlayerID(), 1);
    ASSERT_NE(host.GetSelfPlayer(), nullptr);
    EXPECT_EQ(host.GetSelfPlayer()->GetID(), 1);

    CZelPlayer* second = host.CreateNewPlayer();
    EXPECT_EQ(second->GetID(), 2);
    int deaths = 0;
    second->SetPlayerData(new CountedData(deaths));
    host.RemovePlayer(2);
    // Removing the player deletes the data attached to it, so the caller must not delete it as
    // well.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(host.GetPlayer(2), nullptr);
    // Id 2 is not handed out again, so an id kept from a removed player cannot come to mean a
    // newer one.
    EXPECT_EQ(host.CreateNewPlayer()->GetID(), 3);

    host.RemovePlayer(42);
    EXPECT_EQ(host.GetPlayer(42), nullptr);
    // The self player's data goes with the engine; LeakSanitizer would report it otherwise.
    host.GetSelfPlayer()->SetPlayerData(new CountedData(deaths));
}

// ---------------------------------------------------------------------------------------------
// Activation and the first Action

TEST_F(GameEngineTest, FirstSwitchActivatesWithoutPreviousAndSkipsOneAction)
{
    RecordingModule* a = AddRecordingModule(host, "MainMenu", log);
    Start("mainmenu", "hello"); // names match without regard to case
    EXPECT_EQ(host.GetActiveModule(), a);
    EXPECT_EQ(log, (Log{"MainMenu.Activate(null,hello)", "MainMenu.OnSize(640,480)"}));

    log.clear();
    host.OnIdle();
    EXPECT_TRUE(log.empty()) << "no Action on the first idle step after an activation";
    // The skipped step still advances the clock. The first Action therefore gets the time since
    // this step as its frame time, not the time since the activation.
    const std::int64_t firstTotal = host.GetTotalTime();

    host.OnIdle();
    EXPECT_EQ(log, (Log{"MainMenu.Action"}));
    EXPECT_EQ(a->lastTotalTime, host.GetTotalTime());
    EXPECT_EQ(a->lastFrameTime, host.GetTotalTime() - firstTotal);
    // Zero is allowed, since two steps may fall within the same clock tick.
    EXPECT_GE(a->lastFrameTime, 0);
}

TEST_F(GameEngineTest, RetireToEmptyNameEndsTheLoop)
{
    RecordingModule* a = AddRecordingModule(host, "A", log);
    Start("A");
    host.OnIdle();
    // Retire only records the request. The module stays active, and both queries report the
    // pending retire, until the next idle step performs the switch.
    Retire(a, "", ZEL_RETIRE_DEACTIVATE);
    EXPECT_TRUE(a->IsRetiring());
    EXPECT_TRUE(host.RetiringActiveModule());
    log.clear();
    host.OnIdle();
    // With an empty name and nothing parked there is no module to follow. The switch comes before
    // the Action within the step, so A gets no last Action.
    EXPECT_EQ(log, (Log{"A.Deactivate"}));
    EXPECT_EQ(host.GetActiveModule(), nullptr);
    EXPECT_FALSE(host.RetiringActiveModule());
}

TEST_F(GameEngineTest, PercolateWithNothingRecordedDeactivates)
{
    AddRecordingModule(host, "A", log);
    Start("A");
    log.clear();
    // The switch does not ask whether a retire was recorded; with no next module it simply
    // deactivates the current one. A caller in a running loop should therefore test
    // RetiringActiveModule first.
    host.PercolateGameModules();
    EXPECT_EQ(log, (Log{"A.Deactivate"}));
    EXPECT_EQ(host.GetActiveModule(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Retire modes and the parked list

TEST_F(GameEngineTest, ParkedModuleComesBackWithoutActivate)
{
    RecordingModule* a = AddRecordingModule(host, "A", log);
    RecordingModule* b = AddRecordingModule(host, "B", log);
    Start("A");
    // The first idle step after an activation runs no Action and the second does, so A is well
    // past its start when it is parked.
    host.OnIdle();
    host.OnIdle();

    log.clear();
    Retire(a, "B", ZEL_RETIRE_PARK, "to-b");
    host.OnIdle();
    EXPECT_EQ(log, (Log{"B.Activate(A,to-b)", "B.OnSize(640,480)"})) << "A parked without Deactivate";
    EXPECT_EQ(host.GetActiveModule(), b);

    host.OnIdle();
    log.clear();
    Retire(b, "", ZEL_RETIRE_DEACTIVATE);
    host.OnIdle();
    // A is back as it was left: no Activate, no OnSize, and its Action runs at once because its
    // first step had already passed.
    EXPECT_EQ(log, (Log{"B.Deactivate", "A.Action"}));
    EXPECT_EQ(host.GetActiveModule(), a);
}

// A name that matches no registered module is treated like an empty one: the switch falls back on
// the parked modules. They are taken oldest first, not as a stack. A was parked before B, so A
// returns although B was on screen more recently.
TEST_F(GameEngineTest, UnknownNameRestoresTheEarliestParkedModule)
{
    RecordingModule* a = AddRecordingModule(host, "A", log);
    RecordingModule* b = AddRecordingModule(host, "B", log);
    RecordingModule* c = AddRecordingModule(host, "C", log);
    Start("A");
    Retire(a, "B", ZEL_RETIRE_PARK);
    host.OnIdle();
    Retire(b, "C", ZEL_RETIRE_PARK);
    host.OnIdle();
    ASSERT_EQ(host.GetActiveModule(), c);

    log.clear();
    Retire(c, "NoSuchScreen", ZEL_RETIRE_DEACTIVATE);
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), a) << "the earliest parked module";
    // No Activate; its Action runs in the same step because C's first step had already passed.
    EXPECT_EQ(log, (Log{"C.Deactivate", "A.Action"}));

    // B is still parked: a mode-2 retire deactivates A, then B.
    log.clear();
    // Restoring A took it off the parked list. Had it stayed there, clearing everything would
    // deactivate it twice, once as the active module and once as a parked one.
    Retire(a, "", ZEL_RETIRE_CLEAR_ALL);
    host.OnIdle();
    EXPECT_EQ(log, (Log{"A.Deactivate", "B.Deactivate"}));
    EXPECT_EQ(host.GetActiveModule(), nullptr);
}

TEST_F(GameEngineTest, ClearAllDeactivatesActiveThenParkedInParkingOrder)
{
    RecordingModule* a = AddRecordingModule(host, "A", log);
    RecordingModule* b = AddRecordingModule(host, "B", log);
    RecordingModule* c = AddRecordingModule(host, "C", log);
    AddRecordingModule(host, "D", log);
    Start("A");
    Retire(a, "B", ZEL_RETIRE_PARK);
    host.OnIdle();
    Retire(b, "C", ZEL_RETIRE_PARK);
    host.OnIdle();

    log.clear();
    Retire(c, "D", ZEL_RETIRE_CLEAR_ALL, "fresh");
    host.OnIdle();
    // The active module goes first, then A and B in the order they were parked, and only then is D
    // activated. D still receives C as its previous module, although C has been deactivated by
    // that time.
    EXPECT_EQ(log, (Log{"C.Deactivate", "A.Deactivate", "B.Deactivate", "D.Activate(C,fresh)", "D.OnSize(640,480)"}));

    // Nothing is parked any more: leaving D ends the loop.
    log.clear();
    Retire(host.GetActiveModule(), "", ZEL_RETIRE_DEACTIVATE);
    host.OnIdle();
    EXPECT_EQ(log, (Log{"D.Deactivate"}));
    EXPECT_EQ(host.GetActiveModule(), nullptr);
}

TEST_F(GameEngineTest, ModeZeroToRegisteredModuleDeactivatesAndActivates)
{
    RecordingModule* a = AddRecordingModule(host, "A", log);
    AddRecordingModule(host, "B", log);
    Start("A");
    log.clear();
    Retire(a, "b", ZEL_RETIRE_DEACTIVATE, "x");
    host.OnIdle();
    EXPECT_EQ(log, (Log{"A.Deactivate", "B.Activate(A,x)", "B.OnSize(640,480)"}));
}

TEST_F(GameEngineTest, RetireInsideActivateRunsOnTheNextStepWithItsOwnData)
{
    RecordingModule* a = AddRecordingModule(host, "A", log);
    RecordingModule* b = AddRecordingModule(host, "B", log);
    AddRecordingModule(host, "C", log);
    b->onActivate = [this, b](CZelGameActivateParam* param) {
        // The data of this activation is read before the retire replaces it.
        EXPECT_STREQ(CZelString(*param->GetData()).GetString(), "for-b");
        // The switch holds the module lock: these must not wait for it.
        EXPECT_FALSE(b->IsRetiring());
        EXPECT_FALSE(host.IsConsoleVisible());
        // A retire made inside Activate does not nest a second switch. It is recorded, the running
        // switch goes on to send B its OnSize, and C has to wait for the next idle step.
        Retire(b, "C", ZEL_RETIRE_DEACTIVATE, "for-c");
        EXPECT_TRUE(b->IsRetiring());
    };
    Start("A");
    Retire(a, "B", ZEL_RETIRE_DEACTIVATE, "for-b");
    log.clear();
    host.OnIdle();
    EXPECT_EQ(log, (Log{"A.Deactivate", "B.Activate(A,for-b)", "B.OnSize(640,480)"}));
    // The request made inside Activate must survive the switch that was running. The switch
    // therefore has to consume its own record before it calls Activate; clearing it afterwards
    // would lose the move to C.
    EXPECT_TRUE(host.RetiringActiveModule());
    EXPECT_TRUE(b->IsRetiring());

    log.clear();
    host.OnIdle();
    EXPECT_EQ(log, (Log{"B.Deactivate", "C.Activate(B,for-c)", "C.OnSize(640,480)"}));
}

// A retire recorded just before a switch runs (from another thread, between the idle step's test
// and the switch) is performed by that switch, and only by it.
TEST_F(GameEngineTest, ASwitchConsumesTheRecordedRetire)
{
    RecordingModule* a = AddRecordingModule(host, "A", log);
    RecordingModule* b = AddRecordingModule(host, "B", log);
    Start("A");
    Retire(a, "B", ZEL_RETIRE_DEACTIVATE);
    host.PercolateGameModules();
    EXPECT_FALSE(host.RetiringActiveModule());
    host.OnIdle();
    // If the consumed retire were still pending, one of these steps would switch again with no
    // next module and deactivate B. Instead the first step is the one without an Action and the
    // second runs B.Action.
    host.OnIdle();
    EXPECT_EQ(host.GetActiveModule(), b);
    EXPECT_EQ(log.back(), "B.Action");
}

TEST_F(GameEngineTest, SetInitialModuleIsIgnoredWhileAModuleIsActive)
{
    RecordingModule* a = AddRecordingModule(host, "A", log);
    AddRecordingModule(host, "B", log);
    Start("A");
    host.SetInitialModule(CZelString("B"), CZelVariant(""));
    // The ignored call leaves no trace: a remembered B would otherwise be picked up by a later
    // switch.
    EXPECT_EQ(host.GetNextModule(), nullptr);
    EXPECT_EQ(host.GetActiveModule(), a);
}

TEST_F(GameEngineTest, RetireDiscardsTheQueuedCommands)
{
    RecordingModule* a = AddRecordingModule(host, "A", log);
    Start("A");
    host.OnIdle();
    a->PostGameCmd(7, nullptr, 0, 1.0f);
    const char payload[4] = {1, 2, 3, 4};
    // Command 8 carries a payload, so the discard is tried on an entry with data as well as on one
    // without.
    a->PostGameCmd(8, payload, sizeof payload, 1.0f);
    // A module may retire to itself, which deactivates and activates it again. The queue is
    // emptied when Retire is called, not when the switch runs, so 7 and 8 are dropped while 9,
    // posted afterwards, is kept and delivered by the second idle step.
    Retire(a, "A", ZEL_RETIRE_DEACTIVATE);
    a->PostGameCmd(9, nullptr, 0, 1.0f);
    host.OnIdle(); // A is activated again
    host.OnIdle();
    EXPECT_EQ(a->commands, (std::vector<ZELLONG>{9}));
}

// ---------------------------------------------------------------------------------------------
// Console keys

struct ConsoleCapture
{
    std::vector<std::string> commands;
};

// Stores each text command as "console:text" in the ConsoleCapture passed as param. The console
// name shows which console was active when enter was pressed. The format is tested before data is
// read, because the cast to wide characters holds for text messages alone.
int CaptureCommand(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                   EZelConMsgPriority priority, void* param)
{
    if (type == ZEL_MSG_COMMAND && format == ZEL_MSGFMT_TEXT)
        static_cast<ConsoleCapture*>(param)->commands.push_back(
            std::string(console->GetName()) + ":" + CZelString(static_cast<const zelwchar*>(data)).GetString());
    return 1;
}

class ConsoleWatcher : public RecordingModule
{
public:
    using RecordingModule::RecordingModule;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override { chars += static_cast<char>(c); }
    void OnActiveConsoleChanged(CZelConsole* previous, CZelConsole* current) override
    {
        // previous may be null and is then written as "null"; current is used without a test and
        // must point to a console.
        changes.push_back(std::string(previous ? previous->GetName() : "null") + ">" + current->GetName());
    }
    std::string chars;
    std::vector<std::string> changes;
};

TEST_F(GameEngineTest, ConsoleLineEditingKeys)
{
    ConsoleWatcher* m = new ConsoleWatcher("A", log);
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(m, &init, 0);
    Start("A");

    // Without consoles, enter empties the line and sends nothing.
    host.OnCharDown('`', ZEL_KEYSTATE_NONE);
    ASSERT_TRUE(host.IsConsoleVisible());
    host.OnCharDown('x', ZEL_KEYSTATE_NONE);
    host.OnCharDown(ZEL_CHAR_ENTER, ZEL_KEYSTATE_NONE);
    EXPECT_STREQ(host.GetConsoleInput().GetString(), "");

    ConsoleCapture capture;
    CZelConsole* first = new CZelConsole("Tumblix", CaptureCommand, &capture);
    CZelConsole* second = new CZelConsole("Video", CaptureCommand, &capture);
    host.AddConsole(first);
    host.AddConsole(second);
    // The host holds its own reference once a console is added, so the creator's can be dropped.
    // The raw pointers stay usable below because the host keeps the consoles alive.
    first->Release();
    second->Release();
    host.SetActiveConsole(first);
    // Drops the changes reported during the setup, leaving those caused by the tab key to be
    // compared.
    m->changes.clear();

    for (char c : std::string("get abx"))
        host.OnCharDown(static_cast<unsigned char>(c), ZEL_KEYSTATE_NONE);
    host.OnCharDown(ZEL_CHAR_BACKSPACE, ZEL_KEYSTATE_NONE);
    EXPECT_STREQ(host.GetConsoleInput().GetString(), "get ab");
    // Tab changes the active console but keeps the typed line. "get ab" was typed while Tumblix
    // was active, yet enter sends it to Video, as the captured "Video:get ab" confirms.
    host.OnCharDown(ZEL_CHAR_TAB, ZEL_KEYSTATE_NONE); // Video becomes active
    EXPECT_EQ(host.GetActiveConsole(), second);
    host.OnCharDown(ZEL_CHAR_ENTER, ZEL_KEYSTATE_NONE);
    host.OnCharDown(ZEL_CHAR_TAB, ZEL_KEYSTATE_NONE); // wraps to Tumblix
    EXPECT_EQ(host.GetActiveConsole(), first);
    host.OnCharDown('q', ZEL_KEYSTATE_NONE);
    // Escape empties the line without hiding the console; the single backquote further down is
    // what hides it.
    host.OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    EXPECT_STREQ(host.GetConsoleInput().GetString(), "");
    host.OnCharDown(ZEL_CHAR_BACKSPACE, ZEL_KEYSTATE_NONE); // an empty line stays empty
    host.OnCharDown(1, ZEL_KEYSTATE_NONE);                  // control characters are text too
    EXPECT_EQ(host.GetConsoleInput().GetLength(), 1);

    EXPECT_EQ(capture.commands, (std::vector<std::string>{"Video:get ab"}));
    EXPECT_EQ(m->changes, (std::vector<std::string>{"Tumblix>Video", "Video>Tumblix"}));
    EXPECT_EQ(m->chars, "") << "no character reaches the module while the console is shown";

    host.OnCharDown('`', ZEL_KEYSTATE_NONE);
    EXPECT_FALSE(host.IsConsoleVisible());
    host.OnCharDown('k', ZEL_KEYSTATE_NONE);
    EXPECT_EQ(m->chars, "k");
}

// Answers with 7, which differs from the engine's own result of 0, so the caller's result shows
// who handled the message.
class ConsoleAnswerer : public RecordingModule
{
public:
    using RecordingModule::RecordingModule;
    int OnConsoleRecv(CZelEngine*, CZelConsole*, const void*, EZelConMsgFormat, EZelConMsgType, EZelConMsgPriority,
                      void*) override
    {
        return 7;
    }
};

TEST_F(GameEngineTest, ConsoleCommandsSetPropertiesAndReachTheActiveModule)
{
    const CZelString line("set Speed = fast");
    // With no active module the engine carries out the command itself. "set Speed = fast" is split
    // at the equals sign and the blanks around it are dropped, giving the property Speed the value
    // "fast".
    EXPECT_EQ(host.OnConsoleRecv(&host, nullptr, line.GetWString(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL,
                                 nullptr),
              0);
    ASSERT_NE(host.GetProperty(CZelString("Speed")), nullptr);
    EXPECT_STREQ(CZelString(*host.GetProperty(CZelString("Speed"))).GetString(), "fast");

    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(new ConsoleAnswerer("A", log), &init, 0);
    Start("A");
    // The same line now goes to the active module as well, and the module's result replaces the
    // engine's.
    EXPECT_EQ(host.OnConsoleRecv(&host, nullptr, line.GetWString(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL,
                                 nullptr),
              7);
}

TEST_F(GameEngineTest, WrapFactorsResetOnlyWhenTheFlagChanges)
{
    host.SetWrapMouseXFactor(5);
    host.SetWrapMouseYFactor(6);
    // The flag is already 0, so this call changes nothing and the factors 5 and 6 stay. The later
    // change to 1 resets both, so a caller must set the flag before the factors.
    host.SetWrapMouseCursor(0);
    EXPECT_EQ(host.GetWrapMouseXFactor(), 5);
    host.SetWrapMouseCursor(1);
    EXPECT_EQ(host.GetWrapMouseXFactor(), 0);
    EXPECT_EQ(host.GetWrapMouseYFactor(), 0);
}

// These properties must be there as soon as the host is constructed; nothing is loaded or started
// here.
TEST_F(GameEngineTest, ConstructorSetsTheDriverModuleProperties)
{
    const char* expected[][2] = {{"VideoModule", "zelogl"},
                                 {"AudioModule", "zeloal"},
                                 {"PhysicsModule", "zelNewton"},
                                 {"ScriptingModule", "zelScript"},
                                 {"NetworkModule", "zelNetwork"}};
    for (const auto& e : expected)
    {
        const CZelVariant* v = host.GetProperty(CZelString(e[0]));
        ASSERT_NE(v, nullptr) << e[0];
        EXPECT_STREQ(CZelString(*v).GetString(), e[1]);
    }
}

// ---------------------------------------------------------------------------------------------
// The internal module

bool IsLoaded(const char* path)
{
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, so asking does not
    // load it. A successful call still adds a reference, and without the dlclose below this check
    // would itself keep the library in memory and spoil the later test for unloading.
    void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// The fixture library reports its steps through a property of the engine, separated by semicolons.
// A missing property reads as an empty trace.
std::string Trace(const CZelGameEngine& engine)
{
    const CZelVariant* v = engine.GetProperty(CZelString("FixtureTrace"));
    return v != nullptr ? CZelString(*v).GetString() : "";
}

TEST_F(GameEngineTest, InternalModuleStartsItsFirstScreenAndShutsDownInOrder)
{
    // The property must be set before the call below, which reads the library's path from it. That
    // call also performs the first switch, so Title is active without a call to Start.
    host.SetProperty(CZelString("InternalModule"), CZelVariant(ZEL_GAME_CORE_FIXTURE));
    host.LoadInternalDependencies();
    ASSERT_TRUE(IsLoaded(ZEL_GAME_CORE_FIXTURE));
    ASSERT_NE(host.GetActiveModule(), nullptr);
    EXPECT_STREQ(host.GetActiveModule()->GetName(), "Title");
    // Intro and Title are counted; Pause is a menu and is kept apart from the game modules.
    EXPECT_EQ(host.GetGameModuleCount(), 2u);
    EXPECT_EQ(Trace(host), "startup;init Pause;activate Title first");

    // Pushing a menu gives the shutdown one to deactivate, and clearing the trace next leaves the
    // shutdown's own steps to compare.
    host.PushMenuModule(CZelString("Pause"));
    host.SetProperty(CZelString("FixtureTrace"), CZelVariant(""));
    host.ShutdownInternalDependencies();
    // The active module and menu are deactivated first, then each module and the menu is destroyed
    // and released, and the library's shutdown entry comes last. The order matters because the
    // code of these objects lives in the library: they must be gone before it is unloaded.
    EXPECT_EQ(Trace(host), "deactivate Title;deactivate Pause;destroy Intro;release Intro;destroy Title;release Title;"
                           "destroy Pause;release Pause;shutdown");
    EXPECT_FALSE(IsLoaded(ZEL_GAME_CORE_FIXTURE)) << "unloaded after the shutdown entry";
    EXPECT_EQ(host.GetActiveModule(), nullptr);
    EXPECT_EQ(host.GetActiveMenu(), nullptr);
    EXPECT_EQ(host.GetMenuStackSize(), 0u);
    EXPECT_EQ(host.GetGameModuleCount(), 0u);
}

TEST_F(GameEngineTest, InternalModuleThatCannotStartLeavesNoModuleActive)
{
    // No property, a name that does not load, and a module without the game entries.
    host.LoadInternalDependencies();
    EXPECT_EQ(host.GetActiveModule(), nullptr);

    host.SetProperty(CZelString("InternalModule"), CZelVariant("/nonexistent/gamecore"));
    host.LoadInternalDependencies();
    EXPECT_EQ(host.GetActiveModule(), nullptr);

    // A module is made active first so that the effect of the third failure shows: loading still
    // ends in a switch, and with no module chosen that switch deactivates A.
    RecordingModule* a = AddRecordingModule(host, "A", log);
    Start("A");
    ASSERT_EQ(host.GetActiveModule(), a);
    log.clear();
    host.SetProperty(CZelString("InternalModule"), CZelVariant(ZEL_GAME_EMPTY_FIXTURE));
    host.LoadInternalDependencies();
    EXPECT_EQ(log, (Log{"A.Deactivate"})) << "the switch with nothing chosen deactivates";
    EXPECT_EQ(host.GetActiveModule(), nullptr);
    // The library was loaded even though it lacks the game entries, so the shutdown still has to
    // unload it.
    host.ShutdownInternalDependencies();
    EXPECT_FALSE(IsLoaded(ZEL_GAME_EMPTY_FIXTURE));
}
} // namespace
