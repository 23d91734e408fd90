// The model file: one chunk tree under 0xC0000100, written by Save and read back record by
// record by LoadZelModel. The reader is flat: a container's children arrive as the records that
// follow it, and a cursor (state node, vertex list, subdivision, light) says where they belong.
//
// Files travel between users, so the reader takes nothing on trust: every record is bounded by
// the load's byte count, embedded materials are skipped to their own end whatever their loader
// did, and after reading every partition is checked against its list before the heap vertices
// are rebuilt from it.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "zelChunk.h"
#include "zelChunkSet.h"
#include "zelConsole.h"
#include "zelException.h"
#include "zelGUID.h"
#include "zelMap.h"
#include "zelMemory.h"
#include "zelStream.h"
#include "zelVEnvNode.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVOctree.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTexture.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtx3List_PartitionVertices.h"
#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

struct CZelVModel::ReaderState
{
    CZelVStateNode* state = nullptr;
    CZelVVtx3List* list = nullptr;
    CZelVSubdivisionInfo* subdivision = nullptr;
    CZelVLight* light = nullptr;
    // The ends of the two lists, so that appending does not walk them again for every record.
    CZelVStateNode* lastState = nullptr;
    CZelVSubdivisionInfo* lastSubdivision = nullptr;
    // Where the load's bytes end; no record may reach past it.
    ZELDWORD end = 0;
    // The last previewed record, for the failure message; its name is also the current record's
    // name while it is processed.
    ZELDWORD lastSize = 0;
    ZELDWORD lastTag = 0;
    std::string lastName;
    // Set when a record could not be read whole: reading stops there.
    bool broken = false;
    // The current record's data, kept from record to record so that reading a record allocates
    // nothing once it is large enough.
    std::unique_ptr<unsigned char[]> data;
    ZELDWORD dataCapacity = 0;
    // Every state's vertex lists in chain order, by state name (the first state of a name), for
    // the partitions' list records; rebuilt after a state or list record.
    std::unordered_map<std::string, std::vector<CZelVVtx3List*>> lists;
    bool listsKnown = false;

    // The list at that place in the chain of the state named like the current record; null past
    // the chain's end, and no answer (found false) when no state has that name.
    CZelVVtx3List* ListAt(CZelVStateNode* firstState, ZELDWORD position, bool& found)
    {
        if (!listsKnown)
        {
            lists.clear();
            for (CZelVStateNode* node = firstState; node != nullptr; node = node->GetNextState())
            {
                auto added =
                    lists.emplace(node->GetName() != nullptr ? node->GetName() : "", std::vector<CZelVVtx3List*>());
                if (!added.second)
                    continue; // the first state of a name is the one meant
                for (CZelVVtx3List* list = node->GetVertexLists(); list != nullptr; list = list->GetNext())
                    added.first->second.push_back(list);
            }
            listsKnown = true;
        }
        const auto entry = lists.find(lastName);
        found = entry != lists.end();
        return found && position < entry->second.size() ? entry->second[position] : nullptr;
    }

    unsigned char* Data(ZELDWORD size)
    {
        if (size > dataCapacity)
        {
            data.reset(new (std::nothrow) unsigned char[size]);
            dataCapacity = data != nullptr ? size : 0;
        }
        return data.get();
    }
};

