// Ray picks over the level's objects by kind, the combined pick in its fixed order, and the
// smart snap the domino tools place new dominoes with.
#include <cmath>

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxVideoModule.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// Answers ray queries against a level. The kind-specific searches find the nearest hit of one
// kind, FindClosestObject runs those its bit mask selects and keeps the nearest, and SmartSnap and
// FindIdealCheckpointCenter build positions from the results. A hit distance counts in lengths of
// the direction vector, so distances compare only between searches given the same origin and
// direction. The searches here fill a local result first and write the caller's out parameters
// only on success, so a miss leaves them as they were.
constexpr float kSnapReach = 7.4f;
constexpr float kSnapProbeStart = 2.0f;
// Counted from the probe's start, not from the domino's centre: with a start of 2.0 an obstacle
// closer than 2.0 + 3.7 = 5.7 units to the centre, measured along the probe, refuses the snap.
constexpr float kSnapClearance = 3.7f;
constexpr std::uint32_t kWorldModelMask = 0x1000002u;

// One object's closest polygon along the ray; 1 on a hit.
int ObjectHit(CTxWorldObject* object, const VTriple& origin, const VTriple& direction, ZelFindPolyResult& result)
{
    VTriple start = origin;
    // The end point is one whole direction away, so the length of the direction sets the scale of
    // the distance that comes back.
    VTriple end = VecAdd(origin, direction);
    return object->FindClosestPolygon(start, end, result);
}

// Keeps the hit when it is the first or strictly nearer than the best so far.
bool Better(int hit, const ZelFindPolyResult& candidate, float best)
{
    // A negative best means that nothing has been hit yet. The comparison is strict, so on a tie
    // the earlier candidate stays: with best at 0.4, another hit at 0.4 is turned down.
    return hit != 0 && (best < 0.0f || candidate.distance < best);
}

} // namespace

// Linear search that asks each non-null object for its own nearest polygon. The winner is gathered
// in locals and copied out at the end; an empty list returns 0.
int CTxBasicDominoSet::FindClosestObjectInArray(const T_ZELArray<CTxWorldObject*>& objects, const VTriple& origin,
                                                const VTriple& direction, CTxWorldObject*& out,
                                                ZelFindPolyResult& result)
{
    float best = -1.0f;
    CTxWorldObject* bestObject = nullptr;
    ZelFindPolyResult bestResult;
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
    {
        CTxWorldObject* object = objects[i];
        if (object == nullptr)
            continue;
        ZelFindPolyResult candidate;
        if (Better(ObjectHit(object, origin, direction, candidate), candidate, best))
        {
            best = candidate.distance;
            bestObject = object;
            bestResult = candidate;
        }
    }
    if (bestObject == nullptr)
        return 0;
    out = bestObject;
    result = bestResult;
    return 1;
}

// Copies the map's values into an array and reuses the array search. The traversal position is
// kept in the map itself, so this must not be called in the middle of another traversal of the
// same map.
int CTxBasicDominoSet::FindClosestObjectInMap(T_ZELMap<CZelString, CTxWorldObject*>& objects, const VTriple& origin,
                                              const VTriple& direction, CTxWorldObject*& out, ZelFindPolyResult& result)
{
    T_ZELArray<CTxWorldObject*> values;
    CZelString key;
    CTxWorldObject* value = nullptr;
    objects.BeginTraversal();
    while (objects.GetNextElement(key, value))
        values.Add(value);
    return FindClosestObjectInArray(values, origin, direction, out, result);
}

