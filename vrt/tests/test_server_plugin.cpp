// The plug-in host (loading, lookup, unloading and its order), the plug-in base class and
// the home zone. The test modules report what happens to them through the function below.
#include "server_test_support.h"

using namespace servertest;

namespace
{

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
        TakeEvents();
    }
    void TearDown() override
    {
        vrtServerUnloadAllPlugins();
        ServerTest::TearDown();
    }
    CVRTPlugIn* Load(const char16_t* name, const char* path) { return vrtServerLoadPlugIn(name, Utf16(path).c_str()); }
};

using Events = std::vector<std::string>;

} // namespace

extern "C" __attribute__((visibility("default"))) void ServerTestPluginEvent(const char* text)
{
    std::lock_guard<std::mutex> guard(g_eventLock);
    g_events.push_back(text);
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
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PlugIns, UnloadAllGoesFirstToLast)
{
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

TEST_F(PlugIns, AWindowsModuleNameFindsTheSharedObject)
{
    std::string path = PLUGIN_PATH_ALPHA;
    ASSERT_EQ(path.substr(path.size() - 3), ".so");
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
    plugIn.SetLastError(0);
    VRTVARIANT gone = plugIn.Execute(2, u"status");
    EXPECT_EQ(gone.type, VRT_VT_BOOL);
    EXPECT_FALSE(gone.value.b);
    EXPECT_EQ(plugIn.GetLastError(), uint32_t(VRT_ERR_PLUGIN_CONNECTION));
    EXPECT_FALSE(plugIn.Disconnect(99, 0));
    // Ids are never handed out twice.
    EXPECT_EQ(plugIn.Connect(console, 0), 4u);
}

TEST_F(PlugIns, HomeZoneComparesExactly)
{
    EXPECT_FALSE(vrtServerIsHomeZone(nullptr));
    EXPECT_TRUE(vrtServerIsHomeZone(u""));
    vrtServerSetHomeZone(u"games.'eu.west'");
    EXPECT_EQ(std::u16string(vrtServerGetHomeZone()), u"games.'eu.west'");
    EXPECT_TRUE(vrtServerIsHomeZone(u"games.'eu.west'"));
    EXPECT_FALSE(vrtServerIsHomeZone(u"Games.'eu.west'"));
    EXPECT_FALSE(vrtServerIsHomeZone(u"games.'eu.west'."));
    EXPECT_FALSE(vrtServerIsHomeZone(u"games"));
    vrtServerSetHomeZone(nullptr);
    EXPECT_EQ(std::u16string(vrtServerGetHomeZone()), u"");
    EXPECT_FALSE(vrtServerIsHomeZone(u"games.'eu.west'"));
}
