// The host's start-up: command-line properties, display-mode choice, the log, engine creation,
// the console commands and the frame-rate measure.
#include "tx_test_support.h"

#include "TxAltTab.h"
#include "zelException.h"
#include "zelVideoEngine.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Command line

TEST_F(HostTest, CommandLineArgumentsBecomeProperties)
{
    // The first entry looks like a property, yet it must be skipped because it stands in the
    // program name's place. The others show that a text splits at its first equals sign, so
    // "a=b=c" gives a the value "b=c", and that a text without one sets nothing.
    char* argv[] = {const_cast<char*>("Program0=ignored"),
                    const_cast<char*>("a=b=c"),
                    const_cast<char*>("empty="),
                    const_cast<char*>("plain"),
                    const_cast<char*>(""),
                    const_cast<char*>("Mixed=Case"),
                    nullptr};
    // The count of 6 takes in the six strings and leaves out the closing null pointer.
    engine->ApplyCommandLineProperties(6, argv);
    EXPECT_EQ(Property("a"), "b=c");
    EXPECT_EQ(Property("empty"), "");
    EXPECT_EQ(Property("plain"), "<none>");
    EXPECT_EQ(Property("Program0"), "<none>");
    EXPECT_EQ(Property("Mixed"), "Case");
    // The constructor's core name stands until an argument replaces it.
    EXPECT_EQ(Property("InternalModule"), "tumblemgr");
    char* other[] = {const_cast<char*>("Tumblix"), const_cast<char*>("InternalModule=othercore"), nullptr};
    engine->ApplyCommandLineProperties(2, other);
    EXPECT_EQ(Property("InternalModule"), "othercore");
}

// ---------------------------------------------------------------------------------------------
// Display mode

struct ModeCase
{
    const char* stored; // the user settings' "Graphics" lines
    std::set<std::string> possible;
    const char* firstAsked; // the first mode handed to the window system
    const char* chosen;     // the display mode afterwards
    // Compared with whether the settings file changed at all, so a case with false also proves
    // that a start with a usable mode leaves the file untouched.
    bool writtenBack;       // the settings written (the stored mode was not possible)
    int width, height;
};

// Each case starts the host on its own stored settings and checks the first mode asked, the mode
// chosen, the window size and the settings file. The blanks in the expected strings matter: an
// option added to a stored mode follows a tab and a space, while a mode found by searching has a
// space and then a tab. The possible modes are listed without the option, so "800x600:32@60" must
// also admit "800x600:32@60 \tfsaa4x".
TEST_F(HostTest, DisplayModeChoice)
{
    const ModeCase cases[] = {
        // A first start: nothing stored, the largest possible mode with the default option.
        {"",
         {"640x480:16@60", "1280x1024:32@75", "1024x768:24@60"},
         "0x0:0@0\t fsaa1x",
         "1280x1024:32@75 \tfsaa1x",
         true,
         1280,
         1024},
        // Level 0 adds no option; a stored possible mode is kept.
        {"DisplayMode=800x600:32@60\nAntiAliasingLevel=0\n",
         {"800x600:32@60"},
         "800x600:32@60",
         "800x600:32@60",
         false,
         800,
         600},
        // A stored option is not doubled.
        {"DisplayMode=800x600:32@60 \tfsaa4x\n",
         {"800x600:32@60"},
         "800x600:32@60 \tfsaa4x",
         "800x600:32@60 \tfsaa4x",
         false,
         800,
         600},
        {"DisplayMode=800x600:32@60\nAntiAliasingLevel=2\n",
         {"800x600:32@60"},
         "800x600:32@60\t fsaa2x",
         "800x600:32@60\t fsaa2x",
         false,
         800,
         600},
        // A mode that does not start with two numbers opens the default size.
        {"DisplayMode=wide\nAntiAliasingLevel=0\n", {"wide"}, "wide", "wide", false, 1024, 768},
    };
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // The window flag is fixed here so that each case opens a window, whose size is checked
        // below.
        WriteUserIni(std::string("[Graphics]\nFullScreen=0\n") + c.stored);
        window.possible = c.possible;
        // The fake window system lives on from case to case, so without this the front entry would
        // still be the first case's question.
        window.asked.clear();
        // Taken before the start, since the start itself may rewrite the file.
        const std::string before = ReadText(UserIni());
        ASSERT_EQ(InitWith({}), 1);
        // Stops the test before front() is called on an empty list.
        ASSERT_FALSE(window.asked.empty());
        EXPECT_EQ(window.asked.front(), c.firstAsked);
        EXPECT_EQ(std::string(engine->GetCurrentDisplayMode().GetString()), c.chosen);
        EXPECT_EQ(window.windowWidth, c.width);
        EXPECT_EQ(window.windowHeight, c.height);
        EXPECT_EQ(engine->GetRenderWidth(), c.width);
        const std::string ini = ReadText(UserIni());
        // Comparing for equality with the flag catches both a missing write and an unwanted one.
        EXPECT_EQ(ini != before, c.writtenBack) << ini;
        if (c.writtenBack)
        {
            EXPECT_NE(ini.find(std::string("DisplayMode=") + c.chosen), std::string::npos) << ini;
        }
        // Ends this start so that the next case reads its settings afresh.
        ShutdownHost();
    }
    EXPECT_TRUE(sink.messages.empty());
}

