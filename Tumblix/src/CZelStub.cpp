/*
 * Runs the game program from start to end: it opens the display, creates the engines, hands
 * control to the window system's loop and takes them down again, repeating this while a reset is
 * asked for. Run sets the order. Inside the loop, OnIdle advances the game and asks for a redraw,
 * and RenderFrame draws the active module; OnIdle leaves the loop when no module is active or the
 * game core was reported missing. Settings come from the properties, which the command line can
 * override, and from the user's configuration.
 */
#include "CZelStub.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "CZelInternalStartupModule.h"
#include "TxCallbacks.h"
#include "TxMessageSink.h"
#include "TxWindowSystem.h"
#include "vrtReportSettings.h"
#include "vrtRuntime.h"
#include "zelAudioEngine.h"
#include "zelConfig.h"
#include "zelEngineContainer.h"
#include "zelException.h"
#include "zelFile.h"
#include "zelGraphicsSettings.h"
#include "zelPhysicsEngine.h"
#include "zelPlugInMgr.h"
#include "zelScriptingEngine.h"
#include "zelTime.h"
#include "zelVContext.h"
#include "zelVariant.h"
#include "zelVideoEngine.h"
#include "zelVideoInit.h"

CZelStub* g_pTxEngine = nullptr;

namespace
{
// The window size when the display mode does not start with a width and a height.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

// The mode list the program offers, walked in this order: widths outermost, then heights, bit
// depths and refresh rates, so the list runs from the smallest mode to the largest.
constexpr int kModeSizes[] = {480, 600, 640, 768, 800, 864, 960, 1024, 1050, 1080, 1152, 1200, 1280, 1600, 1680, 1920};
constexpr int kModeBitDepths[] = {16, 24, 32};
constexpr int kModeRefreshRates[] = {60, 65, 70, 75};

// The frame rate reported for a frame drawn and swapped within one millisecond.
constexpr ZELDWORD kInstantFrameRate = 9999;

// The report form's host (a setting of the "Game" section) and the fixed parts of its address.
constexpr const char* kDefaultReportHost = "reports.tumblix.example";
constexpr const char* kReportFormPath = "/bugrep.php";
constexpr std::uint16_t kReportPort = 80;
constexpr int kReportByWebForm = 1;

// Indexed like the consoles array in StartLog, so both must keep the same order. Three characters
// hold two letters and the closing zero.
const char kLogPrefixes[4][3] = {"TX", "VI", "AI", "PH"};

// Every frame starts from cleared colour, depth and stencil buffers: what a screen leaves
// undrawn shows the clear colour, never the frame before (the back buffer's contents after a
// swap are undefined).
constexpr unsigned long kClearAllBuffers = 0xFFFFFFFFul;

// 16-bit copy of an 8-bit text for the network services library.
std::u16string Wide(const CZelString& text)
{
    const zelwchar* wide = text.GetWString();
    return std::u16string(wide != nullptr ? wide : u"");
}
} // namespace

// The fraction is cut off: 16 ms gives 62, not 62.5, and a frame of more than 1000 ms gives 0.
// Zero is caught first to avoid dividing by it.
ZELDWORD TxFrameRateFromMilliseconds(std::uint64_t milliseconds)
{
    if (milliseconds == 0)
        return kInstantFrameRate;
    return static_cast<ZELDWORD>(1000.0 / static_cast<double>(milliseconds));
}

// Both interfaces are kept by reference and must outlive the engine. The consoles are members, and
// the base is given pointers to them.
CZelStub::CZelStub(ITxWindowSystem& windowSystem, ITxMessageSink& messageSink)
    : m_WindowSystem(windowSystem), m_MessageSink(messageSink), m_MainConsole("Tumblix", OnMainConsoleRecv),
      m_VideoConsole("Video", OnVideoConsoleRecv), m_AudioConsole("Audio", OnAudioConsoleRecv),
      m_PhysicsConsole("Physics", OnPhysicsConsoleRecv)
{
    AddConsole(&m_MainConsole);
    AddConsole(&m_VideoConsole);
    AddConsole(&m_AudioConsole);
    AddConsole(&m_PhysicsConsole);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // A default: Init applies the command line later, so InternalModule=other there names another
    // core.
    SetProperty(CZelString("InternalModule"), CZelVariant("tumblemgr"));
}

// The consoles are destroyed before the base class is, so the base must let go of its pointers to
// them here.
CZelStub::~CZelStub()
{
    RemoveConsole(&m_PhysicsConsole);
    RemoveConsole(&m_AudioConsole);
    RemoveConsole(&m_VideoConsole);
    RemoveConsole(&m_MainConsole);
}