namespace
{

// The bytes of a record's name a state takes before a number that makes it unique.
constexpr std::size_t kStateNameBytes = 255;

// Thrown inside the reader only; caught by LoadZelModel.
struct ReadFailure
{};

CZelVStateNode* LastState(CZelVStateNode* first)
{
    while (first != nullptr && first->GetNextState() != nullptr)
        first = first->GetNextState();
    return first;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

CZelChunkSet* CZelVModel::Save(int flags) const
{
    CZelChunkSet* root = new CZelChunkSet(static_cast<const char*>(nullptr), ZEL_CHUNK_MODEL);

    if ((flags & 1) == 0 && m_pEngine != nullptr)
    {
        T_ZELArray<CZelVMaterial*> materials;
        GetRelatedMaterials(materials);
        for (ZELDWORD i = 0; i < materials.GetSize(); ++i)
        {
            int save = 1;
            m_pEngine->NotifySavingModelMaterial(materials[i], &save);
            if (save != 0)
                m_pEngine->SaveMaterial(root, materials[i]);
        }
    }

    // Light maps are numbered from 1 in the order the partitions first use them, and the sets
    // are written in that order.
    ZelLightMapNumbers numbers;
    T_ZELArray<CZelVTexture*> lightMaps;
    for (const CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVTexture* map = s->GetPartition(p)->GetLightMap();
            ZELDWORD known;
            if (map == nullptr || numbers.Lookup(map, known))
                continue;
            lightMaps.Add(map);
            numbers.SetAt(map, lightMaps.GetSize());
        }
    }
    for (ZELDWORD i = 0; i < lightMaps.GetSize() && m_pEngine != nullptr; ++i)
    {
        CZelVMaterial* temporary = m_pEngine->CreateMaterial(nullptr, nullptr, nullptr);
        if (temporary == nullptr)
            continue;
        temporary->SetTexture(0, lightMaps[i]);
        CZelChunkSet* tree = temporary->Save(1);
        temporary->SetTexture(0, nullptr);
        temporary->Release();
        // The number goes first: a reader knows it before the material arrives.
        CZelChunkSet set(static_cast<const char*>(nullptr), ZEL_CHUNK_LIGHTMAP_SET);
        const ZELDWORD number = i + 1;
        set.Append(4, ZEL_CHUNK_LIGHTMAP_NUMBER, nullptr, ZELVAR_LONG, &number);
        if (tree != nullptr)
            set.Append(tree);
        delete tree;
        root->Append(&set);
    }

    for (CZelVStateNode* node = m_pStates; node != nullptr; node = node->GetNextState())
    {
        // Partitions name their state in the file: a name an earlier state node has would send
        // this node's partitions to that node's lists on reading. Like an unnamed node, it takes
        // a name of its own before it is written.
        const char* name = node->GetName();
        bool taken = false;
        for (const CZelVStateNode* earlier = m_pStates; earlier != node && !taken; earlier = earlier->GetNextState())
            taken = name[0] != '\0' && std::strcmp(earlier->GetName(), name) == 0;
        if (taken)
        {
            char* unique = GetUniqueStateName(name);
            if (unique != nullptr)
                node->SetName(unique);
            zelFree(unique);
        }
        CZelChunkSet* set = node->Save();
        root->Append(set);
        delete set;
    }
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        CZelChunkSet* set = s->Save(&numbers);
        root->Append(set);
        delete set;
    }
    for (ZELDWORD i = 0; m_pEnvNode != nullptr && i < m_pEnvNode->GetLightCount(); ++i)
    {
        CZelChunkSet* set = m_pEnvNode->GetLightByIndex(i)->Save();
        root->Append(set);
        delete set;
    }
    if (m_pOctree != nullptr)
    {
        CZelChunkSet* set = m_pOctree->Save();
        if (set != nullptr)
            root->Append(set);
        delete set;
    }
    return root;
}

// ---------------------------------------------------------------------------------------------
// Reading

void CZelVModel::LogError(const char* text)
{
    zelTrace("%s", text);
    if (m_pEngine != nullptr)
        m_pEngine->Log(CZelString(text), ZEL_MSG_ERROR, ZEL_PRI_NORMAL);
}

