// The registry's levels, active level, draw flags and linked files, the start of the core, and the
// exports that forward to the active level or to a given object.
//
// The registry is used by one thread at a time (the game's engine thread, or the editor's threads
// under its play lock). The level list alone is also changed by the background load's worker,
// which makes and lists a level while the caller may only poll, wait or cancel; it has a lock.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxCords.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxRecords.h"
#include "TxRegistry.h"
#include "TxStockAssets.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxgSilentPlay.h"

namespace
{

// Process-wide state sits in a few variables that the functions below share: the list of living
// levels, the active level, the draw flags and the counted file links. A level lists itself in its
// constructor and unlists itself in its destructor, so the list follows object lifetime without
// any call from the level's user. TumbleMgr_Init resets the other state, and TxRegistryShutdown
// destroys the levels before it drops the links their destructors still give back. The forwarding
// functions read the active level on each call and give a neutral or failure result, or do
// nothing, when there is none.
constexpr ZELDWORD kNoResult = 0xFFFFFFFFu;

std::mutex g_DominoSetsLock;
std::vector<CDominoSet*> g_DominoSets;     // no reference: a level leaves the list as it ends
CTxBasicDominoSet* g_pActiveSet = nullptr; // not owned
ZELDWORD g_DrawFlags = 0;
std::vector<CTxLinkedFile*> g_LinkedFiles; // newest first; a record's count is its links

// The path goes through the same constructor as the listed records, so both sides of the
// comparison have the same stored form. The comparison is exact, case included. When nothing
// matches, or the probe could not store a name, the result is null and index is left as the caller
// set it.
CTxLinkedFile* FindLinkedFile(const char* path, std::size_t* index)
{
    const CTxLinkedFile probe(path);
    const char* name = probe.GetFilename();
    if (name == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < g_LinkedFiles.size(); ++i)
    {
        const char* listed = g_LinkedFiles[i]->GetFilename();
        if (listed != nullptr && std::strcmp(listed, name) == 0)
        {
            if (index != nullptr)
                *index = i;
            return g_LinkedFiles[i];
        }
    }
    return nullptr;
}

} // namespace

void TxRegistryAddDominoSet(CDominoSet* set)
{
    std::lock_guard<std::mutex> hold(g_DominoSetsLock);
    g_DominoSets.push_back(set);
}

void TxRegistryRemoveDominoSet(CDominoSet* set)
{
    std::lock_guard<std::mutex> hold(g_DominoSetsLock);
    // Removes each entry equal to set; a level that is not listed leaves the list unchanged.
    g_DominoSets.erase(std::remove(g_DominoSets.begin(), g_DominoSets.end(), set), g_DominoSets.end());
}

ZELDWORD TxGetDominoSetCount()
{
    std::lock_guard<std::mutex> hold(g_DominoSetsLock);
    return static_cast<ZELDWORD>(g_DominoSets.size());
}

CTxBasicDominoSet* TxGetDominoSet(ZELDWORD index)
{
    std::lock_guard<std::mutex> hold(g_DominoSetsLock);
    // The bound is tested under the same lock as the read, because the list may have shrunk since
    // TxGetDominoSetCount answered. An index past the end gives null, so a walk by index has to
    // accept null.
    return index < g_DominoSets.size() ? g_DominoSets[index] : nullptr;
}

// May run again: the active level, linked files and draw flags start afresh, while the silent play
// screen is made only if TxGetSilentPlay has none. Levels already in the list stay there.
void TumbleMgr_Init()
{
    LogToConsoles(TX_MSG_NOTICE, "Initializing Tumble Manager");
    TxStockAssetsInit();
    g_pActiveSet = nullptr;
    TumbleMgr_SetEditorHandle(nullptr);
    for (CTxLinkedFile* file : g_LinkedFiles)
        file->Release();
    g_LinkedFiles.clear();
    g_DrawFlags = TX_DEFAULT_DRAW_FLAGS;
    // The editor's play screen: answers for "MainPlay" and "SilentPlay" while there is no game engine.
    if (TxGetSilentPlay() == nullptr)
        TxSetSilentPlayScreen((new CTxgSilentPlay())->AsModule());
}

