// Lua menus inside a game engine: handler order, choosing and popping, parent notification,
// rendering, entries, sounds, console commands, rebuilds, broken scripts and runaway handlers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script_test_support.h"
#include "zelAudio.h"
#include "zelGameEngine.h"

namespace
{

// Turns each request into a line of text in a log it shares with the audio engine, so a test can
// compare the exact order of sounds. The log is borrowed and must outlive the source.
class RecordingSource : public CZelASource
{
public:
    explicit RecordingSource(CZelAudioEngine* engine, std::vector<std::string>* log) : CZelASource(engine), m_pLog(log)
    {
    }
    void PlaySoundClip(CZelASoundClip* clip, int loop) override
    {
        m_pLog->push_back(std::string("play ") + clip->GetName() + (loop ? " loop" : ""));
    }
    void PlaySoundTrack(const T_ZELArray<CZelASoundClip*>&, int) override {}
    void Stop() override { m_pLog->push_back("stop"); }
    // Always idle: a recorded clip is over as soon as it is asked for.
    int IsPlaying() override { return 0; }

private:
    std::vector<std::string>* m_pLog;
};

class NamedClip : public CZelASoundClip
{
public:
    void SetSoundClipName(const char* name) override { SetName(name); }
};

// An audio engine without a device: it records what its sources are asked to do.
class RecordingAudio : public CZelAudioEngine
{
public:
    ~RecordingAudio() override
    {
        // Must run here and not be left to the base destructor: by then virtual calls no longer
        // reach the overrides below, and the log the sources write to is gone.
        Destroy();
        for (CZelASoundClip* clip : m_Clips)
            clip->Release();
    }
    const char* GetSupportedAudioFormats() override { return ""; }
    CZelASoundClip* LoadSoundClip(const char*, ESoundClipType, CZelStream*, ZELDWORD, int) override { return nullptr; }
    // The map serves look-up by name, while m_Clips remembers the creation reference that the
    // destructor gives back.
    void AddClip(const char* name)
    {
        NamedClip* clip = new NamedClip();
        clip->SetName(name);
        m_mapClips.SetAt(CZelString(name), clip);
        m_Clips.push_back(clip);
    }
    // Empty on purpose, since the destructor releases the clips; releasing here as well would drop
    // the same reference twice.
    void DestroySoundClip(CZelASoundClip*) override {}
    CZelASource* CreateSource() override
    {
        ++created;
        return new RecordingSource(this, &log);
    }
    void DestroySource(CZelASource* source) override
    {
        // Releases the reference CreateSource handed out with new.
        ++destroyed;
        source->Release();
    }
    void StopSoundSource(CZelASource* source) override { source->Stop(); }

    std::vector<std::string> log;
    int created = 0;
    int destroyed = 0;

private:
    std::vector<CZelASoundClip*> m_Clips;
};

// A host with the scripting engine and the recording audio engine; console commands are kept.
class MenuHost : public CZelGameEngine
{
public:
    MenuHost()
    {
        // The base class works through these pointers, but the engines are plain members of this
        // host.
        m_pScriptingEngine = &scripting;
        m_pAudioEngine = &audio;
    }
    ~MenuHost() override
    {
        // The shutdown needs both engines alive. They are destroyed after this body and before the
        // base destructor, so the pointers are cleared to keep the base from using dead members.
        ShutdownInternalDependencies();
        m_pScriptingEngine = nullptr;
        m_pAudioEngine = nullptr;
    }
    void Run() override {}
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void*) override
    {
        const CZelString text(static_cast<const zelwchar*>(data));
        // Stored before the hook runs, so commands the hook causes come later in the list:
        // "rebuild", then "init".
        commands.push_back(text.GetString());
        if (onCommand)
            onCommand(commands.back());
        // A menu's command arrives without an engine or console, as command text of priority 2;
        // each one received is checked for this.
        EXPECT_EQ(engine, nullptr);
        EXPECT_EQ(console, nullptr);
        EXPECT_EQ(format, ZEL_MSGFMT_TEXT);
        EXPECT_EQ(type, ZEL_MSG_COMMAND);
        EXPECT_EQ(priority, 2);
        return 1;
    }

