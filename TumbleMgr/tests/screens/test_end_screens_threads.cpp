// The screens after the chain: the win screen (the profile update, its captions' steps, the
// auto-save and the way out), the lose screen's menu, the restart's roll-back and the save screen
// (prompts, overwrite, delete, the result messages and the profile-only save from the menus).
// Driven through a windowless game engine and the headless video driver; saves go to a
// temporary documents folder and their results are waited for with a generous bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSaveEngine.h"
#include "TxSoundClipMgr.h"
#include "TxStockAssets.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "TxgLose.h"
#include "TxgMainPlayScreen.h"
#include "TxgRestart.h"
#include "TxgSaveGame.h"
#include "TxgWin.h"
#include "TxoControls.h"
#include "TxoLists.h"
#include "screens/screen_fixture.h"
#include "world/world_fixture.h"
#include "zelConfig.h"
#include "zelMenuModule.h"
#include "zelPlayer.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"

namespace
{

namespace fs = std::filesystem;

// The play screen with its visit's times set by the test.
class TestPlay : public CTxgMainPlayScreen
{
public:
    // The win screen takes the play time as deactivated minus activated, so 1000 and 31000 give a
    // best time of 30000 ms. The test that uses this does not enter main play, so nothing
    // overwrites the two values before they are read.
    void SetVisit(std::int64_t activated, std::int64_t deactivated)
    {
        m_nActivateTime = activated;
        m_nDeactivateTime = deactivated;
    }
};

class EndHost : public WidgetHost
{
public:
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    // The engine switches only when a switch was asked for.
    void Settle()
    {
        if (RetiringActiveModule() != 0)
            PercolateGameModules();
    }
    ZELLONG selfID = 0;
};

// A menu with no script behind it: the script and render calls do nothing, so a menu of a given
// name can be opened and closed without menu files or drawing.
class NamedMenu : public CZelMenuModule
{
public:
    NamedMenu(CZelGameEngine* engine, const char* name) : CZelMenuModule(engine, CZelString(name)) {}
    void SetScript(const CZelString&, int) override {}
    CZelString GetScript() override { return CZelString(""); }
    void Render() override {}
};

// The level select: counts the pictures of its room it was asked to draw.
class PictureScreen : public ProbeScreen, public ITxoSaveView
{
public:
    PictureScreen() : ProbeScreen("LevelSelect") {}
    // The save-view interface is answered with the screen's own size and video context, so a
    // picture asked for through it has the same measurements as the screen.
    int GetRenderWidth() override { return CTxgBase::GetRenderWidth(); }
    int GetRenderHeight() override { return CTxgBase::GetRenderHeight(); }
    CZelVContext* GetVideoContext() override { return gfxGetContext(); }
    void RenderSaveView(CTxBasicDominoSet*) override { ++pictures; }
    int pictures = 0;
};

// Widens byte by byte and adds a closing zero, since the console handler is given just a pointer.
// Going through unsigned char keeps a byte above 127 from turning into a huge value by sign
// extension.
std::vector<zelwchar> Wide(const char* text)
{
    std::vector<zelwchar> out;
    for (const char* p = text; *p != 0; ++p)
        out.push_back(zelwchar(static_cast<unsigned char>(*p)));
    out.push_back(0);
    return out;
}

// The text of a message box or prompt: its first static child.
std::string WindowText(const CTxoWnd* window)
{
    // A missing window counts as empty text, so a polling condition may ask before the message box
    // exists. A static child with a null string also gives empty text, because a std::string
    // cannot be built from null.
    if (window == nullptr)
        return "";
    T_ZELArray<CZelGameWnd*> children;
    window->GetChildren(children);
    for (ZELDWORD i = 0; i < children.GetSize(); ++i)
        if (const auto* text = dynamic_cast<const CTxoStaticWnd*>(children[i]))
            return text->GetText().GetString() != nullptr ? text->GetText().GetString() : "";
    return "";
}

// Registers the real play, win, lose, restart and save screens in one engine, with probe screens
// for the other destinations. A test enters a screen with a level and a value, sends clicks, words
// or commands, lets the engine settle and then checks the active screen, the profile and the files
// in the save folder.
class EndScreensTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        docs = folder / "docs";
        fs::create_directories(docs);
        // The variable has to be set before the save folder is asked for in the next line, or the
        // path would lie outside the test's own folder.
        setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
        saves = GetSaveGameFolderPath().GetString();
        bridge = StartOwnEngine(engine);
        TumbleMgr_GetMenuNewMaterial();
        SetSoundClipManager(&sounds);
        physics = new FakePhysics();
        TumbleMgr_SetPhysicsModule(physics);