void CZelVModel::LoadZelModel(CZelStream* stream, unsigned long byteCount)
{
    if (stream == nullptr)
        return;
    ReaderState state;
    state.lastState = LastState(m_pStates);
    for (state.lastSubdivision = m_pSubdivisions;
         state.lastSubdivision != nullptr && state.lastSubdivision->GetNext() != nullptr;)
        state.lastSubdivision = state.lastSubdivision->GetNext();
    const unsigned long long end = (unsigned long long)stream->GetTotalBytesProcessed() + byteCount;
    state.end = end > 0xFFFFFFFFull ? 0xFFFFFFFFu : ZELDWORD(end);
    bool failed = false;
    try
    {
        while (stream->GetTotalBytesProcessed() < state.end && !state.broken)
        {
            if (stream->PreviewChunkHeader() == 0)
            {
                state.broken = true;
                break;
            }
            state.lastSize = stream->GetInputChunkDataSize();
            state.lastTag = stream->GetInputChunkTag();
            const char* lastName = stream->GetInputChunkName();
            state.lastName.assign(lastName != nullptr ? lastName : "");
            if (state.lastTag == ZEL_CHUNK_LIGHTMAP_SET)
                ProcessLightMapBitsChunk(stream, state.end);
            else
                ProcessChunk(stream, state);
            if (m_pEngine != nullptr)
                m_pEngine->LogProgress(stream);
        }
    }
    catch (const std::bad_alloc&)
    {
        failed = true;
    }
    catch (const CZelException&)
    {
        failed = true;
    }
    // A load that ends before its byte count (an exception, a short stream, a record that does
    // not fit) keeps what it read and says so.
    if (failed || state.broken)
    {
        char message[512];
        const ZELDWORD processed = stream->GetTotalBytesProcessed();
        std::snprintf(message, sizeof message,
                      "Ostrane model object load failed.\nBytes processed before failure: %lu (%08x)\n"
                      "Last chunk size: %lu (%08x) bytes\nLast chunk tag: %lu (%08x)\nLast chunk name: %s\n",
                      (unsigned long)processed, processed, (unsigned long)state.lastSize, state.lastSize,
                      (unsigned long)state.lastTag, state.lastTag, state.lastName.c_str());
        LogError(message);
    }
    DropInconsistentPartitions();
    if (m_pSubdivisions == nullptr)
        AutoCreateSubdivisions();
    for (const CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        if (s->GetID() != 0xFFFFFFFFu && s->GetID() + 1 > m_nNextSubdivisionID)
            m_nNextSubdivisionID = s->GetID() + 1;
    }
    FreePartitionlessStates();
}

void CZelVModel::SkipEmbeddedMaterial(CZelStream* stream)
{
    // Header not consumed: the material reader takes the whole record.
    const ZELDWORD start = stream->GetTotalBytesProcessed();
    const ZELDWORD total = stream->GetInputChunkSize();
    const char* recordName = stream->GetInputChunkName();
    const CZelString name(recordName);
    if (m_pEngine == nullptr)
    {
        stream->ReadChunkHeader();
        stream->FastForward(stream->GetInputChunkDataSize());
        return;
    }
    if (m_pEngine->GetMaterial(name.GetString()) != nullptr)
    {
        stream->ReadChunkHeader();
        stream->FastForward(stream->GetInputChunkDataSize());
    }
    else
    {
        m_pEngine->NotifyLoadingModelMaterial(name, stream);
        CZelVMaterial* material = nullptr;
        try
        {
            material =
                m_pEngine->LoadMaterial(stream, long(total), name.GetString(), ZEL_MATERIAL_DETECT, 0, 0, nullptr);
        }
        catch (const std::bad_alloc&)
        {
            material = nullptr;
        }
        catch (const CZelException&)
        {
            material = nullptr;
        }
        if (material != nullptr)
        {
            m_pEngine->NotifyModelMaterialLoaded(material, stream);
            m_aLoadedMaterials.Add(material);
        }
    }
    // Whatever the material reader consumed, reading goes on at the record's end, so nothing of
    // the material's own records reaches this reader.
    const ZELDWORD now = stream->GetTotalBytesProcessed();
    if (now < start + total)
        stream->FastForward(start + total - now);
}

