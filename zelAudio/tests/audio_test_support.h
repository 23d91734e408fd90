// An engine without a device for the library tests: sources record what they are asked to play,
// clips are kept by name as a driver keeps them.
#pragma once

#include <string>
#include <vector>

#include "zelAudio.h"

// Logs each clip and loop value it is given instead of making sound, so a test can tell which
// pooled source was picked and how often.
class RecordingSource : public CZelASource
{
public:
    explicit RecordingSource(CZelAudioEngine* engine, int id) : CZelASource(engine), m_nId(id) {}

    void PlaySoundClip(CZelASoundClip* clip, int loop) override { plays.push_back({clip, loop}); }
    void PlaySoundTrack(const T_ZELArray<CZelASoundClip*>&, int) override {}
    void Stop() override { ++stops; }
    int IsPlaying() override { return 0; }

    struct Play
    {
        CZelASoundClip* clip;
        int loop;
    };
    int m_nId;
    std::vector<Play> plays;
    int stops = 0;
};

class PlainClip : public CZelASoundClip
{
public:
    void SetSoundClipName(const char* name) override { SetName(name); }
};

// Stands in for a driver and logs every source it creates or destroys. Both lists keep the raw
// pointers after release, so entries of destroyed sources are good only for comparing addresses.
class RecordingEngine : public CZelAudioEngine
{
public:
    const char* GetSupportedAudioFormats() override { return ""; }
    CZelASoundClip* LoadSoundClip(const char* name, ESoundClipType type, CZelStream* stream, ZELDWORD size,
                                  int) override
    {
        PlainClip* clip = new PlainClip;
        clip->Load(type, stream, size);
        clip->SetName(name);
        m_mapClips.SetAt(CZelString(name), clip);
        return clip;
    }
    void DestroySoundClip(CZelASoundClip* clip) override
    {
        // The name is read from the clip, so this has to come before the release. The entry stays
        // in the map with a null clip, which GetSoundClip reports as not found.
        m_mapClips.SetAt(CZelString(clip->GetName()), nullptr);
        clip->Release();
    }
    CZelASource* CreateSource() override
    {
        if (failCreate)
            return nullptr;
        // The id is the source's index in the created list: the first gets 0, the second 1. Failed
        // attempts use up no id.
        RecordingSource* source = new RecordingSource(this, int(created.size()));
        created.push_back(source);
        return source;
    }
    void DestroySource(CZelASource* source) override
    {
        destroyed.push_back(source);
        source->Release();
    }
    void StopSoundSource(CZelASource* source) override { source->Stop(); }

    bool failCreate = false;
    std::vector<RecordingSource*> created;
    std::vector<CZelASource*> destroyed;
};