// ---------------------------------------------------------------------------------------------
// Run cycle

void CZelStub::Run()
{
    Run(0, nullptr);
}

int CZelStub::Run(int argc, char** argv)
{
    // Each pass is a full start and stop. The flag is cleared first, so a further pass needs a
    // reset asked for during this one.
    do
    {
        SetResetOnMainLoopEnd(0);
        if (!Init(TX_PROGRAM_TITLE, argc, argv))
            continue; // the reset flag is still 0: the run ends
        CreateEngines();
        CZelGameInitParam init(this, nullptr);
        // The startup module has to be active before the loop starts, because OnIdle leaves the
        // loop when no module is: hence add it, name it as the initial one, then switch.
        AddGameModule(new CZelInternalStartupModule(), &init, 0);
        SetInitialModule(CZelString(TX_STARTUP_MODULE_NAME), CZelVariant(0L));
        PercolateGameModules();
        MainLoop();
        // The game core goes while the engines still exist, then the engines, then the libraries
        // that Init started.
        ShutdownInternalDependencies();
        DestroyEngines();
        Shutdown();
    } while (GetResetOnMainLoopEnd() != 0);
    return 0;
}

void CZelStub::ApplyCommandLineProperties(int argc, char** argv)
{
    // Starts after the program's own name. The first equals sign splits: "a=b=c" sets a to "b=c",
    // and arguments without one are passed over. A reset applies them again, over values changed
    // during the last pass.
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        const char* equals = argument != nullptr ? std::strchr(argument, '=') : nullptr;
        if (equals == nullptr)
            continue;
        const CZelString name(argument, static_cast<int>(equals - argument));
        SetProperty(name, CZelVariant(equals + 1));
    }
}

int CZelStub::Init(const char* title, int argc, char** argv)
{
    // Without this, a core reported missing in one pass would end the next at its first idle step.
    m_bGameCoreMissing = 0;
    ApplyCommandLineProperties(argc, argv);
    vrtInit();
    zelVideoInit();
    // The log file's place is built from these folders, so they are set before StartLog runs and
    // before the first setting is read.
    zelSetDefaultSysPath(title, TX_CONFIG_FILE);
    zelSetDefaultUserPath(title, TX_CONFIG_FILE);
    StartLog();
    SetUpErrorReporting();
    m_MainConsole.Log(CZelString(title), ZEL_MSG_INFO, ZEL_PRI_NORMAL);
    m_MainConsole.Log(GetExeFileVersionString(), ZEL_MSG_INFO, ZEL_PRI_NORMAL);

    int glutArgc = argc;
    m_WindowSystem.Init(&glutArgc, argv);
    if (!ChooseDisplayMode())
        return 0;
    return OpenDisplay(title) ? 1 : 0;
}

void CZelStub::StartLog()
{
    // A read-only installation logs under the user folder instead: a new cycle starts both anew.
    const CZelString logFile = zelGetSysPath() + TX_LOG_FILE;
    zelDeleteFile(logFile.GetString());
    zelDeleteFile((zelGetUserPath() + TX_LOG_FILE).GetString());
    CZelConsole* consoles[4] = {&m_MainConsole, &m_VideoConsole, &m_AudioConsole, &m_PhysicsConsole};
    for (int i = 0; i < 4; ++i)
    {
        consoles[i]->SetLogFile(logFile);
        consoles[i]->SetLogFilePrefix(CZelString(kLogPrefixes[i]));
        consoles[i]->SetLogFilePriority(ZEL_PRI_NORMAL);
    }
}

void CZelStub::SetUpErrorReporting()
{
    const CZelString host = zelReadUserConfigString("Game", "ReportHost", kDefaultReportHost);
    vrtSetErrRepServer(u"tumblix", Wide(host + kReportFormPath).c_str(), kReportPort);
    vrtSetErrorReportStyle(kReportByWebForm);
    vrtSetErrRepLogin(u"", u"");
    vrtSetErrRepUpdateApp(u"txdemoupdate");
    vrtSetErrorRepAppPath(Wide(zelGetSysPath()).c_str());
    vrtSetErrorRepReportPath(Wide(zelGetUserPath()).c_str());
    // Comes last, so the handling is installed with the server and paths already set.
    vrtOverloadExceptionHandling();
}

void CZelStub::SetCrashReportNotes(const char* notes)
{
    vrtSetExceptionInternalNotes(notes);
}

