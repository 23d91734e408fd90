// Whole runs of the host over the scripted window system: the start-up module, loading the game
// core, the end of the main loop, resets, and a game core that cannot be loaded.
#include "tx_test_support.h"

#include "CZelInternalStartupModule.h"

namespace
{
// Each test starts from a stored window mode that is also the one mode the scripted window system
// offers, so a start succeeds unless the test clears window.possible.
class RunTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        WriteUserIni("[Graphics]\nFullScreen=0\nDisplayMode=640x480:32@60\n");
        window.possible = {"640x480:32@60"};
    }
    // For tests that step the engine by hand instead of through Run. The engines are created only
    // after a successful start, and the start's result is passed on for the caller to assert.
    int InitWithDrivers()
    {
        const int ready = InitWith({"VideoModule=" TX_VIDEO_TEST_DRIVER, "PhysicsModule=" TX_PHYSICS_DRIVER,
                                    "ScriptingModule=" TX_SCRIPTING_DRIVER, "loadaudiolib=0"});
        if (ready)
            engine->CreateEngines();
        return ready;
    }
    // Each driver is inserted at the front, so the four end up in reverse order, before the
    // caller's arguments, and the program name goes in last to become argv[0].
    int RunWith(std::vector<std::string> arguments)
    {
        for (const char* driver : {"VideoModule=" TX_VIDEO_TEST_DRIVER, "PhysicsModule=" TX_PHYSICS_DRIVER,
                                   "ScriptingModule=" TX_SCRIPTING_DRIVER, "loadaudiolib=0"})
            arguments.insert(arguments.begin(), driver);
        arguments.insert(arguments.begin(), "Tumblix");
        // argv points into these strings, so storage must be complete before the pointers are
        // taken and stay unchanged while Run uses them.
        storage = std::move(arguments);
        argv.clear();
        for (std::string& argument : storage)
            argv.push_back(argument.data());
        // The closing null is not counted: the count passed to Run is storage.size(), one less
        // than argv.size().
        argv.push_back(nullptr);
        return engine->Run(static_cast<int>(storage.size()), argv.data());
    }
};

TEST_F(RunTest, CoreIsLoadedAfterTheFirstFrameAndTheGameEndsWithItsLastScreen)
{
    EXPECT_EQ(engine->GetRenderFrameRate(), 0u);
    EXPECT_EQ(RunWith({"InternalModule=" TX_CORE_FIXTURE}), 0);
    EXPECT_EQ(window.loops, 1);
    EXPECT_TRUE(window.leftByProgram);
    EXPECT_EQ(Property("FixtureStartups"), "1");
    // The start-up module is drawn twice (its first step only follows a frame), then the
    // core's screen until its third step and one frame of its first idle step.
    EXPECT_EQ(Property("FixtureRenders"), "4");
    // Two frames of the start-up module and the four the fixture counted.
    EXPECT_EQ(window.swaps, 6);
    EXPECT_GT(engine->GetRenderFrameRate(), 0u);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(engine->GetActiveModule(), nullptr);
    EXPECT_EQ(engine->GetGameModuleCount(), 0u);
}

TEST_F(RunTest, ResetRunsTheWholeCycleAgainWithPropertiesKept)
{
    engine->GetMainConsole().SendCmd(CZelString("set Kept Yes"));
    // Two resets make three cycles, the first run and one after each reset, so the counts below
    // are 3 where they count cycles and 2 where they count resets.
    EXPECT_EQ(RunWith({"InternalModule=" TX_CORE_FIXTURE, "FixtureResets=2"}), 0);
    EXPECT_EQ(window.inits, 3);
    EXPECT_EQ(window.windows, 3);
    EXPECT_EQ(window.loops, 3);
    EXPECT_EQ(Property("FixtureStartups"), "3");
    EXPECT_EQ(Property("FixtureResetsDone"), "2");
    EXPECT_EQ(Property("Kept"), "Yes");
    EXPECT_EQ(engine->GetResetOnMainLoopEnd(), 0);
    // The log holds the last cycle only.
    const std::string log = ReadText(LogFile());
    EXPECT_EQ(CountOf(log, "Tumblix Demo"), 1) << log;
    EXPECT_NE(log.find("stand-in game core started, cycle 3"), std::string::npos) << log;
    EXPECT_EQ(log.find("cycle 2"), std::string::npos) << log;
}

