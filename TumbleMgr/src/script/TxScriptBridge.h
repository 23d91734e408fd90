// The core's calls into the installed scripting bridge (TxZelScriptingModule.h): named Lua states,
// the per-owner procedure prefix, the rewrite that gives an owner's script functions that prefix,
// and the guarded calls that log script errors as "TXLUA : " lines. Used by the thread that runs
// the level.
#pragma once

#include <cstdint>

#include "TxZelScriptingModule.h"
#include "zelString.h"

struct lua_State;
class CTxLuaScript;
class CTxWorldObjectGroup;

// The named state of the installed bridge's engine (made on first use, with nothing of the core
// in it); null without a bridge or engine.
lua_State* TxGetLuaState(const char* name);
void TxLuaFreeState(const char* name);
// "TX", the object's address in lower-case hexadecimal, "_".
CZelString TxGetScriptProcPrefix(const void* object);
// Makes name the prefix followed by event, writing it only when it reads otherwise: an owner
// prepared again for a new level state keeps the names it already has.
void TxKeepScriptProcName(CZelString& name, const CZelString& prefix, const char* event);
// 1 when the state's global of that name (the prefix followed by event) is a function; read
// raw, as ZelLuaIsFunc does.
int TxScriptProcExists(lua_State* L, const CZelString& prefix, const char* event);
// Every "function " of the text becomes "function " followed by the prefix.
CZelString TxMassageScriptContent(const CZelString& text, const CZelString& prefix);
// Registers the core's bound classes in the state (TxLuaClasses.h) when they are not there yet,
// compiles the text in the named state and runs it under the caps; an error is logged. 1 when the
// text compiled and ran. For tools and tests that run a piece of text as the level state would.
int TxLuaParse(const char* name, const char* text);
// The guarded call (function and nargs arguments on the stack): 0, or a Lua error code after
// logging "TXLUA : %s\n" (or "TXLUA : Unspecified error\n") at error type; the error value is
// left in place of the results.
int TxLuaCall(lua_State* L, int nargs, int nresults);

// A group's Lua scripts as the level state's build reads them: the group's own members
// (GetLuaScriptCount, GetLuaScript, PrepareLuaEvents); nothing for null.
std::int32_t TxGroupLuaScriptCount(CTxWorldObjectGroup* group);
CTxLuaScript* TxGroupLuaScript(CTxWorldObjectGroup* group, std::int32_t index);
void TxGroupPrepareLuaEvents(CTxWorldObjectGroup* group);
