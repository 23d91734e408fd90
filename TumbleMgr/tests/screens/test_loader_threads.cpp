// The loader, the load-failure screen and the level intro, driven through a game engine that is
// stepped by hand: levels written by the core's writer into an installation folder of the test's
// own, saved games assembled by the save engine, the background load on the core's worker thread,
// and the switches the engine performs between the screens.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxChunkSet.h"
#include "TxConsole.h"
#include "TxContentPack.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSaveEngine.h"
#include "TxScriptBridge.h"
#include "TxStartupScreens.h"
#include "TxStream.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "TxgLevelIntro.h"
#include "TxgLoadFailed.h"
#include "TxgLoader.h"
#include "TxgMainPlay.h"
#include "levelfile/level_file_fixture.h"
#include "world/world_fixture.h"
#include "zelChunkSet.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelLua.h"
#include "zelRegistry.h"
#include "zelScriptingEngine.h"

// The core's level writer (its own header clashes with the profile's record names).
TX_API int TxSaveDominoSet(CTxBasicDominoSet* set, CTxStream* stream, void* templateSet = nullptr);

namespace
{

namespace fs = std::filesystem;

// An engine whose Run does nothing, so no loop of its own moves the screens: the fixture calls
// Action, RetiringActiveModule and PercolateGameModules itself. Its destructor repeats the
// shutdown that TearDown has already asked for, which also covers a test that ends before TearDown
// gets that far.
class LoaderHost : public CZelGameEngine
{
public:
    ~LoaderHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    EZelKeyboardState GetActiveKeyboardModifiers() override { return ZEL_KEYSTATE_NONE; }
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    void SetVideo(CZelVideoEngine* engine) { m_pVideoEngine = engine; }
    using CZelGameEngine::ShutdownInternalDependencies;
    // Zero until SetUp stores the ID of the player it creates. GetSelfPlayer looks the player up
    // by this ID on every call rather than keeping a pointer.
    ZELLONG selfID = 0;
};

// A screen that stands for the ones the loader hands over to; it keeps the level it was given.
class TargetScreen : public CTxgBase
{
public:
    explicit TargetScreen(const char* name) : CTxgBase(CZelString(name)) {}
    // The base class goes first because it takes in the hand-over record; GetDominoSet is read
    // after that. A text or number activation sets binary back to null, so a pointer from an
    // earlier hand-over does not linger.
    void Activate(CZelGameActivateParam* param) override
    {
        CTxgBase::Activate(param);
        ++activations;
        received = GetDominoSet();
        CZelVariant* text = GetActivateText(param);
        binary = text != nullptr && text->GetType() == ZELVAR_BINARY ? text->GetPointer() : nullptr;
    }
    int activations = 0;
    // Borrowed: no reference is taken here, and the pointer stays as it was until the next
    // activation. Follow it only while the level is known to be alive; otherwise just compare it.
    CTxBasicDominoSet* received = nullptr;
    const void* binary = nullptr;
};

// The play screen as the loader sees it: a target that is also the core's play screen, noting
// what the loader asks of it and lending the level it kept for a reload.
class PlayTarget : public TargetScreen, public CTxgMainPlay
{
public:
    // Both bases are built with the same name, so the object answers to "MainPlay" whichever base
    // it is asked through.
    PlayTarget() : TargetScreen("MainPlay"), CTxgMainPlay(CZelString("MainPlay")) {}
    // Both bases bring reference counting. These three overrides send it all to TargetScreen, so
    // the object has a single count whether it is held as a screen or as the core's play screen.
    // Two counts could free it while the other side still holds it.
    int AddRef() override { return TargetScreen::AddRef(); }
    int Release() override { return TargetScreen::Release(); }
    int GetRefCount() const override { return TargetScreen::GetRefCount(); }
    using TargetScreen::operator new;
    using TargetScreen::operator delete;

    void DismissObjectUIAnimations(CTxWorldObject*) override {}
    void* GetUI() override { return nullptr; }
    int IsStressTest() override { return 0; }
    void OnGameEnded(int) override {}
    void PopUpTextBubble(ZELDWORD, int, float, const char*, const VRectangle&, float) override {}
    void DismissVisibleTextBubble() override {}
    void AddObjectUIAnimation(ZELDWORD, int, CTxWorldObject*, const float*) override {}
    void AddGroupUIAnimation(ZELDWORD, int, CTxWorldObjectGroup*, const float*) override {}
    void DismissUIAnimation(ZELDWORD) override {}
    void JumpToCheckpoint(CTxWorldObject*, float) override {}
    void DismissAllUIAnimations() override { ++animationsDropped; }
    void DismissAllTextBubbles() override { ++bubblesDropped; }
    // Hands out the plain pointer without adding a reference. A test that sets kept must call
    // AddRef on the level beforehand, since the loader gives that reference back.
    CTxBasicDominoSet* GetKeptDominoSet() const override { return kept; }

    int animationsDropped = 0;
    int bubblesDropped = 0;
    CTxBasicDominoSet* kept = nullptr;
};

// The intro with its input map open to the test.
class TestIntro : public CTxgLevelIntro
{
public:
    using CZelGameModule::SetInputChar;
};

constexpr float kSavedElapsed = 2.5f;
constexpr float kRemovedAt = 1.25f;

class LoaderScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID keeps test processes running side by side out of each other's folders.
        // Removing the folder first clears what an interrupted run with the same ID may have left.
        folder = fs::temp_directory_path() / ("tumblemgr_loader_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "install" / "Data");
        fs::create_directories(folder / "docs");
        // The three variables are set before the first registry or path call, so settings, saved
        // games and the user's puzzles land under the test's folder instead of the real user's.
        setenv("OSTRANE_REGISTRY", (folder / "registry.ini").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixLoaderTest", "InstallPath",
                          ((folder / "install").string() + "/").c_str());
        zelSetDefaultSysPath("TumblixLoaderTest", "tumblix.ini");
        zelSetDefaultUserPath("TumblixLoaderTest", "tumblix.ini");
        // Kept with its trailing slash, which DataFile relies on when it appends "Data/". The
        // check below also proves that the registry override took effect before a test writes
        // through these paths.
        install = (folder / "install").string() + "/";
        ASSERT_STREQ(GetInstallPath().GetString(), install.c_str());

        physics = new FakePhysics();
        TumbleMgr_SetPhysicsModule(physics);
        scripting = new CZelScriptingEngine();
        bridge = new CTxZelScriptingModule(scripting);
        TumbleMgr_SetScriptingModule(bridge);
        host.SetVideo(headless.engine);
        host.SetRenderWidth(800);
        host.SetRenderHeight(600);
        TxSetGameEngine(&host);
        CZelPlayer* self = host.CreateNewPlayer();
        // The profile that saved games are built from. Loading a saved game puts another one in
        // its place, so look it up through the player instead of keeping a pointer to this one.
        self->SetPlayerData(new CTxoPlayerProfile());
        host.selfID = self->GetID();

        // The route for the worker's messages: the core writes to the wrapper, the wrapper to this
        // console, and the console calls Forward with the fixture as its parameter, which passes
        // the record to the engine.
        console = new CZelConsole("Tumblix", &LoaderScreens::Forward, this);
        host.AddConsole(console);
        wrapper = new CTxConsole(console);
        TumbleMgr_AddConsole(wrapper);
    }

