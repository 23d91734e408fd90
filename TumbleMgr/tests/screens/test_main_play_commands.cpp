// Main play's game commands, Lua hooks, topple gate with its auto-save, hint tokens, checkpoint
// and zoom steps, console words and test mode, driven through a windowless game engine, the
// headless video driver, a real scripting engine and the save engine writing into a temporary
// folder. Levels are built here through the core.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TxCheckpoint.h"
#include "TxConsole.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSaveEngine.h"
#include "TxScriptBridge.h"
#include "TxSoundClipMgr.h"
#include "TxStockAssets.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "TxgToppleView.h"
#include "TxoControls.h"
#include "TxoUserAction.h"
#include "TxoWnd.h"
#include "screens/screen_fixture.h"
#include "world/world_fixture.h"
#include "zelConfig.h"
#include "zelLua.h"
#include "zelMenuModule.h"
#include "zelPlayer.h"
#include "zelScriptingEngine.h"

namespace
{

// The play screen with the test's clocks.
class TestPlay : public CTxgMainPlayScreen
{
public:
    // ElapsedTime and TotalTime hand back plain fields that Frame advances by the same number of
    // milliseconds, so anything the screen times moves with the test's frames and not with the
    // speed of the machine.
    std::uint64_t ElapsedTime() override { return elapsed; }
    std::int64_t TotalTime() override { return total; }
    std::uint64_t elapsed = 1;
    std::int64_t total = 0;
};

// The host looks the local player up by selfID on every call. Tests post built-in commands under
// that same ID, and any other number stands for another player.
class PlayHost : public WidgetHost
{
public:
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    ZELLONG selfID = 0;
};

// A menu that draws nothing and ignores its script. The tests need only its name, to push it with
// PushMenuModule or to find it open after command 37.
class PlayMenu : public CZelMenuModule
{
public:
    explicit PlayMenu(CZelGameEngine* engine) : CZelMenuModule(engine, CZelString("PlayMenu")) {}
    void SetScript(const CZelString&, int) override {}
    CZelString GetScript() override { return CZelString(""); }
    void Render() override {}
};

// The screens main play hands its records to free them as their real counterparts do.
class RecordScreen : public ProbeScreen
{
public:
    explicit RecordScreen(const char* name) : ProbeScreen(name) {}
    // The base runs first because the lines below read the hadText and activateText it leaves
    // behind. Screens with other names fall through both branches and free nothing.
    void Activate(CZelGameActivateParam* param) override
    {
        ProbeScreen::Activate(param);
        // Only a binary variant is read as a record. The Loader is activated with a path as text,
        // and this check keeps such a text from being taken for a structure.
        const void* record = hadText && activateText.GetType() == ZELVAR_BINARY ? activateText.GetPointer() : nullptr;
        if (record == nullptr)
            return;
        if (std::string(GetName()) == "ToppleView")
        {
            // The record is copied before it is deleted, so a test can still read topple after the
            // hand-over. The copy is shallow: the play screen and domino it names are borrowed
            // pointers.
            topple = *static_cast<const TXTOPPLEVIEWPARAM*>(record);
            delete static_cast<const TXTOPPLEVIEWPARAM*>(record);
        }
        else if (std::string(GetName()) == "ClueView")
        {
            clue = *static_cast<const TXGCLUERECORD*>(record);
            delete static_cast<const TXGCLUERECORD*>(record);
        }
    }
    TXTOPPLEVIEWPARAM topple{};
    TXGCLUERECORD clue{};
};

// Physics that notes the pushes it is asked for.
class PushPhysics : public FakePhysics
{
public:
    // Nothing is passed on to FakePhysics, so a pushed domino does not fall. That lets a test push
    // the same domino several times and simply count the entries.
    void ToppleDomino(CTxDomino* domino, const VTriple& direction) override { pushes.push_back({domino, direction}); }
    struct Push
    {
        // Borrowed pointer. It stays good while the level lives, which the reference kept in the
        // fixture's levels list ensures until TearDown.
        CTxDomino* domino;
        VTriple direction;
    };
    std::vector<Push> pushes;
};

// An object that notes the game commands delivered to it.
class CmdCounter : public CTxWorldObject
{
public:
    // The number is noted exactly as delivered, before the base handles it, and the base's result
    // is returned so that the object otherwise behaves like an ordinary one.
    int OnExecuteGameCmd(long command, CTxoGameCmdPayload* payload) override
    {
        commands.push_back(command);
        return CTxWorldObject::OnExecuteGameCmd(command, payload);
    }
    std::vector<long> commands;
};

// Widens byte by byte without decoding UTF-8, so it suits plain ASCII words. The cast through
// unsigned char keeps a byte above 127 from turning into a huge unit by sign extension. An empty
// text still yields one zero unit, because the receiver gets no length and needs the terminator.
std::vector<zelwchar> Wide(const char* text)
{
    std::vector<zelwchar> out;
    for (const char* p = text; *p != 0; ++p)
        out.push_back(zelwchar(static_cast<unsigned char>(*p)));
    out.push_back(0);
    return out;
}

// One running game for each test: main play and its neighbour screens as modules, the physics that
// only takes notes, a real Lua state and a console that gathers log lines. Tests queue commands
// with Push or PostSimpleGameCmd, let Frame carry them out and then look at the screen, the
// physics or the active module.
class PlayCommandsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Set before the engine starts, so that code asking for the documents folder is pointed
        // into the test's own folder. The last argument replaces a value that is already there.
        setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
        std::filesystem::create_directories(folder / "docs");
        bridge = StartOwnEngine(player);
        TumbleMgr_GetMenuNewMaterial();
        SetSoundClipManager(&sounds);
        // The fixture keeps a raw pointer to read the pushes. The same pointer goes to
        // StopOwnEngine in TearDown, so it is not deleted here.
        physics = new PushPhysics();
        TumbleMgr_SetPhysicsModule(physics);
        scripting = new CZelScriptingEngine();
        scriptBridge = new CTxZelScriptingModule(scripting);
        TumbleMgr_SetScriptingModule(scriptBridge);
        // The console is given the address of log and CollectLine writes through it, so the
        // console has to be removed before the fixture's members are destroyed. TearDown does
        // that.
        logConsole = new CTxConsole(CZelString("Log"), &PlayCommandsTest::CollectLine, &log);
        TumbleMgr_AddConsole(logConsole);

