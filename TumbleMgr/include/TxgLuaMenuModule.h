// A game menu: a Lua menu of the scripting engine that can draw. The scripting engine runs the
// menu's script (entries, choices, the handlers) and binds four drawing methods for it but leaves
// them empty; this class fills them through its own video interface, bound to the video engine
// behind the core's video bridge:
//   gfxSetMaterial (name)                        the registered material of that name (none: no material)
//   gfxSetMaterialColorf (type, r, g, b, a)      the type truncated toward zero, 0 ambient, 1 diffuse, 2 specular
//   gfxDrawRectanglef (x1, y1, x2, y2, z)        a rectangle of the current context
//   gfxPrintf (x, y, z, text)                    the text in the context's current font, flags 0
// A missing or mistyped argument raises a Lua argument error in the calling handler, which the
// scripting engine catches; the core logs it first as "TXLUA : <message>". The menu stays. Without a video bridge, or
// while the engine has no current context, the methods draw nothing. Main thread only.
#pragma once

#include "TxTypes.h"
#include "zelLuaMenuModule.h"
#include "zelVideoInterface.h"

class CTxVideoModule;
class CTxZelScriptingModule;

class TX_API CTxgLuaMenuModule : public CZelLuaMenuModule, public CZelVideoInterface
{
public:
    // The menu runs on the scripting engine behind the scripting bridge (none without a bridge).
    CTxgLuaMenuModule(CZelGameEngine* gameEngine, CTxZelScriptingModule* scripting, CTxVideoModule* video,
                      const CZelString& name, const CZelString& script);
    ~CTxgLuaMenuModule() override = default;

    int gfxSetMaterial(lua_State* L) override;
    int gfxSetMaterialColorf(lua_State* L) override;
    int gfxDrawRectanglef(lua_State* L) override;
    int gfxPrintf(lua_State* L) override;
};
