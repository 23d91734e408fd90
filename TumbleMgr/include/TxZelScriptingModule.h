// The scripting bridge: the core's one door to the scripting engine (zelscript.so). It hands out
// the engine's named Lua states, builds the level state "DominoSet" (the bound classes, the three
// built-in scripts, then every Lua script of the level's scripted objects and groups with each
// owner's function prefix), frees states, hands the menu modules to the engine and reads script
// objects from chunk streams. The host installs one with TumbleMgr_SetScriptingModule; it is used
// by one thread at a time (the thread that runs the level) and takes no lock.
#pragma once

#include <string>

#include "TxObject.h"
#include "zelArray.h"
#include "zelString.h"

struct lua_State;
class CTxScript;
class CTxStream;
class CTxWorldObject;
class CTxWorldObjectGroup;
class CZelMenuModule;
class CZelScriptingEngine;

// The state every script of a running level lives in.
constexpr const char* TX_DOMINO_SET_STATE = "DominoSet";

class TX_API CTxZelScriptingModule : public CTxObject
{
public:
    // engine is a CZelScriptingEngine; neither referenced nor released by the bridge.
    explicit CTxZelScriptingModule(void* engine);
    ~CTxZelScriptingModule() override;

    void* GetInternal() const { return m_pEngine; }

    // The engine's state of that name, made on first request; null without an engine.
    lua_State* GetLuaState(const char* name);
    // Closes the named state; nothing when there is none or no engine.
    void LuaFreeState(const char* name);
    void ParseMenuScripts(T_ZELArray<CZelMenuModule*>& modules);

    // "TX", the owner's address in lower-case hexadecimal, "_".
    CZelString GetScriptProcPrefix(const void* owner) const;
    // Every "function " of the text (comments and strings too) becomes "function " and the prefix.
    void MassageScriptContent(const void* owner, CZelString& text) const;

    // Builds the named state anew from the built-in scripts and the given owners' Lua scripts,
    // then lets every given owner look its handlers up.
    void LuaParse(const char* name, T_ZELArray<CTxWorldObject*>& objects, T_ZELArray<CTxWorldObjectGroup*>& groups);
    // Rebuilds the named state from all text parsed since the last LuaParse plus the given owners'
    // scripts; only the given owners look their handlers up again.
    void LuaAppendParse(const char* name, T_ZELArray<CTxWorldObject*>& objects,
                        T_ZELArray<CTxWorldObjectGroup*>& groups);
    // The whole text last handed to the engine for the level state.
    const std::string& GetLevelScriptText() const { return m_LevelScript; }

    // One script object read from a script chunk set's children: a CTxDLLScript for type 1, a
    // CTxLuaScript for type 2 (one reference, the caller's), else null.
    CTxScript* LoadScript(CTxStream* stream);

private:
    CZelScriptingEngine* m_pEngine;
    std::string m_LevelScript; // grows by appends: kept as bytes, not as a CZelString
};

// The installed bridge (TumbleMgr_GetScriptingModule), or null.
TX_API CTxZelScriptingModule* TxGetScriptingBridge();
