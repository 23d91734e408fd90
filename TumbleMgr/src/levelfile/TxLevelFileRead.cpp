// Reading a level file's records. One loop per nested level walks children that lie wholly
// inside their container; each child goes first to the container's part (placed objects, the
// shared domino model, domino records, groups, token pairs, the kinds that bring their own
// records), then to the level's part (header texts, id counters, properties, the world model).
// Whatever the readers leave is passed over: a nested record is entered, any other is skipped,
// with a warning unless its tag is one the file may carry without a reader.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxChunkSet.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxLevelFile.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxPJoint.h"
#include "TxParrot.h"
#include "TxParticle.h"
#include "TxProperty.h"
#include "TxRecords.h"
#include "TxStream.h"
#include "TxTriggerBox.h"
#include "TxUnlockItem.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldObjectRecords.h"
#include "TxZelScriptingModule.h"
#include "zelMemoryStream.h"
#include "zelScriptObject.h"
#include "zelScriptingEngine.h"

namespace
{

// Deeper nesting than this is refused: no writer nests a level's records more than a few deep.
constexpr int kMaxDepth = 32;
constexpr ZELDWORD kMaxTextBytes = 1u << 16;
// The kinds an object's name may refer to (parents and end points of cords).
constexpr std::uint32_t kNamedReferenceMask = 0x7BA22AEu;

bool Cancelled(CTxBasicDominoSet* set)
{
    return set->IsCancellingLoad() != 0 || TxIsLoadCancelled() != 0;
}

CZelString SourceName(CTxStream* stream)
{
    CZelString name = stream->GetSourceLocation();
    if (name.IsEmpty() && stream->GetName() != nullptr)
        name = stream->GetName();
    return name.IsEmpty() ? CZelString("<memory>") : name;
}

// The one line a refused record gets: the file, the record's tag and name, and the stream offset
// of its header.
void LogRefused(CTxStream* stream, ZELDWORD tag, const char* name, ZELDWORD offset, const char* why)
{
    const CZelString file = SourceName(stream);
    LogToConsoles(TX_MSG_ERROR, "Level file '%s': record %x (%s) at offset %u refused: %s", file.GetString(), tag,
                  name != nullptr ? name : "", offset, why);
}

// The stream offset of the header of the record whose header was just read.
ZELDWORD HeaderOffset(CTxStream* stream)
{
    const ZELDWORD name = static_cast<ZELDWORD>(std::strlen(stream->GetInputChunkName()));
    const ZELDWORD header = 10 + name;
    const ZELDWORD at = stream->GetTotalBytesProcessed();
    return at >= header ? at - header : 0;
}

bool IsSilentTag(ZELDWORD tag)
{
    return (tag >= 0x80000205u && tag <= 0x8000020Cu) || (tag >= 0x8000020Fu && tag <= 0x80000213u) ||
           tag == TX_CHUNK_LEVEL_DOMINO_COUNT || tag == TX_CHUNK_LEVEL_UNLOCK_COUNT;
}

void SendProgress(CTxStream* stream)
{
    CDominoSet::ReportLoadProgress(stream);
}

// A record of fixed size: its value, or a logged refusal (the record is passed over).
bool ReadFixed(CTxStream* stream, ZELDWORD size, void* out)
{
    if (TxReadFixedChild(stream, size, out))
        return true;
    LogRefused(stream, stream->GetInputChunkTag(), stream->GetInputChunkName(), HeaderOffset(stream), "wrong size");
    return false;
}

// A domino record: its first child names the domino (0x80000121); the domino reads the others
// through its own record reader. An id without a domino leaves the rest unread.
void ReadDominoRecord(CTxBasicDominoSet* set, CTxStream* stream, std::uint64_t end)
{
    const ZELDWORD offset = HeaderOffset(stream);
    std::uint32_t id = 0;
    if (!TxReadChildHeader(stream, end) || stream->GetInputChunkTag() != TX_CHUNK_DOMINO_ID ||
        !TxReadFixedChild(stream, sizeof(id), &id))
    {
        LogRefused(stream, TX_CHUNK_LEVEL_DOMINO, "", offset, "no domino id first");
        return;
    }
    CTxWorldObject* domino = set->FindToppleLinkByID(static_cast<long>(id));
    if (domino == nullptr)
        return;
    while (stream->GetTotalBytesProcessed() < end && TxReadChildHeader(stream, end))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        stream->SetProcessedChunkFlag(0);
        if (domino->ReadChunkData(stream) != TX_READ_OK)
        {
            LogRefused(stream, stream->GetInputChunkTag(), stream->GetInputChunkName(), HeaderOffset(stream),
                       "the domino refused it");
            break;
        }
        TxSkipTo(stream, childEnd);
    }
    domino->SetDefaultPropertyDisplayNames();
}

CTxLuaScript* ReadLuaScript(CTxStream* stream);

// The level's parrot of that exact name, or null.
CTxParrot* FindParrot(CTxBasicDominoSet* set, const char* name)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(TX_HINT_PARROT | TX_HINT_WORLD_OBJECT, iterator);
         object != nullptr; object = set->GetNextObject(iterator))
        if (auto* parrot = dynamic_cast<CTxParrot*>(object);
            parrot != nullptr && std::strcmp(parrot->GetName(), name) == 0)
            return parrot;
    return nullptr;
}

