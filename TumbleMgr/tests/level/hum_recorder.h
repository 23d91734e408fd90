// A sound clip manager for the level tests: it notes the sources it makes, the clips played on
// them and the gains set, and answers a listener position the test chooses.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TxSoundClipMgr.h"

// A sound clip manager that notes the hum sources it makes, the clips played and the gains set.
class HumRecorder : public CTxoSoundClipMgr
{
public:
    CZelASource* PlaySoundClipAt(const VTriple&, const char*, int) override { return nullptr; }
    CZelASource* PlaySoundClipAtObject(CTxWorldObject*, const char*, int) override { return nullptr; }
    CZelASource* PlaySoundClipAtGroup(CTxWorldObjectGroup*, const char*, int) override { return nullptr; }
    void PlaySoundClipOnSource(CZelASource* source, const char* name, int flags) override
    {
        played.push_back({source, name, flags});
    }
    void SetSourceGain(CZelASource* source, float gain) override { gains[source] = gain; }
    void PlayMusicClip(const char*) override {}
    void PlayMusicTrack(const T_ZELArray<CZelString*>&) override {}
    void StopMusic() override {}
    void StopAllSounds() override {}
    void StopSource(CZelASource*) override {}
    VTriple GetListenerPosition() override { return listener; }
    void SetListenerPosition(const VTriple& position) override { listener = position; }
    void SetListenerOrientation(const VTriple&, const VTriple&) override {}
    CZelASource* CreateSource() override { return reinterpret_cast<CZelASource*>(&slots[made++]); }
    void DestroySource(CZelASource*) override { ++destroyed; }
    void PlayDominoFallSound(CZelASource*, CTxWorldObject*) override {}

    struct Play
    {
        CZelASource* source;
        std::string clip;
        int flags;
    };
    std::vector<Play> played;
    std::map<CZelASource*, float> gains;
    VTriple listener{0, 0, 0};
    int slots[4] = {};
    int made = 0;
    int destroyed = 0;
};
