// The game's start-up and shutdown of the core, driven as the game engine drives them: the core
// loaded by name through "InternalModule", its two exports found and called, the screens and menus
// read back from the engine, the start-up properties, the pieces that may be missing, and the end
// that leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxResources.h"
#include "TxSoundClipMgr.h"
#include "TxStartup.h"
#include "TxStartupScreens.h"
#include "TxStockAssets.h"
#include "TxgBase.h"
#include "startup_fixture.h"
#include "zelGameModule.h"
#include "zelMenuModule.h"
#include "zelVariant.h"

namespace
{

class GameStartup : public StartupTest
{
protected:
    // The engine's own path: the core named by "InternalModule", "ZelGameStartup" called and the
    // chosen screen switched to.
    void Start()
    {
        const char* stage = std::getenv("ZEL_STAGE_DIR");
        host.SetProperty(CZelString("InternalModule"),
                         CZelVariant((std::string(stage ? stage : ".") + "/tumblemgr.so").c_str()));
        host.LoadInternalDependencies();
    }

    std::vector<std::string> ScreenNames()
    {
        std::vector<std::string> names;
        for (ZELDWORD i = 0; i < host.GetGameModuleCount(); ++i)
            names.push_back(host.GetGameModule(i)->GetName());
        return names;
    }

    std::vector<std::string> MenuNames()
    {
        std::vector<std::string> names;
        T_ZELArray<CZelMenuModule*>& menus = host.GetMenuModules();
        for (ZELDWORD i = 0; i < menus.GetSize(); ++i)
            names.push_back(menus[i]->GetName());
        return names;
    }

    std::string ActiveScreen() { return host.GetActiveModule() != nullptr ? host.GetActiveModule()->GetName() : ""; }

    // Every process-wide reference of the core is null again.
    void ExpectNothingLeft()
    {
        EXPECT_EQ(TumbleMgr_GetConsoleCount(), 0u);
        EXPECT_EQ(TumbleMgr_GetVideoModule(), nullptr);
        EXPECT_EQ(TumbleMgr_GetPhysicsModule(), nullptr);
        EXPECT_EQ(TumbleMgr_GetScriptingModule(), nullptr);
        EXPECT_EQ(TumbleMgr_GetAudioModule(), nullptr);
        EXPECT_EQ(TumbleMgr_GetActiveDominoSet(), nullptr);
        EXPECT_EQ(GetSoundClipManager(), nullptr);
        EXPECT_EQ(TxGetStandardTemplateSet(), nullptr);
        EXPECT_EQ(TxGetGameEngine(), nullptr);
        EXPECT_EQ(IsTestMode(), 0);
        EXPECT_EQ(TxAllowPostToppleCamAnimation(), 1);
        EXPECT_EQ(host.GetDefaultMenuMaterial(), nullptr);
        EXPECT_EQ(host.GetDefaultMenuFont(), nullptr);
        EXPECT_EQ(GetButtonFont(), nullptr); // no video bridge and no font kept from the last one
        for (int slot = 0; slot < TX_STOCK_MATERIAL_COUNT; ++slot)
            EXPECT_EQ(TumbleMgr_GetStockMaterial(slot), nullptr) << slot;
    }
};

const std::vector<std::string> kScreens = {
    "MainMenu", "Options",    "LevelSelect",   "Loader",  "LoadFailed",   "LevelIntro",       "MainPlay",
    "Restart",  "ToppleView", "LoseGame",      "WinGame", "LoadGame",     "SaveGame",         "NavHelp",
    "ClueView", "BugReport",  "BugReportSend", "Credits", "Achievements", "LoadCustomPuzzle", "DemoEnding"};

} // namespace

