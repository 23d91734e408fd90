// The plug-in host (loading, lookup, unloading and its order, holds that keep a plug-in
// loaded while a line runs in it), the plug-in base class and the home zone. The test
// modules report what happens to them, and hand their command lines, to the functions below.
#include "server_test_support.h"

#include <condition_variable>

using namespace servertest;

namespace
{

// Drives the plug-in host through its public calls and checks what the loaded modules report back.
// Their reports land in one locked list, which TakeEvents empties, so a test compares just the
// events since its last look, in order. The gate holds a console line inside a plug-in while a
// second thread unloads it, which makes the waiting and the order of release visible. The last
// three tests use the plug-in base class directly and the home zone, with no module loaded.
std::mutex g_eventLock;
std::vector<std::string> g_events;

std::vector<std::string> TakeEvents()
{
    std::lock_guard<std::mutex> guard(g_eventLock);
    std::vector<std::string> events;
    events.swap(g_events);
    return events;
}

std::u16string Utf16(const char* text)
{
    return std::u16string(text, text + strlen(text));
}

class PlugIns : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The unload in the previous TearDown can add events after that test last looked, so they
        // are dropped here.
        TakeEvents();
    }
    void TearDown() override
    {
        // A test may end with a plug-in still loaded, as the one with the .DLL name does; it goes
        // before the base class takes its own state down.
        vrtServerUnloadAllPlugins();
        ServerTest::TearDown();
    }
    CVRTPlugIn* Load(const char16_t* name, const char* path) { return vrtServerLoadPlugIn(name, Utf16(path).c_str()); }
};

using Events = std::vector<std::string>;

// A plug-in line "wait" stops at the gate until the test opens it; a line "unload" unloads
// the plug-in "a" from inside it.
struct Gate
{
    // Guards both flags. Neither is set back, so once the gate is open a later "wait" line passes
    // straight through.
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};
Gate g_gate;

} // namespace

// The C name and default visibility let a module loaded at run time bind to this function. The
// lock matters because an unload on another thread reports here while the test reads the list.
extern "C" __attribute__((visibility("default"))) void ServerTestPluginEvent(const char* text)
{
    std::lock_guard<std::mutex> guard(g_eventLock);
    g_events.push_back(text);
}

extern "C" __attribute__((visibility("default"))) void ServerTestPluginExecute(const char16_t* command)
{
    std::u16string line(command);
    if (line == u"unload")
    {
        vrtServerUnloadPlugIn(vrtServerGetPlugIn(u"a"));
        // Recorded after the call comes back, so its place before "destroyed alpha" shows that the
        // unload did not wait.
        ServerTestPluginEvent("unload returned");
        return;
    }
    if (line != u"wait")
        return;
    std::unique_lock<std::mutex> guard(g_gate.lock);
    g_gate.entered = true;
    g_gate.changed.notify_all();
    // The wait gives up the lock while it sleeps, which lets the test take it to open the gate;
    // the condition covers stray wake-ups and a gate already open.
    g_gate.changed.wait(guard, [] { return g_gate.open; });
}

TEST_F(PlugIns, ModulesThatCannotGiveAPlugInAreLeftUnloaded)
{
    EXPECT_EQ(Load(u"bare", PLUGIN_PATH_BARE), nullptr);
    EXPECT_EQ(TakeEvents(), Events{"unloaded bare"});
    EXPECT_EQ(Load(u"refusing", PLUGIN_PATH_REFUSING), nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"refused refusing", "unloaded refusing"}));
    EXPECT_EQ(Load(u"missing", "/nonexistent/folder/plugin.so"), nullptr);
    EXPECT_EQ(vrtServerGetPlugIn(u"bare"), nullptr);
    EXPECT_EQ(vrtServerLoadPlugIn(u"x", nullptr), nullptr);
}

TEST_F(PlugIns, LookupFindsTheFirstOfAnExactName)
{
    CVRTPlugIn* alpha = Load(u"store", PLUGIN_PATH_ALPHA);
    CVRTPlugIn* beta = Load(u"store", PLUGIN_PATH_BETA);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"created alpha", "created beta"}));
    EXPECT_EQ(alpha->GetName(), u"store");
    EXPECT_NE(alpha->GetModule(), nullptr);
    EXPECT_EQ(vrtServerGetPlugIn(u"store"), alpha);
    EXPECT_EQ(vrtServerGetPlugIn(u"Store"), nullptr);
    EXPECT_EQ(vrtServerGetPlugIn(nullptr), nullptr);

    // The module destroys its plug-in before the module goes.
    vrtServerUnloadPlugIn(alpha);
    EXPECT_EQ(TakeEvents(), (Events{"destroyed alpha", "unloaded alpha"}));
    EXPECT_EQ(vrtServerGetPlugIn(u"store"), beta);
    // Unknown plug-ins are ignored.
    vrtServerUnloadPlugIn(alpha);
    vrtServerUnloadPlugIn(nullptr);
    // alpha points to a destroyed plug-in by now, so an unload may only match the pointer against
    // the loaded ones, not read through it.
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PlugIns, UnloadAllGoesFirstToLast)
{
    // Loaded as b then a, so the expected beta before alpha shows load order and not name order.
    ASSERT_NE(Load(u"b", PLUGIN_PATH_BETA), nullptr);
    ASSERT_NE(Load(u"a", PLUGIN_PATH_ALPHA), nullptr);
    TakeEvents();
    EXPECT_EQ(vrtServerUnloadAllPlugins(), 0);
    EXPECT_EQ(TakeEvents(), (Events{"destroyed beta", "unloaded beta", "destroyed alpha", "unloaded alpha"}));
    EXPECT_EQ(vrtServerGetPlugIn(u"a"), nullptr);
}