// A parrot record (0x80000124, named after the parrot): the level's parrot of that name, made and
// filed when there is none, takes the bounds, the matrix (exactly 64 bytes; a matrix or bounds
// child of another size is dropped with a log line), the properties and the Lua scripts.
void ReadParrotRecord(CTxBasicDominoSet* set, CTxStream* stream, std::uint64_t end)
{
    const CZelString name = stream->GetInputChunkName();
    CTxParrot* parrot = FindParrot(set, name.GetString());
    if (parrot == nullptr)
    {
        parrot = new CTxParrot(set, name.GetString());
        parrot->SetEditorModule(set->GetEditorModule());
        parrot->Init();
        set->AddWorldObject(parrot, 0);
        parrot->Release(); // the level holds its own reference
    }
    while (stream->GetTotalBytesProcessed() < end && TxReadChildHeader(stream, end))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        const ZELDWORD tag = stream->GetInputChunkTag();
        stream->SetProcessedChunkFlag(0);
        if (tag == TX_CHUNK_OBJECT_MATRIX || tag == TX_CHUNK_OBJECT_BOUNDS)
        {
            const ZELDWORD size = tag == TX_CHUNK_OBJECT_MATRIX ? 64 : 24;
            float values[16];
            if (stream->GetInputChunkDataSize() != size || !ReadFixed(stream, size, values))
                LogRefused(stream, tag, stream->GetInputChunkName(), HeaderOffset(stream), "not of its size");
            else if (tag == TX_CHUNK_OBJECT_MATRIX)
                parrot->SetMatrix(values, 1);
            else
                parrot->SetBounds(values[0], values[1], values[2], values[3], values[4], values[5]);
        }
        else if (tag == TX_CHUNK_SCRIPT_RECORD)
        {
            if (CTxLuaScript* lua = ReadLuaScript(stream))
                parrot->AddLuaScript(lua);
        }
        else if (parrot->ReadChunkData(stream) != TX_READ_OK)
        {
            LogRefused(stream, tag, stream->GetInputChunkName(), HeaderOffset(stream), "the parrot refused it");
            break;
        }
        TxSkipTo(stream, childEnd);
    }
}

// A group record (template: a template group): the id child, always first, finds or makes the
// group, which takes the record's name; its Lua scripts and properties follow. The bounds are computed from the
// members once the level is read.
void ReadGroupRecord(CTxBasicDominoSet* set, CTxStream* stream, std::uint64_t end, bool isTemplate)
{
    const CZelString name = stream->GetInputChunkName();
    CTxWorldObjectGroup* group = nullptr;
    while (stream->GetTotalBytesProcessed() < end && TxReadChildHeader(stream, end))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        const ZELDWORD tag = stream->GetInputChunkTag();
        if (tag == TX_CHUNK_LEVEL_GROUP_RECORD_ID)
        {
            std::uint32_t id = 0;
            if (ReadFixed(stream, sizeof(id), &id) && id <= 0x7FFFFFFFu)
            {
                group =
                    isTemplate ? set->GetTemplateGroup(static_cast<long>(id)) : set->GetGroup(static_cast<long>(id));
                if (group != nullptr)
                    group->SetName(name.GetString());
            }
        }
        else if (group != nullptr && tag == TX_CHUNK_SCRIPT_RECORD)
        {
            if (CTxLuaScript* lua = ReadLuaScript(stream))
                group->AddLuaScript(lua);
        }
        else if (group != nullptr && tag == TX_CHUNK_PROPERTY_TREE && stream->GetInputChunkDataSize() != 0)
        {
            if (group->ReadPropertyTree(stream, static_cast<ZELDWORD>(childEnd)) != TX_READ_OK)
                LogRefused(stream, tag, stream->GetInputChunkName(), HeaderOffset(stream), "unreadable properties");
        }
        else if (group != nullptr && tag == TX_CHUNK_PROPERTY)
        {
            if (group->ReadPropertyChunk(stream, static_cast<ZELDWORD>(childEnd)) != TX_READ_OK)
                LogRefused(stream, tag, stream->GetInputChunkName(), HeaderOffset(stream), "unreadable property");
        }
        TxSkipTo(stream, childEnd);
    }
}

// The later kinds' records: each kind brings its reader; until then the record is passed over.
bool IsLaterKindTag(ZELDWORD tag)
{
    switch (tag)
    {
    case 0x80000104u: // material (legacy)
        return true;
    default:
        return false;
    }
}

// The own model a cord record carries before its details, held until the object made from the
// details takes it; freed when none does. Bytes that do not make a model are passed over: the
// object then builds its mesh afresh.
class CordModel
{
public:
    explicit CordModel(CTxVideoModule* video) : m_pVideo(video) {}
    ~CordModel() { Free(); }
    CordModel(const CordModel&) = delete;
    CordModel& operator=(const CordModel&) = delete;

    // The engine reads from a copy of the chunk's bytes alone: an engine that reads on past the
    // model it finds cannot take the record's later chunks (the object's details) with it.
    void Read(CTxStream* stream)
    {
        Free();
        const ZELDWORD size = stream->GetInputChunkDataSize();
        if (m_pVideo == nullptr || size == 0 || size > stream->GetTotalStreamSize())
            return;
        std::vector<std::uint8_t> bytes(size);
        if (stream->ReadChunkData(bytes.data()) != size)
            return;
        CTxMemoryStream own(bytes.data(), size, 0);
        m_pModel = static_cast<CZelVModel*>(m_pVideo->gfxLoadModel(&own, size, nullptr, TXMODEL_DETECT, 0, nullptr));
    }
    CZelVModel* Get() const { return m_pModel; }
    void GiveTo(CTxWorldObject* object)
    {
        if (m_pModel != nullptr && object->GetModel() == m_pModel)
        {
            object->SetModel(m_pModel, 1);
            m_pModel = nullptr;
        }
    }

private:
    void Free()
    {
        if (m_pModel != nullptr)
            m_pVideo->gfxFreeModel(m_pModel);
        m_pModel = nullptr;
    }

    CTxVideoModule* m_pVideo; // not owned
    CZelVModel* m_pModel = nullptr;
};

