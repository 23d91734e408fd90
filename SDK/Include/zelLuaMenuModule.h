// A menu written in Lua. Its script's functions live in the shared state "ZelGameMenus" under the
// menu's prefix (CZelScriptingEngine::CalculateLuaScriptPrefix); the menu calls its handlers there
// through the guarded call:
//   OnInit, OnDestroy, OnActivate, OnDeactivate (menu)        after the base operation
//   OnChooseSelection (menu, entry)                           when an entry is chosen
//   OnChooseChildSelection (menu, parent entry, child entry)  when a child menu's entry is chosen
//   OnRenderVisual (menu, visual), OnRenderSelection (menu, entry, x, y, z of the box centre)
// Handler results and errors are ignored (a cap stop is logged by the scripting engine). Scripts
// call back through the Lua class "CZelLuaMenuModule". Choosing an entry plays the game engine's
// execute sound; a new active entry plays its hover sound.
//
// A menu made from Lua (CZelLuaMenuModule() in a script) has no engines: its methods do nothing
// and GetActiveSelection gives nil.
#pragma once

#include "zelLuaBinder.h"
#include "zelMenuModule.h"
#include "zelString.h"

class CZelASource;
class CZelGameEngine;
class CZelScriptingEngine;

class ZEL_API CZelLuaMenuModule : public CZelMenuModule
{
public:
    // Sets the script without a rebuild.
    CZelLuaMenuModule(CZelGameEngine* gameEngine, CZelScriptingEngine* scriptingEngine, const CZelString& name,
                      const CZelString& script);
    explicit CZelLuaMenuModule(lua_State* L);
    // Gives the hover source back to the audio engine and detaches the menu from the scripts.
    ~CZelLuaMenuModule() override;

    // With rebuild set, every menu is destroyed, the shared state rebuilt and every menu
    // initialised again.
    void SetScript(const CZelString& text, int rebuild) override;
    CZelString GetScript() override { return m_strScript; }

    using CZelMenuModule::_SetActiveSelection;
    void _SetActiveSelection(CZelMenuSelection* selection) override;
    void ExecuteActiveSelection() override;
    void ExecuteParentSelection(CZelMenuSelection* parent, CZelMenuSelection* child) override;
    void Init() override;
    void Destroy() override;
    void Activate() override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;

    using CZelMenuModule::_AddMenuSelection;
    // A new CZelLuaMenuSelection (id, text) inserted at the index (-1: the end).
    virtual void _AddMenuSelection(ZELDWORD id, const CZelString& text, int index);

    using CZelMenuModule::GetActiveSelection;
    // The methods scripts call; arguments start at 1 after the menu itself.
    virtual int Execute(lua_State* L);
    virtual int AddMenuVisual(lua_State* L);
    virtual int AddMenuSelection(lua_State* L);
    virtual int SetMenuSelectionPivot(lua_State* L);
    virtual int SetMenuSelectionDelta(lua_State* L);
    virtual int SetMenuSelectionDims(lua_State* L);
    virtual int GetActiveSelection(lua_State* L);
    virtual int ChangeActiveMenu(lua_State* L);
    virtual int PopMenuModule(lua_State* L);
    // Drawing belongs to the game, which overrides these; here they do nothing.
    virtual int gfxSetMaterial(lua_State* L);
    virtual int gfxSetMaterialColorf(lua_State* L);
    virtual int gfxDrawRectanglef(lua_State* L);
    virtual int gfxPrintf(lua_State* L);

    CZelScriptingEngine* GetScriptingEngine() const { return m_pScriptingEngine; }

    static const char luaclassName[];
    static const CZelLuaBinder<CZelLuaMenuModule>::LuaRegType luamethods[];

private:
    // The shared menu state, or null for a menu without a scripting engine.
    lua_State* MenuState();
    // Calls handler (prefix + name) with the menu and the arguments push leaves; nothing when
    // the global is not a function. The stack is restored.
    template <class PushArguments>
    void CallHandler(const char* name, PushArguments push);

    CZelScriptingEngine* m_pScriptingEngine = nullptr;
    CZelString m_strScript;
    CZelASource* m_pHoverSource = nullptr;
};
