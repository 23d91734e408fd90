// The level's own kinds of object (environment objects, checkpoints, objectives, hints, fly-by and
// chase points, parrots): filing, the walk over them, their removal and teardown, and the level's
// default properties.
#include <initializer_list>

#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxPhysicsModule.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"

namespace
{

// FileWorldObject and RemoveWorldObject compare the hint whole, so an object has one kind there;
// GetFirstObject takes a mask, and 0x20 | 0x100 = 0x120 walks environment objects and checkpoints
// together.
constexpr std::uint32_t kHintEnvObject = 0x20;
constexpr std::uint32_t kHintCheckpoint = 0x100;
constexpr std::uint32_t kHintCentre = 0x10000;
constexpr std::uint32_t kHintJoint = 0x20000;
constexpr std::uint32_t kHintObjective = 0x80000;
constexpr std::uint32_t kHintParrot = 0x400000;
constexpr std::uint32_t kHintHint = 0x800000;
constexpr std::uint32_t kHintFlyBy = 0x2000000;
constexpr std::uint32_t kHintChase = 0x4000000;
// A checkpoint with this key becomes m_pOverheadCamera when it is filed.
constexpr unsigned char kOverheadKey = 255;

// One row feeds both SetDefaultProperties and SetDefaultPropertyDisplayNames, so a new property
// needs its value and its name in one place.
struct LevelProperty
{
    const char* name;
    CTxVariant value;
    const char* displayName;
    const char* category; // null keeps the property's own
};

// The table is static, so the pointer stays valid after the return.
const LevelProperty* LevelProperties(std::size_t& count)
{
    static const LevelProperty properties[] = {
        {"DefaultSpeedMultiplier", CTxVariant(1.0f), "Default Speed Multiplier", "Physics"},
        {"DominoFallSpeedMultiplier", CTxVariant(1.0f), "Domino Falling Speed Multiplier", "Physics"},
        {"AllowAutoSaves", CTxVariant(1L), "Allow Auto-Saves", nullptr},
        {"LoseGameTimer", CTxVariant(0.0f), "Game Over Wait Period (s)", "Victory Conditions"},
        {"FogEnable", CTxVariant(0L), "Enable Fog", "Fog"},
        {"FogDensity", CTxVariant(0.3f), "Fog Density", "Fog"},
        {"FogStart", CTxVariant(1.0f), "Fog Start Depth", "Fog"},
        {"FogEnd", CTxVariant(2000.0f), "Fog End Depth", "Fog"},
        {"FogColorRed", CTxVariant(0.7f), "Fog Red Color", "Fog"},
        {"FogColorGreen", CTxVariant(0.7f), "Fog Green Color", "Fog"},
        {"FogColorBlue", CTxVariant(0.7f), "Fog Blue Color", "Fog"},
        {"DominoFallCenterCheckpoint", CTxVariant(""), "Domino Fall Center Checkpoint", "Physics"},
        {"DominoMaterialOverride", CTxVariant(""), "Domino Material Override", nullptr},
    };
    count = sizeof(properties) / sizeof(properties[0]);
    return properties;
}

// 1 when the object was in the list (its first occurrence is taken out), else 0.
int TakeOut(T_ZELArray<CTxWorldObject*>& objects, CTxWorldObject* object)
{
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
        if (objects[i] == object)
        {
            // The list's reference is not released here; RemoveWorldObject decides that from its
            // destroy argument.
            objects.RemoveAt(i);
            return 1;
        }
    return 0;
}

// 1 when the object is the one filed under its name (the entry is taken out), else 0.
int TakeOut(T_ZELMap<CZelString, CTxWorldObject*>& map, CTxWorldObject* object)
{
    // The lookup uses the present name, so an object renamed since it was filed is not found under
    // its old key.
    const CZelString key(object->GetName());
    CTxWorldObject* present = nullptr;
    if (!map.Lookup(key, present) || present != object)
        return 0;
    map.RemoveKey(key);
    return 1;
}

// The cast is unchecked: pass lists that hold nothing but CTxCheckpoint objects, as the
// checkpoints, fly-by points and chase points are treated here.
void AddPointCentres(T_ZELArray<CTxWorldObject*>& points, CTxWorldObjectIterator& iterator)
{
    for (ZELDWORD i = 0; i < points.GetSize(); ++i)
        iterator.AddObject(static_cast<CTxCheckpoint*>(points[i])->GetCheckpointCenter());
}

} // namespace