    void TearDown() override
    {
        // Comes first, with no limit on the wait: the worker may still be reading a level and
        // writing to the console, and everything below takes away something it uses.
        TumbleMgr_CancelAsyncOp(std::numeric_limits<float>::infinity());
        host.ShutdownInternalDependencies();
        TumbleMgr_RemoveConsole(wrapper);
        wrapper->Release();
        host.RemoveConsole(console);
        console->Release();
        while (TxGetDominoSetCount() > 0)
        {
            // Index 0 is used on every pass because destroying a level takes it off the core's
            // list and the next one moves up. Walking the list with a rising index would skip
            // levels.
            PutBackRemoved(TxGetDominoSet(0));
            TumbleMgr_DestroyObject(TxGetDominoSet(0));
        }
        // A template set read by the background load stays listed with the reference its load
        // made; it goes the way a caller's set goes.
        while (TumbleMgr_GetMachineTemplateSetList()->GetSize() > 0)
            TumbleMgr_DestroyObject((*TumbleMgr_GetMachineTemplateSetList())[0]);
        if (CZelPlayer* self = host.GetSelfPlayer())
            ReleasePlayerProfile(self);
        TxSetGameEngine(nullptr);
        // The levels' script handlers live in this state, so it is freed after the levels are gone
        // and while the scripting module is still installed.
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        TumbleMgr_SetScriptingModule(nullptr);
        bridge->Release();
        scripting->Release();
        TumbleMgr_SetPhysicsModule(nullptr);
        physics->Release();
        fs::remove_all(folder);
    }

    // Every level's run ended (the stand-in physics runs one at a time) and every level gone.
    void EndRunsAndLevels()
    {
        // Runs are ended before the screen is switched and before anything is destroyed. Removed
        // objects are filed back ahead of EndSimulation, since afterwards the level no longer
        // lists them.
        for (ZELDWORD i = 0; i < TxGetDominoSetCount(); ++i)
            if (auto* level = dynamic_cast<CDominoSet*>(TxGetDominoSet(i)))
            {
                PutBackRemoved(level);
                level->EndSimulation(0);
            }
        // Moving to the menu makes the active screen let go of its level before that level is
        // destroyed. With no screen active the switch is left out, because SwitchTo would then
        // start one and, without registered screens, have nothing to start.
        if (host.GetActiveModule() != nullptr)
            SwitchTo("MainMenu", CZelVariant(0));
        while (TxGetDominoSetCount() > 0)
        {
            PutBackRemoved(TxGetDominoSet(0));
            TumbleMgr_DestroyObject(TxGetDominoSet(0));
        }
    }

    // An object taken out during a run keeps the level's reference, and the run's end forgets it
    // without filing it again: the tests file such objects back before a level goes.
    static void PutBackRemoved(CTxBasicDominoSet* level)
    {
        // A reference to the level's own list, not a copy, so RemoveAt shortens what the loop
        // tests. The object is added back before Release gives up the list's reference; the other
        // order could drop its count to zero while it is still needed.
        T_ZELArray<CTxWorldObject*>& removed = level->GetObjectsRemovedDuringSimulation();
        while (removed.GetSize() > 0)
        {
            CTxWorldObject* object = removed[0];
            removed.RemoveAt(0);
            level->AddWorldObject(object, 0);
            object->Release();
        }
    }

    // Console callback with the fixture passed as param. It runs on the thread that wrote the
    // message, which during a load can be the worker, so anything added here must cope with being
    // called off the test's thread.
    static int Forward(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                       EZelConMsgPriority priority, void* param)
    {
        auto* self = static_cast<LoaderScreens*>(param);
        return self->host.OnConsoleRecv(&self->host, console, data, format, type, priority, nullptr);
    }

    // The screens the loader deals with; the loader, the failure screen and the intro are the
    // core's own (the intro with its input map open).
    void RegisterScreens()
    {
        // Call this once per test, as a second call would append another set of targets.
        // StartLoader does it when loader is still null; a test that needs the screens earlier
        // calls it directly, and withPlayScreen has to be set before then.
        CZelGameInitParam init(&host, nullptr);
        loader = static_cast<CTxgLoader*>(TxCreateStartupScreen("Loader"));
        failed = static_cast<CTxgLoadFailed*>(TxCreateStartupScreen("LoadFailed"));
        intro = new TestIntro();
        for (CZelGameModule* screen : std::initializer_list<CZelGameModule*>{loader, failed, intro})
            host.AddGameModule(screen, &init, 0);
        for (const char* name : {"MainPlay", "MainMenu", "LevelSelect", "DemoEnding"})
        {
            // PlayTarget brings its own name, so it replaces the plain target under the same
            // "MainPlay" and both Target and the engine's lookup by name find it.
            TargetScreen* target =
                withPlayScreen && std::string(name) == "MainPlay" ? new PlayTarget() : new TargetScreen(name);
            host.AddGameModule(target, &init, 0);
            targets.push_back(target);
        }
    }

    TargetScreen* Target(const char* name)
    {
        // Gives null before RegisterScreens has run or for a name outside the four registered
        // there. Most callers follow the result without a check.
        for (TargetScreen* target : targets)
            if (std::string(target->GetName()) == name)
                return target;
        return nullptr;
    }

    // The engine's switch to the screen, from whatever screen is active.
    void SwitchTo(const char* name, const CZelVariant& record)
    {
        // The first screen of a test has nothing to retire and is set as the initial one; later
        // ones replace the active screen. PercolateGameModules then carries the request out, so
        // the new screen is active on return.
        if (host.GetActiveModule() == nullptr)
            host.SetInitialModule(CZelString(name), record);
        else
            host.RetireActiveModule(CZelString(name), record, ZEL_RETIRE_DEACTIVATE);
        host.PercolateGameModules();
    }

    // The switch the engine performs at its next idle step, when one was asked for.
    void Idle()
    {
        // Does nothing unless a switch was requested. That lets a test press a key, call this and
        // check that the same screen is still active.
        if (host.RetiringActiveModule())
            host.PercolateGameModules();
    }

    // An empty string stands for no active screen, so results can be compared with a name without
    // a null check.
    std::string Active() { return host.GetActiveModule() != nullptr ? host.GetActiveModule()->GetName() : ""; }

    // Starts the loader on the text, with the level a previous screen hands over.
    void StartLoader(const std::string& text, CTxBasicDominoSet* carried = nullptr)
    {
        if (loader == nullptr)
            RegisterScreens();
        CZelVariant record;
        // The record has the same form a real screen would pass on: the level in hand, if there is
        // one, and the file's path as the activation text.
        CTxgBase::BuildHandOver(carried, nullptr, CZelVariant(text.c_str()), record);
        SwitchTo("Loader", record);
        ASSERT_EQ(Active(), "Loader");
    }

