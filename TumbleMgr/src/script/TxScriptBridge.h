// The core's side of the scripting engine (zelscript.so, installed with
// TumbleMgr_SetScriptingModule): named Lua states, the per-object procedure prefix, the rewrite
// that gives an object's script functions that prefix, and the guarded calls that log script
// errors as "TXLUA : " lines. Used by the thread that runs the level.
#pragma once

#include "zelString.h"

struct lua_State;

// The state all of a running level's scripts share.
constexpr const char* TX_DOMINO_SET_STATE = "DominoSet";

// The named state of the installed engine (made on first use, with the world object class bound);
// null without an engine.
lua_State* TxGetLuaState(const char* name);
void TxLuaFreeState(const char* name);
// "TX", the object's address in lower-case hexadecimal, "_".
CZelString TxGetScriptProcPrefix(const void* object);
// Every "function " of the text becomes "function " followed by the prefix.
CZelString TxMassageScriptContent(const CZelString& text, const CZelString& prefix);
// Compiles the text in the named state and runs it under the caps; an error is logged. 1 when
// the text compiled and ran.
int TxLuaParse(const char* name, const char* text);
// The guarded call (function and nargs arguments on the stack): 0, or a Lua error code after
// logging "TXLUA : %s\n" (or "TXLUA : Unspecified error\n") at error type; the error value is
// left in place of the results.
int TxLuaCall(lua_State* L, int nargs, int nresults);
