// The scripting engine: named sandboxed Lua states, the state shared by all script menus, syntax
// checks, and script chunks read back from streams.
//
// Every state it makes is a sandbox (zelLua.h) with the base, table, string and math libraries
// and the three menu classes. Script code it runs itself (LuaParse, the menu handlers) goes
// through ZelLuaGuardedCall; compile and run errors stay silent, but a cap stop is logged to the
// engine's consoles. Single-threaded: a state is used by one thread at a time.
#pragma once

#include "zelArray.h"
#include "zelEngine.h"
#include "zelLua.h"
#include "zelMap.h"
#include "zelString.h"

class CZelMenuModule;
class CZelScript;
class CZelStream;

// Name of the state all script menus share.
#define ZEL_MENU_STATE_NAME "ZelGameMenus"

class ZEL_API CZelScriptingEngine : public CZelEngine
{
public:
    CZelScriptingEngine();
    // Closes the states still open.
    ~CZelScriptingEngine() override;

    void Init() {}
    // Closes every state and empties the map.
    void Destroy();

    // The named state, made (and mapped) first when the name is absent; null when Lua cannot
    // make one.
    lua_State* GetLuaState(const char* name);
    // Compiles the text in the named state (made when needed) and runs it under the caps. Silent
    // about errors; whatever ran before an error stays defined.
    void LuaParse(const char* name, const char* text);
    // 1 when the text compiles in a fresh state; nothing runs.
    int LuaTestParse(const char* text);
    // Closes the named state and forgets the name; nothing when absent. A state that is running
    // script code (a handler that led to a menu rebuild) is forgotten at once and closed once
    // its calls have returned.
    void LuaFreeState(const char* name);

    // The prefix a menu's functions get in the shared state: "ZEL", the full address in
    // lower-case hexadecimal, "_".
    CZelString CalculateLuaScriptPrefix(const void* address);
    // Rebuilds the shared menu state from every menu's script, each with its own prefix.
    void ParseMenuScripts(T_ZELArray<CZelMenuModule*>& modules);

    // Reads one script chunk; a new script (one reference, the caller's) or null.
    CZelScript* LoadScript(CZelStream* stream);

    // Runs the function and nargs arguments on the stack through the guarded call; logs a cap
    // stop to the consoles. The results or error value are left as ZelLuaGuardedCall leaves them.
    int CallGuarded(lua_State* L, int nargs, int nresults);

private:
    // Closes the forgotten states whose calls have all returned.
    void CloseRetiredStates();
    void Remember(const CZelString& name, lua_State* L);

    T_ZELMap<CZelString, lua_State*> m_States;
    T_ZELArray<lua_State*> m_RetiredStates;
    // The state the last lookup found and its name: the frame asks for the same state once per
    // script event. Forgotten whenever a state leaves the map.
    CZelString m_LastName;
    lua_State* m_pLastState = nullptr;
};