// ---------------------------------------------------------------------------------------------
// Display mode and window

bool CZelStub::ChooseDisplayMode()
{
    m_strDisplayMode = zelReadUserConfigString("Graphics", "DisplayMode", TX_NO_DISPLAY_MODE);
    m_bFullScreen = static_cast<int>(zelReadUserConfigDWord("Graphics", "FullScreen", ZEL_DEFAULT_FULL_SCREEN));
    // Goes through a signed 32-bit value so that a stored 0xFFFFFFFF reads as -1 and not as
    // 4294967295 where ZELLONG is wider.
    m_nAntiAliasingLevel =
        static_cast<ZELLONG>(static_cast<std::int32_t>(zelReadUserConfigDWord("Graphics", "AntiAliasingLevel", 1)));
    // With level 4, "1024x768:32@60" gets a tab and " fsaa4x" at its end. A mode saved by the
    // fallback below already has such a part, and the search keeps it from being added twice.
    if (m_nAntiAliasingLevel >= 1 && m_strDisplayMode.Find(CZelString("fsaa")) < 0)
        m_strDisplayMode += FormatString("\t fsaa%dx", static_cast<int>(m_nAntiAliasingLevel));

    if (m_WindowSystem.IsModePossible(m_strDisplayMode.GetString(), m_bFullScreen != 0))
        return true;
    T_ZELArray<CZelString*> modes;
    GetSupportedDisplayModes(modes);
    const bool found = modes.GetSize() > 0;
    if (found)
    {
        // The list runs upward, so the last entry has the greatest width, then height, depth and
        // rate among the possible modes. It is saved, so the next start tries it first.
        m_strDisplayMode = *modes[modes.GetSize() - 1];
        zelWriteUserConfigString("Graphics", "DisplayMode", m_strDisplayMode.GetString());
        zelWriteUserConfigDWord("Graphics", "FullScreen", static_cast<ZELDWORD>(m_bFullScreen));
    }
    // The strings belong to the caller of GetSupportedDisplayModes; the chosen one was copied
    // above.
    for (ZELDWORD i = 0; i < modes.GetSize(); ++i)
        delete modes[i];
    if (found)
        return true;
    m_strDisplayMode = "";
    ShowMessage(CZelString("Could not detect any compatible display modes! Press any key to quit."));
    return false;
}

void CZelStub::GetSupportedDisplayModes(T_ZELArray<CZelString*>& modes)
{
    const int level = static_cast<int>(GetDesiredAntiAliasingLevel());
    // Asks about 16 x 16 x 3 x 4 = 3072 combinations, odd shapes such as 480x1920 included, and
    // adds a new string for each possible one, which the caller must delete.
    for (int width : kModeSizes)
        for (int height : kModeSizes)
            for (int bits : kModeBitDepths)
                for (int rate : kModeRefreshRates)
                {
                    CZelString mode = FormatString("%dx%d:%d@%d \tfsaa%dx", width, height, bits, rate, level);
                    if (m_WindowSystem.IsModePossible(mode.GetString(), m_bFullScreen != 0))
                        modes.Add(new CZelString(mode));
                }
}

// A window never opens larger than the room the screen gives it (with its title bar and frame):
// a mode that does not fit is scaled down, keeping its shape, to the largest size that does.
void CZelStub::FitWindowToScreen()
{
    int roomWidth = 0;
    int roomHeight = 0;
    if (!m_WindowSystem.GetWindowRoom(roomWidth, roomHeight))
        return;
    if (m_nWidth <= roomWidth && m_nHeight <= roomHeight)
        return;
    // The smaller ratio makes both sides fit: 1600x1200 in a room of 1280x600 has ratios 0.8 and
    // 0.5 and becomes 800x600. Rounding down keeps it inside, and at least one pixel is left.
    const double scale = std::min(double(roomWidth) / double(m_nWidth), double(roomHeight) / double(m_nHeight));
    m_nWidth = std::max(1, static_cast<int>(std::floor(double(m_nWidth) * scale)));
    m_nHeight = std::max(1, static_cast<int>(std::floor(double(m_nHeight) * scale)));
}

