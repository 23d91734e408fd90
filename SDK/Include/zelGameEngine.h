// Base class of a game's host object.
//
// It sits between the host's window loop and the game's screens: it keeps the engines the host
// created, the registered game modules (screens) and menu modules, the active module and the
// deferred switch to the next one, the parked modules, the menu stack, the players, the frame
// times, the in-game console's line editing, the render size and mouse wrapping, and loads the
// game core as the internal module through its two named exports.
//
// A host derives from it, implements Run, creates the engines into the protected engine fields,
// calls OnIdle from its idle callback (ending its loop once no module is active), forwards window
// input to the input operations and draws the active module itself between idle steps, unless
// RetiringActiveModule answers non-zero.
//
// Threads: everything runs on the main-loop thread except RetireActiveModule (and a module's
// Retire), RetiringActiveModule, IsConsoleVisible and ShowConsole, which any thread may call.
#pragma once

#include <atomic>
#include <cstdint>

#include "zelArray.h"
#include "zelEngine.h"
#include "zelGameInput.h"
#include "zelGameModule.h"
#include "zelGameParams.h"
#include "zelMap.h"
#include "zelMenuModule.h"
#include "zelModule.h"
#include "zelPlayer.h"
#include "zelString.h"
#include "zelSync.h"

class CZelAudioEngine;
class CZelConsole;
class CZelEngineContainer;
class CZelNetworkEngine;
class CZelPhysicsEngine;
class CZelScriptingEngine;
class CZelVContext;
class CZelVFont;
class CZelVMaterial;
class CZelVideoEngine;
class CZelVariant;

// The game core's entries, plain C exports of the internal module.
extern "C" {
typedef void (*PFNZELGAMESTARTUP)(CZelGameInitParam* param);
typedef void (*PFNZELGAMESHUTDOWN)();
}

class ZEL_API CZelGameEngine : public CZelEngine
{
public:
    // Creates the self player (id 1) and sets the driver-module properties "VideoModule",
    // "AudioModule", "PhysicsModule", "ScriptingModule" and "NetworkModule" to their defaults.
    CZelGameEngine();
    // Deletes the players. Registered modules, engines and menu material and font are not touched:
    // a host calls ShutdownInternalDependencies first and frees its engines itself.
    ~CZelGameEngine() override;

    // Remembers the console that was active and tells the active module of the change.
    void SetActiveConsole(CZelConsole* console) override;

    // Display queries a host answers; the base answers 0, nothing, "" and 0.
    virtual ZELDWORD GetRenderFrameRate() const { return 0; }
    virtual void GetSupportedDisplayModes(T_ZELArray<CZelString*>& /*modes*/) {}
    virtual CZelString GetCurrentDisplayMode() { return CZelString(""); }
    virtual int GetFullScreenMode() { return 0; }
    virtual ZELLONG GetDesiredAntiAliasingLevel() { return 0; }
    // The last mouse position the host reported, in screen pixels.
    virtual int GetCursorX() { return m_nCursorX; }
    virtual int GetCursorY() { return m_nCursorY; }

    // Loads the module named by the property "InternalModule", calls its "ZelGameStartup" and
    // performs the switch to the module that chose. A name that does not load does nothing.
    virtual void LoadInternalDependencies();

protected:
    // Deactivates, destroys and releases every module and menu, calls "ZelGameShutdown" and
    // unloads the internal module, in that order.
    virtual void ShutdownInternalDependencies();

public:
    // Performs the recorded module switch now.
    virtual void PercolateGameModules();

    // Players: the engine owns them; an id, once created, stays mapped (to null after removal).
    virtual CZelPlayer* CreateNewPlayer();
    virtual void RemovePlayer(ZELLONG id);
    virtual CZelPlayer* GetPlayer(ZELLONG id) const;
    virtual ZELLONG GetSelfPlayerID() const { return m_nSelfPlayerID; }
    virtual CZelPlayer* GetSelfPlayer() const { return GetPlayer(m_nSelfPlayerID); }

    // The menu stack. A push deactivates the menu below; a pop reveals it with the entry that was
    // executed in it active again, without activating it.
    virtual void PushMenuModule(const CZelString& name);
    virtual void PopMenuModule();
    // Empties the stack without calling any menu.
    virtual void ExitMenuModule();
    virtual ZELDWORD GetMenuStackSize() const { return m_MenuStack.GetSize(); }
    // Position 0 is the bottom; null past the top.
    virtual CZelMenuModule* GetMenuStackItem(ZELDWORD index) const;
    virtual CZelMenuSelection* GetMenuSelectionStackItem(ZELDWORD index) const;

