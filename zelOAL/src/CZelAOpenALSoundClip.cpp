/*
 * Ties a clip to the sources that play it and reads the WAV header those sources stream by. A
 * source is listed here while it plays the clip, and the listing holds one reference on it. The
 * header is parsed at load when the data is already in memory, otherwise on a later request, and
 * the getters turn a missing header into 0.
 */
#include "CZelAOpenALSoundClip.h"

#include <new>

#include "CZelAOpenALEngine.h"
#include "CZelAOpenALSource.h"

CZelAOpenALSoundClip::CZelAOpenALSoundClip(CZelAOpenALEngine* engine, ESoundClipType type, CZelStream* stream,
                                           ZELDWORD size)
    : m_pEngine(engine)
{
    Load(type, stream, size);
}

CZelAOpenALSoundClip::~CZelAOpenALSoundClip()
{
    Clear();
}

void CZelAOpenALSoundClip::SetSoundClipName(const char* name)
{
    m_pEngine->SetSoundClipName(this, name);
}

// The players stop before the base clears, because a WAV source streams straight from the clip's
// own bytes.
void CZelAOpenALSoundClip::Clear()
{
    // StopPlayback takes the source off this list, so the list shrinks each turn.
    while (m_aPlayers.GetSize() > 0)
    {
        CZelAOpenALSource* source = m_aPlayers[0];
        const ZELDWORD before = m_aPlayers.GetSize();
        source->StopPlayback();
        // A source whose current clip is not this one does not unlink itself; removing it here
        // keeps the loop from running forever.
        if (m_aPlayers.GetSize() == before)
            RemoveSource(source);
    }
    delete m_pWaveInfo;
    m_pWaveInfo = nullptr;
    CZelASoundClip::Clear();
}

int CZelAOpenALSoundClip::Load(ESoundClipType type, CZelStream* stream, ZELDWORD size)
{
    const int result = CZelASoundClip::Load(type, stream, size);
    if (!result || m_eType != ZEL_SOUNDCLIP_WAV)
        return result;
    // Deferred data is parsed once it has been read (GetWaveFormatHeader).
    if (m_pData)
    {
        m_pWaveInfo = new (std::nothrow) _ZELWAVEINFO;
        if (m_pWaveInfo)
            zelAParseWave(m_pData, m_nDataSize, *m_pWaveInfo);
    }
    return result;
}

void CZelAOpenALSoundClip::AddSource(CZelAOpenALSource* source)
{
    if (!source || m_aPlayers.DoesExist(source))
        return;
    source->AddRef();
    m_aPlayers.Add(source);
}

void CZelAOpenALSoundClip::RemoveSource(CZelAOpenALSource* source)
{
    if (!source || !m_aPlayers.DoesExist(source))
        return;
    // The entry goes before the reference: the release may destroy the source, and the list must
    // not keep its pointer.
    m_aPlayers.EnsureNotExists(source);
    source->Release();
}

const _ZELWAVEINFO* CZelAOpenALSoundClip::GetWaveFormatHeader()
{
    if (m_eType != ZEL_SOUNDCLIP_WAV)
        return nullptr;
    // A clip whose data record came before its type record kept the data in its file: the header
    // is read once the data is in memory.
    if (!m_pWaveInfo && m_pData)
    {
        // A failed allocation leaves the pointer null, so the next request tries again.
        m_pWaveInfo = new (std::nothrow) _ZELWAVEINFO;
        if (m_pWaveInfo)
            zelAParseWave(m_pData, m_nDataSize, *m_pWaveInfo);
    }
    return m_pWaveInfo;
}

ZELDWORD CZelAOpenALSoundClip::GetWaveDataSize()
{
    const _ZELWAVEINFO* info = GetWaveFormatHeader();
    return info ? info->pcmDataSize : 0;
}

ZELDWORD CZelAOpenALSoundClip::GetWaveFrequency()
{
    const _ZELWAVEINFO* info = GetWaveFormatHeader();
    return info && info->kind != ZEL_WAVE_NONE ? info->format.samplesPerSec : 0;
}

ZELDWORD CZelAOpenALSoundClip::GetWaveDataOffset()
{
    const _ZELWAVEINFO* info = GetWaveFormatHeader();
    return info ? info->pcmDataOffset : 0;
}

ALenum CZelAOpenALSoundClip::GetWaveALFormat()
{
    const _ZELWAVEINFO* info = GetWaveFormatHeader();
    if (!info)
        return 0;
    const char* name = zelAWaveFormatName(*info);
    const ALenum format = name ? alGetEnumValue(name) : 0;
    // Any value that is not positive counts as an unknown format, which leaves StartWaveStream
    // only 0 to test for.
    return format > 0 ? format : 0;
}