    CZelScriptingEngine scripting;
    RecordingAudio audio;
    std::vector<std::string> commands;
    std::function<void(const std::string&)> onCommand;
};

// Every menu logs its handler calls into the shared global "log" as "<menu>:<event>". The helper
// is assigned, not declared with the keyword and a blank, so it keeps its name.
const char kLoggingMenu[] = R"(
local name = "@"
local log_ = function(text) log = (log or "") .. text .. " " end
function OnInit(m) log_(name .. ":init") m:AddMenuSelection(1, "open") m:AddMenuSelection(2, "stay")
  m:AddMenuSelection(3, "pop") m:AddMenuVisual(7, 1, 2, 3, 4, 5) end
function OnDestroy(m) log_(name .. ":destroy") end
function OnActivate(m) log_(name .. ":activate") end
function OnDeactivate(m) log_(name .. ":deactivate") end
function OnChooseSelection(m, entry)
  log_(name .. ":choose" .. entry:GetID())
  if entry:GetID() == 1 then m:ChangeActiveMenu("Sub") elseif entry:GetID() == 3 then m:PopMenuModule() end
end
function OnChooseChildSelection(m, parent, child) log_(name .. ":child" .. parent:GetID() .. child:GetID()) end
function OnRenderVisual(m, v) log_(name .. ":visual" .. v:GetID() .. v:GetX1() .. v:GetY1() .. v:GetX2() .. v:GetY2() .. v:GetZ()) end
function OnRenderSelection(m, entry, x, y, z) log_(name .. ":render" .. entry:GetID() .. "@" .. x .. "," .. y .. "," .. z) end
)";

// Only the first '@' is replaced, the one in the name line. The later one, in OnRenderSelection,
// stays as the separator between entry id and position.
std::string MenuScript(const char* name)
{
    std::string script = kLoggingMenu;
    script.replace(script.find('@'), 1, name);
    return script;
}

class MenuTest : public ::testing::Test
{
protected:
    // The returned pointer is borrowed for the test's use; nothing here releases it. The handlers
    // exist only after Start has parsed the scripts.
    CZelLuaMenuModule* AddMenu(const char* name, const std::string& script)
    {
        CZelLuaMenuModule* menu =
            new CZelLuaMenuModule(&host, &host.scripting, CZelString(name), CZelString(script.c_str()));
        host.AddMenuModule(menu, nullptr, 0);
        return menu;
    }

    void Start()
    {
        // Parsing comes first, because initialising calls OnInit, which must already be defined in
        // the menu state.
        host.scripting.ParseMenuScripts(host.GetMenuModules());
        host.InitMenuModules();
    }

    // Looked up on every use and not kept, since a rebuild replaces the state and an old pointer
    // would dangle.
    lua_State* State() { return host.scripting.GetLuaState(ZEL_MENU_STATE_NAME); }

    // The log since the last call.
    std::string TakeLog()
    {
        const std::string log = GlobalText(State(), "log");
        // Back to nil, from which the scripts start a new log. GlobalText gives an unset global as
        // "nil", so a quiet stretch comes back as an empty string.
        lua_pushnil(State());
        lua_setglobal(State(), "log");
        return log == "nil" ? "" : log;
    }

    // Takes the entry's position, not its id: in the logging menu index 0 is the entry with id 1.
    // Moving the selection can itself play the hover sound.
    void Choose(CZelLuaMenuModule* menu, ZELDWORD index)
    {
        menu->_SetActiveSelection(index);
        host.ExecuteActiveMenuSelection();
    }

    MenuHost host;
};

TEST_F(MenuTest, HandlersRunInTheFrameworksOrder)
{
    AddMenu("Main", MenuScript("Main"));
    AddMenu("Sub", MenuScript("Sub"));
    Start();
    EXPECT_EQ(TakeLog(), "Main:init Sub:init ");
    host.PushMenuModule(CZelString("Main"));
    host.PushMenuModule(CZelString("Sub"));
    // Pushing Sub deactivates Main before Sub is activated, so two menus are not active at once.
    EXPECT_EQ(TakeLog(), "Main:activate Main:deactivate Sub:activate ");
    host.DestroyMenuModules();
    // Destruction follows the order of adding, and no deactivate is logged although both menus are
    // still on the stack.
    EXPECT_EQ(TakeLog(), "Main:destroy Sub:destroy ");
}

