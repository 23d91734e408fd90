// The game's sound clip and music manager, as the core's sound functions use it, and those
// functions.
//
// Every sound of the core goes through the free functions below, which forward to the one
// process-wide manager. The game installs it from start-up to shutdown; without one (the editor,
// before start-up, after shutdown) every function does nothing and answers null or the origin.
//
// The manager loads the standard clips ("std.ats", else "stddemo.ats", in the data folder),
// owns the music source and the sources of looping clips, keeps positional sources on the
// objects and groups they follow, applies the three volumes and switches of the "Audio"
// settings and the engine property "playmusic", and plays the falling dominoes' taps. Without an
// audio engine every operation does nothing. Call Shutdown before the audio engine goes. All on
// the game's main thread; the audio engine hands its own work to its worker.
#pragma once

#include <map>

#include "TxObject.h"
#include "zelArray.h"
#include "zelAudioInterface.h"
#include "zelMathTypes.h"
#include "zelString.h"

class CZelASoundClip;
class CZelASource;
class CZelGameEngine;
class CZelGameInitParam;
class CTxWorldObject;
class CTxWorldObjectGroup;

// Play flags: bit 0 asks for a source the manager keeps and loops on; without it the clip plays
// once on the audio engine's pool of sources.
constexpr int TX_SOUND_KEEP_SOURCE = 1;

// The music source plays at this share of the music volume.
constexpr float TX_MUSIC_GAIN_SCALE = 0.4f;
// Shared sources the manager asks the audio engine to keep for clips played once.
constexpr ZELDWORD TX_POOLED_SOUND_SOURCES = 4;

class TX_API CTxoSoundClipMgr : public CTxObject, public CZelAudioInterface
{
public:
    // Reads the "Audio" settings: "MusicVolume", "SoundEffectsVolume", "DominoTapVolume" in
    // percent (default "100") and "MusicEnabled", "SoundEffectsEnabled", "DominoTapsEnabled"
    // (default "1"). No audio engine yet.
    CTxoSoundClipMgr();
    // Shuts down first when Init bound an audio engine.
    ~CTxoSoundClipMgr() override;

    using CTxObject::operator new;
    using CTxObject::operator delete;
    using CTxObject::AddRef;
    using CTxObject::GetName;
    using CTxObject::GetRefCount;
    using CTxObject::Release;
    using CTxObject::SetName;

    // Binds the parameter's game engine and its audio engine (may be null); with audio makes the
    // music source and the engine's pool of shared sources, then loads the standard clips.
    void Init(CZelGameInitParam* param);
    // Stops every sound, destroys the music source and the standard clips; the audio engine is
    // let go of.
    void Shutdown();

    // The source playing the named clip at the position, or null.
    virtual CZelASource* PlaySoundClipAt(const VTriple& position, const char* name, int flags);
    CZelASource* PlaySoundClip(const char* name, int flags);
    // At the object's (group's) centre; the source then follows it until StopAllSounds.
    virtual CZelASource* PlaySoundClipAtObject(CTxWorldObject* object, const char* name, int flags);
    virtual CZelASource* PlaySoundClipAtGroup(CTxWorldObjectGroup* group, const char* name, int flags);
    // The named clip on the given source (flags bit 0: loop).
    virtual void PlaySoundClipOnSource(CZelASource* source, const char* name, int flags);
    // gain x the effects volume with effects on, else 0.
    virtual void SetSourceGain(CZelASource* source, float gain);
    // The music source: one clip looping, or the names as a looping track (a name without a clip
    // leaves a gap); nothing while the game's "playmusic" is "0".
    virtual void PlayMusicClip(const char* name);
    virtual void PlayMusicTrack(const T_ZELArray<CZelString*>& names);
    virtual void StopMusic();
    void PlayMusic(const char* name) { PlayMusicClip(name); }
    // 0 only when the game engine's property "playmusic" reads "0".
    int IsMusicAllowed() const;
    // Stops every sound and destroys every kept source; no source follows anything afterwards.
    virtual void StopAllSounds();
    virtual void StopSource(CZelASource* source);
    virtual VTriple GetListenerPosition();
    virtual void SetListenerPosition(const VTriple& position);
    virtual void SetListenerOrientation(const VTriple& at, const VTriple& up);
    // A source of its own for an object (null without audio), and its end.
    virtual CZelASource* CreateSource();
    virtual void DestroySource(CZelASource* source);
    // A falling domino's tap on the source, by the player's tap settings: about four topples in
    // five play one of "txfall01" to "txfall03" at a pitch from 0.800 to 0.999.
    virtual void PlayDominoFallSound(CZelASource* source, CTxWorldObject* object);
    void PlayDominoTap(CZelASource* source, CTxWorldObject* domino) { PlayDominoFallSound(source, domino); }
    // Moves every source that follows an object or group to its centre (every frame of play).
    void UpdateSourcePositions();

