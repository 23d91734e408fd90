/*
 * Connects a menu to its Lua script in both directions. Engine events such as opening, choosing
 * and drawing go through CallHandler, which looks up a prefixed global function in the menu state
 * and calls it under guard with the menu as first argument; a missing handler is skipped. The
 * other way, scripts call the bound methods to add entries, place selections and push or pop
 * menus. Both sides share the engine pointers, which are tested for null before use, and the
 * engine's menu stack, whose size decides whether choosing an entry closes the menu.
 */
#include "zelLuaMenuModule.h"

#include "ZelLuaArguments.h"
#include "zelASource.h"
#include "zelAudioEngine.h"
#include "zelGameEngine.h"
#include "zelLuaMenuSelection.h"
#include "zelLuaMenuVisual.h"
#include "zelScriptingEngine.h"

const char CZelLuaMenuModule::luaclassName[] = "CZelLuaMenuModule";

// The strings are the names scripts call, so changing one breaks existing scripts. The null pair
// ends the list.
const CZelLuaBinder<CZelLuaMenuModule>::LuaRegType CZelLuaMenuModule::luamethods[] = {
    {"Execute", &CZelLuaMenuModule::Execute},
    {"AddMenuVisual", &CZelLuaMenuModule::AddMenuVisual},
    {"AddMenuSelection", &CZelLuaMenuModule::AddMenuSelection},
    {"SetMenuSelectionPivot", &CZelLuaMenuModule::SetMenuSelectionPivot},
    {"SetMenuSelectionDelta", &CZelLuaMenuModule::SetMenuSelectionDelta},
    {"SetMenuSelectionDims", &CZelLuaMenuModule::SetMenuSelectionDims},
    {"GetActiveSelection", &CZelLuaMenuModule::GetActiveSelection},
    {"ChangeActiveMenu", &CZelLuaMenuModule::ChangeActiveMenu},
    {"PopMenuModule", &CZelLuaMenuModule::PopMenuModule},
    {"gfxSetMaterial", &CZelLuaMenuModule::gfxSetMaterial},
    {"gfxSetMaterialColorf", &CZelLuaMenuModule::gfxSetMaterialColorf},
    {"gfxDrawRectanglef", &CZelLuaMenuModule::gfxDrawRectanglef},
    {"gfxPrintf", &CZelLuaMenuModule::gfxPrintf},
    {nullptr, nullptr},
};

namespace
{

// The cast gives null for a foreign or a null entry. That still pushes one value, nil, so callers
// can count one argument per call. The false leaves the object with the program, so Lua's
// collector does not delete it.
void PushSelection(lua_State* L, CZelMenuSelection* selection)
{
    // Entries a host added itself are not script entries: the script sees nil for them.
    CZelLuaBinder<CZelLuaMenuSelection>::push(L, dynamic_cast<CZelLuaMenuSelection*>(selection), false);
}

// Index 1 is the script's first argument, not the menu. A value that is not a number raises a Lua
// error and does not return here.
VTriple CheckTriple(lua_State* L)
{
    VTriple value;
    value.x = ZelLuaToFloat(luaL_checknumber(L, 1));
    value.y = ZelLuaToFloat(luaL_checknumber(L, 2));
    value.z = ZelLuaToFloat(luaL_checknumber(L, 3));
    return value;
}

} // namespace

CZelLuaMenuModule::CZelLuaMenuModule(CZelGameEngine* gameEngine, CZelScriptingEngine* scriptingEngine,
                                     const CZelString& name, const CZelString& script)
    : CZelMenuModule(gameEngine, name), m_pScriptingEngine(scriptingEngine)
{
    // With rebuild 0 the text is just stored; a rebuild would tear down the engine's menus while
    // this one is still being constructed.
    SetScript(script, 0);
}

CZelLuaMenuModule::CZelLuaMenuModule(lua_State* /*L*/) {}

CZelLuaMenuModule::~CZelLuaMenuModule()
{
    // Clears the pointer in every userdata still bound to this menu, so a script that kept one
    // gets a Lua error instead of reaching freed memory.
    ZelLuaDetachObject(this);
    // The hover source goes back to the audio engine that created it, so a game engine that is set
    // has to outlive the menu.
    CZelAudioEngine* audio = m_pGameEngine != nullptr ? m_pGameEngine->GetAudioEngine() : nullptr;
    if (m_pHoverSource != nullptr && audio != nullptr)
        audio->DestroySource(m_pHoverSource);
}

