// The level's own kinds in the editor: ray picks over them and their centre markers, their drawing,
// their selection inside planes, and the world-object list operations of the level reader.
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxVideoModule.h"
#include "TxWorldObjectGroup.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"

namespace
{

// Answers ray picks, draws and selects over the collections CDominoSet holds besides its base
// class, and edits its linked list of world objects. Most picks hand a member array, or one filled
// for the call, to FindClosestObjectInArray; environment objects are instead tested here, model by
// model. Render and SelectAllInBoundingPlanes run the base class first and then add the level's
// own kinds. DeleteFromWorldList gets the predecessor it needs from FindInWorldList, and unlinks
// the object before any reference to it is given back.
constexpr std::uint32_t kHintDomino = 0x1;
constexpr std::uint32_t kHintEnvObject = 0x20;
constexpr std::uint32_t kHintCheckpoint = 0x100;
constexpr std::uint32_t kHintMachineTemplate = 0x1000;

// The centre marker of each point (and, with hintCentres, a hint's hint centre after it).
void AddCentres(const T_ZELArray<CTxWorldObject*>& points, T_ZELArray<CTxWorldObject*>& markers, bool hintCentres)
{
    for (ZELDWORD i = 0; i < points.GetSize(); ++i)
    {
        // The cast yields null both for a null entry and for an object that is no checkpoint type,
        // so one test skips either.
        auto* point = dynamic_cast<CTxCheckpoint*>(points[i]);
        if (point == nullptr)
            continue;
        if (point->GetCheckpointCenter() != nullptr)
            markers.Add(point->GetCheckpointCenter());
        // The second cast is tried only on request; otherwise hint stays null and a point adds at
        // most one marker.
        auto* hint = hintCentres ? dynamic_cast<CTxHint*>(point) : nullptr;
        if (hint != nullptr && hint->GetHintCenter() != nullptr)
            markers.Add(hint->GetHintCenter());
    }
}

// The object's template group when the level is a machine template and it has one, else its
// group; null for neither.
CTxWorldObjectGroup* SelectingGroup(const CDominoSet* level, CTxWorldObject* object)
{
    // The template group is preferred only inside a machine template; in any other level an object
    // that has both kinds of group answers with its ordinary one.
    if ((level->GetHint() & kHintMachineTemplate) != 0 && object->GetTemplateGroup() != nullptr)
        return object->GetTemplateGroup();
    return object->GetGroup();
}

} // namespace

int CDominoSet::FindClosestCheckpoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                      ZelFindPolyResult& result)
{
    // Through a copy, so that no walk over the map that may be under way is disturbed.
    T_ZELArray<CTxWorldObject*> checkpoints;
    m_Checkpoints.FillArray(checkpoints);
    return FindClosestObjectInArray(checkpoints, origin, direction, out, result);
}

int CDominoSet::FindClosestObjective(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                     ZelFindPolyResult& result)
{
    return FindClosestObjectInArray(m_Objectives, origin, direction, out, result);
}

int CDominoSet::FindClosestHint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                ZelFindPolyResult& result)
{
    return FindClosestObjectInArray(m_Hints, origin, direction, out, result);
}

int CDominoSet::FindClosestFlyByPoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                      ZelFindPolyResult& result)
{
    return FindClosestObjectInArray(m_FlyByPoints, origin, direction, out, result);
}

int CDominoSet::FindClosestChasePoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                      ZelFindPolyResult& result)
{
    return FindClosestObjectInArray(m_ChasePoints, origin, direction, out, result);
}

int CDominoSet::FindClosestParrot(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                  ZelFindPolyResult& result)
{
    // The parrots are kept in a container that has to be flattened first, as the shared search
    // takes a plain array.
    T_ZELArray<CTxWorldObject*> parrots;
    m_Parrots.FillArray(parrots);
    return FindClosestObjectInArray(parrots, origin, direction, out, result);
}