    // Steps the loader as the engine would until the engine has switched away from it: the worker's
    // records arrive on their own thread, the hand-over runs in Action.
    void RunLoader()
    {
        // Turns a load that never ends into a test failure after a minute instead of a hang. A
        // steady clock is used so that changes to the system time cannot shorten or stretch the
        // limit.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // There are two ways out: the engine has left the loader, or the loader is waiting on its
        // message box. In the second case the loader is still active, and the caller has to answer
        // the box and step a frame before calling this again.
        while (Active() == "Loader" && !loader->IsMessageShown())
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the loader never finished";
            // Steps with a frame of 0 ms, so however many turns the worker needs, the test's clock
            // does not move. The yield below gives the worker the processor between turns.
            Frame(loader);
            Idle();
            std::this_thread::yield();
        }
    }

    void Frame(CZelGameModule* screen, std::int64_t ms = 0)
    {
        // The total runs on across screens and is not reset by a switch. With the default of 0 ms
        // a screen's logic is stepped while time stands still.
        totalMs += ms;
        frame.SetFrameTime(ms);
        frame.SetTotalTime(totalMs);
        screen->Action(&frame);
    }

    std::string DataFile(const char* name) { return install + "Data/" + name; }

    // A level of the given dominoes in a row, checkpoints and fly-by points, saved by the core's
    // writer to the file.
    void WriteLevel(const std::string& path, int dominoes, int checkpoints, const char* name = "Row", int flyBy = 0)
    {
        // Loading from no stream yields an empty level, which the code below fills in. The level
        // exists just long enough to be written out.
        auto* level = static_cast<CDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
        ASSERT_NE(level, nullptr);
        level->SetName(name);
        // With 0 dominoes the whole step is skipped, which is how the level without dominoes is
        // made; 0 checkpoints likewise leaves that loop idle.
        if (dominoes > 0)
        {
            std::vector<float> matrices(std::size_t(dominoes) * 16);
            for (int n = 0; n < dominoes; ++n)
            {
                MatIdentity(matrices.data() + n * 16);
                // Elements 12 and 13 of each 16-float matrix hold the x and y position. Domino 2
                // starts at float 32, so floats 44 and 45 put it at x = 8, y = 1.
                matrices[n * 16 + 12] = float(n) * 4.0f;
                matrices[n * 16 + 13] = 1.0f;
            }
            level->AddDominoes(ZELDWORD(dominoes), matrices.data(), nullptr, 0);
        }
        float view[16];
        MatIdentity(view);
        view[14] = 100.0f;
        // Checkpoints are lettered from 'A' on, so two of them become A and B. They share one
        // view; the letter is what tells them apart.
        for (int c = 0; c < checkpoints; ++c)
            ASSERT_NE(level->AddCheckpoint(static_cast<unsigned char>('A' + c), view), nullptr);
        for (int f = 0; f < flyBy; ++f)
        {
            // Moves each fly-by point along x: three points lie at 0, 50 and 100, all at the z of
            // 100 set above, so a camera flying through them really travels.
            view[12] = float(f) * 50.0f;
            ASSERT_NE(level->AddFlyByPoint(view), nullptr);
        }
        // The level is saved to memory first, and a failed save leaves the function before the
        // file on disk is touched. The number of bytes processed is exactly what the writer
        // produced.
        CTxMemoryStream stream(0);
        ASSERT_EQ(TxSaveDominoSet(level, &stream), 0);
        WriteBytes(path, stream.GetBasePointer(), stream.GetTotalBytesProcessed());
        // Takes the level off the core's list again, so a test that counts levels after a load
        // sees just what the loader made.
        TumbleMgr_DestroyObject(level);
    }

    static void WriteBytes(const std::string& path, const void* bytes, std::size_t size)
    {
        // Truncating matters where a test rewrites one path with shorter contents: no tail of the
        // older file survives. The stream closes on return, so the data is on disk before a loader
        // opens it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes), std::streamsize(size));
    }

    // The level read synchronously from its file (so it knows its file path).
    CDominoSet* ReadLevel(const std::string& path)
    {
        // Runs on the calling thread and gives null when the file holds something other than a
        // level. The caller owns the result's place on the core's list and destroys it, or leaves
        // that to TearDown.
        CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
        return dynamic_cast<CDominoSet*>(TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), nullptr, 0));
    }

    // A saved game of the level file after a run: elapsed time kSavedElapsed and its second
    // domino removed at kRemovedAt. storedName replaces the path the save engine stores.
    void WriteSavedGame(const std::string& savePath, const std::string& levelPath, const char* storedName = nullptr)
    {
        CDominoSet* level = ReadLevel(levelPath);
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->BeginSimulation(), 0);
        CTxWorldObjectIterator iterator;
        CTxWorldObject* first = level->GetFirstObject(TX_HINT_DOMINO, iterator);
        CTxWorldObject* second = level->GetNextObject(iterator);
        // The level file needs at least two dominoes, since the second is the one taken out.
        ASSERT_TRUE(first != nullptr && second != nullptr);
        physics->elapsed = kRemovedAt;
        level->RemoveWorldObject(second, 0, 1);
        physics->elapsed = kSavedElapsed;
        TxSaveSnapshot snapshot;
        snapshot.title = "Test save";
        ASSERT_TRUE(TxBuildSaveSnapshot(snapshot, TxGetPlayerProfile(host.GetSelfPlayer()), level, 1, nullptr));
        // Done after the snapshot was built from the real level, so only the name changes: the
        // saved game keeps that level's checksum and state while pointing somewhere else.
        if (storedName != nullptr)
        {
            snapshot.levelName = storedName;
            snapshot.levelFile = levelPath.c_str();
        }
        std::vector<std::uint8_t> head;
        ASSERT_TRUE(TxAssembleSavedGameHead(snapshot, head));
        // A saved game on disk is the assembled head followed directly by the level's state, in
        // this order.
        head.insert(head.end(), snapshot.levelState.begin(), snapshot.levelState.end());
        WriteBytes(savePath, head.data(), head.size());
        // The removed domino is filed back before the run ends, because the end of the run forgets
        // the list that still holds a reference to it.
        PutBackRemoved(level);
        level->EndSimulation(1);
        TumbleMgr_DestroyObject(level);
        // Back to zero, so a later elapsed time of 2.5 has to come from the saved game and is not
        // left over from writing it.
        physics->elapsed = 0.0f;
    }

    // One fixed name, so writing a second saved game in a test replaces the first.
    std::string SavePath() { return GetSaveGameFolderPath().GetString() + std::string("save0000.txs"); }

    // A saved game of the profile alone, with no level in it, at SavePath().
    void WriteProfileOnlySave()
    {
        TxSaveSnapshot snapshot;
        snapshot.title = "Profile only";
        // A null level makes a snapshot of the profile alone. There is no level state to append,
        // so the head is the whole file.
        ASSERT_TRUE(TxBuildSaveSnapshot(snapshot, TxGetPlayerProfile(host.GetSelfPlayer()), nullptr, 0, nullptr));
        std::vector<std::uint8_t> head;
        ASSERT_TRUE(TxAssembleSavedGameHead(snapshot, head));
        WriteBytes(SavePath(), head.data(), head.size());
    }

    fs::path folder;
    std::string install;
    // Declared before host on purpose: members are destroyed in reverse order, so the engine,
    // whose destructor shuts down its parts, goes while the video engine it points to still
    // exists.
    HeadlessVideo headless;
    LoaderHost host;
    // This and the next four pointers each stand for a reference made in SetUp and released in
    // TearDown, after the core or the host has been told to let go of the object.
    FakePhysics* physics = nullptr;
    CZelScriptingEngine* scripting = nullptr;
    CTxZelScriptingModule* bridge = nullptr;
    CZelConsole* console = nullptr;
    CTxConsole* wrapper = nullptr;
    bool withPlayScreen = false; // "MainPlay" is the core's play screen (PlayTarget)
    // The screens are handed to the host and not released by the fixture. A null loader also tells
    // StartLoader that none have been registered yet.
    CTxgLoader* loader = nullptr;
    CTxgLoadFailed* failed = nullptr;
    TestIntro* intro = nullptr;
    std::vector<TargetScreen*> targets;
    CZelGameFrameParam frame;
    std::int64_t totalMs = 0;
};

