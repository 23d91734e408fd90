// The menu-room screens: the main menu with its command words, "Continue" and the update check
// (against a loopback HTTP server on its own thread), the achievements board, the credits tour,
// the level select and the two file pickers, driven through a game engine stepped by hand over a
// menu room built in code (checkpoints 'A' to 'L' and the parrot "Pimento") and numbered levels
// written with and without a preview picture.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxResources.h"
#include "TxZelScriptingModule.h"
#include "TxgAchievements.h"
#include "TxgCredits.h"
#include "TxgLevelSelect.h"
#include "TxgLoadGame.h"
#include "TxgLuaMenuModule.h"
#include "TxgMainMenu.h"
#include "TxoControls.h"
#include "hud/menu_boxes_fixture.h"
#include "vrtRuntime.h"
#include "zelConfig.h"
#include "zelLuaMenuSelection.h"
#include "zelMenuModule.h"
#include "zelMenuSelection.h"
#include "zelRegistry.h"
#include "zelScriptingEngine.h"
#include "zelThread.h"

// The core's level writer (its own header clashes with the profile's record names).
TX_API int TxSaveDominoSet(CTxBasicDominoSet* set, CTxStream* stream, void* templateSet = nullptr);

namespace
{

namespace fs = std::filesystem;

// Serves one body to every request on 127.0.0.1 at a port of the system's choosing, one
// connection at a time, on its own thread; counts the requests.
class LoopbackServer
{
public:
    explicit LoopbackServer(std::string body) : m_Body(std::move(body))
    {
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
        listen(m_Socket, 4);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        shutdown(m_Socket, SHUT_RDWR);
        close(m_Socket);
        m_Thread.join();
    }
    std::string Host() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }
    int Requests() const { return m_nRequests.load(); }

private:
    void Serve()
    {
        for (;;)
        {
            const int client = accept(m_Socket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, std::size_t(got));
            }
            ++m_nRequests;
            const bool known = request.rfind(std::string("GET ") + kTxUpdateFilePath + " ", 0) == 0;
            const std::string reply =
                known
                    ? "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(m_Body.size()) +
                          "\r\nConnection: close\r\n\r\n" + m_Body
                    : std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    std::string m_Body;
    int m_Socket = -1;
    int m_nPort = 0;
    std::atomic<int> m_nRequests{0};
    std::thread m_Thread;
};

// The main menu with its activations counted, so a return from a parked screen can be told from
// a new activation.
class CountingMainMenu : public CTxgMainMenu
{
public:
    void Activate(CZelGameActivateParam* param) override
    {
        CTxgMainMenu::Activate(param);
        ++activations;
    }
    int activations = 0;
};

// The saved-game picker with its message boxes noted.
class NotingLoadGame : public CTxgLoadGame
{
public:
    void ShowMessageBox(const CZelString& text, int style) override
    {
        messages.push_back(text.GetString());
        CTxgLoadGame::ShowMessageBox(text, style);
    }
    std::vector<std::string> messages;
};

class NotingCustomPuzzles : public CTxgLoadCustomPuzzle
{
public:
    void ShowMessageBox(const CZelString& text, int style) override
    {
        messages.push_back(text.GetString());
        CTxgLoadCustomPuzzle::ShowMessageBox(text, style);
    }
    std::vector<std::string> messages;
};

class MenuRoom : public MenuBoxTest
{
protected:
    void SetUp() override
    {
        MenuBoxTest::SetUp();
        screen->SetName("BoxStandIn"); // the real level select takes the name
        install = (folder / "install").string() + "/";
        fs::create_directories(folder / "install" / "Data");
        fs::create_directories(folder / "docs");
        setenv("OSTRANE_REGISTRY", (folder / "registry.ini").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
        zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixMenuRoomTest", "InstallPath", install.c_str());
        zelSetDefaultSysPath("TumblixMenuRoomTest", "tumblix.ini");
        zelSetDefaultUserPath("TumblixMenuRoomTest", "tumblix.ini");
        ASSERT_STREQ(GetInstallPath().GetString(), install.c_str());
        zelWriteUserConfigDWord("Game", "CheckForUpdates", 0);

        scriptingBridge = new CTxZelScriptingModule(&scripting);
        TumbleMgr_SetScriptingModule(scriptingBridge);
        for (const auto& [name, id] : std::vector<std::pair<const char*, std::uint32_t>>{
                 {"MainMenu", 184}, {"ConfirmYesNoMenu", 151}, {"LevelSelectMenu", 199}, {"ExtrasMenu", 295}})
            player.AddMenuModule(
                new CTxgLuaMenuModule(&player, scriptingBridge, nullptr, CZelString(name), LoadResourceText(id)),
                nullptr, 0);
        WriteRoom();

        CZelGameInitParam init(&player, nullptr);
        main = new CountingMainMenu();
        achievements = new CTxgAchievements();
        credits = new CTxgCredits();
        levelSelect = new CTxgLevelSelect();
        loadGame = new NotingLoadGame();
        custom = new NotingCustomPuzzles();
        for (CZelGameModule* s :
             std::initializer_list<CZelGameModule*>{main, achievements, credits, levelSelect, loadGame, custom})
            player.AddGameModule(s, &init, 0);
        for (const char* name : {"Loader", "Options", "BugReport", "SaveGame", "MainPlay"})
        {
            auto* probe = new ProbeScreen(name);
            player.AddGameModule(probe, &init, 0);
            probes.push_back(probe);
        }
    }

    void TearDown() override
    {
        vrtSetCheckForUpdatesOnDestroy(false);
        player.ExitMenuModule();
        if (player.GetActiveModule() != nullptr)
            player.RetireActiveModule(CZelString("Options"), CZelVariant(0), ZEL_RETIRE_CLEAR_ALL);
        player.PercolateGameModules();
        player.ShutdownInternalDependencies();
        TumbleMgr_SetScriptingModule(nullptr);
        scriptingBridge->Release();
        while (TxGetDominoSetCount() > 0)
            TumbleMgr_DestroyObject(TxGetDominoSet(0));
        MenuBoxTest::TearDown();
    }

    // The menu room: checkpoints 'A' to 'L' along the x axis looking down z, and "Pimento"; more
    // adds to it before it is written.
    void WriteRoom(const std::function<void(CDominoSet*)>& more = nullptr)
    {
        auto* room = static_cast<CDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
        ASSERT_NE(room, nullptr);
        room->SetName("Menu room");
        float view[16];
        for (int k = 0; k < 12; ++k)
        {
            MatIdentity(view);
            view[12] = float(k) * 10.0f;
            view[14] = 100.0f;
            ASSERT_NE(room->AddCheckpoint(static_cast<unsigned char>('A' + k), view), nullptr);
        }
        MatIdentity(view);
        ASSERT_NE(room->AddParrot("Pimento", view), nullptr);
        if (more)
            more(room);
        CTxMemoryStream stream(0);
        ASSERT_EQ(TxSaveDominoSet(room, &stream), 0);
        WriteBytes(DataFile("mainmenu.set"), stream.GetBasePointer(), stream.GetTotalBytesProcessed());
        TumbleMgr_DestroyObject(room);
    }

    static void WriteBytes(const std::string& path, const void* bytes, std::size_t size)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes), std::streamsize(size));
    }

    std::string DataFile(const char* name) { return install + "Data/" + name; }

    // The numbered level file of box index (l<index + 1>d.set) in the data folder.
    void WriteNumberedLevel(int index, bool preview)
    {
        const std::vector<std::uint8_t> bytes = LevelBytes("Level", preview, 30, 0);
        WriteBytes(DataFile(("l" + std::to_string(index + 1) + "d.set").c_str()), bytes.data(), bytes.size());
    }

    std::string SaveFile(const char* name) { return std::string(GetSaveGameFolderPath().GetString()) + name; }
    void WriteSave(const char* name) { WriteBytes(SaveFile(name), "save", 4); }

    ProbeScreen* Probe(const char* name)
    {
        for (ProbeScreen* probe : probes)
            if (std::string(probe->GetName()) == name)
                return probe;
        return nullptr;
    }

    std::string Active() { return player.GetActiveModule() != nullptr ? player.GetActiveModule()->GetName() : ""; }

    void SwitchTo(const char* name, const CZelVariant& record = CZelVariant(0))
    {
        if (player.GetActiveModule() == nullptr)
            player.SetInitialModule(CZelString(name), record);
        else
            player.RetireActiveModule(CZelString(name), record, ZEL_RETIRE_CLEAR_ALL);
        player.PercolateGameModules();
    }

    void Idle()
    {
        if (player.RetiringActiveModule())
            player.PercolateGameModules();
    }

    void StartMainMenu()
    {
        SwitchTo("MainMenu");
        ASSERT_EQ(Active(), "MainMenu");
        ASSERT_NE(main->GetRoomSet(), nullptr);
    }

    // The menu word as a Lua menu sends it: a 16-bit text command.
    void Word(CZelGameModule* to, const char* word)
    {
        std::vector<zelwchar> text(word, word + std::strlen(word));
        text.push_back(0);
        to->OnConsoleRecv(&player, nullptr, text.data(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND, ZEL_PRI_NORMAL, nullptr);
    }

    void Frame(CZelGameModule* to, std::int64_t ms)
    {
        totalMs += ms;
        frame.SetFrameTime(ms);
        frame.SetTotalTime(totalMs);
        to->Action(&frame);
    }

    // The key the main menu's camera travels to, else the one it rests at; 0 for none.
    int CameraKey()
    {
        CTxoCheckpointMgr* manager = main->GetCheckpointMgr();
        CTxCheckpoint* at = manager->GetTargetCheckpoint() != nullptr ? manager->GetTargetCheckpoint()
                                                                      : manager->GetCurrentCheckpoint();
        return at != nullptr ? at->GetKey() : 0;
    }

    std::string ActivationText(const char* probe)
    {
        ProbeScreen* p = Probe(probe);
        return p != nullptr && p->hadText && p->activateText.GetType() == ZELVAR_STRING
                   ? static_cast<const char*>(p->activateText.GetPointer())
                   : "";
    }

    std::string install;
    CZelScriptingEngine scripting;
    CTxZelScriptingModule* scriptingBridge = nullptr;
    CountingMainMenu* main = nullptr;
    CTxgAchievements* achievements = nullptr;
    CTxgCredits* credits = nullptr;
    CTxgLevelSelect* levelSelect = nullptr;
    NotingLoadGame* loadGame = nullptr;
    NotingCustomPuzzles* custom = nullptr;
    std::vector<ProbeScreen*> probes;
    CZelGameFrameParam frame;
    std::int64_t totalMs = 0;
};

} // namespace

