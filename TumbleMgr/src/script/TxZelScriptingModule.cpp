// The scripting bridge over the scripting engine. The level state is rebuilt whole by every parse:
// a fresh state, the bound classes, then one chunk of text (the built-in scripts and every owner's
// prefixed scripts) that the engine compiles and runs under its caps, silently: a syntax error
// anywhere leaves no function of the level defined, so no owner finds a handler.
#include "TxZelScriptingModule.h"

#include "TxBuiltInScripts.h"
#include "TxLuaClasses.h"
#include "TxScript.h"
#include "TxScriptBridge.h"
#include "TxStream.h"
#include "TxWorldObject.h"
#include "zelScript.h"
#include "zelScriptingEngine.h"

// The engine may be null. The other calls then do nothing or answer null, while LoadScript still
// reads through a temporary engine.
CTxZelScriptingModule::CTxZelScriptingModule(void* engine) : m_pEngine(static_cast<CZelScriptingEngine*>(engine)) {}

CTxZelScriptingModule::~CTxZelScriptingModule() = default;

lua_State* CTxZelScriptingModule::GetLuaState(const char* name)
{
    return m_pEngine != nullptr && name != nullptr ? m_pEngine->GetLuaState(name) : nullptr;
}

void CTxZelScriptingModule::LuaFreeState(const char* name)
{
    if (m_pEngine != nullptr && name != nullptr)
        m_pEngine->LuaFreeState(name);
}

void CTxZelScriptingModule::ParseMenuScripts(T_ZELArray<CZelMenuModule*>& modules)
{
    if (m_pEngine != nullptr)
        m_pEngine->ParseMenuScripts(modules);
}

CZelString CTxZelScriptingModule::GetScriptProcPrefix(const void* owner) const
{
    return TxGetScriptProcPrefix(owner);
}

// Replaces text in place with its prefixed form. For an owner at address 0x1a2b, "function
// OnHit()" becomes "function TX1a2b_OnHit()", so two owners can define the same handler name in
// one shared state.
void CTxZelScriptingModule::MassageScriptContent(const void* owner, CZelString& text) const
{
    text = TxMassageScriptContent(text, GetScriptProcPrefix(owner));
}

void CTxZelScriptingModule::LuaParse(const char* name, T_ZELArray<CTxWorldObject*>& objects,
                                     T_ZELArray<CTxWorldObjectGroup*>& groups)
{
    // Assignment, not +=, drops the text of the previous parse before the built-in scripts start
    // the new one.
    m_LevelScript = TxLoadBuiltInScript(TX_TEXT_DEFINITIONS).GetString();
    m_LevelScript += TxLoadBuiltInScript(TX_TEXT_MATRIX_FUNCTIONS).GetString();
    m_LevelScript += TxLoadBuiltInScript(TX_TEXT_GEOMETRY_FUNCTIONS).GetString();
    LuaAppendParse(name, objects, groups);
}

// Adds to the text kept in m_LevelScript and runs all of it again, so a direct call keeps the
// scripts gathered by earlier parses along with the new owners'.
void CTxZelScriptingModule::LuaAppendParse(const char* name, T_ZELArray<CTxWorldObject*>& objects,
                                           T_ZELArray<CTxWorldObjectGroup*>& groups)
{
    if (m_pEngine == nullptr || name == nullptr)
        return;
    // Freed first so that the next line gets a new state with no globals left from the last parse.
    // A lua_State pointer taken earlier under this name must be fetched again.
    m_pEngine->LuaFreeState(name);
    lua_State* L = m_pEngine->GetLuaState(name);
    if (L == nullptr)
        return;
    TxRegisterLuaClasses(L);
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
    {
        CTxWorldObject* object = objects[i];
        if (object == nullptr)
            continue;
        for (std::int32_t s = 0; s < object->GetLuaScriptCount(); ++s)
            if (CTxLuaScript* script = object->GetLuaScript(s); script != nullptr)
            {
                // The prefix goes into a local copy. The script's own content stays unprefixed, so
                // the next parse does not prefix it twice.
                CZelString text = script->GetContent();
                MassageScriptContent(object, text);
                m_LevelScript += text.GetString();
                // Without the line break, a script ending in a "--" comment would swallow the
                // first line of the next one.
                m_LevelScript += '\n';
            }
    }
    for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
    {
        CTxWorldObjectGroup* group = groups[i];
        if (group == nullptr)
            continue;
        for (std::int32_t s = 0; s < TxGroupLuaScriptCount(group); ++s)
            if (CTxLuaScript* script = TxGroupLuaScript(group, s); script != nullptr)
            {
                CZelString text = script->GetContent();
                MassageScriptContent(group, text);
                m_LevelScript += text.GetString();
                m_LevelScript += '\n';
            }
    }
    m_pEngine->LuaParse(name, m_LevelScript.c_str());
    // Handlers become globals only when the chunk runs, so owners are prepared after the parse,
    // including those without scripts.
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
        if (objects[i] != nullptr)
            objects[i]->PrepareLuaEvents();
    for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
        if (groups[i] != nullptr)
            TxGroupPrepareLuaEvents(groups[i]);
}

CTxScript* CTxZelScriptingModule::LoadScript(CTxStream* stream)
{
    if (stream == nullptr || stream->GetInternalData() == nullptr)
        return nullptr;
    CZelScript* script = nullptr;
    if (m_pEngine != nullptr)
        script = m_pEngine->LoadScript(stream->GetInternalData());
    else
    {
        // Reading a script needs no state of the engine's.
        CZelScriptingEngine reader;
        // The script is used below after reader is destroyed, so it must not depend on the engine
        // that loaded it.
        script = reader.LoadScript(stream->GetInternalData());
    }
    if (script == nullptr)
        return nullptr;
    switch (script->GetType())
    {
    case ZEL_SCRIPT_MODULE:
        return new CTxDLLScript(script);
    case ZEL_SCRIPT_LUA:
        return new CTxLuaScript(script);
    default:
        // No wrapper receives a script of another type, so its reference is dropped here. The two
        // cases above hand the script on without a Release.
        script->Release();
        return nullptr;
    }
}
