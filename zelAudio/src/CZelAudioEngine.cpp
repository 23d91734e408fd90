/*
 * Keeps a pool of sources, a name-to-clip map and the listener's vectors, while subclasses supply
 * the creation and destruction of sources. Preallocation fills the pool, and each play takes the
 * source under the round robin index and moves the index on. Playing by name resolves the clip
 * first and then joins the same path.
 */
#include "zelAudioEngine.h"

#include "zelFileStream.h"
#include "zelStream.h"

CZelAudioEngine::CZelAudioEngine() = default;

CZelAudioEngine::~CZelAudioEngine() = default;

void CZelAudioEngine::Init() {}

void CZelAudioEngine::Destroy()
{
    while (m_aSourcePool.GetSize() > 0)
    {
        // The source is destroyed while its slot still holds the pointer; removing the slot
        // afterwards brings the next one to index 0.
        DestroySource(m_aSourcePool[0]);
        m_aSourcePool.RemoveAt(0);
    }
    m_nRoundRobin = 0;
}

CZelASoundClip* CZelAudioEngine::GetSoundClip(const char* name)
{
    if (!name)
        return nullptr;
    CZelASoundClip* clip = nullptr;
    // A name can be present with a null clip, in which case the lookup succeeds and null is still
    // returned.
    if (!m_mapClips.Lookup(CZelString(name), clip))
        return nullptr;
    return clip;
}

VTriple CZelAudioEngine::GetListenerPos()
{
    return m_vListenerPos;
}

void CZelAudioEngine::SetListenerPos(const VTriple& position)
{
    m_vListenerPos = position;
}

void CZelAudioEngine::GetListenerOrientation(VTriple& at, VTriple& up)
{
    at = m_vListenerAt;
    up = m_vListenerUp;
}

void CZelAudioEngine::SetListenerOrientation(const VTriple& at, const VTriple& up)
{
    m_vListenerAt = at;
    m_vListenerUp = up;
}

void CZelAudioEngine::StopAllSounds() {}

ZELDWORD CZelAudioEngine::PreallocateSoundSources(ZELDWORD count)
{
    // The cap applies to one call, so repeated calls can grow the pool beyond it.
    if (count > kMaxPreallocate)
        count = kMaxPreallocate;
    ZELDWORD added = 0;
    for (ZELDWORD i = 0; i < count; ++i)
    {
        CZelASource* source = CreateSource();
        if (!source)
            continue;
        m_aSourcePool.Add(source);
        ++added;
    }
    return added;
}

CZelASource* CZelAudioEngine::PlaySoundClip(const char* name, int loop)
{
    CZelASoundClip* clip = GetSoundClip(name);
    if (!clip)
        return nullptr;
    return PlaySoundClip(clip, loop);
}

CZelASource* CZelAudioEngine::PlaySoundClip(CZelASoundClip* clip, int loop)
{
    const ZELDWORD count = m_aSourcePool.GetSize();
    // An empty pool stops here, because 0 >= 0, which also keeps the modulo below from dividing by
    // zero.
    if (m_nRoundRobin >= count || !m_aSourcePool[m_nRoundRobin])
        return nullptr;
    CZelASource* source = m_aSourcePool[m_nRoundRobin];
    m_nRoundRobin = (m_nRoundRobin + 1) % count;
    source->PlaySoundClip(clip, loop);
    return source;
}

ESoundClipType CZelAudioEngine::DetectSoundClipType(const CZelString& fileName)
{
    CZelFileStream file(fileName, ZEL_FILESTREAM_READ);
    if (!file.IsValid())
        return ZEL_SOUNDCLIP_UNKNOWN;
    return CZelASoundClip::Detect(&file);
}

ESoundClipType CZelAudioEngine::DetectSoundClipType(CZelStream* stream)
{
    return CZelASoundClip::Detect(stream);
}