void CZelVModel::ProcessLightMapBitsChunk(CZelStream* stream, ZELDWORD loadEnd)
{
    // The set's header has only been previewed.
    const ZELDWORD start = stream->GetTotalBytesProcessed();
    if (stream->ReadChunkHeader() == 0)
        return;
    const ZELDWORD total = stream->GetInputChunkSize();
    const ZELDWORD setEnd = (total > loadEnd - start) ? loadEnd : start + total;
    ZELDWORD number = 0;
    CZelVMaterial* material = nullptr;
    while (stream->GetTotalBytesProcessed() < setEnd && stream->PreviewChunkHeader() != 0)
    {
        const ZELDWORD at = stream->GetTotalBytesProcessed();
        const ZELDWORD size = stream->GetInputChunkSize();
        if (size > setEnd - at)
            break;
        const ZELDWORD tag = stream->GetInputChunkTag();
        if (tag == ZEL_CHUNK_MODEL_MATERIAL && m_pEngine != nullptr)
        {
            CZelVMaterial* loaded = nullptr;
            try
            {
                loaded = m_pEngine->LoadMaterial(stream, long(size), nullptr, ZEL_MATERIAL_ZEL, 0, 0, nullptr);
            }
            catch (const std::bad_alloc&)
            {
                loaded = nullptr;
            }
            catch (const CZelException&)
            {
                loaded = nullptr;
            }
            if (loaded != nullptr)
            {
                m_pEngine->GetRenderControl(__FILE__, __LINE__);
                m_pEngine->RemoveUnboundMaterial(loaded);
                m_pEngine->ReleaseRenderControl();
                if (material != nullptr)
                    material->Release();
                material = loaded;
            }
        }
        else
        {
            stream->ReadChunkHeader();
            const ZELDWORD dataSize = stream->GetInputChunkDataSize();
            if (tag == ZEL_CHUNK_LIGHTMAP_NUMBER && dataSize == 4)
            {
                unsigned char bytes[4];
                if (stream->ReadDirect(4, bytes) == 4)
                    number = zelLoadLE32(bytes);
            }
            else if (stream->GetInputChunkType() != ZELVAR_CHUNKSET)
            {
                stream->FastForward(dataSize);
            }
            else
            {
                stream->FastForward(dataSize); // nothing else belongs in a light-map set
            }
        }
        // Resume at the child's end whatever its reader did.
        const ZELDWORD now = stream->GetTotalBytesProcessed();
        if (now < at + size)
            stream->FastForward(at + size - now);
        if (m_pEngine != nullptr)
            m_pEngine->LogProgress(stream);
    }
    const ZELDWORD now = stream->GetTotalBytesProcessed();
    if (now < setEnd)
        stream->FastForward(setEnd - now);
    if (material != nullptr && number != 0 && material->GetTexture(0) != nullptr)
    {
        if (m_pLightMapTable == nullptr)
            m_pLightMapTable = new T_ZELMap<ZELDWORD, CZelVTexture*>();
        CZelVTexture* texture = material->GetTexture(0);
        CZelVTexture* earlier = nullptr;
        if (m_pLightMapTable->Lookup(number, earlier) && earlier != nullptr)
            earlier->Release();
        texture->AddRef();
        m_pLightMapTable->SetAt(number, texture);
    }
    if (material != nullptr)
        material->Release();
}

