// The generic object-record reader: the record's leading script records make the object (a
// script-library record naming the core) or wait to be attached at the end (Lua scripts); every
// other child goes to the object's readers. A record that cannot be read whole is dropped: the
// object made so far is released and the caller gets null.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxParticle.h"
#include "TxScript.h"
#include "TxStream.h"
#include "TxTriggerBox.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "TxWorldObjectRecords.h"
#include "TxWorldObjectValues.h"
#include "TxZelScriptingModule.h"
#include "zelMemoryStream.h"
#include "zelScriptObject.h"
#include "zelScriptingEngine.h"
#include "zelString.h"

namespace
{

// The only module a record may name: the core itself (never a file to open).
constexpr const char* kCoreModuleName = "tumblemgr.dll";

const char* const kObsoleteProperties[] = {"Perfect Spotlight", "Invisible", "_MaterialName", "CollisionSoundSource"};

bool IsObjectRecordTag(ZELDWORD tag)
{
    return tag == TX_CHUNK_WORLD_OBJECT || tag == TX_CHUNK_WORLD_OBJECT_OLD || tag == TX_CHUNK_LASER ||
           tag == TX_CHUNK_GEAR_SOCKET || tag == TX_CHUNK_PARTICLE_EMITTER || tag == TX_CHUNK_TRIGGER_BOX;
}

// The kinds whose record tag names them (their script type is 0): an emitter or a trigger box,
// else a plain object.
CTxWorldObject* MakeByRecordTag(ZELDWORD tag)
{
    if (tag == TX_CHUNK_PARTICLE_EMITTER)
        return new CTxParticleEmitter();
    if (tag == TX_CHUNK_TRIGGER_BOX)
        return new CTxTriggerBox();
    return new CTxWorldObject();
}

// The script record whose header was just read, read through the scripting engine from a copy of
// its data (so the engine's reader sees nothing past the record); null when it holds no script.
CZelScript* LoadScriptRecord(CTxStream* stream)
{
    const ZELDWORD size = stream->GetInputChunkDataSize();
    std::vector<unsigned char> data(size);
    if (size == 0 || stream->ReadChunkData(data.data()) != size)
        return nullptr;
    CZelMemoryStream memory(data.data(), size, 0);
    CTxZelScriptingModule* bridge = TxGetScriptingBridge();
    auto* engine = bridge != nullptr ? static_cast<CZelScriptingEngine*>(bridge->GetInternal()) : nullptr;
    if (engine != nullptr)
        return engine->LoadScript(&memory);
    // Reading a record needs no state of the engine's.
    CZelScriptingEngine reader;
    return reader.LoadScript(&memory);
}

struct ReadState
{
    CTxWorldObject* object = nullptr;
    std::vector<CTxLuaScript*> luaScripts;

    void Drop()
    {
        for (CTxLuaScript* script : luaScripts)
            script->Release();
        luaScripts.clear();
        if (object != nullptr)
            object->Release();
        object = nullptr;
    }
};

// A leading script record: false drops the whole object record.
bool ReadLeadingScript(CTxStream* stream, const char* name, ReadState& state)
{
    CZelScript* script = LoadScriptRecord(stream);
    if (script == nullptr)
        return false;
    if (script->GetType() == ZEL_SCRIPT_LUA)
    {
        auto* lua = new CTxLuaScript(script);
        lua->SetName(stream->GetInputChunkName());
        state.luaScripts.push_back(lua);
        return true;
    }
    if (script->GetType() != ZEL_SCRIPT_MODULE)
    {
        script->Release();
        return false;
    }
    auto* record = new CTxDLLScript(script);
    if (state.object != nullptr || record->GetScriptFilename().CompareNoCase(kCoreModuleName) != 0)
    {
        record->Release();
        return false;
    }
    CTxVariant param = record->GetConstructorParam();
    state.object = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&param));
    if (state.object == nullptr)
    {
        record->Release();
        return false;
    }
    state.object->SetDLLScript(record);
    state.object->SetLoadingFlag(1);
    state.object->SetEditorModule(GetCoreEditorHandle());
    state.object->SetName(name);
    return true;
}

} // namespace

