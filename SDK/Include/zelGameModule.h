// Base class of a game's screens.
//
// The game engine registers modules, activates one at a time, calls its Action once per idle
// step, and the host draws it through Render. Each module has three input maps that turn
// characters, special keys and mouse buttons into numeric game commands; a first-in-first-out
// game-command queue that any thread may post to and that Action drains into OnGameCmd; its
// top-level in-game windows with hover, focus, a modal window, tab order and hit testing; and the
// keys that drive the engine's active menu.
//
// Coordinates: the host reports screen pixels (x right, y down from the top-left corner); the
// viewport spans -1 to 1 on both axes with y up.
#pragma once

#include "zelArray.h"
#include "zelConsole.h"
#include "zelGameInput.h"
#include "zelGameParams.h"
#include "zelMap.h"
#include "zelObject.h"
#include "zelString.h"
#include "zelSync.h"

class CZelEngine;
class CZelGameEngine;
class CZelGameWnd;
class CZelMenuModule;
class CZelVariant;

// How a retire treats the module that is active when the switch is performed.
enum ERetireMode : int
{
    ZEL_RETIRE_DEACTIVATE = 0, // deactivate it
    ZEL_RETIRE_PARK = 1,       // park it at the end of the parked list, still activated
    ZEL_RETIRE_CLEAR_ALL = 2,  // deactivate it, then every parked module in parking order
};

// One queued game command.
struct _ZELGAMECMDQUEUEENTRY
{
    ZELLONG nCmd;   // positive: a press or a command; negated: the release of a mapped key
    void* pData;    // the queue's own heap copy of the payload, or null
    ZELDWORD nSize; // payload bytes, 0 without payload
    float fValue;   // -1.0 for keys, special keys and mouse buttons
};

class ZEL_API CZelGameModule : public CZelObject
{
public:
    explicit CZelGameModule(const CZelString& name);
    // Frees the input maps and the queue lock. Windows are deleted by Destroy, not here; payloads
    // still queued are freed here so that nothing leaks when a module goes away with a full queue.
    ~CZelGameModule() override;

protected:
    virtual void ClearInputMap();
    // Loads the user's stored bindings for this module: when "<user path><name>.inputs.ini" exists
    // and opens, the maps are left as they are (a derived module reads its own format); otherwise
    // the default bindings are loaded.
    virtual void LoadInputMap();
    // The base only clears the maps; a derived module fills them with its bindings.
    virtual void LoadDefaultInputMap();
    virtual void SaveInputMap() {}
    // The command id bound to the key, or 0 when it is not bound.
    virtual ZELLONG GetInputSpecialKey(ZELLONG key);
    virtual void SetInputSpecialKey(ZELLONG key, ZELLONG cmd);
    virtual ZELLONG GetInputChar(unsigned char c);
    virtual void SetInputChar(unsigned char c, ZELLONG cmd);
    virtual ZELLONG GetInputMouse(EZelMouseButton button);
    virtual void SetInputMouse(EZelMouseButton button, ZELLONG cmd);

public:
    // The engine's render size.
    virtual int GetRenderWidth();
    virtual int GetRenderHeight();
    virtual void SetRenderWidth(int width);
    virtual void SetRenderHeight(int height);
    // Screen pixels to viewport coordinates and back (truncated towards zero).
    virtual float ScreenToViewportX(int x);
    virtual float ScreenToViewportY(int y);
    virtual int ViewportToScreenX(float v);
    virtual int ViewportToScreenY(float v);

protected:
    // A command answered non-zero here is never queued; the base queues every command.
    virtual int IsNetworkCommand(ZELLONG /*cmd*/) const { return 0; }

public:
    // Stores the engine, then loads the input map. Called once, by CZelGameEngine::AddGameModule.
    virtual void Init(CZelGameInitParam* param);
    // Deletes every top-level window.
    virtual void Destroy();
    // The parameters, and the data they carry, are valid only during the call.
    virtual void Activate(CZelGameActivateParam* /*param*/) {}
    virtual void Deactivate() {}
    // Delivers the queued commands to OnGameCmd, oldest first. A derived Action calls this one.
    virtual void Action(CZelGameFrameParam* frame);
    // Renders every top-level window in list order, then the modal window.
    virtual void Render();
    // Empties the command queue, then asks the engine for the switch (performed at its next idle
    // step).
    virtual void Retire(const CZelString& name, const CZelVariant& data, ERetireMode mode);
    virtual int IsRetiring();
    virtual CZelMenuModule* GetActiveMenu();
    virtual CZelString GetDefaultMenuModuleName() { return m_strDefaultMenu; }
    // The menu that escape opens when no menu is up and no window has the focus.
    virtual void SetDefaultMenuModuleName(const CZelString& name) { m_strDefaultMenu = name; }
    virtual void PushMenuModule(const CZelString& name);
    virtual void PopMenuModule();
    virtual void ExitMenuModule();
    virtual CZelGameModule* GetGameModule(const CZelString& name);
    virtual CZelMenuModule* GetMenuModule(const CZelString& name);
    virtual int GetCursorX();
    virtual int GetCursorY();
    virtual int IsConsoleVisible();
    // Callable from any thread. A payload (data non-null and size above 0) is copied; the caller
    // keeps its own.
    virtual void PostGameCmd(ZELLONG cmd, const void* data, ZELDWORD size, float value);
    // Drops every queued command and its payload.
    virtual void FlushGameCmdQueue();
    virtual void OnCharDown(unsigned char c, EZelKeyboardState state);
    virtual void OnCharUp(unsigned char c, EZelKeyboardState state);
    virtual void OnSpecialKeyDown(ZELLONG key);
    virtual void OnSpecialKeyUp(ZELLONG key);
    virtual void OnMouseBtnDown(EZelMouseButton button, int x, int y);
    virtual void OnMouseBtnUp(EZelMouseButton button, int x, int y);
    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseWheel(int /*value*/, int /*x*/, int /*y*/) {}
    virtual void OnSize(int /*width*/, int /*height*/) {}
    // The payload belongs to the queue and is freed when the call returns.
    virtual void OnGameCmd(ZELLONG /*player*/, ZELLONG /*cmd*/, void* /*data*/, ZELDWORD /*size*/) {}
    virtual int OnConsoleRecv(CZelEngine* /*engine*/, CZelConsole* /*console*/, const void* /*data*/,
                              EZelConMsgFormat /*format*/, EZelConMsgType /*type*/, EZelConMsgPriority /*priority*/,
                              void* /*userData*/)
    {
        return 0;
    }
    virtual void OnActiveConsoleChanged(CZelConsole* /*previous*/, CZelConsole* /*current*/) {}
    // Appends a top-level window; the module takes it over and deletes it in Destroy.
    virtual void AddWindow(CZelGameWnd* window);
    // Drops the window from the list. Hover, focus, modal and tracking state that name the window
    // or one of its descendants are cleared with it, so a removed window is never reached again.
    virtual void RemoveWindow(CZelGameWnd* window);
    // While a modal window is set only it and its descendants are hit; it takes the focus.
    virtual void SetModalWindow(CZelGameWnd* window);
    // The deepest window whose client area holds the screen point, or null.
    virtual CZelGameWnd* GetWindowUnderPos(int x, int y);
    virtual CZelGameWnd* GetWindowUnderCursor() const { return m_pWndUnderCursor; }
    // A window that is not a tab stop hands the focus to its first visible tab-stop child.
    virtual void SetWindowFocus(CZelGameWnd* window);
    virtual CZelGameWnd* GetWindowFocus() const { return m_pFocusWnd; }
    // Hiding a window that holds the focus (itself or below) clears the focus.
    virtual void SetWindowVisible(CZelGameWnd* window, int visible);
    virtual int GetWindowVisible(CZelGameWnd* window);
    // The next visible tab-stop top-level window in the direction (1 or -1), wrapping; the window
    // itself when none qualifies or it takes no part in tab order.
    virtual CZelGameWnd* GetNextWnd(CZelGameWnd* window, int direction);

