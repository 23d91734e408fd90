/*
 * Brings the editor's libraries, engines and core up in order, and takes them down again.
 * InitInstance starts the libraries, loads the four engines, connects them to the core through
 * bridges, adds the consoles and opens the main window. Any step may fail and leave a partial
 * start, so ExitInstance checks flags and pointers to see what is up. Console messages can come
 * from any thread and are only posted to m_Queue, with the application object passed as the
 * callback parameter.
 */
#include "CEditorApp.h"

#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "EditorFolders.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "EditorUtil.h"
#include "TumbleMgr.h"
#include "TxZelPhysicsModule.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "vrtReportSettings.h"
#include "vrtRuntime.h"
#include "zelAudioEngine.h"
#include "zelAudioInterface.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelEngineContainer.h"
#include "zelInit.h"
#include "zelPhysicsEngine.h"
#include "zelPlugInMgr.h"
#include "zelScriptingEngine.h"
#include "zelVideoEngine.h"
#include "zelVideoInit.h"

extern char** environ;

namespace editor
{
namespace
{
// The crash report goes by HTTP.
constexpr int kReportByHttp = 1;
constexpr const char* kUpdaterErrorCaption = "Error";

// Widens each byte to one 16-bit unit. Reading it as unsigned matters: byte 0xE9 becomes 0x00E9,
// where a signed char would give 0xFFE9.
std::u16string Wide(const std::string& text)
{
    std::u16string out;
    for (unsigned char c : text)
        out += static_cast<char16_t>(c);
    return out;
}

// False for a missing path and for a directory; a symbolic link counts as what it points to.
bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void ShowError(const std::string& text, const char* caption)
{
    MessageStyle style;
    style.icon = EMsgIcon::Error;
    GetEditorUi().MessageBox(text, caption, style);
}
} // namespace

EditorStartOptions DefaultStartOptions()
{
    EditorStartOptions options;
    // The order is fixed: LoadEngines tells the engines apart by their position here, while the
    // first text is used only in the error message.
    options.drivers = {
        {"scripting", GetScriptingModuleName(), "CreateScriptingEngine", "DestroyScriptingEngine"},
        {"video", GetVideoModuleName(), "CreateVideoEngine", "DestroyVideoEngine"},
        {"audio", GetAudioModuleName(), "CreateAudioEngine", "DestroyAudioEngine"},
        {"physics", GetPhysicsModuleName(), "CreatePhysicsEngine", "DestroyPhysicsEngine"},
    };
    return options;
}

CEditorApp::CEditorApp(IEditorAppHost& host, EditorStartOptions options) : m_Host(host), m_Options(std::move(options))
{
}

CEditorApp::~CEditorApp() = default;

// ---- start-up -----------------------------------------------------------------------------

bool CEditorApp::InitInstance(const std::string& commandLineFile)
{
    zelSetDefaultSysPath(kProductName, kConfigFileName);
    zelSetDefaultUserPath(kProductName, kConfigFileName);
    StartLibraries();
    // Stays 0 while the editor runs; ExitInstance sets it to 1. A 0 found later means the last run
    // did not get that far.
    WriteEditorDWord("GracefulEnd", 0);
    if (!IsInstallFolderPresent())
    {
        ShowError(kNotInstalledText, kNotInstalledCaption);
        return false;
    }
    // The engines loaded before a failure stay up here and are left for ExitInstance.
    if (!LoadEngines())
        return false;
    // The bridges wrap the engine pointers, so they can be made only once all engines are loaded.
    InstallBridges();
    AddConsoles();
    TumbleMgr_Init();
    m_bCoreUp = true;

    std::string document = commandLineFile;
    // A document that is not a regular file is reported and dropped, and the start goes on without
    // one.
    if (!document.empty() && !IsRegularFile(document))
    {
        ShowError("Could not open file '" + document + "'", kEditorTitle);
        document.clear();
        m_bNewContentPack = false;
    }
    m_Host.OpenStartupConsole();
    // The queue is told that start-up is in progress for exactly as long as the main window is
    // being opened, whether or not that succeeds.
    m_Queue.SetStartupOpen(true);
    const bool maximize = ReadEditorDWord("MaximizeOnStartup", 0) != 0;
    bool opened = m_Host.OpenMainWindow(document, maximize);
    // If the window fails to open with a document, it is tried once more without one. A start that
    // had no document is not repeated.
    if (!opened && !document.empty())
        opened = m_Host.OpenMainWindow(std::string(), maximize);
    m_Queue.SetStartupOpen(false);
    m_Host.CloseStartupConsole();
    if (!opened)
        return false;
    ReadInputSettings();
    return true;
}

void CEditorApp::StartLibraries()
{
    zelInit();
    zelVideoInit();
    zelLoadPlugIns(CZelString(GetPlugInsPath().c_str()));
    vrtInit();
    m_bLibrariesUp = true;
    // Comes after vrtInit, since it configures that library.
    StartCrashReporting();
}

void CEditorApp::StartCrashReporting()
{
    vrtSetErrRepServer(GetReportAppId().c_str(), GetBugReportServer().c_str(), GetBugReportPort());
    vrtSetErrorReportStyle(kReportByHttp);
    vrtSetErrRepLogin(GetBugReportUser().c_str(), GetBugReportPassword().c_str());
    vrtSetErrRepUpdateApp(Wide(kUpdaterProgram).c_str());
    vrtSetErrorRepAppPath(Wide(GetInstallPath().GetString()).c_str());
    vrtSetErrorRepReportPath(Wide(GetEditorTempPath()).c_str());
    // Installed last, so the server, login and paths are already set when the handler can first
    // run.
    if (m_Options.installCrashHandler)
        vrtOverloadExceptionHandling();
}

// The container owns the loaded module and its engine. If it yields no engine it is released
// before the message appears, so a failed driver leaves a null container.
bool CEditorApp::LoadEngine(const EngineDriver& driver, std::unique_ptr<CZelEngineContainer>& container)
{
    container = std::make_unique<CZelEngineContainer>(driver.module.c_str(), driver.createEntry, driver.destroyEntry);
    if (container->GetEngine() != nullptr)
        return true;
    container.reset();
    ShowError(std::string("Could not load the ") + driver.kind + " engine from the module '" + driver.module + "'.",
              kEditorTitle);
    return false;
}

// Each engine is initialised as soon as it loads; a driver that cannot load stops the start-up,
// and ExitInstance takes down the engines already up.
bool CEditorApp::LoadEngines()
{
    std::unique_ptr<CZelEngineContainer>* containers[] = {&m_pScriptingContainer, &m_pVideoContainer,
                                                          &m_pAudioContainer, &m_pPhysicsContainer};
    // Stops at the shorter of the two lists, so drivers beyond the fourth are ignored.
    for (std::size_t i = 0; i < m_Options.drivers.size() && i < std::size(containers); ++i)
    {
        if (!LoadEngine(m_Options.drivers[i], *containers[i]))
            return false;
        CZelEngine* engine = (*containers[i])->GetEngine();
        switch (i)
        {
        case 0:
            // The module hands out the base type; the cast relies on the driver at this position
            // being of the matching kind.
            m_pScripting = static_cast<CZelScriptingEngine*>(engine);
            m_pScripting->Init();
            break;
        case 1:
            m_pVideo = static_cast<CZelVideoEngine*>(engine);
            m_pVideo->Init();
            break;
        case 2:
            m_pAudio = static_cast<CZelAudioEngine*>(engine);
            m_pAudio->Init();
            break;
        default:
            m_pPhysics = static_cast<CZelPhysicsEngine*>(engine);
            m_pPhysics->Init();
            break;
        }
    }
    return true;
}

// The video and physics bridges are held by the core (one reference, ours dropped here); the
// scripting bridge and the audio interface are plain handles to the core, held here until the
// core is gone.
void CEditorApp::InstallBridges()
{
    auto* video = new CTxZelVideoModule(m_pVideo);
    TumbleMgr_SetVideoModule(video);
    video->Release();
    auto* physics = new CTxZelPhysicsModule(m_pPhysics);
    TumbleMgr_SetPhysicsModule(physics);
    physics->Release();
    m_pScriptingBridge = T_ZELRef<CTxZelScriptingModule>::Adopt(new CTxZelScriptingModule(m_pScripting));
    TumbleMgr_SetScriptingModule(m_pScriptingBridge.Get());
    m_pAudioInterface = T_ZELRef<CZelAudioInterface>::Adopt(new CZelAudioInterface());
    m_pAudioInterface->SetAudioEngine(m_pAudio);
    TumbleMgr_SetAudioModule(m_pAudioInterface.Get());
}

void CEditorApp::AddConsoles()
{
    auto add = [this](const char* name, TXCONRECVCALLBACK callback) {
        // Adopt takes over the reference that comes with the new object. AddConsole keeps the
        // console in m_Consoles, so it lives on after the returned handle is gone. The last
        // argument comes back to the callbacks as param.
        T_ZELRef<CTxConsole> console = T_ZELRef<CTxConsole>::Adopt(new CTxConsole(CZelString(name), callback, this));
        AddConsole(console.Get());
        return console;
    };
    TumbleMgr_AddConsole(add("Tumblix", &CEditorApp::OnConsoleMessage).Get());
    m_pVideo->AddConsole(add("Video", &CEditorApp::OnVideoConsoleMessage)->GetInternalData());
    m_pPhysics->AddConsole(add("Physics", &CEditorApp::OnEngineConsoleMessage)->GetInternalData());
    m_pScripting->AddConsole(add("Scripting", &CEditorApp::OnEngineConsoleMessage)->GetInternalData());
}

void CEditorApp::ReadInputSettings()
{
    // The defaults of InputSettings double as fallbacks: a value missing from the settings keeps
    // its default.
    InputSettings inputs;
    inputs.groupSelectKey = ReadEditorInputsDWord("GroupSelectHoldDown", inputs.groupSelectKey);
    inputs.invertMouseY = ReadEditorInputsDWord("InvertMouseY", inputs.invertMouseY);
    SetInputSettings(inputs);
}

void CEditorApp::AddConsole(CTxConsole* console)
{
    // A console already in the list is not added twice, so one RemoveConsole is enough to drop it.
    for (const T_ZELRef<CTxConsole>& listed : m_Consoles)
        if (listed.Get() == console)
            return;
    m_Consoles.emplace_back(console);
}

void CEditorApp::RemoveConsole(CTxConsole* console)
{
    for (auto it = m_Consoles.begin(); it != m_Consoles.end(); ++it)
        if (it->Get() == console)
        {
            // Erasing invalidates the iterator, so the loop must end here. A console that is not
            // listed changes nothing.
            m_Consoles.erase(it);
            return;
        }
}

// ---- console callbacks: any thread, copy and queue only -----------------------------------

void CEditorApp::OnConsoleMessage(CTxConsole* console, const void* data, ETxConMsgFormat format, ETxConMsgType type,
                                  ETxConMsgPriority priority, void* param)
{
    // The callback is static, so it recovers the application object from param, as AddConsoles
    // passed it.
    static_cast<CEditorApp*>(param)->m_Queue.Post(EConsoleSource::Core, console->GetInternalData(), data, format, type,
                                                  priority);
}

void CEditorApp::OnVideoConsoleMessage(CTxConsole* console, const void* data, ETxConMsgFormat format,
                                       ETxConMsgType type, ETxConMsgPriority priority, void* param)
{
    static_cast<CEditorApp*>(param)->m_Queue.Post(EConsoleSource::Video, console->GetInternalData(), data, format, type,
                                                  priority);
}

void CEditorApp::OnEngineConsoleMessage(CTxConsole* console, const void* data, ETxConMsgFormat format,
                                        ETxConMsgType type, ETxConMsgPriority priority, void* param)
{
    static_cast<CEditorApp*>(param)->m_Queue.Post(EConsoleSource::Engine, console->GetInternalData(), data, format,
                                                  type, priority);
}

// Passes on only the lines marked for the video engine, and does nothing when that engine is not
// loaded.
void CEditorApp::HandLineToVideoEngine(const ConsoleLine& line)
{
    if (m_pVideo == nullptr || !line.toVideoEngine)
        return;
    // The engine reads the command as the 16-bit text it was logged as.
    std::u16string text;
    for (unsigned char c : line.text)
        text += static_cast<char16_t>(c);
    // The text is a local buffer and is valid only during this call.
    m_pVideo->OnConsoleRecv(line.console, text.c_str(), static_cast<EZelConMsgFormat>(TX_MSGFMT_TEXT),
                            static_cast<EZelConMsgType>(line.type), static_cast<EZelConMsgPriority>(line.priority),
                            nullptr);
}

// ---- exit ---------------------------------------------------------------------------------

int CEditorApp::ExitInstance()
{
    // The queue is told first that start-up, frame and view are over, before anything it might
    // serve goes away.
    m_Queue.SetStartupOpen(false);
    m_Queue.SetFrameOpen(false);
    m_Queue.SetViewActive(false);
    m_Consoles.clear();
    // Also runs when start-up stopped after the video engine loaded but before the core was marked
    // up.
    if (m_bCoreUp || m_pVideo != nullptr)
        TumbleMgr_Destroy();
    m_bCoreUp = false;
    // The core uses these two through plain pointers, so they are released after it. They refer to
    // the engines, so they go before those.
    m_pScriptingBridge.Reset();
    m_pAudioInterface.Reset();
    DestroyEngines();
    WriteEditorDWord("GracefulEnd", 1);
    if (m_bLibrariesUp)
    {
        // Exactly the reverse of StartLibraries: the library started last ends first.
        vrtDestroy();
        zelUnloadAllPlugIns();
        zelVideoDestroy();
        zelDestroy();
        m_bLibrariesUp = false;
    }
    // The updater starts only once the engines and libraries are down. Clearing the flag
    // afterwards keeps a second call from starting it again.
    if (m_bUpdateAccepted)
        StartUpdater();
    m_bUpdateAccepted = false;
    return 0;
}

// Video, audio, physics, scripting: each engine ends, then its container unloads the driver.
void CEditorApp::DestroyEngines()
{
    // Null when start-up stopped before this engine; the same test guards the other three. Destroy
    // must come before the container is reset, because the engine's code lives in the module.
    if (m_pVideo != nullptr)
        m_pVideo->Destroy();
    m_pVideoContainer.reset();
    m_pVideo = nullptr;
    if (m_pAudio != nullptr)
        m_pAudio->Destroy();
    m_pAudioContainer.reset();
    m_pAudio = nullptr;
    if (m_pPhysics != nullptr)
        m_pPhysics->Destroy();
    m_pPhysicsContainer.reset();
    m_pPhysics = nullptr;
    if (m_pScripting != nullptr)
        m_pScripting->Destroy();
    m_pScriptingContainer.reset();
    m_pScripting = nullptr;
}

void CEditorApp::StartUpdater()
{
    // A path given in the options replaces the one in the install folder.
    const std::string program =
        m_Options.updaterPath.empty() ? JoinPath(GetInstallPath().GetString(), kUpdaterProgram) : m_Options.updaterPath;
    // The argument list must end with null. The cast is needed because posix_spawn takes non-const
    // strings, though it does not change them.
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself rather than setting errno. The new process is
    // not waited for, so it can outlive the editor.
    const int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ);
    if (error == 0)
        return;
    char text[512];
    const char* details = std::strerror(error);
    // The details are left out when the system has no text for the error. Either message is cut to
    // fit the buffer.
    if (details != nullptr && details[0] != '\0')
        std::snprintf(text, sizeof text,
                      "Failed to launch the update reporting tool with error code %d.\n\nDetails: %s", error, details);
    else
        std::snprintf(text, sizeof text, "Failed to launch the update reporting tool with error code %d.", error);
    ShowError(text, kUpdaterErrorCaption);
}

} // namespace editor