// A cord record (control point or segment of the hint): the object from its details, then its
// properties and the names of its parent or end points. A segment missing an end point is taken
// out of the level again; a record that makes no object of the kind leaves nothing behind.
void ReadCordRecord(CTxBasicDominoSet* set, CTxStream* stream, std::uint64_t end, ZELDWORD hint, bool segment)
{
    const ZELDWORD offset = HeaderOffset(stream);
    const CZelString recordName = stream->GetInputChunkName();
    CTxWorldObject* object = nullptr;
    CordModel model(set->GetVideoModule());
    bool endA = false;
    bool endB = false;
    bool refused = false;
    while (!refused && stream->GetTotalBytesProcessed() < end && TxReadChildHeader(stream, end))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        const ZELDWORD tag = stream->GetInputChunkTag();
        const CZelString name = stream->GetInputChunkName();
        if (tag == TX_CHUNK_CORD_MODEL && object == nullptr)
            model.Read(stream);
        else if (tag == TX_CHUNK_WORLD_OBJECT && object == nullptr)
        {
            object = ReadWorldObjectChunk(set, model.Get(), stream, static_cast<ZELDWORD>(childEnd), hint);
            if (object == nullptr)
                refused = true;
            else
            {
                model.GiveTo(object);
                object->Release(); // the level holds its own reference
                object->SetLoadingFlag(1);
                auto* point = dynamic_cast<CTxCordCtrlPoint*>(object);
                if (segment ? dynamic_cast<CTxCordSegment*>(object) == nullptr : point == nullptr)
                {
                    set->RemoveWorldObject(object, 1, 0);
                    object = nullptr;
                    refused = true;
                }
                else if (point != nullptr)
                    point->SetID(set->GetNewCordCtrlPointID(1));
            }
        }
        else if (object != nullptr && (tag == TX_CHUNK_PROPERTY_TREE || tag == TX_CHUNK_PROPERTY))
        {
            if (object->ReadChunkData(stream) != TX_READ_OK)
                LogRefused(stream, tag, name.GetString(), HeaderOffset(stream), "unreadable properties");
        }
        else if (object != nullptr && !segment && tag == TX_CHUNK_CORD_PARENT)
        {
            CTxWorldObject* parent = set->GetObject(name.GetString(), object, kNamedReferenceMask);
            if (parent != nullptr)
            {
                static_cast<CTxCordCtrlPoint*>(object)->SetParentObject(parent);
                parent->AddRelatedWirePoint(object);
            }
        }
        else if (object != nullptr && segment && (tag == TX_CHUNK_CORD_END_A || tag == TX_CHUNK_CORD_END_B))
        {
            auto* point =
                dynamic_cast<CTxCordCtrlPoint*>(set->GetObject(name.GetString(), object, kNamedReferenceMask));
            auto* rope = static_cast<CTxCordSegment*>(object);
            if (point != nullptr)
            {
                if (tag == TX_CHUNK_CORD_END_A)
                    rope->SetEndpointA(point);
                else
                    rope->SetEndpointB(point);
                (tag == TX_CHUNK_CORD_END_A ? endA : endB) = true;
            }
        }
        TxSkipTo(stream, childEnd);
    }
    if (object != nullptr)
        object->SetLoadingFlag(0);
    else
        refused = true; // a record without the object's details makes nothing
    if (refused)
        LogRefused(stream, stream->GetInputChunkTag(), recordName.GetString(), offset, "unreadable cord");
    else if (object != nullptr && segment && !(endA && endB))
    {
        LogRefused(stream, hint, recordName.GetString(), offset, "a segment without both end points");
        set->RemoveWorldObject(object, 1, 0);
    }
}

// A joint record: the objects by name, the pivot, the pin of a hinge, the properties and the
// matrix. No joint when an object is not found; the record is dropped (logged) when a fixed-size
// child has another size or the properties do not read.
void ReadJointRecord(CTxBasicDominoSet* set, CTxStream* stream, std::uint64_t end, bool hinge)
{
    const ZELDWORD offset = HeaderOffset(stream);
    const ZELDWORD recordTag = stream->GetInputChunkTag();
    const CZelString name = stream->GetInputChunkName();
    CTxWorldObject* parent = nullptr;
    CTxWorldObject* child = nullptr;
    bool parentNamed = false;
    bool childNamed = false;
    VTriple pivot{0, 0, 0};
    VTriple pin{0, 0, 0};
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto* scratch = new CTxObject();
    const char* refused = nullptr;
    while (refused == nullptr && stream->GetTotalBytesProcessed() < end && TxReadChildHeader(stream, end))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        const ZELDWORD tag = stream->GetInputChunkTag();
        switch (tag)
        {
        case TX_CHUNK_JOINT_PARENT:
            parentNamed = true;
            parent = set->GetObject(stream->GetInputChunkName(), nullptr, kNamedReferenceMask);
            break;
        case TX_CHUNK_JOINT_CHILD:
            childNamed = true;
            child = set->GetObject(stream->GetInputChunkName(), nullptr, kNamedReferenceMask);
            break;
        case TX_CHUNK_JOINT_PIVOT:
            if (!TxReadFixedChild(stream, sizeof(pivot), &pivot))
                refused = "a pivot that is not 12 bytes";
            break;
        case TX_CHUNK_JOINT_PIN:
            if (hinge && !TxReadFixedChild(stream, sizeof(pin), &pin))
                refused = "a direction that is not 12 bytes";
            break;
        case TX_CHUNK_OBJECT_MATRIX:
            if (!TxReadFixedChild(stream, sizeof(matrix), matrix))
                refused = "a matrix that is not 64 bytes";
            break;
        case TX_CHUNK_PROPERTY:
            if (scratch->ReadPropertyChunk(stream, static_cast<ZELDWORD>(childEnd)) != TX_READ_OK)
                refused = "unreadable properties";
            break;
        case TX_CHUNK_PROPERTY_TREE:
            if (stream->GetInputChunkDataSize() != 0 &&
                scratch->ReadPropertyTree(stream, static_cast<ZELDWORD>(childEnd)) != TX_READ_OK)
                refused = "unreadable properties";
            break;
        default:
            break;
        }
        TxSkipTo(stream, childEnd);
    }
    CTxPJoint* joint = nullptr;
    if (refused == nullptr && !(parentNamed && childNamed))
        refused = "a joint without both objects";
    if (refused == nullptr && parent != nullptr && child != nullptr)
        joint = hinge ? set->AddHingeJoint(parent, child, pivot, pin, name.GetString())
                      : set->AddBallAndSocketJoint(parent, child, pivot, name.GetString());
    if (joint != nullptr)
    {
        CTxObjectPropIterator properties(scratch);
        for (CTxProperty* property = properties.GetFirstProperty(); property != nullptr;
             property = properties.GetNextProperty())
            joint->SetProperty(property->GetName(), property->GetValue());
        joint->SetMatrix(matrix, 1);
    }
    else if (refused != nullptr)
        LogRefused(stream, recordTag, name.GetString(), offset, refused);
    scratch->Release();
}

