/*
 * Routes keyboard and mouse input to the active menu, to the module's windows or to bound
 * commands, and queues those commands until the frame runs. A bound key or button posts its
 * command number on press and the negated number on release, and Action later drains the queue
 * into OnGameCmd. Windows are plain pointers held in a list and in hover, focus, modal, pressed
 * and tracking state, which ForgetWindows scrubs when a window goes away. A process-wide registry
 * of live modules lets a dying window be dropped from each of them. Init supplies the engine;
 * until then the engine pass-throughs do nothing or answer 0 or null.
 */
#include "zelGameModule.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "GameWindowRegistry.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelFile.h"
#include "zelFileStream.h"
#include "zelGameEngine.h"
#include "zelGameWnd.h"
#include "zelMenuModule.h"
#include "zelVariant.h"

// ---------------------------------------------------------------------------------------------
// The live modules, so that a window being destroyed can be dropped from every module that still
// points at it.

namespace
{
// A function-local static is built on first use, so a module constructed during static
// initialisation still finds a working lock.
std::mutex& LiveModulesLock()
{
    static std::mutex lock;
    return lock;
}

// Callers hold LiveModulesLock for as long as they use the returned reference, because the array
// itself has no protection.
T_ZELArray<CZelGameModule*>& LiveModules()
{
    static T_ZELArray<CZelGameModule*> modules;
    return modules;
}
} // namespace

void zelRegisterGameModule(CZelGameModule* module)
{
    std::lock_guard<std::mutex> guard(LiveModulesLock());
    LiveModules().Add(module);
}

void zelUnregisterGameModule(CZelGameModule* module)
{
    std::lock_guard<std::mutex> guard(LiveModulesLock());
    LiveModules().EnsureNotExists(module);
    // The static array outlives the modules, so its heap block is given back here once the last
    // module has left.
    if (LiveModules().GetSize() == 0)
        LiveModules().ClearAndFreeHeap();
}

void zelForgetGameWindow(CZelGameWnd* window)
{
    // The lock is held for the whole walk and is not recursive. This works because ForgetWindows
    // only edits pointers and calls no window handler; creating or destroying a module or window
    // from inside it would lock the same mutex again.
    std::lock_guard<std::mutex> guard(LiveModulesLock());
    T_ZELArray<CZelGameModule*>& modules = LiveModules();
    for (ZELDWORD i = 0; i < modules.GetSize(); ++i)
        modules[i]->ForgetWindows([window](const CZelGameWnd* w) { return w == window; }, true);
}

// ---------------------------------------------------------------------------------------------
// Life

CZelGameModule::CZelGameModule(const CZelString& name)
{
    SetName(name.GetString());
    m_hQueueLock = zelCreateMutex();
    // Registration comes last: from here on another thread destroying a window can reach this
    // module through the registry.
    zelRegisterGameModule(this);
}

CZelGameModule::~CZelGameModule()
{
    // Leaving the registry comes first, so that zelForgetGameWindow on another thread can no
    // longer walk the window arrays while they are being freed below.
    zelUnregisterGameModule(this);
    ClearInputMap();
    // Payloads still queued belong to the queue; without this they would leak.
    for (ZELDWORD i = 0; i < m_CmdQueue.GetSize(); ++i)
        std::free(m_CmdQueue[i].pData);
    m_CmdQueue.ClearAndFreeHeap();
    zelDestroyMutex(&m_hQueueLock);
    // Only the pointer array is freed here. The windows themselves are deleted by Destroy, which
    // therefore has to run before the module is deleted if windows are still listed.
    m_Windows.ClearAndFreeHeap();
    m_TrackingWnds.ClearAndFreeHeap();
}

void CZelGameModule::Init(CZelGameInitParam* param)
{
    // The engine is stored before the bindings load, so a LoadInputMap override can already use
    // it.
    m_pGameEngine = param != nullptr ? param->GetGameEngine() : nullptr;
    LoadInputMap();
}

