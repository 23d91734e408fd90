// The level's collections by object kind (lasers, particle emitters, trigger boxes, gear sockets,
// the four cord maps and the joints), their place in iteration, their teardown steps, and the
// lookups over them.
#include <initializer_list>

#include "TxBasicDominoSet.h"
#include "TxPJoint.h"
#include "TxUnlockItem.h"
#include "TxVideoModule.h"
#include "TxWorldObjectIterator.h"

namespace
{

// Each hint is a single bit, so AddKindCollections can test several in one mask, while GetCordMap
// and FileByKind compare the whole value.
constexpr std::uint32_t kHintParticleEmitter = 0x8;
constexpr std::uint32_t kHintWireSegment = 0x80;
constexpr std::uint32_t kHintWireCtrlPoint = 0x2000;
constexpr std::uint32_t kHintPulleyCtrlPoint = 0x100000;
constexpr std::uint32_t kHintPulleyRopeSegment = 0x200000;
constexpr std::uint32_t kHintGearSocket = 0x1000000;

// Gives back the level's reference to every object of the list and empties it.
void ReleaseAll(T_ZELArray<CTxWorldObject*>& objects)
{
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
        objects[i]->Release();
    objects.ClearAndFreeHeap();
}

void ReleaseAll(T_ZELMap<CZelString, CTxWorldObject*>& map)
{
    // The pointers are copied out first because clearing the map would lose them. The map is
    // already empty when the first object is released.
    T_ZELArray<CTxWorldObject*> objects;
    map.FillArray(objects);
    map.Clear();
    ReleaseAll(objects);
}

} // namespace

// Matches one exact hint; a mask of several bits gives null, as does any kind that is not a cord.
// The map still belongs to the level.
T_ZELMap<CZelString, CTxWorldObject*>* CTxBasicDominoSet::GetCordMap(std::uint32_t hint)
{
    switch (hint)
    {
    case kHintWireSegment:
        return &m_WireSegments;
    case kHintWireCtrlPoint:
        return &m_WireCtrlPoints;
    case kHintPulleyCtrlPoint:
        return &m_PulleyCtrlPoints;
    case kHintPulleyRopeSegment:
        return &m_PulleyRopeSegments;
    default:
        return nullptr;
    }
}

// Takes over the caller's reference when it returns 1. That includes a name already present, where
// the reference is released, so the object may be gone afterwards. On 0 the kind is not handled
// here and the reference stays with the caller. The object must not be null.
int CTxBasicDominoSet::FileByKind(CTxWorldObject* object)
{
    T_ZELArray<CTxWorldObject*>* list = nullptr;
    switch (object->GetHint())
    {
    case TX_HINT_LASER:
        list = &m_Lasers;
        break;
    case kHintParticleEmitter:
        list = &m_Emitters;
        break;
    case TX_HINT_TRIGGER_BOX:
        list = &m_Triggers;
        break;
    case kHintGearSocket:
        list = &m_GearSockets;
        break;
    default:
        break;
    }
    if (list != nullptr)
    {
        // Unlike the maps, the lists take the same object twice without a check.
        list->Add(object);
        return 1;
    }
    CordMap* map = GetCordMap(object->GetHint());
    if (map == nullptr)
        return 0;
    const CZelString key(object->GetName());
    CTxWorldObject* present = nullptr;
    // One object per name: a second one (or the same one again) keeps no reference here.
    if (map->Lookup(key, present))
        object->Release();
    else
        map->SetAt(key, object);
    return 1;
}