// With no mode stored, the search has to find one. Its result carries "fsaa0x" even at level 0,
// whereas a stored mode at level 0 gets no option, as the "800x600:32@60" case above shows.
TEST_F(HostTest, ReplacedModeIsStoredWithTheFullScreenFlag)
{
    WriteUserIni("[Graphics]\nFullScreen=1\nAntiAliasingLevel=0\n");
    window.possible = {"1024x768:32@60"};
    ASSERT_EQ(InitWith({}), 1);
    EXPECT_EQ(window.enteredMode, "1024x768:32@60 \tfsaa0x");
    // Full screen goes through the game mode alone, so no ordinary window may be opened as well.
    EXPECT_EQ(window.windows, 0);
    const std::string ini = ReadText(UserIni());
    // Only the start of the stored value is matched; the option after it is left unchecked here.
    EXPECT_NE(ini.find("DisplayMode=1024x768:32@60"), std::string::npos) << ini;
    EXPECT_NE(ini.find("FullScreen=1"), std::string::npos) << ini;
}

// A first start, with no settings file, opens a window and stores that choice with the mode it
// found; a stored choice is kept either way.
TEST_F(HostTest, AFirstStartOpensAWindowAndAStoredChoiceIsKept)
{
    struct Case
    {
        const char* name;
        bool iniWritten;
        const char* stored;
        bool fullScreen;
    };
    const Case cases[] = {
        {"no settings file", false, "", false},
        {"a file without the key", true, "[Graphics]\nAntiAliasingLevel=0\n", false},
        {"full screen stored", true, "[Graphics]\nFullScreen=1\n", true},
        {"a window stored", true, "[Graphics]\nFullScreen=0\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case left a settings file behind, which would turn a first start into a
        // later one.
        std::filesystem::remove(UserIni());
        if (c.iniWritten)
            WriteUserIni(c.stored);
        // Resets the window count and the entered mode, so the checks below see only this start:
        // one window and no game mode, or the reverse.
        window = FakeWindowSystem();
        window.possible = {"1024x768:32@60"};
        ASSERT_EQ(InitWith({}), 1);
        EXPECT_EQ(engine->GetFullScreenMode() != 0, c.fullScreen);
        EXPECT_EQ(window.windows, c.fullScreen ? 0 : 1);
        EXPECT_EQ(window.enteredMode.empty(), !c.fullScreen);
        const std::string ini = ReadText(UserIni());
        // No case stores a display mode, so each start has to search for one and write it. For the
        // first two cases this shows that the window choice is written along with it, since their
        // settings held no such key.
        EXPECT_NE(ini.find(c.fullScreen ? "FullScreen=1" : "FullScreen=0"), std::string::npos) << ini;
        ShutdownHost();
    }
}

// No mode is offered to the fake window system, so the search ends without a result. The start
// must then return 0, open nothing, leave the current mode empty and give its reason once to the
// user and also in the log.
TEST_F(HostTest, NoPossibleModeFailsTheStartWithAMessage)
{
    WriteUserIni("[Graphics]\nFullScreen=0\n");
    EXPECT_EQ(InitWith({}), 0);
    EXPECT_EQ(window.windows, 0);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], "Could not detect any compatible display modes! Press any key to quit.");
    EXPECT_EQ(std::string(engine->GetCurrentDisplayMode().GetString()), "");
    EXPECT_NE(ReadText(LogFile()).find("Could not detect any compatible display modes!"), std::string::npos);
}

