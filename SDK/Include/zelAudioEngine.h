// The audio engine: clips by name, a small pool of sources for fire-and-forget sounds chosen
// round-robin, and the listener.
//
// A driver module implements it (the host loads the module named by the game-engine property
// "AudioModule" and calls its "CreateAudioEngine" export), then calls Init; at shutdown Destroy
// runs before the module's "DestroyAudioEngine" export. Clips belong to the engine: LoadSoundClip
// and GetSoundClip return them without a reference. A source from CreateSource belongs to its
// caller, who ends it with DestroySource. Pooled sources belong to the engine.
//
// The engine takes no lock: its operations are called from one thread at a time.
#pragma once

#include "zelASoundClip.h"
#include "zelASource.h"
#include "zelArray.h"
#include "zelAudioTypes.h"
#include "zelEngine.h"
#include "zelMap.h"
#include "zelMathTypes.h"
#include "zelString.h"

class CZelStream;

class ZEL_API CZelAudioEngine : public CZelEngine
{
public:
    // At most this many sources join the pool per PreallocateSoundSources call.
    static constexpr ZELDWORD kMaxPreallocate = 4;

    CZelAudioEngine();
    ~CZelAudioEngine() override;

    CZelAudioEngine(const CZelAudioEngine&) = delete;
    CZelAudioEngine& operator=(const CZelAudioEngine&) = delete;

    // A file-dialog filter of the formats the driver plays.
    virtual const char* GetSupportedAudioFormats() = 0;
    // The base does nothing.
    virtual void Init();
    // Destroys the pooled sources (DestroySource on each, front first) and empties the pool.
    virtual void Destroy();
    // The clip of the name, loaded from size bytes of the stream when the name has none yet (a
    // null name: an unnamed clip that the caller owns). With reload set, an existing clip of the
    // name is cleared and read again; without it nothing is read.
    virtual CZelASoundClip* LoadSoundClip(const char* name, ESoundClipType type, CZelStream* stream, ZELDWORD size,
                                          int reload) = 0;
    // The clip of the name; null when none (also after the clip was destroyed).
    virtual CZelASoundClip* GetSoundClip(const char* name);
    // Stops the clip's sources and releases it; its name finds nothing afterwards.
    virtual void DestroySoundClip(CZelASoundClip* clip) = 0;
    // A new source with one reference, which belongs to the caller.
    virtual CZelASource* CreateSource() = 0;
    // Stops the source and releases the creator's reference.
    virtual void DestroySource(CZelASource* source) = 0;
    virtual VTriple GetListenerPos();
    virtual void SetListenerPos(const VTriple& position);
    virtual void GetListenerOrientation(VTriple& at, VTriple& up);
    virtual void SetListenerOrientation(const VTriple& at, const VTriple& up);
    virtual void StopSoundSource(CZelASource* source) = 0;
    // The base does nothing.
    virtual void StopAllSounds();

    // Creates min(count, 4) sources and adds the ones made to the pool; returns how many.
    ZELDWORD PreallocateSoundSources(ZELDWORD count);
    // Plays the named clip on the next pooled source; null without such a clip.
    CZelASource* PlaySoundClip(const char* name, int loop);
    // Plays the clip on the pooled source at the round-robin index and moves the index on;
    // returns that source, or null for an empty pool. A source still playing ignores the request.
    CZelASource* PlaySoundClip(CZelASoundClip* clip, int loop);
    // The type of a file from its first bytes; ZEL_SOUNDCLIP_UNKNOWN when it does not open.
    static ESoundClipType DetectSoundClipType(const CZelString& fileName);
    static ESoundClipType DetectSoundClipType(CZelStream* stream);

    const T_ZELArray<CZelASource*>& GetSourcePool() const { return m_aSourcePool; }

protected:
    // A name may map to null once its clip was destroyed.
    T_ZELMap<CZelString, CZelASoundClip*> m_mapClips;
    T_ZELArray<CZelASource*> m_aSourcePool;
    ZELDWORD m_nRoundRobin = 0;
    VTriple m_vListenerPos{0.0f, 0.0f, 0.0f};
    VTriple m_vListenerAt{0.0f, 0.0f, 0.0f};
    VTriple m_vListenerUp{0.0f, 0.0f, 0.0f};
};
