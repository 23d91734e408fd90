// The scripting library: Lua 5.1 with sandboxed states (zelLua.h), the class binder, the
// scripting engine, script chunks and the Lua menus. Link zelScript to reach Lua's C interface.
#pragma once

#include "zelDLLScript.h"
#include "zelLua.h"
#include "zelLuaBinder.h"
#include "zelLuaMenuModule.h"
#include "zelLuaMenuSelection.h"
#include "zelLuaMenuVisual.h"
#include "zelLuaScript.h"
#include "zelScriptObject.h"
#include "zelScriptingEngine.h"

class CZelScriptingEngine;

// The driver exports: the first pair is what the engine container binds; the second is the same
// pair for callers that link the library, and its destruction only releases (it accepts null).
ZEL_EXPORT_C CZelScriptingEngine* CreateScriptingEngine();
ZEL_EXPORT_C void DestroyScriptingEngine(CZelScriptingEngine* engine);
ZEL_EXPORT_C CZelScriptingEngine* ZelCreateScriptingEngine();
ZEL_EXPORT_C void ZelDestroyScriptingEngine(CZelScriptingEngine* engine);