TEST_F(MenuTest, ChoosingClosesTheMenuUnlessTheHandlerOpensAnother)
{
    CZelLuaMenuModule* main = AddMenu("Main", MenuScript("Main"));
    CZelLuaMenuModule* sub = AddMenu("Sub", MenuScript("Sub"));
    Start();
    TakeLog();

    // Entries 0, 1 and 2 have the ids 1 (opens Sub), 2 (does nothing) and 3 (pops its menu).
    host.PushMenuModule(CZelString("Main"));
    Choose(main, 0); // opens Sub: Main stays below it
    EXPECT_EQ(host.GetMenuStackSize(), 2u);
    EXPECT_EQ(TakeLog(), "Main:activate Main:choose1 Main:deactivate Sub:activate ");

    // Choosing in Sub tells its parent first (the entry that opened Sub, then Sub's entry); a
    // handler that opens nothing closes Sub.
    Choose(sub, 1);
    // In "child12" the 1 is the id of Main's entry that opened Sub and the 2 is the id chosen in
    // Sub.
    EXPECT_EQ(TakeLog(), "Main:child12 Sub:choose2 ");
    EXPECT_EQ(host.GetMenuStackSize(), 1u);

    // A handler that pops its own menu loses one more: Sub and Main both go.
    Choose(main, 0);
    TakeLog();
    // Index 2 is the entry with id 3. Its PopMenuModule takes Sub off, then the usual close after
    // a choice takes Main: 2, 1, 0.
    Choose(sub, 2);
    EXPECT_EQ(TakeLog(), "Main:child13 Sub:choose3 ");
    EXPECT_EQ(host.GetMenuStackSize(), 0u);

    // Alone on the stack: no parent to tell.
    host.PushMenuModule(CZelString("Main"));
    TakeLog();
    Choose(main, 1);
    EXPECT_EQ(TakeLog(), "Main:choose2 ");
    EXPECT_EQ(host.GetMenuStackSize(), 0u);
}

TEST_F(MenuTest, RenderPassesEveryVisualAndEveryEntryWithItsBoxCentre)
{
    CZelLuaMenuModule* main = AddMenu("Main", MenuScript("Main"));
    // Set before Start, so the layout is in place when OnInit adds the entries.
    main->_SetMenuSelectionPivot(VTriple{10, 20, 0});
    main->_SetMenuSelectionDelta(VTriple{0, -2, 0});
    main->_SetMenuSelectionDims(VTriple{4, 1, 0});
    Start();
    TakeLog();
    main->Render();
    // Id 7 followed by x1 to z as 1, 2, 3, 4, 5, the numbers OnInit gave the visual. Visuals are
    // logged ahead of entries.
    std::string expected = "Main:visual712345 ";
    for (ZELDWORD i = 0; i < main->GetMenuSelectionCount(); ++i)
    {
        VTriple low;
        VTriple high;
        // The box comes from the entry itself, so the test fixes only the centre rule and not the
        // layout: edges at 8 and 12 give 10.
        main->GetMenuSelection(i)->_GetBounds(low, high);
        // Lua prints numbers with "%.14g"; the expectation is formatted the same way.
        char line[128];
        // The id is taken as i + 1, which holds because the logging script numbers its entries 1,
        // 2, 3 in order.
        std::snprintf(line, sizeof(line), "Main:render%d@%.14g,%.14g,%.14g ", int(i + 1),
                      double((low.x + high.x) * 0.5f), double((low.y + high.y) * 0.5f),
                      double((low.z + high.z) * 0.5f));
        expected += line;
    }
    // Guards the loop above: with no entries it would have expected nothing and still matched.
    EXPECT_EQ(main->GetMenuSelectionCount(), 3u);
    EXPECT_EQ(TakeLog(), expected);
}