void TxRegistryShutdown()
{
    // The worker may be making a level: it ends before the list is walked.
    TumbleMgr_CancelAsyncOp(0.0f);
    // The wait has no time limit. The loop below ends only when the list is empty, so nothing may
    // still be adding levels by then.
    TumbleMgr_WaitForAsyncOp(INFINITY);
    // Cleared before the levels go, so no destructor finds itself active and goes through
    // TumbleMgr_SetActiveDominoSet.
    g_pActiveSet = nullptr;
    // Each level leaves the list as it is destroyed; whoever still holds one gets it unloaded.
    for (;;)
    {
        CDominoSet* set = nullptr;
        {
            // The lock covers only the look at the list. It must be free again before the delete,
            // because the destructor takes the same non-recursive mutex in
            // TxRegistryRemoveDominoSet and would deadlock.
            std::lock_guard<std::mutex> hold(g_DominoSetsLock);
            if (g_DominoSets.empty())
                break;
            // Read but not erased: the destructor takes the entry out, which is what brings the
            // loop to its end.
            set = g_DominoSets.front();
        }
        delete set;
    }
    // Comes after the levels, whose destructors look up their own links in this list through
    // TumbleMgr_LinkedFileRelease.
    for (CTxLinkedFile* file : g_LinkedFiles)
        file->Release();
    g_LinkedFiles.clear();
    // Template sets hold materials and models: they go while the video engine is still there.
    TxRegistryReleaseTemplateSets();
    if (CTxgSilentPlay* silent = TxGetSilentPlay())
    {
        // Withdrawn before the release, so that FindGameModule cannot hand out a screen that is
        // already gone.
        TxSetSilentPlayScreen(nullptr);
        silent->AsModule()->Release();
    }
}

ZELDWORD TumbleMgr_SetDrawFlags(ZELDWORD flags)
{
    g_DrawFlags = flags;
    return 0;
}

ZELDWORD TumbleMgr_GetDrawFlags()
{
    return g_DrawFlags;
}

CZelGameModule* TumbleMgr_GetGameModule(const char* name)
{
    // The lookup returns void*, so this cast only restores the type and cannot adjust the pointer;
    // what FindGameModule returns must already point to a CZelGameModule.
    return static_cast<CZelGameModule*>(FindGameModule(name));
}

CTxBasicDominoSet* TumbleMgr_CreateDominoSet()
{
    // The constructor puts the level in the registry's list, so adding it here would list it
    // twice. The new level does not become the active one.
    auto* set = new CDominoSet();
    set->SetEditorModule(GetCoreEditorHandle());
    return set;
}

void TumbleMgr_DestroyObject(CTxObject* object)
{
    if (object == nullptr)
        return;
    // The active level is converted to its CTxObject base so that both sides compare as the same
    // type. The level stops being active even if other references keep it alive after the release
    // below.
    if (object == static_cast<CTxObject*>(static_cast<CTxWorldObject*>(g_pActiveSet)))
        TumbleMgr_SetActiveDominoSet(nullptr);
    // Done while the caller's reference still keeps the object alive; after the release the
    // pointer may be dangling.
    TxRegistryForgetTemplateSet(object);
    object->Release();
}

CTxBasicDominoSet* TumbleMgr_GetActiveDominoSet()
{
    return g_pActiveSet;
}

void TumbleMgr_SetActiveDominoSet(CTxBasicDominoSet* set)
{
    g_pActiveSet = set;
    // Acts on whatever g_pActiveSet now holds, so it must follow the assignment: the newly active
    // level is invalidated, not the previous one. With null it does nothing.
    TumbleMgr_InvalidateActiveEnvironment();
}

CTxParrot* TumbleMgr_AddParrot(const char* name, const float* matrix)
{
    // A dynamic_cast of null gives null, so the one test below covers both no active level and an
    // active level that is not a CDominoSet. The other functions here that need a CDominoSet rely
    // on the same rule.
    auto* level = dynamic_cast<CDominoSet*>(g_pActiveSet);
    return level != nullptr ? level->AddParrot(name, matrix) : nullptr;
}

