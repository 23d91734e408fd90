// The level's load pipeline: the source becomes a ready level in a fixed sequence of stages (the
// records read, dominoes bounded, environment invalidated, model parts given objects, empty groups
// cleared, mandatory properties and group bounds, domino model repartitioned, status lists rebuilt,
// paths recalculated). An exception leaving a stage is written to the crash-report application log with
// the stage's message and the level's file path, then thrown on to the registry's load.
#include <cstdint>
#include <cstdio>
#include <optional>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxLevelFile.h"
#include "TxRegistry.h"
#include "TxStatusListDeferral.h"
#include "TxStockAssets.h"
#include "TxStream.h"
#include "TxVideoModule.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "vrtReportSettings.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

namespace
{

// Runs one stage; an exception is logged with the stage's message and thrown on.
template <typename Stage> void RunStage(const char* message, const CZelString& path, Stage&& stage)
{
    try
    {
        stage();
    }
    catch (...)
    {
        char line[1024];
        std::snprintf(line, sizeof(line), message, path.GetString());
        vrtExceptionAppLog(line);
        throw;
    }
}

thread_local const CTxBasicDominoSet* t_pDeferredLevel = nullptr;

bool Cancelled(CTxBasicDominoSet* set)
{
    return set->IsCancellingLoad() != 0 || TxIsLoadCancelled() != 0;
}

void ClearEmptyGroups(T_ZELArray<CTxWorldObjectGroup*>& groups)
{
    for (ZELDWORD i = 0; i < groups.GetSize();)
    {
        CTxWorldObjectGroup* group = groups[i];
        if (group->GetSize() != 0)
        {
            ++i;
            continue;
        }
        groups.RemoveAt(i);
        group->Release();
    }
}

struct RootHeader
{
    ZELDWORD size = 0;
    ZELDWORD tag = 0;
    CZelString name;
};

// The root record's header read byte by byte (size, tag, a name of at most 255 characters and its
// NUL, the value type 7), so that a root claiming more than a cut stream holds is still read.
bool ReadRootHeader(CTxStream* stream, RootHeader& root)
{
    ZELDWORD words[2] = {};
    if (stream->ReadDirect(sizeof(words), words) != sizeof(words))
        return false;
    root.size = words[0];
    root.tag = words[1];
    char name[256];
    ZELDWORD length = 0;
    for (;;)
    {
        char c = 0;
        if (stream->ReadDirect(1, &c) != 1)
            return false;
        if (c == 0)
            break;
        if (length == sizeof(name) - 1)
            return false;
        name[length++] = c;
    }
    name[length] = 0;
    unsigned char type = 0;
    if (stream->ReadDirect(1, &type) != 1 || type != TXVAR_CHUNKSET || root.size < 10 + length)
        return false;
    root.name = name;
    return true;
}

int ReadLevelFile(CTxBasicDominoSet* set, CDominoSet* level, CTxStream* stream, void* templateSet, ZELDWORD end)
{
    const int result = TxReadLevelChunks(set, stream, end, templateSet);
    set->FreeLoadDominoTable();
    if (result != 0)
    {
        if (level != nullptr)
            level->SetLevelLoadState(TX_LEVEL_FAILED);
        return -1;
    }
    return 0;
}

// A VRML or 3DS scene read whole as the level's world model, which the level frees as it frees a
// level file's; -1 when the video engine reads no model from it.
int ReadSceneModel(CTxBasicDominoSet* set, CDominoSet* level, int kind, CTxStream* stream, ZELDWORD end)
{
    CTxVideoModule* video = set->GetVideoModule();
    const ZELDWORD at = stream->GetTotalBytesProcessed();
    void* model =
        video != nullptr && end > at
            ? video->gfxLoadModel(stream, end - at, nullptr, kind == TX_KIND_VRML ? TXMODEL_VRML : TXMODEL_3DS, 0, set)
            : nullptr;
    if (model == nullptr)
    {
        if (level != nullptr)
            level->SetLevelLoadState(TX_LEVEL_FAILED);
        return -1;
    }
    set->SetModel(static_cast<CZelVModel*>(model), 1);
    // The scene's lights (or the default light) get their objects.
    if (level != nullptr)
        level->ReloadLightsFromModel();
    return 0;
}

} // namespace

CTxWorldObjectGroup* CTxBasicDominoSet::GetGroupByID(long id)
{
    T_ZELArray<CTxWorldObjectGroup*>& groups = *GetGroupList();
    for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
        if (groups[i]->GetID() == id)
            return groups[i];
    return nullptr;
}

CTxWorldObjectGroup* CTxBasicDominoSet::GetTemplateGroupByID(long id)
{
    T_ZELArray<CTxWorldObjectGroup*>& groups = *GetTemplateGroupList();
    for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
        if (groups[i]->GetID() == id)
            return groups[i];
    return nullptr;
}

