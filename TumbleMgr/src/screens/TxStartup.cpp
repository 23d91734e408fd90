// The game's start-up and shutdown of the core (ZelGameStartup, ZelGameShutdown) and the
// process-wide state they keep. Both run on the game engine's thread; nothing here locks.
#include "TxStartup.h"

#include <cstdlib>
#include <iterator>
#include <strings.h>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxResources.h"
#include "TxSoundClipMgr.h"
#include "TxStartupScreens.h"
#include "TxStockAssets.h"
#include "TxStream.h"
#include "TxZelPhysicsModule.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "TxgLuaMenuModule.h"
#include "zelAudioInterface.h"
#include "zelConsole.h"
#include "zelFile.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVariant.h"
#include "zelVideoEngine.h"

#include "TxMachine.h"
#include "TxPlayerProfile.h"

namespace
{

CZelGameEngine* g_pEngine = nullptr;           // the game's engine while started; not owned
CTxZelScriptingModule* g_pScripting = nullptr; // the bridges the registry keeps without a reference
// Stays null when the engine has no audio engine; otherwise it holds the creation reference until
// the registry has ended.
CZelAudioInterface* g_pAudio = nullptr;
CTxoSoundClipMgr* g_pSoundClipMgr = nullptr; // owned
// Null until a start finds a template file that opens, and null again after shutdown.
CTxObject* g_pStandardSet = nullptr;         // owned
int g_bAllowPostToppleCamAnimation = 1;

// The game's sound clip manager: made, then initialised with the parameter.
CTxoSoundClipMgr* CreateSoundClipMgr(CZelGameInitParam* param)
{
    auto* manager = new CTxoSoundClipMgr();
    manager->Init(param);
    return manager;
}

void DestroySoundClipMgr(CTxoSoundClipMgr* manager)
{
    // Shutdown has to come first, because the Release may end the object.
    manager->Shutdown();
    manager->Release();
}

// The standard template set from the first of the two files that opens, loaded catalogued
// (flags 0xA); a set whose load fails stays. Null when neither file opens.
CTxObject* LoadStandardTemplateSet()
{
    const CZelString data = GetDataPath();
    const CZelString standard = data + "std.ats";
    CTxObject* set = nullptr;
    // The set is stored before its load is tried. A standard file that opens but fails to load
    // therefore still counts as found, and the demo file is not tried after it.
    auto tryFile = [&set](const CZelString& path)
    {
        CTxFileStream stream(path, TX_FILESTREAM_READ);
        if (!stream.IsValid())
            return;
        auto* templates = new CTxMachineTemplateSet(nullptr);
        set = templates;
        if (templates->Load(&stream, 0xA) != 0)
            LogToConsoles(TX_MSG_WARNING, "The machine-template set %s did not load", path.GetString());
    };
    if (zelDoesFileExist(standard.GetString()))
        tryFile(standard);
    // Reached with null when std.ats does not exist or exists but cannot be opened. The demo file
    // needs no existence test of its own, since tryFile returns quietly on an invalid stream.
    if (set == nullptr)
        tryFile(data + "stddemo.ats");
    if (set == nullptr)
        LogToConsoles(TX_MSG_WARNING, "No standard machine-template set: neither %s nor %sstddemo.ats opens",
                      standard.GetString(), data.GetString());
    return set;
}

void DestroyStandardTemplateSet()
{
    if (g_pStandardSet == nullptr)
        return;
    g_pStandardSet->Release();
    g_pStandardSet = nullptr;
}

void AttachStartupProfile(CZelGameEngine* engine)
{
    // Without a self player no profile is loaded, and the start goes on.
    if (CZelPlayer* player = engine->GetSelfPlayer())
        LoadStartupProfile(player);
}

void ReleaseStartupProfile(CZelGameEngine* engine)
{
    if (CZelPlayer* player = engine->GetSelfPlayer())
        ReleasePlayerProfile(player);
}

// Step 1: every console named exactly "Tumblix" receives the core's log through a wrapper the
// registry alone holds.
void WrapConsoles(CZelGameEngine* engine)
{
    T_ZELArray<CZelConsole*>& consoles = engine->GetConsoles();
    for (ZELDWORD i = 0; i < consoles.GetSize(); ++i)
    {
        CZelConsole* console = consoles[i];
        const char* name = console != nullptr ? console->GetName() : nullptr;
        if (name == nullptr || CZelString(name) != "Tumblix")
            continue;
        auto* wrapper = new CTxConsole(console);
        TumbleMgr_AddConsole(wrapper);
        wrapper->Release();
    }
}

void InstallBridges(CZelGameEngine* engine)
{
    // Unlike the video and physics bridges below, this one is not released after it is handed
    // over: g_pScripting keeps the creation reference, and ZelGameShutdown gives it back after
    // TumbleMgr_Destroy.
    g_pScripting = new CTxZelScriptingModule(engine->GetScriptingEngine());
    TumbleMgr_SetScriptingModule(g_pScripting);

    auto* video = new CTxZelVideoModule(engine->GetVideoEngine());
    TumbleMgr_SetVideoModule(video);
    video->Release();

    // Without an audio engine no audio module is set at all, whereas the other bridges are made
    // whatever their engine pointer is.
    if (engine->GetAudioEngine() != nullptr)
    {
        g_pAudio = new CZelAudioInterface();
        g_pAudio->SetAudioEngine(engine->GetAudioEngine());
        TumbleMgr_SetAudioModule(g_pAudio);
    }

    auto* physics = new CTxZelPhysicsModule(engine->GetPhysicsEngine());
    TumbleMgr_SetPhysicsModule(physics);
    physics->Release();
}

// Steps 8 to 11: the stock materials, the menu logo, the warmed caches and the menu font. Each
// missing piece is logged once and left empty.
void LoadMenuAssets(CZelGameEngine* engine)
{
    TxStockAssetsLoadStockMaterials();
    for (int slot = 0; slot < TX_STOCK_MATERIAL_COUNT; ++slot)
        if (TumbleMgr_GetStockMaterial(slot) == nullptr)
            LogToConsoles(TX_MSG_WARNING, "Stock material %d is missing", slot);

    CZelVMaterial* logo = LoadResourceMaterial(147, "SURFACE", "TumblixMenuLogo", TXMATERIAL_DETECT, 0);
    if (logo == nullptr)
        LogToConsoles(TX_MSG_WARNING, "The menu logo (SURFACE 147) is missing");
    // Set even when null. ZelGameShutdown fetches the material back from the engine and releases
    // it there, so this function keeps no pointer of its own.
    engine->SetDefaultMenuMaterial(logo);

    // The results are dropped because the calls are made only to fill the caches. The button
    // font's cache is emptied again by TxReleaseButtonFont at shutdown.
    TumbleMgr_GetRadialGradient();
    TumbleMgr_GetMenuNewMaterial();
    GetButtonFont();

    // A font that was created but whose resource fails to load is still given to the engine; only
    // a font that could not be created leaves the default null.
    CZelVFont* font = nullptr;
    if (CZelVideoEngine* video = engine->GetVideoEngine())
    {
        font = video->CreateFontA();
        if (font != nullptr && LoadResourceFont(148, "SURFACE", font) == 0)
            LogToConsoles(TX_MSG_WARNING, "The menu font (SURFACE 148) is missing");
    }
    if (font == nullptr)
        LogToConsoles(TX_MSG_WARNING, "The menu font could not be made: no video engine");
    engine->SetDefaultMenuFont(font);
}

void RegisterMenus(CZelGameEngine* engine, CZelGameInitParam* param, int testMode)
{
    const TxStartupMenu* menus = nullptr;
    const int count = TxGetStartupMenus(testMode, &menus);
    for (int i = 0; i < count; ++i)
    {
        // A missing script is only logged: the menu is still added, with empty text, so the
        // engine's menu list keeps its full length.
        const CZelString script = LoadResourceText(menus[i].textId);
        if (script.IsEmpty())
            LogToConsoles(TX_MSG_WARNING, "The script of menu %s (TEXT %u) is missing", menus[i].name, menus[i].textId);
        engine->AddMenuModule(
            new CTxgLuaMenuModule(engine, g_pScripting, TumbleMgr_GetVideoModule(), CZelString(menus[i].name), script),
            param, 0);
    }
    // The scripts are parsed in one pass over the engine's whole menu list, so every menu must
    // have been added before this point, and the menus are initialised only after parsing.
    engine->DestroyMenuModules();
    if (g_pScripting != nullptr)
        g_pScripting->ParseMenuScripts(engine->GetMenuModules());
    engine->InitMenuModules();
}

int PropertyText(CZelGameEngine* engine, const char* name, CZelString& out)
{
    // The return value tells an absent property from an empty one: absent gives 0 and leaves out
    // untouched, present but empty gives 1 and an empty string. The startupset choice depends on
    // that difference.
    const CZelVariant* property = engine->GetProperty(CZelString(name));
    if (property == nullptr)
        return 0;
    out = CZelString(*property);
    return 1;
}

// The position is the screen's index for TxGetStartupScreenName, and ZelGameStartup adds the
// screens in this order. A row too few would leave a null name at the end; a row too many does not
// compile.
constexpr const char* kScreenNames[TX_STARTUP_SCREEN_COUNT] = {
    "MainMenu", "Options",    "LevelSelect",   "Loader",  "LoadFailed",   "LevelIntro",       "MainPlay",
    "Restart",  "ToppleView", "LoseGame",      "WinGame", "LoadGame",     "SaveGame",         "NavHelp",
    "ClueView", "BugReport",  "BugReportSend", "Credits", "Achievements", "LoadCustomPuzzle", "DemoEnding"};

// Each row pairs a menu name with the TEXT resource of its script. A name can have another script
// per mode: PlayMenu uses 232 here and 142 in the normal table, while ConfirmYesNoMenu uses 151 in
// both.
constexpr TxStartupMenu kTestMenus[] = {
    {"PlayMenu", 232}, {"ToppleViewMenu", 297}, {"TestModeMenu", 296}, {"ConfirmYesNoMenu", 151}};
constexpr TxStartupMenu kNormalMenus[] = {{"MainMenu", 184},    {"PlayMenu", 142},         {"LoseGameMenu", 168},
                                          {"QuitMenu", 196},    {"LevelSelectMenu", 199},  {"TutorialQuizMenu", 223},
                                          {"AchieveMenu", 229}, {"MainLoadGameMenu", 231}, {"ToppleViewMenu", 293},
                                          {"ExtrasMenu", 295},  {"ConfirmYesNoMenu", 151}};

} // namespace

