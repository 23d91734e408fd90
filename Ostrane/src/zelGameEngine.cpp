#include "zelGameEngine.h"

#include "zelConsole.h"
#include "zelTime.h"
#include "zelVariant.h"

namespace
{
// Takes the module lock for a scope, except on the thread that is running a switch: module
// callbacks (Deactivate, Activate, OnSize) run inside the switch, which already holds the lock,
// and the lock is not re-entrant.
class ModuleLockGuard
{
public:
    ModuleLockGuard(ZELMUTEX* lock, bool heldBySwitch) : m_pLock(heldBySwitch ? nullptr : lock)
    {
        if (m_pLock != nullptr)
            zelLockMutex(m_pLock);
    }
    ~ModuleLockGuard()
    {
        if (m_pLock != nullptr)
            zelUnlockMutex(m_pLock);
    }
    ModuleLockGuard(const ModuleLockGuard&) = delete;
    ModuleLockGuard& operator=(const ModuleLockGuard&) = delete;

private:
    ZELMUTEX* m_pLock;
};
} // namespace

CZelGameEngine::CZelGameEngine()
{
    m_hModuleLock = zelCreateMutex();
    CZelPlayer* self = CreateNewPlayer();
    m_nSelfPlayerID = self->GetID();

    // Hosts read these to name the driver modules they load, and may overwrite them first (from
    // the command line, for instance).
    SetProperty(CZelString("VideoModule"), CZelVariant("zelogl"));
    SetProperty(CZelString("AudioModule"), CZelVariant("zeloal"));
    SetProperty(CZelString("PhysicsModule"), CZelVariant("zelNewton"));
    SetProperty(CZelString("ScriptingModule"), CZelVariant("zelScript"));
    SetProperty(CZelString("NetworkModule"), CZelVariant("zelNetwork"));
}