    // Moves the oldest queued command into the outputs and answers 1; answers 0 and leaves the
    // outputs alone when the queue is empty. The caller owns the payload afterwards (free()).
    int GetGameCmd(ZELLONG& cmd, void*& data, ZELDWORD& size, float& value);
    CZelGameWnd* GetModalWindow() const { return m_pModalWnd; }
    // Windows that also receive mouse moves and button events outside their area.
    void AddNonClientMouseTrackingWnd(CZelGameWnd* window);
    void RemoveNonClientMouseTrackingWnd(CZelGameWnd* window);
    CZelGameEngine* GetGameEngine() const { return m_pGameEngine; }
    const T_ZELArray<CZelGameWnd*>& GetWindows() const { return m_Windows; }

private:
    friend void zelForgetGameWindow(CZelGameWnd* window);

    // Clears every pointer to windows for which pred answers true; the window list included when
    // fromList is set.
    template <class Pred>
    void ForgetWindows(Pred pred, bool fromList);

    T_ZELMap<ZELLONG, ZELLONG> m_SpecialKeyMap;
    T_ZELMap<ZELLONG, ZELLONG> m_CharMap;
    T_ZELMap<ZELLONG, ZELLONG> m_MouseMap;
    T_ZELArray<_ZELGAMECMDQUEUEENTRY> m_CmdQueue;
    ZELMUTEX m_hQueueLock = nullptr;
    CZelGameEngine* m_pGameEngine = nullptr;
    CZelString m_strDefaultMenu;
    T_ZELArray<CZelGameWnd*> m_Windows;
    CZelGameWnd* m_pWndUnderCursor = nullptr;
    CZelGameWnd* m_pFocusWnd = nullptr;
    CZelGameWnd* m_pModalWnd = nullptr;
    T_ZELArray<CZelGameWnd*> m_TrackingWnds;
    // The window a button press is being delivered to, until the press is done.
    CZelGameWnd* m_pPressedWnd = nullptr;
};