void CZelGameModule::Destroy()
{
    // Window destructors are the game's code and may post commands: take the list over under the
    // queue lock, but delete the windows outside it (the lock is not re-entrant).
    T_ZELArray<CZelGameWnd*> windows;
    {
        CZELMutexLock lock(&m_hQueueLock);
        m_pFocusWnd = nullptr;
        windows = static_cast<T_ZELArray<CZelGameWnd*>&&>(m_Windows);
    }
    // The hover, focus, modal, pressed and tracking pointers are cleared before the first delete,
    // so a destructor that calls back into the module finds none of the dying windows there. The
    // list needs no pass because it has already been taken over.
    ForgetWindows([](const CZelGameWnd*) { return true; }, false);
    // Each window destructor calls zelForgetGameWindow, which compacts m_Windows. Walking the
    // local array keeps the index steady while that happens.
    for (ZELDWORD i = 0; i < windows.GetSize(); ++i)
        delete windows[i];
}

// Drops the windows that pred matches from the module's state without calling any handler, so
// OnKillFocus is not sent from here. fromList says whether m_Windows is filtered too; RemoveWindow
// passes false because it takes out its own entry and leaves the others listed.
template <class Pred>
void CZelGameModule::ForgetWindows(Pred pred, bool fromList)
{
    if (m_pWndUnderCursor != nullptr && pred(m_pWndUnderCursor))
        m_pWndUnderCursor = nullptr;
    if (m_pFocusWnd != nullptr && pred(m_pFocusWnd))
        m_pFocusWnd = nullptr;
    if (m_pModalWnd != nullptr && pred(m_pModalWnd))
        m_pModalWnd = nullptr;
    if (m_pPressedWnd != nullptr && pred(m_pPressedWnd))
        m_pPressedWnd = nullptr;
    // Compacts in place and keeps the order: for A, B, C with B matching, A stays at 0, C moves to
    // 1 and the size becomes 2. kept never passes i, so no unread entry is overwritten.
    ZELDWORD kept = 0;
    for (ZELDWORD i = 0; i < m_TrackingWnds.GetSize(); ++i)
        if (!pred(m_TrackingWnds[i]))
            m_TrackingWnds[kept++] = m_TrackingWnds[i];
    m_TrackingWnds.SetSize(kept);
    if (fromList)
    {
        kept = 0;
        for (ZELDWORD i = 0; i < m_Windows.GetSize(); ++i)
            if (!pred(m_Windows[i]))
                m_Windows[kept++] = m_Windows[i];
        m_Windows.SetSize(kept);
    }
}

// ---------------------------------------------------------------------------------------------
// Input maps

void CZelGameModule::ClearInputMap()
{
    m_SpecialKeyMap.Clear();
    m_CharMap.Clear();
    m_MouseMap.Clear();
}

void CZelGameModule::LoadInputMap()
{
    // Stored bindings win over the defaults. The base knows no file format: a derived module that
    // stores bindings reads them in its own LoadInputMap.
    const CZelString path = zelGetUserPath() + GetName() + ".inputs.ini";
    if (zelDoesFileExist(path.GetString()))
    {
        CZelFileStream file(path, ZEL_FILESTREAM_READ);
        if (file.IsValid())
            return;
    }
    // Reached when there is no bindings file or when it cannot be opened.
    LoadDefaultInputMap();
}

void CZelGameModule::LoadDefaultInputMap()
{
    ClearInputMap();
}

namespace
{
// Returns 0 for an unbound key, which makes 0 unusable as a command number. The input handlers
// post only when the result is above 0.
ZELLONG LookupCmd(const T_ZELMap<ZELLONG, ZELLONG>& map, ZELLONG key)
{
    ZELLONG cmd = 0;
    if (!map.Lookup(key, cmd))
        return 0;
    return cmd;
}
} // namespace

ZELLONG CZelGameModule::GetInputSpecialKey(ZELLONG key)
{
    return LookupCmd(m_SpecialKeyMap, key);
}

// Commands should be positive, because the negated number is what a release posts. Storing 0 has
// the effect of unbinding the key.
void CZelGameModule::SetInputSpecialKey(ZELLONG key, ZELLONG cmd)
{
    m_SpecialKeyMap.SetAt(key, cmd);
}

ZELLONG CZelGameModule::GetInputChar(unsigned char c)
{
    return LookupCmd(m_CharMap, c);
}

void CZelGameModule::SetInputChar(unsigned char c, ZELLONG cmd)
{
    m_CharMap.SetAt(c, cmd);
}

ZELLONG CZelGameModule::GetInputMouse(EZelMouseButton button)
{
    return LookupCmd(m_MouseMap, button);
}

void CZelGameModule::SetInputMouse(EZelMouseButton button, ZELLONG cmd)
{
    m_MouseMap.SetAt(button, cmd);
}

