// The level container's collections and counters: filing objects, the id counters and their
// ceilings, groups by id, the level's identity and mandatory properties, and its teardown.
#include <climits>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxMaterial.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"

// Files the level's objects, hands out ids, finds or makes groups by id and releases it all at
// teardown. AddWorldObject takes a reference of its own and puts the object in the domino list, in
// the list of its kind, or at the end of a chain linked through the objects' next pointers. Group,
// template and generic ids, and the group lists, come from the parent world when there is one, so
// nested sets share one numbering. Unload takes objects out of their lists before releasing them,
// because a release can call back into the level.
void CTxBasicDominoSet::AddWorldObject(CTxWorldObject* object, int)
{
    if (object == nullptr || object == this)
        return;
    // This reference belongs to the level; the caller keeps its own and may release it afterwards,
    // as CDominoSet::AddLight does.
    object->AddRef();
    if (object->GetWorld() != this)
        object->SetWorld(this);
    // What a run adds, RecallPreSimulationState takes away again.
    if (IsSimulationRunning())
        m_AddedDuringSim.Add(object);
    if (object->GetHint() == TX_HINT_DOMINO)
    {
        m_Dominoes.Add(object);
        return;
    }
    // A nonzero result means a list for the object's kind has taken it. Only objects no such list
    // wants go on to the chain below.
    if (FileByKind(object) != 0)
        return;
    // The object becomes the tail, and both the walk below and the one in Unload stop at a null
    // link. The object must not be in the chain already.
    object->SetNext(nullptr);
    if (m_pWorldObjects == nullptr)
    {
        m_pWorldObjects = object;
        return;
    }
    CTxWorldObject* last = m_pWorldObjects;
    while (last->GetNext() != nullptr)
        last = static_cast<CTxWorldObject*>(last->GetNext());
    last->SetNext(object);
}

// Returns the counter's present value and moves it on only when advance is nonzero. With the
// counter at 7, a call with 0 gives 7 and leaves it there; a call with 1 gives 7 and leaves 8.
std::int32_t CTxBasicDominoSet::TakeID(std::int32_t& counter, int advance)
{
    const std::int32_t id = counter;
    // A counter at the top of the range (an id of 2^31-1 read from a file) stays there.
    if (advance != 0 && counter < INT32_MAX)
        ++counter;
    return id;
}

namespace
{

// The next id to hand out after the given one: 41 gives 42, while 2^31-1 gives itself, since
// adding one would overflow a signed integer.
std::int32_t AfterID(std::int32_t id)
{
    return id < INT32_MAX ? id + 1 : INT32_MAX;
}

} // namespace

// Passes the request up until it reaches a set that has no world; only that set's counter moves.
std::int32_t CTxBasicDominoSet::GetNewGroupID(int advance)
{
    if (GetWorld() != nullptr)
        return GetWorld()->GetNewGroupID(advance);
    return TakeID(m_nGroupID, advance);
}

std::int32_t CTxBasicDominoSet::GetNewTemplateGroupID(int advance)
{
    if (GetWorld() != nullptr)
        return GetWorld()->GetNewTemplateGroupID(advance);
    return TakeID(m_nTemplateGroupID, advance);
}

std::int32_t CTxBasicDominoSet::GetNewGenericID(int advance)
{
    if (GetWorld() != nullptr)
        return GetWorld()->GetNewGenericID(advance);
    return TakeID(m_nGenericID, advance);
}

std::int32_t CTxBasicDominoSet::GetNewTemplateGenericID(int advance)
{
    if (GetWorld() != nullptr)
        return GetWorld()->GetNewTemplateGenericID(advance);
    return TakeID(m_nTemplateGenericID, advance);
}

// This counter and the two after it are not passed up to the parent world: each set numbers these
// by itself.
std::int32_t CTxBasicDominoSet::GetNewCordCtrlPointID(int advance)
{
    return TakeID(m_nCordCtrlPointID, advance);
}

std::int32_t CTxBasicDominoSet::GetNewFlyByID(int advance)
{
    return TakeID(m_nFlyByID, advance);
}

std::int32_t CTxBasicDominoSet::GetNewChaseID(int advance)
{
    return TakeID(m_nChaseID, advance);
}

// Makes id + 1 the next group id, here and in each parent. The value is assigned outright, so a
// smaller id also lowers the counter, whereas FindOrCreateGroup only raises it.
void CTxBasicDominoSet::SetNewGroupIDCeiling(std::int32_t id)
{
    if (GetWorld() != nullptr)
        GetWorld()->SetNewGroupIDCeiling(id);
    m_nGroupID = AfterID(id);
}

void CTxBasicDominoSet::SetNewTemplateGroupIDCeiling(std::int32_t id)
{
    if (GetWorld() != nullptr)
        GetWorld()->SetNewTemplateGroupIDCeiling(id);
    m_nTemplateGroupID = AfterID(id);
}

// Must choose the same set as GetGroup does; otherwise a group made through GetGroup would be
// absent from the list returned here. The list stays the property of the set that holds it.
T_ZELArray<CTxWorldObjectGroup*>* CTxBasicDominoSet::GetGroupList()
{
    return GetWorld() != nullptr ? GetWorld()->GetGroupList() : &m_Groups;
}

T_ZELArray<CTxWorldObjectGroup*>* CTxBasicDominoSet::GetTemplateGroupList()
{
    return GetWorld() != nullptr ? GetWorld()->GetTemplateGroupList() : &m_TemplateGroups;
}