const char* TxGetStartupScreenName(int index)
{
    // An index below zero or past the last screen gives null instead of reading outside the table.
    return index >= 0 && index < TX_STARTUP_SCREEN_COUNT ? kScreenNames[index] : nullptr;
}

int TxGetStartupMenus(int testMode, const TxStartupMenu** out)
{
    // The rows are static, so the caller must not free them. A null out asks for the count alone:
    // 4 in test mode, 11 otherwise.
    const TxStartupMenu* rows = testMode != 0 ? kTestMenus : kNormalMenus;
    if (out != nullptr)
        *out = rows;
    return testMode != 0 ? int(std::size(kTestMenus)) : int(std::size(kNormalMenus));
}

TxStartupChoice TxReadStartupProperties(CZelGameEngine* engine)
{
    // A null engine returns these defaults unchanged.
    TxStartupChoice choice;
    if (engine == nullptr)
        return choice;
    CZelString text;
    // An absent property means normal mode. Case is ignored, so "Test" works, but "test1" does
    // not.
    choice.testMode = PropertyText(engine, "startupmode", text) && strcasecmp(text.GetString(), "test") == 0;
    // Leading digits only: a value without any reads 0 and switches the animation off.
    if (PropertyText(engine, "allowposttopplecamanimation", text) && std::atoi(text.GetString()) == 0)
        choice.allowPostToppleCamAnimation = 0;

    // Normal mode opens MainMenu. In test mode startupset wins over startupmodule: a non-empty
    // value opens Loader with that path, an empty one opens MainMenu, and only when it is absent
    // is startupmodule read.
    if (choice.testMode == 0)
    {
        choice.namesFirstScreen = 1;
        choice.firstScreen = "MainMenu";
    }
    else if (PropertyText(engine, "startupset", text))
    {
        choice.namesFirstScreen = 1;
        if (text.IsEmpty())
        {
            choice.firstScreen = "MainMenu";
        }
        else
        {
            choice.firstScreen = "Loader";
            choice.loaderPath = text;
        }
    }
    else
    {
        if (PropertyText(engine, "startupmodule", text))
        {
            choice.namesFirstScreen = 1;
            choice.firstScreen = text;
        }
        // Applies with or without a startupmodule. The test menus are still registered, since
        // ZelGameStartup drops the mode only at its very end.
        choice.testModeStays = 0;
    }
    return choice;
}