// Takes the object out without releasing it: the reference the collection held passes to the
// caller. In a list only the first occurrence is removed per call.
int CTxBasicDominoSet::UnfileByKind(CTxWorldObject* object)
{
    if (object == nullptr)
        return 0;
    for (T_ZELArray<CTxWorldObject*>* list : {&m_Lasers, &m_Emitters, &m_Triggers, &m_GearSockets})
    {
        for (ZELDWORD i = 0; i < list->GetSize(); ++i)
        {
            if ((*list)[i] == object)
            {
                list->RemoveAt(i);
                return 1;
            }
        }
    }
    CordMap* map = GetCordMap(object->GetHint());
    // The map is searched by the object's present name, so the name must still be the one it was
    // filed under.
    const CZelString key(object->GetName());
    CTxWorldObject* present = nullptr;
    // Another object filed under the same name is left where it is.
    if (map == nullptr || !map->Lookup(key, present) || present != object)
        return 0;
    map->RemoveKey(key);
    return 1;
}

// The result carries no added reference. A null name, an unknown name or a hint without a cord map
// gives null.
CTxWorldObject* CTxBasicDominoSet::GetCordObject(std::uint32_t hint, const char* name)
{
    CordMap* map = GetCordMap(hint);
    CTxWorldObject* object = nullptr;
    if (map == nullptr || name == nullptr || !map->Lookup(CZelString(name), object))
        return nullptr;
    return object;
}

// Several bits may be set at once; the order of these tests fixes the order in which the
// collections are handed to the iterator.
void CTxBasicDominoSet::AddKindCollections(std::uint32_t hintMask, CTxWorldObjectIterator& iterator)
{
    if ((hintMask & TX_HINT_TRIGGER_BOX) != 0)
        iterator.AddArray(&m_Triggers);
    if ((hintMask & TX_HINT_JOINT) != 0)
        iterator.AddArray(&m_Joints);
    if ((hintMask & TX_HINT_LASER) != 0)
        iterator.AddArray(&m_Lasers);
    if ((hintMask & kHintParticleEmitter) != 0)
        iterator.AddArray(&m_Emitters);
    if ((hintMask & kHintPulleyCtrlPoint) != 0)
        iterator.AddMap(&m_PulleyCtrlPoints);
    if ((hintMask & kHintPulleyRopeSegment) != 0)
        iterator.AddMap(&m_PulleyRopeSegments);
    if ((hintMask & kHintWireCtrlPoint) != 0)
        iterator.AddMap(&m_WireCtrlPoints);
    if ((hintMask & kHintWireSegment) != 0)
        iterator.AddMap(&m_WireSegments);
    if ((hintMask & kHintGearSocket) != 0)
        iterator.AddArray(&m_GearSockets);
}

CTxPJoint* CTxBasicDominoSet::GetJoint(ZELDWORD index)
{
    return index < m_Joints.GetSize() ? static_cast<CTxPJoint*>(m_Joints[index]) : nullptr;
}

// The level takes its own reference for each call, so a joint added twice has two entries and two
// references, which RemoveJoint relies on.
void CTxBasicDominoSet::AddJoint(CTxPJoint* joint)
{
    if (joint == nullptr)
        return;
    joint->AddRef();
    if (joint->GetWorld() != this)
        joint->SetWorld(this);
    m_Joints.Add(joint);
    joint->EnsureWorldObjectRelationships();
}

void CTxBasicDominoSet::RemoveJoint(CTxPJoint* joint)
{
    if (joint == nullptr)
        return;
    ZELDWORD removed = 0;
    // Walking backwards, a removal shifts only entries already seen. The decrement inside the test
    // lets index 0 be visited without the counter being used below zero.
    for (ZELDWORD i = m_Joints.GetSize(); i-- > 0;)
    {
        if (m_Joints[i] == joint)
        {
            m_Joints.RemoveAt(i);
            ++removed;
        }
    }
    if (removed == 0)
        return;
    // Must come before the releases, as the last of them may destroy the joint.
    joint->EnsureNotWorldObjectRelationships();
    // Each occurrence was added with its own reference.
    while (removed-- > 0)
        joint->Release();
}