std::int32_t CTxBasicDominoSet::GetIDCounter(ZELDWORD tag) const
{
    switch (tag)
    {
    case TX_CHUNK_LEVEL_GENERIC_ID:
        return m_nGenericID;
    case TX_CHUNK_LEVEL_TEMPLATE_GENERIC_ID:
        return m_nTemplateGenericID;
    case TX_CHUNK_LEVEL_GROUP_ID:
        return m_nGroupID;
    case TX_CHUNK_LEVEL_TEMPLATE_GROUP_ID:
        return m_nTemplateGroupID;
    case TX_CHUNK_LEVEL_FLYBY_ID:
        return m_nFlyByID;
    case TX_CHUNK_LEVEL_CHASE_ID:
        return m_nChaseID;
    default:
        return 0;
    }
}

void CTxBasicDominoSet::SetIDCounter(ZELDWORD tag, std::int32_t next)
{
    switch (tag)
    {
    case TX_CHUNK_LEVEL_GENERIC_ID:
        m_nGenericID = next;
        break;
    case TX_CHUNK_LEVEL_TEMPLATE_GENERIC_ID:
        m_nTemplateGenericID = next;
        break;
    case TX_CHUNK_LEVEL_GROUP_ID:
        m_nGroupID = next;
        break;
    case TX_CHUNK_LEVEL_TEMPLATE_GROUP_ID:
        m_nTemplateGroupID = next;
        break;
    case TX_CHUNK_LEVEL_FLYBY_ID:
        m_nFlyByID = next;
        break;
    case TX_CHUNK_LEVEL_CHASE_ID:
        m_nChaseID = next;
        break;
    default:
        break;
    }
}

void TxUpdateScenicRayDetection(CTxBasicDominoSet* set)
{
    CZelVModel* model = set != nullptr ? set->GetModel() : nullptr;
    if (model == nullptr)
        return;
    VTriple low{};
    VTriple high{};
    model->GetBounds(nullptr, low, high);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
    {
        if (object->GetViewOnly() == 0 || object->GetPhysicsBodyType() != TX_BODY_SCENIC)
            continue;
        CZelVSubdivisionInfo* part = model->GetSubdivision(object->GetName());
        if (part == nullptr)
            continue;
        VTriple minimum{};
        VTriple maximum{};
        const bool bounded = model->GetBounds(object->GetName(), minimum, maximum) != 0;
        const bool onEdge = minimum.x <= low.x + 1.0f || minimum.y <= low.y + 1.0f || minimum.z <= low.z + 1.0f ||
                            maximum.x >= high.x - 1.0f || maximum.y >= high.y - 1.0f || maximum.z >= high.z - 1.0f;
        part->SetAllowRayDetection(bounded && onEdge ? 1 : 0);
    }
}

TxStatusListDeferral::TxStatusListDeferral(const CTxBasicDominoSet* level) : m_pPrevious(t_pDeferredLevel)
{
    t_pDeferredLevel = level;
}

TxStatusListDeferral::~TxStatusListDeferral()
{
    t_pDeferredLevel = m_pPrevious;
}

bool TxStatusListDeferral::Defers(const CTxBasicDominoSet* level)
{
    return level != nullptr && t_pDeferredLevel == level;
}