        CZelGameInitParam init(&player, nullptr);
        screen = new TestPlay();
        player.AddGameModule(screen->AsModule(), &init, 0);
        for (const char* name : {"WinGame", "LoseGame", "Loader", "Options", "ToppleView", "ClueView", "Restart",
                                 "SaveGame", "LoadGame", "LevelSelect", "BugReport", "MainMenu"})
        {
            auto* other = new RecordScreen(name);
            player.AddGameModule(other, &init, 0);
            others.push_back(other);
        }
        // The only menu registered, which is why the test of command 37 can expect exactly this
        // name to be the active menu.
        player.AddMenuModule(new PlayMenu(&player), &init, 0);
        player.InitMenuModules();
        // Running one harmless line proves that the level's Lua state works, so a broken scripting
        // set-up fails here and not halfway through a test.
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, "ready = 1\n"));
    }

    // The order matters. The modules shut down first, then the levels go while Lua and the
    // scripting module still exist. The scripting module is unregistered before its release, so
    // the global pointer does not outlast the object, and the engine stops after both.
    void TearDown() override
    {
        player.ShutdownInternalDependencies();
        // Gives back the reference MakeLevel took for the test. References that Play lent and the
        // screen passed on to another module are not covered, so tests that cause such a hand-over
        // release those themselves.
        for (CDominoSet* set : levels)
            set->Release();
        TumbleMgr_RemoveConsole(logConsole);
        logConsole->Release();
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        TumbleMgr_SetScriptingModule(nullptr);
        scriptBridge->Release();
        scripting->Release();
        StopOwnEngine(player, bridge, physics);
        // Test mode is global and would otherwise leak from a test that switched it on into the
        // next one.
        TxSetTestMode(0);
        TxSetGameEngine(nullptr);
        ScreenTest::TearDown();
    }

    // Static because the console takes a plain function; the vector to fill arrives through param.
    // Only text messages are read, since the data of another format need not be zero-terminated
    // characters.
    static void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                            void* param)
    {
        if (format != TX_MSGFMT_TEXT || data == nullptr)
            return;
        std::string line;
        // Each unit is cut to its low byte, which is enough to compare ASCII messages. Other
        // characters would not survive.
        for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
            line.push_back(static_cast<char>(*unit));
        static_cast<std::vector<std::string>*>(param)->push_back(line);
    }

    // A level of checkpoints (one per key, hidden where the key is lower case), dominoes in a row
    // along x (ids from 1) and a file on disk so that it can be saved.
    CDominoSet* MakeLevel(const std::string& keys, int dominoes = 2)
    {
        auto* set = new CDominoSet();
        set->SetName("Table Top");
        // This list keeps the reference from new. The returned pointer is borrowed, and the level
        // outlives any screen it is handed to.
        levels.push_back(set);
        for (unsigned char key : keys)
        {
            // The letter gives both the key and the place. The key is upper-cased while x keeps
            // the original character code, so "AbC" makes checkpoints A, B and C at x 65, 98 and
            // 67.
            auto* checkpoint = new CTxCheckpoint(static_cast<unsigned char>(std::toupper(key)));
            // With passing on of transforms switched off for the checkpoint and its centre, the
            // two matrices set below stay as written: the checkpoint at z -20 and its centre at z
            // 0 with the same x and y.
            checkpoint->SetPercolateTransforms(0);
            checkpoint->GetCheckpointCenter()->SetPercolateTransforms(0);
            float m[16];
            MatIdentity(m);
            m[12] = float(key);
            m[13] = 1.0f;
            m[14] = -20.0f;
            checkpoint->SetMatrix_Raw(m, 0);
            m[14] = 0.0f;
            checkpoint->GetCheckpointCenter()->SetMatrix(m, 0);
            // Zero means the object was filed. The level then holds its own reference, which is
            // why the local one can be released at the end of the loop body while the checkpoint
            // lives on.
            EXPECT_EQ(0u, set->FileWorldObject(checkpoint, TX_HINT_CHECKPOINT));
            if (std::islower(key))
                checkpoint->SetVisible(0, 0);
            checkpoint->Release();
        }
        // One flat array with 16 floats for each domino, where element 12 is the x position. Three
        // dominoes stand at x 0, 4 and 8. With a count of zero the array is empty and the loop
        // writes nothing.
        std::vector<float> matrices(std::size_t(dominoes) * 16);
        for (int n = 0; n < dominoes; ++n)
        {
            MatIdentity(matrices.data() + n * 16);
            matrices[std::size_t(n) * 16 + 12] = float(n) * 4.0f;
        }
        set->AddDominoes(ZELDWORD(dominoes), matrices.data(), nullptr, 0);
        // All levels share this one file, and a later MakeLevel writes it again. Its contents are
        // no real level; the tests need a path that exists. The temporary stream closes at the end
        // of its statement, before the path is given to the level.
        const std::string file = GetUserFolderPath().GetString() + std::string("table.set");
        std::ofstream(file, std::ios::binary) << "level bytes";
        set->SetFilePath(CZelString(file.c_str()));
        return set;
    }

    // The index counts from 0 in the level's iteration order, although domino ids start at 1, so
    // Domino(set, 1) is the second one. Past the end the walk stops on null and the cast returns
    // null too.
    CTxDomino* Domino(CDominoSet* set, int index)
    {
        CTxWorldObjectIterator it;
        CTxWorldObject* o = set->GetFirstObject(TX_HINT_DOMINO, it);
        for (int i = 0; i < index && o != nullptr; ++i)
            o = set->GetNextObject(it);
        return dynamic_cast<CTxDomino*>(o);
    }

    // Puts main play on screen with the given level, from any state: as the first module, in place
    // of another screen, or in place of itself when a loop starts its next case. A failed ASSERT
    // in here leaves only this helper, and the calling test runs on.
    void Play(CDominoSet* set)
    {
        // The hand-over carries one reference to the next screen. Adding it here keeps the test's
        // own reference apart, so the level survives when play lets go.
        set->AddRef();
        CZelVariant data;
        CTxgBase::BuildHandOver(set, nullptr, CZelVariant(0), data);
        if (player.GetActiveModule() != nullptr)
            player.RetireActiveModule(CZelString("MainPlay"), data, ZEL_RETIRE_DEACTIVATE);
        else
            player.SetInitialModule(CZelString("MainPlay"), data);
        // Retiring or setting a module only asks for the change. This call carries it out, and
        // without it the check below would still see the old module.
        player.PercolateGameModules();
        ASSERT_EQ(screen->AsModule(), player.GetActiveModule());
    }

    // One frame: the queued commands drained, the save engine stepped.
    void Frame(std::int64_t ms = 0)
    {
        // The clocks move before the action, so the screen sees the new time along with a frame
        // time of the same length. With 0 ms the queued commands still run while timed motion
        // stands still.
        screen->elapsed += std::uint64_t(ms);
        screen->total += ms;
        CZelGameFrameParam frame;
        frame.SetFrameTime(ms);
        screen->Action(&frame);
    }

    // Frames until the save engine's result has been handled (input unblocked), for at most a
    // minute.
    void FinishSave()
    {
        // The first frame draws the picture and starts the writer; the command it posts at its end
        // is handled in the frame after it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The body runs at least once, as the writer starts in a frame. Both conditions count: an
        // auto-save keeps input blocked until its result is handled, and IsSaving covers saves
        // that are asked for by a console word.
        do
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the save never reported";
            Frame();
            // Gives the writer thread a chance to run while this loop spins.
            std::this_thread::yield();
        } while (screen->IsInputBlocked() || screen->GetSaveEngine()->IsSaving());
        // One more frame carries out whatever the last frame of the loop queued, so that callers
        // can check the outcome at once.
        Frame();
    }

    // Command 24 takes the object first and then a vector that is the direction of the fall.
    // Command 23 takes the same two fields but reads the vector as a point on the domino. The
    // frame at the end drains the queue, so the result can be checked on return.
    void Push(CTxWorldObject* domino, const VTriple& direction)
    {
        CTxoGameCmdPayload payload(&memory);
        payload.AddWorldObject(domino, 0);
        payload.AddVertexField(direction);
        screen->PostPayloadGameCmd(24, payload);
        Frame();
    }

    // Hands the word straight to the screen's receiver as a command, without typing it into a
    // console. Where a word counts as coming from is therefore decided by the menu and console
    // state the test has set up beforehand.
    void Send(const char* word)
    {
        const std::vector<zelwchar> text = Wide(word);
        screen->OnConsoleRecv(nullptr, nullptr, text.data(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr);
    }

    // Completes a pending change of module first, so the answer is where the game ends up. An
    // empty string means that no module is active, as after the word "retire".
    std::string ActiveName()
    {
        if (player.RetiringActiveModule())
            player.PercolateGameModules();
        return player.GetActiveModule() != nullptr ? player.GetActiveModule()->GetName() : "";
    }

    // Null for a name that SetUp did not register, so callers use only names from that list.
    RecordScreen* Other(const char* name)
    {
        for (RecordScreen* other : others)
            if (std::string(other->GetName()) == name)
                return other;
        return nullptr;
    }

    // Three outcomes stay apart: an empty string for no box, "(no text)" for a box without a
    // static text child, and otherwise the first such child's text. A failed comparison then shows
    // which part was absent.
    std::string MessageBoxText()
    {
        CTxoWnd* box = screen->GetMessageBoxWnd();
        if (box == nullptr)
            return "";
        T_ZELArray<CZelGameWnd*> children;
        box->GetChildren(children);
        for (ZELDWORD i = 0; i < children.GetSize(); ++i)
            if (auto* text = dynamic_cast<CTxoStaticWnd*>(children[i]))
                return text->GetText().GetString();
        return "(no text)";
    }

    // Fetched anew on each call from the local player. The profile belongs to the player and not
    // to a level, so cases in a loop set the values they depend on themselves.
    CTxoPlayerProfile* Profile() { return TxGetPlayerProfile(player.GetSelfPlayer()); }

    // Runs Lua text in the level state; the level's script prefix is written as "@".
    void Lua(CDominoSet* set, std::string text)
    {
        // The search resumes behind the inserted prefix, so the inserted text is not scanned
        // again. Each "@" in the text is replaced, also inside Lua strings, so it cannot be used
        // for anything else here.
        const std::string prefix = TxGetScriptProcPrefix(set).GetString();
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + prefix.size()))
            text.replace(at, 1, prefix);
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, text.c_str()));
    }

    std::string LuaText(const char* global)
    {
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        lua_getglobal(L, global);
        // The text belongs to Lua and may be collected once the value is popped, so it is copied
        // first. Numbers are converted to text, while a missing global, a table or a boolean comes
        // back as "nil".
        const char* text = lua_tostring(L, -1);
        std::string out = text != nullptr ? text : "nil";
        lua_pop(L, 1);
        return out;
    }

    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test for a prefix. The log grows through the whole test, so clear it first when only new
    // lines should count.
    bool Logged(const std::string& start)
    {
        for (const std::string& line : log)
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the player, declared first, goes last and memory
    // goes first. The payloads built on memory are locals of the tests and are gone by then.
    PlayHost player;
    CTxZelVideoModule* bridge = nullptr;
    NotingSounds sounds;
    PushPhysics* physics = nullptr;
    CZelScriptingEngine* scripting = nullptr;
    CTxZelScriptingModule* scriptBridge = nullptr;
    CTxConsole* logConsole = nullptr;
    std::vector<std::string> log;
    TestPlay* screen = nullptr;
    std::vector<RecordScreen*> others;
    std::vector<CDominoSet*> levels;
    CZelReallocMemMgr memory;
};

} // namespace