// ---------------------------------------------------------------------------------------------
// Engine pass-throughs and coordinates

int CZelGameModule::GetRenderWidth()
{
    return m_pGameEngine != nullptr ? m_pGameEngine->GetRenderWidth() : 0;
}

int CZelGameModule::GetRenderHeight()
{
    return m_pGameEngine != nullptr ? m_pGameEngine->GetRenderHeight() : 0;
}

void CZelGameModule::SetRenderWidth(int width)
{
    if (m_pGameEngine != nullptr)
        m_pGameEngine->SetRenderWidth(width);
}

void CZelGameModule::SetRenderHeight(int height)
{
    if (m_pGameEngine != nullptr)
        m_pGameEngine->SetRenderHeight(height);
}

// Maps pixels to the viewport range of -1 at the left edge to 1 at the right. With a width of 800,
// x = 200 gives 400 / 800 - 1 = -0.5. The constant 2.0 makes this a floating-point division, so
// the fraction is not lost.
float CZelGameModule::ScreenToViewportX(int x)
{
    return static_cast<float>(2.0 * x / GetRenderWidth() - 1.0);
}

// Screen rows grow downwards while viewport y grows upwards, hence the subtraction from 1. With a
// height of 600, y = 150 gives 1 - 0.5 = 0.5.
float CZelGameModule::ScreenToViewportY(int y)
{
    return static_cast<float>(1.0 - 2.0 * y / GetRenderHeight());
}

// Inverse of ScreenToViewportX, with the fraction cut off: -0.5 at a width of 800 gives 0.25 * 800
// = 200.
int CZelGameModule::ViewportToScreenX(float v)
{
    return static_cast<int>((v + 1.0f) * 0.5f * GetRenderWidth());
}

int CZelGameModule::ViewportToScreenY(float v)
{
    return static_cast<int>((1.0f - v) * 0.5f * GetRenderHeight());
}

void CZelGameModule::Retire(const CZelString& name, const CZelVariant& data, ERetireMode mode)
{
    // Commands queued for the outgoing module are never delivered to it afterwards.
    FlushGameCmdQueue();
    if (m_pGameEngine != nullptr)
        m_pGameEngine->RetireActiveModule(name, data, mode);
}

int CZelGameModule::IsRetiring()
{
    // The engine reports retirement for its active module, so any other module answers 0 even
    // while a switch is under way.
    if (m_pGameEngine == nullptr || m_pGameEngine->GetActiveModule() != this)
        return 0;
    return m_pGameEngine->RetiringActiveModule() ? 1 : 0;
}

CZelMenuModule* CZelGameModule::GetActiveMenu()
{
    return m_pGameEngine != nullptr ? m_pGameEngine->GetActiveMenu() : nullptr;
}

void CZelGameModule::PushMenuModule(const CZelString& name)
{
    if (m_pGameEngine != nullptr)
        m_pGameEngine->PushMenuModule(name);
}

void CZelGameModule::PopMenuModule()
{
    if (m_pGameEngine != nullptr)
        m_pGameEngine->PopMenuModule();
}

void CZelGameModule::ExitMenuModule()
{
    if (m_pGameEngine != nullptr)
        m_pGameEngine->ExitMenuModule();
}

CZelGameModule* CZelGameModule::GetGameModule(const CZelString& name)
{
    return m_pGameEngine != nullptr ? m_pGameEngine->GetGameModule(name) : nullptr;
}

CZelMenuModule* CZelGameModule::GetMenuModule(const CZelString& name)
{
    return m_pGameEngine != nullptr ? m_pGameEngine->GetMenuModule(name) : nullptr;
}

int CZelGameModule::GetCursorX()
{
    return m_pGameEngine != nullptr ? m_pGameEngine->GetCursorX() : 0;
}

int CZelGameModule::GetCursorY()
{
    return m_pGameEngine != nullptr ? m_pGameEngine->GetCursorY() : 0;
}

int CZelGameModule::IsConsoleVisible()
{
    return m_pGameEngine != nullptr ? m_pGameEngine->IsConsoleVisible() : 0;
}

// ---------------------------------------------------------------------------------------------
// Game commands