void TumbleMgr_LinkedFileAddRef(const char* path)
{
    if (path == nullptr)
        return;
    if (CTxLinkedFile* listed = FindLinkedFile(path, nullptr))
    {
        listed->AddRef();
        return;
    }
    auto* file = new CTxLinkedFile(path);
    if (file->GetFilename() == nullptr)
    {
        // No installation folder: the name cannot be stored, so it could never be found again.
        file->Release();
        return;
    }
    // The new record's initial reference stands for this first link, so no AddRef is needed here.
    g_LinkedFiles.insert(g_LinkedFiles.begin(), file);
}

void TumbleMgr_LinkedFileRelease(const char* path)
{
    if (path == nullptr)
        return;
    std::size_t index = 0;
    CTxLinkedFile* listed = FindLinkedFile(path, &index);
    if (listed == nullptr)
        return;
    // The entry is erased before the last reference goes, so the list never holds a destroyed
    // record. With two links to a path, the first call sees a count of 2 and only lowers it to 1;
    // the second sees 1, erases the entry and releases the record.
    if (listed->GetRefCount() <= 1)
        g_LinkedFiles.erase(g_LinkedFiles.begin() + static_cast<std::ptrdiff_t>(index));
    listed->Release();
}

int TumbleMgr_LinkedFileGetRefCount(const char* path)
{
    if (path == nullptr)
        return 0;
    const CTxLinkedFile* listed = FindLinkedFile(path, nullptr);
    return listed != nullptr ? static_cast<int>(listed->GetRefCount()) : 0;
}

// ---- Forwarding to the active level ----

void TumbleMgr_Render()
{
    if (g_pActiveSet != nullptr)
        g_pActiveSet->Render();
}

void TumbleMgr_RenderSelections(int flag)
{
    // The selectable kinds of the editor.
    constexpr ZELDWORD kSelectableKinds = 0x7F92FAF;
    // The draw flags narrow the selectable kinds: a kind is passed on only if its bit is set in
    // both masks.
    if (g_pActiveSet != nullptr)
        g_pActiveSet->DrawObjectSelections(flag, static_cast<int>(TumbleMgr_GetDrawFlags() & kSelectableKinds));
}

ZELDWORD TumbleMgr_UnselectAll()
{
    if (g_pActiveSet == nullptr)
        return kNoResult;
    g_pActiveSet->UnselectAll();
    return 0;
}

CTxWorldObject* TumbleMgr_GetFirstSelectedWorldObject(CTxWorldObjectIterator* iterator)
{
    if (g_pActiveSet == nullptr || iterator == nullptr)
        return nullptr;
    // Must equal kSelectableKinds in TumbleMgr_RenderSelections, which is local to that function.
    // The draw flags are not applied here, so the walk can ask for kinds that are not being drawn.
    return g_pActiveSet->GetFirstSelectedObject(*iterator, 0x7F92FAF);
}

CTxWorldObject* TumbleMgr_GetNextSelectedWorldObject(CTxWorldObjectIterator* iterator)
{
    if (g_pActiveSet == nullptr || iterator == nullptr)
        return nullptr;
    // The iterator must have been started by TumbleMgr_GetFirstSelectedWorldObject on the same
    // level. Changing the active level in mid-walk would hand it to another one.
    return g_pActiveSet->GetNextSelectedObject(*iterator);
}

int TumbleMgr_GetProperty(const char* name, _TXVARIANT* out, const _TXVARIANT* defaultValue)
{
    if (out == nullptr)
        return -1;
    // May end up pointing at fallback, which is therefore declared outside the branch that fills
    // it and lives until the record is copied out.
    const CTxVariant* value = nullptr;
    // The default is attached, not copied (nor freed): an answered default keeps the caller's data.
    CTxVariant fallback;
    if (g_pActiveSet != nullptr)
    {
        if (defaultValue != nullptr)
        {
            fallback.Attach(*defaultValue);
            value = g_pActiveSet->GetProperty(name, &fallback);
        }
        else
        {
            value = g_pActiveSet->GetProperty(name);
        }
    }
    if (value == nullptr)
    {
        // Reached with no active level as well, and then defaultValue is not used: the caller gets
        // a zeroed record and -1 even though a default was given.
        std::memset(out, 0, sizeof(*out));
        return -1;
    }
    *out = value->GetRecord();
    return 0;
}