// Casts the ray at each environment object's model in turn and keeps the nearest hit. Returns 1
// with out and result filled, or 0 with both left as the caller passed them, which is also the
// answer when there is no video module.
int CDominoSet::FindClosestEnvironmentObject(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                             ZelFindPolyResult& result)
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr)
        return 0;
    CTxWorldObject* bestObject = nullptr;
    // Holds a meaningful hit only once bestObject is set, which is why the comparison below tests
    // bestObject before it reads best.distance.
    ZelFindPolyResult best;
    for (ZELDWORD i = 0; i < m_EnvObjects.GetSize(); ++i)
    {
        CTxWorldObject* object = m_EnvObjects[i];
        if (object == nullptr || object->GetModel() == nullptr)
            continue;
        // Both ends are built anew for each object, so every test starts from the same ray. The
        // direction is an offset from the origin: origin (0, 0, 5) with direction (0, 0, -10) ends
        // at (0, 0, -5).
        VTriple start = origin;
        VTriple end = VecAdd(origin, direction);
        ZelFindPolyResult candidate;
        // The strict comparison lets the earlier object win a tie: with hits at distances 7, 4 and
        // 4 the second object is kept.
        if (video->gfxFindClosestPolygon(object->GetModel(), nullptr, start, end, nullptr, candidate, 0) != 0 &&
            (bestObject == nullptr || candidate.distance < best.distance))
        {
            bestObject = object;
            best = candidate;
        }
    }
    if (bestObject == nullptr)
        return 0;
    out = bestObject;
    result = best;
    return 1;
}

int CDominoSet::FindClosestCheckpointCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                            ZelFindPolyResult& result)
{
    // The points in the walk's order: checkpoints by name, objectives, hints, fly-by, chase points.
    T_ZELArray<CTxWorldObject*> checkpoints;
    m_Checkpoints.FillArray(checkpoints);
    T_ZELArray<CTxWorldObject*> markers;
    AddCentres(checkpoints, markers, false);
    AddCentres(m_Objectives, markers, false);
    // Passing true puts a hint's hint centre directly after its checkpoint centre, so one hint can
    // add two markers.
    AddCentres(m_Hints, markers, true);
    AddCentres(m_FlyByPoints, markers, false);
    AddCentres(m_ChasePoints, markers, false);
    return FindClosestObjectInArray(markers, origin, direction, out, result);
}

int CDominoSet::FindClosestObjectiveCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                           ZelFindPolyResult& result)
{
    T_ZELArray<CTxWorldObject*> markers;
    AddCentres(m_Objectives, markers, false);
    return FindClosestObjectInArray(markers, origin, direction, out, result);
}

int CDominoSet::FindClosestHintCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                      ZelFindPolyResult& result)
{
    T_ZELArray<CTxWorldObject*> markers;
    AddCentres(m_Hints, markers, false);
    return FindClosestObjectInArray(markers, origin, direction, out, result);
}

int CDominoSet::FindClosestFlyByPointCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                            ZelFindPolyResult& result)
{
    T_ZELArray<CTxWorldObject*> markers;
    AddCentres(m_FlyByPoints, markers, false);
    return FindClosestObjectInArray(markers, origin, direction, out, result);
}

int CDominoSet::FindClosestChasePointCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                            ZelFindPolyResult& result)
{
    T_ZELArray<CTxWorldObject*> markers;
    AddCentres(m_ChasePoints, markers, false);
    return FindClosestObjectInArray(markers, origin, direction, out, result);
}

// An invisible level draws nothing at all, the base class's part included. Otherwise the base
// class draws first, and each requested kind follows in a pass of its own.
void CDominoSet::Render(int flags)
{
    if (!GetVisible())
        return;
    CTxBasicDominoSet::Render(flags);
    // The drawing order is the order of this table, not that of the bit values: flags 0x300 draw
    // kind 0x200 before kind 0x100. A bit missing here is not drawn by this loop.
    static const std::uint32_t kOrder[] = {0x200u,     0x80000u,   0x20u,     0x100u, 0x800000u,
                                           0x2000000u, 0x4000000u, 0x400000u, 0x4u,   0x1000000u};
    const auto kinds = static_cast<std::uint32_t>(flags);
    for (std::uint32_t bit : kOrder)
    {
        if ((kinds & bit) == 0)
            continue;
        // A new iterator for each kind restarts the walk; a single walk over all requested kinds
        // could not keep to the table's order.
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = GetFirstObject(bit, iterator); object != nullptr;
             object = GetNextObject(iterator))
            object->Render();
    }
}

