// The level's circuits and laser paths: terminals joined to their nearest free wire point, the
// wiring graph, the depth-first search for closed loops, the power events of a run, and every
// laser's trace. Also what the level forgets of an object's wiring when the object leaves.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCircuit.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxLaser.h"
#include "TxMatrix.h"
#include "TxSoundClipMgr.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

namespace
{

// The comparison against this is strict: a free point 5.9 away is joined, one exactly 6 away is
// not.
constexpr float kTerminalReach = 6.0f;
constexpr float kHumDistance = 400.0f;
constexpr float kHumGain = 0.6f;

// Linear fade: 0.6 at distance 0, 0.3 at 200, and 0 from 400 on, where the min keeps the gain from
// going negative.
float HumGain(float distance)
{
    return kHumGain - kHumGain * std::min(distance, kHumDistance) / kHumDistance;
}

// The looping hum source, made on first need (none without the sound clip manager).
void EnsureHum(void*& source, const char* clip)
{
    // An existing source is kept, so the clip is started once and later calls cost nothing. The
    // parameter is a reference because the caller's member has to receive the new source.
    if (source != nullptr)
        return;
    CTxoSoundClipMgr* manager = GetSoundClipManager();
    if (manager == nullptr)
        return;
    source = manager->CreateSource();
    if (source != nullptr)
        PlayObjectSoundClip(source, clip, TX_SOUND_KEEP_SOURCE);
}

bool Contains(const T_ZELArray<CTxCordCtrlPoint*>& path, CTxCordCtrlPoint* point)
{
    for (ZELDWORD i = 0; i < path.GetSize(); ++i)
        if (path[i] == point)
            return true;
    return false;
}

float Distance(const VTriple& a, const VTriple& b)
{
    const VTriple d = VecSubtract(b, a);
    return std::sqrt(VecDot(d, d));
}

// Where a wire point stands: its matrix's place. Its bounds come from its model and need not have
// followed it (a point loaded from a file or moved by a script).
VTriple PointPlace(const CTxCordCtrlPoint* point)
{
    const float* m = point->GetMatrix();
    return VTriple{m[12], m[13], m[14]};
}

// Whether the object (or group) already has its power noted.
template <class T> bool Noted(const std::vector<std::pair<T*, int>>& noted, const T* what)
{
    return std::any_of(noted.begin(), noted.end(), [what](const auto& entry) { return entry.first == what; });
}

} // namespace

// Uses find and not operator[], so asking about an unconnected terminal gives null and leaves no
// empty entry in the map.
CTxCordCtrlPoint* CTxBasicDominoSet::GetTerminalConnection(CTxCordCtrlPoint* terminal) const
{
    const auto found = m_TerminalConnections.find(terminal);
    return found != m_TerminalConnections.end() ? found->second : nullptr;
}

// A null segment is ignored, so callers may pass the result of a failed cast directly.
void CTxBasicDominoSet::AddSegmentToGraph(CircuitGraph& graph, CTxCordSegment* segment)
{
    if (segment != nullptr)
        AddSegmentToGraph(graph, segment->GetEndpointA(), segment->GetEndpointB());
}

// The graph is undirected: each edge is noted under both of its ends. Two segments between the
// same points simply list the neighbour twice.
void CTxBasicDominoSet::AddSegmentToGraph(CircuitGraph& graph, CTxCordCtrlPoint* a, CTxCordCtrlPoint* b)
{
    if (a == nullptr || b == nullptr)
        return;
    graph[a].push_back(b);
    graph[b].push_back(a);
}

int CTxBasicDominoSet::DoesCircuitExist(const T_ZELArray<CTxCordCtrlPoint*>& path)
{
    for (ZELDWORD i = 0; i < m_LevelCircuits.GetSize(); ++i)
        if (m_LevelCircuits[i]->IsSameCircuit(path))
            return 1;
    return 0;
}

