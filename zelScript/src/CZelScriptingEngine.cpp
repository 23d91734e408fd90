/*
 * Keeps one sandboxed Lua state per name, created on first use, and runs script text in it through
 * a guarded call. The state used last is remembered beside the map, so that shortcut must be
 * cleared whenever its state leaves the map. A state freed while its script is still running is
 * retired instead of closed; retired states are swept before a new one is created.
 */
#include "zelScriptingEngine.h"

#include <cstdint>
#include <cstring>

#include "ZelLuaSandboxState.h"
#include "ZelScriptChunkReader.h"
#include "zelLuaBinder.h"
#include "zelLuaMenuModule.h"
#include "zelLuaMenuSelection.h"
#include "zelLuaMenuVisual.h"
#include "zelMenuModule.h"

namespace
{

// Run through lua_cpcall, so a Lua error during registration becomes a status instead of a panic.
int RegisterMenuClasses(lua_State* L)
{
    CZelLuaBinder<CZelLuaMenuModule>::Register(L);
    CZelLuaBinder<CZelLuaMenuVisual>::Register(L);
    CZelLuaBinder<CZelLuaMenuSelection>::Register(L);
    return 0;
}

} // namespace

CZelScriptingEngine::CZelScriptingEngine() = default;

CZelScriptingEngine::~CZelScriptingEngine()
{
    Destroy();
}

// Closes the retired states whatever their depth, so no script may be running when this is called.
void CZelScriptingEngine::Destroy()
{
    m_States.BeginTraversal();
    CZelString name;
    lua_State* L = nullptr;
    while (m_States.GetNextElement(name, L))
    {
        if (L != nullptr)
            lua_close(L);
    }
    m_States.Clear();
    m_pLastState = nullptr;
    for (ZELDWORD i = 0; i < m_RetiredStates.GetSize(); ++i)
        lua_close(m_RetiredStates[i]);
    m_RetiredStates.Clear();
}

void CZelScriptingEngine::CloseRetiredStates()
{
    // Counting down keeps the indexes still to visit valid when RemoveAt shifts later entries.
    for (ZELDWORD i = m_RetiredStates.GetSize(); i-- > 0;)
    {
        lua_State* L = m_RetiredStates[i];
        const ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
        if (state == nullptr || state->m_nDepth == 0)
        {
            m_RetiredStates.RemoveAt(i, 1);
            lua_close(L);
        }
    }
}

lua_State* CZelScriptingEngine::GetLuaState(const char* name)
{
    if (name == nullptr)
        name = "";
    if (m_pLastState != nullptr && std::strcmp(name, m_LastName.GetString()) == 0)
        return m_pLastState;
    const CZelString key(name);
    lua_State* L = nullptr;
    if (m_States.Lookup(key, L) && L != nullptr)
    {
        Remember(key, L);
        return L;
    }
    CloseRetiredStates();
    L = ZelLuaNewSandbox();
    if (L == nullptr)
        return nullptr;
    if (lua_cpcall(L, &RegisterMenuClasses, nullptr) != 0)
    {
        lua_close(L);
        return nullptr;
    }
    m_States.SetAt(key, L);
    Remember(key, L);
    return L;
}

void CZelScriptingEngine::Remember(const CZelString& name, lua_State* L)
{
    m_LastName = name;
    m_pLastState = L;
}

// An ordinary script error shows only in the returned status; a stop by the guard is logged too.
int CZelScriptingEngine::CallGuarded(lua_State* L, int nargs, int nresults)
{
    EZelLuaStop stop = ZEL_LUA_STOP_NONE;
    const int status = ZelLuaGuardedCall(L, nargs, nresults, &stop);
    if (stop != ZEL_LUA_STOP_NONE)
    {
        // The text is logged as it is, never used as a format.
        CZelString line("Lua: ");
        line += CZelString(ZelLuaGetSafeString(L, -1, "script stopped"));
        Log(line, ZEL_MSG_ERROR, ZEL_PRI_NORMAL);
    }
    return status;
}

void CZelScriptingEngine::LuaParse(const char* name, const char* text)
{
    lua_State* L = GetLuaState(name);
    if (L == nullptr)
        return;
    if (text == nullptr)
        text = "";
    const int top = lua_gettop(L);
    // The text names its own chunk, so messages quote its opening characters.
    if (ZelLuaLoadSource(L, text, std::strlen(text), text) == 0)
        CallGuarded(L, 0, 0);
    // Drops the message a failed load or call may leave. A script that frees its own running state
    // only retires it, so L is still open here.
    lua_settop(L, top);
}

// Compiles the text in a throwaway sandbox without running it, so the menu classes are not
// registered.
int CZelScriptingEngine::LuaTestParse(const char* text)
{
    lua_State* L = ZelLuaNewSandbox();
    if (L == nullptr)
        return 0;
    if (text == nullptr)
        text = "";
    const int status = ZelLuaLoadSource(L, text, std::strlen(text), "luaScript");
    lua_close(L);
    return status == 0 ? 1 : 0;
}

void CZelScriptingEngine::LuaFreeState(const char* name)
{
    const CZelString key(name != nullptr ? name : "");
    lua_State* L = nullptr;
    if (!m_States.Lookup(key, L) || L == nullptr)
        return;
    m_States.RemoveKey(key);
    m_pLastState = nullptr;
    const ZelLuaSandboxState* state = ZelLuaSandboxState::Of(L);
    if (state != nullptr && state->m_nDepth > 0)
        m_RetiredStates.Add(L); // its script is still on the C stack below us
    else
        lua_close(L);
}

// An address of 0x1a2b40 gives "ZEL1a2b40_", which can start a Lua identifier.
CZelString CZelScriptingEngine::CalculateLuaScriptPrefix(const void* address)
{
    return FormatString("ZEL%llx_", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
}

// Starts from a fresh state, so functions of earlier menus are gone. The modules form one chunk: a
// syntax error in one leaves all of them undefined.
void CZelScriptingEngine::ParseMenuScripts(T_ZELArray<CZelMenuModule*>& modules)
{
    LuaFreeState(ZEL_MENU_STATE_NAME);
    CZelString joined;
    const CZelString keyword("function ");
    for (ZELDWORD i = 0; i < modules.GetSize(); ++i)
    {
        CZelMenuModule* module = modules[i];
        if (module == nullptr)
            continue;
        CZelString text = module->GetScript();
        // Keeps equal names in two modules apart: "function OnClick()" becomes "function
        // ZEL1a2b40_OnClick()". The keyword ends in a space, so an anonymous "function(" is left
        // alone.
        text.Replace(keyword, keyword + CalculateLuaScriptPrefix(module));
        joined += text;
        // Without the newline, a script ending in a "--" comment would swallow the next module's
        // first line.
        joined += '\n';
    }
    LuaParse(ZEL_MENU_STATE_NAME, joined.GetString());
}

CZelScript* CZelScriptingEngine::LoadScript(CZelStream* stream)
{
    return ZelReadScriptChunk(stream);
}