// The whole road without audio: only the consoles named exactly "Tumblix" get the core's log, the
// three bridges but no audio interface, the menu sounds, logo, font and stock materials, the 21
// screens then the eleven menus (initialised) in order, the main menu first; the end clears all.
TEST_F(GameStartup, StartsInOrderAndEndsWithNothingLeft)
{
    CZelConsole* first = AddConsole("Tumblix");
    CZelConsole* lower = AddConsole("tumblix");
    CZelConsole* second = AddConsole("Tumblix");
    Start();

    EXPECT_EQ(TumbleMgr_GetConsoleCount(), 2u);
    EXPECT_TRUE(Logged(first, "Initializing Tumble Manager"));
    EXPECT_TRUE(Logged(second, "Initializing Tumble Manager"));
    EXPECT_FALSE(Logged(lower, "Initializing Tumble Manager"));

    EXPECT_NE(TumbleMgr_GetVideoModule(), nullptr);
    EXPECT_NE(TumbleMgr_GetPhysicsModule(), nullptr);
    EXPECT_NE(TumbleMgr_GetScriptingModule(), nullptr);
    EXPECT_EQ(TumbleMgr_GetAudioModule(), nullptr);
    EXPECT_EQ(TxGetGameEngine(), &host);
    EXPECT_STREQ(host.GetMenuExecSoundEffectName(), "menu_decision");
    EXPECT_STREQ(host.GetMenuHoverSoundEffectName(), "menu_hover");
    EXPECT_NE(host.GetDefaultMenuMaterial(), nullptr);
    EXPECT_NE(host.GetDefaultMenuFont(), nullptr);
    for (int slot = 0; slot < TX_STOCK_MATERIAL_COUNT; ++slot)
        EXPECT_NE(TumbleMgr_GetStockMaterial(slot), nullptr) << slot;

    EXPECT_EQ(ScreenNames(), kScreens);
    EXPECT_EQ(MenuNames(),
              (std::vector<std::string>{"MainMenu", "PlayMenu", "LoseGameMenu", "QuitMenu", "LevelSelectMenu",
                                        "TutorialQuizMenu", "AchieveMenu", "MainLoadGameMenu", "ToppleViewMenu",
                                        "ExtrasMenu", "ConfirmYesNoMenu"}));
    EXPECT_EQ(host.GetMenuModule(CZelString("MainMenu"))->GetMenuSelectionCount(), 7u);
    EXPECT_EQ(ActiveScreen(), "MainMenu");
    EXPECT_EQ(IsTestMode(), 0);
    EXPECT_EQ(TxAllowPostToppleCamAnimation(), 1);

    // Every screen is a screen base bound to the engine: the active one runs a frame and draws.
    for (ZELDWORD i = 0; i < host.GetGameModuleCount(); ++i)
        EXPECT_NE(dynamic_cast<CTxgBase*>(host.GetGameModule(i)), nullptr) << i;
    host.OnIdle();
    host.OnIdle();
    context->ClearLog();
    host.GetActiveModule()->Render();
    EXPECT_FALSE(context->GetCallLog().empty());

    host.ShutdownInternalDependencies();
    ExpectNothingLeft();
    EXPECT_EQ(host.GetGameModuleCount(), 0u);
    // Once ended (or never started) the exports do nothing.
    ZelGameShutdown();
    ZelGameStartup(nullptr);
    ExpectNothingLeft();
}

// Test mode registers the two test-mode scripts, the test-mode menu and the confirmation last;
// with a level named it starts at the loader and test mode stays on.
TEST_F(GameStartup, TestModeRegistersItsMenusAndStartsAtTheLoader)
{
    host.SetProperty(CZelString("startupmode"), CZelVariant("TEST"));
    host.SetProperty(CZelString("startupset"), CZelVariant("x.set"));
    host.SetProperty(CZelString("allowposttopplecamanimation"), CZelVariant("0"));
    Start();

    EXPECT_EQ(ScreenNames(), kScreens);
    EXPECT_EQ(MenuNames(),
              (std::vector<std::string>{"PlayMenu", "ToppleViewMenu", "TestModeMenu", "ConfirmYesNoMenu"}));
    EXPECT_EQ(host.GetMenuModule(CZelString("PlayMenu"))->GetMenuSelectionCount(), 7u); // the test-mode pause menu
    EXPECT_EQ(ActiveScreen(), "Loader");
    EXPECT_EQ(IsTestMode(), 1);
    EXPECT_EQ(TxAllowPostToppleCamAnimation(), 0);

    host.ShutdownInternalDependencies();
    ExpectNothingLeft();
}

// The loader's record as start-up builds it: no level, no menu-room level, the path as text; the
// engine's copy of it stands alone.
TEST(StartupHandOver, TheLoaderRecordCarriesThePathAndNoLevels)
{
    CZelVariant copy = TxMakeHandOverVariant(CZelString("x.set"));
    const TXGHANDOVERRECORD* record = CTxgBase::FindHandOver(&copy);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->pDominoSet, nullptr);
    EXPECT_EQ(record->pMenuRoomSet, nullptr);
    CTxgBase loader(CZelString("Loader"));
    CZelGameActivateParam param(nullptr, &copy, nullptr);
    CZelVariant* text = loader.GetActivateText(&param);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(CZelString(*text), "x.set");
}

