// The engine base (properties, consoles, the "set " and "get " commands), the object loader base
// that shares its property and console rules, and the driver container with a fixture driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "zelConsole.h"
#include "zelEngine.h"
#include "zelEngineContainer.h"
#include "zelModule.h"
#include "zelObjectLoader.h"

namespace
{

// Expects zero-terminated text and a pointer that is not null. Each unit is cut to one char, which
// is enough for the plain ASCII texts used here.
std::string Narrow(const void* data)
{
    std::string text;
    for (const auto* p = static_cast<const zelwchar*>(data); *p != 0; ++p)
        text += static_cast<char>(*p);
    return text;
}

// Records what reaches a console's host: the text of every message with its type and priority.
struct Host
{
    struct Message
    {
        std::string text;
        EZelConMsgType type;
        EZelConMsgPriority priority;
    };
    std::vector<Message> messages;
    CZelEngine* engine = nullptr; // when set, type-4 messages go to its command handler
    int handled = 0;

    // Static because the console takes a plain function; the Host comes back through param. Each
    // text is recorded before it is passed on, so a command stands in messages ahead of its
    // answer.
    static int Callback(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                        EZelConMsgPriority priority, void* param)
    {
        auto* host = static_cast<Host*>(param);
        if (format == ZEL_MSGFMT_TEXT)
            host->messages.push_back({Narrow(data), type, priority});
        if (host->engine != nullptr && type == ZEL_MSG_COMMAND)
        {
            const int answer = host->engine->OnConsoleRecv(console, data, format, type, priority, nullptr);
            host->handled += answer;
            return answer;
        }
        return 0;
    }
};

// Calls the handler directly, without a console in between. The console argument only names the
// sender that a "get" answers to, and may be null.
int Command(CZelEngine& engine, CZelConsole* console, const char* text, EZelConMsgPriority priority = ZEL_PRI_NORMAL)
{
    const CZelString command(text);
    return engine.OnConsoleRecv(console, command.GetWString(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, priority, nullptr);
}

std::string PropertyText(const CZelEngine& engine, const char* name)
{
    const CZelVariant* value = engine.GetProperty(name);
    return value != nullptr ? std::string(value->Format().GetString()) : std::string("<none>");
}

// The two parts are joined without a separator, so the program folder has to end in one.
std::string DriverPath()
{
    return std::string(zelGetProgramFolder()) + "zelfixturedriver.so";
}

bool DriverIsLoaded()
{
    // RTLD_NOLOAD yields a handle only if the driver is already in the process, so asking does not
    // load it.
    void* handle = dlopen(DriverPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    // The successful query took a reference of its own. Without giving it back, the driver would
    // stay loaded and later checks for unloading would fail.
    dlclose(handle);
    return true;
}

} // namespace

TEST(EngineProperties, CaseSensitiveNamesAndStablePointers)
{
    CZelEngine engine;
    EXPECT_EQ(engine.GetProperty("VideoModule"), nullptr);
    engine.SetProperty("VideoModule", CZelVariant("zelogl"));
    const CZelVariant* value = engine.GetProperty("VideoModule");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->Format().GetString(), "zelogl");
    EXPECT_EQ(engine.GetProperty("videomodule"), nullptr);

    // A later value is assigned into the same variant, so the earlier pointer sees it.
    engine.SetProperty("VideoModule", CZelVariant("other"));
    EXPECT_EQ(engine.GetProperty("VideoModule"), value);
    EXPECT_STREQ(value->Format().GetString(), "other");
    // The engine holds the only reference: GetProperty hands out the pointer without adding one,
    // so the caller must not release it.
    EXPECT_EQ(value->GetRefCount(), 1);

    // The engine keeps its own copy of what it is given.
    CZelVariant given("copied");
    engine.SetProperty("Second", given);
    given = "changed";
    EXPECT_EQ(PropertyText(engine, "Second"), "copied");
}

TEST(EngineCommands, SetParsing)
{
    // An "=" takes precedence as the separator, so "my name=1" has a name with a blank in it.
    // Without one, the first blank ends the name: "a b c" gives a the value "b c". With neither,
    // as in "set abc", the line is refused.
    struct Case
    {
        const char* line;
        int answer;
        const char* name;
        const char* value; // null: the property must not exist
    } cases[] = {
        {"set a = b", 1, "a", "b"},
        {"set a=", 1, "a", ""},
        {"set a b c", 1, "a", "b c"},
        {"set my name=1", 1, "my name", "1"},
        {"SeT VideoModule = zelogl", 1, "VideoModule", "zelogl"},
        {"set   spaced   =   out  ", 1, "spaced", "out"},
        {"set a\t=\tb", 1, "a\t", "\tb"}, // only blanks are trimmed
        {"set abc", 0, "abc", nullptr},
        {"setabc=1", 0, "abc", nullptr},
        {"se", 0, "se", nullptr},
        {"", 0, "", nullptr},
    };
    for (const Case& c : cases)
    {
        // A fresh engine for each case, so a property set by an earlier line cannot hide a
        // failure.
        CZelEngine engine;
        EXPECT_EQ(Command(engine, nullptr, c.line), c.answer) << c.line;
        EXPECT_EQ(PropertyText(engine, c.name), c.value ? c.value : "<none>") << c.line;
    }

    // Only type-4 text messages are commands.
    CZelEngine engine;
    const CZelString line("set a=b");
    // This call and the two after it each change one thing about a valid command: the format, the
    // type, or the text being null.
    EXPECT_EQ(
        engine.OnConsoleRecv(nullptr, line.GetWString(), ZEL_MSGFMT_CHUNKS, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr),
        0);
    EXPECT_EQ(engine.OnConsoleRecv(nullptr, line.GetWString(), ZEL_MSGFMT_TEXT, ZEL_MSG_INFO, ZEL_PRI_NORMAL, nullptr),
              0);
    EXPECT_EQ(engine.OnConsoleRecv(nullptr, nullptr, ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr), 0);
    EXPECT_EQ(engine.GetProperty("a"), nullptr);
}

TEST(EngineCommands, GetLogsTheValueBackToTheSender)
{
    Host host;
    auto* console = new CZelConsole("Main", &Host::Callback, &host);
    CZelEngine engine;
    engine.SetProperty("VideoModule", CZelVariant("zelogl"));

    EXPECT_EQ(Command(engine, console, "GET VideoModule", ZEL_PRI_LOW), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "zelogl");
    EXPECT_EQ(host.messages[0].type, ZEL_MSG_COMMAND);
    // The answer takes over the priority of the request, low here, rather than a default.
    EXPECT_EQ(host.messages[0].priority, ZEL_PRI_LOW);

    // The name is not trimmed: " VideoModule" is another name. Unknown names log nothing.
    EXPECT_EQ(Command(engine, console, "get  VideoModule"), 1);
    EXPECT_EQ(Command(engine, console, "get videomodule"), 1);
    // Without a sender the command still counts as handled; the value just has nowhere to go.
    EXPECT_EQ(Command(engine, nullptr, "get VideoModule"), 1);
    // Still only the first answer: the three later requests were accepted, but none produced a
    // message.
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Command(engine, console, "hello"), 0);
    console->Release();
}