    // Volumes as fractions (the settings' percent x 0.01) and their switches. The music's are
    // applied at once; the others reach the sounds whose gain is set afterwards.
    virtual void SetMusicVolume(float volume);
    virtual void SetSoundEffectsVolume(float volume);
    virtual void SetDominoTapVolume(float volume);
    virtual void SetMusicEnabled(int enabled);
    virtual void SetSoundEffectsEnabled(int enabled);
    virtual void SetDominoTapsEnabled(int enabled);
    float GetMusicVolume() const { return m_fMusicVolume; }
    float GetSoundEffectsVolume() const { return m_fEffectsVolume; }
    float GetDominoTapVolume() const { return m_fTapVolume; }
    int IsMusicEnabled() const { return m_bMusicOn; }
    int AreSoundEffectsEnabled() const { return m_bEffectsOn; }
    int AreDominoTapsEnabled() const { return m_bTapsOn; }
    // Music source gain: the music volume x TX_MUSIC_GAIN_SCALE while music is on, else 0.
    void ApplyMusicGain();

    CZelASource* GetMusicSource() const { return m_pMusicSource; }
    const T_ZELArray<CZelASoundClip*>& GetLoadedClips() const { return m_LoadedClips; }
    const T_ZELArray<CZelASource*>& GetOwnedSources() const { return m_OwnedSources; }

private:
    // What a playing source follows: one of the two, with a reference held while bound.
    struct SoundClipData
    {
        CTxWorldObject* object;
        CTxWorldObjectGroup* group;
    };

    void LoadStandardClips();
    void ReadClips(CZelStream* stream);
    CZelASource* StartClip(const char* name, int flags);
    void Bind(CZelASource* source, CTxWorldObject* object, CTxWorldObjectGroup* group);
    void Unbind(SoundClipData& data);
    void ClearBindings();

    CZelGameEngine* m_pGameEngine = nullptr; // not owned
    T_ZELArray<CZelASoundClip*> m_LoadedClips;
    CZelASource* m_pMusicSource = nullptr;
    T_ZELArray<CZelASource*> m_OwnedSources;
    std::map<CZelASource*, SoundClipData> m_Bindings;
    float m_fMusicVolume;
    float m_fEffectsVolume;
    float m_fTapVolume;
    int m_bMusicOn;
    int m_bEffectsOn;
    int m_bTapsOn;
};

// Installs the manager (not owned; null removes it) and reads it back.
TX_API void SetSoundClipManager(CTxoSoundClipMgr* manager);
TX_API CTxoSoundClipMgr* GetSoundClipManager();

// The ten music clips of the default playlist, in their order.
constexpr int TX_DEFAULT_PLAYLIST_SIZE = 10;
TX_API const char* GetDefaultPlaylistName(int index);

// The sound functions (PlayGlobalSoundClip, PlaySoundClipForObject and SetSoundClipGain are
// declared in TumbleMgr.h). Sources are the audio engine's CZelASource, passed opaquely.
TX_API void* PlayGlobalSoundClipAt(const VTriple& position, const char* name, int flags);
TX_API void* PlaySoundClipAtGroup(CTxWorldObjectGroup* group, const char* name, int flags);
TX_API void PlayObjectSoundClip(void* source, const char* name, int flags);
TX_API void PlayMusicClip(const char* name);
TX_API void PlayDefaultPlaylist();
TX_API void StopMusicClip();
TX_API void StopAllSoundClips();
TX_API void StopSoundClipSource(void* source);
TX_API VTriple GetAudioListenerPosition();
TX_API void SetAudioListenerPosition(const VTriple& position);
TX_API void SetAudioListenerOrientation(const VTriple& at, const VTriple& up);