int CTxBasicDominoSet::FindClosestWorldModelSubdivision(const VTriple& origin, const VTriple& direction,
                                                        CTxWorldObject*& out, ZelFindPolyResult& result, int flag)
{
    CZelVModel* model = GetModel();
    CTxVideoModule* video = GetVideoModule();
    if (model == nullptr || video == nullptr)
        return 0;
    VTriple start = origin;
    VTriple end = VecAdd(origin, direction);
    ZelFindPolyResult hit;
    if (video->gfxFindClosestPolygon(model, nullptr, start, end, nullptr, hit, flag) == 0)
        return 0;
    CTxWorldObject* object = nullptr;
    // A hit on geometry without a name, or with a name no object answers to, still returns 1 but
    // with a null object. It therefore competes in the combined pick and can hide things behind
    // it; callers must test the object before using it.
    if (hit.subdivisionName != nullptr && hit.subdivisionName[0] != '\0')
        object = GetObject(hit.subdivisionName, nullptr, kWorldModelMask);
    out = object;
    result = hit;
    return 1;
}

void CTxBasicDominoSet::RefreshStalePickFaces()
{
    // This one flag spares picks the walk over all dominoes. Whoever makes a domino's pick faces
    // stale has to raise it too, or that domino is not refreshed here.
    if (m_bStalePickFaces == 0)
        return;
    // Cleared before the loop, so that a flag raised again during the refresh survives until the
    // next pick.
    m_bStalePickFaces = 0;
    for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
        if (CTxDomino* domino = m_Dominoes[i] != nullptr ? m_Dominoes[i]->AsDomino() : nullptr;
            domino != nullptr && domino->HasStalePickFaces())
            domino->RefreshPickFaces();
}

// Finds the nearest domino in one of two ways. With bit 2 set only the smart-snappable dominoes
// are tested, each through its own partition; otherwise one query runs over the model that all
// dominoes share. Both ways end in a vertex index, from which the domino is worked out. Stale pick
// faces are refreshed first, because either query would otherwise test old geometry.
int CTxBasicDominoSet::FindClosestDomino(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                         ZelFindPolyResult& result, std::uint32_t flags)
{
    RefreshStalePickFaces();
    CTxVideoModule* video = GetVideoModule();
    if (m_pDominoModel == nullptr)
        return 0;
    ZelFindPolyResult hit;
    if ((flags & 2u) != 0)
    {
        float best = -1.0f;
        for (ZELDWORD i = 0; i < m_SmartSnappable.GetSize(); ++i)
        {
            auto* domino = dynamic_cast<CTxDomino*>(m_SmartSnappable[i]);
            // Hidden dominoes are left out here one by one, since the partition is queried
            // directly. A domino without a partition has nothing to test.
            if (domino == nullptr || domino->GetVisible() == 0 || domino->GetDominoModelPartition() == nullptr)
                continue;
            ZelFindPolyIn query{};
            query.origin = origin;
            query.direction = direction;
            ZelFindPolyResult candidate;
            if (Better(domino->GetDominoModelPartition()->FindClosestPolygon(query, candidate), candidate, best))
            {
                best = candidate.distance;
                hit = candidate;
            }
        }
        if (best < 0.0f)
            return 0;
    }
    else
    {
        VTriple start = origin;
        VTriple end = VecAdd(origin, direction);
        if (video == nullptr || video->gfxFindClosestPolygon(m_pDominoModel, nullptr, start, end, nullptr, hit, 0) == 0)
            return 0;
    }
    // The domino is identified from the polygon's first vertex index alone, so a hit without
    // indices can't be resolved and counts as a miss.
    if (hit.indices == nullptr)
        return 0;
    // Each domino owns one equal run of vertices in the shared model, so the integer division
    // gives its slot and adding 1 gives its id. If a domino had 24 vertices, index 50 would give
    // slot 2 and id 3. Changing the vertex layout breaks this mapping.
    const long id = static_cast<long>(hit.indices[0] / CTxDomino::GetVertexCount()) + 1;
    CTxWorldObject* domino = nullptr;
    if ((flags & 2u) != 0)
    {
        // The position in the snappable list says nothing about the id, so the list is searched
        // for it; the loop ends at the first match.
        for (ZELDWORD i = 0; i < m_SmartSnappable.GetSize() && domino == nullptr; ++i)
            if (m_SmartSnappable[i] != nullptr && m_SmartSnappable[i]->GetID() == id)
                domino = m_SmartSnappable[i];
    }
    else
    {
        // A domino's id is its slot + 1, so the domino of slot n is nearly always the list's
        // entry n; any other order is searched in full.
        const ZELDWORD slot = static_cast<ZELDWORD>(id - 1);
        domino = slot < m_Dominoes.GetSize() && m_Dominoes[slot] != nullptr && m_Dominoes[slot]->GetID() == id
                     ? m_Dominoes[slot]
                     : GetDomino(id);
    }
    // Bit 1 refuses view-only dominoes. The test comes after the nearest hit is chosen, so a
    // view-only domino in front makes the pick fail rather than letting it continue to the one
    // behind.
    if (domino == nullptr || ((flags & 1u) != 0 && domino->GetViewOnly() != 0))
        return 0;
    out = domino;
    result = hit;
    return 1;
}