TEST_F(PlugIns, ATeardownUnloadsPlugInsBeforeClosingListeners)
{
    ASSERT_NE(vrtServerAddListener(VRT_PROTOCOL_TCP, 0), nullptr);
    ASSERT_NE(Load(u"a", PLUGIN_PATH_ALPHA), nullptr);
    TakeEvents();
    vrtDestroy();
    EXPECT_EQ(TakeEvents(), (Events{"destroyed alpha while listening", "unloaded alpha"}));
    EXPECT_EQ(vrtServerGetListener(VRT_PROTOCOL_TCP, 0), nullptr);
    vrtInit();
}

TEST_F(PlugIns, AnUnloadWaitsUntilNoLineRunsInThePlugIn)
{
    LogCapture log;
    CVRTPlugIn* alpha = Load(u"a", PLUGIN_PATH_ALPHA);
    ASSERT_NE(alpha, nullptr);
    vrtServerExecuteString(u"interface a", nullptr);
    ASSERT_TRUE(log.WaitFor("(II) Now interfacing with plug-in 'a'"));
    TakeEvents();

    VRTVARIANT answer;
    std::thread line([&] { vrtServerExecuteString(u"wait", &answer); });
    bool entered;
    {
        std::unique_lock<std::mutex> guard(g_gate.lock);
        entered = g_gate.changed.wait_for(guard, std::chrono::seconds(30), [] { return g_gate.entered; });
    }
    // An expectation and not an assertion: returning here would destroy a thread not yet joined,
    // which ends the whole program.
    EXPECT_TRUE(entered);
    std::thread unload([&] { vrtServerUnloadPlugIn(alpha); });
    // Nobody finds it any more, but the module stays while the line is inside it.
    EXPECT_TRUE(Eventually([] { return vrtServerGetPlugIn(u"a") == nullptr; }));
    EXPECT_TRUE(TakeEvents().empty());
    {
        std::lock_guard<std::mutex> guard(g_gate.lock);
        g_gate.open = true;
        g_gate.changed.notify_all();
    }
    line.join();
    unload.join();
    EXPECT_EQ(answer.type, VRT_VT_BOOL);
    EXPECT_TRUE(answer.value.b);
    EXPECT_EQ(TakeEvents(), (Events{"destroyed alpha", "unloaded alpha"}));

    // The console has forgotten the plug-in, also once another is loaded (perhaps at the
    // same address): its lines are commands again.
    ASSERT_NE(Load(u"a", PLUGIN_PATH_ALPHA), nullptr);
    // The gate is open by now, so the line would not block even if it reached the plug-in; the log
    // text tells where it went.
    vrtServerExecuteString(u"wait", nullptr);
    EXPECT_TRUE(log.WaitFor("(EE) Console command not recognized."));
}

TEST_F(PlugIns, AnUnloadFromInsideThePlugInEndsWithTheLine)
{
    ASSERT_NE(Load(u"a", PLUGIN_PATH_ALPHA), nullptr);
    vrtServerSetLogCallback([](const char*, void*) {}, nullptr);
    vrtServerExecuteString(u"interface a", nullptr);
    TakeEvents();
    // Waiting for itself would never end: the unload returns and the line's end finishes it.
    VRTVARIANT answer;
    vrtServerExecuteString(u"unload", &answer);
    EXPECT_TRUE(answer.value.b);
    // Read with no waiting: the deferred unload is complete by the time vrtServerExecuteString
    // returns.
    EXPECT_EQ(TakeEvents(), (Events{"unload returned", "destroyed alpha", "unloaded alpha"}));
    EXPECT_EQ(vrtServerGetPlugIn(u"a"), nullptr);
    vrtServerSetLogCallback(nullptr, nullptr);
}