void CZelVModel::ProcessChunk(CZelStream* stream, ReaderState& state)
{
    const ZELDWORD at = stream->GetTotalBytesProcessed();
    const ZELDWORD total = stream->GetInputChunkSize();
    const ZELDWORD tag = stream->GetInputChunkTag();
    const ZelVarType type = stream->GetInputChunkType();
    // A record that reaches past the load belongs to something else: reading stops before it.
    // A container only needs its header inside, its children are checked one by one.
    // An embedded material is read whole, so it must fit whole.
    const bool inPlace = type == ZELVAR_CHUNKSET && tag != ZEL_CHUNK_MODEL_MATERIAL;
    const ZELDWORD needed = inPlace ? total - stream->GetInputChunkDataSize() : total;
    if (needed > state.end - at)
    {
        state.broken = true;
        return;
    }
    if (tag == ZEL_CHUNK_MODEL_MATERIAL)
    {
        if (m_pEngine != nullptr && m_pEngine->HasReadingModelChunkHook())
        {
            const CZelChunk chunk(stream->GetInputChunkDataSize(), tag, CZelString(stream->GetInputChunkName()), type,
                                  nullptr);
            m_pEngine->NotifyReadingModelChunk(this, chunk);
        }
        SkipEmbeddedMaterial(stream);
        return;
    }
    // The header was previewed at this position and checked there: it is taken as it stands
    // rather than parsed a second time.
    const ZELDWORD size = stream->GetInputChunkDataSize();
    stream->FastForward(total - size);
    const ZELDWORD dataSize = type != ZELVAR_CHUNKSET ? size : 0;
    unsigned char* data = dataSize > 0 ? state.Data(dataSize) : nullptr;
    if (dataSize > 0 && (data == nullptr || stream->ReadChunkData(data) != dataSize))
    {
        state.broken = true;
        return;
    }
    if (m_pEngine != nullptr && m_pEngine->HasReadingModelChunkHook())
        m_pEngine->NotifyReadingModelChunk(this,
                                           CZelChunk(dataSize, tag, CZelString(state.lastName.c_str()), type, data));

    CZelVVtx3List_Partition* partition = nullptr;
    if (state.subdivision != nullptr && state.subdivision->GetPartitionCount() > 0)
        partition = state.subdivision->GetPartition(state.subdivision->GetPartitionCount() - 1);
    const unsigned char* bytes = data;
    // The header read is the one previewed: its name is the one kept for the failure message.
    const char* const name = state.lastName.c_str();

    switch (tag)
    {
    case ZEL_CHUNK_MODEL:
        state.state = nullptr;
        state.subdivision = nullptr;
        break;
    case ZEL_CHUNK_STATE:
    {
        const char* base = name[0] != '\0' ? name : "unnamed";
        char candidate[300];
        // The name itself (at most 255 bytes) first; a number is added only when it is taken.
        const std::size_t baseLength = strnlen(base, kStateNameBytes);
        std::memcpy(candidate, base, baseLength);
        candidate[baseLength] = '\0';
        for (unsigned n = 2;; ++n)
        {
            bool taken = false;
            for (const CZelVStateNode* walk = m_pStates; walk != nullptr && !taken; walk = walk->GetNextState())
                taken = std::strcmp(walk->GetName(), candidate) == 0;
            if (!taken)
                break;
            std::snprintf(candidate, sizeof candidate, "%.255s_%u", base, n);
        }
        CZelVStateNode* node = new CZelVStateNode(nullptr, 0);
        node->SetSelfDelete(1);
        node->SetName(candidate);
        node->SetModel(this);
        if (state.lastState != nullptr)
            state.lastState->SetNextState(node);
        else
            m_pStates = node;
        state.lastState = node;
        state.state = node;
        state.list = nullptr;
        state.listsKnown = false;
        break;
    }
    case ZEL_CHUNK_VTXLIST:
    {
        if (state.state == nullptr || m_pHeap == nullptr)
            break;
        CZelVVtx3List* list = new CZelVVtx3List(m_pHeap);
        list->SetStateNode(state.state);
        if (state.list != nullptr && state.list->GetStateNode() == state.state)
        {
            list->SetNext(state.list->GetNext());
            state.list->SetNext(list);
        }
        else
        {
            // The first list of the node: the chain is empty here, so front and back agree.
            CZelVVtx3List* tail = state.state->GetVertexLists();
            if (tail == nullptr)
            {
                state.state->AddVertexList(list);
            }
            else
            {
                while (tail->GetNext() != nullptr)
                    tail = tail->GetNext();
                tail->SetNext(list);
            }
        }
        state.list = list;
        state.listsKnown = false;
        break;
    }
    case ZEL_CHUNK_VTXLIST_TEXCOORDS:
        if (state.list != nullptr)
            state.list->ReadTexCoordRecord(bytes, dataSize);
        break;
    case ZEL_CHUNK_VTXLIST_COUNT:
        if (state.list != nullptr)
            state.list->ReadVertexCountRecord(bytes, dataSize);
        break;
    case ZEL_CHUNK_VTXLIST_INDICES:
        if (state.list != nullptr)
            state.list->ReadIndexRecord(bytes, dataSize);
        break;
    case ZEL_CHUNK_STATE_COLOURS:
        if (state.state != nullptr && dataSize == 48)
        {
            Color4 colours[3];
            std::memcpy(colours, bytes, 48);
            state.state->SetAmbient(colours[0]);
            state.state->SetDiffuse(colours[1]);
            state.state->SetSpecular(colours[2]);
        }
        break;
    case ZEL_CHUNK_STATE_FIELD:
        if (state.state != nullptr && dataSize == 4)
        {
            const int value = int(zelLoadLE32(bytes));
            const char* field = name;
            if (std::strcmp(field, "Lighting") == 0)
                state.state->SetLighting(value);
            else if (std::strcmp(field, "Cull") == 0)
                state.state->SetCull(ECullState(value));
            else if (std::strcmp(field, "Depth") == 0)
                state.state->SetDepth(EDepthState(value));
            else if (std::strcmp(field, "SrcBlend") == 0)
                state.state->SetSrcBlend(EBlendState(value));
            else if (std::strcmp(field, "DstBlend") == 0)
                state.state->SetDstBlend(EBlendState(value));
        }
        break;
    case ZEL_CHUNK_STATE_MATERIAL_NAME:
    case ZEL_CHUNK_STATE_MATERIAL_GUID:
    {
        if (state.state == nullptr || m_pEngine == nullptr)
            break;
        CZelVMaterial* material = nullptr;
        // The message is written only for a material that is missing.
        char message[400];
        if (tag == ZEL_CHUNK_STATE_MATERIAL_NAME)
        {
            material = m_pEngine->GetMaterial(name);
            if (material == nullptr)
                std::snprintf(message, sizeof message, "Could not find material matching name '%s' for model\r\n",
                              name);
        }
        else
        {
            if (dataSize != 16)
                break;
            zelGUID guid;
            std::memcpy(&guid, bytes, 16);
            if (!zelIsValidGUID(&guid))
                break;
            material = m_pEngine->GetMaterial(guid);
            if (material == nullptr)
                std::snprintf(message, sizeof message, "Could not find material matching GUID %s for model\r\n",
                              zelFormatGUID(&guid).GetString());
        }
        if (material == nullptr)
        {
            LogError(message);
            break;
        }
        material->AddRef();
        // A second material record replaces the first without leaking its reference.
        if (CZelVMaterial* earlier = state.state->GetMaterial())
            earlier->Release();
        state.state->SetMaterial(material);
        break;
    }
    case ZEL_CHUNK_LIGHT: state.light = AddLight(nullptr); break;
    case ZEL_CHUNK_LIGHT_TYPE:
    case ZEL_CHUNK_LIGHT_DYNAMIC:
    case ZEL_CHUNK_LIGHT_LIGHTMAP:
    case ZEL_CHUNK_LIGHT_AMBIENT:
    case ZEL_CHUNK_LIGHT_DIFFUSE:
    case ZEL_CHUNK_LIGHT_SPECULAR:
    case ZEL_CHUNK_LIGHT_POSITION:
    case ZEL_CHUNK_LIGHT_DIRECTION:
    case ZEL_CHUNK_LIGHT_CUTOFF:
    case ZEL_CHUNK_LIGHT_CONSTANT:
    case ZEL_CHUNK_LIGHT_LINEAR:
    case ZEL_CHUNK_LIGHT_QUADRATIC:
        if (state.light != nullptr)
            state.light->ReadRecord(tag, bytes, dataSize);
        break;
    case ZEL_CHUNK_SUBDIVISION:
    {
        // Named as the record says, no uniqueness check, at the end of the list.
        CZelVSubdivisionInfo* subdivision = new CZelVSubdivisionInfo(this);
        subdivision->CZelObject::SetName(name);
        if (state.lastSubdivision != nullptr)
            state.lastSubdivision->SetNext(subdivision);
        else
            m_pSubdivisions = subdivision;
        // The last record is the chain's end (the reader starts from the end of the chain).
        IndexSubdivisionAtEnd(subdivision);
        state.lastSubdivision = subdivision;
        state.subdivision = subdivision;
        break;
    }
    case ZEL_CHUNK_SUBDIVISION_ID:
        if (state.subdivision != nullptr)
            state.subdivision->ReadIDRecord(bytes, dataSize);
        break;
    case ZEL_CHUNK_SUBDIVISION_ENVMAP:
        if (state.subdivision != nullptr)
            state.subdivision->ReadEnvMappingRecord(bytes, dataSize);
        break;
    case ZEL_CHUNK_PARTITION:
        if (state.subdivision != nullptr)
            state.subdivision->AddPartition(nullptr, 0, 0, 0, nullptr, nullptr);
        break;
    case ZEL_CHUNK_PARTITION_LIST:
        // The list's place in the chain of the state named like the record. The chains are
        // listed once, not walked again for every partition.
        if (partition != nullptr && bytes != nullptr && dataSize == 4)
        {
            bool found = false;
            CZelVVtx3List* list = state.ListAt(m_pStates, zelLoadLE32(bytes), found);
            if (found)
                partition->SetVtx3List(list);
        }
        break;
    case ZEL_CHUNK_LIGHTMAP_NUMBER:
        if (partition != nullptr && m_pLightMapTable != nullptr)
            partition->ReadLightMapRecord(bytes, dataSize, *m_pLightMapTable);
        break;
    case ZEL_CHUNK_PARTITION_ID:
    case ZEL_CHUNK_PARTITION_START:
    case ZEL_CHUNK_PARTITION_END:
    case ZEL_CHUNK_PARTITION_POSITIONS:
    case ZEL_CHUNK_PARTITION_NORMALS:
    case ZEL_CHUNK_PARTITION_MATRIX:
    case ZEL_CHUNK_PARTITION_NORMAL_MATRIX:
    case ZEL_CHUNK_PARTITION_TEXTURE_MATRICES:
    case ZEL_CHUNK_PARTITION_TRACK_MATRIX:
    case ZEL_CHUNK_PARTITION_CAST_GROUP:
    case ZEL_CHUNK_PARTITION_CAPTURE_GROUP:
    case ZEL_CHUNK_PARTITION_LIGHTMAP_COORDS:
    case ZEL_CHUNK_PARTITION_FACES:
        if (partition != nullptr)
            partition->ReadRecord(tag, bytes, dataSize);
        break;
    case ZEL_CHUNK_OCTREE:
        FreeOctree();
        m_pOctree = new CZelVOctree();
        break;
    case ZEL_CHUNK_OCTREE_NODES:
    case ZEL_CHUNK_OCTREE_OLD_NODES:
    {
        if (m_pOctree == nullptr)
            break;
        // The faces are placed where the subdivisions' matrices put them, and found by ID. Only
        // positions are needed here: normals (with the normal matrix as read) are made with the
        // rest of the active vertices once the load ends, as for a model without a tree.
        ZelOctreeSubdivisionMap map;
        for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
        {
            const float* current = s->GetMatrix();
            if (current != nullptr)
            {
                float matrix[16];
                std::memcpy(matrix, current, sizeof matrix);
                s->SetMatrix(matrix, nullptr, 0);
            }
            map.SetAt(s->GetID(), s);
        }
        if (!m_pOctree->Build(dataSize, bytes, map, tag == ZEL_CHUNK_OCTREE_OLD_NODES ? 1 : 0))
            FreeOctree();
        break;
    }
    case ZEL_CHUNK_OCTREE_DISPLACED:
        if (m_pOctree != nullptr)
        {
            if (CZelVSubdivisionInfo* s = GetSubdivision(name))
                m_pOctree->LoadDisplacedSubdivision(s);
        }
        break;
    default:
        // Unknown leaves are consumed; unknown containers are read in place, child by child.
        break;
    }
}