// ---- failures ----

TEST_F(LoaderScreens, EachRefusedFileFailsWithItsReasonAndLeavesNoLevelBehind)
{
    struct Case
    {
        const char* label;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", kTxLoadFailedCorrupt},
        {"garbage", kTxLoadFailedCorrupt},
        {"template set", kTxLoadFailedCorrupt},
        {"dominoes, no checkpoint", kTxLoadFailedNoCameras},
        {"checkpoint, no domino", kTxLoadFailedNoDominoes},
    };
    RegisterScreens();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = DataFile("case.set");
        // Every case reuses one path, so the file of the case before goes first. "missing" matches
        // none of the branches below and therefore runs with no file at all.
        fs::remove(path);
        const std::string label = c.label;
        if (label == "garbage")
            WriteBytes(path, "not a level at all, just words", 30);
        else if (label == "template set")
        {
            // A well-formed file of the core's own format that holds templates instead of a level,
            // so the refusal has to come from what was loaded and not from a read error. It is
            // closed before the loader opens it.
            auto* templates = new CTxMachineTemplateSet(nullptr);
            templates->SetName("Case templates");
            CTxFileStream out(CZelString(path.c_str()), TX_FILESTREAM_CREATE);
            templates->Save(&out);
            out.Close();
            templates->Release();
        }
        else if (label == "dominoes, no checkpoint")
            WriteLevel(path, 3, 0);
        else if (label == "checkpoint, no domino")
            WriteLevel(path, 0, 1);
        // Counted after WriteLevel has destroyed its own level, so any difference at the end comes
        // from the load.
        const ZELDWORD levelsBefore = TxGetDominoSetCount();
        StartLoader(path);
        RunLoader();
        ASSERT_EQ(Active(), "LoadFailed");
        EXPECT_STREQ(failed->GetReason().GetString(), c.reason);
        EXPECT_EQ(failed->GetDominoSet(), nullptr);
        // A refused level is destroyed rather than left on the core's list.
        EXPECT_EQ(TxGetDominoSetCount(), levelsBefore);
        EXPECT_EQ(TumbleMgr_AsyncOpInProgress(), 0);
    }
}

TEST_F(LoaderScreens, TheFailureScreenReturnsToTheMenuOnAnyInputUnlessTheConsoleIsUp)
{
    struct Case
    {
        const char* label;
        void (*press)(CTxgLoadFailed*);
    };
    const Case cases[] = {
        {"key", [](CTxgLoadFailed* s) { s->OnCharDown('x', ZEL_KEYSTATE_NONE); }},
        {"special key", [](CTxgLoadFailed* s) { s->OnSpecialKeyDown(TXG_SPECIALKEY_F2); }},
        {"mouse button", [](CTxgLoadFailed* s) { s->OnMouseBtnDown(ZEL_MOUSE_RIGHT, 5, 5); }},
    };
    RegisterScreens();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        StartLoader(DataFile("absent.set"));
        RunLoader();
        ASSERT_EQ(Active(), "LoadFailed");
        // The same input is tried twice, first with the console up. The order matters: once an
        // input is accepted the screen is left, and there would be nothing to press against.
        host.ShowConsole(1);
        c.press(failed);
        Idle();
        EXPECT_EQ(Active(), "LoadFailed");
        host.ShowConsole(0);
        c.press(failed);
        Idle();
        EXPECT_EQ(Active(), "MainMenu");
    }
}

// ---- a new puzzle ----

TEST_F(LoaderScreens, AGoodLevelGoesToTheIntroKnownByItsPathInTheGame)
{
    // Four dominoes and one checkpoint are enough to pass both checks that the failure test trips,
    // so the loader has no reason to refuse the level.
    WriteLevel(DataFile("good.set"), 4, 1, "Good");
    StartLoader(DataFile("good.set"));
    RunLoader();
    ASSERT_EQ(Active(), "LevelIntro");
    CTxBasicDominoSet* set = intro->GetDominoSet();
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->GetName(), "Good");
    EXPECT_STREQ(set->GetLoadedPathInGame().GetString(), "Data\\good.set");
    EXPECT_EQ(TxGetDominoSetCount(), 1u);
    // The loader's stream went once the worker had ended.
    EXPECT_EQ(loader->GetLoadStream(), nullptr);
}

// A level file cut short still plays what it holds; one cut inside its first record's header holds
// no level and fails as corrupt.
TEST_F(LoaderScreens, ACutLevelFilePlaysWhatItHoldsUnlessItHoldsNoLevel)
{
    WriteLevel(DataFile("whole.set"), 4, 1, "Cut");
    std::ifstream in(DataFile("whole.set"), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const struct
    {
        const char* what;
        std::size_t length;
        const char* screen;
    } cases[] = {
        {"cut in the root's name", 10, "LoadFailed"},
        {"cut by one byte", whole.size() - 1, "LevelIntro"},
    };
    RegisterScreens();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes(DataFile("cut.set"), whole.data(), c.length);
        StartLoader(DataFile("cut.set"));
        RunLoader();
        ASSERT_EQ(Active(), c.screen);
        if (Active() == "LevelIntro")
        {
            ASSERT_NE(intro->GetDominoSet(), nullptr);
            EXPECT_STREQ(intro->GetDominoSet()->GetName(), "Cut");
        }
        else
        {
            EXPECT_STREQ(failed->GetReason().GetString(), kTxLoadFailedCorrupt);
        }
    }
}

TEST_F(LoaderScreens, TheDemoEndLevelGoesToTheDemoEndingWithThePlayScreenForLevelsAndSavedGames)
{
    WriteLevel(DataFile("democut.set"), 2, 1, "Demo End Cutscene");
    StartLoader(DataFile("democut.set"));
    RunLoader();
    ASSERT_EQ(Active(), "DemoEnding");
    EXPECT_EQ(Target("DemoEnding")->binary, static_cast<const void*>(Target("MainPlay")));

    WriteSavedGame(SavePath(), DataFile("democut.set"));
    // Cleared so that the second comparison must be met by the saved game's hand-over and not by
    // the pointer left from the first.
    Target("DemoEnding")->binary = nullptr;
    StartLoader(SavePath());
    RunLoader();
    ASSERT_EQ(Active(), "DemoEnding");
    EXPECT_EQ(Target("DemoEnding")->binary, static_cast<const void*>(Target("MainPlay")));
}