CTxObject* TxGetStandardTemplateSet()
{
    // The caller gets no reference of its own; the pointer holds until ZelGameShutdown.
    return g_pStandardSet;
}

int TxAllowPostToppleCamAnimation()
{
    return g_bAllowPostToppleCamAnimation;
}

void ZelGameStartup(CZelGameInitParam* param)
{
    // Without an engine nothing is started and g_pEngine stays null, so a later ZelGameShutdown
    // returns at once too.
    CZelGameEngine* engine = param != nullptr ? param->GetGameEngine() : nullptr;
    if (engine == nullptr)
        return;
    // The consoles come first so that the warnings logged by the later steps have somewhere to go.
    WrapConsoles(engine);
    InstallBridges(engine);

    TxSetGameEngine(engine);
    g_pEngine = engine;
    engine->SetMenuExecSoundEffectName(CZelString("menu_decision"));
    engine->SetMenuHoverSoundEffectName(CZelString("menu_hover"));

    // The bridges are already registered here, and the menu assets are loaded only after this
    // call; keep that order.
    TumbleMgr_Init();
    LoadMenuAssets(engine);

    g_pSoundClipMgr = CreateSoundClipMgr(param);
    SetSoundClipManager(g_pSoundClipMgr);

    // With an empty install path the template files are not looked for, and no warning is logged
    // about them.
    if (!GetInstallPath().IsEmpty())
        g_pStandardSet = LoadStandardTemplateSet();

    const TxStartupChoice choice = TxReadStartupProperties(engine);
    // Test mode holds from here; it can only fall when the first screen is named below.
    TxSetTestMode(choice.testMode);
    g_bAllowPostToppleCamAnimation = choice.allowPostToppleCamAnimation;

    // All screens are added before SetInitialModule below names one of them.
    for (int i = 0; i < TX_STARTUP_SCREEN_COUNT; ++i)
        engine->AddGameModule(TxCreateStartupScreen(kScreenNames[i]), param, 0);
    RegisterMenus(engine, param, choice.testMode);

    AttachStartupProfile(engine);

    if (choice.namesFirstScreen != 0)
    {
        // Only the Loader choice carries a path, which travels to that screen as its hand-over
        // value; any other first screen receives a plain 0.
        if (!choice.loaderPath.IsEmpty())
            engine->SetInitialModule(choice.firstScreen, TxMakeHandOverVariant(choice.loaderPath));
        else
            engine->SetInitialModule(choice.firstScreen, CZelVariant(0));
    }
    // Normal mode gives 0 either way. Test mode with startupset keeps its value, and test mode
    // without it falls to 0 here, after the screens and menus were set up under it.
    TxSetTestMode(choice.testModeStays != 0 ? choice.testMode : 0);
}