// ---- main menu ----

// Each word with its conditions: the next screen and what it carries; the words that need the
// menu do nothing without it or with the console shown; the parking words keep the main menu
// parked (it returns without a new activation).
TEST_F(MenuRoom, MenuWordsSwitchScreensOnlyUnderTheirConditions)
{
    struct Case
    {
        const char* word;
        bool menu;
        bool console;
        const char* next; // "" : no switch asked for
        std::string loaderText;
        int cameraKey; // 0: not checked
    };
    const Case cases[] = {
        {"newgame", true, false, "Loader", install + "Data/l1d.set", 0},
        {"tutorial", true, false, "Loader", install + "Data/trainer.set", 0},
        {"NewGame", true, false, "Loader", install + "Data/l1d.set", 0},
        {"newgame", false, false, "", "", 0},
        {"newgame", true, true, "", "", 0},
        {"loadgame", true, true, "", "", 0},
        {"loadgame", true, false, "LoadGame", "", 'B'},
        {"loadcustompuzzle", true, false, "LoadCustomPuzzle", "", 'L'},
        {"options", true, false, "Options", "", 0},
        {"options", false, false, "", "", 0},
        {"credits", true, false, "Credits", "", 0},
        {"achievements", true, false, "Achievements", "", 0},
        {"submit", false, false, "BugReport", "", 0},
        {"submit", false, true, "", "", 0},
        {"continue", true, false, "", "", 0}, // no saved game
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.word) + (c.menu ? " menu" : "") + (c.console ? " console" : ""));
        StartMainMenu();
        if (!c.menu)
            player.ExitMenuModule();
        player.ShowConsole(c.console ? 1 : 0);
        const int activations = main->activations;
        Word(main, c.word);
        player.ShowConsole(0);
        if (std::string(c.next).empty())
        {
            EXPECT_EQ(player.RetiringActiveModule(), 0);
            continue;
        }
        ASSERT_NE(player.RetiringActiveModule(), 0);
        if (c.cameraKey != 0)
        {
            EXPECT_EQ(CameraKey(), c.cameraKey);
        }
        Idle();
        EXPECT_EQ(Active(), c.next);
        if (!c.loaderText.empty())
        {
            EXPECT_EQ(ActivationText("Loader"), c.loaderText);
        }
        if (std::string(c.next) != "Loader")
        {
            // Back to the parked main menu with the empty name: no new activation.
            player.RetireActiveModule(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
            player.PercolateGameModules();
            EXPECT_EQ(Active(), "MainMenu");
            EXPECT_EQ(main->activations, activations);
        }
    }
}

