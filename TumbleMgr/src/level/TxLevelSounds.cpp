// The level's motion and pulley sounds: one looped source per sound name, placed at the
// speed-weighted centre of the objects using that sound (for motion sounds, those that struck
// something in the last 0.1 s; for pulley sounds, moving loads hanging on a pulley rope), louder
// the closer together and faster they are. Sources are made on first need and kept for the level;
// a name no eligible object uses plays on at gain 0.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxCords.h"
#include "TxSoundClipMgr.h"
#include "TxWorldObjectIterator.h"
#include "zelASource.h"

namespace
{

constexpr float kReferenceSpeed = 20.0f;
constexpr float kMaxMotionGain = 0.8f;
constexpr float kRecentCollision = 0.1f;

float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

void CTxBasicDominoSet::AddMotionSoundObject(CTxWorldObject* object)
{
    if (object != nullptr)
        m_MotionSoundObjects.EnsureExists(object);
}

namespace
{

// The objects each sound name plays for now, by name in name order: the order sources are made in
// never depends on the objects. A name with an empty list plays on at gain 0.
using SoundLists = std::map<std::string, std::vector<CTxWorldObject*>>;

// The kept source playing this name (case-insensitive), made and started looped on first need;
// null without audio.
CZelASource* SourceFor(CTxoSoundClipMgr* manager, T_ZELArray<CZelASource*>& sources, const std::string& name)
{
    for (ZELDWORD i = 0; i < sources.GetSize(); ++i)
    {
        const char* sourceName = sources[i]->GetName();
        if (sourceName != nullptr && strcasecmp(sourceName, name.c_str()) == 0)
            return sources[i];
    }
    CZelASource* source = manager->CreateSource();
    if (source == nullptr)
        return nullptr;
    source->SetName(name.c_str());
    sources.Add(source);
    PlayObjectSoundClip(source, name.c_str(), 1);
    return source;
}

// Places the source at the speed-weighted centre of the objects, louder the closer together and
// faster they are.
void PlaceAtObjects(CZelASource* source, const std::vector<CTxWorldObject*>& list)
{
    const float n = static_cast<float>(list.size());
    std::vector<float> weights;
    std::vector<VTriple> centres;
    VTriple sum{0.0f, 0.0f, 0.0f};
    for (CTxWorldObject* object : list)
    {
        const float weight = std::min(1.0f, Length(object->GetVelocity()) / kReferenceSpeed);
        const VTriple p = object->GetCenter();
        weights.push_back(weight);
        centres.push_back(p);
        sum = VTriple{sum.x + weight * p.x, sum.y + weight * p.y, sum.z + weight * p.z};
    }
    const VTriple centre{sum.x / n, sum.y / n, sum.z / n};
    float g = 0.0f;
    for (std::size_t i = 0; i < centres.size(); ++i)
    {
        const VTriple d{centres[i].x - centre.x, centres[i].y - centre.y, centres[i].z - centre.z};
        g += weights[i] / std::max(1.0f, Length(d));
    }
    source->SetPosition(centre);
    source->SetGain(kMaxMotionGain * std::min(1.0f, g));
}

void PlayLists(CTxoSoundClipMgr* manager, T_ZELArray<CZelASource*>& sources, const SoundLists& lists)
{
    for (const auto& [name, list] : lists)
    {
        // Without audio the name stays silent.
        CZelASource* source = SourceFor(manager, sources, name);
        if (source == nullptr)
            continue;
        if (list.empty())
            source->SetGain(0.0f);
        else
            PlaceAtObjects(source, list);
    }
}

void ReleaseSources(T_ZELArray<CZelASource*>& sources)
{
    CTxoSoundClipMgr* manager = GetSoundClipManager();
    for (ZELDWORD i = 0; i < sources.GetSize(); ++i)
        if (manager != nullptr)
            manager->DestroySource(sources[i]);
    sources.Clear();
}

} // namespace

void CTxBasicDominoSet::UpdateMotionSounds()
{
    CTxoSoundClipMgr* manager = GetSoundClipManager();
    if (manager == nullptr)
        return;
    const float now = GetElapsedTime();
    SoundLists lists;
    for (ZELDWORD i = 0; i < m_MotionSoundObjects.GetSize(); ++i)
    {
        CTxWorldObject* object = m_MotionSoundObjects[i];
        const CZelString name = object->GetMotionSound();
        if (name.IsEmpty())
            continue;
        std::vector<CTxWorldObject*>& list = lists[name.GetString()];
        const float struck = object->GetLastCollisionTime();
        if (struck != -1.0f && now - struck < kRecentCollision)
            list.push_back(object);
    }
    PlayLists(manager, m_MotionSources, lists);
}

void CTxBasicDominoSet::UpdatePulleySounds()
{
    CTxoSoundClipMgr* manager = GetSoundClipManager();
    if (manager == nullptr)
        return;
    SoundLists lists;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* point = GetFirstObject(TX_HINT_PULLEY_CTRL_POINT, iterator); point != nullptr;
         point = GetNextObject(iterator))
    {
        auto* cordPoint = dynamic_cast<CTxCordCtrlPoint*>(point);
        CTxWorldObject* parent = cordPoint != nullptr ? cordPoint->GetParentObject() : nullptr;
        if (parent == nullptr || parent->GetPhysicsBodyType() != TX_BODY_INTERACTIVE)
            continue;
        const CZelString name = parent->GetPulleySound();
        if (name.IsEmpty())
            continue;
        // Once per control point: a load hanging on two ropes counts twice.
        std::vector<CTxWorldObject*>& list = lists[name.GetString()];
        if (Length(parent->GetVelocity()) > 0.0f)
            list.push_back(parent);
    }
    PlayLists(manager, m_PulleySources, lists);
}

void CTxBasicDominoSet::ForgetRunState()
{
    m_DominoesInMotion.Clear();
    m_ObjectsInMotion.Clear();
    m_ObjectTimesInMotion.Clear();
    m_MotionSoundObjects.Clear();
    m_ActiveWindObjects.Clear();
    m_AddedDuringSim.Clear();
    m_RemovedDuringSim.Clear();
    m_LevelTimerIds.Clear();
    m_LevelTimerTimes.Clear();
    m_pPushedDomino = nullptr;
    ReleaseMotionSources();
}

void CTxBasicDominoSet::ReleaseMotionSources()
{
    ReleaseSources(m_MotionSources);
    ReleaseSources(m_PulleySources);
}