// The text is stored even when no rebuild follows. A rebuild covers the engine's whole menu list,
// not this menu alone.
void CZelLuaMenuModule::SetScript(const CZelString& text, int rebuild)
{
    m_strScript = text;
    if (!rebuild || m_pGameEngine == nullptr || m_pScriptingEngine == nullptr)
        return;
    m_pGameEngine->DestroyMenuModules();
    m_pScriptingEngine->ParseMenuScripts(m_pGameEngine->GetMenuModules());
    m_pGameEngine->InitMenuModules();
}

lua_State* CZelLuaMenuModule::MenuState()
{
    return m_pScriptingEngine != nullptr ? m_pScriptingEngine->GetLuaState(ZEL_MENU_STATE_NAME) : nullptr;
}

// The push callback must return exactly the number of values it pushed, because that count tells
// the guarded call where the function lies on the stack. With two selections pushed, the call gets
// 1 + 2 = 3 arguments.
template <class PushArguments>
void CZelLuaMenuModule::CallHandler(const char* name, PushArguments push)
{
    lua_State* L = MenuState();
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    // The same address ParseMenuScripts sees: the menu as a CZelMenuModule.
    const CZelMenuModule* self = this;
    const CZelString global = m_pScriptingEngine->CalculateLuaScriptPrefix(self) + CZelString(name);
    // A raw read: a metatable a script gave its globals must not run outside a guarded call.
    lua_pushlstring(L, global.GetString(), std::size_t(global.GetLength()));
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1))
    {
        CZelLuaBinder<CZelLuaMenuModule>::push(L, this, false);
        const int arguments = push(L);
        m_pScriptingEngine->CallGuarded(L, 1 + arguments, 0);
    }
    // Drops the value that was no function, or whatever the call left, so the stack has its old
    // height on either path.
    lua_settop(L, top);
}

void CZelLuaMenuModule::_SetActiveSelection(CZelMenuSelection* selection)
{
    CZelAudioEngine* audio = m_pGameEngine != nullptr ? m_pGameEngine->GetAudioEngine() : nullptr;
    // Compared before the base call below, while m_pActiveSelection still holds the old entry.
    // Selecting the same entry again is silent; a change to null does play the sound.
    if (selection != m_pActiveSelection && audio != nullptr)
    {
        const CZelString hover = m_pGameEngine->GetMenuHoverSoundEffectName();
        CZelASoundClip* clip = hover.IsEmpty() ? nullptr : audio->GetSoundClip(hover.GetString());
        if (clip != nullptr)
        {
            if (m_pHoverSource == nullptr)
                m_pHoverSource = audio->CreateSource();
            if (m_pHoverSource != nullptr)
            {
                // One source is made on first need and reused, so a quick move through the menu
                // restarts the sound instead of layering copies of it.
                m_pHoverSource->Stop();
                m_pHoverSource->PlaySoundClip(clip, 0);
            }
        }
    }
    CZelMenuModule::_SetActiveSelection(selection);
}

void CZelLuaMenuModule::ExecuteActiveSelection()
{
    CZelMenuModule::ExecuteActiveSelection();
    CZelGameEngine* engine = m_pGameEngine;
    ZELDWORD depth = 0;
    if (engine != nullptr)
    {
        CZelAudioEngine* audio = engine->GetAudioEngine();
        const CZelString sound = engine->GetMenuExecSoundEffectName();
        if (audio != nullptr && !sound.IsEmpty())
            audio->PlaySoundClip(sound.GetString(), 0);
        // Taken before the script handlers run, so that the closing test can detect a pushed menu:
        // with depth 2, a handler that opens one makes the size 3 and this menu stays.
        depth = engine->GetMenuStackSize();
        // This menu is expected at the top, index depth - 1, and its parent one below: at depth 3
        // the parent is item 1. The test keeps a lone menu from asking for an index below zero.
        if (depth > 1)
        {
            CZelMenuModule* parent = engine->GetMenuStackItem(depth - 2);
            if (parent != nullptr)
                parent->ExecuteParentSelection(engine->GetMenuSelectionStackItem(depth - 2), m_pActiveSelection);
        }
    }
    // Read after the parent's handler has run, so a selection changed there is the one passed on.
    CZelMenuSelection* chosen = m_pActiveSelection;
    CallHandler("OnChooseSelection", [chosen](lua_State* L) {
        PushSelection(L, chosen);
        return 1;
    });
    // A handler that opened another menu keeps this one; otherwise choosing closes it.
    if (engine != nullptr && engine->GetMenuStackSize() <= depth)
        engine->PopMenuModule();
}