void CZelVModel::AutoCreateSubdivisions()
{
    for (CZelVStateNode* node = m_pStates; node != nullptr; node = node->GetNextState())
    {
        CZelVSubdivisionInfo* subdivision = new CZelVSubdivisionInfo(this);
        subdivision->CZelObject::SetName(node->GetName());
        subdivision->SetNext(m_pSubdivisions);
        m_pSubdivisions = subdivision;
        IndexSubdivisionAtFront(subdivision);
        for (CZelVVtx3List* list = node->GetVertexLists(); list != nullptr; list = list->GetNext())
        {
            const ZELDWORD end = list->GetIdxCount() != 0 ? list->GetIdxCount() : list->GetVtxCount();
            subdivision->AddPartition(list, 0, end, 0, nullptr, nullptr);
        }
    }
}

void CZelVModel::DropInconsistentPartitions()
{
    for (CZelVSubdivisionInfo* s = m_pSubdivisions; s != nullptr; s = s->GetNext())
    {
        for (ZELDWORD p = s->GetPartitionCount(); p-- > 0;)
        {
            CZelVVtx3List_Partition* partition = s->GetPartition(p);
            CZelVVtx3List* list = partition->GetVtx3List();
            bool ok =
                list != nullptr && list->GetVertexHeap() == m_pHeap && partition->GetStart() <= partition->GetEnd();
            if (ok)
            {
                // The view checks range, index values and originals against the list together.
                CZelVVtx3List_PartitionVertices view(partition, CZelVVertexBuffer::kLockRead);
                const bool originalsFit = partition->GetOriginalVtxCount() == 0 ||
                                          view.GetOriginalPositions() != nullptr ||
                                          view.GetOriginalNormals() != nullptr;
                ok = view.GetCount() > 0 && originalsFit;
            }
            if (ok)
                continue;
            char message[400];
            std::snprintf(message, sizeof message,
                          "Model '%.200s': partition %u of subdivision '%.100s' does not fit its vertex list and "
                          "was dropped.\r\n",
                          GetName(), partition->GetID(), s->GetName());
            LogError(message);
            // A tree read earlier may hold the partition's faces: it goes with it.
            FreeOctree();
            s->DeletePartition(p);
        }
    }
}