void CZelGameModule::PostGameCmd(ZELLONG cmd, const void* data, ZELDWORD size, float value)
{
    // Commands that IsNetworkCommand accepts are turned away, so they never enter this local
    // queue.
    if (IsNetworkCommand(cmd))
        return;
    _ZELGAMECMDQUEUEENTRY entry = {cmd, nullptr, 0, value};
    if (data != nullptr && size > 0)
    {
        // The copy is made before the lock: the poster's buffer is its own business.
        entry.pData = std::malloc(size);
        // If the payload cannot be copied the whole command is dropped, so OnGameCmd never sees a
        // command stripped of its data.
        if (entry.pData == nullptr)
            return;
        std::memcpy(entry.pData, data, size);
        entry.nSize = size;
    }
    CZELMutexLock lock(&m_hQueueLock);
    m_CmdQueue.Add(entry);
}

// Takes the oldest command, so delivery follows posting order. Ownership of data passes to the
// caller, who must release it with std::free. When the queue is empty it returns 0 and leaves the
// output arguments untouched.
int CZelGameModule::GetGameCmd(ZELLONG& cmd, void*& data, ZELDWORD& size, float& value)
{
    CZELMutexLock lock(&m_hQueueLock);
    if (m_CmdQueue.GetSize() == 0)
        return 0;
    const _ZELGAMECMDQUEUEENTRY entry = m_CmdQueue[0];
    m_CmdQueue.RemoveAt(0);
    cmd = entry.nCmd;
    data = entry.pData;
    size = entry.nSize;
    value = entry.fValue;
    return 1;
}

void CZelGameModule::FlushGameCmdQueue()
{
    CZELMutexLock lock(&m_hQueueLock);
    // Undelivered payloads have no receiver left to free them, so they are released before the
    // entries are cleared.
    for (ZELDWORD i = 0; i < m_CmdQueue.GetSize(); ++i)
        std::free(m_CmdQueue[i].pData);
    m_CmdQueue.Clear();
}

// Delivers the queued commands one by one. GetGameCmd has released the queue lock before OnGameCmd
// runs, so a handler may post further commands, but one that posts a new command on each call
// keeps this loop from ending. The payload is freed as soon as OnGameCmd returns, so a handler
// that needs it longer must copy it.
void CZelGameModule::Action(CZelGameFrameParam* frame)
{
    ZELLONG cmd = 0;
    void* data = nullptr;
    ZELDWORD size = 0;
    float value = 0.0f;
    // Commands posted while OnGameCmd runs are delivered in the same drain.
    while (GetGameCmd(cmd, data, size, value))
    {
        const ZELLONG player = m_pGameEngine != nullptr ? m_pGameEngine->GetSelfPlayerID() : 0;
        OnGameCmd(player, cmd, data, size);
        std::free(data);
    }
}

void CZelGameModule::Render()
{
    for (ZELDWORD i = 0; i < m_Windows.GetSize(); ++i)
        m_Windows[i]->Render();
    // The modal window is drawn after the list and so on top of it. It does not have to be in the
    // list; if it is, it is rendered twice.
    if (m_pModalWnd != nullptr)
        m_pModalWnd->Render();
}

// ---------------------------------------------------------------------------------------------
// Keys and buttons

void CZelGameModule::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    // Characters are offered in a fixed order: active menu, focused window, Escape, then the
    // bindings. A menu swallows every character, including those it has no use for, unless the
    // console is showing. A non-null menu also proves that m_pGameEngine is set, which is why it
    // is used unchecked just below.
    if (GetActiveMenu() != nullptr && !IsConsoleVisible())
    {
        if (c == ZEL_CHAR_ENTER)
            m_pGameEngine->ExecuteActiveMenuSelection();
        else if (c == ZEL_CHAR_ESCAPE)
            PopMenuModule();
        return;
    }
    if (m_pFocusWnd != nullptr)
    {
        if (c == ZEL_CHAR_TAB)
        {
            const int shift =
                m_pGameEngine != nullptr && (m_pGameEngine->GetActiveKeyboardModifiers() & ZEL_KEYSTATE_SHIFT);
            // GetNextWnd hands back the same window when it has a parent or finds no other
            // candidate, and SetWindowFocus then does nothing.
            SetWindowFocus(GetNextWnd(m_pFocusWnd, shift ? -1 : 1));
        }
        else
        {
            m_pFocusWnd->OnCharDown(c, state);
        }
        return;
    }
    if (c == ZEL_CHAR_ESCAPE)
    {
        PushMenuModule(GetDefaultMenuModuleName());
        return;
    }
    // Bindings are consulted only when no window has the focus, so typing into a window does not
    // trigger game commands.
    const ZELLONG cmd = GetInputChar(c);
    if (cmd > 0)
        PostGameCmd(cmd, nullptr, 0, -1.0f);
}