TEST(EngineCommands, ThroughTheConsoleAndBack)
{
    // A host that routes every command of its console to the engine, as the game does: a value
    // that reads like a command must come back as text, not run again.
    Host host;
    CZelEngine engine;
    host.engine = &engine;
    auto* console = new CZelConsole("Main", &Host::Callback, &host);
    engine.AddConsole(console);

    // The "=" splits the line, so the whole of "get Loop" becomes the value and is not run.
    console->SendCmd("set Loop = get Loop");
    EXPECT_EQ(PropertyText(engine, "Loop"), "get Loop");
    console->SendCmd("get Loop");
    // Three texts arrive: the two commands and the answer, which reads exactly like the second
    // command.
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[2].text, "get Loop");
    // The answer also carries the command type, so the host passes it to the engine like the
    // others. The engine must return 0 for it; treating it as a request would answer it again
    // without end.
    EXPECT_EQ(host.handled, 2);
    // Gives up the test's reference only. The engine still holds one until it is destroyed, which
    // happens before host goes because host was declared first.
    console->Release();
}

TEST(EngineConsoles, ListAndActiveConsole)
{
    auto* a = new CZelConsole("Tumblix");
    auto* b = new CZelConsole("Video");
    auto* c = new CZelConsole("Audio");
    {
        CZelEngine engine;
        // A null console is ignored: it neither enters the list nor becomes active.
        engine.AddConsole(nullptr);
        EXPECT_EQ(engine.GetConsoles().GetSize(), 0u);
        EXPECT_EQ(engine.GetActiveConsole(), nullptr);

        engine.AddConsole(a);
        engine.AddConsole(b);
        engine.AddConsole(a); // kept twice, two references
        // The first console added becomes the active one, and later additions do not change that.
        EXPECT_EQ(engine.GetActiveConsole(), a);
        // One reference of the test and one for each of the two list entries. Being the active
        // console adds none.
        EXPECT_EQ(a->GetRefCount(), 3);
        // Console names are found whatever their case, unlike property names.
        EXPECT_EQ(engine.GetConsole("VIDEO"), b);
        EXPECT_EQ(engine.GetConsole("Physics"), nullptr);

        // Removing the active console makes the first remaining one active: b.
        engine.RemoveConsole(a);
        // Only the first of the two entries for a is taken out, with its reference. The order
        // becomes b, a.
        EXPECT_EQ(a->GetRefCount(), 2);
        ASSERT_EQ(engine.GetConsoles().GetSize(), 2u);
        EXPECT_EQ(engine.GetConsoles()[0], b);
        EXPECT_EQ(engine.GetConsoles()[1], a);
        EXPECT_EQ(engine.GetActiveConsole(), b);

        // An active console that is not in the list is replaced all the same.
        engine.SetActiveConsole(c);
        engine.RemoveConsole(c);
        EXPECT_EQ(engine.GetActiveConsole(), b);
        EXPECT_EQ(c->GetRefCount(), 1);

        engine.RemoveConsole(b);
        EXPECT_EQ(engine.GetActiveConsole(), a);
        engine.RemoveConsole(a);
        EXPECT_EQ(engine.GetActiveConsole(), nullptr);

        // These two are left in the list on purpose, so that the engine's destruction has
        // references to release.
        engine.AddConsole(b);
        engine.AddConsole(c);
        EXPECT_EQ(b->GetRefCount(), 2);
    }
    // The engine's destruction released what it held.
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(c->GetRefCount(), 1);
    a->Release();
    b->Release();
    c->Release();
}