CZelGameEngine::~CZelGameEngine()
{
    m_ParkedModules.ClearAndFreeHeap();
    m_Players.BeginTraversal();
    ZELLONG id = 0;
    CZelPlayer* player = nullptr;
    while (m_Players.GetNextElement(id, player))
        delete player;
    m_Players.Clear();
    zelDestroyMutex(&m_hModuleLock);
    // A data copy waiting for a switch that never came.
    if (m_pPendingData != nullptr)
        m_pPendingData->Release();
    m_pPendingData = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Players

CZelPlayer* CZelGameEngine::CreateNewPlayer()
{
    CZelPlayer* player = new CZelPlayer(m_nNextPlayerID);
    ++m_nNextPlayerID;
    m_Players.SetAt(player->GetID(), player);
    return player;
}

void CZelGameEngine::RemovePlayer(ZELLONG id)
{
    delete GetPlayer(id);
    // The id stays known; only its player is gone.
    m_Players.SetAt(id, nullptr);
}

CZelPlayer* CZelGameEngine::GetPlayer(ZELLONG id) const
{
    CZelPlayer* player = nullptr;
    if (!m_Players.Lookup(id, player))
        return nullptr;
    return player;
}

// ---------------------------------------------------------------------------------------------
// Registry

void CZelGameEngine::AddGameModule(CZelGameModule* module, CZelGameInitParam* param, int addRef)
{
    if (module == nullptr)
        return;
    m_GameModules.Add(module);
    if (addRef)
        module->AddRef();
    module->Init(param);
}

void CZelGameEngine::AddMenuModule(CZelMenuModule* menu, CZelGameInitParam* param, int addRef)
{
    if (menu == nullptr)
        return;
    m_MenuModules.Add(menu);
    if (addRef)
        menu->AddRef();
}

void CZelGameEngine::InitMenuModules()
{
    for (ZELDWORD i = 0; i < m_MenuModules.GetSize(); ++i)
        m_MenuModules[i]->Init();
}

void CZelGameEngine::DestroyMenuModules()
{
    for (ZELDWORD i = 0; i < m_MenuModules.GetSize(); ++i)
        m_MenuModules[i]->Destroy();
    // Destroy released every entry: the entries remembered for stacked menus are gone with them,
    // and a later pop must not hand a freed entry back to its menu.
    for (ZELDWORD i = 0; i < m_MenuSelectionStack.GetSize(); ++i)
        m_MenuSelectionStack[i] = nullptr;
}

CZelGameModule* CZelGameEngine::GetGameModule(ZELDWORD index)
{
    return index < m_GameModules.GetSize() ? m_GameModules[index] : nullptr;
}

CZelGameModule* CZelGameEngine::GetGameModule(const CZelString& name)
{
    for (ZELDWORD i = 0; i < m_GameModules.GetSize(); ++i)
        if (CZelString(m_GameModules[i]->GetName()).CompareNoCase(name) == 0)
            return m_GameModules[i];
    return nullptr;
}

CZelMenuModule* CZelGameEngine::GetMenuModule(const CZelString& name)
{
    for (ZELDWORD i = 0; i < m_MenuModules.GetSize(); ++i)
        if (CZelString(m_MenuModules[i]->GetName()).CompareNoCase(name) == 0)
            return m_MenuModules[i];
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Module switch

bool CZelGameEngine::CalledFromSwitch() const
{
    return m_bSwitching.load() && m_nSwitchingThread.load() == zelGetCurrentThreadID();
}

void CZelGameEngine::RetireActiveModule(const CZelString& name, const CZelVariant& data, ERetireMode mode)
{
    const bool inSwitch = CalledFromSwitch();
    ModuleLockGuard lock(&m_hModuleLock, inSwitch);

    m_bSwitchPending.store(1);
    m_pNextModule = GetGameModule(name);
    if (m_pPendingData != nullptr)
        m_pPendingData->Release();
    m_pPendingData = new CZelVariant(data);
    // The switch in progress releases the pending data once when it ends; this copy is for the
    // next switch and has to survive that.
    if (inSwitch)
        m_pPendingData->AddRef();
    m_eRetireMode = mode;
}

void CZelGameEngine::SetInitialModule(const CZelString& name, const CZelVariant& data)
{
    ModuleLockGuard lock(&m_hModuleLock, CalledFromSwitch());
    if (m_pActiveModule != nullptr)
        return;
    m_pNextModule = GetGameModule(name);
    if (m_pPendingData != nullptr)
        m_pPendingData->Release();
    m_pPendingData = new CZelVariant(data);
    m_eRetireMode = ZEL_RETIRE_DEACTIVATE;
}

int CZelGameEngine::RetiringActiveModule()
{
    ModuleLockGuard lock(&m_hModuleLock, CalledFromSwitch());
    return m_bSwitchPending.load();
}

void CZelGameEngine::PercolateGameModules()
{
    CZELMutexLock lock(&m_hModuleLock);
    // The recorded switch is consumed here, under the lock, rather than only by the idle step
    // before it: a retire from another thread landing between that step's test and this lock
    // would otherwise be performed now and then once more, with nothing recorded, by the next
    // step, which would deactivate the module it had just activated.
    m_bSwitchPending.store(0);
    CZelGameModule* previous = m_pActiveModule;
    m_nSwitchingThread.store(zelGetCurrentThreadID());
    m_bSwitching.store(1);

    switch (m_eRetireMode)
    {
    case ZEL_RETIRE_PARK:
        // Parked still activated: it comes back later without a new Activate.
        m_ParkedModules.Add(m_pActiveModule);
        break;
    case ZEL_RETIRE_CLEAR_ALL:
        if (previous != nullptr)
            previous->Deactivate();
        m_pActiveModule = nullptr;
        while (m_ParkedModules.GetSize() > 0)
        {
            CZelGameModule* parked = m_ParkedModules[0];
            if (parked != nullptr)
                parked->Deactivate();
            m_ParkedModules.RemoveAt(0);
        }
        break;
    case ZEL_RETIRE_DEACTIVATE:
    default:
        if (previous != nullptr)
            previous->Deactivate();
        m_pActiveModule = nullptr;
        break;
    }

    if (m_pNextModule != nullptr)
    {
        CZelGameActivateParam param(this, m_pPendingData, previous);
        m_pActiveModule = m_pNextModule;
        m_pNextModule = nullptr;
        m_eRetireMode = ZEL_RETIRE_DEACTIVATE;
        m_pActiveModule->Activate(&param);
        m_pActiveModule->OnSize(m_nRenderWidth, m_nRenderHeight);
        m_bFirstActionDone = 0;
        // A retire made during Activate left a copy with one extra reference for the next
        // switch; otherwise the copy was this switch's alone.
        if (m_pPendingData != nullptr)
        {
            const ZELLONG count = m_pPendingData->GetRefCount();
            m_pPendingData->Release();
            if (count == 1)
                m_pPendingData = nullptr;
        }
    }
    else if (m_ParkedModules.GetSize() > 0)
    {
        // Nobody to switch to: the earliest parked module comes back as it was left.
        m_pActiveModule = m_ParkedModules[0];
        m_ParkedModules.RemoveAt(0);
    }

    m_bSwitching.store(0);
    m_nSwitchingThread.store(0);
}

// ---------------------------------------------------------------------------------------------
// Main loop

void CZelGameEngine::OnIdle()
{
    if (m_bSwitchPending.load())
        PercolateGameModules();

    const std::int64_t now = static_cast<std::int64_t>(zelGetTimeElapsed());
    std::int64_t frame = now - m_FrameParam.GetTotalTime();
    m_FrameParam.SetFrameTime(frame);
    m_FrameParam.SetTotalTime(now);
    m_nTotalTime = now;

    if (m_pActiveModule == nullptr)
        return;
    // A newly activated module is drawn once before its first Action.
    if (m_bFirstActionDone)
        m_pActiveModule->Action(&m_FrameParam);
    else
        m_bFirstActionDone = 1;
}

void CZelGameEngine::SetWrapMouseCursor(int wrap)
{
    if (wrap == m_bWrapMouseCursor)
        return;
    m_bWrapMouseCursor = wrap;
    m_nWrapMouseXFactor = 0;
    m_nWrapMouseYFactor = 0;
}

// ---------------------------------------------------------------------------------------------
// Console

int CZelGameEngine::IsConsoleVisible()
{
    ModuleLockGuard lock(&m_hModuleLock, CalledFromSwitch());
    return m_bConsoleVisible;
}

void CZelGameEngine::ShowConsole(int show)
{
    ModuleLockGuard lock(&m_hModuleLock, CalledFromSwitch());
    m_bConsoleVisible = show;
}

CZelString CZelGameEngine::GetConsoleInput()
{
    return m_strConsoleInput;
}

void CZelGameEngine::SetActiveConsole(CZelConsole* console)
{
    CZelConsole* previous = GetActiveConsole();
    CZelEngine::SetActiveConsole(console);
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnActiveConsoleChanged(previous, console);
}

int CZelGameEngine::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                                  EZelConMsgType type, EZelConMsgPriority priority, void* userData)
{
    CZelEngine::OnConsoleRecv(console, data, format, type, priority, userData);
    if (m_pActiveModule == nullptr)
        return 0;
    return m_pActiveModule->OnConsoleRecv(engine, console, data, format, type, priority, userData);
}

// ---------------------------------------------------------------------------------------------
// Input

void CZelGameEngine::OnSize(int width, int height)
{
    m_nRenderWidth = width;
    m_nRenderHeight = height;
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnSize(width, height);
}

void CZelGameEngine::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    if (c == ZEL_CHAR_CONSOLE)
    {
        ShowConsole(!IsConsoleVisible());
        return;
    }
    if (IsConsoleVisible())
    {
        switch (c)
        {
        case ZEL_CHAR_BACKSPACE:
            if (m_strConsoleInput.GetLength() > 0)
                m_strConsoleInput = m_strConsoleInput.Left(m_strConsoleInput.GetLength() - 1);
            break;
        case ZEL_CHAR_TAB:
        {
            // The console after the active one takes over, wrapping at the end of the list.
            CZelConsole* active = GetActiveConsole();
            T_ZELArray<CZelConsole*>& consoles = GetConsoles();
            for (ZELDWORD i = 0; active != nullptr && i < consoles.GetSize(); ++i)
            {
                if (consoles[i] == active)
                {
                    SetActiveConsole(consoles[(i + 1) % consoles.GetSize()]);
                    break;
                }
            }
            break;
        }
        case ZEL_CHAR_ENTER:
        {
            CZelConsole* active = GetActiveConsole();
            if (active != nullptr)
                active->SendCmd(m_strConsoleInput);
            m_strConsoleInput = "";
            break;
        }
        case ZEL_CHAR_ESCAPE: m_strConsoleInput = ""; break;
        default: m_strConsoleInput += static_cast<char>(c); break;
        }
        return;
    }
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnCharDown(c, state);
}

