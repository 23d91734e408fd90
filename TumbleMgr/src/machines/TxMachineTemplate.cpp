// The machine template: its script library, its record (reading and writing) and the installation
// folder in "ScriptFileName".
#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxExternalModule.h"
#include "TxLevelFile.h"
#include "TxMachine.h"
#include "TxScript.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxVolume.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldObjectRecords.h"
#include "TxZelScriptingModule.h"
#include "zelMemoryStream.h"
#include "zelScriptObject.h"
#include "zelScriptingEngine.h"
#include "zelVMaterial.h"
#include "zelVModel.h"

namespace
{

// Stands in the stored "ScriptFileName" for the installation folder, so that the property does not
// depend on where the program is installed.
constexpr char kInstallMarker[] = "%%InstallPath%%";

// The installation folder without one trailing separator.
std::string InstallFolder()
{
    // "/opt/game/" becomes "/opt/game", which lets SetProperty look for the separator right after
    // the folder. A bare "/" becomes empty and then counts as no install path.
    std::string folder = GetInstallPath().GetString();
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

// The record's name as a string (the readers below read child headers over the stream's name).
CZelString RecordName(CTxStream* stream)
{
    const char* name = stream->GetInputChunkName();
    return CZelString(name != nullptr ? name : "");
}

using MachineDestructor = void (*)(CTxObject*);

// Whether the size bytes at the stream's position are exactly one model record with no children:
// what the video engine writes for a model that holds nothing.
bool IsEmptyModelRecord(CTxStream* stream, std::uint32_t size)
{
    // The order matters: the tag and data size asked for afterwards are those of the previewed
    // header. A previewed size equal to the whole of the data leaves no room for a second record
    // behind it.
    return stream->PreviewChunkHeader() == size && stream->GetInputChunkTag() == ZEL_CHUNK_MODEL &&
           stream->GetInputChunkDataSize() == 0;
}

} // namespace

// The base gets null for the script file name because its constructor cannot reach this class's
// SetProperty, and the path would be stored without the install marker. The name is set here
// instead. EnsureScript comes last since it needs the constructor and destructor names the base
// has stored.
CTxMachineTemplate::CTxMachineTemplate(CTxMachineTemplateSet* owner, const char* name, const char* scriptFileName,
                                       const char* constructorName, const CTxVariant* constructorParam,
                                       const char* destructorName, const CTxVariant* destructorParam)
    : CTxMachine(name, nullptr, constructorName, constructorParam, destructorName, destructorParam), m_pOwner(owner)
{
    SetHint(TX_HINT_MACHINE_TEMPLATE);
    if (scriptFileName != nullptr)
    {
        SetProperty("ScriptFileName", CTxVariant(scriptFileName));
        EnsureScript();
    }
}

CTxMachineTemplate::~CTxMachineTemplate()
{
    DropExternalModule();
    // A template owns its model, also one it was given: the world object frees it last.
    if (CZelVModel* model = GetModel(); model != nullptr && !IsModelOwned())
        CTxWorldObject::SetModel(model, 1);
}

// The handle is cleared after the release, so calling this again, as EnsureScript and the
// destructor both do, releases nothing twice.
void CTxMachineTemplate::DropExternalModule()
{
    if (m_hExternalModule != nullptr)
        ReleaseExternalModule(m_hExternalModule);
    m_hExternalModule = nullptr;
}

// Only "ScriptFileName", in any letter case, is treated specially: with the folder "/opt/game",
// "/opt/game/scripts/a.so" is stored as "%%InstallPath%%/scripts/a.so". A path outside the folder
// is stored as it is.
void CTxMachineTemplate::SetProperty(const char* name, const CTxVariant& value)
{
    if (name == nullptr || strcasecmp(name, "ScriptFileName") != 0)
    {
        CTxMachine::SetProperty(name, value);
        return;
    }
    const std::string folder = InstallFolder();
    // Without an install path the property is not stored at all, and any earlier value stays.
    if (folder.empty())
    {
        LogToConsoles(TX_MSG_ERROR, "The Tumblix Manager failed to retrieve the install path.");
        return;
    }
    std::string text = value.AsString().GetString();
    // Only a whole leading folder is replaced: "/opt/game2/x" is not inside "/opt/game".
    if (text.size() > folder.size() && text.compare(0, folder.size(), folder) == 0 &&
        (text[folder.size()] == '/' || text[folder.size()] == '\\'))
        text = kInstallMarker + text.substr(folder.size());
    CTxVariant stored(text.c_str());
    // The stored value is a new variant made from text, so the caller's flags have to be carried
    // over.
    stored.SetFlags(value.GetFlags());
    CTxMachine::SetProperty(name, stored);
}

// Loads the script library and holds it only if both named functions are found in it. The old
// module is dropped first, so after any failure the template has none. An empty file name returns
// null without a message.
void* CTxMachineTemplate::EnsureScript()
{
    DropExternalModule();
    const CZelString file = GetScriptFileName();
    void* module = file.IsEmpty() ? nullptr : AcquireExternalModule(file.GetString(), file.GetString());
    if (module == nullptr)
    {
        if (!file.IsEmpty())
            LogToConsoles(TX_MSG_ERROR, "Could not load external script module '%s'.", file.GetString());
        return nullptr;
    }
    // The addresses are only tested here and not kept; DestroyMachine looks its function up again.
    const CZelString constructorName = GetScriptConstructorName();
    if (dlsym(module, constructorName.GetString()) == nullptr)
    {
        LogToConsoles(TX_MSG_ERROR, "Could not get address to constructor function '%s' in script module '%s'.",
                      constructorName.GetString(), file.GetString());
        // The module is not yet in m_hExternalModule, so DropExternalModule would not find it.
        // Each early return after loading must release it itself.
        ReleaseExternalModule(module);
        return nullptr;
    }
    const CZelString destructorName = GetScriptDestructorName();
    if (dlsym(module, destructorName.GetString()) == nullptr)
    {
        LogToConsoles(TX_MSG_ERROR, "Could not get address to destructor function '%s' in script module '%s'.",
                      destructorName.GetString(), file.GetString());
        ReleaseExternalModule(module);
        return nullptr;
    }
    LogToConsoles(TX_MSG_NOTICE, "Ensured script '%s' for machine template %s.", file.GetString(), GetName());
    SetScriptType(TX_SCRIPT_MODULE);
    m_hExternalModule = module;
    return module;
}

// Uses the module and destructor name of the machine, not those of this template. The script
// function takes the place of delete, so the machine must not be used after the call. Without a
// module, a name or a matching symbol the machine is deleted here.
void CTxMachineTemplate::DestroyMachine(CTxMachine* machine)
{
    if (machine == nullptr)
        return;
    void* module = machine->GetScriptModule();
    const CZelString destructorName = machine->GetScriptDestructorName();
    auto destructor = module != nullptr && !destructorName.IsEmpty()
                          ? reinterpret_cast<MachineDestructor>(dlsym(module, destructorName.GetString()))
                          : nullptr;
    if (destructor != nullptr)
        destructor(machine);
    else
        delete machine;
}

// Reads the children of a template record one by one through ReadChunkData and leaves the stream
// at the record's end. Returns 0xFFFFFFFF for a null stream, a record longer than the stream or a
// failed child.
ZELDWORD CTxMachineTemplate::ReadTemplateRecord(CTxStream* stream)
{
    if (stream == nullptr)
        return 0xFFFFFFFFu;
    // The sum is made in 64 bits so that a large declared size cannot wrap round. At position 100
    // with a size of 50 in a stream of 120, declared is 150 and end is 120; the result is a
    // failure at once, no child is read and the stream goes to 120.
    const std::uint64_t declared = std::uint64_t(stream->GetTotalBytesProcessed()) + stream->GetInputChunkDataSize();
    const std::uint64_t total = stream->GetTotalStreamSize();
    const std::uint64_t end = declared < total ? declared : total;
    ZELDWORD result = declared > end ? 0xFFFFFFFFu : 0;
    if (stream->GetInputChunkType() == TXVAR_CHUNKSET)
    {
        // Each child lies wholly inside the record or ends the reading; a child that fails (a
        // material that cannot be loaded, a property tree that does not read) ends it too.
        while (result == 0 && TxReadChildHeader(stream, end))
        {
            // Taken before the child is read, because its readers may read nested headers over the
            // stream's current one.
            const std::uint64_t childEnd = TxChildEnd(stream);
            // Cleared for each child, since ReadChunkData takes a set flag to mean that the
            // container reader has handled this record.
            stream->SetProcessedChunkFlag(0);
            if (ReadChunkData(stream) != 0)
                result = 0xFFFFFFFFu;
            // Done for unknown and failed children as well, so the next header is looked for where
            // the child ends, however much of it was read.
            TxSkipTo(stream, childEnd);
        }
    }
    TxSkipTo(stream, end);
    // Set on failure too: the record is used up, and only the return value tells that it went
    // wrong.
    stream->SetProcessedChunkFlag(1);
    return result;
}

// With skipTemplateMembers set, objects belonging to a template group are passed over.
void CTxMachineTemplate::DrawObjectSelections(int skipTemplateMembers, int flags)
{
    DrawSelections(skipTemplateMembers, flags,
                   [](CTxWorldObject* object, int skip) { return skip != 0 && object->GetTemplateGroup() != nullptr; });
}

void CTxMachineTemplate::ReadScriptRecord(CTxStream* stream, const char* name)
{
    CTxScript* script = TxReadScriptRecord(stream, name);
    if (script == nullptr)
        return;
    // Any type other than a module is cast to a Lua script, so a new script type needs a branch of
    // its own here.
    if (script->GetType() == TX_SCRIPT_MODULE)
        SetDLLScript(static_cast<CTxDLLScript*>(script)); // takes the reference
    else
        AddLuaScript(static_cast<CTxLuaScript*>(script));
    // The type follows the script read last. A record that gives no script returns earlier and
    // leaves it unchanged.
    SetScriptType(script->GetType());
}

ZELDWORD CTxMachineTemplate::ReadChunkData(CTxStream* stream)
{
    if (stream == nullptr)
        return 0xFFFFFFFFu;
    // The end and the tag are kept in locals before any reader runs, as nested headers replace
    // what the stream reports.
    const std::uint64_t end = TxChildEnd(stream);
    const ZELDWORD tag = stream->GetInputChunkTag();
    // The template's own property and material records are the template's: the level container
    // passes legacy material records over.
    if (tag != TX_CHUNK_PROPERTY && tag != TX_CHUNK_PROPERTY_TREE && tag != TX_CHUNK_MACHINE_MATERIAL)
    {
        TxReadLevelContainerRecord(this, stream, static_cast<ZELDWORD>(end));
        if (stream->GetProcessedChunkFlag() != 0)
            return 0;
    }
    const CZelString name = RecordName(stream);
    ZELDWORD result = 0;
    switch (tag)
    {
    case TX_CHUNK_MACHINE_MATERIAL:
    {
        // Without a video module the material counts as failed, which ends the reading of the
        // template. A model record in the same situation is passed over and reading goes on.
        CTxVideoModule* video = TumbleMgr_GetVideoModule();
        const auto size = static_cast<std::uint32_t>(end - stream->GetTotalBytesProcessed());
        void* material = video != nullptr
                             ? video->gfxLoadMaterial(stream, size, name.GetString(), TXMATERIAL_ZEL, 0, this, nullptr)
                             : nullptr;
        if (material == nullptr)
        {
            LogToConsoles(TX_MSG_ERROR, "Could not open surface '%s'.", name.GetString());
            result = 0xFFFFFFFFu;
        }
        else
            CTxContentPack::AddMaterial(static_cast<CZelVMaterial*>(material)); // the template's reference
        break;
    }
    case TX_CHUNK_PROPERTY:
    case TX_CHUNK_PROPERTY_TREE:
        // Goes straight to the world object: CTxMachine::ReadChunkData would offer the record to
        // the level container first, which the test above avoids for these tags.
        if (CTxWorldObject::ReadChunkData(stream) != TX_READ_OK)
            result = 0xFFFFFFFFu;
        break;
    case TX_CHUNK_BOX_VOLUME:
    case TX_CHUNK_SPHERE_VOLUME:
    case TX_CHUNK_CYLINDER_VOLUME:
    case TX_CHUNK_POLY_VOLUME:
        ReadVolumeChunkData(stream, static_cast<ZELDWORD>(end));
        break;
    case TX_CHUNK_MACHINE_SCRIPT_TYPE:
    {
        std::uint32_t type = 0;
        // Compared while still a plain number, before the cast to the enum. A value above
        // TX_SCRIPT_LUA is ignored and the record still counts as read.
        if (TxReadFixedChild(stream, sizeof(type), &type) && type <= TX_SCRIPT_LUA)
            SetScriptType(static_cast<ETxScriptType>(type));
        break;
    }
    case TX_CHUNK_MACHINE_CONSTRUCTOR_NAME:
        SetScriptConstructorName(name.GetString());
        break;
    case TX_CHUNK_MACHINE_DESTRUCTOR_NAME:
        SetScriptDestructorName(name.GetString());
        break;
    case TX_CHUNK_SCRIPT_RECORD:
        ReadScriptRecord(stream, name.GetString());
        break;
    case TX_CHUNK_MACHINE_MODEL:
    {
        CTxVideoModule* video = TumbleMgr_GetVideoModule();
        if (video == nullptr)
            break;
        const auto size = static_cast<std::uint32_t>(end - stream->GetTotalBytesProcessed());
        // A template whose parts are all dominoes (a toy made from a group of dominoes) has a world
        // model without a state node, written as a bare model record: that is an empty model, not
        // a model that failed to load (the engine counts a model without a state as invalid).
        void* model = nullptr;
        if (IsEmptyModelRecord(stream, size))
            model = video->gfxLoadModel(nullptr, 0, name.GetString(), TXMODEL_EMPTY, 0, this);
        else
            model = video->gfxLoadModel(stream, size, name.GetString(), TXMODEL_ZEL, 0, this);
        if (model == nullptr)
        {
            LogToConsoles(TX_MSG_ERROR,
                          "Could not load model for the machine template '%s'. An empty one will be created.",
                          GetName());
            model = video->gfxLoadModel(nullptr, 0, name.GetString(), TXMODEL_EMPTY, 0, this);
        }
        // The 1 hands the model to the template. The bounds are recalculated after this, since
        // they depend on the new model.
        SetModel(static_cast<CZelVModel*>(model), 1);
        SetModelName(name.GetString());
        CalculateBounds();
        break;
    }
    case TX_CHUNK_MACHINE_IGNORED:
        break;
    case TX_CHUNK_PACK_CATEGORY:
        m_strCategory = name;
        break;
    default:
        return 0; // left for the caller to skip
    }
    // Reached by every case that ends in break, failed ones included. Only the default case
    // returns with the flag unset.
    stream->SetProcessedChunkFlag(1);
    return result;
}

// Writes the template as one record into parent. This is not a read-only step: objects in ordinary
// groups are taken out of them and are not put back.
int CTxMachineTemplate::Save(CTxChunkSet* parent, int flags)
{
    if (parent == nullptr)
        return -1;
    CTxChunkSet record(GetName(), TX_CHUNK_PACK_TEMPLATE);
    if (!m_strCategory.IsEmpty())
        record.Append(0, TX_CHUNK_PACK_CATEGORY, m_strCategory.GetString(), TXVAR_EMPTY, nullptr);
    SavePropertiesToMemory(&record);
    SaveScriptInfoToMemory(&record);
    SaveCollisionInfoToMemory(&record);
    // Ordinary groups are the level's: a template keeps only its template groups.
    CTxWorldObjectIterator iterator;
    // Collected before any removal, so that the walk does not run over objects whose membership is
    // being changed.
    std::vector<CTxWorldObject*> grouped;
    for (CTxWorldObject* object = GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (object->GetGroup() != nullptr)
            grouped.push_back(object);
    for (CTxWorldObject* object : grouped)
        object->GetGroup()->RemoveWorldObject(object, 0);
    if (CTxWorldObjectGroup* group = CTxWorldObject::GetTemplateGroup())
    {
        // The group's id goes into parent, not into record, and so stands ahead of the template's
        // own record, which is appended last.
        const auto id = static_cast<std::uint32_t>(group->GetID());
        parent->Append(sizeof(id), TX_CHUNK_MACHINE_TEMPLATE_GROUP_ID, group->GetName(), TXVAR_LONG, &id);
    }
    if (GetModel() != nullptr)
    {
        CTxVideoModule* video = TumbleMgr_GetVideoModule();
        CTxChunkSet model(GetModelName(), TX_CHUNK_MACHINE_MODEL);
        if (video != nullptr)
        {
            std::uint32_t size = 0;
            // Both calls must get the same flags & 1, because the buffer is sized by the first and
            // filled by the second.
            video->gfxSaveModel(TXMODEL_ZEL, GetModel(), nullptr, &size, 1, flags & 1, nullptr);
            std::vector<unsigned char> bytes(size);
            if (size != 0)
                video->gfxSaveModel(TXMODEL_ZEL, GetModel(), bytes.data(), &size, 0, flags & 1, nullptr);
            if (size != 0 && size <= bytes.size())
                model.AppendDirect(size, bytes.data());
        }
        // Appended even when no data was written, so the model's name is kept in any case.
        record.Append(&model);
    }
    TxWriteTemplateContent(this, &record);
    // Comes after all content has been added to record, so that the parent receives it complete.
    parent->Append(&record);
    return 0;
}
