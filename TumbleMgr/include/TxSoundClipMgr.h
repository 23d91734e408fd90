// The game's sound clip manager, as the core's sound functions use it, and those functions.
//
// Every sound of the core goes through the free functions below, which forward to the one
// process-wide manager. The game installs it from start-up to shutdown (the in-game interface
// implements the class); without one (the editor, before start-up, after shutdown) every function
// does nothing and answers null or the origin. Called on the game's main thread.
#pragma once

#include "TxObject.h"
#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelString.h"

class CZelASource;
class CTxWorldObject;
class CTxWorldObjectGroup;

// Play flags: bit 0 asks for a source the manager keeps and loops on; without it the clip plays
// once on the audio engine's pool of sources.
constexpr int TX_SOUND_KEEP_SOURCE = 1;

class TX_API CTxoSoundClipMgr
{
public:
    virtual ~CTxoSoundClipMgr() = default;

    // The source playing the named clip at the position, or null.
    virtual CZelASource* PlaySoundClipAt(const VTriple& position, const char* name, int flags) = 0;
    // At the object's (group's) centre; the source then follows it.
    virtual CZelASource* PlaySoundClipAtObject(CTxWorldObject* object, const char* name, int flags) = 0;
    virtual CZelASource* PlaySoundClipAtGroup(CTxWorldObjectGroup* group, const char* name, int flags) = 0;
    // The named clip on the given source (flags bit 0: loop).
    virtual void PlaySoundClipOnSource(CZelASource* source, const char* name, int flags) = 0;
    // gain x the effects volume with effects on, else 0.
    virtual void SetSourceGain(CZelASource* source, float gain) = 0;
    // The music source: one clip looping, or the names as a looping track (a name without a clip
    // leaves a gap); nothing while the game's "playmusic" is "0".
    virtual void PlayMusicClip(const char* name) = 0;
    virtual void PlayMusicTrack(const T_ZELArray<CZelString*>& names) = 0;
    virtual void StopMusic() = 0;
    // Stops every sound and destroys every kept source.
    virtual void StopAllSounds() = 0;
    virtual void StopSource(CZelASource* source) = 0;
    virtual VTriple GetListenerPosition() = 0;
    virtual void SetListenerPosition(const VTriple& position) = 0;
    virtual void SetListenerOrientation(const VTriple& at, const VTriple& up) = 0;
    // A source of its own for an object (null without audio), and its end.
    virtual CZelASource* CreateSource() = 0;
    virtual void DestroySource(CZelASource* source) = 0;
    // A falling domino's tap on the source, by the player's tap settings.
    virtual void PlayDominoFallSound(CZelASource* source, CTxWorldObject* object) = 0;
    // The player's volumes (fractions, 1.0 = the stored "100") and their on/off switches, as the
    // Audio options page previews and applies them; the music ones take effect at once.
    virtual void SetMusicVolume(float /*fraction*/) {}
    virtual void SetSoundEffectsVolume(float /*fraction*/) {}
    virtual void SetDominoTapVolume(float /*fraction*/) {}
    virtual void SetMusicEnabled(int /*enabled*/) {}
    virtual void SetSoundEffectsEnabled(int /*enabled*/) {}
    virtual void SetDominoTapsEnabled(int /*enabled*/) {}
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