// The container's part: sets the processed flag for what it takes.
void ReadContainerRecord(CTxBasicDominoSet* set, CTxStream* stream, std::uint64_t end)
{
    const ZELDWORD tag = stream->GetInputChunkTag();
    switch (tag)
    {
    case TX_CHUNK_WORLD_OBJECT:
    case TX_CHUNK_WORLD_OBJECT_OLD:
    case TX_CHUNK_LASER:
    case TX_CHUNK_GEAR_SOCKET:
    {
        const ZELDWORD offset = HeaderOffset(stream);
        const CZelString name = stream->GetInputChunkName();
        CTxWorldObject* object = ReadWorldObjectChunk(set, set->GetModel(), stream, static_cast<ZELDWORD>(end), 0);
        if (object != nullptr)
            object->Release(); // the level holds its own reference
        else
            LogRefused(stream, tag, name.GetString(), offset, "unreadable object");
        break;
    }
    case TX_CHUNK_DOMINO_VERTICES:
    case TX_CHUNK_DOMINO_NORMALS:
    case TX_CHUNK_DOMINO_TEXCOORDS:
    case TX_CHUNK_DOMINO_INDICES:
    {
        const ZELDWORD offset = HeaderOffset(stream);
        if (set->ReadDominoModelChunkData(stream) != 0)
            LogRefused(stream, tag, "", offset, "does not fit the domino model");
        break;
    }
    case 0x80000115u:
    case 0x80000116u:
    case 0x80000117u:
    case 0x8000011Au:
    case 0x8000011Bu:
        break;
    case TX_CHUNK_LEVEL_DOMINO:
        ReadDominoRecord(set, stream, end);
        break;
    case TX_CHUNK_PARROT:
        ReadParrotRecord(set, stream, end);
        break;
    case TX_CHUNK_PARTICLE_EMITTER:
    case TX_CHUNK_TRIGGER_BOX:
    {
        const ZELDWORD offset = HeaderOffset(stream);
        const CZelString name = stream->GetInputChunkName();
        CTxWorldObject* object = ReadWorldObjectChunk(set, set->GetModel(), stream, static_cast<ZELDWORD>(end), 0);
        if (object != nullptr)
            object->Release(); // the level holds its own reference
        else
            LogRefused(stream, tag, name.GetString(), offset, "unreadable object");
        break;
    }
    case TX_CHUNK_BALL_AND_SOCKET_JOINT:
    case TX_CHUNK_HINGE_JOINT:
        ReadJointRecord(set, stream, end, tag == TX_CHUNK_HINGE_JOINT);
        break;
    case TX_CHUNK_PULLEY_CTRL_POINT:
    case TX_CHUNK_PULLEY_ROPE_SEGMENT:
    case TX_CHUNK_WIRE_CTRL_POINT:
    case TX_CHUNK_WIRE_SEGMENT:
    {
        static const std::uint32_t kHints[] = {TX_HINT_PULLEY_CTRL_POINT, TX_HINT_PULLEY_ROPE_SEGMENT,
                                               TX_HINT_WIRE_CTRL_POINT, TX_HINT_WIRE_SEGMENT};
        const bool segment = tag == TX_CHUNK_PULLEY_ROPE_SEGMENT || tag == TX_CHUNK_WIRE_SEGMENT;
        const std::size_t kind = tag == TX_CHUNK_PULLEY_CTRL_POINT     ? 0
                                 : tag == TX_CHUNK_PULLEY_ROPE_SEGMENT ? 1
                                 : tag == TX_CHUNK_WIRE_CTRL_POINT     ? 2
                                                                       : 3;
        ReadCordRecord(set, stream, end, kHints[kind], segment);
        break;
    }
    case TX_CHUNK_LEVEL_GROUP:
    case TX_CHUNK_LEVEL_TEMPLATE_GROUP:
        ReadGroupRecord(set, stream, end, tag == TX_CHUNK_LEVEL_TEMPLATE_GROUP);
        break;
    case TX_CHUNK_LEVEL_TIME_TO_BEAT:
    case TX_CHUNK_LEVEL_TOKENS:
    {
        ZELDWORD value = 0;
        if (ReadFixed(stream, sizeof(value), &value))
            (tag == TX_CHUNK_LEVEL_TIME_TO_BEAT ? set->GetTimesToBeat() : set->GetTokensAwarded()).Add(value);
        break;
    }
    case TX_CHUNK_LEVEL_TOYBOX_ITEM:
    {
        // The item takes the record's name and reads its children; the level keeps one reference.
        auto* item = new CTxToyBoxItem();
        item->Load(stream->GetInputChunkName(), stream, static_cast<ZELDWORD>(end));
        set->AddToyBoxItem(item);
        item->Release();
        TxSkipTo(stream, end);
        break;
    }
    case TX_CHUNK_LEVEL_UNLOCK_ITEM:
    {
        auto* item = new CTxUnlockItem();
        item->Load(stream->GetInputChunkName(), stream, static_cast<ZELDWORD>(end));
        set->AddUnlockItem(item);
        item->Release();
        TxSkipTo(stream, end);
        break;
    }
    default:
        if (!IsLaterKindTag(tag))
            return;
        break;
    }
    stream->SetProcessedChunkFlag(1);
}

