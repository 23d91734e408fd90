// The level's motion sounds: one looped source per motion-sound name, placed at the speed-weighted
// centre of the objects using that sound that struck something in the last 0.1 s, louder the
// closer together and faster they are. Sources are made on first need and kept for the level; a
// name no eligible object uses plays on at gain 0.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxSoundClipMgr.h"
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

void CTxBasicDominoSet::UpdateMotionSounds()
{
    CTxoSoundClipMgr* manager = GetSoundClipManager();
    if (manager == nullptr)
        return;
    const float now = GetElapsedTime();
    // By name, in name order: the order sources are made in never depends on the objects.
    std::map<std::string, std::vector<CTxWorldObject*>> lists;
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
    for (const auto& [name, list] : lists)
    {
        CZelASource* source = nullptr;
        for (ZELDWORD i = 0; i < m_MotionSources.GetSize() && source == nullptr; ++i)
        {
            const char* sourceName = m_MotionSources[i]->GetName();
            if (sourceName != nullptr && strcasecmp(sourceName, name.c_str()) == 0)
                source = m_MotionSources[i];
        }
        if (source == nullptr)
        {
            source = manager->CreateSource();
            // Without audio the name stays silent.
            if (source == nullptr)
                continue;
            source->SetName(name.c_str());
            m_MotionSources.Add(source);
            PlayObjectSoundClip(source, name.c_str(), 1);
        }
        if (list.empty())
        {
            source->SetGain(0.0f);
            continue;
        }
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
    CTxoSoundClipMgr* manager = GetSoundClipManager();
    for (ZELDWORD i = 0; i < m_MotionSources.GetSize(); ++i)
        if (manager != nullptr)
            manager->DestroySource(m_MotionSources[i]);
    m_MotionSources.Clear();
}