void CZelGameEngine::OnCharUp(unsigned char c, EZelKeyboardState state)
{
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnCharUp(c, state);
}

void CZelGameEngine::OnSpecialKeyDown(ZELLONG key)
{
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnSpecialKeyDown(key);
}

void CZelGameEngine::OnSpecialKeyUp(ZELLONG key)
{
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnSpecialKeyUp(key);
}

void CZelGameEngine::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    m_nCursorX = x;
    m_nCursorY = y;
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnMouseBtnDown(button, x, y);
}

void CZelGameEngine::OnMouseBtnUp(EZelMouseButton button, int x, int y)
{
    m_nCursorX = x;
    m_nCursorY = y;
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnMouseBtnUp(button, x, y);
}

void CZelGameEngine::OnMouseMove(int x, int y)
{
    m_nCursorX = x;
    m_nCursorY = y;
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnMouseMove(x, y);
}

void CZelGameEngine::OnMouseWheel(int value, int x, int y)
{
    m_nCursorX = x;
    m_nCursorY = y;
    if (m_pActiveModule != nullptr)
        m_pActiveModule->OnMouseWheel(value, x, y);
}

// ---------------------------------------------------------------------------------------------
// Menu stack

void CZelGameEngine::PushMenuModule(const CZelString& name)
{
    CZelMenuModule* menu = GetMenuModule(name);
    if (menu == nullptr)
        return;
    if (m_pActiveMenu != nullptr)
        m_pActiveMenu->Deactivate();
    m_pActiveMenu = menu;
    m_MenuStack.Add(menu);
    m_MenuSelectionStack.Add(nullptr);
    menu->Activate();
}

