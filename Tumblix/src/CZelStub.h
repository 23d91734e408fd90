// The game program's host: the one CZelGameEngine of the process. It configures the engine from
// the command line and the user settings, opens the window or full-screen game mode through the
// window system, loads the video, audio, physics and scripting drivers by name, runs the main
// loop, and lets the base library load the game core ("InternalModule") after the first frame.
//
// Run repeats its whole cycle (settings, log, window, engines, main loop, shutdown) while a
// module asks for a reset at the end of the main loop; the object, its consoles and its
// properties outlive the cycles.
//
// Threads: everything runs on the main thread, except the console receive callbacks, which run
// on whichever thread logs to a console (TxCallbacks.h).
#pragma once

#include <cstdint>

#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelString.h"

class ITxMessageSink;
class ITxWindowSystem;

// The window title, the program key in the registry and the program's user folder name.
#define TX_PROGRAM_TITLE "Tumblix Demo"
// The user and system configuration files.
#define TX_CONFIG_FILE "tumblix.ini"
// The log file in the installation folder.
#define TX_LOG_FILE "tumblixlog.txt"

// The game-mode string a fresh installation has stored: it names no usable mode.
#define TX_NO_DISPLAY_MODE "0x0:0@0"

// Frames per second of a frame that took the given milliseconds to draw and swap: 1000 / d
// truncated, and 9999 for a frame within the same millisecond.
ZELDWORD TxFrameRateFromMilliseconds(std::uint64_t milliseconds);

class CZelStub : public CZelGameEngine
{
public:
    // Neither is owned; both outlive the engine.
    CZelStub(ITxWindowSystem& windowSystem, ITxMessageSink& messageSink);
    ~CZelStub() override;
    CZelStub(const CZelStub&) = delete;
    CZelStub& operator=(const CZelStub&) = delete;

    ZELDWORD GetRenderFrameRate() const override { return m_nRenderFrameRate; }
    // Appends a new string for every mode the display can give, smallest first (the caller
    // deletes them): widths outermost, then heights, bit depths and refresh rates.
    void GetSupportedDisplayModes(T_ZELArray<CZelString*>& modes) override;
    CZelString GetCurrentDisplayMode() override { return m_strDisplayMode; }
    int GetFullScreenMode() override { return m_bFullScreen; }
    ZELLONG GetDesiredAntiAliasingLevel() override { return m_nAntiAliasingLevel; }
    // Runs without command-line arguments.
    void Run() override;
    // The program's whole run; always 0.
    int Run(int argc, char** argv);
    // The base's idle step, then a redraw, or the end of the main loop once no module is active
    // (or the game core could not be loaded).
    void OnIdle() override;
    EZelKeyboardState GetActiveKeyboardModifiers() override;

    // Every argument after the program's own name of the form name=value becomes a property.
    void ApplyCommandLineProperties(int argc, char** argv);
    // 1 when the window (or game mode) is open, 0 when the start-up failed (the user has been told).
    int Init(const char* title, int argc, char** argv);
    // Throws CZelException code 3 when the video, physics or scripting engine cannot be created.
    void CreateEngines();
    void DestroyEngines();
    void MainLoop();
    void Shutdown();
    // The program's version text "a.b.c.d", or "<n/a>" when it cannot be read.
    static CZelString GetExeFileVersionString();

    // The display callback: the active module's Render between the context's begin and end of
    // frame, the swap and the frame-rate measurement.
    void RenderFrame();
    // The start-up module found no game core: tells the user why and ends the main loop.
    void ReportGameCoreNotLoaded(const CZelString& moduleName, const CZelString& reason);
    // Shows the text through the message sink and writes it to the log as an error.
    void ShowMessage(const CZelString& text);

    // The program's consoles: main "Tumblix", "Video", "Audio" and "Physics".
    CZelConsole& GetMainConsole() { return m_MainConsole; }
    CZelConsole& GetVideoConsole() { return m_VideoConsole; }
    CZelConsole& GetAudioConsole() { return m_AudioConsole; }
    CZelConsole& GetPhysicsConsole() { return m_PhysicsConsole; }
    ITxWindowSystem& GetWindowSystem() { return m_WindowSystem; }

    // Hands the crash handler the notes that every later crash report carries.
    virtual void SetCrashReportNotes(const char* notes);

protected:
    // The crash-report settings and the crash handler; from here on a crash ends in the handler.
    virtual void SetUpErrorReporting();

private:
    void StartLog();
    bool ChooseDisplayMode();
    void FitWindowToScreen();
    bool OpenDisplay(const char* title);
    void CreateVideoEngine();
    void CreateAudioEngine();
    void CreatePhysicsEngine();
    void CreateScriptingEngine();
    [[noreturn]] void FailEngine(const char* format, const CZelString& moduleName);
    CZelString ReadModuleProperty(const char* name) const;

    ITxWindowSystem& m_WindowSystem;
    ITxMessageSink& m_MessageSink;
    CZelConsole m_MainConsole;
    CZelConsole m_VideoConsole;
    CZelConsole m_AudioConsole;
    CZelConsole m_PhysicsConsole;
    ZELDWORD m_nRenderFrameRate = 0;
    CZelString m_strDisplayMode;
    int m_bFullScreen = 0;
    ZELLONG m_nAntiAliasingLevel = 0;
    int m_bCursorClipped = 0;
    int m_bGameCoreMissing = 0; // set for the cycle in which the core did not load
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// The process-wide engine every window-system and console callback works on; set by the entry
// point (and by tests) while the engine exists.
extern CZelStub* g_pTxEngine;