// Depth-first search for a way back to path[0]. The last entry is where the search stands and the
// one before it is where it came from, so the path needs at least two entries. With T joined to A,
// A to B and B to T, a call with {T, A} adds B, meets T again and records {T, A, B}. Returns 1 at
// the first loop, and the path is back to its entry state on every return.
int CTxBasicDominoSet::DetectAndFlagClosedCircuits(CircuitGraph& graph, T_ZELArray<CTxCordCtrlPoint*>& path)
{
    if (path.GetSize() <= 1)
        return 0;
    CTxCordCtrlPoint* start = path[0];
    // Stepping straight back is barred, otherwise a single wire T to A would count as a loop.
    CTxCordCtrlPoint* previous = path[path.GetSize() - 2];
    CTxCordCtrlPoint* current = path[path.GetSize() - 1];
    const auto found = graph.find(current);
    if (found == graph.end())
        return 0;
    // A copy: the search below may add arrays to the graph, never to this one.
    const std::vector<CTxCordCtrlPoint*> neighbours = found->second;
    for (CTxCordCtrlPoint* n : neighbours)
    {
        if (n == nullptr || n == previous)
            continue;
        // A point on a non-conducting object blocks the way; a point without a parent lets it
        // through. The test comes before the check for the start, so it holds for the closing step
        // too.
        CTxWorldObject* parent = n->GetParentObject();
        if (parent != nullptr && parent->IsConductive() == 0)
            continue;
        // This has to come before the Contains test: the start is itself in the path and would be
        // skipped there, and no loop would ever close.
        if (n == start)
        {
            // A loop already recorded, for example from another terminal on it, still counts as
            // found, so the caller stops searching without a second circuit being made.
            if (DoesCircuitExist(path))
                return 1;
            auto* circuit = new CTxCircuit(path);
            // Points and objects now refer to the circuit, which the level owns through
            // m_LevelCircuits. CTxBasicDominoSet::ClearCircuitList drops these references before
            // it deletes the circuit.
            for (ZELDWORD i = 0; i < path.GetSize(); ++i)
                path[i]->AddCircuit(circuit);
            for (ZELDWORD i = 0; i < circuit->GetObjectCount(); ++i)
                circuit->GetObject(i)->AddCircuit(circuit);
            m_LevelCircuits.Add(circuit);
            return 1;
        }
        // A point may stand only once in the path, which also bounds the depth of the recursion by
        // the number of points.
        if (Contains(path, n))
            continue;
        path.Add(n);
        const int closed = DetectAndFlagClosedCircuits(graph, path);
        // Undo the step before the next neighbour is tried. After a dead end the point is free
        // again and may be walked on another route, so a densely wired level can cost many visits
        // to the same point.
        path.RemoveAt(path.GetSize() - 1);
        if (closed != 0)
            return 1;
    }
    return 0;
}

// Empties the circuit lists of wire points, their parents and the level first, and deletes the
// circuits last, so that none of those lists is left holding a deleted circuit.
void CTxBasicDominoSet::ClearCircuitList()
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_WIRE_CTRL_POINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        // The qualified name calls the base version directly, whatever a derived class overrides.
        object->CTxWorldObject::ClearCircuitList();
        if (auto* point = dynamic_cast<CTxCordCtrlPoint*>(object))
            if (point->GetParentObject() != nullptr)
                point->GetParentObject()->CTxWorldObject::ClearCircuitList();
    }
    // The qualification is essential here: a plain ClearCircuitList() would call this same method
    // without end.
    CTxWorldObject::ClearCircuitList();
    for (ZELDWORD i = 0; i < m_LevelCircuits.GetSize(); ++i)
        delete m_LevelCircuits[i];
    m_LevelCircuits.Clear();
}