TEST_F(HostTest, FullScreenModeThatCannotBeEnteredFailsTheStart)
{
    WriteUserIni("[Graphics]\nFullScreen=1\nDisplayMode=800x600:32@60\nAntiAliasingLevel=0\n");
    window.possible = {"800x600:32@60"};
    // The mode still counts as possible, so the start gets past the choice of mode and fails only
    // on entering it.
    window.canEnterGameMode = false;
    EXPECT_EQ(InitWith({}), 0);
    ASSERT_EQ(sink.messages.size(), 1u);
    // Level 0 adds no option, so the message ends in the bare mode text.
    EXPECT_EQ(sink.messages[0], "Could not enter display mode 800x600:32@60. Press any key to quit.");
}

// Checks the order of the list through a few chosen positions. The refresh rate changes fastest,
// then depth, height and width: 4 rates make a depth step, 3 x 4 = 12 a height step and 16 x 12 =
// 192 a width step. The last of the 3072 entries is therefore 3071.
TEST_F(HostTest, ModeListWalksWidthsOutermostFromSmallestToLargest)
{
    WriteUserIni("[Graphics]\nFullScreen=0\nAntiAliasingLevel=3\nDisplayMode=640x480:32@60\n");
    window.possible = {"640x480:32@60"};
    ASSERT_EQ(InitWith({}), 1);
    // Switched on only after the start, so that the list then holds every combination.
    window.allPossible = true;
    T_ZELArray<CZelString*> modes;
    engine->GetSupportedDisplayModes(modes);
    ASSERT_EQ(modes.GetSize(), 16u * 16u * 3u * 4u);
    const std::pair<ZELDWORD, const char*> expected[] = {
        {0, "480x480:16@60 \tfsaa3x"},  {1, "480x480:16@65 \tfsaa3x"},   {4, "480x480:24@60 \tfsaa3x"},
        {12, "480x600:16@60 \tfsaa3x"}, {192, "600x480:16@60 \tfsaa3x"}, {3071, "1920x1920:32@75 \tfsaa3x"},
    };
    for (const auto& [index, text] : expected)
        EXPECT_EQ(std::string(modes[index]->GetString()), text) << index;
    // The array holds plain pointers and the caller owns the strings, so they are freed here one
    // by one.
    for (ZELDWORD i = 0; i < modes.GetSize(); ++i)
        delete modes[i];
}

// ---------------------------------------------------------------------------------------------
// Log