// ---- commands and hooks ----

TEST_F(PlayCommandsTest, ScriptCommandsReachTheHooksLessTheScriptBaseAndTheObjectsWhole)
{
    CDominoSet* set = MakeLevel("A");
    auto* plank = new CmdCounter();
    plank->SetName("Plank");
    ASSERT_EQ(0u, set->FileWorldObject(plank, TX_HINT_WORLD_OBJECT));
    plank->Release();
    Play(set);
    // The level's hooks append to pre and post, so a command delivered twice would show up as "5 5
    // ". The object's hooks below overwrite their value and show only the latest number.
    Lua(set, "function @OnPreExecuteGameCmd(level, c, p) pre = (pre or '') .. c .. ' ' end\n"
             "function @OnPostExecuteGameCmd(level, c, p) post = (post or '') .. c .. ' ' end\n"
             "function Poster(level) local p = level:BeginGameCmd() p:AddWorldObject(level:GetWorldObject('Plank'))"
             " level:CommitGameCmd(5, p) end\n");
    // The object has a script prefix of its own, and the "@" of the Lua helper stands for the
    // level's, so this text is put together by hand.
    const std::string objectPrefix = TxGetScriptProcPrefix(plank).GetString();
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, ("function " + objectPrefix +
                                                  "OnPreExecuteGameCmd(o, c, p) objectPre = c end\n"
                                                  "function " +
                                                  objectPrefix + "OnPostExecuteGameCmd(o, c, p) objectPost = c end\n")
                                                     .c_str()));

    // A level script posts its command 5 naming the plank, as scripts do.
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    lua_getglobal(L, "Poster");
    // The function is pushed first and its argument after it, as a Lua call expects. Poster only
    // queues the command; the hooks run in the frame that follows.
    CTxBasicDominoSet::PushLua(L, set);
    ASSERT_EQ(0, TxLuaCall(L, 1, 0));
    Frame();
    EXPECT_EQ("5 ", LuaText("pre"));
    EXPECT_EQ("5 ", LuaText("post"));
    EXPECT_EQ("5", LuaText("objectPre"));
    EXPECT_EQ("5", LuaText("objectPost"));
    // Script commands start at 32768, so the script's 5 travels as 32768 + 5 = 32773. The object's
    // C++ handler sees that sum, while the Lua hooks get it less 32768 and see 5 again.
    EXPECT_EQ(std::vector<long>{32773}, plank->commands) << "objects receive the command itself";

    // A built-in command reaches Lua below zero.
    screen->PostSimpleGameCmd(23);
    Frame();
    // The same subtraction applied to a built-in number gives 23 - 32768 = -32745, so a hook can
    // tell the two kinds apart by the sign.
    EXPECT_EQ("5 " + std::to_string(23 - 32768) + " ", LuaText("pre"));

    // A failing hook is logged and the command goes on, post-hook included.
    Lua(set, "function @OnPreExecuteGameCmd(level, c, p) error('hook failed') end\n"
             "function @OnPostExecuteGameCmd(level, c, p) post = 'after ' .. c end\n");
    // Emptied so that a scripting message from earlier in the test cannot satisfy the check below.
    log.clear();
    screen->PostSimpleGameCmd(35);
    Frame();
    EXPECT_TRUE(Logged("TXLUA : ")) << "the hook's error is logged";
    EXPECT_EQ(1, screen->GetHighlightToggle()) << "the command still runs";
    EXPECT_EQ("after " + std::to_string(35 - 32768), LuaText("post"));
}

// One matrix command serves both kinds of target. The plank moves as part of a group and the peg
// on its own, and each payload names its target before its matrix.
TEST_F(PlayCommandsTest, AMoveShiftsALooseObjectAndAGroupWithItsTrueCentre)
{
    CDominoSet* set = MakeLevel("A");
    CTxWorldObject* parts[2] = {};
    const char* names[2] = {"Plank", "Peg"};
    for (int i = 0; i < 2; ++i)
    {
        parts[i] = new CTxWorldObject();
        parts[i]->SetName(names[i]);
        ASSERT_EQ(0u, set->FileWorldObject(parts[i], TX_HINT_WORLD_OBJECT));
        parts[i]->Release();
    }
    Play(set);
    CTxWorldObjectGroup* group = set->GetGroup(long(set->GetNewGroupID(1)));
    ASSERT_NE(nullptr, group);
    set->EnsureUniqueName(group, "Crate");
    group->SetWorld(set);
    group->AddWorldObject(parts[0], 0);
    // The bounds are worked out before the centre is read, since the centre noted here is the base
    // for the comparison after the move.
    group->CalculateBounds();
    const VTriple before = group->GetCenter();

    float move[16];
    MatIdentity(move);
    move[12] = 5.0f;
    for (int loose = 0; loose < 2; ++loose)
    {
        CTxoGameCmdPayload payload(&memory);
        if (loose)
            payload.AddWorldObject(parts[1], 0);
        else
            payload.AddGroup(group, 0, 0);
        payload.AddMatrixField(move);
        screen->PostPayloadGameCmd(21, payload);
        Frame();
    }
    // A move marks the level as touched, which is what makes the next push ask for an auto-save
    // again.
    EXPECT_EQ(1, screen->IsObjectTouched());
    EXPECT_NEAR(5.0f, group->GetMatrix()[12], 1e-5f);
    // The centre has to follow the group's matrix: a shift of 5 along x raises its x by 5 as well.
    // A group that moved but kept its old centre would fail here.
    EXPECT_NEAR(before.x + 5.0f, group->GetTrueCenter().x, 1e-4f);
    EXPECT_NEAR(5.0f, parts[1]->GetMatrix()[12], 1e-5f);
    group->RemoveWorldObject(parts[0], 0);
}

// The hand's and a script's payloads are made without an allocator of their own: the screen
// flattens them into its own memory, so the objects and the matrix reach the level.
TEST_F(PlayCommandsTest, AHandsTurnAndAScriptsMoveReachTheObjectsTheyName)
{
    CDominoSet* set = MakeLevel("A");
    auto* ramp = new CTxWorldObject();
    ramp->SetName("Ramp");
    ASSERT_EQ(0u, set->FileWorldObject(ramp, TX_HINT_WORLD_OBJECT));
    ramp->Release();
    Play(set);
    // The pointer starts in the middle of the window and a frame passes, so that the drag below is
    // measured from a known place.
    player.cursorX = kWidth / 2;
    player.cursorY = kHeight / 2;
    screen->OnMouseMove(player.cursorX, player.cursorY);
    Frame();

    // The secondary press on the object, a drag to the left, then the turn kept.
    CTxoUserAction* hand = screen->GetUserActionObject();
    const VTriple hit{0, 0, 0};
    ramp->DoCmdBtnDown(0, 1, VDouble{0, 0}, &hit);
    ASSERT_EQ(TXO_CMD_TURN_OBJECTS, hand->GetAction());
    player.cursorX = kWidth / 2 - kWidth / 8;
    screen->OnMouseMove(player.cursorX, player.cursorY);
    // Guards the comparison that follows. With no turn, the expected matrix would equal the
    // present one and the test would pass without proving anything.
    ASSERT_NE(0, hand->GetSnappedDegrees());
    float turn[16], expected[16];
    // The expected result is worked out before the commit, while the ramp still has its old matrix
    // and the hand still holds its turn. The turn is multiplied on after the object's own matrix.
    hand->GetTurnMatrix(turn);
    MatMultiply(ramp->GetMatrix(), turn, expected);
    EXPECT_EQ(1, hand->Commit());
    hand->EndAction();
    Frame();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], ramp->GetMatrix()[i], 1e-4f) << "element " << i;

    // A payload without an allocator, as a script builds one.
    float move[16];
    MatIdentity(move);
    move[14] = 3.0f;
    // Read after the turn and used as the base, because the command moves the ramp relative to
    // where it stands: z grows by 3.
    const float z = ramp->GetMatrix()[14];
    CTxoGameCmdPayload script;
    script.AddWorldObject(ramp, 0);
    script.AddMatrixField(move);
    // The cast makes this the call that takes an untyped pointer, not the one that takes a payload
    // by reference.
    screen->PostPayloadGameCmd(21, static_cast<void*>(&script));
    Frame();
    EXPECT_NEAR(z + 3.0f, ramp->GetMatrix()[14], 1e-5f);
}