// A screen that runs the test's code while the engine switches to it (holding its module lock).
class SwitchHookScreen : public ProbeScreen
{
public:
    explicit SwitchHookScreen(const char* name) : ProbeScreen(name) {}
    void Activate(CZelGameActivateParam* param) override
    {
        ProbeScreen::Activate(param);
        if (onActivate)
            onActivate();
    }
    std::function<void()> onActivate;
};

// A log line reaches the main menu on the thread that logs, which may hold the core's console
// lock while the main thread switches screens and logs: the menu answers it without waiting for
// the engine, so neither thread waits for the other.
TEST_F(MenuRoom, ALogLineFromAnotherThreadDuringAScreenSwitchIsAnsweredAtOnce)
{
    StartMainMenu();
    auto* hook = new SwitchHookScreen("SwitchHook");
    CZelGameInitParam init(&player, nullptr);
    player.AddGameModule(hook, &init, 0);
    bool answered = false;
    // Kept outside the switch: a line still waiting ends once the switch lets the lock go.
    std::future<void> line;
    hook->onActivate = [&]
    {
        line = std::async(std::launch::async,
                          [&]
                          {
                              const char* text = "Parrot mesh 0 could not be read";
                              std::vector<zelwchar> wide(text, text + std::strlen(text));
                              wide.push_back(0);
                              main->OnConsoleRecv(&player, nullptr, wide.data(), ZEL_MSGFMT_TEXT, ZEL_MSG_WARNING,
                                                  ZEL_PRI_NORMAL, nullptr);
                          });
        answered = line.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    SwitchTo("SwitchHook");
    EXPECT_EQ(Active(), "SwitchHook");
    EXPECT_TRUE(answered) << "the log line waited for the engine's switch";
}

// Every parrot of the room is turned as the lead and sits on its perch beside it, wherever the
// room put it; the lead keeps its place.
TEST_F(MenuRoom, TheRoomsParrotsSitBesideTheLeadTurnedAsItIs)
{
    float lead[16];
    MatBuildAxisRotation(VTriple{0.0f, 1.0f, 0.0f}, 1.5707964f, lead);
    lead[12] = 30.0f;
    lead[13] = 2.0f;
    lead[14] = -40.0f;
    WriteRoom(
        [&lead](CDominoSet* room)
        {
            room->GetParrot("Pimento")->SetMatrix(lead, 1);
            float stray[16];
            MatIdentity(stray);
            stray[12] = -200.0f;
            stray[14] = 75.0f;
            CTxParrot* companion = room->AddParrot("Rufio", stray);
            ASSERT_NE(companion, nullptr);
            companion->SetProperty("NeedsRescuing", CTxVariant(int(1))); // the placement rule keeps it
        });
    StartMainMenu();
    auto* room = static_cast<CDominoSet*>(main->GetRoomSet());
    CTxParrot* pimento = room->GetParrot("Pimento");
    CTxParrot* rufio = room->GetParrot("Rufio");
    ASSERT_NE(pimento, nullptr);
    ASSERT_NE(rufio, nullptr);
    const float* p = pimento->GetMatrix();
    const float* r = rufio->GetMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(lead[i], p[i], 1e-4f) << "the lead's element " << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(lead[i], r[i], 1e-4f) << "turned as the lead: element " << i;
    // Beside the lead by the two perches' offset (turned about y: its height and length kept).
    const VTriple offset = VecSubtract(rufio->GetPerchPos(), pimento->GetPerchPos());
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    ASSERT_GT(length, 0.0f);
    const float dx = r[12] - lead[12], dy = r[13] - lead[13], dz = r[14] - lead[14];
    EXPECT_NEAR(offset.y, dy, 1e-3f);
    EXPECT_NEAR(length, std::sqrt(dx * dx + dy * dy + dz * dz), 1e-3f);
}

// "newgame" gives the player a fresh profile and writes nothing: the saved-game folder stays as
// it was, so the last playthrough's files are untouched until play saves.
TEST_F(MenuRoom, NewGameResetsTheProfileAndWritesNothing)
{
    WriteSave("last.txs");
    StartMainMenu();
    Profile()->SetHintTokens(7);
    Profile()->GetLevelRecordByNumber(0)->m_nBestToppled = 3;
    const auto before = fs::last_write_time(SaveFile("last.txs"));
    Word(main, "newgame");
    Idle();
    EXPECT_EQ(Active(), "Loader");
    EXPECT_EQ(Profile()->GetLevelRecordCount(), 0u);
    EXPECT_NE(Profile()->GetHintTokens(), 7u);
    std::vector<std::string> files;
    for (const auto& item : fs::directory_iterator(GetSaveGameFolderPath().GetString()))
        files.push_back(item.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"last.txs"});
    EXPECT_EQ(fs::last_write_time(SaveFile("last.txs")), before);
}