void ReadText(CTxStream* stream, CZelString& text)
{
    const ZELDWORD size = stream->GetInputChunkDataSize();
    if (size > kMaxTextBytes)
        return; // passed over: more than any level text keeps
    std::vector<char> bytes(size + 1, 0);
    if (size != 0 && stream->ReadChunkData(bytes.data()) != size)
        return;
    text = bytes.data();
}

// A material of the template set named by the level (by name or by GUID): loaded into memory
// from the set's pack, where the world model read after it finds it by name. Without a template
// set, or for a reference the set does not know, nothing is loaded (the model then goes without).
void ReadMaterialReference(CTxStream* stream, ZELDWORD tag, CTxMachineTemplateSet* templateSet)
{
    if (templateSet == nullptr)
        return;
    if (tag == TX_CHUNK_LEVEL_MATERIAL_GUID)
    {
        zelGUID guid{};
        if (ReadFixed(stream, sizeof(guid), &guid))
            templateSet->EnsureMaterialInMemory(guid, nullptr);
        return;
    }
    CZelString name;
    ReadText(stream, name);
    const zelGUID guid = templateSet->GetMaterialGUID(name.GetString());
    if (templateSet->HasMaterial(guid) != 0)
        templateSet->EnsureMaterialInMemory(guid, nullptr);
}

// The longest path a linked file may name once the installation folder is put in.
constexpr std::size_t kMaxLinkedPath = 512;
constexpr ZELDWORD kMaxLinkedFileBytes = 512;
constexpr char kInstallMarker[] = "%%InstallPath%%";

// The linked files this thread is loading, outermost first: a file that links itself, directly or
// through others, is refused instead of being opened again and again.
thread_local std::vector<std::string> t_OpeningLinkedFiles;

// A linked file (0x800000FF): the stored text names another level file or a machine-template set,
// "%%InstallPath%%" standing for the installation folder. A file the core has loaded already gains
// a reference; any other is opened and loaded as a linked file. The level keeps the stored text
// to write it back as read. 0, or -1 when the load fails.
int ReadLinkedFile(CTxBasicDominoSet* set, CTxStream* stream, void* templateSet)
{
    const ZELDWORD size = stream->GetInputChunkDataSize();
    if (size == 0 || size > kMaxLinkedFileBytes)
        return -1;
    std::vector<char> bytes(size + 1, 0);
    if (stream->ReadChunkData(bytes.data()) != size)
        return -1;
    const std::string stored = bytes.data();
    std::string folder = GetInstallPath().GetString();
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    if (folder.empty())
    {
        LogToConsoles(TX_MSG_ERROR, "The Tumblix Manager failed to retrieve the install path.");
        return -1;
    }
    std::string path = stored;
    for (std::size_t at = path.find(kInstallMarker); at != std::string::npos;
         at = path.find(kInstallMarker, at + folder.size()))
        path.replace(at, sizeof(kInstallMarker) - 1, folder);

    auto* level = dynamic_cast<CDominoSet*>(set);
    if (TumbleMgr_LinkedFileGetRefCount(path.c_str()) > 0)
    {
        TumbleMgr_LinkedFileAddRef(path.c_str());
        if (level != nullptr)
        {
            level->GetLinkedFile(path.c_str());
            level->AddLinkedFile(stored.c_str());
            level->AddLinkedFileReference(path.c_str());
        }
        return 0;
    }
    LogToConsoles(TX_MSG_NOTICE, "Opening file '%s' from disk", path.c_str());
    if (path.size() > kMaxLinkedPath)
    {
        LogToConsoles(TX_MSG_ERROR, "Filename too long!");
        return -1;
    }
    for (const std::string& opening : t_OpeningLinkedFiles)
        if (opening == path)
        {
            LogToConsoles(TX_MSG_ERROR, "Linked file '%s' links itself", path.c_str());
            return -1;
        }
    // Only a plain file: a device or a pipe named by a shared level could stall the load.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return -1;
    CTxFileStream file(CZelString(path.c_str()), TX_FILESTREAM_READ);
    if (file.IsValid() == 0)
        return -1;
    const ZELDWORD flags = (level != nullptr ? level->GetLevelLoadFlags() : 0) | TX_LOAD_SKIP_LINKED;
    t_OpeningLinkedFiles.push_back(path);
    CTxObject* loaded = nullptr;
    try
    {
        loaded = TumbleMgr_Load(&file, file.GetTotalStreamSize(), templateSet, flags);
    }
    catch (...)
    {
        t_OpeningLinkedFiles.pop_back();
        throw;
    }
    t_OpeningLinkedFiles.pop_back();
    if (loaded == nullptr)
        return -1;
    TumbleMgr_LinkedFileAddRef(path.c_str());
    if (level != nullptr)
    {
        level->AddLinkedFile(stored.c_str());
        level->AddLinkedFileReference(path.c_str());
        // A linked level stays in the core's list of levels; anything else loaded from the file (a
        // machine-template set) is the level's until it unloads.
        CTxLinkedFile* record = level->GetLinkedFile(path.c_str());
        if (dynamic_cast<CTxBasicDominoSet*>(loaded) == nullptr)
            level->AddLinkedObject(loaded, record);
    }
    return 0;
}

// A script record of the level or of a group: a Lua script named after the record, or null.
CTxLuaScript* ReadLuaScript(CTxStream* stream)
{
    const CZelString name(stream->GetInputChunkName());
    return TxReadLuaScriptRecord(stream, name.GetString());
}