    // Registered modules; names match without regard to case.
    virtual CZelGameModule* GetGameModule(ZELDWORD index);
    virtual CZelGameModule* GetGameModule(const CZelString& name);
    virtual CZelMenuModule* GetMenuModule(const CZelString& name);

    virtual int IsConsoleVisible();
    virtual void ShowConsole(int show);
    // A copy of the console line being typed.
    virtual CZelString GetConsoleInput();
    using CZelEngine::OnConsoleRecv;
    // Runs the "set " and "get " commands, then lets the active module answer.
    virtual int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                              EZelConMsgType type, EZelConMsgPriority priority, void* userData);

    // The host's whole program run.
    virtual void Run() = 0;
    // One pass of the host's idle loop: performs a recorded switch, reads the clock and runs the
    // active module's Action (not on the first step after an activation).
    virtual void OnIdle();
    virtual void Render() {}
    virtual void OnSize(int width, int height);
    // The console keys come first (backquote toggles; while it is shown every character edits its
    // input line), then the active module.
    virtual void OnCharDown(unsigned char c, EZelKeyboardState state);
    virtual void OnCharUp(unsigned char c, EZelKeyboardState state);
    virtual void OnSpecialKeyDown(ZELLONG key);
    virtual void OnSpecialKeyUp(ZELLONG key);
    virtual void OnMouseBtnDown(EZelMouseButton button, int x, int y);
    virtual void OnMouseBtnUp(EZelMouseButton button, int x, int y);
    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseWheel(int value, int x, int y);
    // The modifier keys held. The base answers every bit set (so Shift reads as held).
    virtual EZelKeyboardState GetActiveKeyboardModifiers() { return static_cast<EZelKeyboardState>(-1); }

    // Registers a module and calls its Init. With addRef 0 the engine takes over the caller's
    // creation reference. A null module is ignored.
    void AddGameModule(CZelGameModule* module, CZelGameInitParam* param, int addRef);
    // Registers a menu; its Init waits for InitMenuModules.
    void AddMenuModule(CZelMenuModule* menu, CZelGameInitParam* param, int addRef);
    void InitMenuModules();
    // Destroys every registered menu's entries and visuals (a menu rebuild); the entries remembered
    // on the menu stack are forgotten with them.
    void DestroyMenuModules();
    // Remembers the active entry of the active menu for the stack, then executes it.
    void ExecuteActiveMenuSelection();

    // Records a switch for the next idle step; any thread. An unregistered name records no next
    // module: the switch then only deactivates or parks, and the earliest parked module comes back.
    void RetireActiveModule(const CZelString& name, const CZelVariant& data, ERetireMode mode);
    // Chooses the first module while none is active; the host (or LoadInternalDependencies)
    // performs the switch with PercolateGameModules.
    void SetInitialModule(const CZelString& name, const CZelVariant& data);
    int RetiringActiveModule();

    CZelVideoEngine* GetVideoEngine() const { return m_pVideoEngine; }
    CZelAudioEngine* GetAudioEngine() const { return m_pAudioEngine; }
    CZelPhysicsEngine* GetPhysicsEngine() const { return m_pPhysicsEngine; }
    CZelScriptingEngine* GetScriptingEngine() const { return m_pScriptingEngine; }
    CZelNetworkEngine* GetNetworkEngine() const { return m_pNetworkEngine; }
    CZelGameModule* GetActiveModule() const { return m_pActiveModule; }
    CZelGameModule* GetNextModule() const { return m_pNextModule; }
    CZelMenuModule* GetActiveMenu() const { return m_pActiveMenu; }
    std::int64_t GetTotalTime() const { return m_nTotalTime; }
    int GetRenderWidth() const { return m_nRenderWidth; }
    int GetRenderHeight() const { return m_nRenderHeight; }
    void SetRenderWidth(int width) { m_nRenderWidth = width; }
    void SetRenderHeight(int height) { m_nRenderHeight = height; }
    // Stored as given: the engine takes no reference and never releases them.
    CZelVMaterial* GetDefaultMenuMaterial() const { return m_pDefaultMenuMaterial; }
    void SetDefaultMenuMaterial(CZelVMaterial* material) { m_pDefaultMenuMaterial = material; }
    CZelVFont* GetDefaultMenuFont() const { return m_pDefaultMenuFont; }
    void SetDefaultMenuFont(CZelVFont* font) { m_pDefaultMenuFont = font; }
    CZelString GetMenuExecSoundEffectName() const { return m_strMenuExecSound; }
    void SetMenuExecSoundEffectName(const CZelString& name) { m_strMenuExecSound = name; }
    CZelString GetMenuHoverSoundEffectName() const { return m_strMenuHoverSound; }
    void SetMenuHoverSoundEffectName(const CZelString& name) { m_strMenuHoverSound = name; }
    int GetResetOnMainLoopEnd() const { return m_bResetOnMainLoopEnd; }
    void SetResetOnMainLoopEnd(int reset) { m_bResetOnMainLoopEnd = reset; }
    int GetWrapMouseCursor() const { return m_bWrapMouseCursor; }
    // A change of the flag starts both wrap offsets again from 0.
    void SetWrapMouseCursor(int wrap);
    int GetWrapMouseXFactor() const { return m_nWrapMouseXFactor; }
    void SetWrapMouseXFactor(int x) { m_nWrapMouseXFactor = x; }
    int GetWrapMouseYFactor() const { return m_nWrapMouseYFactor; }
    void SetWrapMouseYFactor(int y) { m_nWrapMouseYFactor = y; }
    T_ZELArray<CZelMenuModule*>& GetMenuModules() { return m_MenuModules; }
    ZELDWORD GetGameModuleCount() const { return m_GameModules.GetSize(); }