TEST_F(LoaderScreens, ProgressOnlyGrowsAndNothingIsDrawnOnceTheRedrawsAreSpent)
{
    // The loader is started but not stepped until the end, so it stays the active screen while the
    // records below are fed to it by hand, even though its file does not exist.
    StartLoader(DataFile("absent.set"));
    auto progress = [this](float value)
    {
        CZelChunkSet record;
        record.Append(sizeof value, ZEL_CHUNK_CONSOLE_PROGRESS, nullptr, ZELVAR_FLOAT, &value);
        EXPECT_EQ(1, loader->OnConsoleRecv(&host, console, record.GetRawChunk(), ZEL_MSGFMT_CHUNKS, ZEL_MSG_INFO,
                                           ZEL_PRI_NORMAL, nullptr));
    };
    progress(0.5f);
    EXPECT_FLOAT_EQ(loader->GetProgress(), 0.5f);
    progress(0.25f);
    EXPECT_FLOAT_EQ(loader->GetProgress(), 0.5f);
    // Every comparison with NaN is false, so a NaN must neither count as progress nor replace the
    // 0.5 already reached.
    progress(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(loader->GetProgress(), 0.5f);
    progress(0.75f);
    EXPECT_FLOAT_EQ(loader->GetProgress(), 0.75f);

    // Each record asks for two frames; a spent count draws nothing at all.
    EXPECT_EQ(loader->GetRedrawFrames(), 2);
    loader->Render();
    loader->Render();
    EXPECT_EQ(loader->GetRedrawFrames(), 0);
    // Drawing is measured by the calls that reach the headless context. The number is taken after
    // the count ran out, so one more Render has to leave it unchanged.
    const unsigned long calls = headless.context->GetCallCount();
    loader->Render();
    EXPECT_EQ(headless.context->GetCallCount(), calls);
    loader->OnSize(640, 480);
    EXPECT_EQ(loader->GetRedrawFrames(), 2);
    // Lets the load begun at the top run to its end before the test is torn down.
    RunLoader();
}

TEST(LoaderCaption, DotsStepEveryHalfSecond)
{
    // The dots follow ms / 500, starting over after four steps: 1999 / 500 is 3 and gives three
    // dots, 2000 / 500 is 4 and wraps to none. The pairs 499/500 and 1999/2000 pin the edges, and
    // a negative time shows the bare caption.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Loading"},       {499, "Loading"},  {500, "Loading."}, {1000, "Loading.."},
        {1999, "Loading..."}, {2000, "Loading"}, {-20, "Loading"},
    };
    for (const auto& [ms, caption] : cases)
        EXPECT_STREQ(CTxgLoader::CaptionForTime(ms), caption) << ms;
}

// ---- saved games ----

TEST_F(LoaderScreens, AMatchingSavedGameRestoresItsStateAndGoesStraightToPlay)
{
    WriteLevel(DataFile("good.set"), 4, 1, "Good");
    WriteSavedGame(SavePath(), DataFile("good.set"));
    // Kept for comparison alone. Once the saved game is loaded the player holds another profile
    // and this one may be gone, so do not follow the pointer.
    CZelObject* oldProfile = host.GetSelfPlayer()->GetPlayerData();
    StartLoader(SavePath());
    RunLoader();
    ASSERT_EQ(Active(), "MainPlay");
    CTxBasicDominoSet* set = Target("MainPlay")->received;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->IsSimulationRunning(), 1);
    EXPECT_FLOAT_EQ(set->GetElapsedTime(), kSavedElapsed);
    T_ZELArray<CTxWorldObject*>& removed = set->GetObjectsRemovedDuringSimulation();
    ASSERT_EQ(removed.GetSize(), 1u);
    EXPECT_FLOAT_EQ(removed[0]->GetSimulationEndTime(), kRemovedAt);
    // The saved game's profile became the player's.
    EXPECT_NE(host.GetSelfPlayer()->GetPlayerData(), oldProfile);
    EXPECT_TRUE(fs::exists(SavePath()));
    EXPECT_EQ(loader->GetSavedGameStream(), nullptr);
}

TEST_F(LoaderScreens, AChangedPuzzleAsksFirstThenStartsOverWithNothingRestored)
{
    WriteLevel(DataFile("good.set"), 4, 1, "Good");
    WriteSavedGame(SavePath(), DataFile("good.set"));
    // The fifth domino changes the file's contents, so it no longer matches what the saved game
    // recorded, while its path and name stay the same.
    WriteLevel(DataFile("good.set"), 5, 1, "Good"); // edited after the save
    StartLoader(SavePath());
    RunLoader();
    // RunLoader came back because of the message box, not because of a switch, so the loader is
    // still the active screen.
    ASSERT_EQ(Active(), "Loader");
    ASSERT_EQ(loader->IsMessageShown(), 1);
    ASSERT_NE(loader->GetMessageBoxWnd(), nullptr);
    // The player's saved game is closed, never deleted.
    EXPECT_TRUE(fs::exists(SavePath()));
    EXPECT_EQ(TxGetDominoSetCount(), 0u);

    loader->PostSimpleGameCmd(TXG_CMD_MESSAGE_OK);
    // The posted command is handled in this frame. Without it RunLoader would return at once,
    // since its loop does not start while the message is shown.
    Frame(loader);
    RunLoader();
    ASSERT_EQ(Active(), "LevelIntro");
    CTxBasicDominoSet* set = intro->GetDominoSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetObjectsRemovedDuringSimulation().GetSize(), 0u);
    EXPECT_FLOAT_EQ(set->GetElapsedTime(), 0.0f);
    EXPECT_TRUE(fs::exists(SavePath()));
}

TEST_F(LoaderScreens, ASavedGameWhoseLevelIsGoneSaysSo)
{
    WriteLevel(DataFile("good.set"), 4, 1, "Good");
    WriteSavedGame(SavePath(), DataFile("good.set"));
    // Removed after the save, because WriteSavedGame has to read the level. The reason expected
    // below differs from the one for a puzzle file that is missing when opened directly, which
    // counts as corrupt.
    fs::remove(DataFile("good.set"));
    StartLoader(SavePath());
    RunLoader();
    ASSERT_EQ(Active(), "LoadFailed");
    EXPECT_STREQ(failed->GetReason().GetString(), kTxLoadFailedNoLongerExists);
}

TEST_F(LoaderScreens, ASavedGameWithoutALevelGoesToTheLevelSelect)
{
    // A fatal assertion inside a helper returns from that helper alone. The macro ends the test as
    // well, so the loader is not started on a saved game that was not written.
    ASSERT_NO_FATAL_FAILURE(WriteProfileOnlySave());
    StartLoader(SavePath());
    RunLoader();
    EXPECT_EQ(Active(), "LevelSelect");
}

TEST_F(LoaderScreens, ASavedGameNamingALevelOutsideTheGameIsRefusedUnread)
{
    // The stored path climbs out of the installation to a real level with the right checksum.
    WriteLevel((folder / "outside.set").string(), 4, 1, "Outside");
    // The installation is the "install" folder inside the test's folder, so the stored name climbs
    // one step to the file written above. The file exists, so the refusal cannot be put down to a
    // missing level.
    WriteSavedGame(SavePath(), (folder / "outside.set").string(), "..\\outside.set");
    StartLoader(SavePath());
    RunLoader();
    ASSERT_EQ(Active(), "LoadFailed");
    EXPECT_STREQ(failed->GetReason().GetString(), kTxLoadFailedCorrupt);
    EXPECT_EQ(TxGetDominoSetCount(), 0u);
}