void CDominoSet::SetDefaultProperties()
{
    std::size_t count = 0;
    const LevelProperty* properties = LevelProperties(count);
    for (std::size_t i = 0; i < count; ++i)
        SetProperty(properties[i].name, properties[i].value);
    SetDefaultPropertyDisplayNames();
}

// Sets no values, so names and categories can be given again without undoing changes to the
// properties.
void CDominoSet::SetDefaultPropertyDisplayNames()
{
    std::size_t count = 0;
    const LevelProperty* properties = LevelProperties(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        SetPropertyDisplayName(properties[i].name, properties[i].displayName);
        if (properties[i].category != nullptr)
            SetPropertyCategory(properties[i].name, CZelString(properties[i].category));
    }
}

// Files an object by its kind, returning 0xFFFFFFFF when it is refused here. Checkpoints and
// parrots go into maps by name, environment objects into a list, and kinds not named in the switch
// to the base class. A hint other than 0 first replaces the object's own.
std::uint32_t CDominoSet::FileWorldObject(CTxWorldObject* object, std::uint32_t hint)
{
    if (object == nullptr || object == this)
        return 0xFFFFFFFFu;
    if (hint != 0)
        object->SetHint(hint);
    hint = object->GetHint();
    T_ZELMap<CZelString, CTxWorldObject*>* map = nullptr;
    switch (hint)
    {
    case kHintEnvObject:
        break;
    case kHintCheckpoint:
        map = &m_Checkpoints;
        break;
    case kHintParrot:
        map = &m_Parrots;
        break;
    case kHintObjective:
    case kHintHint:
    case kHintFlyBy:
    case kHintChase:
    case kHintCentre:
        // Filed only by their own add operations and the level reader.
        return 0xFFFFFFFFu;
    default:
        // The hint is on the object already, so 0 is passed on; the result is 0 whatever the base
        // class does.
        CTxBasicDominoSet::AddWorldObject(object, 0);
        return 0;
    }
    if (object->GetWorld() != this)
        object->SetWorld(this);
    if (map == nullptr)
    {
        object->AddRef();
        m_EnvObjects.Add(object);
        return 0;
    }
    const CZelString key(object->GetName());
    CTxWorldObject* present = nullptr;
    if (map->Lookup(key, present))
    {
        // Filing the same object again in one of the maps takes no second reference.
        if (present == object)
            return 0;
        // Another object of the name leaves; the level gives its reference back.
        map->RemoveKey(key);
        // The camera pointer holds no reference, so it is cleared before the release that may end
        // the checkpoint it names.
        if (present == static_cast<CTxWorldObject*>(m_pOverheadCamera))
            m_pOverheadCamera = nullptr;
        present->Release();
    }
    object->AddRef();
    map->SetAt(key, object);
    if (hint == kHintCheckpoint && static_cast<CTxCheckpoint*>(object)->GetKey() == kOverheadKey)
        m_pOverheadCamera = static_cast<CTxCheckpoint*>(object);
    return 0;
}

// A refusal from FileWorldObject is dropped here; a caller that needs to know calls that method.
void CDominoSet::AddWorldObject(CTxWorldObject* object, int hint)
{
    FileWorldObject(object, static_cast<std::uint32_t>(hint));
}

// Files four of the kinds FileWorldObject turns away, by the hint the point already carries, and
// takes a reference. They go into lists, so equal names do not displace one another.
std::uint32_t CDominoSet::FileCameraPoint(CTxWorldObject* point)
{
    if (point == nullptr)
        return 0xFFFFFFFFu;
    T_ZELArray<CTxWorldObject*>* list = nullptr;
    switch (point->GetHint())
    {
    case kHintObjective:
        list = &m_Objectives;
        break;
    case kHintHint:
        list = &m_Hints;
        break;
    case kHintFlyBy:
        list = &m_FlyByPoints;
        break;
    case kHintChase:
        list = &m_ChasePoints;
        break;
    default:
        return 0xFFFFFFFFu;
    }
    if (point->GetWorld() != this)
        point->SetWorld(this);
    point->AddRef();
    list->Add(point);
    return 0;
}

// Centre markers are in no list of the level; they are reached through their points. A hint gives
// two, its checkpoint centre and its hint centre, the other kinds here one, and objectives none.
void CDominoSet::AddCentreMarkers(CTxWorldObjectIterator& iterator)
{
    T_ZELArray<CTxWorldObject*> checkpoints;
    m_Checkpoints.FillArray(checkpoints);
    AddPointCentres(checkpoints, iterator);
    for (ZELDWORD i = 0; i < m_Hints.GetSize(); ++i)
    {
        auto* hint = static_cast<CTxHint*>(m_Hints[i]);
        iterator.AddObject(hint->GetCheckpointCenter());
        iterator.AddObject(hint->GetHintCenter());
    }
    AddPointCentres(m_FlyByPoints, iterator);
    AddPointCentres(m_ChasePoints, iterator);
}