TEST(EngineConsoles, LogReachesEveryConsole)
{
    Host first, second;
    auto* a = new CZelConsole("A", &Host::Callback, &first);
    auto* b = new CZelConsole("B", &Host::Callback, &second);
    CZelEngine engine;
    engine.AddConsole(a);
    engine.AddConsole(b);
    engine.Log("started", ZEL_MSG_NOTICE, ZEL_PRI_HIGH);
    engine.LogProgress(1, 2);
    // Progress reaches the consoles as well but is not counted as a message, so the count stays at
    // 1.
    EXPECT_EQ(a->GetMessageCount(), 1u);
    EXPECT_EQ(b->GetMessageCount(), 1u);
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_EQ(second.messages[0].text, "started");
    a->Release();
    b->Release();
}

namespace
{

// Loading and saving do nothing here, since the test is about the property and console handling
// inherited from the base.
class CTestLoader : public CZelObjectLoader
{
public:
    void Load(CZelEngine*, CZelStream*, ZELDWORD, CZelObject*) override {}
    void Save(CZelEngine*, CZelStream*, CZelObject*) override {}
};

} // namespace

TEST(ObjectLoader, PropertiesAndConsoles)
{
    auto* a = new CZelConsole("A");
    auto* b = new CZelConsole("B");
    {
        CTestLoader loader;
        EXPECT_EQ(loader.GetProperty("Folder"), nullptr);
        loader.SetProperty("Folder", CZelVariant("first"));
        loader.SetProperty("Folder", CZelVariant("second"));
        ASSERT_NE(loader.GetProperty("Folder"), nullptr);
        EXPECT_STREQ(loader.GetProperty("Folder")->Format().GetString(), "second");
        EXPECT_EQ(loader.GetProperty("folder"), nullptr);

        T_ZELArray<CZelConsole*> list;
        list.Add(a);
        list.Add(nullptr);
        list.Add(b);
        // Adds the consoles of a whole list and skips its null entry.
        loader.AddConsole(list);
        loader.AddConsole(a);
        // The test's own reference, one from the list and one from the single call.
        EXPECT_EQ(a->GetRefCount(), 3);
        loader.RemoveConsole(a); // only the first entry
        EXPECT_EQ(a->GetRefCount(), 2);
        loader.RemoveConsole(nullptr);

        loader.Log("reading", ZEL_MSG_INFO, ZEL_PRI_NORMAL);
        // a has one entry left after the removal, so the text reaches it once and not twice.
        EXPECT_EQ(a->GetMessageCount(), 1u);
        EXPECT_EQ(b->GetMessageCount(), 1u);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    a->Release();
    b->Release();
}

TEST(EngineContainer, CreatesAndDestroysThroughTheDriver)
{
    // Declared outside the block because the driver writes to it while the container is being
    // destroyed.
    int destroyed = 0;
    {
        CZelEngineContainer container("zelfixturedriver", "CreateVideoEngine", "DestroyVideoEngine");
        CZelEngine* engine = container.GetEngine();
        ASSERT_NE(engine, nullptr);
        // The test has set no property yet, so this value comes from the driver and shows that its
        // create function ran.
        EXPECT_EQ(PropertyText(*engine, "Driver"), "fixture");
        EXPECT_TRUE(DriverIsLoaded());
        // The counter's address travels to the driver as an integer inside a property, as the test
        // has no other link to the code in the module.
        engine->SetProperty("DestroyCounter",
                            CZelVariant(static_cast<long long>(reinterpret_cast<std::intptr_t>(&destroyed))));
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    // The container must destroy the engine before it unloads the module, because the destroy
    // function lives in there.
    EXPECT_FALSE(DriverIsLoaded());
}

TEST(EngineContainer, FailuresLeaveNoEngine)
{
    {
        CZelEngineContainer missing("nosuchdriver", "CreateVideoEngine", "DestroyVideoEngine");
        EXPECT_EQ(missing.GetEngine(), nullptr);
        // A driver that cannot be loaded leaves neither module nor engine, and the constructor
        // still completes.
        EXPECT_EQ(missing.GetModule(), nullptr);
    }
    {
        // The module stays loaded, without an engine, until the container goes.
        CZelEngineContainer noEntry("zelfixturedriver", "CreateAudioEngine", "DestroyAudioEngine");
        EXPECT_EQ(noEntry.GetEngine(), nullptr);
        EXPECT_NE(noEntry.GetModule(), nullptr);
        EXPECT_TRUE(DriverIsLoaded());
    }
    // The module is given back even though no engine was ever created from it.
    EXPECT_FALSE(DriverIsLoaded());
}

TEST(EngineContainer, StoredWindowsNameLoadsTheSameDriver)
{
    int destroyed = 0;
    {
        // The stored name differs from the real file in case and in extension, and both must be
        // mapped to the library present on this system.
        CZelEngineContainer container("zelFixtureDriver.dll", "CreateVideoEngine", "DestroyVideoEngine");
        ASSERT_NE(container.GetEngine(), nullptr);
        container.GetEngine()->SetProperty(
            "DestroyCounter", CZelVariant(static_cast<long long>(reinterpret_cast<std::intptr_t>(&destroyed))));
    }
    // The counter reached the driver and was raised once, so the engine was created and destroyed
    // by the same fixture.
    EXPECT_EQ(destroyed, 1);
}