TEST(SavedLevelPath, OnlyPathsInsideTheInstallationOrTheUsersPuzzlesResolve)
{
    const CZelString installFolder("/games/tx/");
    const CZelString userFolder("/home/p/tx/User/");
    // What counts is where a path leads, not whether it contains "..": "Data/sub/../l2d.set" goes
    // down two, up one and stays inside, while "Data\..\..\etc\passwd" goes down one and up two.
    // Accepted paths come back with forward slashes but with their ".." left in. An empty result
    // means refused.
    const std::pair<const char*, const char*> cases[] = {
        {"Data\\l1d.set", "/games/tx/Data/l1d.set"},
        {"Data/sub/../l2d.set", "/games/tx/Data/sub/../l2d.set"},
        {"..\\outside.set", ""},
        {"Data\\..\\..\\etc\\passwd", ""},
        {"/etc/passwd", ""},
        {"C:\\Windows\\x.set", ""},
        {"/home/p/tx/User/mine.set", "/home/p/tx/User/mine.set"},
        {"/home/p/tx/User/../../secret.set", ""},
        {"", ""},
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_STREQ(TxResolveSavedLevelPath(CZelString(stored), installFolder, userFolder).GetString(), expected)
            << stored;
}

TEST(LoadedPathInGame, TheInstallationPrefixGoesAndSeparatorsBecomeBackslashes)
{
    const CZelString installFolder("/games/tx/");
    // The second pair mixes separators: the backslash already there is kept. A path that does not
    // start with the installation folder comes back untouched, forward slashes included.
    const std::pair<const char*, const char*> cases[] = {
        {"/games/tx/Data/l1d.set", "Data\\l1d.set"},
        {"/games/tx/Data\\l2d.set", "Data\\l2d.set"},
        {"/home/p/tx/User/mine.set", "/home/p/tx/User/mine.set"}, // a custom puzzle keeps its path
        {"/GAMES/tx/Data/l1d.set", "/GAMES/tx/Data/l1d.set"},     // the prefix is compared exactly
    };
    for (const auto& [file, expected] : cases)
        EXPECT_STREQ(TxLoadedPathInGame(CZelString(file), installFolder).GetString(), expected) << file;
}

TEST_F(LoaderScreens, TheLevelAlreadyInHandIsRewoundRatherThanReadAgain)
{
    WriteLevel(DataFile("good.set"), 4, 1, "Good");
    WriteSavedGame(SavePath(), DataFile("good.set"));
    CDominoSet* inHand = ReadLevel(DataFile("good.set"));
    ASSERT_NE(inHand, nullptr);
    // A level read directly here is given the path by hand, in the form the loader records for
    // this file, so that it can be recognised as the saved game's level.
    inHand->SetLoadedPathInGame("Data\\good.set");
    // The level arrives with a run already under way, so the restore has to deal with a live run
    // and not just an idle level.
    ASSERT_EQ(inHand->BeginSimulation(), 0);
    const ZELDWORD levels = TxGetDominoSetCount();
    StartLoader(SavePath(), inHand);
    RunLoader();
    ASSERT_EQ(Active(), "MainPlay");
    EXPECT_EQ(Target("MainPlay")->received, inHand);
    // The same number of levels as before the load shows that no second copy was read along the
    // way.
    EXPECT_EQ(TxGetDominoSetCount(), levels);
    EXPECT_FLOAT_EQ(inHand->GetElapsedTime(), kSavedElapsed);
    EXPECT_EQ(inHand->GetObjectsRemovedDuringSimulation().GetSize(), 1u);
}

TEST_F(LoaderScreens, InTestModeTheLevelPlayKeptIsRewoundForItsOwnStateAndLetGoForAnother)
{
    // Test mode belongs to the whole process, not to the fixture, so it is switched off again at
    // the end for the tests that follow.
    TxSetTestMode(1);
    WriteLevel(DataFile("good.set"), 4, 1, "Good");
    WriteLevel(DataFile("other.set"), 3, 1, "Other");
    WriteSavedGame(SavePath(), DataFile("good.set"));
    withPlayScreen = true;
    RegisterScreens();
    auto* play = dynamic_cast<PlayTarget*>(Target("MainPlay"));
    ASSERT_NE(play, nullptr);
    // The cast moves the pointer to the CTxgMainPlay part of the object, which is what the core's
    // lookup returns. If this failed, the loader would not find the play screen to ask for its
    // kept level.
    ASSERT_EQ(static_cast<CTxgMainPlay*>(play), FindMainPlay());

    for (const char* keptFile : {"good.set", "other.set"})
    {
        SCOPED_TRACE(keptFile);
        const bool same = std::string(keptFile) == "good.set";
        CDominoSet* kept = ReadLevel(DataFile(keptFile));
        ASSERT_NE(kept, nullptr);
        kept->SetLoadedPathInGame((std::string("Data\\") + keptFile).c_str());
        ASSERT_EQ(kept->BeginSimulation(), 0);
        kept->AddRef(); // the reference play lends the loader for its reload
        play->kept = kept;
        // Counted with the lent reference included. Rewinding the kept level leaves the count as
        // it is; choosing another level lowers it by one.
        const int references = kept->GetRefCount();
        const int dropped = play->animationsDropped;
        StartLoader(SavePath());
        RunLoader();
        ASSERT_EQ(Active(), "MainPlay");
        EXPECT_EQ(play->animationsDropped, dropped + 1) << "a restore starts without the old animations";
        EXPECT_EQ(play->bubblesDropped, play->animationsDropped);
        if (same)
        {
            EXPECT_EQ(play->received, kept) << "the kept level is rewound, not read again";
            EXPECT_EQ(kept->GetRefCount(), references);
            EXPECT_FLOAT_EQ(kept->GetElapsedTime(), kSavedElapsed);
        }
        else
        {
            EXPECT_NE(play->received, kept);
            EXPECT_EQ(kept->GetRefCount(), references - 1) << "the lent reference goes back";
            kept->EndSimulation(0);
        }
        // Cleared before the levels are destroyed, so the play screen does not go on lending a
        // pointer to a level that no longer exists.
        play->kept = nullptr;
        EndRunsAndLevels();
    }
    TxSetTestMode(0);
}

// A saved game that cannot be restored still gives back the reference play lent for the reload.
TEST_F(LoaderScreens, InTestModeASavedGameThatCannotBeRestoredGivesTheLentLevelBack)
{
    struct Case
    {
        const char* what;
        std::function<void()> write; // writes SavePath()
        const char* screen;          // where the loader goes
    };
    const Case cases[] = {
        {"its level is gone",
         [&]
         {
             WriteLevel(DataFile("gone.set"), 4, 1, "Gone");
             WriteSavedGame(SavePath(), DataFile("gone.set"));
             fs::remove(DataFile("gone.set"));
         },
         "LoadFailed"},
        {"it names a level outside the game",
         [&]
         {
             WriteLevel((folder / "outside.set").string(), 4, 1, "Outside");
             WriteSavedGame(SavePath(), (folder / "outside.set").string(), "..\\outside.set");
         },
         "LoadFailed"},
        {"it holds no level", [&] { WriteProfileOnlySave(); }, "LevelSelect"},
    };
    TxSetTestMode(1);
    WriteLevel(DataFile("good.set"), 4, 1, "Good");
    withPlayScreen = true;
    RegisterScreens();
    auto* play = dynamic_cast<PlayTarget*>(Target("MainPlay"));
    ASSERT_NE(play, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The saved game is written before the kept level is read, and WriteSavedGame ends its run
        // and destroys its level, so it leaves nothing behind that could disturb the count taken
        // below.
        c.write();
        // Read anew in every round, because EndRunsAndLevels destroys the level of the round
        // before.
        CDominoSet* kept = ReadLevel(DataFile("good.set"));
        ASSERT_NE(kept, nullptr);
        kept->SetLoadedPathInGame("Data\\good.set");
        kept->AddRef(); // the reference play lends the loader for its reload
        play->kept = kept;
        const int references = kept->GetRefCount();
        StartLoader(SavePath());
        RunLoader();
        EXPECT_EQ(Active(), c.screen);
        EXPECT_EQ(kept->GetRefCount(), references - 1) << "the lent reference goes back";
        play->kept = nullptr;
        EndRunsAndLevels();
    }
    TxSetTestMode(0);
}

// The loader's restore readers, open to the test.
class RestoringLoader : public CTxgLoader
{
public:
    using CTxgLoader::RestoreToyBoxPlacement;
};

// A private template of a plank and two dominoes in one template group.
CTxMachineTemplate* MakeTemplate()
{
    // The plank is released once the template holds it. The finished template goes back to the
    // caller, who passes it straight to a toy box item.
    auto* made = new CTxMachineTemplate(nullptr, "Ramp", nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* plank = new CTxWorldObject();
    plank->SetName("Plank");
    made->AddWorldObject(plank, 0);
    plank->Release();
    float matrices[32];
    MatIdentity(matrices);
    MatIdentity(matrices + 16);
    matrices[12] = 1.0f;
    // Two matrices lie back to back, so float 28 is 16 + 12, the x position of the second domino.
    // The pair stands at x = 1 and x = 2.
    matrices[28] = 2.0f;
    T_ZELArray<CTxDomino*> dominoes;
    made->AddDominoes(2, matrices, &dominoes, 1);
    CTxWorldObjectGroup* group = made->GetTemplateGroup(made->GetNewTemplateGroupID(1));
    CTxWorldObjectIterator iterator;
    // The mask with all bits set matches every kind of object, so the plank and both dominoes join
    // the group and are later placed as one.
    for (CTxWorldObject* object = made->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = made->GetNextObject(iterator))
        object->SetTemplateGroup(group, 1);
    return made;
}

TEST_F(LoaderScreens, APlacementBackInTheToyBoxIsRecreatedHiddenWithoutUsingAnItem)
{
    struct Case
    {
        ZELDWORD returned;
        ZELDWORD quantityAfter;
        int visible;
    };
    // The item starts with 3. A placement still in the level takes one, leaving 2 and visible
    // objects. One that was returned takes none, so 3 remain and the objects are made hidden.
    for (const Case& c : {Case{0, 2, 1}, Case{1, 3, 0}})
    {
        SCOPED_TRACE(c.returned);
        auto* level = static_cast<CDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
        zelGUID guid{};
        guid.Data1 = 0x1234;
        auto* item = new CTxToyBoxItem(guid, "Ramp", MakeTemplate(), 3, "A ramp", "Take", "Inspect");
        level->AddToyBoxItem(item);
        // The level keeps the item alive from here on, which is why its quantity can still be read
        // after the restore.
        item->Release();
        // The record a save writes for a group taken out of the toy box.
        float matrix[16];
        MatIdentity(matrix);
        matrix[12] = 40.0f;
        const float start = 0.5f;
        CTxChunkSet placed("Ramp", TX_CHUNK_SAVE_PLACED);
        placed.Append(sizeof(zelGUID), TX_CHUNK_SAVE_PLACED_GUID, "", TXVAR_GUID, &guid);
        placed.Append(sizeof matrix, TX_CHUNK_SAVE_PLACED_MATRIX, "", TXVAR_FLOAT, matrix);
        placed.Append(sizeof start, TX_CHUNK_SAVE_PLACED_START, "", TXVAR_FLOAT, &start);
        placed.Append(4, TX_CHUNK_SAVE_PLACED_RETURNED, "", TXVAR_BOOL, &c.returned);
        CTxMemoryStream stream(0);
        stream.WriteChunk(&placed);
        stream.Rewind();
        // The reader expects the record's header to be consumed already, so the test reads it
        // first, as the walk through a saved game would.
        ASSERT_NE(stream.ReadChunkHeader(), 0u);
        // The end is a position in the stream, not a length: the bytes read so far, which are the
        // header, plus the size of the data that follows.
        const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
        // A loader of its own that hides the fixture's member of the same name. It is not
        // registered with the host, so just the reader is exercised and no load is started.
        RestoringLoader loader;
        loader.RestoreToyBoxPlacement(level, &stream, end);

        EXPECT_EQ(item->GetQuantity(), c.quantityAfter);
        int made = 0;
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = level->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
             object = level->GetNextObject(iterator))
        {
            // Objects without a source GUID did not come out of a toy box and are left out of the
            // count.
            if (!object->HasValidToyBoxItemSourceGUID())
                continue;
            ++made;
            EXPECT_EQ(object->GetVisible(), c.visible) << object->GetName();
            if (!object->IsDomino()) // a domino's picking is the domino model's
            {
                EXPECT_EQ(object->DoesAllowRayCollisions(), c.visible) << object->GetName();
            }
            EXPECT_FLOAT_EQ(object->GetSimulationStartTime(), start);
        }
        // One plank and two dominoes, so the whole template was recreated in both cases, hidden or
        // not.
        EXPECT_EQ(made, 3);
        TumbleMgr_DestroyObject(level);
    }
}

TEST_F(LoaderScreens, DamagedSavedGamesEndOnAScreenWithoutReadingPastTheirData)
{
    WriteLevel(DataFile("good.set"), 4, 1, "Good");
    WriteSavedGame(SavePath(), DataFile("good.set"));
    std::ifstream in(SavePath(), std::ios::binary);
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the fixed cuts, up to 40 bytes, and the change made 40 bytes before the end
    // all fall inside the file.
    ASSERT_GT(whole.size(), 64u);
    const std::string damaged = GetSaveGameFolderPath().GetString() + std::string("damaged.txs");
    std::vector<std::vector<char>> variants;
    // Cut at many places, the headers of the first records included.
    for (std::size_t cut : {std::size_t(3), std::size_t(9), std::size_t(17), std::size_t(40)})
        variants.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    // Fifteen cuts spread evenly: a file of 1600 bytes would be cut at 100, 200 and so on up to
    // 1500. Multiplying before dividing keeps the steps even when the size is no multiple of 16.
    for (int part = 1; part < 16; ++part)
        variants.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * part / 16));
    // The last record claims far more data than the file holds.
    std::vector<char> oversized = whole;
    const std::size_t tail = oversized.size() - 40;
    // The four bytes read FF FF FF 7F, which in little-endian order is 0x7FFFFFFF, the largest
    // positive signed 32-bit number.
    oversized[tail] = char(0xFF);
    oversized[tail + 1] = char(0xFF);
    oversized[tail + 2] = char(0xFF);
    oversized[tail + 3] = char(0x7F);
    variants.push_back(oversized);
    RegisterScreens();
    for (std::size_t v = 0; v < variants.size(); ++v)
    {
        SCOPED_TRACE(v);
        WriteBytes(damaged, variants[v].data(), variants[v].size());
        StartLoader(damaged);
        RunLoader();
        // Which screen is reached depends on where the damage lies, so it is left open. What is
        // required is an ending: another screen or a message for the player.
        EXPECT_TRUE(Active() != "Loader" || loader->IsMessageShown()) << Active();
        // Some variants may still restore a level and start its run. Both are cleared here, or the
        // next variant would meet a run in progress.
        EndRunsAndLevels();
    }
}