// Rebuilds all connections and circuits from nothing. The power of each parent and group is noted
// before the old circuits go and compared once the new ones stand, so the numbered steps must keep
// their order.
void CTxBasicDominoSet::RecalculateCircuitPaths()
{
    if (!GetAllowRecalculateCircuitPaths())
        return;
    // 1. Terminals and free points, and the power of every parent before.
    std::vector<CTxCordCtrlPoint*> terminals;
    std::vector<CTxCordCtrlPoint*> free;
    std::vector<std::pair<CTxWorldObject*, int>> parentsBefore;
    std::vector<std::pair<CTxWorldObjectGroup*, int>> groupsBefore;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_WIRE_CTRL_POINT, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        auto* point = dynamic_cast<CTxCordCtrlPoint*>(object);
        if (point == nullptr)
            continue;
        CTxWorldObject* parent = point->GetParentObject();
        const CTxVariant* terminal = point->GetProperty("Terminal");
        // A terminal needs a visible parent and a nonzero "Terminal" property. Every other point
        // counts as free, including one whose parent is hidden, and can be taken by a terminal in
        // step 3.
        if (parent != nullptr && parent->GetVisible() != 0 && terminal != nullptr && terminal->AsNumber() != 0.0)
            terminals.push_back(point);
        else
            free.push_back(point);
        // Each object and group once, so one with several terminals hears a change once.
        if (parent != nullptr && !Noted(parentsBefore, parent))
            parentsBefore.emplace_back(parent, parent->HasPower());
        CTxWorldObjectGroup* group = parent != nullptr ? parent->GetGroup() : nullptr;
        if (group != nullptr && !Noted(groupsBefore, group))
            groupsBefore.emplace_back(group, group->HasPower());
    }
    // 2. Forget the old circuits and connections.
    ClearCircuitList();
    m_TerminalConnections.clear();
    // 3. Each terminal takes its nearest free point closer than the reach.
    for (CTxCordCtrlPoint* terminal : terminals)
    {
        if (free.empty())
        {
            // Step 4 puts the terminals' temporary segments into the graph, so one kept from an
            // earlier pass must not remain on an unconnected terminal.
            terminal->EnsureNotTempSegment();
            continue;
        }
        const VTriple centre = PointPlace(terminal);
        std::size_t nearest = 0;
        float best = Distance(centre, PointPlace(free[0]));
        for (std::size_t i = 1; i < free.size(); ++i)
        {
            const float d = Distance(centre, PointPlace(free[i]));
            // On equal distances the earlier point in the list wins.
            if (d < best)
            {
                best = d;
                nearest = i;
            }
        }
        if (best >= kTerminalReach)
        {
            terminal->EnsureNotTempSegment();
            continue;
        }
        CTxCordCtrlPoint* point = free[nearest];
        // A free point serves one terminal only, and terminals choose in list order, not by
        // overall closeness. If T1 is 4 from P and T2 only 1, T1 still gets P when it comes first,
        // and T2 must look among the rest.
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(nearest));
        CTxCordSegment* segment = terminal->EnsureTempSegment();
        m_TerminalConnections[terminal] = point;
        segment->SetEndpointA(terminal);
        segment->SetEndpointB(point);
        segment->SetColor(Color4{0.8f, 0.8f, 0.0f, 1.0f});
        // With an editor module the segment stays visible even if one of its ends is hidden.
        if ((terminal->GetVisible() == 0 || point->GetVisible() == 0) && GetEditorModule() == nullptr)
            segment->SetVisible(0, 1);
        // Only after both endpoints are set, since the mesh runs between them.
        segment->RebuildMesh();
        segment->CalculateBounds();
    }
    // 4. The graph: wire segments, then the terminals' own segments.
    CircuitGraph graph;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_WIRE_SEGMENT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        AddSegmentToGraph(graph, dynamic_cast<CTxCordSegment*>(object));
    for (CTxCordCtrlPoint* terminal : terminals)
        AddSegmentToGraph(graph, terminal->GetTempSegment());
    // 5. An object conducts between its own terminals.
    for (std::size_t i = 0; i < terminals.size(); ++i)
        for (std::size_t j = i + 1; j < terminals.size(); ++j)
            if (terminals[i]->GetParentObject() == terminals[j]->GetParentObject())
                AddSegmentToGraph(graph, terminals[i], terminals[j]);
    // 6. One loop at most from each terminal without power.
    for (CTxCordCtrlPoint* terminal : terminals)
    {
        // A loop found from an earlier terminal may already power this one.
        if (terminal->HasPower())
            continue;
        const auto found = graph.find(terminal);
        if (found == graph.end())
            continue;
        const std::vector<CTxCordCtrlPoint*> neighbours = found->second;
        for (CTxCordCtrlPoint* n : neighbours)
        {
            // A fresh path for each first step, holding two points because the search needs to
            // know where it came from.
            T_ZELArray<CTxCordCtrlPoint*> path;
            path.Add(terminal);
            path.Add(n);
            if (DetectAndFlagClosedCircuits(graph, path) != 0)
                break;
        }
    }
    // 7. During a run, objects hear when their power changed.
    if (!IsSimulationRunning())
        return;
    // Only changes are reported: an object powered both before and after hears nothing, even if
    // its circuit is a new one. All circuits are in place before the first handler runs.
    for (const auto& [parent, before] : parentsBefore)
    {
        const int now = parent->HasPower();
        if (before != 0 && now == 0)
            parent->OnDisconnectedFromPoweredCircuit();
        else if (before == 0 && now != 0)
            parent->OnConnectedToPoweredCircuit();
    }
    for (const auto& [group, before] : groupsBefore)
    {
        const int now = group->HasPower();
        if (before != 0 && now == 0)
            group->OnDisconnectedFromPoweredCircuit();
        else if (before == 0 && now != 0)
            group->OnConnectedToPoweredCircuit();
    }
    // 8. The circuit hum while a wire exists and some circuit is powered.
    bool powered = false;
    for (ZELDWORD i = 0; i < m_LevelCircuits.GetSize() && !powered; ++i)
        powered = m_LevelCircuits[i]->HasPower() != 0;
    const bool wanted = powered && GetFirstObject(TX_HINT_WIRE_SEGMENT, iterator) != nullptr;
    // When the hum is not wanted its source is only silenced, and the next powered circuit uses it
    // again.
    if (wanted)
    {
        EnsureHum(m_pCircuitHum, "circuit_hum");
        RepositionAmbientSounds();
    }
    else if (m_pCircuitHum != nullptr)
        SetSoundClipGain(m_pCircuitHum, 0.0f);
}

