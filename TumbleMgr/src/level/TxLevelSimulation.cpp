// The level's time axis: how a run begins, what one frame does, how the run ends and how the world
// is put back, rollback inside a run, the level script's events and timers, and the win and lose
// rules that follow the dominoes' topple states.
//
// Every order that reaches physics or scripts here is the level's own (list order, the kinds'
// walk order, registration order): none comes from object addresses, so the same level with the
// same pushes at the same frame times runs the same way every time.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxLevelEvents.h"
#include "TxPhysicsModule.h"
#include "TxScriptBridge.h"
#include "TxSoundClipMgr.h"
#include "TxUnlockItem.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxgMainPlay.h"
#include "zelGameModule.h"
#include "zelLua.h"

namespace
{

// Kinds that take part in a run (begin, end, remember, recall), kinds stepped with the scaled
// frame time, and parrots, stepped with the real one.
constexpr std::uint32_t kRunKinds = 0x251238Fu;
// These bits and kParrotKind are all part of kRunKinds but share none with each other, so a kind
// is not stepped with both times in one frame. The remaining run kinds begin and end with the run
// without an Action call from the level.
constexpr std::uint32_t kScaledKinds = 0x200038Fu;
constexpr std::uint32_t kParrotKind = 0x400000u;
constexpr std::uint32_t kAllKinds = 0xFFFFFFFFu;
constexpr std::uint32_t kFireworkKinds = 0x7BA22AEu;
constexpr float kDominoFollowTime = 0.4f;
constexpr float kDefaultLoseGameTimer = 5.0f;

// The position in this table is the event number, so the order must follow the LEVEL_EVENT
// constants. The assertion in BindLevelEvents checks the count alone; two swapped names would
// compile and send events to the wrong functions.
const char* const kLevelEventNames[] = {
    "OnSimulationBegin",      "OnTimer",
    "OnToppleStateChanged",   "OnDominoesAtRest",
    "OnWorldObjectAdded",     "OnAction",
    "OnParrotFlightComplete", "OnBeginMusic",
    "OnPreChaseTest",         "OnCanUserMoveWorldObjectGroup",
};

// Lists a walk has finished with, kept with their room for the next walk: a step walks every
// object and group of the level at least once, and a 4,096-domino level would otherwise grow a
// new list from nothing each time. One set per thread and kind; a walk inside a walk takes a list
// of its own.
template <typename T> std::vector<std::vector<T*>>& SpareLists()
{
    thread_local std::vector<std::vector<T*>> spare;
    return spare;
}

template <typename T> std::vector<T*> TakeSpareList()
{
    std::vector<std::vector<T*>>& spare = SpareLists<T>();
    std::vector<T*> list;
    if (!spare.empty())
    {
        // The swap takes over the spare list's reserved room, and removing it from the pool keeps
        // a nested walk from getting the same list.
        list.swap(spare.back());
        spare.pop_back();
    }
    return list;
}

// Releases the list's entries and keeps the emptied list for the next walk.
template <typename T> void GiveBackList(std::vector<T*>& list)
{
    // A release may destroy its object and start another walk. That walk cannot receive this list,
    // which returns to the pool only after it has been emptied.
    for (T* entry : list)
        entry->Release();
    // Clearing a vector keeps its capacity, which is the room the next walk reuses.
    list.clear();
    SpareLists<T>().push_back(std::move(list));
}

// The objects of the mask in the level's walk order, each held for the walk: a step may add or
// remove objects without disturbing it.
class HeldObjects
{
public:
    // The walk is a snapshot: an object added meanwhile waits for the next walk, and one removed
    // meanwhile is still visited and stays alive until the destructor releases it.
    HeldObjects(CTxBasicDominoSet* level, std::uint32_t mask) : m_Objects(TakeSpareList<CTxWorldObject>())
    {
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = level->GetFirstObject(mask, iterator); object != nullptr;
             object = level->GetNextObject(iterator))
        {
            object->AddRef();
            m_Objects.push_back(object);
        }
    }
    ~HeldObjects() { GiveBackList(m_Objects); }
    // A copy would release the same references a second time.
    HeldObjects(const HeldObjects&) = delete;
    HeldObjects& operator=(const HeldObjects&) = delete;
    ZELDWORD GetSize() const { return static_cast<ZELDWORD>(m_Objects.size()); }
    CTxWorldObject* operator[](ZELDWORD i) const { return m_Objects[i]; }

private:
    std::vector<CTxWorldObject*> m_Objects;
};