// The preview picture (0x8000011D): its first child, a video-engine material record, becomes the
// level's preview thumbnail, kept as read and decoded when first asked for (a level loaded to be
// played never shows it). Any other first child leaves the level without one (one log line), as
// does a material the engine cannot read once it is asked for.
void ReadPreview(CTxBasicDominoSet* set, CTxStream* stream, std::uint64_t end)
{
    const ZELDWORD offset = HeaderOffset(stream);
    if (set->GetVideoModule() == nullptr)
        return;
    if (!TxReadChildHeader(stream, end) || stream->GetInputChunkTag() != TX_CHUNK_PACK_MATERIAL)
    {
        LogRefused(stream, TX_CHUNK_LEVEL_PREVIEW, "", offset, "no material first");
        return;
    }
    // The child lies within the preview, which lies within the stream: its size is bounded by
    // bytes already held.
    std::vector<unsigned char> data(stream->GetInputChunkDataSize());
    if (!data.empty() && stream->ReadDirect(static_cast<ZELDWORD>(data.size()), data.data()) != data.size())
    {
        LogRefused(stream, TX_CHUNK_LEVEL_PREVIEW, "", offset, "cut short");
        return;
    }
    set->SetPreviewRecord(std::move(data), SourceName(stream), offset);
}

// Makes the objective, hint, fly-by or chase point of a record at the matrix, named after the
// record (an unnamed record keeps the name the level gave). A fly-by or chase point takes the id
// of the record; the level's id counter stays as the file set it. Null when the level makes none.
// The point is not aimed at its marker's last spot: the reader sets its stored matrix next.
CTxCheckpoint* MakeCameraPoint(CDominoSet* level, ZELDWORD tag, const CZelString& name, const float* matrix,
                               std::uint32_t id)
{
    constexpr auto kPlaced = CDominoSet::ENewPointAim::PlacedByCaller;
    CTxCheckpoint* point = nullptr;
    switch (tag)
    {
    case TX_CHUNK_LEVEL_OBJECTIVE:
        point = level->AddObjective("", matrix, kPlaced);
        break;
    case TX_CHUNK_LEVEL_HINT:
        point = level->AddHint("", matrix, kPlaced);
        break;
    case TX_CHUNK_LEVEL_FLYBY:
    case TX_CHUNK_LEVEL_CHASE:
    {
        const ZELDWORD counter = tag == TX_CHUNK_LEVEL_FLYBY ? TX_CHUNK_LEVEL_FLYBY_ID : TX_CHUNK_LEVEL_CHASE_ID;
        const std::int32_t next = level->GetIDCounter(counter);
        CTxFlyByPoint* flyBy =
            tag == TX_CHUNK_LEVEL_FLYBY ? level->AddFlyByPoint(matrix, kPlaced) : level->AddChasePoint(matrix, kPlaced);
        level->SetIDCounter(counter, next);
        if (flyBy != nullptr)
            flyBy->SetID(static_cast<std::int32_t>(id & 0x7FFFFFFFu));
        point = flyBy;
        break;
    }
    default:
        break;
    }
    if (point != nullptr && !name.IsEmpty())
        point->SetName(name.GetString());
    return point;
}