bool CZelStub::OpenDisplay(const char* title)
{
    m_nWidth = kDefaultWidth;
    m_nHeight = kDefaultHeight;
    int width = 0;
    int height = 0;
    // Both numbers must be read: "1024x768:32@60" gives 1024 and 768, while "1024" alone fills
    // width but keeps the defaults in force, which is why locals are read first.
    if (std::sscanf(m_strDisplayMode.GetString(), "%dx%d", &width, &height) == 2)
    {
        m_nWidth = width;
        m_nHeight = height;
    }

    if (m_bFullScreen)
    {
        if (!m_WindowSystem.IsModePossible(m_strDisplayMode.GetString(), true) ||
            !m_WindowSystem.EnterGameMode(m_strDisplayMode.GetString(), title))
        {
            ShowMessage(
                FormatString("Could not enter display mode %s. Press any key to quit.", m_strDisplayMode.GetString()));
            return false;
        }
    }
    else
    {
        FitWindowToScreen();
        m_WindowSystem.CreateGameWindow(m_nWidth, m_nHeight, title, m_strDisplayMode.GetString());
    }
    m_WindowSystem.RegisterCallbacks();
    m_WindowSystem.HideCursor();
    SetRenderWidth(m_nWidth);
    SetRenderHeight(m_nHeight);
    // Run relies on RunMainLoop returning when the window closes, since the shutdown steps follow
    // it.
    m_WindowSystem.ContinueOnWindowClose();
    return true;
}

void CZelStub::ShowMessage(const CZelString& text)
{
    m_MessageSink.Show(text);
    m_MainConsole.Log(text, ZEL_MSG_ERROR, ZEL_PRI_HIGHEST);
}

// ---------------------------------------------------------------------------------------------
// Engines

CZelString CZelStub::ReadModuleProperty(const char* name) const
{
    const CZelVariant* value = GetProperty(CZelString(name));
    return value != nullptr ? CZelString(*value) : CZelString("");
}

// Shows and logs the text, then throws: the callers go on to use the engine pointer without
// another check and count on not getting control back. The format needs exactly one %s.
void CZelStub::FailEngine(const char* format, const CZelString& moduleName)
{
    const CZelString text = FormatString(format, moduleName.GetString());
    ShowMessage(text);
    ZEL_THROW(3, text.GetString());
}

void CZelStub::CreateEngines()
{
    CreateVideoEngine();
    CreateAudioEngine();
    CreatePhysicsEngine();
    CreateScriptingEngine();
    zelLoadPlugIns(zelGetSysPath() + "Data/PlugIns");
}

void CZelStub::CreateVideoEngine()
{
    const CZelString module = ReadModuleProperty("VideoModule");
    m_pVideoContainer = new CZelEngineContainer(module.GetString(), "CreateVideoEngine", "DestroyVideoEngine");
    m_pVideoEngine = static_cast<CZelVideoEngine*>(m_pVideoContainer->GetEngine());
    if (m_pVideoEngine == nullptr)
        FailEngine("Could not create the video engine from the module '%s'", module);
    // The console is attached before Init, so what the engine reports while starting can reach the
    // log.
    m_pVideoEngine->AddConsole(&m_VideoConsole);
    m_pVideoEngine->Init();
    m_pRenderContext = m_pVideoEngine->CreateContext(nullptr);
    m_pVideoEngine->SetContext(m_pRenderContext);
}

void CZelStub::CreateAudioEngine()
{
    const CZelVariant* load = GetProperty(CZelString("loadaudiolib"));
    // The exact text "0" turns audio off; a missing property or another text, "false" included,
    // lets it load.
    if (load != nullptr && CZelString(*load).Compare(CZelString("0")) == 0)
        return;
    const CZelString module = ReadModuleProperty("AudioModule");
    m_pAudioContainer = new CZelEngineContainer(module.GetString(), "CreateAudioEngine", "DestroyAudioEngine");
    m_pAudioEngine = static_cast<CZelAudioEngine*>(m_pAudioContainer->GetEngine());
    // Without an audio engine the game runs silent.
    if (m_pAudioEngine == nullptr)
        return;
    m_pAudioEngine->AddConsole(&m_AudioConsole);
    m_pAudioEngine->Init();
}

void CZelStub::CreatePhysicsEngine()
{
    const CZelString module = ReadModuleProperty("PhysicsModule");
    m_pPhysicsContainer = new CZelEngineContainer(module.GetString(), "CreatePhysicsEngine", "DestroyPhysicsEngine");
    m_pPhysicsEngine = static_cast<CZelPhysicsEngine*>(m_pPhysicsContainer->GetEngine());
    if (m_pPhysicsEngine == nullptr)
        FailEngine("Could not create the physics engine from the module '%s'", module);
    // Same order as for video: console first, then Init. A missing physics engine ends the start,
    // where missing audio does not.
    m_pPhysicsEngine->AddConsole(&m_PhysicsConsole);
    m_pPhysicsEngine->Init();
}