// The groups of the list, held for the walk like the objects.
class HeldGroups
{
public:
    explicit HeldGroups(T_ZELArray<CTxWorldObjectGroup*>* groups) : m_Groups(TakeSpareList<CTxWorldObjectGroup>())
    {
        if (groups == nullptr)
            return;
        // Null entries are left out, so an index here need not match the index in the level's
        // list.
        for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
            if (CTxWorldObjectGroup* group = (*groups)[i])
            {
                group->AddRef();
                m_Groups.push_back(group);
            }
    }
    ~HeldGroups() { GiveBackList(m_Groups); }
    HeldGroups(const HeldGroups&) = delete;
    HeldGroups& operator=(const HeldGroups&) = delete;
    ZELDWORD GetSize() const { return static_cast<ZELDWORD>(m_Groups.size()); }
    CTxWorldObjectGroup* operator[](ZELDWORD i) const { return m_Groups[i]; }

private:
    std::vector<CTxWorldObjectGroup*> m_Groups;
};

} // namespace

// --- the level's script events ---

void CTxBasicDominoSet::BindLevelEvents()
{
    static_assert(sizeof(kLevelEventNames) / sizeof(kLevelEventNames[0]) == LEVEL_EVENT_COUNT);
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    const CZelString prefix = TxGetScriptProcPrefix(this);
    // Names and flags are settled at the start of a run. A handler the script defines afterwards
    // is not noted until the next binding, and without a Lua state all events count as unbound.
    for (int event = 0; event < LEVEL_EVENT_COUNT; ++event)
    {
        m_LevelEventNames[event] = prefix + kLevelEventNames[event];
        m_LevelEventBound[event] = L != nullptr && ZelLuaIsFunc(L, m_LevelEventNames[event].GetString()) ? 1 : 0;
    }
}

// The result is 0 when nothing objects, otherwise 1 or -1. OnToppleStateChanged treats both as a
// veto.
long CTxBasicDominoSet::RaiseDominoesAtRest()
{
    long veto = 0;
    CallLevelEvent(
        LEVEL_EVENT_DOMINOES_AT_REST, [](lua_State*) { return 0; }, 1,
        [&veto](lua_State* L, int index)
        {
            // Only a number vetoes, truncated toward zero; a text, even one that reads as a
            // number, is ignored.
            if (lua_type(L, index) != LUA_TNUMBER)
                return;
            // Fractions below one do not veto: 0.9 becomes 0, while -1.5 becomes -1 and 7 becomes
            // 1. Either infinity counts as 1, and NaN leaves the veto at 0.
            const double value = std::trunc(lua_tonumber(L, index));
            if (std::isfinite(value))
                veto = value >= 1.0 ? 1 : (value <= -1.0 ? -1 : 0);
            else if (!std::isnan(value))
                veto = 1;
        });
    return veto;
}

const char CTxBasicDominoSet::luaclassName[] = "CTxBasicDominoSet";

// A level made by a script is an empty container Lua holds one reference to.
CTxBasicDominoSet::CTxBasicDominoSet(lua_State*) : CTxBasicDominoSet() {}