// ---- the topple gate ----

TEST_F(PlayCommandsTest, TheFirstPushWaitsForItsAutoSaveAndASecondUntouchedPushGoesAtOnce)
{
    CDominoSet* set = MakeLevel("A");
    // With the topple camera switched off, a push stays on the play screen and reaches the
    // physics, where it can be counted. Otherwise it would go to the topple view.
    set->SetProperty("AutoCameraToppleSequence", CTxVariant(int(0)));
    Play(set);
    CTxDomino* domino = Domino(set, 0);
    const VTriple direction{0, 0, 1};

    Push(domino, direction);
    EXPECT_TRUE(screen->GetAutoSaveWnd()->GetVisible()) << "\"Auto-Saving...\" shows";
    EXPECT_EQ(1, screen->IsInputBlocked());
    EXPECT_TRUE(physics->pushes.empty()) << "nothing falls before the save reports";
    EXPECT_EQ(static_cast<CTxWorldObject*>(domino), screen->GetPendingTopple());
    // Blocked input: a click does nothing meanwhile.
    screen->OnSecondaryBtnDown(nullptr, VTriple{0, 0, 0});
    EXPECT_FALSE(screen->IsSecondaryHeld());

    FinishSave();
    EXPECT_FALSE(screen->GetAutoSaveWnd()->GetVisible());
    EXPECT_EQ(0, screen->IsInputBlocked());
    // The held push is made once the save has reported, and exactly once.
    ASSERT_EQ(1u, physics->pushes.size());
    EXPECT_EQ(domino, physics->pushes[0].domino);
    EXPECT_EQ(1, screen->IsToppled());
    EXPECT_EQ(nullptr, screen->GetMessageBoxWnd());
    // The save is a saved game titled "Auto-Save", and the profile now knows it.
    const CZelString written = Profile()->GetSavePath();
    // Without this check two empty paths would compare equal below. Together the two lines show
    // that the auto-save just written is also the one to be overwritten next time.
    ASSERT_FALSE(written.IsEmpty());
    EXPECT_STREQ(written.GetString(), CTxgMainPlayScreen::ChooseAutoSaveTarget(Profile()).GetString());

    // Nothing touched since: the next push goes at once, without a save.
    Push(Domino(set, 1), direction);
    EXPECT_EQ(0, screen->IsInputBlocked());
    EXPECT_EQ(2u, physics->pushes.size());

    // A toy placed (command 33, even without its fields) asks for a save again; it overwrites the
    // profile's own auto-save.
    screen->PostSimpleGameCmd(33);
    Frame();
    Push(domino, direction);
    EXPECT_EQ(1, screen->IsInputBlocked());
    FinishSave();
    // The three pushes took the save, the direct way and the save again. The count shows that none
    // was lost or made twice while a save held it back.
    EXPECT_EQ(3u, physics->pushes.size());
    EXPECT_STREQ(written.GetString(), Profile()->GetSavePath().GetString()) << "the same file is written again";
}