void CZelGameEngine::PopMenuModule()
{
    const ZELDWORD size = m_MenuStack.GetSize();
    if (size == 0)
        return;
    m_MenuStack.RemoveAt(size - 1);
    m_MenuSelectionStack.RemoveAt(size - 1);
    if (size == 1)
    {
        m_pActiveMenu = nullptr;
        return;
    }
    // The menu below comes back with the entry that was executed in it, without a new Activate.
    m_pActiveMenu = m_MenuStack[size - 2];
    m_pActiveMenu->_SetActiveSelection(m_MenuSelectionStack[size - 2]);
}

void CZelGameEngine::ExitMenuModule()
{
    m_MenuStack.Clear();
    m_MenuSelectionStack.Clear();
    m_pActiveMenu = nullptr;
}

CZelMenuModule* CZelGameEngine::GetMenuStackItem(ZELDWORD index) const
{
    return index < m_MenuStack.GetSize() ? m_MenuStack[index] : nullptr;
}

CZelMenuSelection* CZelGameEngine::GetMenuSelectionStackItem(ZELDWORD index) const
{
    return index < m_MenuSelectionStack.GetSize() ? m_MenuSelectionStack[index] : nullptr;
}

void CZelGameEngine::ExecuteActiveMenuSelection()
{
    if (m_pActiveMenu == nullptr)
        return;
    CZelMenuSelection* selection = m_pActiveMenu->_GetActiveSelection();
    if (selection == nullptr)
        return;
    const ZELDWORD size = m_MenuSelectionStack.GetSize();
    if (size > 0)
        m_MenuSelectionStack[size - 1] = selection;
    m_pActiveMenu->ExecuteActiveSelection();
}

// ---------------------------------------------------------------------------------------------
// Internal module

void CZelGameEngine::LoadInternalDependencies()
{
    CZelString name;
    const CZelVariant* property = GetProperty(CZelString("InternalModule"));
    if (property != nullptr)
        name = CZelString(*property); // empty unless an 8-bit or 16-bit string
    if (name.IsEmpty())
        return;

    ZELMODULE module = zelLoadModule(name.GetString());
    if (module == nullptr)
        return;
    m_hInternalModule = module;

    CZelGameInitParam param(this, nullptr);
    m_pfnStartup = reinterpret_cast<PFNZELGAMESTARTUP>(zelGetProcAddr(module, "ZelGameStartup"));
    m_pfnShutdown = reinterpret_cast<PFNZELGAMESHUTDOWN>(zelGetProcAddr(module, "ZelGameShutdown"));
    // The core registers its screens and menus and chooses the first screen with
    // SetInitialModule; the switch below makes that choice active at once.
    if (m_pfnStartup != nullptr)
        m_pfnStartup(&param);
    PercolateGameModules();
}

void CZelGameEngine::ShutdownInternalDependencies()
{
    if (m_pActiveModule != nullptr)
    {
        m_pActiveModule->Deactivate();
        m_pActiveModule = nullptr;
    }
    if (m_pActiveMenu != nullptr)
    {
        m_pActiveMenu->Deactivate();
        m_pActiveMenu = nullptr;
    }
    m_MenuStack.Clear();
    m_MenuSelectionStack.Clear();
    m_ParkedModules.Clear();

    while (m_GameModules.GetSize() > 0)
    {
        CZelGameModule* module = m_GameModules[0];
        module->Destroy();
        module->Release();
        m_GameModules.RemoveAt(0);
    }
    while (m_MenuModules.GetSize() > 0)
    {
        CZelMenuModule* menu = m_MenuModules[0];
        menu->Destroy();
        menu->Release();
        m_MenuModules.RemoveAt(0);
    }

    // A switch recorded but never performed must not point at the released modules.
    {
        CZELMutexLock lock(&m_hModuleLock);
        m_pNextModule = nullptr;
        m_bSwitchPending.store(0);
    }

    if (m_pfnShutdown != nullptr)
        m_pfnShutdown();
    if (m_hInternalModule != nullptr)
    {
        zelUnloadModule(m_hInternalModule);
        m_hInternalModule = nullptr;
    }
    m_pfnStartup = nullptr;
    m_pfnShutdown = nullptr;
}
