// A clip of the OpenAL driver: the base clip plus, for WAV, its parsed header, and the sources
// that play it. Loading, clearing and destruction run on the audio thread; clearing or destroying
// a clip stops every source that plays it.
#pragma once

#include <AL/al.h>

#include "ZelWaveInfo.h"
#include "zelASoundClip.h"
#include "zelArray.h"

class CZelAOpenALEngine;
class CZelAOpenALSource;

class CZelAOpenALSoundClip : public CZelASoundClip
{
public:
    // Loads the clip from the stream (see Load).
    CZelAOpenALSoundClip(CZelAOpenALEngine* engine, ESoundClipType type, CZelStream* stream, ZELDWORD size);
    // Stops the players first.
    ~CZelAOpenALSoundClip() override;

    // Asks the engine to rename the clip in its map.
    void SetSoundClipName(const char* name) override;
    // Stops every player, then clears the clip.
    void Clear() override;
    // The base load; a WAV clip then has its header parsed (a WAV without usable chunks still
    // loads, and is refused when played).
    int Load(ESoundClipType type, CZelStream* stream, ZELDWORD size) override;

    // Takes one reference on the source unless it is listed already.
    void AddSource(CZelAOpenALSource* source);
    // Drops the listed source and its reference.
    void RemoveSource(CZelAOpenALSource* source);
    ZELDWORD GetPlayerCount() const { return m_aPlayers.GetSize(); }

    // The WAV header; parsed again from the data when the data came in after the load.
    const _ZELWAVEINFO* GetWaveFormatHeader();
    ZELDWORD GetWaveDataSize();
    ZELDWORD GetWaveFrequency();
    ZELDWORD GetWaveDataOffset();
    // The OpenAL format of the WAV data, 0 when there is none (audio thread only).
    ALenum GetWaveALFormat();

private:
    CZelAOpenALEngine* m_pEngine;
    _ZELWAVEINFO* m_pWaveInfo = nullptr;
    T_ZELArray<CZelAOpenALSource*> m_aPlayers;
};