void CZelGameModule::OnCharUp(unsigned char c, EZelKeyboardState state)
{
    // Releases skip the menu and focus checks. A command started before a menu opened is therefore
    // still ended: a key bound to 7 posts 7 when pressed and -7 when released. The receiver must
    // tolerate a release without a matching press.
    const ZELLONG cmd = GetInputChar(c);
    if (cmd > 0)
        PostGameCmd(-cmd, nullptr, 0, -1.0f);
}

void CZelGameModule::OnSpecialKeyDown(ZELLONG key)
{
    CZelMenuModule* menu = GetActiveMenu();
    if (menu != nullptr && !IsConsoleVisible())
    {
        if (key == ZEL_SPECIALKEY_UP)
            menu->DecrementActiveSelection();
        else if (key == ZEL_SPECIALKEY_DOWN)
            menu->IncrementActiveSelection();
        return;
    }
    // F11 is handled before the lookup, so a command bound to it is not posted on the press.
    if (key == ZEL_SPECIALKEY_F11)
    {
        CZelConsole* video = m_pGameEngine != nullptr ? m_pGameEngine->GetConsole(CZelString("Video")) : nullptr;
        if (video != nullptr)
            video->SendCmd(CZelString("report frameinfo"));
        return;
    }
    const ZELLONG cmd = GetInputSpecialKey(key);
    if (cmd > 0)
        PostGameCmd(cmd, nullptr, 0, -1.0f);
}

void CZelGameModule::OnSpecialKeyUp(ZELLONG key)
{
    const ZELLONG cmd = GetInputSpecialKey(key);
    if (cmd > 0)
        PostGameCmd(-cmd, nullptr, 0, -1.0f);
}

namespace
{
VDouble MakeVDouble(float x, float y)
{
    VDouble v;
    v.x = x;
    v.y = y;
    return v;
}
} // namespace

void CZelGameModule::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    CZelMenuModule* menu = GetActiveMenu();
    if (menu != nullptr && !IsConsoleVisible())
    {
        // Menu selections are hit-tested in viewport coordinates, so the pixel position is
        // converted first. A click that misses them all is still swallowed by the menu.
        CZelMenuSelection* hit = menu->GetSelectionByPoint(MakeVDouble(ScreenToViewportX(x), ScreenToViewportY(y)));
        if (hit != nullptr)
        {
            menu->_SetActiveSelection(hit);
            m_pGameEngine->ExecuteActiveMenuSelection();
        }
        return;
    }
    // The window recorded by the last mouse move takes the press, not a fresh hit test.
    CZelGameWnd* w = m_pWndUnderCursor;
    // Handlers may remove or destroy the pressed window; ForgetWindows clears this then.
    m_pPressedWnd = w;
    // A window takes the press for itself; the button's binding fires only when the cursor is over
    // no window.
    if (w != nullptr)
    {
        w->OnMouseBtnDown(button, x, y);
    }
    else
    {
        const ZELLONG cmd = GetInputMouse(button);
        if (cmd > 0)
            PostGameCmd(cmd, nullptr, 0, -1.0f);
    }
    // A window's handler may remove or destroy windows: walk a snapshot and skip those gone.
    T_ZELArray<CZelGameWnd*> tracking;
    tracking.Copy(m_TrackingWnds);
    // The pressed window is skipped so that it does not get the same press twice. DoesExist
    // compares addresses only, so a window destroyed by an earlier handler is passed over without
    // being touched.
    for (ZELDWORD i = 0; i < tracking.GetSize(); ++i)
        if (tracking[i] != w && m_TrackingWnds.DoesExist(tracking[i]))
            tracking[i]->OnMouseBtnDown(button, x, y);
    // The local w may point at a destroyed window by now. m_pPressedWnd is the copy that
    // ForgetWindows keeps up to date, so it is read again before the focus moves.
    CZelGameWnd* pressed = m_pPressedWnd;
    m_pPressedWnd = nullptr;
    // A press over empty space leaves the focus where it was.
    if (pressed != nullptr)
        SetWindowFocus(pressed);
}