// Sets each hum's gain from the source nearest to the listener, not from a sum over all of them.
void CTxBasicDominoSet::RepositionAmbientSounds()
{
    if (!IsSimulationRunning())
        return;
    const VTriple listener = GetAudioListenerPosition();
    CTxWorldObjectIterator iterator;
    if (m_pLaserHum != nullptr)
    {
        // -1 means that no laser has been measured yet; if it stays so, the gain becomes 0.
        float nearest = -1.0f;
        for (ZELDWORD i = 0; i < m_Lasers.GetSize(); ++i)
            if (auto* laser = dynamic_cast<CTxLaser*>(m_Lasers[i]))
            {
                const float d = laser->CalculateDistanceFromPoint(listener);
                nearest = nearest < 0.0f ? d : std::min(nearest, d);
            }
        SetSoundClipGain(m_pLaserHum, nearest < 0.0f ? 0.0f : HumGain(nearest));
    }
    if (m_pCircuitHum != nullptr)
    {
        float nearest = -1.0f;
        for (CTxWorldObject* object = GetFirstObject(TX_HINT_WIRE_SEGMENT, iterator); object != nullptr;
             object = GetNextObject(iterator))
        {
            auto* wire = dynamic_cast<CTxCordSegment*>(object);
            if (wire == nullptr || wire->HasPower() == 0)
                continue;
            const float d = wire->CalculateDistanceFromPoint(listener);
            // A negative distance is passed over, since it would be mistaken for the "none yet"
            // mark.
            if (d >= 0.0f)
                nearest = nearest < 0.0f ? d : std::min(nearest, d);
        }
        SetSoundClipGain(m_pCircuitHum, nearest < 0.0f ? 0.0f : HumGain(nearest));
    }
}