TEST_F(PlugIns, AHoldKeepsAPlugInUntilReleased)
{
    ASSERT_NE(Load(u"a", PLUGIN_PATH_ALPHA), nullptr);
    TakeEvents();
    EXPECT_EQ(vrtServerHoldPlugIn(u"b"), nullptr);
    EXPECT_EQ(vrtServerHoldPlugIn(nullptr), nullptr);
    vrtServerReleasePlugIn(nullptr);
    // Declared outside the block because the unload can finish only after held releases its hold;
    // a join inside the block would never return.
    std::thread unload;
    {
        CVRTPlugInHold held(vrtServerHoldPlugIn(u"a"));
        ASSERT_TRUE(held);
        // held is captured by reference and read on the new thread. The lookup turning null shows
        // that this read is over before the block ends.
        unload = std::thread([&] { vrtServerUnloadPlugIn(held.Get()); });
        EXPECT_TRUE(Eventually([] { return vrtServerGetPlugIn(u"a") == nullptr; }));
        // Gone from the list, so no new hold is given.
        EXPECT_EQ(vrtServerHoldPlugIn(u"a"), nullptr);
        EXPECT_TRUE(TakeEvents().empty());
    }
    unload.join();
    EXPECT_EQ(TakeEvents(), (Events{"destroyed alpha", "unloaded alpha"}));
}

TEST_F(PlugIns, AWindowsModuleNameFindsTheSharedObject)
{
    std::string path = PLUGIN_PATH_ALPHA;
    ASSERT_EQ(path.substr(path.size() - 3), ".so");
    // Turns a path ending in "x.so" into one ending in "x.DLL", so the loader has to map the
    // extension, upper case included.
    std::string stored = path.substr(0, path.size() - 3) + ".DLL";
    CVRTPlugIn* plugIn = Load(u"a", stored.c_str());
    EXPECT_NE(plugIn, nullptr);
}

TEST(PlugInBase, ConnectionsAreNumberedAndCheckedOnUse)
{
    CVRTPlugIn plugIn(nullptr, 0);
    CVRTConsole* console = nullptr;
    EXPECT_EQ(plugIn.GetLastError(), 0u);
    EXPECT_EQ(plugIn.Connect(console, 0), 1u);
    EXPECT_EQ(plugIn.Connect(console, 0), 2u);
    EXPECT_EQ(plugIn.Connect(console, 0), 3u);

    VRTVARIANT known = plugIn.Execute(2, u"status");
    EXPECT_EQ(known.type, VRT_VT_BOOL);
    EXPECT_TRUE(known.value.b);
    EXPECT_EQ(plugIn.GetLastError(), 0u);

    EXPECT_TRUE(plugIn.Disconnect(2, 0));
    EXPECT_FALSE(plugIn.Disconnect(2, 0));
    EXPECT_EQ(plugIn.GetLastError(), uint32_t(VRT_ERR_PLUGIN_CONNECTION));
    // Cleared so that the error read below comes from Execute and not from the failed Disconnect.
    plugIn.SetLastError(0);
    VRTVARIANT gone = plugIn.Execute(2, u"status");
    EXPECT_EQ(gone.type, VRT_VT_BOOL);
    EXPECT_FALSE(gone.value.b);
    EXPECT_EQ(plugIn.GetLastError(), uint32_t(VRT_ERR_PLUGIN_CONNECTION));
    EXPECT_FALSE(plugIn.Disconnect(99, 0));
    // Ids are never handed out twice.
    EXPECT_EQ(plugIn.Connect(console, 0), 4u);
}

TEST(PlugInBase, EachThreadReadsItsOwnLastErrorOfEachPlugIn)
{
    CVRTPlugIn first(nullptr, 0);
    CVRTPlugIn second(nullptr, 0);
    EXPECT_NE(first.GetSerial(), second.GetSerial());
    first.SetLastError(7);
    EXPECT_EQ(second.GetLastError(), 0u);
    // Both start values differ from the expected ones, so a thread that never wrote them would
    // fail the checks.
    uint32_t seenThere = 99;
    uint32_t afterFailingThere = 0;
    std::thread other([&] {
        seenThere = first.GetLastError();
        first.Disconnect(42, 0);
        afterFailingThere = first.GetLastError();
    });
    other.join();
    EXPECT_EQ(seenThere, 0u);
    EXPECT_EQ(afterFailingThere, uint32_t(VRT_ERR_PLUGIN_CONNECTION));
    EXPECT_EQ(first.GetLastError(), 7u);
}

TEST_F(PlugIns, HomeZoneComparesExactly)
{
    EXPECT_FALSE(vrtServerIsHomeZone(nullptr));
    EXPECT_TRUE(vrtServerIsHomeZone(u""));
    vrtServerSetHomeZone(u"games.'eu.west'");
    EXPECT_EQ(std::u16string(vrtServerGetHomeZone()), u"games.'eu.west'");
    EXPECT_TRUE(vrtServerIsHomeZone(u"games.'eu.west'"));
    // Case, a trailing dot and a mere first part of the name each make it a different zone.
    EXPECT_FALSE(vrtServerIsHomeZone(u"Games.'eu.west'"));
    EXPECT_FALSE(vrtServerIsHomeZone(u"games.'eu.west'."));
    EXPECT_FALSE(vrtServerIsHomeZone(u"games"));
    vrtServerSetHomeZone(nullptr);
    EXPECT_EQ(std::u16string(vrtServerGetHomeZone()), u"");
    EXPECT_FALSE(vrtServerIsHomeZone(u"games.'eu.west'"));
}