// ---- leaving while the worker runs ----

TEST_F(LoaderScreens, LeavingDuringALoadWaitsForTheWorkerAndKeepsNoLevel)
{
    // A larger level than elsewhere, to make it likely that the worker is still busy when the
    // switch comes. The timing is not fixed, so three rounds are played and the checks hold
    // whether the load had finished or not.
    WriteLevel(DataFile("big.set"), 600, 1, "Big");
    for (int round = 0; round < 3; ++round)
    {
        StartLoader(DataFile("big.set"));
        // The switch away comes while the worker may still be reading.
        loader->Retire(CZelString("MainMenu"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        Idle();
        ASSERT_EQ(Active(), "MainMenu");
        // Checked right after the switch with no waiting in the test itself, so it is the loader's
        // leaving that has to see the worker out.
        EXPECT_EQ(TumbleMgr_AsyncOpInProgress(), 0);
        EXPECT_EQ(loader->GetLoadStream(), nullptr);
        // A level delivered after the switch is nobody's: it is gone too.
        EXPECT_EQ(TxGetDominoSetCount(), 0u);
    }
}

// ---- the intro ----

class IntroScreen : public LoaderScreens
{
protected:
    // Loads a level with a fly-by into the intro and draws its first two frames.
    void StartIntro(const char* skipIntro = nullptr)
    {
        // Set before the loader starts, so the property is in place by the time the intro is
        // activated.
        if (skipIntro != nullptr)
            host.SetProperty(CZelString("skipintro"), CZelVariant(skipIntro));
        WriteLevel(DataFile("fly.set"), 3, 2, "Fly", 3);
        StartLoader(DataFile("fly.set"));
        RunLoader();
        ASSERT_EQ(Active(), "LevelIntro");
        intro->Render();
        intro->Render();
    }

    // The stand-in physics runs one level at a time: every level's run stops before the next.
    void EndRun()
    {
        // Unlike EndRunsAndLevels this leaves the levels and the active screen alone. The next
        // StartIntro then begins from whatever screen the case before ended on.
        for (ZELDWORD i = 0; i < TxGetDominoSetCount(); ++i)
            if (auto* level = dynamic_cast<CDominoSet*>(TxGetDominoSet(i)))
                level->EndSimulation(0);
    }
};

TEST_F(IntroScreen, OnlyTheTextZeroKeepsSkipIntroFromSkipping)
{
    // The empty text is among the values that skip, so the setting is neither read as a number nor
    // tested for being empty: "0" alone lets the intro play.
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"1", true}, {"yes", true}, {"", true}};
    RegisterScreens();
    for (const auto& [value, skips] : cases)
    {
        SCOPED_TRACE(value);
        StartIntro(value);
        Frame(intro, 16);
        Idle();
        EXPECT_EQ(Active(), skips ? "MainPlay" : "LevelIntro");
        EndRun();
    }
}