// Adds environment objects and checkpoints to what the base class selects, each only when its bit
// is in hintMask. Nothing is unselected here.
void CDominoSet::SelectAllInBoundingPlanes(const Plane4* planes, int count, int byGroup, std::uint32_t hintMask)
{
    CTxBasicDominoSet::SelectAllInBoundingPlanes(planes, count, byGroup, hintMask);
    if ((hintMask & kHintEnvObject) != 0)
        for (ZELDWORD i = 0; i < m_EnvObjects.GetSize(); ++i)
        {
            CTxWorldObject* object = m_EnvObjects[i];
            if (object == nullptr || object->InBoundingPlanes(planes, count) == 0)
                continue;
            // Without byGroup the group stays null and the object is selected alone. With it, one
            // member inside the planes is enough to select the group, and a second member inside
            // selects it again.
            CTxWorldObjectGroup* group = byGroup != 0 ? SelectingGroup(this, object) : nullptr;
            if (group != nullptr)
                group->Select(1, 0xFFFFFFFFu);
            else
                object->Select(1);
        }
    if ((hintMask & kHintCheckpoint) != 0)
    {
        T_ZELArray<CTxWorldObject*> checkpoints;
        m_Checkpoints.FillArray(checkpoints);
        for (ZELDWORD i = 0; i < checkpoints.GetSize(); ++i)
        {
            // Used without a null test, so m_Checkpoints must hold no null entries.
            CTxWorldObject* checkpoint = checkpoints[i];
            if (checkpoint->InBoundingPlanes(planes, count) == 0)
                continue;
            // A checkpoint goes with its group whatever the request.
            CTxWorldObjectGroup* group = SelectingGroup(this, checkpoint);
            if (group != nullptr)
                group->Select(1, 0xFFFFFFFFu);
            else
                checkpoint->Select(1);
        }
    }
}

// Walks the list from its head and returns 0 when the object is found, else -1. Either output
// pointer may be null, and neither output is written on failure, so callers must test the return
// value first.
int CDominoSet::FindInWorldList(CTxWorldObject* object, CTxWorldObject** previous, CTxWorldObject** head)
{
    if (object == nullptr)
        return -1;
    CTxWorldObject* before = nullptr;
    for (CTxWorldObject* current = GetFirstWorldObject(); current != nullptr;
         before = current, current = static_cast<CTxWorldObject*>(current->GetNext()))
    {
        if (current != object)
            continue;
        // Null here means the object is the head of the list, which DeleteFromWorldList relies on
        // to tell the two ways of unlinking apart.
        if (previous != nullptr)
            *previous = before;
        if (head != nullptr)
            *head = GetFirstWorldObject();
        return 0;
    }
    return -1;
}

// Unlinks the object, takes it out of the dominoes or checkpoints, then gives up the list's
// reference. The object may be gone afterwards, so a caller that still needs it must hold a
// reference of its own.
int CDominoSet::DeleteFromWorldList(CTxWorldObject* object)
{
    CTxWorldObject* previous = nullptr;
    // An object that is not in the list, or a null one, leaves here before anything has changed.
    if (FindInWorldList(object, &previous, nullptr) != 0)
        return -1;
    // Read before the object's own link is cleared below, or the rest of the list would be lost.
    // In a list A, B, C, deleting B links A to C, and deleting A makes B the head.
    auto* next = static_cast<CTxWorldObject*>(object->GetNext());
    if (previous == nullptr)
        SetWorldObjectListHead(next);
    else
        previous->SetNext(next);
    object->SetNext(nullptr);
    // Each collection that also holds it gives its reference back; the list's goes last.
    if (object->GetHint() == kHintDomino)
        TakeOutOfDominoes(object);
    else if (object->GetHint() == kHintCheckpoint)
    {
        const CZelString key(object->GetName());
        CTxWorldObject* filed = nullptr;
        // The map is keyed by name, so the entry found may be a different checkpoint with the same
        // name. Comparing the pointers keeps that one filed and its reference untouched.
        if (m_Checkpoints.Lookup(key, filed) && filed == object)
        {
            m_Checkpoints.RemoveKey(key);
            // The camera pointer is cleared before the release, so that it does not outlive the
            // object it points to.
            if (object == static_cast<CTxWorldObject*>(m_pOverheadCamera))
                m_pOverheadCamera = nullptr;
            object->Release();
        }
    }
    // A destruction procedure takes the place of the final Release; running both would give the
    // list's reference back twice.
    if (void* (*destroy)(void*) = object->GetDestructionProc())
        destroy(object);
    else
        object->Release();
    return 0;
}