int CTxBasicDominoSet::FindClosestLaser(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                        ZelFindPolyResult& result)
{
    return FindClosestObjectInArray(m_Lasers, origin, direction, out, result);
}

int CTxBasicDominoSet::FindClosestTrigger(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                          ZelFindPolyResult& result)
{
    return FindClosestObjectInArray(m_Triggers, origin, direction, out, result);
}

int CTxBasicDominoSet::FindClosestGearSocket(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                             ZelFindPolyResult& result)
{
    return FindClosestObjectInArray(m_GearSockets, origin, direction, out, result);
}

int CTxBasicDominoSet::FindClosestParticleEmitter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                                  ZelFindPolyResult& result)
{
    return FindClosestObjectInArray(m_Emitters, origin, direction, out, result);
}

int CTxBasicDominoSet::FindClosestPulleyCtrlPoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                                  ZelFindPolyResult& result)
{
    return FindClosestObjectInMap(m_PulleyCtrlPoints, origin, direction, out, result);
}

int CTxBasicDominoSet::FindClosestPulleyRopeSegment(const VTriple& origin, const VTriple& direction,
                                                    CTxWorldObject*& out, ZelFindPolyResult& result)
{
    return FindClosestObjectInMap(m_PulleyRopeSegments, origin, direction, out, result);
}

int CTxBasicDominoSet::FindClosestWireCtrlPoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                                ZelFindPolyResult& result)
{
    return FindClosestObjectInMap(m_WireCtrlPoints, origin, direction, out, result);
}

int CTxBasicDominoSet::FindClosestWireSegment(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                              ZelFindPolyResult& result)
{
    return FindClosestObjectInMap(m_WireSegments, origin, direction, out, result);
}