TEST_F(HostTest, EachStartBeginsANewLogWithTheTitleAndVersion)
{
    // A possible mode is stored so that the start succeeds and the test can look at the log alone.
    WriteUserIni("[Graphics]\nFullScreen=0\nDisplayMode=640x480:32@60\n");
    window.possible = {"640x480:32@60"};
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the start that must discard it.
    std::ofstream(LogFile()) << "left over from an earlier run\n";
    ASSERT_EQ(InitWith({}), 1);
    engine->GetVideoConsole().Log(CZelString("video line"), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    engine->GetPhysicsConsole().Log(CZelString("quiet line"), ZEL_MSG_INFO, ZEL_PRI_LOW);
    std::string log = ReadText(LogFile());
    EXPECT_EQ(log.find("left over"), std::string::npos);
    const size_t title = log.find("Tumblix Demo");
    const size_t version = log.find(CZelStub::GetExeFileVersionString().GetString());
    ASSERT_NE(title, std::string::npos) << log;
    ASSERT_NE(version, std::string::npos) << log;
    EXPECT_LT(title, version);
    // Searches backwards from the title, so the main console's mark has to stand before it.
    EXPECT_NE(log.rfind("TX", title), std::string::npos);
    EXPECT_NE(log.find("VI"), std::string::npos);
    EXPECT_EQ(log.find("quiet line"), std::string::npos) << "priority 3 is below the log's 2";

    ShutdownHost();
    ASSERT_EQ(InitWith({}), 1);
    log = ReadText(LogFile());
    // A log that was appended to would hold the title twice after the second start.
    EXPECT_EQ(CountOf(log, "Tumblix Demo"), 1) << log;
    EXPECT_EQ(log.find("video line"), std::string::npos);
}

// A version that cannot be read comes back as "<n/a>", which has no dots, so finding three proves
// that a text of the form a.b.c.d was read from the program's note. The second call is answered
// from the kept copy and must agree with the first.
TEST(HostVersion, VersionTextIsTheBuildsOrUnavailable)
{
    // The test program carries the build's version note like every program of the tree.
    const std::string version = CZelStub::GetExeFileVersionString().GetString();
    EXPECT_EQ(CountOf(version, "."), 3) << version;
    EXPECT_EQ(version, CZelStub::GetExeFileVersionString().GetString());
}

// ---------------------------------------------------------------------------------------------
// Engines

struct EngineCase
{
    const char* property;
    const char* message;
};

// Each round breaks one driver and leaves the other two usable, so the text must name the engine
// that really failed. The failure has to appear in three places: the exception, the user's message
// and the log.
TEST_F(HostTest, MissingDriverRaisesCodeThreeWithItsText)
{
    const EngineCase cases[] = {
        {"VideoModule", "Could not create the video engine from the module '%s'"},
        {"PhysicsModule", "Could not create the physics engine from the module '%s'"},
        {"ScriptingModule", "Could not create the scripting engine from the module '%s'"},
    };
    WriteUserIni("[Graphics]\nFullScreen=0\nDisplayMode=640x480:32@60\n");
    window.possible = {"640x480:32@60"};
    // A path inside the test's own folder that nothing creates.
    const std::string missing = (root / "no-such-driver").string();
    for (const EngineCase& c : cases)
    {
        SCOPED_TRACE(c.property);
        sink.messages.clear();
        // The broken module is given last, after a good value for the same property, and relies on
        // the later argument replacing the earlier one.
        ASSERT_EQ(InitWith({"VideoModule=" TX_VIDEO_TEST_DRIVER, "PhysicsModule=" TX_PHYSICS_DRIVER,
                            "ScriptingModule=" TX_SCRIPTING_DRIVER, "loadaudiolib=0",
                            std::string(c.property) + "=" + missing}),
                  1);
        const std::string expected = FormatString(c.message, missing.c_str()).GetString();
        try
        {
            engine->CreateEngines();
            // Reached only when creation returns normally, which would otherwise let the test pass
            // without checking the exception.
            ADD_FAILURE() << "no exception";
        }
        catch (const CZelException& e)
        {
            // The main program returns this code as its exit status, so changing it changes what a
            // caller of the program sees.
            EXPECT_EQ(e.GetErrCode(), 3);
            EXPECT_EQ(std::string(e.GetDescription().GetString()), expected);
            EXPECT_EQ(e.GetLineThrown(), 27);
        }
        // The message must be shown once by the engine itself, because the main program's handler
        // prints nothing.
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0], expected);
        EXPECT_NE(ReadText(LogFile()).find(expected), std::string::npos);
        ShutdownHost();
    }
}

// Audio is left out in two ways, switched off or pointed at a driver that does not exist. Both
// must end alike: no audio engine, no exception, no message to the user, and the other three
// engines in place.
TEST_F(HostTest, AudioDriverIsOptional)
{
    WriteUserIni("[Graphics]\nFullScreen=0\nDisplayMode=640x480:32@60\n");
    window.possible = {"640x480:32@60"};
    const std::vector<std::string> drivers = {"VideoModule=" TX_VIDEO_TEST_DRIVER, "PhysicsModule=" TX_PHYSICS_DRIVER,
                                              "ScriptingModule=" TX_SCRIPTING_DRIVER};
    for (const char* audio : {"loadaudiolib=0", "AudioModule=/no/such/audio/driver"})
    {
        SCOPED_TRACE(audio);
        // Copied afresh each round, so the first round's audio argument does not carry over into
        // the second.
        std::vector<std::string> arguments = drivers;
        arguments.emplace_back(audio);
        ASSERT_EQ(InitWith(arguments), 1);
        EXPECT_NO_THROW(engine->CreateEngines());
        EXPECT_EQ(engine->GetAudioEngine(), nullptr);
        EXPECT_NE(engine->GetVideoEngine(), nullptr);
        EXPECT_NE(engine->GetPhysicsEngine(), nullptr);
        EXPECT_NE(engine->GetScriptingEngine(), nullptr);
        EXPECT_NE(engine->GetVideoEngine()->GetContext(), nullptr);
        EXPECT_TRUE(sink.messages.empty());
        engine->DestroyEngines();
        // The pointer must be cleared as well as the engine destroyed, since callers test it for
        // null.
        EXPECT_EQ(engine->GetVideoEngine(), nullptr);
        ShutdownHost();
    }
}