void CTxBasicDominoSet::ReleaseHumSources()
{
    CTxoSoundClipMgr* manager = GetSoundClipManager();
    // Addresses of the members, so that the loop can also null them. That happens even without a
    // manager, and EnsureHum will then make new sources when needed.
    for (void** source : {&m_pLaserHum, &m_pCircuitHum})
    {
        if (*source != nullptr && manager != nullptr)
            manager->DestroySource(static_cast<CZelASource*>(*source));
        *source = nullptr;
    }
}

void CTxBasicDominoSet::RecalculateLaserPaths()
{
    if (!GetAllowRecalculateLaserPath())
        return;
    // Dominoes that moved during the run are met where they now stand.
    if (m_Lasers.GetSize() != 0)
        for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
            if (CTxDomino* domino = m_Dominoes[i] != nullptr ? m_Dominoes[i]->AsDomino() : nullptr;
                domino != nullptr && domino->HasStalePickFaces())
                domino->RefreshPickFaces();
    // The traces come after the pick faces are refreshed, or beams would be met where dominoes
    // used to stand.
    for (ZELDWORD i = 0; i < m_Lasers.GetSize(); ++i)
        if (auto* laser = dynamic_cast<CTxLaser*>(m_Lasers[i]))
            laser->RecalculatePath();
    if (m_Lasers.GetSize() != 0 && IsSimulationRunning())
    {
        EnsureHum(m_pLaserHum, "laser_hum");
        RepositionAmbientSounds();
    }
    else if (m_Lasers.GetSize() == 0 && m_pLaserHum != nullptr)
        SetSoundClipGain(m_pLaserHum, 0.0f);
}

// Cuts the references that lasers, circuits, terminal connections and wire or pulley points hold
// to the object. Null is ignored.
void CTxBasicDominoSet::ForgetWiringOf(CTxWorldObject* object)
{
    if (object == nullptr)
        return;
    for (ZELDWORD i = 0; i < m_Lasers.GetSize(); ++i)
        if (auto* laser = dynamic_cast<CTxLaser*>(m_Lasers[i]))
            if (laser->GetEndContact() == object)
                laser->SetEndContact(nullptr);
    const std::uint32_t hint = object->GetHint();
    const bool wire = hint == TX_HINT_WIRE_CTRL_POINT || hint == TX_HINT_WIRE_SEGMENT;
    // All circuits of the level go, not just those of this object; RecalculateCircuitPaths finds
    // the remaining ones again.
    if (wire || object->GetCircuitCount() != 0)
        ClearCircuitList();
    // The object may be either end of a connection. Erasing invalidates the iterator, so the walk
    // continues from the one erase returns.
    for (auto it = m_TerminalConnections.begin(); it != m_TerminalConnections.end();)
        if (it->first == object || it->second == object)
            it = m_TerminalConnections.erase(it);
        else
            ++it;
    if (!object->HasRelatedWirePoints())
        return;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* other = GetFirstObject(TX_HINT_WIRE_CTRL_POINT | TX_HINT_PULLEY_CTRL_POINT, iterator);
         other != nullptr; other = GetNextObject(iterator))
        if (auto* point = dynamic_cast<CTxCordCtrlPoint*>(other))
            if (point->GetParentObject() == object)
            {
                // Both directions of the link are undone, the object's list of points and the
                // point's parent.
                object->RemoveRelatedWirePoint(point);
                point->SetParentObject(nullptr);
            }
}
