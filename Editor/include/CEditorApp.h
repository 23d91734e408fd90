// The editor's start and end: the base and video libraries, the plug-ins, crash reporting, the
// four engine drivers, the core's bridges and consoles and the core itself, then the main window
// with its document; on exit the stack comes down in reverse, "GracefulEnd" is written and the
// updater starts when the user accepted an update.
//
// The toolkit layer drives it from the interface thread: InitInstance once, then ExitInstance
// once, also after an InitInstance that failed (ExitInstance works on whatever exists). Windows
// are the host's business (IEditorAppHost); every message goes through the interface service
// (IEditorUi). The console callbacks run on any thread and only queue their lines
// (CEditorConsoleQueue), which the host drains on the interface thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CEditorConsoleQueue.h"
#include "TxConsole.h"
#include "zelObject.h"

class CTxZelScriptingModule;
class CZelAudioEngine;
class CZelAudioInterface;
class CZelEngineContainer;
class CZelPhysicsEngine;
class CZelScriptingEngine;
class CZelVideoEngine;

namespace editor
{

// The texts of start-up and exit.
constexpr const char* kNotInstalledText =
    "The Tumblix Editor is not properly installed on your computer. Please try reinstalling.";
constexpr const char* kNotInstalledCaption = "Could not find install path";
constexpr const char* kUpdaterProgram = "txdemoupdate";

// What start-up asks of the toolkit layer (interface thread).
class IEditorAppHost
{
public:
    virtual ~IEditorAppHost() = default;
    // The start-up console window: opened before the first document loads, closed once the main
    // window shows; lines reach it through the console queue.
    virtual void OpenStartupConsole() = 0;
    virtual void CloseStartupConsole() = 0;
    // Makes the main frame, opens the document at path (empty: a new, untitled one) and shows
    // the window (maximised, or centred); false when the document could not be opened.
    virtual bool OpenMainWindow(const std::string& path, bool maximize) = 0;
};

// An engine driver: its module name and its creation and destruction entries.
struct EngineDriver
{
    const char* kind; // "scripting", "video", "audio", "physics"
    std::string module;
    const char* createEntry;
    const char* destroyEntry;
};

struct EditorStartOptions
{
    // The drivers in loading order: scripting, video, audio, physics.
    std::vector<EngineDriver> drivers;
    // The crash handler takes the process's fatal signals; tests leave it out.
    bool installCrashHandler = true;
    // The updater program (install/txdemoupdate unless a test names another).
    std::string updaterPath;
};

EditorStartOptions DefaultStartOptions();

class CEditorApp
{
public:
    CEditorApp(IEditorAppHost& host, EditorStartOptions options);
    ~CEditorApp();
    CEditorApp(const CEditorApp&) = delete;
    CEditorApp& operator=(const CEditorApp&) = delete;

    // The start-up; commandLineFile is the file named on the command line, or empty. False when
    // the editor does not start (ExitInstance follows either way).
    bool InitInstance(const std::string& commandLineFile);
    // The exit; 0.
    int ExitInstance();

    void SetUpdateAccepted(bool accepted) { m_bUpdateAccepted = accepted; }
    bool GetOpenAsUntitled() const { return m_bOpenAsUntitled; }
    void SetOpenAsUntitled(bool untitled) { m_bOpenAsUntitled = untitled; }
    bool GetNewContentPack() const { return m_bNewContentPack; }
    void SetNewContentPack(bool contentPack) { m_bNewContentPack = contentPack; }

    // The console list: each listed once, with one reference.
    void AddConsole(CTxConsole* console);
    void RemoveConsole(CTxConsole* console);
    std::size_t GetConsoleCount() const { return m_Consoles.size(); }
    // The listed console at index (null past the end).
    CTxConsole* GetConsole(std::size_t index) const
    {
        return index < m_Consoles.size() ? m_Consoles[index].Get() : nullptr;
    }

    CEditorConsoleQueue& GetConsoleQueue() { return m_Queue; }
    CZelVideoEngine* GetVideoEngine() const { return m_pVideo; }
    CZelAudioEngine* GetAudioEngine() const { return m_pAudio; }
    CZelPhysicsEngine* GetPhysicsEngine() const { return m_pPhysics; }
    CZelScriptingEngine* GetScriptingEngine() const { return m_pScripting; }
    // The inner console of the video console, whose commands go back to the video engine.
    void HandLineToVideoEngine(const ConsoleLine& line);

private:
    void StartLibraries();
    void StartCrashReporting();
    bool LoadEngines();
    bool LoadEngine(const EngineDriver& driver, std::unique_ptr<CZelEngineContainer>& container);
    void InstallBridges();
    void AddConsoles();
    void ReadInputSettings();
    void DestroyEngines();
    void StartUpdater();

    static void OnConsoleMessage(CTxConsole* console, const void* data, ETxConMsgFormat format, ETxConMsgType type,
                                 ETxConMsgPriority priority, void* param);
    static void OnVideoConsoleMessage(CTxConsole* console, const void* data, ETxConMsgFormat format, ETxConMsgType type,
                                      ETxConMsgPriority priority, void* param);
    static void OnEngineConsoleMessage(CTxConsole* console, const void* data, ETxConMsgFormat format,
                                       ETxConMsgType type, ETxConMsgPriority priority, void* param);

    IEditorAppHost& m_Host;
    EditorStartOptions m_Options;
    bool m_bUpdateAccepted = false;
    bool m_bOpenAsUntitled = false;
    bool m_bNewContentPack = false;
    bool m_bLibrariesUp = false;
    bool m_bCoreUp = false;
    std::unique_ptr<CZelEngineContainer> m_pVideoContainer;
    std::unique_ptr<CZelEngineContainer> m_pAudioContainer;
    std::unique_ptr<CZelEngineContainer> m_pPhysicsContainer;
    std::unique_ptr<CZelEngineContainer> m_pScriptingContainer;
    // The engines, owned by their containers.
    CZelVideoEngine* m_pVideo = nullptr;
    CZelAudioEngine* m_pAudio = nullptr;
    CZelPhysicsEngine* m_pPhysics = nullptr;
    CZelScriptingEngine* m_pScripting = nullptr;
    // Kept by the core as plain handles without a reference: held here until the core is gone.
    T_ZELRef<CTxZelScriptingModule> m_pScriptingBridge;
    T_ZELRef<CZelAudioInterface> m_pAudioInterface;
    std::vector<T_ZELRef<CTxConsole>> m_Consoles;
    CEditorConsoleQueue m_Queue;
};

} // namespace editor