        CZelGameInitParam init(&engine, nullptr);
        play = new TestPlay();
        engine.AddGameModule(play->AsModule(), &init, 0);
        win = new CTxgWin();
        lose = new CTxgLose();
        restart = new CTxgRestart();
        save = new CTxgSaveGame();
        // The element type is spelled out because the four pointers have different types, and a
        // plain braced list in a range-for could not deduce a common one.
        for (CZelGameModule* screen : std::initializer_list<CZelGameModule*>{win, lose, restart, save})
            engine.AddGameModule(screen, &init, 0);
        levelSelect = new PictureScreen();
        engine.AddGameModule(levelSelect, &init, 0);
        for (const char* name : {"Loader", "MainMenu", "BugReport", "LoadGame", "Opener"})
        {
            auto* other = new ProbeScreen(name);
            engine.AddGameModule(other, &init, 0);
            probes[name] = other;
        }
        probes["LevelSelect"] = levelSelect;
        engine.AddMenuModule(new NamedMenu(&engine, "LoseGameMenu"), &init, 0);
        engine.InitMenuModules();
    }

    void TearDown() override
    {
        // The modules go first, while the levels they may still point at are alive. The fixture's
        // own references to the levels are dropped after that.
        engine.ShutdownInternalDependencies();
        for (CDominoSet* set : levels)
            set->Release();
        StopOwnEngine(engine, bridge, physics);
        // One test turns auto-saves off in the user's configuration. Writing 1 again here keeps
        // that choice from reaching the tests after it, even when the test stopped at a failed
        // assertion.
        zelWriteUserConfigDWord("Game", "AllowAutoSaves", 1);
        TxSetGameEngine(nullptr);
        ScreenTest::TearDown();
    }

    CTxoPlayerProfile* Profile() { return TxGetPlayerProfile(engine.GetSelfPlayer()); }

    // A level of the data folder with count dominoes, of which fallen are at rest.
    CDominoSet* MakeLevel(const char* file, int count, int fallen)
    {
        auto* set = new CDominoSet();
        set->SetName("Table Top");
        // The path lies under the data folder, and this is what makes the profile file the level
        // under a key such as data\l3d.set.
        set->SetFilePath(GetDataPath() + file);
        levels.push_back(set);
        float m[16];
        MatIdentity(m);
        for (int i = 0; i < count; ++i)
        {
            m[12] = float(i) * 3.0f;
            set->AddDominoes(1, m, nullptr, 0);
        }
        // The count is set directly, so a test gets 40 of 50 dominoes down without simulating a
        // chain.
        set->SetDominoAtRestCount(ZELDWORD(fallen));
        return set;
    }

    static void AddTarget(CDominoSet* set, ZELDWORD seconds, ZELDWORD tokens)
    {
        // A target is split over two lists, with its seconds and its tokens at the same index, so
        // the two must be added together to stay paired.
        set->GetTimesToBeat().Add(seconds);
        set->GetTokensAwarded().Add(tokens);
    }

    // A level in the user's folder with its file, as a saved level must have one.
    CDominoSet* MakeSavableLevel()
    {
        CDominoSet* set = MakeLevel("l5d.set", 1, 0);
        const std::string file = std::string(GetUserFolderPath().GetString()) + "stairs.set";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before the level is pointed at it.
        std::ofstream(file) << "level";
        set->SetFilePath(CZelString(file.c_str()));
        return set;
    }

    // Switches to the screen with the level (one reference travels) and the value.
    void Enter(const char* name, CTxBasicDominoSet* set, const CZelVariant& value)
    {
        // The added reference goes with the hand-over and becomes the receiving screen's concern,
        // while the one in levels stays with the fixture. A null set is allowed and enters a
        // screen without a level, as the menu tests do.
        if (set != nullptr)
            set->AddRef();
        CZelVariant data;
        CTxgBase::BuildHandOver(set, nullptr, value, data);
        if (engine.GetActiveModule() != nullptr)
            engine.RetireActiveModule(CZelString(name), data, ZEL_RETIRE_DEACTIVATE);
        else
            engine.SetInitialModule(CZelString(name), data);
        engine.PercolateGameModules();
        ASSERT_STREQ(name, ActiveName());
    }

    CZelVariant PlayAddress() { return CZelVariant(static_cast<void*>(play), 0, 0); }

    void Step(CZelGameModule* screen, std::int64_t ms)
    {
        // Game time is summed over all screens of a test, so it does not jump back when another
        // screen takes over.
        total += ms;
        CZelGameFrameParam frame;
        frame.SetFrameTime(ms);
        frame.SetTotalTime(total);
        screen->Action(&frame);
        engine.Settle();
    }

    // Frames of the active screen until the condition holds; false after ten seconds.
    template <class Pred> bool RunUntil(Pred done)
    {
        // The wait is bounded by real time and not by game time, because a save is finished by
        // work outside the frames. The condition is tested before the first frame, so one that
        // already holds costs nothing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // The active screen is looked up again on each pass, since the frame before may have
            // switched to another. The 16 ms frame gives it the chance to notice a finished save.
            if (CZelGameModule* active = engine.GetActiveModule())
                Step(active, 16);
            std::this_thread::yield();
        }
        return true;
    }

    void Click(CZelGameModule* screen) { screen->OnMouseBtnDown(ZEL_MOUSE_LEFT, 0, 0); }

    void Command(CZelGameModule* screen, const char* word)
    {
        // The wide text sits in a local vector so that its buffer outlives the handler call, which
        // gets the bare pointer.
        const std::vector<zelwchar> text = Wide(word);
        screen->OnConsoleRecv(nullptr, nullptr, text.data(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr);
        engine.Settle();
    }

    void SaveResult(CZelGameModule* screen, float ok)
    {
        // Delivers the result command that ends a save, with 1 for success and 0 for failure in a
        // number field, so a test can bring about a failure without a disk error. FormatData must
        // run before the data and its size are read.
        CZelReallocMemMgr memory;
        CTxoGameCmdPayload payload(&memory);
        payload.AddNumberField(ok);
        payload.FormatData();
        screen->OnGameCmd(0, TX_GAMECMD_SAVE_FINISHED, const_cast<void*>(payload.GetFormattedData()),
                          payload.GetFormattedDataSize());
        engine.Settle();
    }

    // A saved game of the profile with that title written to the file.
    void WriteSave(const std::string& path, const char* title, CTxoPlayerProfile* profile)
    {
        // No level goes into the snapshot, so the file is a save of the profile alone. The title
        // and the owning profile are what the tests read back from it.
        TxSaveSnapshot snapshot;
        snapshot.target = path.c_str();
        snapshot.title = title;
        ASSERT_TRUE(TxBuildSaveSnapshot(snapshot, profile, nullptr, 0, nullptr));
        std::vector<std::uint8_t> head;
        ASSERT_TRUE(TxAssembleSavedGameHead(snapshot, head));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    }

    // The title of the saved-game record in the file.
    static std::string SaveTitle(const std::string& path)
    {
        CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
        // A file that cannot be opened counts as length 0, so the walk over the chunks ends before
        // it begins and the title comes back empty.
        const ZELDWORD total = stream.IsValid() ? stream.GetTotalStreamSize() : 0;
        while (stream.IsValid() && stream.GetTotalBytesProcessed() < total && stream.ReadChunkHeader() != 0)
        {
            if (stream.GetInputChunkTag() == TX_CHUNK_SAVED_GAME)
                return stream.GetInputChunkName() != nullptr ? stream.GetInputChunkName() : "";
            // Skipping the data of a chunk of another kind leaves the stream at the next header. A
            // chunk without data needs no skip.
            if (stream.GetInputChunkDataSize() != 0)
                stream.FastForward(stream.GetInputChunkDataSize());
        }
        return "";
    }

    std::vector<std::string> SaveFiles()
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(saves))
            names.push_back(item.path().filename().string());
        // A directory iterator promises no order, so the names are sorted to make them comparable
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    const char* ActiveName() { return engine.GetActiveModule() != nullptr ? engine.GetActiveModule()->GetName() : ""; }

    fs::path docs;
    // Ends in a path separator, since the tests append file names to it directly.
    std::string saves;
    EndHost engine;
    CTxZelVideoModule* bridge = nullptr;
    NotingSounds sounds;
    FakePhysics* physics = nullptr;
    TestPlay* play = nullptr;
    CTxgWin* win = nullptr;
    CTxgLose* lose = nullptr;
    CTxgRestart* restart = nullptr;
    CTxgSaveGame* save = nullptr;
    PictureScreen* levelSelect = nullptr;
    // Look up only names that SetUp entered: indexing a map with an unknown name adds a null
    // entry, which the caller would then dereference.
    std::map<std::string, ProbeScreen*> probes;
    std::vector<CDominoSet*> levels;
    std::int64_t total = 0;
};

} // namespace