// Runs on the menu below when an entry is chosen in the one above it: parent is the entry selected
// here, child the one just chosen. The script sees nil for either if it is not a script entry.
void CZelLuaMenuModule::ExecuteParentSelection(CZelMenuSelection* parent, CZelMenuSelection* child)
{
    CallHandler("OnChooseChildSelection", [parent, child](lua_State* L) {
        PushSelection(L, parent);
        PushSelection(L, child);
        return 2;
    });
}

void CZelLuaMenuModule::Init()
{
    CZelMenuModule::Init();
    CallHandler("OnInit", [](lua_State*) { return 0; });
}

void CZelLuaMenuModule::Destroy()
{
    // As in the other event methods, the base class acts first, so OnDestroy runs after the base
    // teardown and not before it.
    CZelMenuModule::Destroy();
    CallHandler("OnDestroy", [](lua_State*) { return 0; });
}

void CZelLuaMenuModule::Activate()
{
    CZelMenuModule::Activate();
    CallHandler("OnActivate", [](lua_State*) { return 0; });
}

void CZelLuaMenuModule::Deactivate()
{
    CZelMenuModule::Deactivate();
    CallHandler("OnDeactivate", [](lua_State*) { return 0; });
}

// No script handler is called from here; per-frame script work goes through Render.
void CZelLuaMenuModule::Action(CZelGameFrameParam* frame)
{
    CZelMenuModule::Action(frame);
}

void CZelLuaMenuModule::Render()
{
    CZelMenuModule::Render();
    lua_State* L = MenuState();
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    // The counts are taken once: a handler that adds an entry per call must not keep the frame
    // going. Items are fetched afresh by index, since a handler may also empty the lists.
    const ZELDWORD visuals = GetMenuVisualCount();
    for (ZELDWORD i = 0; i < visuals; ++i)
    {
        CZelMenuVisual* visual = GetMenuVisual(i);
        if (visual == nullptr)
            break;
        // A visual of another type reaches the handler as nil; the call itself is not skipped.
        CallHandler("OnRenderVisual", [visual](lua_State* state) {
            CZelLuaBinder<CZelLuaMenuVisual>::push(state, dynamic_cast<CZelLuaMenuVisual*>(visual), false);
            return 1;
        });
    }
    // Counted after the visual handlers, so a selection that one of them added is still drawn in
    // this pass.
    const ZELDWORD selections = GetMenuSelectionCount();
    for (ZELDWORD i = 0; i < selections; ++i)
    {
        CZelMenuSelection* selection = GetMenuSelection(i);
        if (selection == nullptr)
            break;
        VTriple minimum;
        VTriple maximum;
        // The handler gets the centre of these bounds: a minimum x of 10 and a maximum of 30 give
        // 20. With the selection that makes four arguments after the menu.
        selection->_GetBounds(minimum, maximum);
        CallHandler("OnRenderSelection", [selection, minimum, maximum](lua_State* state) {
            PushSelection(state, selection);
            lua_pushnumber(state, (minimum.x + maximum.x) * 0.5);
            lua_pushnumber(state, (minimum.y + maximum.y) * 0.5);
            lua_pushnumber(state, (minimum.z + maximum.z) * 0.5);
            return 4;
        });
    }
    lua_settop(L, top);
}

// Creates the script type of entry, because PushSelection hands any other type to scripts as nil.
void CZelLuaMenuModule::_AddMenuSelection(ZELDWORD id, const CZelString& text, int index)
{
    CZelMenuModule::_AddMenuSelection(new CZelLuaMenuSelection(id, text), index);
}