struct MissingCoreCase
{
    std::string module;
    std::string reason; // part of the message after the module name
};

TEST_F(RunTest, CoreThatCannotBeLoadedIsReportedAndEndsTheLoop)
{
    const std::string missing = (root / "no-such-core").string();
    const std::string broken = (root / "broken-core.so").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loader opens the file.
    std::ofstream(broken) << "not a shared object";
    const MissingCoreCase cases[] = {
        {missing, "no module file '" + missing + "' was found"},
        {broken, broken}, // the loader's own text names the file
        {TX_EMPTY_FIXTURE, "it has no \"ZelGameStartup\" export"},
    };
    for (const MissingCoreCase& c : cases)
    {
        SCOPED_TRACE(c.module);
        // The cases share one engine and one window system. Without clearing these, the second
        // case would see two messages and two loops.
        sink.messages.clear();
        window.loops = 0;
        // The result is 0 even here: a core that fails to load shows in the message and the log,
        // not in what Run returns.
        EXPECT_EQ(RunWith({"InternalModule=" + c.module}), 0);
        EXPECT_EQ(window.loops, 1);
        EXPECT_TRUE(window.leftByProgram);
        // An assertion, because the next line reads the first message.
        ASSERT_EQ(sink.messages.size(), 1u);
        const std::string& message = sink.messages[0];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(message.rfind("the game core could not be loaded from the module '" + c.module + "': ", 0), 0u)
            << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(ReadText(LogFile()).find("the game core could not be loaded"), std::string::npos);
    }
}

TEST_F(RunTest, FailedStartEndsTheRunAtOnce)
{
    // With no possible mode the start fails before the main loop, which leaves one message, no
    // loop and still a result of 0.
    window.possible.clear();
    EXPECT_EQ(RunWith({"InternalModule=" TX_CORE_FIXTURE}), 0);
    EXPECT_EQ(window.loops, 0);
    EXPECT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(Property("FixtureStartups"), "<none>");
    engine->Shutdown(); // the failed start leaves the libraries up, as the program's exit does
}

TEST_F(RunTest, StartupModuleWaitsForItsFirstFrame)
{
    ASSERT_EQ(InitWithDrivers(), 1);
    // Set after the start but before the first Action, since the step that loads the core needs
    // the name by then.
    engine->SetProperty(CZelString("InternalModule"), CZelVariant(TX_CORE_FIXTURE));
    auto* startup = new CZelInternalStartupModule();
    CZelGameInitParam init(engine, nullptr);
    engine->AddGameModule(startup, &init, 0);
    engine->SetInitialModule(CZelString(TX_STARTUP_MODULE_NAME), CZelVariant(0L));
    engine->PercolateGameModules();
    CZelGameFrameParam frame;
    // No frame has been drawn yet, so this step must load nothing and leave the start-up module
    // active.
    startup->Action(&frame);
    EXPECT_EQ(engine->GetActiveModule(), startup);
    EXPECT_EQ(Property("FixtureStartups"), "<none>");
    engine->RenderFrame();
    EXPECT_EQ(startup->HasRendered(), 1);
    // The same call as before. Only the frame drawn in between differs, and now the core is loaded
    // and its screen takes over.
    startup->Action(&frame);
    EXPECT_EQ(Property("FixtureStartups"), "1");
    ASSERT_NE(engine->GetActiveModule(), nullptr);
    EXPECT_STREQ(engine->GetActiveModule()->GetName(), "FixtureScreen");
}
} // namespace