CTxWorldObject* ReadWorldObjectChunk(CTxBasicDominoSet* set, CZelVModel* model, CTxStream* stream, ZELDWORD end,
                                     ZELDWORD hint)
{
    if (stream == nullptr)
        return nullptr;
    const ZELDWORD recordTag = stream->GetInputChunkTag();
    if (!IsObjectRecordTag(recordTag))
        return nullptr;
    const bool laser = recordTag == TX_CHUNK_LASER;
    // Kinds that keep a model of their own rather than the level's.
    const bool ownModel = laser || recordTag == TX_CHUNK_PARTICLE_EMITTER || recordTag == TX_CHUNK_TRIGGER_BOX;
    char name[TX_MAX_NAME_LENGTH + 1] = {};
    std::strncpy(name, stream->GetInputChunkName(), TX_MAX_NAME_LENGTH);
    const std::uint64_t limit = std::min<std::uint64_t>(end, stream->GetTotalStreamSize());

    ReadState state;
    bool scriptsDone = false;
    bool matrixRead = false;
    float matrix[16] = {};
    bool ok = true;
    while (ok && TxReadChildHeader(stream, limit))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        const ZELDWORD tag = stream->GetInputChunkTag();
        stream->SetProcessedChunkFlag(0);
        if (!scriptsDone && tag == TX_CHUNK_SCRIPT_RECORD)
        {
            ok = ReadLeadingScript(stream, name, state);
            TxSkipTo(stream, childEnd);
            continue;
        }
        scriptsDone = true;
        if (state.object == nullptr)
        {
            state.object = MakeByRecordTag(recordTag);
            state.object->SetLoadingFlag(1);
            state.object->SetEditorModule(GetCoreEditorHandle());
            state.object->SetName(name);
        }
        CTxWorldObject* object = state.object;
        if (!ownModel && object->GetModel() != model)
            object->SetModel(model, 0);
        switch (tag)
        {
        case TX_CHUNK_PROPERTY:
        case TX_CHUNK_PROPERTY_TREE:
            ok = object->ReadChunkData(stream) == TX_READ_OK;
            break;
        case TX_CHUNK_OBJECT_MATRIX:
            ok = TxReadFixedChild(stream, sizeof(matrix), matrix);
            matrixRead = ok;
            break;
        case TX_CHUNK_BODY_TYPE:
        case TX_CHUNK_OBJECT_IGNORED:
            // The body type comes back through the kind's properties.
            break;
        case TX_CHUNK_OBJECT_BOUNDS:
        {
            float bounds[6];
            if (TxReadFixedChild(stream, sizeof(bounds), bounds))
                object->SetBounds(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
            break;
        }
        case TX_CHUNK_BOX_VOLUME:
        case TX_CHUNK_SPHERE_VOLUME:
        case TX_CHUNK_CYLINDER_VOLUME:
        case TX_CHUNK_POLY_VOLUME:
            ok = object->ReadVolumeChunkData(stream, static_cast<ZELDWORD>(childEnd)) == TX_READ_OK;
            break;
        case TX_CHUNK_GROUP_ID:
        case TX_CHUNK_TEMPLATE_GROUP_ID:
        {
            ZELDWORD id = 0;
            if (set == nullptr || !TxReadFixedChild(stream, sizeof(id), &id))
                break;
            if (tag == TX_CHUNK_GROUP_ID)
            {
                if (CTxWorldObjectGroup* group = set->GetGroupByID(static_cast<long>(id)))
                    object->SetGroup(group, 1);
            }
            else if (CTxWorldObjectGroup* group = set->GetTemplateGroupByID(static_cast<long>(id)))
                object->SetTemplateGroup(group, 1);
            break;
        }
        default:
            ok = object->ReadChunkData(stream) == TX_READ_OK;
            break;
        }
        if (ok)
            TxSkipTo(stream, childEnd);
    }
    if (!ok || state.object == nullptr)
    {
        state.Drop();
        return nullptr;
    }

    CTxWorldObject* object = state.object;
    if (hint != 0)
        object->SetHint(hint);
    object->SetWorld(set);
    if (!ownModel && object->GetModel() != model)
        object->SetModel(model, 0);
    object->SetName(name);
    object->SetEditorModule(GetCoreEditorHandle());
    // Were an obsolete name a system property, the world object would keep it; none is (tested
    // once), so they go without that test for every object.
    static const bool obsoleteIsSystem =
        std::any_of(std::begin(kObsoleteProperties), std::end(kObsoleteProperties), TxIsSystemProperty);
    for (const char* obsolete : kObsoleteProperties)
    {
        if (obsoleteIsSystem)
            object->DeleteProperty(obsolete);
        else
            object->CTxObject::DeleteProperty(obsolete);
    }
    object->SetDefaultPropertyDisplayNames();
    object->ResyncVideoProperties();
    const VTriple centre = object->GetCenter();
    if (centre.x == 0.0f && centre.y == 0.0f && centre.z == 0.0f)
        object->CalculateBounds();
    if (set != nullptr)
        set->AddWorldObject(object, 0);
    if (matrixRead)
    {
        if (laser)
            object->SetMatrix(matrix, 1);
        else
            object->StoreMatrix(matrix);
    }
    for (CTxLuaScript* script : state.luaScripts)
        object->AddLuaScript(script);
    state.luaScripts.clear();
    object->SetLoadingFlag(0);
    return object;
}