// A camera point record (checkpoint, objective, hint, fly-by or chase point, named after the
// point). The matrix makes the point (a checkpoint's with its key, which must follow the matrix; a
// fly-by or chase point's once its id came); the centre child then places the centre marker, a
// hint's last child its second marker, and the scripts and properties follow. The point keeps the
// matrix and the markers exactly as stored. A matrix, key, centre or hint-centre child of another
// size, a key or point matrix without what it needs before it, or a point the level cannot make
// refuses the record and fails the load (-1); other children are passed over, as are those that
// need a point not made yet.
int ReadCameraPointRecord(CDominoSet* level, CTxStream* stream, std::uint64_t end)
{
    const ZELDWORD recordTag = stream->GetInputChunkTag();
    const ZELDWORD offset = HeaderOffset(stream);
    const CZelString name = stream->GetInputChunkName();
    const bool flyBy = recordTag == TX_CHUNK_LEVEL_FLYBY || recordTag == TX_CHUNK_LEVEL_CHASE;
    CTxCheckpoint* point = nullptr;
    float matrix[16];
    bool haveMatrix = false;
    bool haveID = false;
    std::uint32_t id = 0;
    const char* refused = nullptr;
    while (refused == nullptr && stream->GetTotalBytesProcessed() < end && TxReadChildHeader(stream, end))
    {
        if (Cancelled(level))
            return -1;
        const std::uint64_t childEnd = TxChildEnd(stream);
        const ZELDWORD tag = stream->GetInputChunkTag();
        stream->SetProcessedChunkFlag(0);
        switch (tag)
        {
        case TX_CHUNK_CAMERA_MATRIX:
            if (!TxReadFixedChild(stream, sizeof(matrix), matrix))
                refused = "a matrix that is not 64 bytes";
            else if (point == nullptr && !haveMatrix && recordTag != TX_CHUNK_LEVEL_CHECKPOINT)
            {
                if (flyBy && !haveID)
                    refused = "a point without its id before its matrix";
                else if ((point = MakeCameraPoint(level, recordTag, name, matrix, id)) == nullptr)
                    refused = "the level made no point";
            }
            haveMatrix = true;
            break;
        case TX_CHUNK_CAMERA_KEY:
        {
            if (recordTag != TX_CHUNK_LEVEL_CHECKPOINT)
                break;
            unsigned char key = 0;
            if (!TxReadFixedChild(stream, sizeof(key), &key))
                refused = "a key that is not 1 byte";
            else if (point != nullptr)
                break; // the checkpoint has its key
            else if (!haveMatrix)
                refused = "a key before the matrix";
            else if ((point = level->AddCheckpoint(key, matrix, CDominoSet::ENewPointAim::PlacedByCaller)) == nullptr)
                refused = "the level made no checkpoint";
            break;
        }
        case TX_CHUNK_CAMERA_CENTRE:
        {
            float xyz[3];
            if (!TxReadFixedChild(stream, sizeof(xyz), xyz))
                refused = "a centre that is not 12 bytes";
            else if (CTxCheckpointCenter* centre = point != nullptr ? point->GetCheckpointCenter() : nullptr)
            {
                // Placed where it stood, without aiming the point at it again.
                const int percolate = centre->GetPercolateTransforms();
                centre->SetPercolateTransforms(0);
                centre->SetCenter(VTriple{xyz[0], xyz[1], xyz[2]});
                centre->SetPercolateTransforms(percolate);
            }
            break;
        }
        case TX_CHUNK_CAMERA_HINT_CENTRE:
        {
            if (recordTag != TX_CHUNK_LEVEL_HINT)
                break;
            float m[16];
            if (!TxReadFixedChild(stream, sizeof(m), m))
                refused = "a hint centre that is not 64 bytes";
            else if (auto* hint = dynamic_cast<CTxHint*>(point); hint != nullptr && hint->GetHintCenter() != nullptr)
                hint->GetHintCenter()->SetMatrix(m, 1);
            break;
        }
        case TX_CHUNK_CAMERA_POINT_ID:
            if (!flyBy || point != nullptr)
                break;
            if (TxReadFixedChild(stream, sizeof(id), &id))
                haveID = true;
            else
                LogRefused(stream, tag, stream->GetInputChunkName(), HeaderOffset(stream), "not of its size");
            break;
        case TX_CHUNK_SCRIPT_RECORD:
            if (point != nullptr)
                if (CTxLuaScript* lua = ReadLuaScript(stream))
                    point->AddLuaScript(lua);
            break;
        case TX_CHUNK_PROPERTY:
        case TX_CHUNK_PROPERTY_TREE:
            if (point != nullptr && point->ReadChunkData(stream) != TX_READ_OK)
                LogRefused(stream, tag, stream->GetInputChunkName(), HeaderOffset(stream), "unreadable properties");
            break;
        default:
            break;
        }
        if (point != nullptr && point->IsLoading() == 0)
        {
            // Made just now (and not aimed at its marker's last spot): the matrix as stored, and no
            // key checks against the level while the record is read.
            point->SetLoadingFlag(1);
            point->SetMatrix_Raw(matrix, 1);
        }
        TxSkipTo(stream, childEnd);
    }
    if (point != nullptr)
        point->SetLoadingFlag(0);
    if (refused != nullptr)
    {
        LogRefused(stream, recordTag, name.GetString(), offset, refused);
        return -1;
    }
    return 0;
}

// The level's part: 0, or -1 when the record fails the load.
int ReadLevelRecord(CTxBasicDominoSet* set, CTxStream* stream, std::uint64_t end, void* templateSet)
{
    const ZELDWORD tag = stream->GetInputChunkTag();
    switch (tag)
    {
    case TX_CHUNK_LEVEL_GENERIC_ID:
    case TX_CHUNK_LEVEL_TEMPLATE_GENERIC_ID:
    case TX_CHUNK_LEVEL_GROUP_ID:
    case TX_CHUNK_LEVEL_TEMPLATE_GROUP_ID:
    case TX_CHUNK_LEVEL_FLYBY_ID:
    case TX_CHUNK_LEVEL_CHASE_ID:
    {
        std::uint32_t value = 0;
        if (ReadFixed(stream, sizeof(value), &value))
            set->SetIDCounter(tag, static_cast<std::int32_t>(value & 0x7FFFFFFFu));
        break;
    }
    case TX_CHUNK_LEVEL_AUTHOR:
    case TX_CHUNK_LEVEL_COMMENTS:
    {
        CZelString text;
        ReadText(stream, text);
        if (tag == TX_CHUNK_LEVEL_AUTHOR)
            set->SetAuthor(text.GetString());
        else
            set->SetComments(text.GetString());
        break;
    }
    case TX_CHUNK_PROPERTY:
        if (set->ReadPropertyChunk(stream, static_cast<ZELDWORD>(end)) != TX_READ_OK)
            return -1;
        break;
    case TX_CHUNK_PROPERTY_TREE:
    {
        if (set->ReadPropertyTree(stream, static_cast<ZELDWORD>(end)) != TX_READ_OK)
            return -1;
        if (set->GetProperty("LoseGameTimer") == nullptr)
            set->SetProperty("LoseGameTimer", CTxVariant(5.0f));
        if (set->GetProperty("DominoMaterialOverride") == nullptr)
            set->SetProperty("DominoMaterialOverride", CTxVariant(""));
        set->SetDefaultPropertyDisplayNames();
        break;
    }
    case 0x80000101u: // the world model
    {
        CTxVideoModule* video = set->GetVideoModule();
        if (video == nullptr)
            return -1;
        void* model = video->gfxLoadModel(stream, stream->GetInputChunkDataSize(), nullptr, TXMODEL_DETECT, 0, set);
        if (model == nullptr)
            return -1;
        set->SetModel(static_cast<CZelVModel*>(model), 1);
        if (auto* level = dynamic_cast<CDominoSet*>(set))
        {
            // The model's materials join the level's content pack; its lights get their objects.
            level->AddLoadedMaterials(static_cast<CZelVModel*>(model));
            if (level->ReloadLightsFromModel() != 0)
                return -1;
        }
        break;
    }
    case 0x800000FFu: // a linked file
        if (ReadLinkedFile(set, stream, templateSet) != 0)
            return -1;
        break;
    case 0x80000700u: // the content pack's categories, each named by its record
        set->AddMachineCategory(stream->GetInputChunkName());
        break;
    case 0x80000701u:
        set->AddMaterialCategory(stream->GetInputChunkName());
        break;
    case 0x80000702u:
        set->AddSoundClipCategory(stream->GetInputChunkName());
        break;
    case TX_CHUNK_SCRIPT_RECORD:
        if (CTxLuaScript* lua = ReadLuaScript(stream))
            set->AddLuaScript(lua);
        break;
    case 0x80000194u:
    case 0x80000196u:
        break;
    case TX_CHUNK_LEVEL_PREVIEW:
        ReadPreview(set, stream, end);
        break;
    case TX_CHUNK_PACK_MATERIAL: // the content pack's materials and sound clips
    case TX_CHUNK_PACK_SOUNDCLIP:
        // A clip without an audio engine, or a material without a video engine, is passed over.
        set->CTxContentPack::ReadChunkData(stream, static_cast<ZELDWORD>(end), nullptr, 0);
        break;
    case TX_CHUNK_LEVEL_TEMPLATE_SET:
        // A machine-template set is not a level's child: no writer puts one there.
        return -1;
    case TX_CHUNK_LEVEL_MATERIAL_NAME:
    case TX_CHUNK_LEVEL_MATERIAL_GUID:
        ReadMaterialReference(stream, tag, static_cast<CTxMachineTemplateSet*>(templateSet));
        break;
    case TX_CHUNK_LEVEL_CHECKPOINT:
    case TX_CHUNK_LEVEL_OBJECTIVE:
    case TX_CHUNK_LEVEL_HINT:
    case TX_CHUNK_LEVEL_FLYBY:
    case TX_CHUNK_LEVEL_CHASE:
        // Only a concrete level has camera points; any other level passes them over.
        if (auto* level = dynamic_cast<CDominoSet*>(set))
            if (ReadCameraPointRecord(level, stream, end) != 0)
                return -1;
        break;
    default:
        return 0;
    }
    stream->SetProcessedChunkFlag(1);
    return 0;
}