void TumbleMgr_SetProperty(const char* name, const _TXVARIANT* value)
{
    // A null value changes nothing; removing a property takes TumbleMgr_DeleteProperty.
    if (g_pActiveSet != nullptr && value != nullptr)
        g_pActiveSet->SetProperty(name, CTxVariant(*value));
}

void TumbleMgr_DeleteProperty(const char* name)
{
    if (g_pActiveSet != nullptr)
        g_pActiveSet->DeleteProperty(name);
}

ZELDWORD TumbleMgr_GetAllDominoCount()
{
    return g_pActiveSet != nullptr ? g_pActiveSet->GetDominoCount() : 0;
}

float TumbleMgr_GetElapsedTime()
{
    return g_pActiveSet != nullptr ? g_pActiveSet->GetElapsedTime() : 0.0f;
}

float TumbleMgr_RollbackTo(float time)
{
    // Without a level the answer is -1, since 0 would read as a rollback to the start of the run.
    return g_pActiveSet != nullptr ? g_pActiveSet->RollbackTo(time) : -1.0f;
}

CZelVModel* TumbleMgr_GetWorldModel()
{
    return g_pActiveSet != nullptr ? g_pActiveSet->GetModel() : nullptr;
}

CZelVModel* TumbleMgr_GetWorldDominoModel()
{
    return g_pActiveSet != nullptr ? g_pActiveSet->GetDominoModel() : nullptr;
}

void TumbleMgr_AddDominoes(ZELDWORD count, const float* matrices, T_ZELArray<CTxDomino*>* out, int flag)
{
    // Without an active level out is left untouched, so anything already in the array stays there.
    if (g_pActiveSet != nullptr)
        g_pActiveSet->AddDominoes(count, matrices, out, flag);
}

CTxWorldObjectGroup* TumbleMgr_ImportMesh(CZelVModel* model, int bodyType, const float* matrix)
{
    auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet);
    return set != nullptr && model != nullptr ? set->ImportMesh(model, bodyType, matrix) : nullptr;
}

int TumbleMgr_ExportMeshToMemory(int kind, void* buffer, std::uint32_t* size, unsigned char flags, std::uint32_t parts,
                                 float matrix[16])
{
    if (auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet))
        return set->ExportMeshToMemory(kind, buffer, size, flags, parts, matrix);
    // The size is zeroed along with the -1 result, so a caller that reads only the size does not
    // use a stale one.
    if (size != nullptr)
        *size = 0;
    return -1;
}

CTxObjective* TumbleMgr_AddObjective(const char* description, const float* matrix)
{
    auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet);
    return set != nullptr ? set->AddObjective(description, matrix) : nullptr;
}

CTxCheckpoint* TumbleMgr_AddCheckpoint(const float* matrix)
{
    auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet);
    return set != nullptr ? set->AddCheckpoint(0, matrix) : nullptr;
}

CTxHint* TumbleMgr_AddHint(const char* text, const float* matrix)
{
    auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet);
    return set != nullptr ? set->AddHint(text, matrix) : nullptr;
}

CTxFlyByPoint* TumbleMgr_AddFlyByPoint(const float* matrix)
{
    auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet);
    return set != nullptr ? set->AddFlyByPoint(matrix) : nullptr;
}

CTxFlyByPoint* TumbleMgr_AddChasePoint(const float* matrix)
{
    auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet);
    return set != nullptr ? set->AddChasePoint(matrix) : nullptr;
}

void TumbleMgr_SetOverheadCameraMatrix(const float* matrix)
{
    if (auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet))
        set->SetOverheadCameraMatrix(matrix);
}

CTxCordCtrlPoint* TumbleMgr_AddPulleyCtrlPoint()
{
    return g_pActiveSet != nullptr ? g_pActiveSet->AddPulleyCtrlPoint() : nullptr;
}

CTxCordSegment* TumbleMgr_AddPulleyRopeSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b)
{
    return g_pActiveSet != nullptr ? g_pActiveSet->AddPulleyRopeSegment(a, b) : nullptr;
}

void TumbleMgr_InvalidateActiveEnvironment()
{
    // TumbleMgr_SetActiveDominoSet calls this after clearing the active level too, so a null
    // g_pActiveSet has to pass quietly.
    if (auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet))
        set->InvalidateEnvironment();
}