void CZelGameModule::OnMouseBtnUp(EZelMouseButton button, int x, int y)
{
    if (GetActiveMenu() != nullptr && !IsConsoleVisible())
        return;
    // The release goes to the window under the cursor now, which need not be the one that received
    // the press.
    CZelGameWnd* w = m_pWndUnderCursor;
    if (w != nullptr)
    {
        w->OnMouseBtnUp(button, x, y);
    }
    else
    {
        const ZELLONG cmd = GetInputMouse(button);
        if (cmd > 0)
            PostGameCmd(-cmd, nullptr, 0, -1.0f);
    }
    T_ZELArray<CZelGameWnd*> tracking;
    tracking.Copy(m_TrackingWnds);
    for (ZELDWORD i = 0; i < tracking.GetSize(); ++i)
        if (tracking[i] != w && m_TrackingWnds.DoesExist(tracking[i]))
            tracking[i]->OnMouseBtnUp(button, x, y);
}

void CZelGameModule::OnMouseMove(int x, int y)
{
    // The menu highlight follows the pointer, and there is no early return, so the hover state of
    // the windows below stays current while a menu is open.
    CZelMenuModule* menu = GetActiveMenu();
    if (menu != nullptr)
        menu->_SetActiveSelection(menu->GetSelectionByPoint(MakeVDouble(ScreenToViewportX(x), ScreenToViewportY(y))));

    CZelGameWnd* w = GetWindowUnderPos(x, y);
    if (w != m_pWndUnderCursor)
    {
        CZelGameWnd* old = m_pWndUnderCursor;
        // The new window is stored before the old one is told, so that ForgetWindows can clear it
        // if OnMouseLeave destroys it. On the move that crosses into a window it receives
        // OnMouseEnter instead of OnMouseMove.
        m_pWndUnderCursor = w;
        if (old != nullptr)
            old->OnMouseLeave();
        // The leave handler may have taken w away.
        if (w != nullptr && w == m_pWndUnderCursor)
            w->OnMouseEnter(x, y);
    }
    else if (w != nullptr)
    {
        w->OnMouseMove(x, y);
    }
    T_ZELArray<CZelGameWnd*> tracking;
    tracking.Copy(m_TrackingWnds);
    for (ZELDWORD i = 0; i < tracking.GetSize(); ++i)
        if (tracking[i] != w && m_TrackingWnds.DoesExist(tracking[i]))
            tracking[i]->OnMouseMove(x, y);
}

// ---------------------------------------------------------------------------------------------
// Windows

void CZelGameModule::AddWindow(CZelGameWnd* window)
{
    // The module takes over the window: Destroy deletes whatever is still listed. Add a window
    // once and never null, since Render and the hit test use the entries unchecked and Destroy
    // deletes entry by entry.
    m_Windows.Add(window);
}

void CZelGameModule::RemoveWindow(CZelGameWnd* window)
{
    // The window is taken off the list but not deleted, and Destroy will no longer delete it
    // either.
    for (ZELDWORD i = 0; i < m_Windows.GetSize(); ++i)
    {
        if (m_Windows[i] == window)
        {
            m_Windows.RemoveAt(i);
            break;
        }
    }
    if (window == nullptr)
        return;
    // A removed window (or anything below it) must not be reached through the module's state any
    // more. The focus is taken away properly so the window's own flag follows.
    if (m_pFocusWnd != nullptr && window->IsSelfOrDescendant(m_pFocusWnd))
        SetWindowFocus(nullptr);
    // This comes after the focus change because SetWindowFocus needs the old pointer in order to
    // call OnKillFocus.
    ForgetWindows([window](const CZelGameWnd* w) { return window->IsSelfOrDescendant(w); }, false);
}

void CZelGameModule::SetModalWindow(CZelGameWnd* window)
{
    if (window == m_pModalWnd)
        return;
    // The modal pointer is set first because GetWindowUnderPos consults it when the hover window
    // is picked again below. That new hover window is stored without enter or leave calls. Passing
    // null ends the modal state and takes the focus away.
    m_pModalWnd = window;
    SetWindowFocus(window);
    m_pWndUnderCursor = GetWindowUnderPos(GetCursorX(), GetCursorY());
}