void CZelStub::CreateScriptingEngine()
{
    const CZelString module = ReadModuleProperty("ScriptingModule");
    m_pScriptingContainer =
        new CZelEngineContainer(module.GetString(), "CreateScriptingEngine", "DestroyScriptingEngine");
    m_pScriptingEngine = static_cast<CZelScriptingEngine*>(m_pScriptingContainer->GetEngine());
    if (m_pScriptingEngine == nullptr)
        FailEngine("Could not create the scripting engine from the module '%s'", module);
    m_pScriptingEngine->Init();
}

void CZelStub::DestroyEngines()
{
    // Each engine is shut down before the container that supplied it is deleted. Clearing the
    // pointers lets a second call do nothing and gives the next pass an empty start.
    if (m_pPhysicsContainer != nullptr)
    {
        if (m_pPhysicsEngine != nullptr)
            m_pPhysicsEngine->Destroy();
        delete m_pPhysicsContainer;
        m_pPhysicsContainer = nullptr;
        m_pPhysicsEngine = nullptr;
    }
    if (m_pAudioContainer != nullptr)
    {
        if (m_pAudioEngine != nullptr)
            m_pAudioEngine->Destroy();
        delete m_pAudioContainer;
        m_pAudioContainer = nullptr;
        m_pAudioEngine = nullptr;
    }
    if (m_pVideoContainer != nullptr)
    {
        if (m_pVideoEngine != nullptr)
        {
            // The context comes from the video engine and must go before it.
            if (m_pRenderContext != nullptr)
                m_pVideoEngine->DestroyContext(m_pRenderContext);
            m_pRenderContext = nullptr;
            m_pVideoEngine->Destroy();
        }
        delete m_pVideoContainer;
        m_pVideoContainer = nullptr;
        m_pVideoEngine = nullptr;
    }
    if (m_pScriptingContainer != nullptr)
    {
        if (m_pScriptingEngine != nullptr)
            m_pScriptingEngine->Destroy();
        delete m_pScriptingContainer;
        m_pScriptingContainer = nullptr;
        m_pScriptingEngine = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Main loop

void CZelStub::MainLoop()
{
    // Remembers whether confining worked, so Shutdown releases the cursor just when it was really
    // confined; in a window it is left free.
    if (m_bFullScreen)
        m_bCursorClipped = m_WindowSystem.ConfineCursorToScreen() ? 1 : 0;
    m_WindowSystem.RunMainLoop();
}

void CZelStub::Shutdown()
{
    if (m_bCursorClipped)
    {
        m_WindowSystem.ReleaseCursor();
        m_bCursorClipped = 0;
    }
    vrtDestroy();
    zelVideoDestroy();
}

void CZelStub::OnIdle()
{
    CZelGameEngine::OnIdle();
    // Checked after the base step, so a module that ends or a missing core reported during it
    // stops the loop in the same idle call, without another redraw.
    if (GetActiveModule() != nullptr && !m_bGameCoreMissing)
        m_WindowSystem.PostRedisplay();
    else
        m_WindowSystem.LeaveMainLoop();
}

void CZelStub::RenderFrame()
{
    CZelGameModule* module = GetActiveModule();
    if (module == nullptr || module->IsRetiring() || m_pVideoEngine == nullptr)
        return;
    CZelVContext* context = m_pVideoEngine->GetContext();
    if (context == nullptr)
        return;
    // The time covers drawing and the buffer swap: 20 ms for both gives a rate of 50.
    const std::uint64_t start = zelGetTimeElapsed();
    context->BeginRender();
    context->Clear(kClearAllBuffers);
    module->Render();
    context->EndRender();
    m_WindowSystem.SwapBuffers();
    m_nRenderFrameRate = TxFrameRateFromMilliseconds(zelGetTimeElapsed() - start);
}

void CZelStub::ReportGameCoreNotLoaded(const CZelString& moduleName, const CZelString& reason)
{
    ShowMessage(FormatString("the game core could not be loaded from the module '%s': %s", moduleName.GetString(),
                             reason.GetString()));
    // Makes OnIdle leave the loop at its next check; Init clears it for a later pass.
    m_bGameCoreMissing = 1;
}

EZelKeyboardState CZelStub::GetActiveKeyboardModifiers()
{
    // Bits outside the mask are dropped before the cast, so they cannot reach the caller as
    // modifiers.
    return static_cast<EZelKeyboardState>(m_WindowSystem.GetModifiers() & kTxModifierMask);
}