// ---------------------------------------------------------------------------------------------
// Console commands and frame rate

TEST_F(HostTest, MainConsoleAnswersTheSwapAndNotesCommands)
{
    // The swap command is matched whatever its letter case, so both spellings count. The notes
    // command is matched by its exact lower-case beginning and the rest becomes the note:
    // "updatevrtinternaltextMainPlay;Level 3" gives "MainPlay;Level 3" and the bare command gives
    // an empty note. The upper-case and the shortened forms add nothing.
    CZelConsole& console = engine->GetMainConsole();
    console.SendCmd(CZelString("FinishVideoRender"));
    console.SendCmd(CZelString("finishvideorender"));
    EXPECT_EQ(window.swaps, 2);
    console.SendCmd(CZelString("updatevrtinternaltextMainPlay;Level 3"));
    console.SendCmd(CZelString("updatevrtinternaltext"));
    console.SendCmd(CZelString("UPDATEVRTINTERNALTEXTignored"));
    console.SendCmd(CZelString("updatevrtinternal"));
    EXPECT_EQ(engine->crashNotes, (std::vector<std::string>{"MainPlay;Level 3", ""}));
    // Every command still reaches the engine: "set " is the base library's.
    console.SendCmd(CZelString("set Flavour Lemon"));
    EXPECT_EQ(Property("Flavour"), "Lemon");
    // Messages are only passed on.
    console.Log(CZelString("finishvideorender"), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    // The count stays at 2 although the logged text spells a command.
    EXPECT_EQ(window.swaps, 2);
}

TEST(HostFrameRate, RateIsThousandOverMillisecondsTruncated)
{
    // Zero milliseconds gives the fixed rate 9999 instead of a division by zero. Otherwise the
    // fraction is dropped: 1000 / 16 = 62.5 gives 62, and anything beyond 1000 ms gives 0.
    const std::pair<std::uint64_t, ZELDWORD> cases[] = {{0, 9999}, {1, 1000}, {3, 333}, {16, 62}, {1000, 1}, {1001, 0}};
    for (const auto& [milliseconds, rate] : cases)
        EXPECT_EQ(TxFrameRateFromMilliseconds(milliseconds), rate) << milliseconds;
}

// ---------------------------------------------------------------------------------------------
// Alt+Tab

TEST(HostAltTab, AltTabCallsTheSwitchOnceOnRelease)
{
    struct Step
    {
        ETxAltTabKey key;
        bool down;
        // Whether Alt is held at the moment of this event, given apart from the key because Tab's
        // own events need it.
        bool alt;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int calls;
    };
    // The switch must happen once whichever key is let go first, and the releases that follow must
    // not repeat it. Tab or Alt alone does nothing, nor does the release of an unrelated key while
    // the switch is still waiting.
    const Case cases[] = {
        {"Tab released while Alt is held",
         {{TX_KEY_TAB, true, true}, {TX_KEY_TAB, false, true}, {TX_KEY_LEFT_ALT, false, false}},
         1},
        {"Alt released after Tab",
         {{TX_KEY_LEFT_ALT, true, true},
          {TX_KEY_TAB, true, true},
          {TX_KEY_RIGHT_ALT, false, false},
          {TX_KEY_TAB, false, false}},
         1},
        {"Tab alone", {{TX_KEY_TAB, true, false}, {TX_KEY_TAB, false, false}}, 0},
        {"Alt alone", {{TX_KEY_LEFT_ALT, true, true}, {TX_KEY_LEFT_ALT, false, false}}, 0},
        {"other key after Alt+Tab", {{TX_KEY_TAB, true, true}, {TX_KEY_OTHER, false, false}}, 0},
    };
    for (const Case& c : cases)
    {
        int calls = 0;
        // A new filter for each case, so a switch left waiting by one case cannot be counted in
        // the next.
        CTxAltTabFilter filter([&] { ++calls; });
        for (const Step& step : c.steps)
            filter.OnKey(step.key, step.down, step.alt);
        EXPECT_EQ(calls, c.calls) << c.name;
        // Once the switch has been called nothing may still be waiting. Cases without a call are
        // exempt, because the last one ends with Tab never released.
        EXPECT_FALSE(filter.IsAltTabPending() && c.calls > 0) << c.name;
    }
}
} // namespace