int CZelLuaMenuModule::Execute(lua_State* L)
{
    // Checked before the CZelString exists: a Lua error can leave by a long jump, which would skip
    // its destructor.
    const char* text = luaL_checkstring(L, 1);
    if (m_pGameEngine == nullptr)
        return 0;
    const CZelString command(text);
    // The script's text enters the engine as a console command, through the same call that
    // receives console messages.
    m_pGameEngine->OnConsoleRecv(nullptr, nullptr, command.GetWString(), ZEL_MSGFMT_TEXT, ZEL_MSG_COMMAND,
                                 ZEL_PRI_NORMAL, nullptr);
    return 0;
}

int CZelLuaMenuModule::AddMenuVisual(lua_State* L)
{
    // The six arguments are checked before the visual is allocated, so a bad one raises its error
    // with nothing to leak.
    const double id = luaL_checknumber(L, 1);
    const float x1 = ZelLuaToFloat(luaL_checknumber(L, 2));
    const float y1 = ZelLuaToFloat(luaL_checknumber(L, 3));
    const float x2 = ZelLuaToFloat(luaL_checknumber(L, 4));
    const float y2 = ZelLuaToFloat(luaL_checknumber(L, 5));
    const float z = ZelLuaToFloat(luaL_checknumber(L, 6));
    if (m_pGameEngine == nullptr)
        return 0;
    _AddMenuVisual(new CZelLuaMenuVisual(ZelLuaTruncateId(id), x1, y1, x2, y2, z));
    return 0;
}

int CZelLuaMenuModule::AddMenuSelection(lua_State* L)
{
    const double id = luaL_checknumber(L, 1);
    std::size_t length = 0;
    // Lua supplies the length, so the text is not cut at a zero byte inside it.
    const char* text = luaL_checklstring(L, 2, &length);
    if (m_pGameEngine == nullptr)
        return 0;
    _AddMenuSelection(ZelLuaTruncateId(id), CZelString(text, int(length)), -1);
    return 0;
}

int CZelLuaMenuModule::SetMenuSelectionPivot(lua_State* L)
{
    // The arguments are checked first, so wrong ones raise an error even without an engine; the
    // next two setters do the same.
    const VTriple value = CheckTriple(L);
    if (m_pGameEngine != nullptr)
        _SetMenuSelectionPivot(value);
    return 0;
}

int CZelLuaMenuModule::SetMenuSelectionDelta(lua_State* L)
{
    const VTriple value = CheckTriple(L);
    if (m_pGameEngine != nullptr)
        _SetMenuSelectionDelta(value);
    return 0;
}

int CZelLuaMenuModule::SetMenuSelectionDims(lua_State* L)
{
    const VTriple value = CheckTriple(L);
    if (m_pGameEngine != nullptr)
        _SetMenuSelectionDims(value);
    return 0;
}

int CZelLuaMenuModule::GetActiveSelection(lua_State* L)
{
    // Pushed onto the calling state, which is where the script reads its result.
    PushSelection(L, m_pGameEngine != nullptr ? _GetActiveSelection() : nullptr);
    // Nil counts as a result too, so the script receives exactly one value.
    return 1;
}

int CZelLuaMenuModule::ChangeActiveMenu(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (m_pGameEngine != nullptr)
        m_pGameEngine->PushMenuModule(CZelString(name));
    return 0;
}

int CZelLuaMenuModule::PopMenuModule(lua_State* /*L*/)
{
    // No menu is named, so the engine's stack decides which one goes, not the object the script
    // called this on.
    if (m_pGameEngine != nullptr)
        m_pGameEngine->PopMenuModule();
    return 0;
}

int CZelLuaMenuModule::gfxSetMaterial(lua_State* /*L*/)
{
    return 0;
}

int CZelLuaMenuModule::gfxSetMaterialColorf(lua_State* /*L*/)
{
    return 0;
}

int CZelLuaMenuModule::gfxDrawRectanglef(lua_State* /*L*/)
{
    return 0;
}

int CZelLuaMenuModule::gfxPrintf(lua_State* /*L*/)
{
    return 0;
}