namespace
{

// The group of the list with that id, or a new one appended (the counter moves past the id).
CTxWorldObjectGroup* FindOrCreateGroup(T_ZELArray<CTxWorldObjectGroup*>& groups, std::int32_t& counter, long id)
{
    for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
        if (groups[i]->GetID() == id)
            return groups[i];
    auto* group = new CTxWorldObjectGroup(id, nullptr);
    group->SetName("");
    const std::int32_t id32 = static_cast<std::int32_t>(id);
    // With the counter at 5, asking for group 9 moves it to 10, while asking for group 3 leaves it
    // at 5. Either way GetNewGroupID cannot hand out the id just taken.
    const std::int32_t next = id32 < INT32_MAX ? id32 + 1 : INT32_MAX;
    if (next > counter)
        counter = next;
    // The list keeps the group's first reference, which Unload releases; the pointer returned
    // carries none for the caller.
    groups.Add(group);
    return group;
}

} // namespace

// Asking for an unknown id creates the group, so this is no way to test whether one exists.
CTxWorldObjectGroup* CTxBasicDominoSet::GetGroup(long id)
{
    if (GetWorld() != nullptr)
        return GetWorld()->GetGroup(id);
    return FindOrCreateGroup(m_Groups, m_nGroupID, id);
}

CTxWorldObjectGroup* CTxBasicDominoSet::GetTemplateGroup(long id)
{
    if (GetWorld() != nullptr)
        return GetWorld()->GetTemplateGroup(id);
    return FindOrCreateGroup(m_TemplateGroups, m_nTemplateGroupID, id);
}

int CTxBasicDominoSet::IsTrainerSet() const
{
    return std::strcmp(GetName(), "Trainer Set") == 0 ? 1 : 0;
}

int CTxBasicDominoSet::IsDemoEndCutsceneSet() const
{
    return std::strcmp(GetName(), "Demo End Cutscene") == 0 ? 1 : 0;
}

// Sets only the properties that are absent, so values already present survive and repeated calls
// change nothing.
void CTxBasicDominoSet::EnsureMandatoryProperties()
{
    auto ensure = [this](const char* name, const CTxVariant& value)
    {
        if (GetProperty(name) == nullptr)
            SetProperty(name, value);
    };
    ensure("AutoCameraToppleSequence", CTxVariant(1L));
    ensure("DominoFallSpeedMultiplier", CTxVariant(1.0f));
    ensure("DominoFallCenterCheckpoint", CTxVariant(""));
    ensure("LinearChaseCamera", CTxVariant(0L));
    ensure("AutoCameraChaseFaceCenter", CTxVariant(1L));
}

// Gives back one reference for each non-null slot, so an object listed twice must have been added
// with two.
void CTxBasicDominoSet::UnloadArray(T_ZELArray<CTxWorldObject*>& objects)
{
    // Emptied first: an object's teardown may ask the level for its kind.
    T_ZELArray<CTxWorldObject*> taken;
    taken.Append(objects);
    objects.ClearAndFreeHeap();
    for (ZELDWORD i = 0; i < taken.GetSize(); ++i)
        if (taken[i] != nullptr)
            taken[i]->Release();
}

// The pointers are copied out before the map is cleared, as they are needed for the releases that
// UnloadArray then makes.
void CTxBasicDominoSet::UnloadMap(T_ZELMap<CZelString, CTxWorldObject*>& objects)
{
    T_ZELArray<CTxWorldObject*> taken;
    objects.FillArray(taken);
    objects.Clear();
    UnloadArray(taken);
}

// Takes out the first match and drops the level's reference. That may destroy the object, so a
// caller that still needs it must hold a reference. Returns 0 and releases nothing when the object
// is not listed.
int CTxBasicDominoSet::TakeOutOfDominoes(CTxWorldObject* object)
{
    for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
        if (m_Dominoes[i] == object)
        {
            m_Dominoes.RemoveAt(i);
            object->Release();
            return 1;
        }
    return 0;
}

void CTxBasicDominoSet::Unload()
{
    // Stays set through the whole teardown, so code called back by a release can tell that the
    // level is being unloaded.
    m_bUnloading = 1;
    ClearStatusLists();       // they hold plain pointers to the objects released below
    m_GameCmdPayload.Clear(); // it too
    ForgetRunState();
    ClearCircuitList();
    m_TerminalConnections.clear();
    ReleaseHumSources();
    SetPreviewThumbnail(nullptr);
    UnloadCordsAndTriggers();
    // Taken out first: a domino's teardown asks the level for its first domino.
    UnloadArray(m_Dominoes);
    UnloadGearSockets();
    CTxWorldObject* object = m_pWorldObjects;
    m_pWorldObjects = nullptr;
    while (object != nullptr)
    {
        // The link is read before Release, which may destroy the object, and then cut so that a
        // survivor does not point at a neighbour already gone.
        auto* next = static_cast<CTxWorldObject*>(object->GetNext());
        object->SetNext(nullptr);
        object->Release();
        object = next;
    }
    for (ZELDWORD i = 0; i < m_ToyBoxItems.GetSize(); ++i)
        m_ToyBoxItems[i]->Release();
    m_ToyBoxItems.ClearAndFreeHeap();
    UnloadItemsJointsAndEmitters();
    UnloadLasersAndUnitCube();
    DestroyDominoModel();
    // Each group leaves the list before its release, so the list never holds a released pointer
    // while a group is torn down.
    while (m_Groups.GetSize() != 0)
    {
        CTxWorldObjectGroup* group = m_Groups[0];
        m_Groups.RemoveAt(0);
        group->Release();
    }
    m_Groups.ClearAndFreeHeap();
    while (m_TemplateGroups.GetSize() != 0)
    {
        CTxWorldObjectGroup* group = m_TemplateGroups[0];
        m_TemplateGroups.RemoveAt(0);
        group->Release();
    }
    m_TemplateGroups.ClearAndFreeHeap();
    ClearAllContent();
    m_bUnloading = 0;
}