protected:
    // Filled and owned by the host; the base never calls, releases or destroys them.
    CZelEngineContainer* m_pVideoContainer = nullptr;
    CZelVideoEngine* m_pVideoEngine = nullptr;
    CZelVContext* m_pRenderContext = nullptr;
    CZelEngineContainer* m_pAudioContainer = nullptr;
    CZelAudioEngine* m_pAudioEngine = nullptr;
    CZelEngineContainer* m_pPhysicsContainer = nullptr;
    CZelPhysicsEngine* m_pPhysicsEngine = nullptr;
    CZelEngineContainer* m_pScriptingContainer = nullptr;
    CZelScriptingEngine* m_pScriptingEngine = nullptr;
    CZelEngineContainer* m_pNetworkContainer = nullptr;
    CZelNetworkEngine* m_pNetworkEngine = nullptr;

private:
    bool CalledFromSwitch() const;

    ZELMUTEX m_hModuleLock = nullptr;
    T_ZELArray<CZelGameModule*> m_ParkedModules; // earliest first; no references
    T_ZELArray<CZelMenuModule*> m_MenuStack;
    T_ZELArray<CZelMenuSelection*> m_MenuSelectionStack; // the entry executed in each stacked menu
    T_ZELMap<ZELLONG, CZelPlayer*> m_Players;
    ZELLONG m_nSelfPlayerID = 0;
    ZELLONG m_nNextPlayerID = 1;
    T_ZELArray<CZelGameModule*> m_GameModules; // one reference each
    T_ZELArray<CZelMenuModule*> m_MenuModules; // one reference each
    std::int64_t m_nTotalTime = 0;
    ZELMODULE m_hInternalModule = nullptr;
    PFNZELGAMESTARTUP m_pfnStartup = nullptr;
    PFNZELGAMESHUTDOWN m_pfnShutdown = nullptr;
    CZelGameModule* m_pActiveModule = nullptr;
    CZelMenuModule* m_pActiveMenu = nullptr;
    CZelGameFrameParam m_FrameParam;
    // Set by a retire on any thread, tested and cleared by the idle step without the lock.
    std::atomic<int> m_bSwitchPending{0};
    CZelGameModule* m_pNextModule = nullptr;
    CZelVariant* m_pPendingData = nullptr;
    ERetireMode m_eRetireMode = ZEL_RETIRE_DEACTIVATE;
    int m_bFirstActionDone = 0;
    int m_bConsoleVisible = 0;
    int m_nCursorX = 0;
    int m_nCursorY = 0;
    int m_bWrapMouseCursor = 0;
    int m_nWrapMouseXFactor = 0;
    int m_nWrapMouseYFactor = 0;
    int m_nRenderWidth = 0;
    int m_nRenderHeight = 0;
    CZelVMaterial* m_pDefaultMenuMaterial = nullptr;
    CZelVFont* m_pDefaultMenuFont = nullptr;
    int m_bResetOnMainLoopEnd = 0;
    // While a switch runs, retires from its own thread (from Deactivate, Activate or OnSize) must
    // not wait for the lock the switch holds.
    std::atomic<int> m_bSwitching{0};
    std::atomic<ZELDWORD> m_nSwitchingThread{0};
    CZelString m_strMenuExecSound;
    CZelString m_strMenuHoverSound;
};