// Runs each search whose bit is set in hintMask and keeps the nearest hit. An empty mask finds
// nothing. dominoFlags reaches only the domino search and worldFlag only the world model search.
int CTxBasicDominoSet::FindClosestObject(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                         ZelFindPolyResult& result, std::uint32_t hintMask, std::uint32_t dominoFlags,
                                         int worldFlag)
{
    if (hintMask == 0)
        return 0;
    using Search = int (CTxBasicDominoSet::*)(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&);
    // Pairs a mask bit with the search it switches on. A null search has to be handled by its bit
    // in the loop, because calling through a null member pointer is undefined.
    struct Step
    {
        std::uint32_t bit;
        Search search; // null: the world model or the dominoes, with their flags
    };
    // The order decides ties, because only a strictly nearer hit replaces the best one: if the
    // world model (0x2) and a laser (0x4) are both hit at 0.5, the world model wins. Moving a row
    // changes which object is picked where surfaces coincide.
    static const Step kOrder[] = {
        {0x2u, nullptr},
        {0x4u, &CTxBasicDominoSet::FindClosestLaser},
        {0x1u, nullptr},
        {0x20u, &CTxBasicDominoSet::FindClosestEnvironmentObject},
        {0x100u, &CTxBasicDominoSet::FindClosestCheckpoint},
        {0x10000u, &CTxBasicDominoSet::FindClosestCheckpointCenter},
        {0x80000u, &CTxBasicDominoSet::FindClosestObjective},
        {0x2000000u, &CTxBasicDominoSet::FindClosestFlyByPoint},
        {0x4000000u, &CTxBasicDominoSet::FindClosestChasePoint},
        {0x800000u, &CTxBasicDominoSet::FindClosestHint},
        {0x100000u, &CTxBasicDominoSet::FindClosestPulleyCtrlPoint},
        {0x200000u, &CTxBasicDominoSet::FindClosestPulleyRopeSegment},
        {0x2000u, &CTxBasicDominoSet::FindClosestWireCtrlPoint},
        {0x80u, &CTxBasicDominoSet::FindClosestWireSegment},
        {0x400000u, &CTxBasicDominoSet::FindClosestParrot},
        {0x8u, &CTxBasicDominoSet::FindClosestParticleEmitter},
        {0x200u, &CTxBasicDominoSet::FindClosestTrigger},
        {0x1000000u, &CTxBasicDominoSet::FindClosestGearSocket},
    };
    float best = -1.0f;
    int found = 0;
    for (const Step& step : kOrder)
    {
        if ((hintMask & step.bit) == 0)
            continue;
        // Fresh for every step, so that a search that misses can't leave an earlier step's object
        // or distance behind.
        CTxWorldObject* object = nullptr;
        ZelFindPolyResult candidate;
        int hit = 0;
        if (step.bit == 0x2u)
            hit = FindClosestWorldModelSubdivision(origin, direction, object, candidate, worldFlag);
        else if (step.bit == 0x1u)
            hit = FindClosestDomino(origin, direction, object, candidate, dominoFlags);
        else
            hit = (this->*step.search)(origin, direction, object, candidate);
        if (Better(hit, candidate, best))
        {
            // The object may be null here when the world model was hit without a matching object;
            // found is still set to 1.
            best = candidate.distance;
            out = object;
            result = candidate;
            found = 1;
        }
    }
    return found;
}

