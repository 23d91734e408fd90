// The drawing methods of the game's Lua menus.
#include "TxgLuaMenuModule.h"

#include "TumbleMgr.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "zelLua.h"
#include "zelVContext.h"

namespace
{

// A null bridge yields a null engine, so a menu can be built without scripting. The cast is
// unchecked: GetInternal must really hand back a CZelScriptingEngine.
CZelScriptingEngine* ScriptingEngineOf(CTxZelScriptingModule* scripting)
{
    return scripting != nullptr ? static_cast<CZelScriptingEngine*>(scripting->GetInternal()) : nullptr;
}

// Raises the Lua argument error in the calling handler, logged first as the core logs script
// errors (the scripting engine drops a handler's error).
[[noreturn]] void ArgumentError(lua_State* L, int index, const char* method, const char* expected)
{
    // The message stays on top of the Lua stack: the log line reads it from there and lua_error
    // then takes it as the error value, so nothing may be pushed or popped in between.
    lua_pushfstring(L, "bad argument #%d to '%s' (%s expected, got %s)", index, method, expected,
                    lua_typename(L, lua_type(L, index)));
    LogToConsoles(TX_MSG_ERROR, "TXLUA : %s\n", lua_tostring(L, -1));
    lua_error(L);
    __builtin_unreachable();
}

// Lua's number test also accepts a string that converts, so "12" passes as 12. A missing argument
// fails it and is reported as "no value".
float Number(lua_State* L, int index, const char* method)
{
    if (lua_isnumber(L, index) == 0)
        ArgumentError(L, index, method, "number");
    return static_cast<float>(lua_tonumber(L, index));
}

// A number passes as text too, and lua_tostring turns it into a string in its stack slot. The
// pointer belongs to Lua and holds only while that value stays on the stack.
const char* Text(lua_State* L, int index, const char* method)
{
    if (lua_isstring(L, index) == 0)
        ArgumentError(L, index, method, "string");
    return lua_tostring(L, index);
}

} // namespace

// Another kind of video module, or null, sets no video engine here; the drawing methods check for
// one and draw nothing without it.
CTxgLuaMenuModule::CTxgLuaMenuModule(CZelGameEngine* gameEngine, CTxZelScriptingModule* scripting,
                                     CTxVideoModule* video, const CZelString& name, const CZelString& script)
    : CZelLuaMenuModule(gameEngine, ScriptingEngineOf(scripting), name, script)
{
    // Only the core's own bridge knows its engine.
    if (auto* bridge = dynamic_cast<CTxZelVideoModule*>(video))
        SetVideoEngine(bridge->GetInternalEngine());
}

int CTxgLuaMenuModule::gfxSetMaterial(lua_State* L)
{
    // Arguments are read before the engine is checked, so a wrong call raises its error even when
    // nothing can be drawn. The 0 returned is the count of Lua results.
    const char* name = Text(L, 1, "gfxSetMaterial");
    if (GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return 0;
    gfxMaterial(gfxGetMaterial(name));
    return 0;
}

int CTxgLuaMenuModule::gfxSetMaterialColorf(lua_State* L)
{
    // The cast drops the fraction toward zero, so 1.9 selects colour 1. The range check below
    // works on this whole number.
    const int type = static_cast<int>(Number(L, 1, "gfxSetMaterialColorf"));
    const float r = Number(L, 2, "gfxSetMaterialColorf");
    const float g = Number(L, 3, "gfxSetMaterialColorf");
    const float b = Number(L, 4, "gfxSetMaterialColorf");
    const float a = Number(L, 5, "gfxSetMaterialColorf");
    // The engine keeps three material colours; another number names none of them.
    if (type < zelVideoNamespace::ZEL_MATCLR_AMBIENT || type > zelVideoNamespace::ZEL_MATCLR_SPECULAR)
        return 0;
    if (GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return 0;
    gfxMaterialColor(static_cast<zelVideoNamespace::EMatClrType>(type), r, g, b, a);
    return 0;
}

int CTxgLuaMenuModule::gfxDrawRectanglef(lua_State* L)
{
    const float x1 = Number(L, 1, "gfxDrawRectanglef");
    const float y1 = Number(L, 2, "gfxDrawRectanglef");
    const float x2 = Number(L, 3, "gfxDrawRectanglef");
    const float y2 = Number(L, 4, "gfxDrawRectanglef");
    const float z = Number(L, 5, "gfxDrawRectanglef");
    if (GetVideoEngine() == nullptr)
        return 0;
    // The context is fetched once and tested in place; without one the rectangle is skipped
    // silently.
    if (CZelVContext* context = gfxGetContext())
        context->DrawRectangle(x1, y1, x2, y2, z);
    return 0;
}

int CTxgLuaMenuModule::gfxPrintf(lua_State* L)
{
    const float x = Number(L, 1, "gfxPrintf");
    const float y = Number(L, 2, "gfxPrintf");
    const float z = Number(L, 3, "gfxPrintf");
    const char* text = Text(L, 4, "gfxPrintf");
    if (GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return 0;
    // Only four arguments are read: values meant for a format are ignored, so the script has to
    // build the finished text itself.
    gfxPrint(x, y, z, text, 0);
    return 0;
}