// Resets the iterator, gathers the containers whose bits are set in the mask, the base class's
// first, and starts the walk. GetNextObject goes on with the same iterator.
CTxWorldObject* CDominoSet::GetFirstObject(std::uint32_t hintMask, CTxWorldObjectIterator& iterator)
{
    iterator.Clear();
    AddObjectSources(hintMask & ~kHintJoint, iterator);
    if ((hintMask & kHintEnvObject) != 0)
        iterator.AddArray(&m_EnvObjects);
    if ((hintMask & kHintCentre) != 0)
        AddCentreMarkers(iterator);
    if ((hintMask & kHintCheckpoint) != 0)
        iterator.AddMap(&m_Checkpoints);
    if ((hintMask & kHintObjective) != 0)
        iterator.AddArray(&m_Objectives);
    if ((hintMask & kHintHint) != 0)
        iterator.AddArray(&m_Hints);
    if ((hintMask & kHintFlyBy) != 0)
        iterator.AddArray(&m_FlyByPoints);
    if ((hintMask & kHintChase) != 0)
        iterator.AddArray(&m_ChasePoints);
    if ((hintMask & kHintParrot) != 0)
        iterator.AddMap(&m_Parrots);
    return iterator.GetFirstWorldObject();
}

// For the level's own kinds, 0xFFFFFFFF means the object is not filed where its hint says. With
// destroy set the level's reference is released; otherwise the reference stays and the object may
// be kept for the running simulation.
std::uint32_t CDominoSet::RemoveWorldObject(CTxWorldObject* object, int destroy, int hide)
{
    if (object == nullptr)
        return 0xFFFFFFFFu;
    int filedHere = 1;
    switch (object->GetHint())
    {
    case kHintEnvObject:
        filedHere = TakeOut(m_EnvObjects, object);
        break;
    case kHintCheckpoint:
        filedHere = TakeOut(m_Checkpoints, object);
        // Cleared only for a checkpoint that was really filed, as a refused removal must change
        // nothing.
        if (filedHere != 0 && object == static_cast<CTxWorldObject*>(m_pOverheadCamera))
            m_pOverheadCamera = nullptr;
        break;
    case kHintCentre:
        // A marker belongs to its point and leaves with it.
        return 0;
    case kHintObjective:
        filedHere = TakeOut(m_Objectives, object);
        break;
    case kHintHint:
        filedHere = TakeOut(m_Hints, object);
        break;
    case kHintFlyBy:
        filedHere = TakeOut(m_FlyByPoints, object);
        break;
    case kHintChase:
        filedHere = TakeOut(m_ChasePoints, object);
        break;
    case kHintParrot:
        filedHere = TakeOut(m_Parrots, object);
        break;
    default:
    {
        // Held for the steps after the container's removal, which may release the level's reference.
        object->AddRef();
        const std::uint32_t result = CTxBasicDominoSet::RemoveWorldObject(object, destroy, hide);
        if (result == 0 && destroy == 0)
            KeepRemovedDuringRun(object);
        object->Release();
        return result;
    }
    }
    if (filedHere == 0)
        return 0xFFFFFFFFu;
    // Runs before the release, which may be the last and end the object.
    ForgetListedObject(object, destroy);
    if (destroy != 0)
        object->Release();
    else
        KeepRemovedDuringRun(object);
    return 0;
}

// Does nothing outside a run. During one, the removed object's body is disabled and the elapsed
// time noted as its end, so the list shows what left and when.
void CDominoSet::KeepRemovedDuringRun(CTxWorldObject* object)
{
    if (!IsSimulationRunning())
        return;
    if (CTxPBody* body = object->GetPhysicsBody())
        body->Disable(1);
    object->SetSimulationEndTime(GetElapsedTime());
    GetObjectsRemovedDuringSimulation().EnsureExists(object);
}

void CDominoSet::UnloadOwnKinds()
{
    // A plain pointer to one of the checkpoints unloaded below, so it goes first and is not
    // released.
    m_pOverheadCamera = nullptr;
    UnloadArray(m_EnvObjects);
    UnloadMap(m_Checkpoints);
    UnloadArray(m_Objectives);
    UnloadArray(m_Hints);
    UnloadArray(m_FlyByPoints);
    UnloadArray(m_ChasePoints);
    UnloadMap(m_Parrots);
}