TEST_F(MenuTest, BoundMethodsOfTheMenu)
{
    CZelLuaMenuModule* main = AddMenu("Main", R"(
function OnInit(m)
  m:AddMenuSelection(1, "first")
  m:AddMenuSelection(3.9, "last")
  none = m:GetActiveSelection() == nil
  drawn = select("#", m:gfxPrintf("text")) + select("#", m:gfxSetMaterial(1))
    + select("#", m:gfxSetMaterialColorf(1, 1, 1, 1)) + select("#", m:gfxDrawRectanglef(0, 0, 1, 1))
  m:Execute("set volume = 5")
  ok, err = pcall(m.AddMenuSelection, m, "not a number")
end
function OnActivate(m) active = m:GetActiveSelection() end
)");
    Start();
    // Stops the test before entry 1 is read if it is absent. The count also shows that the failed
    // call with text for an id added nothing.
    ASSERT_EQ(main->GetMenuSelectionCount(), 2u);
    // The script passed 3.9: a fractional id loses its fraction.
    EXPECT_EQ(main->GetMenuSelection(1)->_GetID(), 3u);
    EXPECT_STREQ(main->GetMenuSelection(1)->_GetText().GetString(), "last");
    EXPECT_EQ(GlobalText(State(), "none"), "true");
    // select("#") counts returned values, and even a nil would count as one, so a sum of 0 means
    // that none of the four drawing calls returns anything.
    EXPECT_EQ(GlobalText(State(), "drawn"), "0");
    EXPECT_EQ(GlobalText(State(), "ok"), "false");
    EXPECT_NE(GlobalText(State(), "err").find("bad argument"), std::string::npos);
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0], "set volume = 5");
}

TEST_F(MenuTest, MenuSoundsGoThroughTheAudioEngine)
{
    CZelLuaMenuModule* main = AddMenu("Main", "");
    Start();
    main->_AddMenuSelection(1, CZelString("a"), -1);
    main->_AddMenuSelection(2, CZelString("b"), -1);
    host.SetMenuHoverSoundEffectName(CZelString("hover"));
    host.SetMenuExecSoundEffectName(CZelString("exec"));
    host.audio.AddClip("hover");
    host.audio.AddClip("exec");
    host.audio.PreallocateSoundSources(1);
    // Drops anything logged during the set-up, so the comparison starts with the first selection.
    host.audio.log.clear();

    main->_SetActiveSelection(ZELDWORD(0));
    main->_SetActiveSelection(ZELDWORD(0)); // already active: silent
    main->_SetActiveSelection(ZELDWORD(1));
    // Three selections but two sounds: each real change stops the hover source and then plays, so
    // a new hover sound cuts off the last.
    EXPECT_EQ(host.audio.log, (std::vector<std::string>{"stop", "play hover", "stop", "play hover"}));
    EXPECT_EQ(host.audio.created, 2); // the pool's source and the hover source

    host.audio.log.clear();
    host.PushMenuModule(CZelString("Main"));
    // Entry 1 was active, so moving to entry 0 plays the hover sound first; the exec sound follows
    // without a stop before it.
    Choose(main, 0);
    EXPECT_EQ(host.audio.log, (std::vector<std::string>{"stop", "play hover", "play exec"}));

    // Without a hover clip of that name nothing plays.
    host.audio.log.clear();
    host.SetMenuHoverSoundEffectName(CZelString("missing"));
    main->_SetActiveSelection(ZELDWORD(1));
    EXPECT_TRUE(host.audio.log.empty());
}

TEST_F(MenuTest, ARebuildDestroysEveryMenuThenInitialisesEveryMenu)
{
    // The handlers report through console commands, which outlive the rebuilt state.
    const auto script = [](const char* name) {
        return std::string("function OnInit(m) m:Execute('") + name + ":init') end\n" +
               "function OnDestroy(m) m:Execute('" + name + ":destroy') end";
    };
    CZelLuaMenuModule* main = AddMenu("Main", script("Main"));
    AddMenu("Sub", script("Sub"));
    Start();
    host.commands.clear();
    main->SetScript(CZelString(script("New").c_str()), 1);
    // "Main:destroy" and not "New:destroy": the old handlers run before the new text takes over.
    // Sub is destroyed and initialised too although its text did not change, as all menus share
    // one state.
    EXPECT_EQ(host.commands, (std::vector<std::string>{"Main:destroy", "Sub:destroy", "New:init", "Sub:init"}));
    EXPECT_STREQ(main->GetScript().GetString(), script("New").c_str());
}