CZelGameWnd* CZelGameModule::GetWindowUnderPos(int x, int y)
{
    const VDouble viewport = MakeVDouble(ScreenToViewportX(x), ScreenToViewportY(y));
    auto contains = [&viewport](const CZelGameWnd* w) {
        VDouble p = viewport;
        w->ScreenToClient(p);
        // In a window's own coordinates its area runs from -1 to 1 on both axes, edges included,
        // so one test fits any size or nesting.
        return p.x >= -1.0f && p.x <= 1.0f && p.y >= -1.0f && p.y <= 1.0f;
    };

    CZelGameWnd* winner = nullptr;
    // A modal window shuts out the rest: a point outside it yields null, not the window lying
    // underneath.
    if (m_pModalWnd != nullptr)
    {
        if (m_pModalWnd->GetVisible() && contains(m_pModalWnd))
            winner = m_pModalWnd;
    }
    else
    {
        // Where top-level windows overlap, the one added first wins.
        for (ZELDWORD i = 0; i < m_Windows.GetSize() && winner == nullptr; ++i)
            if (m_Windows[i]->GetVisible() && contains(m_Windows[i]))
                winner = m_Windows[i];
    }
    // Descend to the deepest child holding the point; children are tested by area alone.
    T_ZELArray<CZelGameWnd*> children;
    while (winner != nullptr)
    {
        // GetChildren appends, so the array must be emptied before each level or the children of
        // the previous level would be tested again.
        children.Clear();
        winner->GetChildren(children);
        CZelGameWnd* next = nullptr;
        for (ZELDWORD i = 0; i < children.GetSize() && next == nullptr; ++i)
            if (children[i] != nullptr && contains(children[i]))
                next = children[i];
        if (next == nullptr)
            break;
        winner = next;
    }
    return winner;
}

void CZelGameModule::SetWindowFocus(CZelGameWnd* window)
{
    // A window that is not a tab stop passes the focus to its first visible tab-stop child,
    // looking at direct children only. Without such a child it takes the focus itself.
    if (window != nullptr && !window->IsTabStop())
    {
        CZelGameWnd* child = window->GetFirstChildTabStop();
        if (child != nullptr)
            window = child;
    }
    if (window == m_pFocusWnd)
        return;
    CZelGameWnd* old = m_pFocusWnd;
    // The new focus is stored before OnKillFocus runs, so that handler may set the focus again or
    // destroy the window. In both cases the check below fails and OnSetFocus is not sent to a
    // window that no longer has the focus.
    m_pFocusWnd = window;
    if (old != nullptr)
        old->OnKillFocus();
    if (window != nullptr && window == m_pFocusWnd)
        window->OnSetFocus();
}

void CZelGameModule::SetWindowVisible(CZelGameWnd* window, int visible)
{
    if (window == nullptr)
        return;
    window->SetVisible(visible);
    // A hidden window must not keep receiving characters, so the focus is dropped when it lies on
    // the window or anywhere below it.
    if (!visible && window->ThisOrChildHasFocus())
        SetWindowFocus(nullptr);
}

int CZelGameModule::GetWindowVisible(CZelGameWnd* window)
{
    return window != nullptr ? window->GetVisible() : 0;
}

// Steps through the top-level windows as a ring and returns the next visible tab stop. The window
// itself comes back for a direction other than 1 or -1, for a child window, for one not in the
// list and when nothing else qualifies.
CZelGameWnd* CZelGameModule::GetNextWnd(CZelGameWnd* window, int direction)
{
    if (direction != 1 && direction != -1)
        return window;
    if (window == nullptr || window->GetParent() != nullptr)
        return window;
    const int count = static_cast<int>(m_Windows.GetSize());
    int index = -1;
    for (int i = 0; i < count; ++i)
    {
        if (m_Windows[i] == window)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
        return window;
    for (int step = 1; step <= count; ++step)
    {
        // step never exceeds count, so k is at least -count and a single addition makes it
        // non-negative. With three windows, index 0 and direction -1, the steps visit 2, 1 and
        // finally 0.
        int k = index + step * direction;
        if (k < 0)
            k += count;
        k %= count;
        CZelGameWnd* candidate = m_Windows[k];
        if (candidate->IsTabStop() && candidate->GetVisible())
            return candidate;
    }
    return window;
}

void CZelGameModule::AddNonClientMouseTrackingWnd(CZelGameWnd* window)
{
    // Keeps one entry per window, so a tracking window gets each button or move event once,
    // wherever the cursor is.
    m_TrackingWnds.EnsureExists(window);
}

void CZelGameModule::RemoveNonClientMouseTrackingWnd(CZelGameWnd* window)
{
    m_TrackingWnds.EnsureNotExists(window);
}