void TumbleMgr_RefreshActiveEnvironment(int force)
{
    if (auto* set = dynamic_cast<CDominoSet*>(g_pActiveSet))
        set->RefreshEnvironment(force);
}

// ---- On a given object ----

ZELDWORD TumbleMgr_Select(CTxWorldObject* object, int selected)
{
    if (object == nullptr)
        return kNoResult;
    object->Select(selected);
    return 0;
}

ZELDWORD TumbleMgr_GetObjectType(CTxObject* object)
{
    // A null object gives 0 here, not kNoResult as in TumbleMgr_Select.
    return object != nullptr ? object->GetHint() : 0;
}

ZELDWORD TumbleMgr_GetNewGroupID(CTxBasicDominoSet* set)
{
    return set != nullptr ? static_cast<ZELDWORD>(set->GetNewGroupID(1)) : kNoResult;
}

ZELDWORD TumbleMgr_GetNewTemplateGroupID(CTxBasicDominoSet* set)
{
    return set != nullptr ? static_cast<ZELDWORD>(set->GetNewTemplateGroupID(1)) : kNoResult;
}

CTxWorldObjectGroup* TumbleMgr_GetGroup(CTxBasicDominoSet* set, long id)
{
    return set != nullptr ? set->GetGroup(id) : nullptr;
}

CTxWorldObjectGroup* TumbleMgr_GetTemplateGroup(CTxBasicDominoSet* set, long id)
{
    return set != nullptr ? set->GetTemplateGroup(id) : nullptr;
}

void TumbleMgr_SetNewGroupIDCeiling(CTxBasicDominoSet* set, long id)
{
    // On 64-bit Linux long is wider than the 32-bit ceiling the level takes, so id must fit in 32
    // bits.
    if (set != nullptr)
        set->SetNewGroupIDCeiling(static_cast<std::int32_t>(id));
}

void TumbleMgr_SetNewTemplateGroupIDCeiling(CTxBasicDominoSet* set, long id)
{
    if (set != nullptr)
        set->SetNewTemplateGroupIDCeiling(static_cast<std::int32_t>(id));
}

CTxProperty* TumbleMgr_GetFirstProperty(CTxObjectPropIterator& iterator)
{
    return iterator.GetFirstProperty();
}

CTxProperty* TumbleMgr_GetNextProperty(CTxObjectPropIterator& iterator)
{
    return iterator.GetNextProperty();
}

void TumbleMgr_AddDominoesToAOTemplate(CTxMachineTemplate* machineTemplate, ZELDWORD count, const float* matrices,
                                       T_ZELArray<CTxDomino*>* out, int flag)
{
    if (machineTemplate != nullptr)
        machineTemplate->AddDominoes(count, matrices, out, flag);
}

ZELDWORD TumbleMgr_GetTemplateAllDominoCount(CTxMachineTemplate* machineTemplate)
{
    return machineTemplate != nullptr ? machineTemplate->GetAllDominoCount() : 0;
}

void* TumbleMgr_EnsureAOTemplateScript(CTxMachineTemplate* machineTemplate)
{
    return machineTemplate != nullptr ? machineTemplate->EnsureScript() : nullptr;
}

// ---- The level the registry makes ----

CDominoSet::CDominoSet()
{
    m_pDominoWorld = CreateSimulatorBody(this);
    SetDefaultProperties();
    // Listed last, because from here other threads can reach the level through TxGetDominoSet; its
    // simulator body and default properties are set by then.
    TxRegistryAddDominoSet(this);
}

CDominoSet::~CDominoSet()
{
    // Unlisted first, so that TxGetDominoSet no longer hands out a level that is being taken
    // apart.
    TxRegistryRemoveDominoSet(this);
    if (TumbleMgr_GetActiveDominoSet() == this)
        TumbleMgr_SetActiveDominoSet(nullptr);
    // Runs while the simulator body still exists; the body is destroyed only once the level's
    // contents are unloaded.
    Unload();
    if (m_pDominoWorld != nullptr)
        DestroySimulatorBody(m_pDominoWorld);
    // Gives back one link for each stored path, so a path stored twice is released twice. A path
    // no longer in the registry's list is skipped by the release itself.
    for (const CZelString& path : m_LinkedReferences)
        TumbleMgr_LinkedFileRelease(path.GetString());
}