int TxLoadDominoSet(CTxBasicDominoSet* set, int kind, CTxStream* stream, void* templateSet, ZELDWORD flags)
{
    if (set == nullptr)
        return -1;
    auto* level = dynamic_cast<CDominoSet*>(set);
    set->SetDefaultProperties();
    if (stream == nullptr)
    {
        // A new level: its empty world model and domino model, and the properties it always has.
        // A core without a video module (a tool reading levels) makes the level without models.
        if (set->GetVideoModule() == nullptr)
        {
            set->EnsureMandatoryProperties();
            return 0;
        }
        set->LoadEmptyModel();
        if (set->GetModel() == nullptr)
            return -1;
        // The new model's default light, mirrored by a light object.
        if (level != nullptr && level->ReloadLightsFromModel() != 0)
            return -1;
        set->SetCanRepartitionDominoModel(1);
        return set->LoadEmptyDominoSet() == 0 ? 0 : -1;
    }
    const CZelString path = stream->GetSourceLocation();
    if (level != nullptr)
        level->SetFilePath(path);
    if (kind != TX_KIND_DOMINO_SET && kind != TX_KIND_VRML && kind != TX_KIND_3DS)
        return -1;
    ZELDWORD end = stream->GetTotalStreamSize();
    // Where the root record starts when the file is cut short of its claimed size.
    std::optional<ZELDWORD> cutRootAt;
    if (kind == TX_KIND_DOMINO_SET)
    {
        const ZELDWORD rootAt = stream->GetTotalBytesProcessed();
        RootHeader root;
        if (!ReadRootHeader(stream, root) || root.tag != TX_CHUNK_LEVEL_ROOT)
        {
            LogToConsoles(TX_MSG_ERROR, "Level file '%s': no level record at offset %u",
                          path.IsEmpty() ? "<memory>" : path.GetString(), rootAt);
            return -1;
        }
        set->SetName(root.name.GetString());
        // A cut file: its root claims more than the stream holds, and what the stream holds is read.
        const std::uint64_t rootEnd = static_cast<std::uint64_t>(rootAt) + root.size;
        if (rootEnd < end)
            end = static_cast<ZELDWORD>(rootEnd);
        else if (rootEnd > end)
            cutRootAt = rootAt;
    }
    LogToConsoles(TX_MSG_NOTICE, kind == TX_KIND_DOMINO_SET ? "Loading domino set"
                                 : kind == TX_KIND_VRML     ? "Loading VRML"
                                                            : "Loading 3DS");

    if (level != nullptr)
    {
        const int state = level->GetLevelLoadState();
        if (state == TX_LEVEL_PREPARING || state == TX_LEVEL_READING)
            return 1;
        level->SetLevelLoadFlags(flags);
        level->SetLevelLoadState(TX_LEVEL_PREPARING);
        level->SetLevelLoadState(TX_LEVEL_READING);
    }
    set->SetAllowRecalculateCircuitPaths(0);
    set->SetAllowRecalculateLaserPath(0);

    int result = 0;
    {
        // The status lists are rebuilt whole below, once every object is in.
        const TxStatusListDeferral deferral(set);
        RunStage("Domino set core load failed for %s", path,
                 [&]
                 {
                     result = kind == TX_KIND_DOMINO_SET ? ReadLevelFile(set, level, stream, templateSet, end)
                                                         : ReadSceneModel(set, level, kind, stream, end);
                 });
    }
    if (result != 0 || Cancelled(set))
        return -1;
    // A file cut between two of the root's records: the reader met no cut record, but the root is.
    if (cutRootAt.has_value() && stream->GetTotalBytesProcessed() >= end)
        LogToConsoles(TX_MSG_ERROR, "Level file '%s': the record at offset %u is cut short or damaged",
                      path.IsEmpty() ? "<memory>" : path.GetString(), *cutRootAt);

    RunStage("Domino set collision generation failed for %s", path,
             [&]
             {
                 CTxWorldObjectIterator iterator;
                 for (CTxWorldObject* domino = set->GetFirstObject(TX_HINT_DOMINO, iterator); domino != nullptr;
                      domino = set->GetNextObject(iterator))
                     domino->CalculateBounds();
             });
    if (Cancelled(set))
        return -1;
    RunStage("Domino set environment invalidation failed for %s", path,
             [&]
             {
                 if (level != nullptr)
                     level->InvalidateEnvironment();
             });
    // A file without a world model (nothing drawn but objects and dominoes) gets the empty one.
    if (set->GetModel() == nullptr)
    {
        set->LoadEmptyModel();
        if (level != nullptr && set->GetModel() != nullptr)
            level->ReloadLightsFromModel();
    }
    RunStage("Domino set ensuring model objects failed for %s", path,
             [&] { set->EnsureAllModelObjects(TX_BODY_SCENIC, 0, 1); });
    RunStage("Domino set clearing empty groups failed for %s", path, [&] { ClearEmptyGroups(*set->GetGroupList()); });
    set->EnsureMandatoryProperties();
    set->EnsureGroupBounds();
    if ((flags & TX_LOAD_SCENIC_RAY_DETECTION) != 0)
        RunStage("Domino set ray detection update failed for %s", path, [&] { TxUpdateScenicRayDetection(set); });
    RunStage("Domino set model repartitioning failed for %s", path,
             [&]
             {
                 set->SetCanRepartitionDominoModel(1);
                 set->RepartitionDominoModel();
             });
    set->BuildNonViewOnlyArray();
    set->BuildInvisibleArray();
    set->BuildNonAllowStackingArray();
    set->BuildSmartSnappableArray();
    set->SetAllowRecalculateCircuitPaths(1);
    set->SetAllowRecalculateLaserPath(1);
    set->RecalculateCircuitPaths();
    set->RecalculateLaserPaths();
    // The parrots' shared models load in the background; a level is ready once they are there.
    if ((flags & TX_LOAD_NO_PARROT_WAIT) == 0)
        TumbleMgr_WaitForAllPendingParrotModelLoads(set);
    set->FreeLoadDominoTable();
    set->UpdateDominoSetMaterial();
    if (level != nullptr)
        level->SetLevelLoadState(TX_LEVEL_LOADED);
    LogToConsoles(TX_MSG_INFO, "Successfully loaded domino set with %d dominoes.",
                  static_cast<int>(set->GetAllDominoCount()));
    return 0;
}