// Each case changes one condition and leaves the others at values that permit an auto-save, so a
// failure points to the rule that broke.
TEST_F(PlayCommandsTest, NoAutoSaveInTestModeOnTheTrainerOrWhenSavesAreOff)
{
    struct Case
    {
        const char* what;
        int testMode;
        const char* name;
        int configAllows;
        int levelAllows;
    };
    const Case cases[] = {
        {"test mode", 1, "Table Top", 1, 1},
        {"trainer set", 0, "Trainer Set", 1, 1},
        {"auto-saves off in the settings", 0, "Table Top", 0, 1},
        {"the level allows none", 0, "Table Top", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stored in the user configuration and not in the level, so the value outlasts a case.
        // Each case writes its own, and the end of the test puts 1 back.
        zelWriteUserConfigDWord("Game", "AllowAutoSaves", ZELDWORD(c.configAllows));
        CDominoSet* set = MakeLevel("A");
        set->SetName(c.name);
        set->SetProperty("AutoCameraToppleSequence", CTxVariant(int(0)));
        if (!c.levelAllows)
            set->SetProperty("AllowAutoSaves", CTxVariant(int(0)));
        Play(set);
        screen->SetTestMode(c.testMode, 0);
        // The physics lives through the whole loop and keeps earlier pushes, so the list is
        // emptied before the single push that is counted.
        physics->pushes.clear();
        Push(Domino(set, 0), VTriple{1, 0, 0});
        EXPECT_EQ(0, screen->IsInputBlocked());
        EXPECT_FALSE(screen->GetAutoSaveWnd()->GetVisible());
        EXPECT_EQ(1u, physics->pushes.size()) << "the push goes at once";
        screen->SetTestMode(0, 0);
    }
    zelWriteUserConfigDWord("Game", "AllowAutoSaves", 1);
}

// The failure takes the same road as a success: input is blocked first, and the result arrives in
// a later frame. It then has to unblock input and drop the held push, or the player would be stuck
// or the dominoes would fall without a save.
TEST_F(PlayCommandsTest, AFailedAutoSaveSaysSoAndTopplesNothing)
{
    CDominoSet* set = MakeLevel("A");
    set->SetFilePath(CZelString("")); // a level that cannot be named cannot be saved
    set->SetProperty("AutoCameraToppleSequence", CTxVariant(int(0)));
    Play(set);
    Push(Domino(set, 0), VTriple{1, 0, 0});
    EXPECT_EQ(1, screen->IsInputBlocked());
    FinishSave();
    EXPECT_EQ(0, screen->IsInputBlocked());
    EXPECT_TRUE(physics->pushes.empty());
    EXPECT_EQ(0, screen->IsToppled());
    EXPECT_EQ("The Save Operation failed.", MessageBoxText());
}

TEST_F(PlayCommandsTest, APushAtAPointTipsTheDominoAwayFromThePointer)
{
    CDominoSet* set = MakeLevel("A");
    set->SetProperty("AutoCameraToppleSequence", CTxVariant(int(0)));
    set->SetProperty("AllowAutoSaves", CTxVariant(int(0)));
    Play(set);
    CTxDomino* domino = Domino(set, 0);
    const VTriple forward = domino->GetForwardDirection();
    const VTriple centre = domino->GetCenter();
    for (float side : {1.0f, -1.0f})
    {
        SCOPED_TRACE(side);
        physics->pushes.clear();
        CTxoGameCmdPayload payload(&memory);
        payload.AddWorldObject(domino, 0);
        payload.AddVertexField(VTriple{centre.x + side * forward.x * 0.3f, centre.y + side * forward.y * 0.3f,
                                       centre.z + side * forward.z * 0.3f});
        screen->PostPayloadGameCmd(23, payload);
        Frame();
        ASSERT_EQ(1u, physics->pushes.size());
        EXPECT_FLOAT_EQ(-side * forward.x, physics->pushes[0].direction.x);
        EXPECT_FLOAT_EQ(-side * forward.z, physics->pushes[0].direction.z);
    }
    // Without its point the push does nothing.
    physics->pushes.clear();
    CTxoGameCmdPayload bare(&memory);
    bare.AddWorldObject(domino, 0);
    screen->PostPayloadGameCmd(23, bare);
    Frame();
    EXPECT_TRUE(physics->pushes.empty());
}

// The player's click on a domino and a level script's push both reach the screen's commands
// while it plays: the click tips the domino away from the pointer.
TEST_F(PlayCommandsTest, AClickOnADominoAndAScriptsPushGoThroughThePlayScreen)
{
    CDominoSet* set = MakeLevel("A");
    set->SetProperty("AutoCameraToppleSequence", CTxVariant(int(0)));
    // With auto-saves off for the level the push is not held back, so a single frame is enough to
    // see it arrive.
    set->SetProperty("AllowAutoSaves", CTxVariant(int(0)));
    Play(set);
    CTxDomino* domino = Domino(set, 0);
    const VTriple forward = domino->GetForwardDirection();
    const VTriple centre = domino->GetCenter();
    struct Case
    {
        const char* what;
        float side; // the clicked face: -1 the back, +1 the front; 0 a script's push forward
    };
    for (const Case& c :
         {Case{"a click on the back", -1.0f}, Case{"a click on the front", 1.0f}, Case{"a script's push", 0.0f}})
    {
        SCOPED_TRACE(c.what);
        physics->pushes.clear();
        if (c.side != 0.0f)
        {
            const VTriple hit{centre.x + c.side * forward.x * 0.3f, centre.y, centre.z + c.side * forward.z * 0.3f};
            // Press and release come on the same domino at the same point, which makes this a
            // click and not a drag.
            screen->OnPrimaryBtnDown(domino, hit);
            screen->OnPrimaryBtnUp(domino, hit);
        }
        else
            domino->FallForward(forward);
        EXPECT_TRUE(physics->pushes.empty()) << "the push waits for the screen's commands";
        Frame();
        ASSERT_EQ(1u, physics->pushes.size());
        EXPECT_EQ(domino, physics->pushes[0].domino);
        // Only the front face (+1) turns the direction round. The back face (-1) and the script's
        // push (0) both go along forward.
        const float sign = c.side > 0.0f ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(sign * forward.x, physics->pushes[0].direction.x);
        EXPECT_FLOAT_EQ(sign * forward.z, physics->pushes[0].direction.z);
    }
}

TEST_F(PlayCommandsTest, TheToppleViewTakesThePushUnlessTheLevelOrTheStressTestSaysNo)
{
    struct Case
    {
        const char* what;
        int property; // -1 as the level makes it (the integer 1), else its value
        bool integer; // the property an integer (as levels store it), else a boolean
        int stress;
        bool view;
    };
    const Case cases[] = {
        {"the level's default", -1, true, 0, true}, {"integer on", 1, true, 0, true},
        {"integer off", 0, true, 0, false},         {"boolean on", 1, false, 0, true},
        {"boolean off", 0, false, 0, false},        {"stress test", -1, true, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDominoSet* set = MakeLevel("A");
        // The overload decides the stored type: a long makes the integer property that levels
        // carry, an int makes the boolean one. Both kinds have to switch the view on and off
        // alike.
        if (c.property >= 0 && c.integer)
            set->SetProperty("AutoCameraToppleSequence", CTxVariant(long(c.property)));
        else if (c.property >= 0)
            set->SetProperty("AutoCameraToppleSequence", CTxVariant(int(c.property)));
        Play(set);
        screen->SetTestMode(c.stress, c.stress);
        physics->pushes.clear();
        CTxDomino* domino = Domino(set, 1);
        // Called directly, past the auto-save gate, so only the choice between the topple view and
        // a push on the spot is tested.
        screen->BeginAutoToppleCamera(domino, VTriple{0, 0, -1});
        EXPECT_EQ(1, screen->IsToppled());
        if (c.view)
        {
            ASSERT_EQ("ToppleView", ActiveName());
            RecordScreen* view = Other("ToppleView");
            EXPECT_EQ(static_cast<CTxgMainPlayScreen*>(screen), view->topple.pMainPlay);
            EXPECT_EQ(domino, view->topple.pDomino);
            EXPECT_FLOAT_EQ(-1.0f, view->topple.direction[2]);
            EXPECT_EQ(set, view->GetDominoSet()) << "the running level goes with it";
            EXPECT_TRUE(set->IsSimulationRunning());
            EXPECT_TRUE(physics->pushes.empty());
            view->SetDominoSet(nullptr);
            set->Release(); // the reference handed on
        }
        else
        {
            EXPECT_EQ("MainPlay", ActiveName());
            ASSERT_EQ(1u, physics->pushes.size());
            EXPECT_EQ(domino, physics->pushes[0].domino);
            // The push is remembered in the stress test alone, where it has to be repeated after
            // each reload.
            EXPECT_EQ(c.stress, screen->IsToppleRemembered());
        }
        screen->SetTestMode(0, 0);
    }
}

// ---- the auto-save's file ----

TEST_F(PlayCommandsTest, AnAutoSaveOverwritesOnlyTheProfilesOwnAutoSave)
{
    const std::string saves = GetSaveGameFolderPath().GetString();
    // Writes only the head of a saved game, with a title, an empty profile and no level. That
    // suffices here because the choice between these files turns on the title. The stream closes
    // at the end of the statement, so the file is complete when it is read back.
    auto writeSave = [&](const std::string& name, const char* title)
    {
        TxSaveSnapshot snapshot;
        snapshot.title = title;
        CTxoPlayerProfile other;
        EXPECT_TRUE(TxBuildSaveSnapshot(snapshot, &other, nullptr, 0, nullptr));
        std::vector<std::uint8_t> head;
        EXPECT_TRUE(TxAssembleSavedGameHead(snapshot, head));
        std::ofstream(saves + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        return saves + name;
    };
    const std::string autoSave = writeSave("save0000.txs", "Auto-Save");
    const std::string ownSave = writeSave("save0001.txs", "Before the bridge");
    const std::string garbage = saves + "save0002.txs";
    std::ofstream(garbage, std::ios::binary) << std::string("\xFF\xFF\xFF\x7F garbage", 12);
    // The auto-save cut short inside its first record.
    std::ifstream whole(autoSave, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    const std::string truncated = saves + "save0003.txs";
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 10);

    struct Case
    {
        const char* what;
        std::string savePath;
        std::string expected;
    };
    const Case cases[] = {
        // After "New Game" the profile has read and written nothing: the newest auto-save on disk
        // belongs to an earlier playthrough and stays.
        {"fresh profile", "", ""},
        {"its own auto-save", autoSave, autoSave},
        {"its own named save", ownSave, ""},
        {"its file is gone", saves + "save0042.txs", ""},
        {"its file is damaged", garbage, ""},
        {"its file is cut short", truncated, ""},
    };
    for (const Case& c : cases)
    {
        // A new profile for every case, so the save path is the only thing that differs. An empty
        // answer means that no file may be overwritten and a new one is due.
        CTxoPlayerProfile profile;
        profile.SetSavePath(CZelString(c.savePath.c_str()));
        EXPECT_EQ(c.expected, CTxgMainPlayScreen::ChooseAutoSaveTarget(&profile).GetString()) << c.what;
    }
    EXPECT_TRUE(CTxgMainPlayScreen::ChooseAutoSaveTarget(nullptr).IsEmpty());

    // A fresh profile's first push writes a new file beside the earlier playthrough's auto-save.
    std::ifstream before(autoSave, std::ios::binary);
    // The old file's bytes are read before the push and compared after it, because the name alone
    // would not reveal that it had been rewritten.
    const std::string oldBytes((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    CDominoSet* set = MakeLevel("A");
    set->SetProperty("AutoCameraToppleSequence", CTxVariant(int(0)));
    Play(set);
    Push(Domino(set, 0), VTriple{1, 0, 0});
    FinishSave();
    const std::string written = Profile()->GetSavePath().GetString();
    EXPECT_NE(autoSave, written);
    EXPECT_FALSE(written.empty());
    std::ifstream after(autoSave, std::ios::binary);
    EXPECT_EQ(oldBytes, std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()));
}

// ---- zoom and checkpoint steps ----

TEST_F(PlayCommandsTest, ZoomStepsStopAtTheEndsAndACheckpointJumpStartsThemAgain)
{
    CDominoSet* set = MakeLevel("AB");
    Play(set);
    CTxCamera* camera = screen->GetCamera();
    // The rows build on one another: each starts at the level where the one before stopped. The
    // zoom is 1 - 0.2 x level, with the level held between -4 and 4, so level 3 gives 0.4 and
    // level -4 gives 1.8. The third row shows a step at the end changing nothing.
    struct Step
    {
        ZELLONG cmd;
        int count;
        int level;
        float zoom;
    };
    // The keys, the wheel and the buttons post 15/59 (in) and 16/60 (out).
    const Step steps[] = {
        {15, 3, 3, 0.4f},  {59, 2, 4, 0.2f},  {59, 1, 4, 0.2f},  {16, 4, 0, 1.0f},
        {60, 4, -4, 1.8f}, {16, 1, -4, 1.8f}, {15, 1, -3, 1.6f},
    };
    for (const Step& s : steps)
    {
        for (int i = 0; i < s.count; ++i)
            screen->PostSimpleGameCmd(s.cmd);
        Frame();
        EXPECT_EQ(s.level, screen->GetZoomLevel()) << s.cmd << " x" << s.count;
        EXPECT_NEAR(s.zoom, camera->GetDesiredZoom(), 1e-5f) << s.cmd << " x" << s.count;
        // Only steps inward from the neutral level are kept in the list, so zooming out to level
        // -4 leaves it empty.
        EXPECT_EQ(ZELDWORD(s.level > 0 ? s.level : 0), screen->GetZoomSteps().GetSize());
    }
    screen->PostSimpleGameCmd(15);
    screen->PostSimpleGameCmd(15);
    screen->PostSimpleGameCmd(15);
    screen->PostSimpleGameCmd(15);
    Frame();
    // Four steps in from level -3 arrive at 1, which gives the jump below both a level and a kept
    // step to clear.
    ASSERT_EQ(1, screen->GetZoomLevel());
    screen->JumpToCheckpoint(screen->GetCheckpointMgr()->FindCheckpoint('B'), 0.5f);
    EXPECT_EQ(0, screen->GetZoomLevel());
    EXPECT_EQ(0u, screen->GetZoomSteps().GetSize());
    EXPECT_NEAR(1.0f, camera->GetDesiredZoom(), 1e-5f) << "a jump zooms back to 1";
}

// Stepping goes round the ring A, B, C and passes over the hidden B, so A forward gives C, and C
// forward wraps to A. A hidden checkpoint that is already current is still a valid start: B leads
// to C or A, and command 81 stays on it.
TEST_F(PlayCommandsTest, CheckpointStepsWrapAndSkipHiddenCheckpointsUnlessCurrent)
{
    // 'b' is hidden.
    CDominoSet* set = MakeLevel("AbC");
    Play(set);
    CTxoCheckpointMgr* checkpoints = screen->GetCheckpointMgr();
    auto at = [&](unsigned char key) { return checkpoints->FindCheckpoint(key); };
    // Where the camera goes (or already is).
    auto going = [&]()
    {
        // A target exists only while the camera is on its way, so without one the current
        // checkpoint is the answer.
        CTxCheckpoint* target = checkpoints->GetTargetCheckpoint();
        return target != nullptr ? target : checkpoints->GetCurrentCheckpoint();
    };
    struct Case
    {
        unsigned char from;
        ZELLONG cmd; // 9 back, 10 forward, 81 the current one again
        unsigned char to;
    };
    const Case cases[] = {
        {'A', 9, 'C'},  {'C', 10, 'A'}, {'A', 10, 'C'}, {'C', 9, 'A'},
        {'B', 10, 'C'}, {'B', 9, 'A'},  {'B', 81, 'B'}, {'C', 81, 'C'},
    };
    for (const Case& c : cases)
    {
        // A target left over from the case before would become the starting point of the step, so
        // it is cleared before the current checkpoint is set.
        checkpoints->SetTargetCheckpoint(nullptr);
        checkpoints->SetCurrentCheckpoint(at(c.from));
        screen->PostSimpleGameCmd(c.cmd);
        Frame();
        EXPECT_EQ(at(c.to), going()) << c.from << " " << c.cmd;
    }
    // A step during a move starts from where the move goes.
    checkpoints->SetCurrentCheckpoint(at('A'));
    checkpoints->SetTargetCheckpoint(at('C'));
    // The start decides the result: one step on from the target C wraps to A, whereas from the
    // current checkpoint A it would have led to C.
    screen->StepCheckpoint(1);
    EXPECT_EQ(at('A'), going());
}

// ---- hint tokens ----

TEST_F(PlayCommandsTest, TheTokenQuestionNamesTheTokensLeftAndYesBuysTheClue)
{
    struct Case
    {
        ZELDWORD tokens;
        const char* text;
        int style;
    };
    const Case cases[] = {
        {0, "Sorry, you have no\nHint Tokens Left!", 0},
        {1, "Would you like to use your final Hint Token now?\n", 2},
        {3, "You have 3 Hint Tokens. Would you like to use one now?\n", 2},
    };
    for (const Case& c : cases)
    {
        CDominoSet* set = MakeLevel("A");
        Play(set);
        // Set in every case because the profile carries its token count over from one level to the
        // next.
        Profile()->SetHintTokens(c.tokens);
        screen->PostSimpleGameCmd(58);
        Frame();
        Frame();
        CTxoHelpBubble* bubble = screen->GetHelpBubbleMgr()->GetVisibleBubble();
        ASSERT_NE(nullptr, bubble) << c.tokens;
        EXPECT_STREQ(c.text, bubble->GetText().GetString());
        EXPECT_EQ(c.style, int(bubble->GetStyle()));
        // Between the bars: (-1, 0.82, 1, 1) becomes (-0.85, 0.7015, 1, 0.85).
        EXPECT_NEAR(-0.85f, bubble->GetRect().x0, 1e-5f);
        EXPECT_NEAR(0.7015f, bubble->GetRect().y0, 1e-5f);
        EXPECT_NEAR(1.0f, bubble->GetRect().x1, 1e-5f);
        EXPECT_NEAR(0.85f, bubble->GetRect().y1, 1e-5f);
        // The bubble is closed so that the next case cannot find this one and compare it with the
        // wrong text.
        screen->DismissAllTextBubbles();
    }
}

TEST_F(PlayCommandsTest, YesSpendsATokenOnTheOfferedClueOnlyWithThePimentoParrot)
{
    // The run without the parrot comes first and spends nothing, so the second run can expect
    // exactly one bought clue and 2 - 1 = 1 token left.
    for (bool withParrot : {false, true})
    {
        SCOPED_TRACE(withParrot);
        CDominoSet* set = MakeLevel("A");
        auto* hint = new CTxWorldObject();
        hint->SetName("Look Left");
        ASSERT_EQ(0u, set->FileWorldObject(hint, TX_HINT_WORLD_OBJECT));
        hint->Release();
        if (withParrot)
        {
            auto* parrot = new CTxWorldObject();
            parrot->SetName("Pimento");
            ASSERT_EQ(0u, set->FileWorldObject(parrot, 0x400000u));
            parrot->Release();
        }
        Play(set);
        Profile()->SetHintTokens(2);
        // The offered clue is set directly, as if the question had already been asked. Command 79
        // is the answer yes.
        screen->SetHintTokenQuestion(hint);
        screen->PostSimpleGameCmd(79);
        Frame();
        EXPECT_EQ(nullptr, screen->GetHintTokenQuestion()) << "the question is closed either way";
        CTxoLevelRecord* record = Profile()->GetLevelRecordForSet(set);
        if (!withParrot)
        {
            // Without the parrot there is nobody to show the clue, so the token must not be spent,
            // no purchase recorded and play not left.
            EXPECT_EQ(2u, Profile()->GetHintTokens());
            EXPECT_EQ(0u, record->m_CluesBought.GetSize());
            EXPECT_EQ("MainPlay", ActiveName());
            continue;
        }
        EXPECT_EQ(1u, Profile()->GetHintTokens());
        ASSERT_EQ(1u, record->m_CluesBought.GetSize());
        // The purchase is recorded under the hint's name, not as a pointer to the object, so the
        // record does not depend on the level staying loaded.
        EXPECT_STREQ("Look Left", record->m_CluesBought[0]->GetString());
        ASSERT_EQ("ClueView", ActiveName());
        RecordScreen* view = Other("ClueView");
        EXPECT_EQ(static_cast<CTxgMainPlayScreen*>(screen), view->clue.pMainPlay);
        EXPECT_STREQ("Pimento", view->clue.pParrot->GetName());
        EXPECT_EQ(static_cast<CTxWorldObject*>(hint), view->clue.pHint);
        // The clue view parks play and comes back to it.
        player.GetActiveModule()->Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        player.PercolateGameModules();
        ASSERT_EQ("MainPlay", ActiveName());
    }
}

// ---- console words ----

TEST_F(PlayCommandsTest, MenuWordsActOnlyFromTheMenusAndLeaveAsTheyShould)
{
    struct Case
    {
        const char* word;
        bool menu;
        bool console;
        const char* screen; // where play goes ("MainPlay": it stays)
        bool setGoes;       // the next screen receives the running level
    };
    const Case cases[] = {
        {"restart", true, false, "Restart", true},          {"ReStArT", true, false, "Restart", true},
        {"restart", true, true, "MainPlay", false}, // typed in the visible console
        {"restart", false, false, "MainPlay", false},       {"options", false, false, "MainPlay", false},
        {"options", true, false, "Options", true},          {"loadgame", false, false, "LoadGame", true},
        {"loadgame", false, true, "MainPlay", false},       {"savegame", false, false, "SaveGame", true},
        {"levelselect", true, false, "LevelSelect", false}, {"mainmenu", false, false, "MainMenu", false},
        {"submit", true, false, "BugReport", true},         {"retire", false, true, "", false},
        {"no such word", true, false, "MainPlay", false},   {"testmode_stress", true, false, "MainPlay", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.word) + (c.menu ? " menu" : "") + (c.console ? " console" : ""));
        CDominoSet* set = MakeLevel("A");
        Play(set);
        if (c.menu)
            player.PushMenuModule(CZelString("PlayMenu"));
        // Whether the console is showing is set before the word goes out, and it is hidden again
        // straight afterwards so that the next case starts alike.
        player.ShowConsole(c.console ? 1 : 0);
        Send(c.word);
        player.ShowConsole(0);
        const std::string now = ActiveName();
        // For "retire" the expected name is empty: play leaves and no other module takes over.
        EXPECT_EQ(c.screen, now);
        if (now == "MainPlay")
        {
            EXPECT_EQ(set, screen->GetDominoSet());
            EXPECT_EQ(0, screen->IsStressTest()) << "test-mode words mean nothing outside test mode";
            // A refused word leaves the menu open, so it is closed here before the next case.
            player.ExitMenuModule();
            continue;
        }
        if (std::string(c.word) != "options")
            EXPECT_EQ(nullptr, player.GetActiveMenu()) << "leaving closes the menus";
        else
            EXPECT_NE(nullptr, player.GetActiveMenu()) << "the options come over the open menu";
        player.ExitMenuModule();
        // Back to play for the next case: the parked ones return, the rest are left.
        auto* next = dynamic_cast<RecordScreen*>(player.GetActiveModule());
        if (next != nullptr)
        {
            EXPECT_EQ(c.setGoes ? static_cast<CTxBasicDominoSet*>(set) : nullptr, next->GetDominoSet());
            next->SetDominoSet(nullptr);
        }
        // Where play handed the running level on, its reference went with it.
        if (std::string(c.screen) == "Restart" || std::string(c.screen) == "LoadGame")
        {
            // The options, save and report screens receive the running level as well, but without
            // a reference of their own, since play is only parked behind them. Releasing here for
            // those would take away a reference that is still in use.
            set->EndSimulation(0);
            set->Release(); // the reference handed on
        }
        // Clears the parked modules too, so that no screen from this case is waiting behind the
        // next. After "retire" nothing is active, and the next Play starts from its initial
        // branch.
        if (player.GetActiveModule() != nullptr)
            player.RetireActiveModule(CZelString("MainPlay"), CZelVariant(0), ZEL_RETIRE_CLEAR_ALL);
        player.PercolateGameModules();
    }
}

// Each refused word has to leave play on screen, start no save and give its own reason. The words
// for saving and loading a state need test mode to be heard at all, so their cases switch it on.
TEST_F(PlayCommandsTest, RefusalsOnTheTrainerAndAfterTheTopple)
{
    struct Case
    {
        const char* word;
        const char* name;
        bool toppled;
        int testMode;
        const char* message;
    };
    const Case cases[] = {
        {"savegame", "Trainer Set", false, 0, "You may not save from the trainer set."},
        {"forcewin", "Trainer Set", false, 0, "You may not win the trainer set."},
        {"savegame", "Table Top", true, 0, "You may not save after dominoes fall."},
        {"savestate", "Table Top", true, 1, "You may not save after dominoes fall."},
        {"loadstate", "Table Top", false, 1, "You must use Save State first."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        CDominoSet* set = MakeLevel("A");
        set->SetName(c.name);
        // Keeps the toppled cases on the play screen. With the topple view open, the word would
        // find another module active.
        set->SetProperty("AutoCameraToppleSequence", CTxVariant(int(0)));
        Play(set);
        screen->SetTestMode(c.testMode, 0);
        if (c.toppled)
            screen->BeginAutoToppleCamera(Domino(set, 0), VTriple{1, 0, 0});
        Send(c.word);
        EXPECT_EQ("MainPlay", ActiveName());
        EXPECT_EQ(c.message, MessageBoxText());
        EXPECT_FALSE(screen->GetSaveEngine()->IsSaving());
        screen->SetTestMode(0, 0);
    }
}

// A forced win has to leave the level as a real one would: every visible domino at rest and the
// parrots that need rescuing set free.
TEST_F(PlayCommandsTest, ForceWinFreesTheCagedParrotsBeforeTheWin)
{
    CDominoSet* set = MakeLevel("A");
    Play(set);
    auto* caged = new CTxParrot(set, "Sammy");
    caged->Init();
    caged->SetWorld(set);
    caged->SetProperty("NeedsRescuing", CTxVariant(int(1)));
    ASSERT_EQ(0u, set->FileWorldObject(caged, 0x400000u));
    caged->Release();
    // Both starting values are asserted so that the rescue seen at the end can only come from the
    // forced win.
    ASSERT_EQ(1, caged->NeedsRescuing());
    ASSERT_EQ(0, caged->GetRescued());
    Send("forcewin");
    ASSERT_EQ("WinGame", ActiveName());
    EXPECT_EQ(1, caged->GetRescued());
    EXPECT_EQ(set->GetVisibleDominoCount(), set->GetDominoAtRestCount());
    auto* win = static_cast<RecordScreen*>(player.GetActiveModule());
    // The win screen has received the running level with its reference. The test clears the
    // screen's pointer, ends the simulation and gives the reference back in its place.
    win->SetDominoSet(nullptr);
    set->EndSimulation(0);
    set->Release();
    // The models are not owned by the one parrot, so this test lets them go itself, while the
    // engine is still running; TearDown stops it later.
    TumbleMgr_DestroyParrotModels();
}

// The console property is read again after any word, even one that means nothing, so a changed
// value takes effect with the next word sent.
TEST_F(PlayCommandsTest, ShowDominoesIsReadAfterEveryWordAndTutorialWordsPickTheirPages)
{
    CDominoSet* set = MakeLevel("A");
    Play(set);
    player.SetProperty(CZelString("showdominoes"), CZelVariant("1"));
    Send("anything at all");
    EXPECT_EQ(1, screen->GetShowAllDominoes());
    player.SetProperty(CZelString("showdominoes"), CZelVariant("0"));
    Send("hidetut");
    EXPECT_EQ(0, screen->GetShowAllDominoes());

    // The number in the word is not the page: "showtut_4" opens page 4 but "showtut4" opens page
    // 7, and "showtut8" goes back to 6. The table pins these pairs down, and "hidetut" comes last
    // to show page 0 after a page was open.
    const std::pair<const char*, int> pages[] = {{"showtut1", 1},  {"showtut_4", 4},  {"showtut_5", 5},
                                                 {"showtut4", 7},  {"showtut7", 10},  {"showtut8", 6},
                                                 {"showtut9", 11}, {"showtut12", 14}, {"hidetut", 0}};
    for (const auto& [word, page] : pages)
    {
        Send(word);
        EXPECT_EQ(page, screen->GetHud()->GetTutorialStep()) << word;
    }
}

// ---- test mode ----

TEST_F(PlayCommandsTest, AStressPassCountsAWinAndReloadsTheSavedStateThroughTheLoader)
{
    CDominoSet* set = MakeLevel("A");
    Play(set);
    // Test mode has to be on before the next word, as "savestate" belongs to it. The state goes
    // through the save engine like any other save, hence the wait.
    screen->SetTestMode(1, 0);
    Send("savestate");
    FinishSave();
    const std::string state = GetUserTempFolderPath().GetString() + std::string("txtestsave.txs");
    ASSERT_TRUE(std::filesystem::exists(state));
    EXPECT_EQ(nullptr, screen->GetMessageBoxWnd());

    Send("testmode_stress");
    EXPECT_EQ(1, screen->IsStressTest());
    CTxDomino* domino = Domino(set, 1);
    // The level still has its topple camera and auto-saves at their defaults, so it is the stress
    // test alone that sends the push straight to the physics.
    Push(domino, VTriple{0, 0, 1});
    ASSERT_EQ(1u, physics->pushes.size()) << "no save and no topple view in the stress test";
    EXPECT_EQ(1, screen->IsToppleRemembered());

    // The count is drawn from the start.
    context->Forget();
    screen->gfxBeginRender();
    screen->RenderStressTestStatus();
    screen->gfxEndRender();
    ASSERT_EQ(1u, context->texts.size());
    EXPECT_EQ("0 pass(es)", context->texts[0]);

    // Taken while play runs the level. At the end of the pass the running reference becomes the
    // kept one and the loader gets one more, so the count rises by 1. The release below and the
    // kept reference dropped on return balance that and the one Play adds.
    const int references = set->GetRefCount();
    // The end of the game only marks the pass as won. The frame after it adds to the count, clears
    // the mark and leaves for the loader.
    screen->OnGameEnded(1);
    EXPECT_EQ(1, screen->IsStressPassWon());
    Frame();
    EXPECT_EQ(1, screen->GetPassCount());
    EXPECT_EQ(0, screen->IsStressPassWon());
    ASSERT_EQ("Loader", ActiveName());
    RecordScreen* loader = Other("Loader");
    EXPECT_STREQ(state.c_str(), static_cast<const char*>(loader->activateText.GetPointer()));
    EXPECT_EQ(set, screen->GetKeptDominoSet());
    EXPECT_EQ(references + 1, set->GetRefCount()) << "one more reference lent to the loader";
    // The loader hands the same level back with the lent reference (Play lends its own).
    set->Release();
    // Emptied before play returns, because its activation repeats the remembered push and exactly
    // that one is to be counted.
    physics->pushes.clear();
    Play(set);
    EXPECT_EQ(nullptr, screen->GetKeptDominoSet());
    EXPECT_EQ(references, set->GetRefCount()) << "the kept reference is let go";
    ASSERT_EQ(1u, physics->pushes.size()) << "the remembered push is made again";
    EXPECT_EQ(domino, physics->pushes[0].domino);
    EXPECT_FLOAT_EQ(1.0f, physics->pushes[0].direction.z);

    // A manual test's win changes nothing.
    Send("testmode_manual");
    screen->OnGameEnded(1);
    Frame();
    EXPECT_EQ(1, screen->GetPassCount());
    EXPECT_EQ("MainPlay", ActiveName());
}

// This first level exists only to leave a valid saved state on disk. The cases then reload with
// that state and with a plain level file as the start set.
TEST_F(PlayCommandsTest, ReloadLendsTheKeptLevelToTheLoaderOnlyForASavedGameStartSet)
{
    CDominoSet* first = MakeLevel("A");
    Play(first);
    screen->SetTestMode(1, 0);
    Send("savestate");
    FinishSave();
    const std::string state = GetUserTempFolderPath().GetString() + std::string("txtestsave.txs");
    ASSERT_TRUE(std::filesystem::exists(state));
    const std::string level = GetUserFolderPath().GetString() + std::string("table.set");

    // A saved game's loader takes one reference of the kept level (it rewinds it or lets it go);
    // a level file's loader never touches it. Either way the next activation lets the kept one go.
    const struct
    {
        const std::string& startSet;
        bool lent;
    } cases[] = {{state, true}, {level, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.startSet);
        CDominoSet* set = MakeLevel("A");
        Play(set);
        screen->SetTestMode(1, 0);
        // "reload" loads whatever this property names, so the case picks the kind of file here
        // without touching the running level.
        player.SetProperty(CZelString("startupset"), CZelVariant(c.startSet.c_str()));
        const int references = set->GetRefCount();
        Send("reload");
        ASSERT_EQ("Loader", ActiveName());
        EXPECT_STREQ(c.startSet.c_str(), static_cast<const char*>(Other("Loader")->activateText.GetPointer()));
        EXPECT_EQ(set, screen->GetKeptDominoSet());
        EXPECT_EQ(references + (c.lent ? 1 : 0), set->GetRefCount());
        if (c.lent)
            set->Release(); // the loader lets its reference go (the state names another level)
        Play(MakeLevel("A"));
        EXPECT_EQ(nullptr, screen->GetKeptDominoSet());
        // With 2 references while playing, a saved game makes it 3, the loader's release 2, and
        // the new level's activation 1. For a level file it stays at 2 and then falls to 1. Both
        // roads end one below the starting count.
        EXPECT_EQ(references - 1, set->GetRefCount()) << "only the test's own reference is left";
    }
}

// ---- the local player's built-in commands ----

TEST_F(PlayCommandsTest, TheLocalPlayersCommandsMoveTheCameraAndOthersPlayersOnlyTheirOwn)
{
    CDominoSet* set = MakeLevel("A");
    set->SetProperty("AutoCameraToppleSequence", CTxVariant(int(0)));
    set->SetProperty("AllowAutoSaves", CTxVariant(int(0)));
    Play(set);
    CTxCamera* camera = screen->GetCamera();
    const ZELLONG self = player.selfID;
    struct Case
    {
        ZELLONG cmd;
        float x, z; // pan velocities after the command
    };
    // A positive number starts a pan and its negative ends it, which is why each pair finishes at
    // zero. On the diagonals both axes run at the full 1.4; the speed is not shared out between
    // them.
    const Case cases[] = {
        {1, 0, -1.4f},    {-1, 0, 0}, {2, 0, 1.4f},      {-2, 0, 0}, {3, -1.4f, 0},    {-3, 0, 0},
        {4, 1.4f, 0},     {-4, 0, 0}, {5, 1.4f, 1.4f},   {-5, 0, 0}, {6, -1.4f, 1.4f}, {-6, 0, 0},
        {7, 1.4f, -1.4f}, {-7, 0, 0}, {8, -1.4f, -1.4f}, {-8, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Called directly with a player's ID, so the command acts at once, without the queue or a
        // frame.
        screen->OnGameCmd(self, c.cmd, nullptr, 0);
        EXPECT_FLOAT_EQ(c.x, camera->GetCameraVel().x) << c.cmd;
        EXPECT_FLOAT_EQ(c.z, camera->GetCameraVel().z) << c.cmd;
    }
    // Another player's built-in commands do nothing here ...
    const ZELLONG other = self + 7;
    screen->OnGameCmd(other, 1, nullptr, 0);
    screen->OnGameCmd(other, 35, nullptr, 0);
    screen->OnGameCmd(other, 36, nullptr, 0);
    EXPECT_FLOAT_EQ(0.0f, camera->GetCameraVel().z);
    EXPECT_EQ(0, screen->GetHighlightToggle());
    EXPECT_EQ(0, screen->IsSummaryShown());
    // ... but a push is anyone's.
    CTxoGameCmdPayload payload(&memory);
    payload.AddWorldObject(Domino(set, 0), 0);
    payload.AddVertexField(VTriple{1, 0, 0});
    // The fields have to be formatted before their flat form can be read. The bytes are then
    // copied and sent as raw data, the shape in which a command with a payload reaches OnGameCmd.
    payload.FormatData();
    std::vector<std::uint8_t> flat(static_cast<const std::uint8_t*>(payload.GetFormattedData()),
                                   static_cast<const std::uint8_t*>(payload.GetFormattedData()) +
                                       payload.GetFormattedDataSize());
    screen->OnGameCmd(other, 24, flat.data(), ZELDWORD(flat.size()));
    EXPECT_EQ(1u, physics->pushes.size());

    // A quarter turn each way, not while one still runs.
    const float before = camera->GetAttitude().x;
    screen->OnGameCmd(self, 12, nullptr, 0);
    EXPECT_NEAR(0.45f, camera->GetDesiredAttitudeTime(), 1e-5f);
    screen->OnGameCmd(self, 13, nullptr, 0); // ignored: the first turn still runs
    // A full second outlasts the 0.45 seconds of the turn, so the camera has come to rest. The
    // angle differs by one quarter turn (pi / 2), which also shows that the opposite command sent
    // meanwhile had no effect.
    Frame(1000);
    EXPECT_NEAR(before + 1.5707963f, camera->GetAttitude().x, 1e-3f);

    // The summary toggles (36) and is hidden (76); the highlight toggles (35); the menu opens (37).
    screen->OnGameCmd(self, 36, nullptr, 0);
    EXPECT_EQ(1, screen->IsSummaryShown());
    screen->OnGameCmd(self, 76, nullptr, 0);
    EXPECT_EQ(0, screen->IsSummaryShown());
    screen->OnGameCmd(self, 35, nullptr, 0);
    EXPECT_EQ(1, screen->GetHighlightToggle());
    screen->OnGameCmd(self, 37, nullptr, 0);
    // Asserted and not merely expected, because the next line reads the menu's name through this
    // pointer.
    ASSERT_NE(nullptr, player.GetActiveMenu());
    EXPECT_STREQ("PlayMenu", player.GetActiveMenu()->GetName());
}

// With no domino there is nowhere to fly to, so the command has to leave the camera alone and not
// start a flight.
TEST_F(PlayCommandsTest, TheFirstDominoKeyStartsAOneSecondFlightOnlyWhenThereIsADomino)
{
    for (int dominoes : {0, 3})
    {
        SCOPED_TRACE(dominoes);
        CDominoSet* set = MakeLevel("A", dominoes);
        Play(set);
        // Two seconds let any movement from entering the level run out. The check below confirms
        // that no flight is left, so the time read after command 44 can only be that command's
        // own.
        Frame(2000);
        CTxCamera* camera = screen->GetCamera();
        ASSERT_EQ(0.0f, camera->GetDesiredOrientationTime());
        screen->PostSimpleGameCmd(44);
        Frame();
        EXPECT_NEAR(dominoes > 0 ? 1.0f : 0.0f, camera->GetDesiredOrientationTime(), 1e-5f);
    }
}