TEST_F(IntroScreen, MappedKeysPlayOnWhileOtherInputSkips)
{
    struct Case
    {
        const char* label;
        void (*press)(TestIntro*);
        bool skips;
    };
    const Case cases[] = {
        {"mapped key", [](TestIntro* s) { s->OnCharDown('w', ZEL_KEYSTATE_NONE); }, false},
        {"unmapped key", [](TestIntro* s) { s->OnCharDown('q', ZEL_KEYSTATE_NONE); }, true},
        {"special key", [](TestIntro* s) { s->OnSpecialKeyDown(TXG_SPECIALKEY_F2); }, true},
        {"mouse button", [](TestIntro* s) { s->OnMouseBtnDown(ZEL_MOUSE_LEFT, 3, 3); }, true},
    };
    RegisterScreens();
    // Gives 'w' an entry in the intro's input map, while 'q' is left without one. That entry is
    // the whole difference between the first two cases.
    intro->SetInputChar('w', 12);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        StartIntro("0");
        // A frame without input comes first, proving that the intro does not end by itself, so a
        // switch after the press can be put down to the press.
        Frame(intro, 0);
        Idle();
        ASSERT_EQ(Active(), "LevelIntro");
        c.press(intro);
        Frame(intro, 0);
        Idle();
        EXPECT_EQ(Active(), c.skips ? "MainPlay" : "LevelIntro");
        EndRun();
    }
}

TEST_F(IntroScreen, TheScriptEndsTheIntroAndTheEndHandlerRunsOnce)
{
    RegisterScreens();
    // Written out instead of calling StartIntro, because the handlers must be defined after the
    // level is loaded but before the intro's frames are drawn.
    WriteLevel(DataFile("fly.set"), 3, 2, "Fly", 3);
    host.SetProperty(CZelString("skipintro"), CZelVariant("0"));
    StartLoader(DataFile("fly.set"));
    RunLoader();
    ASSERT_EQ(Active(), "LevelIntro");
    CTxBasicDominoSet* set = intro->GetDominoSet();
    ASSERT_NE(set, nullptr);
    // The handlers live in the level's script state, which the run builds.
    const std::string prefix = TxGetScriptProcPrefix(set).GetString();
    // The handlers are global functions whose names begin with the level's own prefix. Each counts
    // its calls: the first finds nil, takes 0 and stores 1, so a second call would show as 2.
    const std::string script = "function " + prefix + "OnIntroBegin(level) introBegins = (introBegins or 0) + 1 end\n" +
                               "function " + prefix + "OnIntroEnd(level) introEnds = (introEnds or 0) + 1 end\n";
    ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, script.c_str()));
    // Activated again with the same level, now with its handlers (the run goes on).
    CZelVariant record;
    CTxgBase::BuildHandOver(set, nullptr, CZelVariant(0), record);
    // The intro is retired and activated again although it is already the active screen. Its first
    // activation came before the script was parsed and so could not have found these handlers.
    SwitchTo("LevelIntro", record);
    EXPECT_EQ(intro->HasBeginHandler(), 1);
    EXPECT_EQ(intro->HasEndHandler(), 1);
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    auto global = [L](const char* name)
    {
        // A global that was never set reads as 0, which makes a handler that did not run show up
        // as a wrong count. The pop leaves the Lua stack as it was.
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    };
    EXPECT_EQ(global("introBegins"), 1.0);
    // The level's EndIntro marks the active intro; the intro then ends at its next end test.
    EXPECT_EQ(intro->IsIntroEnded(), 0);
    // Calls the level's script function directly. It just sets the mark; the switch to play
    // follows after the two frames and the Action step below.
    set->LuaLevelEndIntro(L);
    EXPECT_EQ(intro->IsIntroEnded(), 1);
    intro->Render();
    intro->Render();
    Frame(intro, 16);
    Idle();
    ASSERT_EQ(Active(), "MainPlay");
    EXPECT_EQ(global("introEnds"), 1.0);
    // Play begins where the intro's camera ended.
    EXPECT_EQ(0, std::memcmp(intro->GetCamera()->GetLookMatrix(), Target("MainPlay")->GetCamera()->GetLookMatrix(),
                             sizeof(float) * 16));
}

} // namespace