// "Continue" tops the menu only when a saved game exists and never in test mode; choosing it
// loads the newest saved game.
TEST_F(MenuRoom, ContinueIsOfferedForTheNewestSaveOutsideTestMode)
{
    struct Case
    {
        bool save;
        int testMode;
        bool offered;
    };
    for (const Case& c : {Case{false, 0, false}, Case{true, 0, true}, Case{true, 1, false}})
    {
        SCOPED_TRACE(std::to_string(c.save) + std::to_string(c.testMode));
        fs::remove_all(GetSaveGameFolderPath().GetString());
        if (c.save)
            WriteSave("old.txs");
        TxSetTestMode(c.testMode);
        StartMainMenu();
        TxSetTestMode(0);
        CZelMenuModule* menu = player.GetMenuModule(CZelString("MainMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_GT(menu->GetMenuSelectionCount(), 0u);
        menu->_SetActiveSelection(ZELDWORD(0));
        const CZelMenuSelection* first = menu->GetActiveSelection();
        EXPECT_EQ(first->_GetID() == TXG_MAINMENU_CONTINUE_ID && first->_GetText() == CZelString("Continue"),
                  c.offered);
        EXPECT_EQ(menu->GetMenuSelectionCount(), c.offered ? 8u : 7u);
    }

    WriteSave("newer.txs");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(SaveFile("old.txs"), now - std::chrono::hours(2));
    fs::last_write_time(SaveFile("newer.txs"), now - std::chrono::hours(1));
    StartMainMenu();
    Word(main, "continue");
    Idle();
    EXPECT_EQ(Active(), "Loader");
    EXPECT_EQ(ActivationText("Loader"), SaveFile("newer.txs"));
}

// The "Continue" entry is one the menu's script draws and chooses like its own: choosing it
// through the menu loads the newest saved game.
TEST_F(MenuRoom, ChoosingContinueInTheMenuLoadsTheNewestSave)
{
    WriteSave("old.txs");
    StartMainMenu();
    CZelMenuModule* menu = player.GetMenuModule(CZelString("MainMenu"));
    ASSERT_NE(menu, nullptr);
    menu->_SetActiveSelection(ZELDWORD(0));
    ASSERT_NE(dynamic_cast<CZelLuaMenuSelection*>(menu->GetActiveSelection()), nullptr);
    menu->ExecuteActiveSelection();
    Idle();
    EXPECT_EQ(Active(), "Loader");
    EXPECT_EQ(ActivationText("Loader"), SaveFile("old.txs"));
}

// Escape on the top menu pops it and then asks the quit question through "Exit"; "Yes" ends the
// game (the retire to no screen).
TEST_F(MenuRoom, EscapeOnTheTopMenuAsksToQuit)
{
    StartMainMenu();
    ASSERT_NE(player.GetActiveMenu(), nullptr);
    main->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    ASSERT_NE(player.GetActiveMenu(), nullptr);
    EXPECT_STREQ(player.GetActiveMenu()->GetName(), "ConfirmYesNoMenu");
    player.GetActiveMenu()->_SetActiveSelection(ZELDWORD(0));
    player.ExecuteActiveMenuSelection();
    EXPECT_NE(player.RetiringActiveModule(), 0);
    EXPECT_EQ(player.GetNextModule(), nullptr);
}

// ---- the update check ----

// The published text against the last one seen: a differing text flags the update once and is
// stored; the program's own version, a text already seen, a host that does not answer and a
// file with one top-level node flag nothing and store nothing.
TEST_F(MenuRoom, TheUpdateCheckFlagsOnlyANewPublishedVersion)
{
    const std::string own = GetFileVersionString().GetString();
    const std::string declaration = "<?xml version=\"1.0\"?>\n";
    struct Case
    {
        const char* label;
        std::string body; // empty: no server
        const char* seen; // null: never stored
        bool flagged;
        std::string storedAfter; // "" : not stored
    };
    const Case cases[] = {
        {"new version", declaration + "<version>9.8.7.6</version>", nullptr, true, "9.8.7.6"},
        {"own version, fresh install", declaration + "<version>" + own + "</version>", nullptr, false, ""},
        {"seen before", declaration + "<version>9.8.7.6</version>", "9.8.7.6", false, "9.8.7.6"},
        {"newer than seen", declaration + "<version>9.8.7.7</version>", "9.8.7.6", true, "9.8.7.7"},
        {"one top-level node", "<version>9.8.7.6</version>", nullptr, false, ""},
        {"not XML", "9.8.7.6", nullptr, false, ""},
        {"oversized text: the first 512 characters", declaration + "<v>" + std::string(600, '7') + "</v>", nullptr,
         true, std::string(512, '7')},
        {"truncated document", declaration + "<version>9.8.7.6</vers", nullptr, false, ""},
        {"no server", "", nullptr, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        fs::remove(std::string(zelGetUserPath().GetString()) + "tumblix.ini");
        std::unique_ptr<LoopbackServer> server;
        std::string host;
        if (!c.body.empty())
        {
            server = std::make_unique<LoopbackServer>(c.body);
            host = server->Host();
        }
        else
        {
            LoopbackServer closed(""); // a port nobody listens on once it is gone
            host = closed.Host();
        }
        zelWriteUserConfigString("Game", kTxUpdateHostKey, host.c_str());
        if (c.seen != nullptr)
            zelWriteUserConfigString("Game", "LastUpdateDetected", c.seen);
        CTxgMainMenu menu;
        menu.CheckForUpdates();
        EXPECT_EQ(menu.IsUpdateAvailable() != 0, c.flagged);
        EXPECT_EQ(std::string(zelReadUserConfigString("Game", "LastUpdateDetected", "<none>").GetString()),
                  c.storedAfter.empty() ? std::string("<none>") : c.storedAfter);
        if (server)
        {
            EXPECT_EQ(server->Requests(), 1);
        }
    }
}

// The check runs on its own thread, once per run and only with "CheckForUpdates" on; the icon,
// once flagged, ends the game with the updater asked for; clicks beside it do not.
TEST_F(MenuRoom, TheCheckRunsOncePerRunAndTheIconStartsTheUpdater)
{
    LoopbackServer server("<?xml version=\"1.0\"?>\n<version>9.8.7.6</version>");
    zelWriteUserConfigString("Game", kTxUpdateHostKey, server.Host().c_str());

    StartMainMenu();
    EXPECT_EQ(main->GetUpdateThread(), nullptr); // switched off
    zelWriteUserConfigDWord("Game", "CheckForUpdates", 1);
    SwitchTo("Options");
    SwitchTo("MainMenu");
    CZELThread* thread = main->GetUpdateThread();
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(thread->Wait(30), 0) << "the update check never finished";
    EXPECT_EQ(main->IsUpdateAvailable(), 1);
    SwitchTo("Options");
    SwitchTo("MainMenu");
    EXPECT_EQ(main->GetUpdateThread(), thread);
    EXPECT_EQ(server.Requests(), 1);

    // Beside the icon: nothing; on it: the game ends, the updater flagged.
    main->OnMouseBtnDown(ZEL_MOUSE_LEFT, PixelX(-0.5f), PixelY(-0.75f));
    EXPECT_EQ(player.RetiringActiveModule(), 0);
    EXPECT_EQ(main->IsUpdaterRequested(), 0);
    main->OnMouseBtnDown(ZEL_MOUSE_LEFT, PixelX(-0.94f), PixelY(-0.56f));
    EXPECT_NE(player.RetiringActiveModule(), 0);
    EXPECT_EQ(player.GetNextModule(), nullptr);
    EXPECT_EQ(main->IsUpdaterRequested(), 1);
}

// Without a flagged update the icon's square is an ordinary click.
TEST_F(MenuRoom, TheIconIsNotThereWithoutAnUpdate)
{
    StartMainMenu();
    EXPECT_EQ(main->IsUpdateIconHit(PixelX(-0.75f), PixelY(-0.75f)), 0);
    main->OnMouseBtnDown(ZEL_MOUSE_LEFT, PixelX(-0.75f), PixelY(-0.75f));
    EXPECT_EQ(player.RetiringActiveModule(), 0);
    EXPECT_EQ(main->IsUpdaterRequested(), 0);
}

// ---- achievements ----

TEST_F(MenuRoom, AchievementRowsFormatTheRecord)
{
    struct Case
    {
        ZELDWORD bestTime, toppled, total;
        std::vector<ZELDWORD> limits;
        const char* time;
        const char* dominoes;
        const char* tokens;
    };
    const Case cases[] = {
        {0, 0, 0, {}, "--:--", "-- / --", "-"},
        {0, 0, 0, {0, 60}, "--:--", "-- / --", "0 / 2"},
        {83456, 40, 52, {0, 60, 100}, "01:23.456", "40 / 52", "2 / 3"},
        {5007, 9, 9, {5}, "00:05.007", "9 / 9", "0 / 1"},
        {3600000, 1, 2, {}, "60:00.000", "1 / 2", "-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        CTxoLevelRecord record("data\\l1d.set");
        record.m_nBestTime = c.bestTime;
        record.m_nBestToppled = c.toppled;
        record.m_nDominoCount = c.total;
        for (ZELDWORD limit : c.limits)
        {
            record.m_TokenTimes.Add(limit);
            record.m_TokenValues.Add(1);
        }
        const TxAchievementRow row = TxFormatAchievementRow(record);
        EXPECT_STREQ(row.bestTime.GetString(), c.time);
        EXPECT_STREQ(row.dominoes.GetString(), c.dominoes);
        EXPECT_STREQ(row.hintTokens.GetString(), c.tokens);
    }
    const int expected[] = {1, 2, 3, 4, 5, 6, 8, 9};
    for (int row = 0; row < CTxgAchievements::kLevelCount; ++row)
        EXPECT_EQ(CTxgAchievements::LevelOfRow(row), expected[row]);
}

// The board: the camera flies to 'C', the room dims to 0.2 within 450 ms and the board slides in
// from the left; the page buttons stop at both ends; Escape with the console shown stays; Escape
// returns to the parked main menu (no new activation) and the camera goes back to 'A'. A level
// never completed gets its (empty) record by being shown.
TEST_F(MenuRoom, TheBoardPagesDimsAndReturns)
{
    StartMainMenu();
    Word(main, "achievements");
    Idle();
    ASSERT_EQ(Active(), "Achievements");
    const int activations = main->activations;
    EXPECT_EQ(CameraKey(), 'C');
    EXPECT_FLOAT_EQ(achievements->GetRoomBrightness(), 1.0f);
    EXPECT_FLOAT_EQ(achievements->GetShownPage(), -1.0f);
    Frame(achievements, 200);
    EXPECT_GT(achievements->GetShownPage(), -1.0f);
    Frame(achievements, 300);
    EXPECT_FLOAT_EQ(achievements->GetRoomBrightness(), 0.2f);
    EXPECT_EQ(achievements->GetDimCountdown(), 0);

    const struct
    {
        ZELLONG command;
        int page;
    } presses[] = {{TXG_ACHIEVEMENTS_CMD_PREV, 0},
                   {TXG_ACHIEVEMENTS_CMD_NEXT, 1},
                   {TXG_ACHIEVEMENTS_CMD_NEXT, 1},
                   {TXG_ACHIEVEMENTS_CMD_PREV, 0},
                   {TXG_ACHIEVEMENTS_CMD_PREV, 0}};
    for (const auto& press : presses)
    {
        achievements->OnGameCmd(0, press.command, nullptr, 0);
        EXPECT_EQ(achievements->GetCurrentPage(), press.page);
    }

    // Page 0 shows levels 1 to 6: their records exist once shown.
    const ZELDWORD records = Profile()->GetLevelRecordCount();
    achievements->Render();
    EXPECT_EQ(Profile()->GetLevelRecordCount(), records + 6);

    player.ShowConsole(1);
    achievements->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    player.ShowConsole(0);
    EXPECT_EQ(player.RetiringActiveModule(), 0);
    achievements->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    Idle();
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_EQ(main->activations, activations);
    EXPECT_EQ(CameraKey(), 'A');
}

// ---- credits ----

// Activation flies to 'D'; five quick clicks reach 'I', the sixth returns to the parked main menu
// and the camera heads back to 'A' over 1 s; with the console shown clicks and keys do nothing;
// an idle stop moves on after 8 s.
TEST_F(MenuRoom, TheCreditsTourStopsAtDToIAndReturns)
{
    StartMainMenu();
    Word(main, "credits");
    Idle();
    ASSERT_EQ(Active(), "Credits");
    const int activations = main->activations;
    EXPECT_EQ(credits->GetCurrentStop(), 'D');
    EXPECT_EQ(CameraKey(), 'D');

    player.ShowConsole(1);
    credits->OnMouseBtnDown(ZEL_MOUSE_LEFT, 10, 10);
    credits->OnCharDown('x', ZEL_KEYSTATE_NONE);
    credits->OnSpecialKeyDown(5);
    player.ShowConsole(0);
    EXPECT_EQ(credits->GetCurrentStop(), 'D');

    Frame(credits, 7000);
    EXPECT_EQ(credits->GetCurrentStop(), 'D');
    Frame(credits, 1500);
    EXPECT_EQ(credits->GetCurrentStop(), 'E');

    for (int stop = 'F'; stop <= 'I'; ++stop)
    {
        credits->OnMouseBtnDown(ZEL_MOUSE_LEFT, 10, 10);
        EXPECT_EQ(credits->GetCurrentStop(), stop);
        EXPECT_EQ(CameraKey(), stop);
        EXPECT_EQ(player.RetiringActiveModule(), 0);
    }
    credits->OnMouseBtnDown(ZEL_MOUSE_LEFT, 10, 10);
    EXPECT_NE(player.RetiringActiveModule(), 0);
    Idle();
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_EQ(main->activations, activations);
    EXPECT_EQ(CameraKey(), 'A');
    EXPECT_FLOAT_EQ(main->GetCheckpointMgr()->GetTimeLeft(), 1.0f);
}

// Escape leaves the tour at once.
TEST_F(MenuRoom, EscapeLeavesTheTour)
{
    StartMainMenu();
    Word(main, "credits");
    Idle();
    credits->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
    Idle();
    EXPECT_EQ(Active(), "MainMenu");
}

// ---- level select ----

TEST_F(MenuRoom, BoxesStandOnTheGridCells)
{
    const int rows[9] = {0, 0, 1, 0, 1, 2, 1, 2, 2};
    const int columns[9] = {0, 1, 0, 2, 1, 0, 2, 1, 2};
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        const VTriple p = TxLevelBoxPosition(i);
        EXPECT_FLOAT_EQ(p.x, float(columns[i] * 24 + 136));
        EXPECT_FLOAT_EQ(p.y, 537.0f);
        EXPECT_FLOAT_EQ(p.z, float(rows[i] * 20 + 171));
    }
}

class LevelSelectRoom : public MenuRoom
{
protected:
    // Every numbered level with a picture except level 5 (box 4); the level select entered with
    // the main menu's room.
    void Enter()
    {
        for (int i = 0; i < 9; ++i)
            WriteNumberedLevel(i, i != 4);
        StartMainMenu();
        CZelVariant record;
        CTxgBase::BuildHandOver(nullptr, main->GetRoomSet(), CZelVariant(0), record);
        SwitchTo("LevelSelect", record);
        ASSERT_EQ(Active(), "LevelSelect");
        player.ExitMenuModule(); // the main menu's own menu stays behind it
    }

    std::vector<int> OpenBoxes()
    {
        std::vector<int> open;
        for (int i = 0; i < 9; ++i)
            if (levelSelect->GetBox(i) != nullptr && levelSelect->GetBox(i)->IsUnlocked())
                open.push_back(i);
        return open;
    }
};

// The unlock rule over the profile: box 0 alone, then the grid neighbours of completed levels; a
// level without a picture stays closed; "Reveal All" opens every box with a picture and hides its
// button; with levels 1 to 8 complete box 8 is the end cut from the data folder, always open.
TEST_F(LevelSelectRoom, BoxesOpenByTheUnlockRule)
{
    struct Case
    {
        const char* label;
        std::vector<int> won; // box indices
        bool revealAll;
        std::vector<int> open;
    };
    const Case cases[] = {
        {"no progress", {}, false, {0}},
        {"level 1 won", {0}, false, {0, 1, 2}},
        {"level 2 won, box 4 has no picture", {1}, false, {0, 1, 3}},
        {"reveal all", {}, true, {0, 1, 2, 3, 5, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ResetPlayerProfile(player.GetSelfPlayer());
        for (int index : c.won)
            Win(index);
        Enter();
        if (c.revealAll)
        {
            ASSERT_EQ(levelSelect->GetRevealAllButton()->GetVisible(), 1);
            levelSelect->OnGameCmd(0, TXG_LEVELSELECT_CMD_REVEAL_ALL, nullptr, 0);
            EXPECT_EQ(levelSelect->GetRevealAllButton()->GetVisible(), 0);
        }
        EXPECT_EQ(OpenBoxes(), c.open);
        EXPECT_EQ(CameraKey(), 'J');
    }

    ResetPlayerProfile(player.GetSelfPlayer());
    for (int n = 0; n < 8; ++n)
        Profile()->GetLevelRecordByNumber(n)->m_nComplete = 1;
    ASSERT_TRUE(Profile()->AreAllLevelsComplete());
    Enter();
    ASSERT_NE(levelSelect->GetBox(8), nullptr);
    EXPECT_EQ(std::string(levelSelect->GetBox(8)->GetLevelPath().GetString()), DataFile("endcut.set"));
    EXPECT_TRUE(levelSelect->GetBox(8)->IsUnlocked());
}

// A chosen box flies the camera in for 1 s: clicks and buttons do nothing meanwhile, the retire to
// "Loader" with the level file happens once, at the end.
TEST_F(LevelSelectRoom, TheFlyInIgnoresInputAndRetiresOnce)
{
    Enter();
    CTxoLevelSelectBox* box = levelSelect->GetBox(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(levelSelect->IsMusicPending(), 1);
    Frame(levelSelect, 0);
    EXPECT_EQ(levelSelect->IsMusicPending(), 0);
    levelSelect->ChooseBox(box);
    for (int step = 0; step < 3; ++step)
    {
        levelSelect->OnGameCmd(0, TXG_LEVELSELECT_CMD_CANCEL, nullptr, 0);
        levelSelect->OnGameCmd(0, TXG_LEVELSELECT_CMD_REVEAL_ALL, nullptr, 0);
        levelSelect->ChooseBox(levelSelect->GetBox(1));
        levelSelect->OnMouseBtnDown(ZEL_MOUSE_LEFT, PixelX(0.0f), PixelY(0.0f));
        Frame(levelSelect, 300);
        EXPECT_EQ(player.RetiringActiveModule(), 0) << step;
        EXPECT_EQ(levelSelect->GetChosenBox(), box);
    }
    EXPECT_EQ(levelSelect->GetRevealAll(), 0);
    Frame(levelSelect, 150);
    ASSERT_NE(player.RetiringActiveModule(), 0);
    Frame(levelSelect, 300);
    Frame(levelSelect, 300);
    Idle();
    EXPECT_EQ(Active(), "Loader");
    EXPECT_EQ(Probe("Loader")->activations, 1);
    EXPECT_EQ(ActivationText("Loader"), DataFile("l1d.set"));
}

// The menu words of the level select: "loadgame" and "savegame" park it for the pickers,
// "mainmenu" leaves for the main menu, the others need the menu.
TEST_F(LevelSelectRoom, MenuWordsParkOrLeave)
{
    struct Case
    {
        const char* word;
        bool menu;
        const char* next;
    };
    const Case cases[] = {{"savegame", true, "SaveGame"},
                          {"savegame", false, ""},
                          {"options", true, "Options"},
                          {"mainmenu", false, "MainMenu"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        Enter();
        if (c.menu)
            levelSelect->OnGameCmd(0, TXG_LEVELSELECT_CMD_MENU, nullptr, 0);
        EXPECT_EQ(player.GetActiveMenu() != nullptr, c.menu);
        Word(levelSelect, c.word);
        if (std::string(c.next).empty())
        {
            EXPECT_EQ(player.RetiringActiveModule(), 0);
            continue;
        }
        Idle();
        EXPECT_EQ(Active(), c.next);
    }
}

// ---- pickers ----

TEST_F(MenuRoom, TheDeleteQuestionNamesThePartAfterTheLastSeparator)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Saves\\x.txs", "x.txs"}, {"/home/p/SaveGame/y.txs", "y.txs"}, {"z.txs", "z.txs"}, {"\\w.txs", "\\w.txs"}};
    for (const auto& [path, shown] : cases)
        EXPECT_STREQ(TxPickerShownName(CZelString(path)).GetString(), shown) << path;
}

// No saved game: the message, and its OK returns to the main menu without a new activation.
TEST_F(MenuRoom, WithoutSavedGamesThePickerSaysSoAndOkLeaves)
{
    StartMainMenu();
    const int activations = main->activations;
    Word(main, "loadgame");
    Idle();
    ASSERT_EQ(Active(), "LoadGame");
    EXPECT_EQ(loadGame->messages, std::vector<std::string>{kTxNoSavedGames});
    loadGame->OnGameCmd(0, TXG_CMD_MESSAGE_OK, nullptr, 0);
    Idle();
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_EQ(main->activations, activations);
}

// Delete mode: picking a save asks "Delete x.txs?" and leaves delete mode; "No" keeps the file;
// a right click leaves delete mode; "Yes" deletes, and deleting the last save says so. Without
// delete mode a pick goes to "Loader" (mode 2: the parked main menu is deactivated).
TEST_F(MenuRoom, TheSavedGamePickerDeletesOnlyWhenAskedTwice)
{
    WriteSave("a.txs");
    StartMainMenu();
    Word(main, "loadgame");
    Idle();
    ASSERT_EQ(Active(), "LoadGame");
    ASSERT_TRUE(loadGame->messages.empty());
    const CZelString path(SaveFile("a.txs").c_str());

    loadGame->OnGameCmd(0, TXG_PICKER_CMD_DELETE, nullptr, 0);
    ASSERT_EQ(loadGame->GetDeleteMode(), 1);
    loadGame->OnMouseBtnDown(ZEL_MOUSE_RIGHT, 5, 5);
    EXPECT_EQ(loadGame->GetDeleteMode(), 0);

    loadGame->OnGameCmd(0, TXG_PICKER_CMD_DELETE, nullptr, 0);
    loadGame->OnPicked(path);
    EXPECT_EQ(loadGame->GetDeleteMode(), 0);
    EXPECT_EQ(loadGame->messages.back(), "Delete a.txs?");
    loadGame->OnGameCmd(0, TXG_CMD_MESSAGE_NO, nullptr, 0);
    EXPECT_TRUE(fs::exists(path.GetString()));
    EXPECT_EQ(player.RetiringActiveModule(), 0);

    loadGame->OnGameCmd(0, TXG_PICKER_CMD_DELETE, nullptr, 0);
    loadGame->OnPicked(path);
    loadGame->OnGameCmd(0, TXG_CMD_MESSAGE_YES, nullptr, 0);
    EXPECT_FALSE(fs::exists(path.GetString()));
    EXPECT_EQ(loadGame->messages.back(), kTxNoSavedGames);
    EXPECT_EQ(main->GetSavedGameCount(), 0);

    WriteSave("b.txs");
    main->RefreshSavedGames();
    loadGame->OnPicked(CZelString(SaveFile("b.txs").c_str()));
    Idle();
    EXPECT_EQ(Active(), "Loader");
    EXPECT_EQ(ActivationText("Loader"), SaveFile("b.txs"));
    EXPECT_EQ(main->IsActive(), 0);
}

// Escape and "Cancel" return to the opener without a new activation.
TEST_F(MenuRoom, EscapeAndCancelReturnToTheOpener)
{
    WriteSave("a.txs");
    for (int viaEscape : {0, 1})
    {
        SCOPED_TRACE(viaEscape);
        StartMainMenu();
        const int activations = main->activations;
        Word(main, "loadgame");
        Idle();
        ASSERT_EQ(Active(), "LoadGame");
        if (viaEscape)
            loadGame->OnCharDown(ZEL_CHAR_ESCAPE, ZEL_KEYSTATE_NONE);
        else
            loadGame->OnGameCmd(0, TXG_PICKER_CMD_CANCEL, nullptr, 0);
        Idle();
        EXPECT_EQ(Active(), "MainMenu");
        EXPECT_EQ(main->activations, activations);
        EXPECT_EQ(CameraKey(), 'A');
    }
}

// The custom puzzles: none is a message; the user folder's levels in name order, with a time
// only where every domino fell.
TEST_F(MenuRoom, TheCustomPuzzleListShowsTimesOnlyForAllToppled)
{
    StartMainMenu();
    Word(main, "loadcustompuzzle");
    Idle();
    ASSERT_EQ(Active(), "LoadCustomPuzzle");
    EXPECT_EQ(custom->messages, std::vector<std::string>{kTxNoCustomPuzzles});
    custom->OnGameCmd(0, TXG_CMD_MESSAGE_OK, nullptr, 0);
    Idle();
    ASSERT_EQ(Active(), "MainMenu");

    const std::string user = GetUserFolderPath().GetString();
    for (const char* name : {"c.set", "a.set", "b.set", "notes.txt"})
        WriteBytes(user + name, "x", 1);
    CTxoLevelRecord* a = Profile()->GetLevelRecord(CZelString((user + "a.set").c_str()));
    a->m_nComplete = 1;
    a->m_nBestTime = 125000;
    CTxoLevelRecord* b = Profile()->GetLevelRecord(CZelString((user + "b.set").c_str()));
    b->m_nBestTime = 61000; // won, but not every domino fell

    Word(main, "loadcustompuzzle");
    Idle();
    ASSERT_EQ(Active(), "LoadCustomPuzzle");
    CTxoPagedList& list = custom->GetList();
    ASSERT_EQ(list.GetEntryCount(), 3);
    const std::pair<const char*, const char*> expected[] = {{"a.set", "2m 05s"}, {"b.set", ""}, {"c.set", ""}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const CTxoPagedListEntry* entry = custom->GetEntryAt(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->label1.GetString(), expected[i].first);
        EXPECT_STREQ(entry->label2.GetString(), expected[i].second);
        EXPECT_EQ(std::string(entry->key.GetString()), user + expected[i].first);
    }
}
