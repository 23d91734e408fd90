// The core's sound functions: each forwards to the installed sound clip manager and does nothing
// (null, the origin) without one.
#include <cstring>

#include "TumbleMgr.h"
#include "TxContentNames.h"
#include "TxSoundClipMgr.h"

namespace
{

// Keeps one program-wide pointer to the sound clip manager and offers its playing, stopping, music
// and listener calls as plain functions. Sources leave here as void pointers and come back through
// Source, so callers can hold one without knowing its class. Because the pointer is not owned,
// whoever installed the manager must set it to null before destroying it.
CTxoSoundClipMgr* g_pSoundClipMgr = nullptr; // not owned

// The cast is unchecked: the pointer must be one that a play function here returned, or another
// CZelASource passed as void.
CZelASource* Source(void* source)
{
    return static_cast<CZelASource*>(source);
}

// The music tracks of the game's sound data, in the order the default playlist plays them: the
// content build names them, so the core cannot ask for a track the sound data lacks.
static_assert(TxContentNames::kPlaylistLength == TX_DEFAULT_PLAYLIST_SIZE,
              "the sound data's playlist and the core's default playlist must have the same length");
constexpr const char* const* kDefaultPlaylist = TxContentNames::kPlaylist;

} // namespace

void SetSoundClipManager(CTxoSoundClipMgr* manager)
{
    g_pSoundClipMgr = manager;
}

CTxoSoundClipMgr* GetSoundClipManager()
{
    return g_pSoundClipMgr;
}

// Valid from 0 up to one less than TX_DEFAULT_PLAYLIST_SIZE; any other index gives null.
const char* GetDefaultPlaylistName(int index)
{
    return index >= 0 && index < TX_DEFAULT_PLAYLIST_SIZE ? kDefaultPlaylist[index] : nullptr;
}

// The clip plays at the world origin. The gain of 1 for "SLIDE" is still multiplied by the effects
// volume in the manager, and is 0 while effects are off. A null source passes through
// SetSoundClipGain without effect.
void* PlayGlobalSoundClip(const char* name, int flags)
{
    if (g_pSoundClipMgr == nullptr)
        return nullptr;
    CZelASource* source = g_pSoundClipMgr->PlaySoundClipAt(VTriple{0.0f, 0.0f, 0.0f}, name, flags);
    // The interface's slides always sound at the full effects volume.
    if (name != nullptr && std::strcmp(name, "SLIDE") == 0)
        SetSoundClipGain(source, 1.0f);
    return source;
}

void* PlayGlobalSoundClipAt(const VTriple& position, const char* name, int flags)
{
    return g_pSoundClipMgr != nullptr ? g_pSoundClipMgr->PlaySoundClipAt(position, name, flags) : nullptr;
}

void* PlaySoundClipForObject(CTxWorldObject* object, const char* name, int flags)
{
    if (g_pSoundClipMgr == nullptr || object == nullptr)
        return nullptr;
    return g_pSoundClipMgr->PlaySoundClipAtObject(object, name, flags);
}

void* PlaySoundClipAtGroup(CTxWorldObjectGroup* group, const char* name, int flags)
{
    if (g_pSoundClipMgr == nullptr || group == nullptr)
        return nullptr;
    return g_pSoundClipMgr->PlaySoundClipAtGroup(group, name, flags);
}

// Starts another clip on a source the caller already holds, so no new source is returned.
void PlayObjectSoundClip(void* source, const char* name, int flags)
{
    if (g_pSoundClipMgr != nullptr && source != nullptr)
        g_pSoundClipMgr->PlaySoundClipOnSource(Source(source), name, flags);
}

void SetSoundClipGain(void* source, float gain)
{
    if (g_pSoundClipMgr != nullptr && source != nullptr)
        g_pSoundClipMgr->SetSourceGain(Source(source), gain);
}

void PlayMusicClip(const char* name)
{
    if (g_pSoundClipMgr != nullptr)
        g_pSoundClipMgr->PlayMusicClip(name);
}

void PlayDefaultPlaylist()
{
    if (g_pSoundClipMgr == nullptr)
        return;
    T_ZELArray<CZelString*> names;
    for (int i = 0; i < TX_DEFAULT_PLAYLIST_SIZE; ++i)
        names.Add(new CZelString(kDefaultPlaylist[i]));
    g_pSoundClipMgr->PlayMusicTrack(names);
    // PlayMusicTrack looks the clips up by name during the call and keeps none of the strings, so
    // they can be deleted as soon as it returns.
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
        delete names[i];
}

void StopMusicClip()
{
    if (g_pSoundClipMgr != nullptr)
        g_pSoundClipMgr->StopMusic();
}

void StopAllSoundClips()
{
    if (g_pSoundClipMgr != nullptr)
        g_pSoundClipMgr->StopAllSounds();
}

void StopSoundClipSource(void* source)
{
    if (g_pSoundClipMgr != nullptr && source != nullptr)
        g_pSoundClipMgr->StopSource(Source(source));
}

// Without a manager the origin is returned, which a caller cannot tell from a listener that is
// really there.
VTriple GetAudioListenerPosition()
{
    return g_pSoundClipMgr != nullptr ? g_pSoundClipMgr->GetListenerPosition() : VTriple{0.0f, 0.0f, 0.0f};
}

void SetAudioListenerPosition(const VTriple& position)
{
    if (g_pSoundClipMgr != nullptr)
        g_pSoundClipMgr->SetListenerPosition(position);
}

void SetAudioListenerOrientation(const VTriple& at, const VTriple& up)
{
    if (g_pSoundClipMgr != nullptr)
        g_pSoundClipMgr->SetListenerOrientation(at, up);
}