// The property table: test mode, whether it stays, the post-topple camera flag and the first screen.
TEST_F(GameStartup, StartupPropertiesChooseModeFlagAndFirstScreen)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> properties;
        int testMode, stays, allow, names;
        const char* first;
        const char* loaderPath;
    };
    const Case cases[] = {
        {{}, 0, 1, 1, 1, "MainMenu", ""},
        {{{"startupmode", "TEST"}}, 1, 0, 1, 0, "", ""},
        {{{"startupmode", "testing"}, {"startupset", "x.set"}}, 0, 1, 1, 1, "MainMenu", ""},
        {{{"startupmode", "test"}, {"startupset", "x.set"}}, 1, 1, 1, 1, "Loader", "x.set"},
        {{{"startupmode", "Test"}, {"startupset", ""}}, 1, 1, 1, 1, "MainMenu", ""},
        {{{"startupmode", "test"}, {"startupmodule", "Credits"}}, 1, 0, 1, 1, "Credits", ""},
        {{{"allowposttopplecamanimation", "0"}}, 0, 1, 0, 1, "MainMenu", ""},
        {{{"allowposttopplecamanimation", "abc"}}, 0, 1, 0, 1, "MainMenu", ""},
        {{{"allowposttopplecamanimation", "1"}}, 0, 1, 1, 1, "MainMenu", ""},
        {{{"allowposttopplecamanimation", "12x"}, {"startupmode", "test"}}, 1, 0, 1, 0, "", ""},
    };
    for (const Case& c : cases)
    {
        StartupHost engine;
        std::string label;
        for (const auto& [name, value] : c.properties)
        {
            engine.SetProperty(CZelString(name), CZelVariant(value));
            label += std::string(name) + "=" + value + " ";
        }
        SCOPED_TRACE(label);
        const TxStartupChoice choice = TxReadStartupProperties(&engine);
        EXPECT_EQ(choice.testMode, c.testMode);
        EXPECT_EQ(choice.testModeStays != 0 && choice.testMode != 0, c.testMode != 0 && c.stays != 0);
        EXPECT_EQ(choice.allowPostToppleCamAnimation, c.allow);
        EXPECT_EQ(choice.namesFirstScreen, c.names);
        EXPECT_STREQ(choice.firstScreen, c.first);
        EXPECT_STREQ(choice.loaderPath, c.loaderPath);
    }
}

// Test mode without a level and without a screen names none: the engine's own choice stands, and
// test mode is off.
TEST_F(GameStartup, TestModeWithoutLevelOrScreenNamesNoneAndEndsTestMode)
{
    host.SetProperty(CZelString("startupmode"), CZelVariant("test"));
    Start();
    EXPECT_EQ(host.GetActiveModule(), nullptr);
    EXPECT_EQ(IsTestMode(), 0);
    // The menus were registered while test mode was on.
    EXPECT_EQ(MenuNames().size(), 4u);
    host.ShutdownInternalDependencies();
    ExpectNothingLeft();
}

// With an audio engine the audio interface is installed over it, and goes at the end.
TEST_F(GameStartup, AnAudioEngineGetsAnAudioInterface)
{
    UseAudio();
    Start();
    ASSERT_NE(TumbleMgr_GetAudioModule(), nullptr);
    EXPECT_EQ(static_cast<CZelAudioInterface*>(TumbleMgr_GetAudioModule())->GetAudioEngine(), audio);
    EXPECT_EQ(ActiveScreen(), "MainMenu");
    host.ShutdownInternalDependencies();
    ExpectNothingLeft();
}

// Missing pieces: without a video engine the logo and font stay empty, without any template set
// file there is no standard set; each is named by one log line and start-up goes on to its screen.
TEST_F(GameStartup, MissingPiecesAreLoggedAndStartupGoesOn)
{
    CZelConsole* console = AddConsole("Tumblix");
    host.SetEngines(nullptr, &scripting, nullptr);
    Start();
    EXPECT_EQ(ActiveScreen(), "MainMenu");
    EXPECT_EQ(host.GetDefaultMenuMaterial(), nullptr);
    EXPECT_EQ(host.GetDefaultMenuFont(), nullptr);
    EXPECT_EQ(TxGetStandardTemplateSet(), nullptr);
    const auto count = [&](const std::string& part)
    {
        int n = 0;
        for (const std::string& line : Messages(console))
            n += line.find(part) != std::string::npos;
        return n;
    };
    EXPECT_EQ(count("menu logo"), 1);
    EXPECT_EQ(count("menu font"), 1);
    EXPECT_EQ(count("std.ats"), 1);
    EXPECT_EQ(count("Stock material 0 "), 1);
    EXPECT_EQ(MenuNames().size(), 11u);
    host.ShutdownInternalDependencies();
    host.SetEngines(video, &scripting, nullptr);
    ExpectNothingLeft();
}

// Without "std.ats" the demo set is opened; a set read from damaged bytes stays recorded and goes
// at the end.
TEST_F(GameStartup, TheDemoSetIsTriedAndADamagedSetStays)
{
    CZelConsole* console = AddConsole("Tumblix");
    {
        std::FILE* file = std::fopen((folder / "install" / "Data" / "stddemo.ats").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("not a template set", file);
        std::fclose(file);
    }
    Start();
    EXPECT_NE(TxGetStandardTemplateSet(), nullptr);
    EXPECT_FALSE(Logged(console, "No standard machine-template set"));
    EXPECT_EQ(ActiveScreen(), "MainMenu");
    host.ShutdownInternalDependencies();
    ExpectNothingLeft();
}