// ---- the win: the profile ----

TEST_F(EndScreensTest, WinsRecordFallenCompletionBestTimeAndTokensOnlyOncePerPair)
{
    struct Win
    {
        int fallen;
        std::uint32_t playTime; // ms
        int changed;
        ZELDWORD complete;
        ZELDWORD bestTime;
        ZELDWORD tokens;
    };
    struct Case
    {
        const char* name;
        std::vector<std::pair<ZELDWORD, ZELDWORD>> targets; // seconds, tokens
        std::vector<Win> wins;
    };
    // In the first case 40 of 50 still records a best time of 90000, and the full win at 95000
    // counts as a change for its completion while the better time stays. Targets compare whole
    // seconds: 120000 and 120999 both give 120 and pay nothing, 119999 gives 119 and pays. In the
    // last case 45 s beats both 60 s entries for 1 + 1 tokens, 10 s then beats the 30 s one for 4,
    // and 5 s finds nothing left to pay.
    const Case cases[] = {
        {"40 of 50, then all 50 at a slower time, then a faster one",
         {},
         {{40, 90000, 1, 0, 90000, 0},
          {50, 95000, 1, 1, 90000, 0},
          {50, 80000, 1, 1, 80000, 0},
          {50, 85000, 0, 1, 80000, 0}}},
        {"a target of 0 pays on any win, once",
         {{0, 2}},
         {{50, 500000, 1, 1, 500000, 2}, {50, 400000, 1, 1, 400000, 0}}},
        {"120 s pays only below 120 whole seconds",
         {{120, 1}},
         {{50, 120000, 1, 1, 120000, 0},
          {50, 120999, 0, 1, 120000, 0},
          {50, 119999, 1, 1, 119999, 1},
          {50, 1000, 1, 1, 1000, 0}}},
        {"a pair listed twice pays twice on the first qualifying win and never again",
         {{60, 1}, {60, 1}, {30, 4}},
         {{50, 45000, 1, 1, 45000, 2}, {50, 10000, 1, 1, 10000, 4}, {50, 5000, 1, 1, 5000, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The reset gives each case a profile with no record of the level, so tokens already paid
        // in an earlier case cannot hide a payment here. The profile is fetched after it, not
        // before.
        ResetPlayerProfile(engine.GetSelfPlayer());
        CTxoPlayerProfile* profile = Profile();
        // A profile may begin with tokens of its own, so the balance is checked against this
        // starting value plus what the wins have paid.
        const ZELDWORD startTokens = profile->GetHintTokens();
        CDominoSet* level = MakeLevel("l3d.set", 50, 0);
        for (const auto& [seconds, tokens] : c.targets)
            AddTarget(level, seconds, tokens);
        ZELDWORD paid = 0;
        for (std::size_t i = 0; i < c.wins.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Win& w = c.wins[i];
            level->SetDominoAtRestCount(ZELDWORD(w.fallen));
            const TxWinResult result = CTxgWin::RecordResults(profile, level, w.playTime, nullptr);
            paid += result.tokens;
            // The lookup is written in capitals while the stored key is lower case, as checked
            // below, so it also shows that letter case does not matter in a level key.
            CTxoLevelRecord* record = profile->GetLevelRecord(CZelString("DATA\\L3D.SET"));
            EXPECT_EQ(w.changed, result.changed);
            EXPECT_EQ(w.complete, record->m_nComplete);
            EXPECT_EQ(w.bestTime, record->m_nBestTime);
            EXPECT_EQ(w.tokens, result.tokens);
            EXPECT_EQ(50u, record->m_nDominoCount);
            EXPECT_EQ(startTokens + paid, profile->GetHintTokens());
            EXPECT_EQ(0, result.playTheEnding);
        }
        EXPECT_STREQ("data\\l3d.set", profile->GetLevelRecordAt(0)->m_strKey.GetString())
            << "keyed inside the data folder";
    }
}

TEST_F(EndScreensTest, TheRescuedParrotIsMarkedAndTheFirstCompletionOfAllLevelsPlaysTheEnding)
{
    CTxoPlayerProfile* profile = Profile();
    // Seven levels are marked complete beforehand, so the win on l8d.set finishes the last one and
    // is the win that may start the ending.
    for (int n = 1; n <= 7; ++n)
        profile->GetLevelRecord(CZelString(FormatString("data\\l%dd.set", n).GetString()))->m_nComplete = 1;
    CDominoSet* last = MakeLevel("l8d.set", 3, 3);
    float m[16];
    MatIdentity(m);
    CTxParrot* parrot = last->AddParrot("Biscuit", m);
    ASSERT_NE(nullptr, parrot);
    EXPECT_EQ(0, profile->IsParrotRescued(3));

    // The parrot is passed in as the rescued one. The flag at index 3 was 0 just before, so its
    // change to 1 comes from this call.
    TxWinResult first = CTxgWin::RecordResults(profile, last, 5000, parrot);
    EXPECT_EQ(1, first.playTheEnding);
    EXPECT_EQ(1, profile->IsParrotRescued(3));
    EXPECT_EQ(1u, profile->GetAllLevelsCompleteShown());

    // A better time later improves the record but the ending was shown.
    TxWinResult again = CTxgWin::RecordResults(profile, last, 4000, nullptr);
    EXPECT_EQ(1, again.changed);
    EXPECT_EQ(0, again.playTheEnding);
}

TEST_F(EndScreensTest, CaptionTextsKeepTheirForms)
{
    // Hundredths are cut off and not rounded, so 59.999 reads 59.99 and does not spill into the
    // next minute. Hours appear from 3600 s on: 7384.25 is 2 * 3600 + 3 * 60 + 4.25 and reads
    // 2:03:04.25.
    const std::pair<float, const char*> times[] = {
        {0.0f, "Total Time: 00:00.00"},    {59.999f, "Total Time: 00:59.99"},   {61.5f, "Total Time: 01:01.50"},
        {3599.5f, "Total Time: 59:59.50"}, {3600.0f, "Total Time: 1:00:00.00"}, {7384.25f, "Total Time: 2:03:04.25"},
    };
    for (const auto& [seconds, text] : times)
        EXPECT_STREQ(text, CTxgWin::FormatTotalTime(seconds).GetString()) << seconds;
    EXPECT_STREQ("You earned a hint token!", CTxgWin::FormatTokens(1).GetString());
    EXPECT_STREQ("You've earned 3 hint tokens!", CTxgWin::FormatTokens(3).GetString());
}

// ---- the win: the steps and the way out ----

TEST_F(EndScreensTest, WithoutTokensOrRescueTheClickAfterTheBoardAutoSavesThenLeavesToTheLevelSelect)
{
    CDominoSet* level = MakeLevel("l2d.set", 4, 4);
    play->SetVisit(1000, 31000);
    Enter("WinGame", level, PlayAddress());
    EXPECT_EQ(CTxgWin::kRunOn, win->GetStage());
    EXPECT_EQ(play, win->GetMainPlay());
    // The time comes from the visit set above, 31000 - 1000 ms, and is already in the profile on
    // entry, before the first click.
    EXPECT_EQ(30000u, Profile()->GetLevelRecord(CZelString("data\\l2d.set"))->m_nBestTime);
    EXPECT_EQ(1, int(std::count(sounds.played.begin(), sounds.played.end(), std::string("CHEER_1"))));

    Click(win);
    EXPECT_EQ(CTxgWin::kBoard, win->GetStage());
    // With no tokens earned and no parrot rescued there is nothing to show in the two caption
    // stages, so this one click goes from the board straight to saving.
    Click(win);
    EXPECT_EQ(CTxgWin::kSaving, win->GetStage()) << "the empty captions are passed over";
    EXPECT_EQ(1, win->IsAutoSaving());
    EXPECT_EQ(1, win->GetSavingWnd()->GetVisible());
    // Clicks during the save have no effect. Otherwise an impatient player could leave before the
    // result is known.
    Click(win);
    EXPECT_EQ(CTxgWin::kSaving, win->GetStage());

    // The auto-save is a real one here, so frames are run until its result arrives and the win
    // screen leaves by itself.
    ASSERT_TRUE(RunUntil([&] { return std::string(ActiveName()) == "LevelSelect"; }));
    EXPECT_EQ(nullptr, levelSelect->GetDominoSet()) << "the level is not handed on";
    const std::vector<std::string> files = SaveFiles();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("Puzzle Select", SaveTitle(saves + files[0]));
    EXPECT_EQ(1u, Profile()->GetLevelRecord(CZelString("data\\l2d.set"))->m_nComplete);
}

TEST_F(EndScreensTest, TokensAndARescueEachHoldTheirCaptionAndTheRescueMovesTheCamera)
{
    CDominoSet* level = MakeLevel("l4d.set", 2, 2);
    // A target of 0 seconds pays on any win, so the visit's play time does not matter for the
    // token.
    AddTarget(level, 0, 1);
    float m[16];
    MatIdentity(m);
    // The win screen is given no parrot and has to find the rescued one in the level by this mark.
    level->AddParrot("Rufio", m)->SetRescued();
    auto* rescueCam = new CTxCheckpoint('R');
    // The property is what singles this checkpoint out as the view for the rescue caption.
    rescueCam->SetProperty("RescueCam", CTxVariant(1L));
    ASSERT_EQ(0u, level->FileWorldObject(rescueCam, TX_HINT_CHECKPOINT));
    rescueCam->Release();
    zelWriteUserConfigDWord("Game", "AllowAutoSaves", 0);

    Enter("WinGame", level, PlayAddress());
    EXPECT_EQ(1u, win->GetTokensEarned());
    ASSERT_NE(nullptr, win->GetRescuedParrot());
    // Both captions have something to show, so each of the three clicks moves on by one stage, in
    // contrast to the test without tokens or a rescue.
    const std::pair<int, const char*> steps[] = {
        {CTxgWin::kBoard, "WinGame"}, {CTxgWin::kTokens, "WinGame"}, {CTxgWin::kRescue, "WinGame"}};
    for (const auto& [stage, active] : steps)
    {
        Click(win);
        engine.Settle();
        EXPECT_EQ(stage, win->GetStage());
        EXPECT_STREQ(active, ActiveName());
        win->gfxBeginRender();
        win->Render();
        win->gfxEndRender();
    }
    // The target is compared and not the current checkpoint, because no frame has run since the
    // click that could have carried the camera there.
    EXPECT_EQ(rescueCam, play->GetCheckpointMgr()->GetTargetCheckpoint());
    // Auto-saves off: the click after the last caption leaves at once, without a save.
    Click(win);
    engine.Settle();
    EXPECT_STREQ("LevelSelect", ActiveName());
    EXPECT_TRUE(SaveFiles().empty());
}

TEST_F(EndScreensTest, AFailedAutoSaveShowsTheMessageAndTheNextClickLeaves)
{
    CDominoSet* level = MakeLevel("l2d.set", 1, 1);
    Enter("WinGame", level, PlayAddress());
    // The first click ends the run-on and the second leaves the board, which starts the save
    // because this win has no captions to show.
    Click(win);
    Click(win);
    ASSERT_EQ(CTxgWin::kSaving, win->GetStage());
    // The failure is reported by hand. The screen must then stay open with its message, so the
    // player learns of it before leaving.
    SaveResult(win, 0.0f);
    EXPECT_EQ(1, win->HasSaveFailed());
    EXPECT_EQ("The Save Operation failed", WindowText(win->GetMessageBoxWnd()));
    EXPECT_EQ(0, win->GetSavingWnd()->GetVisible());
    EXPECT_STREQ("WinGame", ActiveName());
    Click(win);
    engine.Settle();
    EXPECT_STREQ("LevelSelect", ActiveName());
}

TEST_F(EndScreensTest, TheFirstCompletionGoesToTheEndCutInTheDataFolderThroughTheLoader)
{
    CTxoPlayerProfile* profile = Profile();
    for (int n = 1; n <= 7; ++n)
        profile->GetLevelRecord(CZelString(FormatString("data\\l%dd.set", n).GetString()))->m_nComplete = 1;
    CDominoSet* level = MakeLevel("l8d.set", 1, 1);
    Enter("WinGame", level, PlayAddress());
    ASSERT_EQ(1, win->GetPlayTheEnding());
    Click(win);
    Click(win);
    // A reported success lets the screen leave at once, so this test does not have to wait for the
    // save's own result.
    SaveResult(win, 1.0f);
    EXPECT_STREQ("Loader", ActiveName());
    ProbeScreen* loader = probes["Loader"];
    // The loader is given a file path as text and not a level, since the end cut still has to be
    // loaded.
    ASSERT_EQ(ZELVAR_STRING, loader->activateText.GetType());
    const std::string handed = static_cast<const char*>(loader->activateText.GetPointer());
    EXPECT_EQ(std::string(GetDataPath().GetString()) + "endcut.set", handed);
    EXPECT_EQ(std::string::npos, handed.find('\\')) << "the data folder's own path, not the stored spelling";
}

TEST_F(EndScreensTest, TheAutoSaveOverwritesOnlyThisProfilesOwnPuzzleSelectSave)
{
    CTxoPlayerProfile* profile = Profile();
    CTxoPlayerProfile other;
    const std::string own = saves + "save0003.txs";
    const std::string foreign = saves + "save0004.txs";
    const std::string titled = saves + "save0005.txs";
    WriteSave(own, "Puzzle Select", profile);
    WriteSave(foreign, "Puzzle Select", &other);
    WriteSave(titled, "Before the big drop", profile);
    struct Case
    {
        std::string lastWritten;
        std::string newest;
        std::string target;
    };
    // The auto-save reuses a file only when the newest save is the one this profile wrote last,
    // belongs to this playthrough and carries the title "Puzzle Select". If one of these fails the
    // target is empty and no existing file is overwritten: a newest save of save0004.txs, for
    // example, belongs to the other profile.
    const Case cases[] = {
        {own, own, own},      {own, foreign, ""}, // another playthrough's auto-save
        {titled, titled, ""},                     // the player's own named save
        {own, "", ""},                            // no save at all
        {"", own, ""},                            // a profile that never saved
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.newest);
        profile->SetSavePath(CZelString(c.lastWritten.c_str()));
        EXPECT_STREQ(c.target.c_str(),
                     CTxgWin::ChooseAutoSaveTarget(profile, CZelString(c.newest.c_str())).GetString());
    }
}

// ---- the lose and restart screens ----

TEST_F(EndScreensTest, TheLoseMenuCannotBeClosedAndLeavingToTheMenusDestroysTheLevel)
{
    for (const char* word : {"retire", "levelselect"})
    {
        SCOPED_TRACE(word);
        CDominoSet* level = MakeLevel("l1d.set", 1, 0);
        // A return of 0 means the simulation started. It has to be running here, or the later
        // check that leaving stops it would prove nothing.
        ASSERT_EQ(0, level->BeginSimulation());
        Enter("LoseGame", level, PlayAddress());
        EXPECT_EQ(1, int(std::count(sounds.played.begin(), sounds.played.end(), std::string("lose"))));
        ASSERT_NE(nullptr, engine.GetActiveMenu());
        lose->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
        EXPECT_NE(nullptr, engine.GetActiveMenu()) << "Escape is swallowed";
        // Closes the menu through the engine, past the lose screen's handling of Escape. The next
        // frame has to notice the gap and open the menu again.
        engine.ExitMenuModule();
        ASSERT_EQ(nullptr, engine.GetActiveMenu());
        Step(lose, 16);
        EXPECT_NE(nullptr, engine.GetActiveMenu()) << "a closed menu comes back";

        // The count is taken while the lose screen still holds the reference that Enter added.
        // Leaving must drop exactly that one, and the fixture's own keeps the level alive for the
        // checks that follow.
        const int references = level->GetRefCount();
        Command(lose, word);
        EXPECT_STREQ(std::string(word) == "retire" ? "MainMenu" : "LevelSelect", ActiveName());
        EXPECT_EQ(references - 1, level->GetRefCount());
        EXPECT_FALSE(level->IsSimulationRunning());
        EXPECT_EQ(nullptr, static_cast<CTxgBase*>(engine.GetActiveModule())->GetDominoSet());
        // The next round again expects the sound exactly once, so the notes of this round are
        // cleared.
        sounds.played.clear();
        engine.RetireActiveModule(CZelString("Opener"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        engine.Settle();
    }
}

TEST_F(EndScreensTest, TryAgainReloadsTheLastSaveOnlyWhenItHeldAPuzzleAndStillExists)
{
    const std::string file = saves + "save0001.txs";
    struct Case
    {
        const char* name;
        std::string lastSave;
        int heldPuzzle;
        bool exists;
        const char* next;
    };
    // The loader is chosen only when three things hold together: a last save is known, it held a
    // puzzle, and its file still exists. Each later row breaks one of them and falls back to the
    // restart.
    const Case cases[] = {
        {"a saved puzzle", file, 1, true, "Loader"},
        {"a profile-only save", file, 0, true, "Restart"},
        {"the file is gone", file, 1, false, "Restart"},
        {"no save at all", "", 1, false, "Restart"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.exists)
            WriteSave(file, "Mine", Profile());
        // Save is called for what the profile remembers from it, the path and whether a puzzle was
        // in it. The bytes written to this small memory stream are not used.
        CTxMemoryStream stream(64);
        Profile()->Save(CZelString(c.lastSave.c_str()), c.heldPuzzle, &stream);
        CDominoSet* level = MakeLevel("l1d.set", 1, 0);
        Enter("LoseGame", level, PlayAddress());
        Command(lose, "tryagain");
        EXPECT_STREQ(c.next, ActiveName());
        if (std::string(c.next) == "Loader")
            EXPECT_STREQ(file.c_str(), static_cast<const char*>(probes["Loader"]->activateText.GetPointer()));
        else
            EXPECT_EQ(play, restart->GetMainPlay());
        // The level travels on with the player (the loader takes what it carries).
        auto* next = static_cast<CTxgBase*>(engine.GetActiveModule());
        EXPECT_EQ(static_cast<CTxBasicDominoSet*>(level), next->GetDominoSet());
        // The travelling reference is now with a screen that will not use it in this test, so it
        // is released here and the pointer cleared before the next row brings a new level.
        next->GetDominoSet()->Release();
        next->SetDominoSet(nullptr);
        engine.RetireActiveModule(CZelString("Opener"), CZelVariant(0), ZEL_RETIRE_CLEAR_ALL);
        engine.Settle();
    }
}

TEST_F(EndScreensTest, TheRestartEndsOnTheFrameThatReaches400MsWithTheLevelRolledBack)
{
    struct Case
    {
        std::vector<std::int64_t> frames;
        std::size_t endsAfter; // frames run when main play is back
    };
    // The frames add up until 400 is reached: 399 + 1 ends on the second frame and 200 + 199 + 1
    // on the third. A single frame of 401 or 5000 goes past the mark and ends at once.
    const Case cases[] = {
        {{399, 1}, 2},
        {{200, 199, 1}, 3},
        {{401}, 1},
        {{5000}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frames.size());
        CDominoSet* level = MakeLevel("l1d.set", 1, 0);
        CTxWorldObject* domino = level->GetFirstDomino();
        ASSERT_NE(nullptr, domino);
        const float x0 = domino->GetMatrix()[12];
        // The simulation starts before the domino is moved, so the level's starting state holds
        // the old position and the shift of 10 is something to roll back.
        ASSERT_EQ(0, level->BeginSimulation());
        float moved[16];
        std::copy(domino->GetMatrix(), domino->GetMatrix() + 16, moved);
        moved[12] += 10.0f;
        domino->SetMatrix(moved, 0);
        Enter("Restart", level, PlayAddress());
        std::size_t ran = 0;
        for (std::int64_t ms : c.frames)
        {
            // Checked before each frame, so a restart that ended one frame too early would be
            // caught here.
            EXPECT_STREQ("Restart", ActiveName());
            Step(restart, ms);
            ++ran;
        }
        EXPECT_EQ(c.endsAfter, ran);
        EXPECT_STREQ("MainPlay", ActiveName());
        EXPECT_FLOAT_EQ(x0, domino->GetMatrix()[12]) << "rolled back";
        EXPECT_EQ(static_cast<CTxBasicDominoSet*>(level), play->GetDominoSet());
        engine.RetireActiveModule(CZelString("Opener"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        engine.Settle();
    }
}

// ---- the save screen ----

TEST_F(EndScreensTest, WithoutSavesThePromptOpensAtOnceAndSaveCompleteClearsTheTouchedFlag)
{
    CDominoSet* level = MakeSavableLevel();
    Enter("MainPlay", level, CZelVariant(0));
    play->SetObjectTouched();
    play->Retire(CZelString("SaveGame"), PlayAddress(), ZEL_RETIRE_PARK);
    engine.Settle();
    ASSERT_STREQ("SaveGame", ActiveName());
    EXPECT_EQ(static_cast<CTxgBase*>(play), save->GetSavedScreen());
    // Nothing was clicked: with an empty save folder a new save is the one thing to do, so the
    // screen opens the prompt by itself.
    ASSERT_NE(nullptr, save->GetTextPromptWnd());
    EXPECT_EQ(CTxgSaveGame::kNewSavePrompt, WindowText(save->GetTextPromptWnd()));

    // Escape with the prompt open stays.
    save->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    engine.Settle();
    EXPECT_STREQ("SaveGame", ActiveName());

    Step(save, 16); // the thumbnail
    EXPECT_EQ(0, save->IsThumbnailPending());
    CZelReallocMemMgr memory;
    // The OK command carries the typed description as a text field, in the form the prompt itself
    // would send it.
    CTxoGameCmdPayload typed(&memory);
    typed.AddTextField("Halfway up the stairs");
    typed.FormatData();
    save->OnGameCmd(0, TXG_CMD_PROMPT_OK, const_cast<void*>(typed.GetFormattedData()), typed.GetFormattedDataSize());
    EXPECT_EQ(1, save->GetSavingWnd()->GetVisible());
    ASSERT_TRUE(RunUntil([&] { return WindowText(save->GetMessageBoxWnd()) == "Save Complete"; }));
    EXPECT_EQ(0, play->IsObjectTouched());
    EXPECT_EQ(0, save->GetSavingWnd()->GetVisible());
    // Numbering starts at 0000 in an empty folder.
    ASSERT_EQ(std::vector<std::string>{"save0000.txs"}, SaveFiles());
    EXPECT_EQ("Halfway up the stairs", SaveTitle(saves + "save0000.txs"));
    EXPECT_EQ(1u, Profile()->GetSaveHeldLevel());

    // OK returns to the parked play screen.
    save->OnGameCmd(0, TXG_CMD_MESSAGE_OK, nullptr, 0);
    engine.Settle();
    EXPECT_STREQ("MainPlay", ActiveName());
}

TEST_F(EndScreensTest, AFailedSaveLeavesTheTouchedFlagAndCancellingTheFirstPromptLeaves)
{
    CDominoSet* level = MakeSavableLevel();
    Enter("MainPlay", level, CZelVariant(0));
    play->SetObjectTouched();
    play->Retire(CZelString("SaveGame"), PlayAddress(), ZEL_RETIRE_PARK);
    engine.Settle();
    // The failure is delivered without a save having been started, so no file appears. This is why
    // the second visit below opens the prompt again.
    SaveResult(save, 0.0f);
    EXPECT_EQ("The Save Operation failed", WindowText(save->GetMessageBoxWnd()));
    EXPECT_EQ(1, play->IsObjectTouched());
    save->OnGameCmd(0, TXG_CMD_MESSAGE_OK, nullptr, 0);
    engine.Settle();
    EXPECT_STREQ("MainPlay", ActiveName());

    play->Retire(CZelString("SaveGame"), PlayAddress(), ZEL_RETIRE_PARK);
    engine.Settle();
    ASSERT_NE(nullptr, save->GetTextPromptWnd());
    save->OnGameCmd(0, TXG_CMD_PROMPT_CANCEL, nullptr, 0);
    engine.Settle();
    EXPECT_STREQ("MainPlay", ActiveName()) << "no saves and no description: nothing to do here";
}

TEST_F(EndScreensTest, OverwriteProposesTheOldDescriptionAndDeleteAsksByFileName)
{
    WriteSave(saves + "save0000.txs", "Before the big drop", Profile());
    CDominoSet* level = MakeSavableLevel();
    Enter("MainPlay", level, CZelVariant(0));
    play->Retire(CZelString("SaveGame"), PlayAddress(), ZEL_RETIRE_PARK);
    engine.Settle();
    EXPECT_EQ(nullptr, save->GetModalWindow()) << "a save exists: no prompt";
    Step(save, 16);
    // The first card, at x = -0.5, is the new save, and the existing save sits beside it at -0.1.
    // The clicks are turned from view coordinates into pixels.
    const int newX = PixelX(-0.5f), oldX = PixelX(-0.1f), y = PixelY(0.6f);

    // Delete mode: the new card does nothing, a save asks by its file name; No keeps it.
    save->OnGameCmd(0, TXG_CMD_SAVE_DELETE, nullptr, 0);
    EXPECT_EQ(1, save->GetDeleteMode());
    save->OnMouseBtnDown(ZEL_MOUSE_LEFT, newX, y);
    EXPECT_EQ(nullptr, save->GetModalWindow());
    EXPECT_EQ(1, save->GetDeleteMode());
    save->OnMouseBtnDown(ZEL_MOUSE_LEFT, oldX, y);
    // Choosing a save ends delete mode as soon as the question is up, so after a No the next click
    // on a card does not delete.
    EXPECT_EQ(0, save->GetDeleteMode());
    EXPECT_EQ("Delete save0000.txs?", WindowText(save->GetMessageBoxWnd()));
    save->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    engine.Settle();
    EXPECT_STREQ("SaveGame", ActiveName()) << "Escape with the question open stays";
    save->OnGameCmd(0, TXG_CMD_MESSAGE_NO, nullptr, 0);
    EXPECT_EQ(std::vector<std::string>{"save0000.txs"}, SaveFiles());
    // Completes the press made before the question opened, so the mouse button is up again for the
    // clicks that follow.
    save->OnMouseBtnUp(ZEL_MOUSE_LEFT, oldX, y);
    // A secondary click ends delete mode without asking.
    save->OnGameCmd(0, TXG_CMD_SAVE_DELETE, nullptr, 0);
    save->OnMouseBtnDown(ZEL_MOUSE_RIGHT, oldX, y);
    save->OnMouseBtnUp(ZEL_MOUSE_RIGHT, oldX, y);
    EXPECT_EQ(0, save->GetDeleteMode());
    EXPECT_EQ(nullptr, save->GetModalWindow());

    // Overwrite: the old description is proposed and the same file written.
    save->OnMouseBtnDown(ZEL_MOUSE_LEFT, oldX, y);
    EXPECT_EQ(CTxgSaveGame::kOverwritePrompt, WindowText(save->GetTextPromptWnd()));
    ASSERT_NE(nullptr, save->GetTextPromptEdit());
    EXPECT_STREQ("Before the big drop", save->GetTextPromptEdit()->GetText().GetString());
    EXPECT_STREQ((saves + "save0000.txs").c_str(), save->GetTargetFile().GetString());
    // Enter accepts the proposed text unchanged, which is why the title in the file stays the same
    // while the content gains the level.
    save->OnCharDown(ZEL_CHAR_ENTER, ZEL_KEYSTATE_NONE);
    ASSERT_TRUE(RunUntil([&] { return WindowText(save->GetMessageBoxWnd()) == "Save Complete"; }));
    EXPECT_EQ(std::vector<std::string>{"save0000.txs"}, SaveFiles());
    EXPECT_EQ("Before the big drop", SaveTitle(saves + "save0000.txs"));
    EXPECT_EQ(1u, Profile()->GetSaveHeldLevel()) << "the level is in it now";
    save->OnGameCmd(0, TXG_CMD_MESSAGE_OK, nullptr, 0);
    engine.Settle();

    // Deleting the last save says so; its OK leaves.
    play->Retire(CZelString("SaveGame"), PlayAddress(), ZEL_RETIRE_PARK);
    engine.Settle();
    Step(save, 16);
    save->OnGameCmd(0, TXG_CMD_SAVE_DELETE, nullptr, 0);
    save->OnMouseBtnDown(ZEL_MOUSE_LEFT, oldX, y);
    save->OnGameCmd(0, TXG_CMD_MESSAGE_YES, nullptr, 0);
    EXPECT_TRUE(SaveFiles().empty());
    EXPECT_EQ("There are no saved games available.", WindowText(save->GetMessageBoxWnd()));
    save->OnGameCmd(0, TXG_CMD_MESSAGE_OK, nullptr, 0);
    engine.Settle();
    EXPECT_STREQ("MainPlay", ActiveName());

    // The name shown is what follows the last separator, whether slash or backslash. A separator
    // in first position does not count, so \save0003.txs stays whole.
    const std::pair<const char*, const char*> names[] = {{"C:\\Games\\SaveGame\\save0002.txs", "save0002.txs"},
                                                         {"/home/p/SaveGame/save0001.txs", "save0001.txs"},
                                                         {"save0007.txs", "save0007.txs"},
                                                         {"\\save0003.txs", "\\save0003.txs"}};
    for (const auto& [path, shown] : names)
        EXPECT_STREQ(shown, CTxgSaveGame::DisplayFileName(CZelString(path)).GetString());
}

// The new card's picture is the view read back before its frame is presented (after the present
// the back buffer holds nothing to rely on) and scaled as the driver counts: in bits per pixel.
TEST_F(EndScreensTest, TheNewEntryPictureIsReadBeforeThePresentAndScaledInBitsPerPixel)
{
    NotingConsole console("Tumblix");
    engine.AddConsole(&console);
    engine.SetActiveConsole(&console);
    // Counts the frames presented so far by the "finishvideorender" commands noted by the console.
    // It counts again on each call, so it can be asked at any moment.
    const auto presents = [&]
    { return std::size_t(std::count(console.commands.begin(), console.commands.end(), "finishvideorender")); };
    std::vector<std::size_t> presentsAtRead;
    // Notes, at the moment the frame is read back, how many presents have gone before, which ties
    // the read to its place between two frames.
    context->onFrameRead = [&] { presentsAtRead.push_back(presents()); };
    Enter("MainMenu", nullptr, CZelVariant(0));
    engine.GetActiveModule()->Retire(CZelString("SaveGame"), CZelVariant(0), ZEL_RETIRE_PARK);
    engine.Settle();
    ASSERT_STREQ("SaveGame", ActiveName());
    Step(save, 16);
    // One entry means one read, and its value 1 means that the first frame was presented and the
    // second not yet. The total of 2 below shows that the second present followed the read.
    EXPECT_EQ(std::vector<std::size_t>{1}, presentsAtRead) << "read after the first frame's present only";
    EXPECT_EQ(2u, presents());
    EXPECT_EQ(std::vector<long>{24}, context->scaleBits);
    CZelVMaterial* picture = save->GetPicker()->GetNewEntryPicture();
    ASSERT_NE(nullptr, picture);
    ASSERT_NE(nullptr, picture->GetTexture(0));
    // Three bytes per pixel, matching the 24 bits passed to the scaling.
    std::vector<std::uint8_t> pixels(std::size_t(TX_SAVE_PICTURE_SIZE) * TX_SAVE_PICTURE_SIZE * 3);
    picture->GetTexture(0)->GetBits(pixels.data());
    EXPECT_EQ(0x7F, pixels[pixels.size() / 2]) << "the picture holds the view, not black";
    // The callback refers to locals of this test, and the engine holds a pointer to the console on
    // its stack. Both are unhooked before the test returns, because TearDown still uses the
    // context and the engine.
    context->onFrameRead = nullptr;
    engine.SetActiveConsole(nullptr);
    engine.RemoveConsole(&console);
}

TEST_F(EndScreensTest, SavingFromTheMenusWritesTheProfileAloneWithTheLevelSelectRoomAsItsPicture)
{
    // With a save already present the prompt does not open by itself, so the test can click the
    // new card and look at the picture first.
    WriteSave(saves + "save0000.txs", "Older", Profile());
    Enter("MainMenu", nullptr, CZelVariant(0));
    engine.GetActiveModule()->Retire(CZelString("SaveGame"), CZelVariant(0), ZEL_RETIRE_PARK);
    engine.Settle();
    ASSERT_STREQ("SaveGame", ActiveName());
    EXPECT_EQ(nullptr, save->GetSavedSet());
    Step(save, 16);
    EXPECT_EQ(2, levelSelect->pictures) << "the room drawn twice for the picture";

    save->OnMouseBtnDown(ZEL_MOUSE_LEFT, PixelX(-0.5f), PixelY(0.6f));
    EXPECT_EQ(CTxgSaveGame::kNewSavePrompt, WindowText(save->GetTextPromptWnd()));
    // An empty target stands for a new file, whose number is picked when it is saved.
    EXPECT_STREQ("", save->GetTargetFile().GetString());
    // Escape with the prompt open stays; an empty description saves nothing.
    save->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    engine.Settle();
    EXPECT_STREQ("SaveGame", ActiveName());
    // Enter with nothing typed closes the prompt. The frame after it shows that no save was
    // started and no message came up.
    save->OnCharDown(ZEL_CHAR_ENTER, ZEL_KEYSTATE_NONE);
    Step(save, 16);
    EXPECT_EQ(nullptr, save->GetModalWindow());
    EXPECT_EQ(0, save->GetSavingWnd()->GetVisible());

    save->OnMouseBtnDown(ZEL_MOUSE_LEFT, PixelX(-0.5f), PixelY(0.6f));
    save->GetTextPromptEdit()->SetText(CZelString("From the menu"));
    save->OnCharDown(ZEL_CHAR_ENTER, ZEL_KEYSTATE_NONE);
    ASSERT_TRUE(RunUntil([&] { return WindowText(save->GetMessageBoxWnd()) == "Save Complete"; }));
    // The new file takes the next number and the older save is left alone.
    EXPECT_EQ((std::vector<std::string>{"save0000.txs", "save0001.txs"}), SaveFiles());
    EXPECT_EQ("From the menu", SaveTitle(saves + "save0001.txs"));
    // 0 marks a save without a level, and this is what later sends "tryagain" to the restart
    // instead of the loader.
    EXPECT_EQ(0u, Profile()->GetSaveHeldLevel());

    // Without a modal window Escape leaves to the parked menu.
    save->OnGameCmd(0, TXG_CMD_MESSAGE_OK, nullptr, 0);
    engine.Settle();
    EXPECT_STREQ("MainMenu", ActiveName());
    engine.GetActiveModule()->Retire(CZelString("SaveGame"), CZelVariant(0), ZEL_RETIRE_PARK);
    engine.Settle();
    // Nothing modal is open on this second visit because saves exist, so Escape now reaches the
    // screen itself and leaves.
    save->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    engine.Settle();
    EXPECT_STREQ("MainMenu", ActiveName());
}