void ZelGameShutdown()
{
    // A null engine means no start took place or it was already shut down, so a second call does
    // nothing.
    CZelGameEngine* engine = g_pEngine;
    if (engine == nullptr)
        return;
    ReleaseStartupProfile(engine);

    if (CZelVMaterial* material = engine->GetDefaultMenuMaterial())
    {
        // The engine's pointer is cleared right after the release, so that it does not go on
        // naming a material whose reference was given up. The font below is handled the same way.
        material->Release();
        engine->SetDefaultMenuMaterial(nullptr);
    }
    if (CZelVFont* font = engine->GetDefaultMenuFont())
    {
        font->Release();
        engine->SetDefaultMenuFont(nullptr);
    }
    // The cached button font belongs to this video engine too: a later start makes its own.
    TxReleaseButtonFont();

    if (CTxBasicDominoSet* active = TumbleMgr_GetActiveDominoSet())
    {
        // The level is destroyed while the registry and its modules are still there, then the
        // active pointer is cleared so that it names no destroyed level.
        TumbleMgr_DestroyObject(active);
        TumbleMgr_SetActiveDominoSet(nullptr);
    }

    if (g_pSoundClipMgr != nullptr)
    {
        // Unregistered before it is destroyed, so that the core no longer points to a manager that
        // is going away.
        SetSoundClipManager(nullptr);
        DestroySoundClipMgr(g_pSoundClipMgr);
        g_pSoundClipMgr = nullptr;
    }

    // The menus' Lua state is freed through the bridge, so this must happen before the bridge's
    // own reference is released further down.
    if (g_pScripting != nullptr)
        g_pScripting->LuaFreeState("ZelGameMenus");

    // The set's reference is given back while the registry still exists; TumbleMgr_Destroy
    // follows.
    DestroyStandardTemplateSet();

    TumbleMgr_Destroy();
    // The registry keeps these two bridges without a reference: theirs goes once it let go.
    if (g_pScripting != nullptr)
    {
        g_pScripting->Release();
        g_pScripting = nullptr;
    }
    if (g_pAudio != nullptr)
    {
        g_pAudio->Release();
        g_pAudio = nullptr;
    }
    // The remaining process-wide values return to their starting state, so a later ZelGameStartup
    // inherits nothing from this run. Clearing g_pEngine last marks the core as stopped.
    g_bAllowPostToppleCamAnimation = 1;
    TxSetTestMode(0);
    TxSetGameEngine(nullptr);
    g_pEngine = nullptr;
}