int ReadChunks(CTxBasicDominoSet* set, CTxStream* stream, std::uint64_t end, int depth, void* templateSet)
{
    if (Cancelled(set))
        return -1;
    while (stream->GetTotalBytesProcessed() < end)
    {
        const ZELDWORD before = stream->GetTotalBytesProcessed();
        if (!TxReadChildHeader(stream, end))
        {
            // A cut file: what came before the cut is kept.
            LogToConsoles(TX_MSG_ERROR, "Level file '%s': the record at offset %u is cut short or damaged",
                          SourceName(stream).GetString(), before);
            break;
        }
        const std::uint64_t childEnd = TxChildEnd(stream);
        const ZELDWORD tag = stream->GetInputChunkTag();
        stream->SetProcessedChunkFlag(0);
        if (Cancelled(set))
            return -1;
        ReadContainerRecord(set, stream, childEnd);
        if (stream->GetProcessedChunkFlag() == 0 && ReadLevelRecord(set, stream, childEnd, templateSet) != 0)
        {
            LogRefused(stream, tag, stream->GetInputChunkName(), before, "the level cannot take it");
            return -1;
        }
        if (stream->GetProcessedChunkFlag() == 0)
        {
            if (stream->GetInputChunkType() == TXVAR_CHUNKSET && depth < kMaxDepth)
            {
                if (ReadChunks(set, stream, childEnd, depth + 1, templateSet) != 0)
                    return -1;
            }
            else if (stream->GetInputChunkType() == TXVAR_CHUNKSET)
                LogRefused(stream, tag, stream->GetInputChunkName(), before, "nested too deep");
            else if (!IsSilentTag(tag))
                LogToConsoles(TX_MSG_WARNING, "Unrecognized domino set chunk: %x (%s)", tag,
                              stream->GetInputChunkName());
        }
        TxSkipTo(stream, childEnd);
        SendProgress(stream);
    }
    return 0;
}

} // namespace

CTxScript* TxReadScriptRecord(CTxStream* stream, const char* name)
{
    const ZELDWORD size = stream->GetInputChunkDataSize();
    if (size == 0 || size > TX_MAX_SCRIPT_RECORD_BYTES ||
        std::uint64_t(stream->GetTotalBytesProcessed()) + size > stream->GetTotalStreamSize())
        return nullptr;
    std::vector<unsigned char> data(size);
    if (stream->ReadChunkData(data.data()) != size)
        return nullptr;
    CZelMemoryStream memory(data.data(), size, 0);
    CTxZelScriptingModule* bridge = TxGetScriptingBridge();
    auto* engine = bridge != nullptr ? static_cast<CZelScriptingEngine*>(bridge->GetInternal()) : nullptr;
    CZelScriptingEngine reader;
    CZelScript* script = (engine != nullptr ? engine : &reader)->LoadScript(&memory);
    if (script == nullptr)
        return nullptr;
    CTxScript* made = nullptr;
    if (script->GetType() == ZEL_SCRIPT_LUA)
        made = new CTxLuaScript(script);
    else if (script->GetType() == ZEL_SCRIPT_MODULE)
        made = new CTxDLLScript(script);
    else
    {
        script->Release();
        return nullptr;
    }
    made->SetName(name != nullptr ? name : "");
    return made;
}

CTxLuaScript* TxReadLuaScriptRecord(CTxStream* stream, const char* name)
{
    CTxScript* script = TxReadScriptRecord(stream, name);
    if (script != nullptr && script->GetType() != TX_SCRIPT_LUA)
    {
        script->Release();
        return nullptr;
    }
    return static_cast<CTxLuaScript*>(script);
}

int TxReadLevelChunks(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end, void* templateSet)
{
    if (set == nullptr || stream == nullptr)
        return -1;
    return ReadChunks(set, stream, end, 0, templateSet);
}

void TxReadLevelContainerRecord(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end)
{
    if (set != nullptr && stream != nullptr)
        ReadContainerRecord(set, stream, end);
}