// The returned joint is borrowed: AddJoint takes the level's reference and the creator's is given
// back, so a caller who wants to keep it must add one. Null is returned if either object is null.
CTxPJoint* CTxBasicDominoSet::AddBallAndSocketJoint(CTxWorldObject* parent, CTxWorldObject* child, const VTriple& pivot,
                                                    const char* name)
{
    if (parent == nullptr || child == nullptr)
        return nullptr;
    auto* joint = new CTxPBallAndSocketJoint(parent, child, pivot, 0.0f, 0.0f);
    AddJoint(joint);
    joint->Release(); // the level holds its own reference
    if (name != nullptr && name[0] != '\0')
        joint->SetName(name);
    // Runs after SetName, so it is the requested name that is made unique.
    EnsureUniqueName(joint, nullptr);
    return joint;
}

// Same ownership and naming steps as AddBallAndSocketJoint, with a direction for the hinge as
// well.
CTxPJoint* CTxBasicDominoSet::AddHingeJoint(CTxWorldObject* parent, CTxWorldObject* child, const VTriple& pivot,
                                            const VTriple& direction, const char* name)
{
    if (parent == nullptr || child == nullptr)
        return nullptr;
    auto* joint = new CTxPHingeJoint(parent, child, pivot, direction);
    AddJoint(joint);
    joint->Release();
    if (name != nullptr && name[0] != '\0')
        joint->SetName(name);
    EnsureUniqueName(joint, nullptr);
    return joint;
}

void CTxBasicDominoSet::RemoveIsolatedJoints()
{
    for (ZELDWORD i = 0; i < m_Joints.GetSize();)
    {
        auto* joint = static_cast<CTxPJoint*>(m_Joints[i]);
        if (joint->IsIsolated() == 0)
        {
            ++i;
            continue;
        }
        // The walk goes on at the same index.
        m_Joints.RemoveAt(i);
        // The joint is already out of the list but still referenced, so it can undo its
        // relationships before the release.
        joint->EnsureNotWorldObjectRelationships();
        joint->Release();
    }
}

// Id 7 is first looked for in slot 6. If that slot holds another id, or the id is below 1 or
// beyond the count, the whole list is searched, so gaps and reordering cost time but not
// correctness.
CTxWorldObject* CTxBasicDominoSet::FindToppleLinkByID(long id)
{
    // Dominoes usually hold ids 1 to N in order (as a level file makes them): try that slot first.
    if (id >= 1 && static_cast<ZELDWORD>(id) <= m_Dominoes.GetSize() && m_Dominoes[id - 1]->GetID() == id)
        return m_Dominoes[id - 1];
    for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
        if (m_Dominoes[i]->GetID() == id)
            return m_Dominoes[i];
    return nullptr;
}

// Teardown steps, in the order Unload takes them.
void CTxBasicDominoSet::UnloadCordsAndTriggers()
{
    // Segments are released before control points, so the level still holds the points while the
    // segments that join them go.
    ReleaseAll(m_PulleyRopeSegments);
    ReleaseAll(m_PulleyCtrlPoints);
    ReleaseAll(m_WireSegments);
    ReleaseAll(m_WireCtrlPoints);
    ReleaseAll(m_Triggers);
}

void CTxBasicDominoSet::UnloadGearSockets()
{
    ReleaseAll(m_GearSockets);
}

void CTxBasicDominoSet::UnloadItemsJointsAndEmitters()
{
    // These items need their own loop because ReleaseAll takes only lists of CTxWorldObject
    // pointers.
    for (ZELDWORD i = 0; i < m_UnlockItems.GetSize(); ++i)
        m_UnlockItems[i]->Release();
    m_UnlockItems.ClearAndFreeHeap();
    ReleaseAll(m_Joints);
    ReleaseAll(m_Emitters);
}

void CTxBasicDominoSet::UnloadLasersAndUnitCube()
{
    ReleaseAll(m_Lasers);
    if (m_pUnitCubeModel != nullptr)
    {
        if (GetVideoModule() != nullptr)
            GetVideoModule()->gfxFreeModel(m_pUnitCubeModel);
        // Cleared even when there is no video module to free the model, so a second call does
        // nothing here.
        m_pUnitCubeModel = nullptr;
    }
}
