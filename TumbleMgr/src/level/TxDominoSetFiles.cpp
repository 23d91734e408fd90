// The level's files and its load: loading from a path, the records of its linked files and the
// objects loaded from them, the materials that come with its world model, the load's progress and
// failure records, the dominoes set on the ground after a load, and a model merged into the world
// model.
#include <algorithm>
#include <cstring>
#include <vector>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxLevelFile.h"
#include "TxRecords.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

// Returns -1 when the path is null or the file does not open, otherwise what TxLoadDominoSet
// returns. The stream closes with this call, so the loader cannot keep it for later.
int CDominoSet::LoadFromFile(int kind, const char* path, void* templateSet, ZELDWORD flags)
{
    if (path == nullptr)
        return -1;
    LogToConsoles(TX_MSG_NOTICE, "Opening file %s from disk", path);
    CTxFileStream file(CZelString(path), TX_FILESTREAM_READ);
    if (file.IsValid() == 0)
        return -1;
    return TxLoadDominoSet(this, kind, &file, templateSet, flags);
}

// Gives the record for a path, making it on first request. Paths are compared character by
// character, so another spelling of the same file gets a record of its own. The list keeps the
// creation reference, which UnloadLinkedFiles releases.
CTxLinkedFile* CDominoSet::GetLinkedFile(const char* path)
{
    if (path == nullptr)
        return nullptr;
    for (const auto& [listed, record] : m_LinkedFileRecords)
        if (std::strcmp(listed.GetString(), path) == 0)
            return record;
    auto* record = new CTxLinkedFile(path);
    m_LinkedFileRecords.insert(m_LinkedFileRecords.begin(), {CZelString(path), record});
    return record;
}

// An object already listed counts as success and keeps the file it was first linked to; -1 means
// null.
int CDominoSet::AddLinkedObject(CTxObject* object, CTxLinkedFile* file)
{
    if (object == nullptr)
        return -1;
    if (std::find(m_LinkedObjects.begin(), m_LinkedObjects.end(), object) != m_LinkedObjects.end())
        return 0;
    object->SetLinkedFileSource(file);
    m_LinkedObjects.insert(m_LinkedObjects.begin(), object);
    return 0;
}

void CDominoSet::UnloadLinkedFiles()
{
    // Taken out first: an object's own teardown may look at the level.
    std::vector<CTxObject*> objects;
    objects.swap(m_LinkedObjects);
    for (CTxObject* object : objects)
        TumbleMgr_DestroyObject(object);
    // The records go after the objects, since an object was given its record by AddLinkedObject
    // and may still refer to it during teardown.
    std::vector<std::pair<CZelString, CTxLinkedFile*>> records;
    records.swap(m_LinkedFileRecords);
    for (const auto& entry : records)
        entry.second->Release();
}

void CDominoSet::AddLoadedMaterial(CZelVMaterial* material)
{
    if (material == nullptr)
        return;
    material->AddRef(); // the content pack's own reference
    CTxContentPack::AddMaterial(material);
}

void CDominoSet::AddLoadedMaterials(CZelVModel* model)
{
    if (model == nullptr)
        return;
    // State nodes can share a material. It is added at its first node alone, so the content pack
    // takes one reference per material in this call.
    std::vector<CZelVMaterial*> seen;
    for (CZelVStateNode* state = model->GetFirstStateNode(); state != nullptr; state = state->GetNextState())
    {
        CZelVMaterial* material = state->GetMaterial();
        if (material == nullptr || std::find(seen.begin(), seen.end(), material) != seen.end())
            continue;
        seen.push_back(material);
        AddLoadedMaterial(material);
    }
}

void CDominoSet::ReportLoadProgress(CTxStream* stream)
{
    if (stream == nullptr)
        return;
    const ZELDWORD size = stream->GetTotalStreamSize();
    // A fraction from 0 to 1: 50 of 200 bytes gives 0.25, and a stream of size 0 reports 0 instead
    // of dividing by it.
    float value = size != 0 ? static_cast<float>(stream->GetTotalBytesProcessed()) / static_cast<float>(size) : 0.0f;
    if (value > 1.0f)
        value = 1.0f;
    CTxChunkSet record;
    record.Append(sizeof(value), TX_CHUNK_LEVEL_PROGRESS, "Loading domino set...", TXVAR_FLOAT, &value);
    LogChunkToConsoles(&record);
}

void CDominoSet::ReportLoadFailure()
{
    // The same record the core's load sends for a load that gave no level.
    TxSendLoadResult(nullptr);
}

int CDominoSet::ValidateDominoes(int flag)
{
    // Gathered before anything moves, so the walk is over when ValidateAndClampToGround shifts a
    // domino. Dominoes with a resting object are not clamped, but their bounds are recalculated
    // like the rest.
    std::vector<CTxDomino*> dominoes;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_DOMINO, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (auto* domino = dynamic_cast<CTxDomino*>(object))
            dominoes.push_back(domino);
    for (CTxDomino* domino : dominoes)
        if (domino->GetRestingObject() == nullptr)
            domino->ValidateAndClampToGround(flag);
    for (CTxDomino* domino : dominoes)
        domino->CalculateBounds();
    return 0;
}

CTxWorldObjectGroup* CDominoSet::ImportMesh(CZelVModel* model, int bodyType, const float* matrix)
{
    CZelVModel* world = GetModel();
    if (world == nullptr || model == nullptr || model == world || bodyType == 0 || world->IsBakingLightMap() != 0)
        return nullptr;
    world->Merge(model, nullptr, true);
    // The id is noted before the objects are made. If GetNewGroupID gives the same one afterwards,
    // no new group came of the mesh and null is returned, though the merge stays in the world
    // model.
    const std::int32_t id = GetNewGroupID(0);
    EnsureAllModelObjects(bodyType, 1, 0);
    if (GetNewGroupID(0) == id)
        return nullptr;
    CTxWorldObjectGroup* group = GetGroupByID(id);
    if (group == nullptr || matrix == nullptr)
        return group;
    for (ZELDWORD i = 0; i < group->GetSize(); ++i)
        if (auto* object = dynamic_cast<CTxWorldObject*>(group->GetElement(i)))
            object->Transform(matrix, 1);
    return group;
}