TEST_F(MenuTest, AHandlerMayRebuildTheStateItRunsIn)
{
    const char* script = "function OnInit(m) m:Execute('init') end\n"
                         "function OnActivate(m) m:Execute('rebuild') after = 1 end";
    CZelLuaMenuModule* main = AddMenu("Main", script);
    Start();
    // The argument refers into host.commands, which grows during the rebuild, so it is read only
    // before SetScript is called.
    host.onCommand = [&](const std::string& command) {
        if (command == "rebuild")
            main->SetScript(CZelString(script), 1);
    };
    host.commands.clear();
    host.PushMenuModule(CZelString("Main")); // the old state stays open until its call returns
    EXPECT_EQ(host.commands, (std::vector<std::string>{"rebuild", "init"}));
    // Without the hook the next activation only reports and does not rebuild again.
    host.onCommand = nullptr;
    host.PopMenuModule();
    host.PushMenuModule(CZelString("Main"));
    // The handler answers once more, now from the new state, so the menu did not stay tied to the
    // closed one.
    EXPECT_EQ(host.commands.back(), "rebuild");
}

TEST_F(MenuTest, AMenuTextThatDoesNotCompileLeavesMenusWithoutHandlers)
{
    AddMenu("Main", MenuScript("Main"));
    // The missing end makes this text fail to compile, and the failure costs Main its handlers as
    // well: not even "Main:init" is logged.
    AddMenu("Broken", "function OnInit(m) log = 'broken' ");
    Start();
    EXPECT_EQ(TakeLog(), "");
    host.PushMenuModule(CZelString("Main"));
    host.PushMenuModule(CZelString("Broken"));
    // Menus without handlers can still be pushed and popped like others.
    EXPECT_EQ(host.GetMenuStackSize(), 2u);
    host.PopMenuModule();
    host.PopMenuModule();
    EXPECT_EQ(host.GetMenuStackSize(), 0u);
}

TEST_F(MenuTest, ARunawayHandlerStopsAndTheOtherMenusStillRun)
{
    // Added first, so its endless OnInit has to be cut off before Main's can run.
    AddMenu("Loop", "function OnInit(m) while true do end end");
    AddMenu("Main", MenuScript("Main"));
    Start();
    EXPECT_EQ(TakeLog(), "Main:init ");
}

TEST_F(MenuTest, ScriptsThatOutliveEntriesOrMakeMenusDoNoHarm)
{
    CZelLuaMenuModule* main = AddMenu("Main", R"(
function OnInit(m) m:AddMenuSelection(1, "a") end
function OnChooseSelection(m, entry) kept = entry end
function OnActivate(m)
  if kept then ok, err = pcall(kept.GetID, kept) end
  made = CZelLuaMenuModule()
  made:AddMenuSelection(1, "x")
  made:Execute("quit")
  madeActive = made:GetActiveSelection()
end
)");
    Start();
    host.PushMenuModule(CZelString("Main"));
    // Stores the chosen entry in the global kept, which survives because destroying the menus does
    // not replace the Lua state.
    Choose(main, 0);
    host.DestroyMenuModules(); // frees the entry the script kept
    host.InitMenuModules();
    // On the first activation kept was nil and the pcall was skipped; this second one calls GetID
    // on the freed entry and must get an error, not a crash.
    host.PushMenuModule(CZelString("Main"));
    EXPECT_EQ(GlobalText(State(), "ok"), "false");
    EXPECT_NE(GlobalText(State(), "err").find("no longer exists"), std::string::npos);
    EXPECT_EQ(GlobalText(State(), "madeActive"), "nil");
    // The script's own menu ran Execute("quit") on both activations, yet no command reached this
    // host.
    EXPECT_TRUE(host.commands.empty());
    // The second activation overwrote made, so the menu from the first one has no reference left
    // and is deleted here.
    lua_gc(State(), LUA_GCCOLLECT, 0); // the menu made in Lua is Lua's to delete
}

} // namespace