void CTxBasicDominoSet::EnsureLuaClass(lua_State* L)
{
    if (L == nullptr)
        return;
    // A global of this name is taken as proof that the class is registered, so registration is
    // skipped on later calls. The pop leaves the stack as it was found.
    lua_getglobal(L, luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxBasicDominoSet>::Register(L);
}

void CTxBasicDominoSet::PushLua(lua_State* L, CTxBasicDominoSet* level)
{
    EnsureLuaClass(L);
    CZelLuaBinder<CTxBasicDominoSet>::push(L, level, false);
}

// --- begin, step, end, remember and recall ---

void CTxBasicDominoSet::RememberPreSimulationState()
{
    // Groups come before objects here, and begin, step, end, recall and both rollback walks keep
    // the same order. Changing it in one place would break the symmetry between remembering and
    // recalling.
    HeldGroups groups(GetGroupList());
    for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
    {
        groups[i]->SetWorld(this);
        groups[i]->RememberPreSimulationState();
    }
    HeldObjects objects(this, kRunKinds);
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
        objects[i]->RememberPreSimulationState();
}

void CTxBasicDominoSet::OnSimulationBegin()
{
    // Binding comes first because the begin event is raised further down in this method.
    BindLevelEvents();
    m_DominoesInMotion.Clear();
    m_ObjectsInMotion.Clear();
    m_ObjectTimesInMotion.Clear();
    // Zero at rest together with an empty motion list is how OnToppleStateChanged recognizes the
    // first fall of a run. Level timers are not cleared here but in OnSimulationEnd, so timers
    // added before this point survive.
    m_nDominoesAtRest = 0;
    m_fFirstFallTime = 0.0f;
    m_fRecentFallTime = 0.0f;
    m_fLoseTime = 0.0f;
    m_pPushedDomino = nullptr;
    m_ActiveWindObjects.Clear();
    // Lowering this flag allows the tools to be told of one end per run.
    m_bEndToldToTools = 0;
    CalculateBounds();
    for (ZELDWORD i = 0; i < GetToyBoxItemCount(); ++i)
        if (CTxToyBoxItem* item = GetToyBoxItem(i))
            item->OnSimulationBegin();
    for (ZELDWORD i = 0; i < GetUnlockItemCount(); ++i)
        if (CTxUnlockItem* item = GetUnlockItem(i))
            item->OnSimulationBegin();
    // The script hears of the beginning before the groups and objects do, so what it changes in
    // them is in place when they start.
    CallLevelEvent(
        LEVEL_EVENT_SIMULATION_BEGIN, [](lua_State*) { return 0; }, 0, [](lua_State*, int) {});
    {
        HeldGroups groups(GetGroupList());
        for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
        {
            groups[i]->SetWorld(this);
            groups[i]->OnSimulationBegin();
        }
    }
    // The list is emptied between the two walks, so entries made while the objects begin are kept.
    m_MotionSoundObjects.Clear();
    {
        HeldObjects objects(this, kRunKinds);
        for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
        {
            objects[i]->SetIsLaserEndContact(0);
            objects[i]->OnSimulationBegin();
        }
    }
    // The paths are worked out last, when all objects have begun and their laser contact flags are
    // down.
    RecalculateLaserPaths();
    RecalculateCircuitPaths();
}

// One frame runs in a fixed order: physics, script, groups, objects, parrots, paths, sounds,
// timers, and the lose check. With a speed multiplier of 2 and a dt of 0.016, all but the parrots
// are stepped by 0.032.
int CTxBasicDominoSet::Action(float dt)
{
    const float scaled = dt * m_fSpeedMultiplier;
    // The world must be back in the present before physics advances, or the step would continue
    // from the rolled-back poses.
    if (m_bRollbackActive)
        UndoRollback();
    if (m_pSimulator != nullptr)
        m_pSimulator->Advance(scaled);
    if (GetExecuteActionLoopFlag())
        CallLevelEvent(
            LEVEL_EVENT_ACTION,
            [scaled](lua_State* L)
            {
                lua_pushnumber(L, scaled);
                return 1;
            },
            0, [](lua_State*, int) {});
    {
        HeldGroups groups(GetGroupList());
        for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
            groups[i]->Action(scaled);
    }
    {
        HeldObjects objects(this, kScaledKinds);
        for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
            objects[i]->Action(scaled);
    }
    {
        HeldObjects parrots(this, kParrotKind);
        for (ZELDWORD i = 0; i < parrots.GetSize(); ++i)
            parrots[i]->Action(dt);
    }
    // Requests made during the frame are gathered in the flag and answered by one recalculation
    // after everything has moved.
    if (m_bLaserPathsPending)
    {
        RecalculateLaserPaths();
        m_bLaserPathsPending = 0;
    }
    if (m_bCircuitPathsPending)
    {
        RecalculateCircuitPaths();
        m_bCircuitPathsPending = 0;
    }
    UpdateMotionSounds();
    UpdatePulleySounds();

    const float now = GetElapsedTime();
    // The index does not advance after a removal, since the next timer has moved into the same
    // place. The size is read anew each time round, so a handler that empties the lists ends the
    // walk.
    for (ZELDWORD i = 0; i < m_LevelTimerIds.GetSize();)
    {
        // A timer due exactly now waits for the next frame. One due at 2.0 and seen at 2.016 fires
        // with a lateness of 0.016.
        if (!(m_LevelTimerTimes[i] < now))
        {
            ++i;
            continue;
        }
        const std::int32_t id = m_LevelTimerIds[i];
        const float late = now - m_LevelTimerTimes[i];
        // The entry leaves both lists before the script is called, so it cannot fire twice and the
        // handler may add timers freely.
        m_LevelTimerIds.RemoveAt(i);
        m_LevelTimerTimes.RemoveAt(i);
        // Timers the handler sets fire at now or later: this walk passes them by.
        CallLevelEvent(
            LEVEL_EVENT_TIMER,
            [id, late](lua_State* L)
            {
                lua_pushnumber(L, id);
                lua_pushnumber(L, late);
                return 2;
            },
            0, [](lua_State*, int) {});
    }
    // Zero means that no loss is pending. The time is reset before EndGame, so one armed countdown
    // ends the game once.
    if (m_fLoseTime > 0.0f && m_fLoseTime < now)
    {
        m_fLoseTime = 0.0f;
        EndGame(0);
    }
    return 0;
}

void CTxBasicDominoSet::OnSimulationEnd()
{
    {
        HeldGroups groups(GetGroupList());
        for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
            groups[i]->OnSimulationEnd();
    }
    {
        HeldObjects objects(this, kRunKinds);
        for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
            objects[i]->OnSimulationEnd();
    }
    // Dropping the timers keeps one run's events out of the next. The count at rest and the fall
    // times are left standing until the next run begins, and the added objects are kept for
    // RecallPreSimulationState.
    m_LevelTimerIds.Clear();
    m_LevelTimerTimes.Clear();
    m_DominoesInMotion.Clear();
    m_ObjectsInMotion.Clear();
    m_ObjectTimesInMotion.Clear();
    m_MotionSoundObjects.Clear();
    m_fLoseTime = 0.0f;
    m_pPushedDomino = nullptr;
    m_bRollbackActive = 0;
}

void CTxBasicDominoSet::RecallPreSimulationState()
{
    // Each restored object could otherwise trigger a recalculation over a half-restored level.
    // Both kinds of path are worked out once at the end.
    SetAllowRecalculateLaserPath(0);
    SetAllowRecalculateCircuitPaths(0);
    {
        HeldGroups groups(GetGroupList());
        for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
            groups[i]->RecallPreSimulationState();
    }
    {
        HeldObjects objects(this, kRunKinds);
        for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
            objects[i]->RecallPreSimulationState();
    }
    // Repartitioning is held back during the removals for the same reason and done once
    // afterwards.
    SetCanRepartitionDominoModel(0);
    // The groups of added objects go once each, after their objects.
    T_ZELArray<CTxWorldObjectGroup*> addedGroups;
    while (m_AddedDuringSim.GetSize() != 0)
    {
        CTxWorldObject* object = m_AddedDuringSim[0];
        // The group is read before the removal, which may separate the object from it.
        // EnsureExists keeps a group shared by several added objects from being handled more than
        // once.
        if (CTxWorldObjectGroup* group = object->GetGroup())
            addedGroups.EnsureExists(group);
        // Removing drops the object from the added list (TxLevelObjects.cpp); the entry goes
        // here too in case the removal refused it.
        m_AddedDuringSim.RemoveAt(0);
        // The extra reference keeps the object alive until RemoveWorldObject has returned, even if
        // the level held the last other one.
        object->AddRef();
        RemoveWorldObject(object, 1, 0);
        object->Release();
    }
    T_ZELArray<CTxWorldObjectGroup*>* list = GetGroupList();
    for (ZELDWORD g = 0; g < addedGroups.GetSize(); ++g)
    {
        CTxWorldObjectGroup* group = addedGroups[g];
        int listed = 0;
        if (list != nullptr)
            for (ZELDWORD i = list->GetSize(); i-- > 0;)
                if ((*list)[i] == group)
                {
                    list->RemoveAt(i);
                    listed = 1;
                }
        // The level's one reference to the group; a group it never listed is not its to release.
        if (listed)
            group->Release();
    }
    for (ZELDWORD i = 0; i < GetToyBoxItemCount(); ++i)
        if (CTxToyBoxItem* item = GetToyBoxItem(i))
            item->RecallPreSimulationState();
    for (ZELDWORD i = 0; i < GetUnlockItemCount(); ++i)
        if (CTxUnlockItem* item = GetUnlockItem(i))
            item->RecallPreSimulationState();
    m_RemovedDuringSim.Clear();
    // The switches go back on before the calls, which would otherwise be suppressed.
    SetCanRepartitionDominoModel(1);
    RepartitionDominoModel();
    SetAllowRecalculateLaserPath(1);
    SetAllowRecalculateCircuitPaths(1);
    RecalculateLaserPaths();
    RecalculateCircuitPaths();
}

// --- rollback and time ---

float CTxBasicDominoSet::RollbackTo(float time)
{
    // NaN fails both comparisons below: refuse it explicitly.
    if (std::isnan(time) || time < 0.0f || time > GetElapsedTime())
        return -1.0f;
    {
        HeldGroups groups(GetGroupList());
        for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
            groups[i]->RollbackTo(time);
    }
    // The value -1 stands for no answer yet. For a time of 3.0 and answers of 2.9, -1 and 2.95 the
    // result is 2.9; if no object gives a time, the requested one is returned.
    float smallest = -1.0f;
    {
        HeldObjects objects(this, kAllKinds);
        for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
        {
            const float shown = objects[i]->RollbackTo(time);
            if (shown > -1.0f && (smallest <= -1.0f || shown < smallest))
                smallest = shown;
        }
    }
    // From here GetTickCount reports the rolled-back time, until UndoRollback is called directly
    // or by the next Action.
    m_bRollbackActive = 1;
    m_fRollbackTime = time;
    return smallest > -1.0f ? smallest : time;
}

void CTxBasicDominoSet::UndoRollback()
{
    {
        HeldGroups groups(GetGroupList());
        for (ZELDWORD i = 0; i < groups.GetSize(); ++i)
            groups[i]->UndoRollback();
    }
    {
        // The mask must match the one in RollbackTo, or some objects would remain in the past.
        HeldObjects objects(this, kAllKinds);
        for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
            objects[i]->UndoRollback();
    }
    m_bRollbackActive = 0;
}

float CTxBasicDominoSet::GetTickCount() const
{
    return m_bRollbackActive ? m_fRollbackTime : GetElapsedTime();
}

void CTxBasicDominoSet::SetElapsedTime(float seconds)
{
    if (m_pSimulator != nullptr)
        m_pSimulator->SetElapsedTime(seconds);
}

// The two lists are parallel: id and time share an index and have to be added and removed
// together. An id already waiting is not replaced, so it fires once for each time it was added.
void CTxBasicDominoSet::AddTimer(std::int32_t id, float fireTime)
{
    m_LevelTimerIds.Add(id);
    m_LevelTimerTimes.Add(fireTime);
}

// --- the end of the game ---

int CTxBasicDominoSet::IsOnPlayScreen() const
{
    void* play = FindGameModule("MainPlay");
    if (play == nullptr)
        return 0;
    CZelGameModule* active = GetActiveGameModule();
    if (active == nullptr)
        return 0;
    // The active module is known to be non-null here, so a missing "ToppleView" compares unequal.
    // Without "MainPlay" the answer is 0 even while another screen is active.
    return active == static_cast<CZelGameModule*>(play) ||
                   active == static_cast<CZelGameModule*>(FindGameModule("ToppleView"))
               ? 1
               : 0;
}

void CTxBasicDominoSet::TellToolsOfEnd(long result)
{
    if (m_bEndToldToTools != 0)
        return;
    // The flag is raised before the call, so an observer that ends the game again in response
    // causes no second message. The first result of a run is the one the tools see.
    m_bEndToldToTools = 1;
    TxTellToolsObserver(TxToolsEvent{TX_TOOLS_GAME_ENDED, this, result, nullptr});
}

void CTxBasicDominoSet::EndGame(long result)
{
    // The tools are told wherever the level runs, while the rest applies to the play screen. Their
    // message alone is limited to once per run; the fireworks and OnGameEnded follow on each call
    // that gets that far.
    TellToolsOfEnd(result);
    if (!IsOnPlayScreen())
        return;
    // A void pointer cannot be given to dynamic_cast, so it first becomes the module base class
    // and is then checked for the real type.
    auto* play = dynamic_cast<CTxgMainPlay*>(static_cast<CZelGameModule*>(FindGameModule("MainPlay")));
    if (result == 1)
    {
        // Result 1 is the win; the lose timer passes 0. The count lets the sound play once however
        // many of the two fireworks the level has.
        int fireworks = 0;
        for (const char* name : {"WinFirework1", "WinFirework2"})
            if (CTxWorldObject* firework = GetObject(name, nullptr, kFireworkKinds))
            {
                firework->SetExecuteActionLoopFlag(1);
                ++fireworks;
            }
        if (fireworks != 0)
            SetSoundClipGain(PlayGlobalSoundClip("firework1", 0), 0.8f);
    }
    if (play != nullptr)
        play->OnGameEnded(static_cast<int>(result));
}

float CTxBasicDominoSet::GetLoseGameTimerPeriod()
{
    const CTxVariant* value = GetProperty("LoseGameTimer");
    return value != nullptr ? value->GetFloat(kDefaultLoseGameTimer) : kDefaultLoseGameTimer;
}

int CTxBasicDominoSet::GetAllowAutoSaves()
{
    const CTxVariant* value = GetProperty("AllowAutoSaves");
    return value != nullptr ? value->GetBool(1) : 1;
}

// --- topple states, win and lose ---

void CTxBasicDominoSet::AddDominoInMotion(CTxDomino* domino)
{
    // No duplicate check is made here, and the size of this list enters the win rule. A domino
    // therefore has to be added once per fall and removed when it comes to rest.
    m_DominoesInMotion.Add(domino);
}

void CTxBasicDominoSet::RemoveDominoInMotion(CTxDomino* domino)
{
    for (ZELDWORD i = 0; i < m_DominoesInMotion.GetSize(); ++i)
        if (m_DominoesInMotion[i] == domino)
        {
            m_DominoesInMotion.RemoveAt(i);
            return;
        }
}

void CTxBasicDominoSet::AddObjectInMotion(CTxWorldObject* object, float followTime)
{
    // An object already followed keeps its first follow time; the new one is ignored.
    for (ZELDWORD i = 0; i < m_ObjectsInMotion.GetSize(); ++i)
        if (m_ObjectsInMotion[i] == object)
            return;
    m_ObjectsInMotion.Add(object);
    m_ObjectTimesInMotion.Add(followTime);
}

void CTxBasicDominoSet::RemoveObjectInMotion(CTxWorldObject* object)
{
    for (ZELDWORD i = 0; i < m_ObjectsInMotion.GetSize(); ++i)
        if (m_ObjectsInMotion[i] == object)
        {
            // Both lists lose the same index, otherwise later objects would be paired with their
            // neighbours' times.
            m_ObjectsInMotion.RemoveAt(i);
            if (i < m_ObjectTimesInMotion.GetSize())
                m_ObjectTimesInMotion.RemoveAt(i);
            return;
        }
}

void CTxBasicDominoSet::SetActiveWindObject(CTxWorldObject* object)
{
    if (object != nullptr)
        m_ActiveWindObjects.EnsureExists(object);
}

// Counted anew on each call, so dominoes hidden or shown during the run change the number needed
// to win.
ZELDWORD CTxBasicDominoSet::GetVisibleDominoCount() const
{
    ZELDWORD visible = 0;
    for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
        if (m_Dominoes[i]->GetVisible())
            ++visible;
    return visible;
}

void CTxBasicDominoSet::OnToppleStateChanged(CTxWorldObject* object, CTxWorldObject* cause, EToppleState oldState,
                                             EToppleState newState)
{
    if (oldState == newState || object == nullptr)
        return;
    // Other kinds skip the domino counting, but they still raise the script event, disarm the lose
    // timer and go through the win check.
    auto* domino = object->IsDomino() ? dynamic_cast<CTxDomino*>(object) : nullptr;
    if (domino != nullptr)
    {
        if (newState == TOPPLE_TOPPLING)
        {
            // With nothing moving and nothing at rest, this is the first domino of the run to
            // fall.
            if (m_DominoesInMotion.GetSize() == 0 && m_nDominoesAtRest == 0)
            {
                m_fFirstFallTime = GetElapsedTime();
                if (CTxgMainPlay* play = FindMainPlay())
                    play->HideToolTip();
            }
            m_fRecentFallTime = GetElapsedTime();
            AddDominoInMotion(domino);
            AddObjectInMotion(domino, kDominoFollowTime);
        }
        else if (newState == TOPPLE_AT_REST)
        {
            RemoveDominoInMotion(domino);
            ++m_nDominoesAtRest;
            RemoveObjectInMotion(domino);
        }
    }
    // The lists are already up to date when the script is called, and what the handler changes,
    // such as visibility, counts in the checks below.
    CallLevelEvent(
        LEVEL_EVENT_TOPPLE_STATE_CHANGED,
        [=](lua_State* L)
        {
            lua_pushnumber(L, static_cast<lua_Number>(oldState));
            lua_pushnumber(L, static_cast<lua_Number>(newState));
            PushWorldObjectByKind(L, object);
            PushWorldObjectByKind(L, cause);
            return 4;
        },
        0, [](lua_State*, int) {});
    // Any change of state cancels a pending loss, so a new push during the countdown gives the
    // player another chance.
    m_fLoseTime = 0.0f;

    const ZELDWORD visible = GetVisibleDominoCount();
    // The win does not wait for the last domino to settle: with 10 visible, 7 at rest and 3 still
    // toppling are enough. A veto prevents the end, and the return then leaves the lose timer off.
    if (m_DominoesInMotion.GetSize() + m_nDominoesAtRest == visible)
    {
        if (RaiseDominoesAtRest() == 0)
            EndGame(1);
        return;
    }
    // While dominoes are moving, or before any has come to rest, there is nothing to decide yet.
    if (m_DominoesInMotion.GetSize() != 0 || m_nDominoesAtRest == 0)
        return;
    // The script is asked first, so it hears of the rest even when the level is not on the play
    // screen.
    if (RaiseDominoesAtRest() != 0 || !IsOnPlayScreen())
        return;
    // The number at rest can exceed the visible ones if a fallen domino was hidden: 9 at rest with
    // 8 visible misses the equality above and wins here. Otherwise the countdown starts: at 12.0
    // with a period of 5.0, Action ends the game once the time passes 17.0.
    if (visible > 0 && m_nDominoesAtRest >= visible)
        EndGame(1);
    else
        m_fLoseTime = GetElapsedTime() + GetLoseGameTimerPeriod();
}

// --- parrots and music ---

void CTxBasicDominoSet::OnParrotFlightComplete(CTxWorldObject* parrot)
{
    if (!IsSimulationRunning())
        return;
    CallLevelEvent(
        LEVEL_EVENT_PARROT_FLIGHT_COMPLETE,
        [parrot](lua_State* L)
        {
            PushWorldObjectByKind(L, parrot);
            return 1;
        },
        0, [](lua_State*, int) {});
}

void CTxBasicDominoSet::BeginMusic()
{
    CZelString clip;
    CallLevelEvent(
        LEVEL_EVENT_BEGIN_MUSIC, [](lua_State*) { return 0; }, 1,
        [&clip](lua_State* L, int index)
        {
            // A number is ignored although lua_tostring would convert it. Without a usable string
            // from the script the default playlist plays.
            if (lua_type(L, index) == LUA_TSTRING)
                clip = lua_tostring(L, index);
        });
    if (!clip.IsEmpty())
        PlayMusicClip(clip.GetString());
    else
        PlayDefaultPlaylist();
}

void CTxBasicDominoSet::ForgetRunObject(CTxWorldObject* object, int destroy)
{
    // The run lists hold plain pointers, so an object that leaves the level has to be taken out of
    // them before it can be destroyed.
    if (auto* domino = dynamic_cast<CTxDomino*>(object))
        m_DominoesInMotion.EnsureNotExists(domino);
    if (m_pPushedDomino != nullptr && static_cast<CTxWorldObject*>(m_pPushedDomino) == object)
        m_pPushedDomino = nullptr;
    m_MotionSoundObjects.EnsureNotExists(object);
    m_ActiveWindObjects.EnsureNotExists(object);
    // With destroy at 0 the object stays in the lists of added and removed objects, which
    // RecallPreSimulationState still works through or clears. A destroyed object must leave them,
    // or they would keep a dangling pointer.
    if (destroy != 0)
    {
        m_AddedDuringSim.EnsureNotExists(object);
        m_RemovedDuringSim.EnsureNotExists(object);
    }
}