// Aims at a domino, picks the one of its snap rays that faces the viewer and starts nearest to
// him, and takes the point at the snap distance along that ray. The point is refused if something
// stands too close. On success the object is moved there if asked, the result is filled if given,
// and 1 is returned; every refusal comes before either happens.
int CTxBasicDominoSet::SmartSnap(CTxWorldObject* object, const VTriple& origin, const VTriple& direction, int move,
                                 int allDominoes, SMARTSNAP_RESULT* out)
{
    CTxWorldObject* aimed = nullptr;
    ZelFindPolyResult hit;
    // With allDominoes at 0 the flag 2 restricts the aim to the smart-snappable dominoes;
    // otherwise every domino in the shared model can be aimed at, view-only ones included.
    if (FindClosestDomino(origin, direction, aimed, hit, allDominoes == 0 ? 2u : 0u) == 0 || aimed == nullptr)
        return 0;
    // The reach is measured along the ray in the ray's own length.
    const float reach = hit.distance * std::sqrt(VecDot(direction, direction));
    const std::int32_t rays = aimed->GetSmartSnapRayCount();
    // For a direction 100 units long, a hit at 0.05 is 5 units away and within the reach of 7.4,
    // while one at 0.08 is 8 units away and refused.
    if (reach > kSnapReach || rays <= 0)
        return 0;
    int chosen = -1;
    float chosenDistance = 0.0f;
    VTriple chosenOrigin{};
    VTriple chosenDirection{};
    for (std::int32_t i = 0; i < rays; ++i)
    {
        VTriple rayOrigin{};
        VTriple rayDirection{};
        // A negative dot product means that the snap ray points back towards the viewer, so rays
        // leaving the far side are dropped. The negated form also drops a result that is not a
        // number.
        if (aimed->GetSmartSnapRay(i, rayOrigin, rayDirection) == 0 || !(VecDot(rayDirection, direction) < 0.0f))
            continue;
        const VTriple offset = VecSubtract(rayOrigin, origin);
        const float squared = VecDot(offset, offset);
        const float distance = squared < 0.00001f ? 0.0f : std::sqrt(squared);
        // A chosen index of -1 stands for no ray yet, as 0 is a valid distance. On equal distances
        // the lower index stays.
        if (chosen < 0 || distance < chosenDistance)
        {
            chosen = i;
            chosenDistance = distance;
            chosenOrigin = rayOrigin;
            chosenDirection = rayDirection;
        }
    }
    if (chosen < 0)
        return 0;
    const VTriple point = VecAdd(chosenOrigin, VecScale(chosenDirection, aimed->GetSmartSnapDistance()));

    // Nothing may stand between the aimed domino and the new one.
    const VTriple centre = aimed->GetCenter();
    VTriple away = VecSubtract(point, centre);
    VecNormalize(away);
    CTxWorldObject* obstacle = nullptr;
    ZelFindPolyResult blocked;
    // Mask 0x3 probes the world model and the dominoes, and flags of 0 let view-only dominoes
    // block as well. The direction has unit length, so the distance is in level units: a hit at
    // 3.0 refuses the snap, one at 4.0 does not. Starting the probe off the centre keeps it from
    // beginning in the middle of the aimed domino. The obstacle itself may be null and isn't read.
    if (FindClosestObject(VecAdd(centre, VecScale(away, kSnapProbeStart)), away, obstacle, blocked, 0x3u, 0, 0) != 0 &&
        blocked.distance < kSnapClearance)
        return 0;

    if (object != nullptr && move != 0)
    {
        const VTriple from = object->GetCenter();
        float shift[16];
        MatIdentity(shift);
        // Entries 12 to 14 hold the translation, and they take a difference, not a position: going
        // from x = 1 to x = 4 needs 3. The rest stays identity, so the object keeps its
        // orientation.
        shift[12] = point.x - from.x;
        shift[13] = point.y - from.y;
        shift[14] = point.z - from.z;
        object->Transform(shift, 1);
    }
    if (out != nullptr)
    {
        out->domino = aimed;
        out->x = point.x;
        out->y = point.y;
        out->z = point.z;
    }
    return 1;
}

VTriple CTxBasicDominoSet::FindIdealCheckpointCenter(const VTriple& eye, const VTriple& centre)
{
    VTriple direction = VecSubtract(centre, eye);
    // Equal points give no direction to normalize, so the centre is returned unchanged.
    if (VecDot(direction, direction) == 0.0f)
        return centre;
    VecNormalize(direction);
    CTxWorldObject* hit = nullptr;
    ZelFindPolyResult result;
    // Only the direction towards the centre counts from here on, not how far away it was. The
    // point is put at 95% of the distance, just in front of the surface: a hit at 20 units gives
    // 19.
    if (FindClosestObject(eye, direction, hit, result, 0x3u, 0, 0) != 0)
        return VecAdd(eye, VecScale(direction, 0.95f * result.distance));
    // With nothing hit, a downward ray is cut with the plane y = 0 instead. From a height of 10
    // with direction.y at -0.5 the plane is 20 units away, and the point lies 19 along the ray, at
    // height 0.5. The sign test also rules out a division by zero.
    if (direction.y < 0.0f)
        return VecAdd(eye, VecScale(direction, 0.95f * (-eye.y / direction.y)));
    return centre;
}

// The camera of a checkpoint looks from the checkpoint at its centre marker; without a marker
// the checkpoint's own centre is returned.
VTriple CTxBasicDominoSet::FindIdealCheckpointCenter(CTxCheckpoint* checkpoint)
{
    if (checkpoint == nullptr)
        return VTriple{0.0f, 0.0f, 0.0f};
    const VTriple eye = checkpoint->GetCenter();
    CTxCheckpointCenter* marker = checkpoint->GetCheckpointCenter();
    if (marker == nullptr)
        return eye;
    return FindIdealCheckpointCenter(eye, marker->GetCenter());
}
