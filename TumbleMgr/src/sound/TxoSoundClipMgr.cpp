// The sound clip and music manager: the standard clips, the music source, kept and positional
// sources, the volumes and the domino taps.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "TumbleMgr.h"
#include "TxContentPack.h"
#include "TxRandom.h"
#include "TxResources.h"
#include "TxSoundClipMgr.h"
#include "TxStream.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "zelASoundClip.h"
#include "zelASource.h"
#include "zelAudioEngine.h"
#include "zelChunk.h"
#include "zelChunkSet.h"
#include "zelConfig.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelStream.h"

namespace
{

// Loads the game's sound clips and plays them as effects, music and domino taps through the audio
// engine. The constructor reads only the user's settings; Init must follow to get the engine, make
// the music source and load the clips, and until then playing does nothing. Effects start in
// StartClip, may be bound to an object or group, and follow it through UpdateSourcePositions.
// StopAllSounds ends the kept sources and bindings, and Shutdown also destroys the music source
// and the loaded clips.
constexpr const char* kAudioSection = "Audio";
constexpr float kPercent = 0.01f;

// The standard clips, and the demo's set read when the full one is missing or unreadable.
constexpr const char* kStandardClips = "std.ats";
constexpr const char* kDemoClips = "stddemo.ats";

// One topple in this many makes no tap.
constexpr std::uint32_t kSilentTapOneIn = 5;
// The tap's pitch: (kTapPitchBase + a draw below kTapPitchSpread) thousandths.
constexpr std::uint32_t kTapPitchBase = 800;
// A draw of 0 gives a pitch of 0.8 and the highest draw, 199, gives 0.999, so taps sound at or
// below the recorded pitch.
constexpr std::uint32_t kTapPitchSpread = 200;
constexpr float kPerMille = 0.001f;
constexpr const char* kTapClips[] = {"txfall01", "txfall02", "txfall03"};
// Taken from the array, so a name added to kTapClips joins the random choice without another
// change.
constexpr std::uint32_t kTapClipCount = sizeof(kTapClips) / sizeof(kTapClips[0]);

// The setting is a percentage: "75" gives 0.75 and a missing key 1. Text that does not start with
// a number reads as 0, which is silence.
float ReadVolume(const char* key)
{
    return static_cast<float>(std::atof(zelReadUserConfigString(kAudioSection, key, "100").GetString())) * kPercent;
}

// A missing key means on. Any nonzero number counts as on, and text without a leading number as
// off.
int ReadSwitch(const char* key)
{
    return std::atol(zelReadUserConfigString(kAudioSection, key, "1").GetString()) != 0 ? 1 : 0;
}

// The opened clip file, or null when it cannot be read (missing, or not even one whole record).
CTxFileStream* OpenClips(const CZelString& path)
{
    // The stream is reference counted. On success the reference passes to the caller, who closes
    // and releases it; on failure it is released here.
    auto* file = new CTxFileStream(path, TX_FILESTREAM_READ);
    // The order matters: the internal stream is asked for only once the file is valid. The preview
    // serves as a test, and ReadClips still reads the first header itself.
    if (file->IsValid() && file->GetInternalData() != nullptr && file->GetInternalData()->PreviewChunkHeader() != 0)
        return file;
    file->Release();
    return nullptr;
}

} // namespace

CTxoSoundClipMgr::CTxoSoundClipMgr()
    : m_fMusicVolume(ReadVolume("MusicVolume")), m_fEffectsVolume(ReadVolume("SoundEffectsVolume")),
      m_fTapVolume(ReadVolume("DominoTapVolume")), m_bMusicOn(ReadSwitch("MusicEnabled")),
      m_bEffectsOn(ReadSwitch("SoundEffectsEnabled")), m_bTapsOn(ReadSwitch("DominoTapsEnabled"))
{
}

CTxoSoundClipMgr::~CTxoSoundClipMgr()
{
    // Shutdown needs the engine to destroy sources and clips. The ClearBindings below also covers
    // a manager without one, and finds an empty map after Shutdown.
    if (GetAudioEngine() != nullptr)
        Shutdown();
    ClearBindings();
}

// --- start and end ---

void CTxoSoundClipMgr::Init(CZelGameInitParam* param)
{
    // A null parameter or game engine leaves the audio engine null, and the manager stays silent.
    m_pGameEngine = param != nullptr ? param->GetGameEngine() : nullptr;
    SetAudioEngine(m_pGameEngine != nullptr ? m_pGameEngine->GetAudioEngine() : nullptr);
    CZelAudioEngine* engine = GetAudioEngine();
    if (engine == nullptr)
        return;
    // The music has a source of its own, kept apart from m_OwnedSources, so StopAllSounds does not
    // destroy it.
    m_pMusicSource = sndCreateSource();
    engine->PreallocateSoundSources(TX_POOLED_SOUND_SOURCES);
    ApplyMusicGain();
    LoadStandardClips();
}

void CTxoSoundClipMgr::LoadStandardClips()
{
    if (GetAudioEngine() == nullptr || GetInstallPath().IsEmpty())
        return;
    const CZelString data = GetDataPath();
    CTxFileStream* file = OpenClips(data + kStandardClips);
    if (file == nullptr)
        file = OpenClips(data + kDemoClips);
    if (file == nullptr)
    {
        // The game plays on without its sound clips.
        LogToConsoles(TX_MSG_WARNING, "TX : Neither %s%s nor %s%s opens; the game has no sound clips\n",
                      data.GetString(), kStandardClips, data.GetString(), kDemoClips);
        return;
    }
    ReadClips(file->GetInternalData());
    file->Close();
    file->Release();
}

void CTxoSoundClipMgr::ReadClips(CZelStream* stream)
{
    // Clip records load through the audio engine, which leaves the stream after the record; a
    // nested set is entered so clips inside it are found; anything else is skipped.
    while (stream->ReadChunkHeader() != 0)
    {
        const ZELDWORD dataSize = stream->GetInputChunkDataSize();
        // The sum is made in 64 bits so that a large record size cannot wrap it round.
        const std::uint64_t end = std::uint64_t(stream->GetTotalBytesProcessed()) + dataSize;
        if (stream->GetInputChunkTag() == TX_CHUNK_PACK_SOUNDCLIP)
        {
            const CZelString name(stream->GetInputChunkName());
            // The loader is given the length of the whole record: its data plus the size of a
            // chunk with this name and no data.
            const ZELDWORD length = dataSize + CZelChunkSet::GetChunkSize(name.GetString(), 0);
            if (CZelASoundClip* clip = sndLoadSoundClip(name.GetString(), ZEL_SOUNDCLIP_CHUNK, stream, length, 0))
                m_LoadedClips.Add(clip);
            // A clip that failed to load still leaves the next record where it belongs.
            const ZELDWORD at = stream->GetTotalBytesProcessed();
            // If the data ends at 150 and a failed load stopped at 120, the remaining 30 bytes are
            // skipped so that the next header is read from its proper place.
            if (at < end)
                stream->FastForward(static_cast<ZELDWORD>(end - at));
        }
        else if (stream->GetInputChunkType() != ZelVarType(ZEL_CHUNK_TYPE_NESTED))
            stream->FastForward(dataSize);
    }
}

// The engine pointer is cleared last because the steps before it need it. Sources are destroyed
// before the clips they may be playing. A second call finds nothing left to do.
void CTxoSoundClipMgr::Shutdown()
{
    StopAllSounds();
    if (GetAudioEngine() != nullptr)
    {
        if (m_pMusicSource != nullptr)
            sndDestroySource(m_pMusicSource);
        for (ZELDWORD i = 0; i < m_LoadedClips.GetSize(); ++i)
            sndDestroySoundClip(m_LoadedClips[i]);
    }
    m_pMusicSource = nullptr;
    m_LoadedClips.Clear();
    SetAudioEngine(nullptr);
}

// --- playing ---

CZelASource* CTxoSoundClipMgr::StartClip(const char* name, int flags)
{
    // The engine is used unchecked, so callers must test GetAudioEngine first.
    CZelAudioEngine* engine = GetAudioEngine();
    if ((flags & TX_SOUND_KEEP_SOURCE) == 0)
        return name != nullptr ? engine->PlaySoundClip(name, flags) : nullptr;
    // A looping clip gets a source of its own, kept until StopAllSounds even when no clip has
    // the name.
    CZelASource* source = sndCreateSource();
    if (source == nullptr)
        return nullptr;
    // Recorded before the clip is looked up, so StopAllSounds destroys the source whether or not
    // anything plays on it.
    m_OwnedSources.Add(source);
    if (CZelASoundClip* clip = name != nullptr ? engine->GetSoundClip(name) : nullptr)
        source->PlaySoundClip(clip, flags);
    return source;
}

CZelASource* CTxoSoundClipMgr::PlaySoundClipAt(const VTriple& position, const char* name, int flags)
{
    if (GetAudioEngine() == nullptr)
        return nullptr;
    CZelASource* source = StartClip(name, flags);
    if (source != nullptr)
        source->SetPosition(position);
    return source;
}

CZelASource* CTxoSoundClipMgr::PlaySoundClip(const char* name, int flags)
{
    return PlaySoundClipAt(VTriple{0.0f, 0.0f, 0.0f}, name, flags);
}

CZelASource* CTxoSoundClipMgr::PlaySoundClipAtObject(CTxWorldObject* object, const char* name, int flags)
{
    if (GetAudioEngine() == nullptr || object == nullptr)
        return nullptr;
    CZelASource* source = StartClip(name, flags);
    if (source == nullptr)
        return nullptr;
    // Placed at once, since UpdateSourcePositions moves the source only when it is next called.
    source->SetPosition(object->GetCenter());
    Bind(source, object, nullptr);
    return source;
}

CZelASource* CTxoSoundClipMgr::PlaySoundClipAtGroup(CTxWorldObjectGroup* group, const char* name, int flags)
{
    if (GetAudioEngine() == nullptr || group == nullptr)
        return nullptr;
    CZelASource* source = StartClip(name, flags);
    if (source == nullptr)
        return nullptr;
    source->SetPosition(group->GetCenter());
    Bind(source, nullptr, group);
    return source;
}

// An unknown name returns without touching the source, so whatever it was playing goes on.
void CTxoSoundClipMgr::PlaySoundClipOnSource(CZelASource* source, const char* name, int flags)
{
    if (GetAudioEngine() == nullptr || source == nullptr || name == nullptr)
        return;
    if (CZelASoundClip* clip = GetAudioEngine()->GetSoundClip(name))
        source->PlaySoundClip(clip, flags);
}

// The gain is relative to the effects volume: 0.5 at a volume of 0.8 gives 0.4. With effects
// switched off it is 0.
void CTxoSoundClipMgr::SetSourceGain(CZelASource* source, float gain)
{
    if (source != nullptr)
        source->SetGain(m_bEffectsOn != 0 ? gain * m_fEffectsVolume : 0.0f);
}

void CTxoSoundClipMgr::StopSource(CZelASource* source)
{
    if (GetAudioEngine() != nullptr && source != nullptr)
        GetAudioEngine()->StopSoundSource(source);
}

// Pointers to kept sources are invalid after this call, so callers must drop theirs. The bindings
// are cleared even without an engine, because they hold references to objects and groups.
void CTxoSoundClipMgr::StopAllSounds()
{
    if (GetAudioEngine() != nullptr)
    {
        GetAudioEngine()->StopAllSounds();
        for (ZELDWORD i = 0; i < m_OwnedSources.GetSize(); ++i)
            sndDestroySource(m_OwnedSources[i]);
    }
    m_OwnedSources.Clear();
    ClearBindings();
}

// --- following objects ---

void CTxoSoundClipMgr::Bind(CZelASource* source, CTxWorldObject* object, CTxWorldObjectGroup* group)
{
    // The binding holds a reference, so a source never follows an object that was freed before
    // StopAllSounds dropped the binding.
    if (object != nullptr)
        object->AddRef();
    if (group != nullptr)
        group->AddRef();
    auto found = m_Bindings.find(source);
    if (found != m_Bindings.end())
    {
        // The new references were taken above before the old ones go. Binding a source again to
        // the same object therefore cannot release the last reference in between.
        Unbind(found->second);
        found->second = SoundClipData{object, group};
        return;
    }
    m_Bindings.emplace(source, SoundClipData{object, group});
}

void CTxoSoundClipMgr::Unbind(SoundClipData& data)
{
    if (data.object != nullptr)
        data.object->Release();
    if (data.group != nullptr)
        data.group->Release();
    // Emptied so that a second Unbind of the same entry releases nothing twice.
    data = SoundClipData{nullptr, nullptr};
}

void CTxoSoundClipMgr::ClearBindings()
{
    // The entries are moved to a local map first. If releasing an object leads back into this
    // manager, it meets an empty map and not one that is being walked.
    auto bindings = std::move(m_Bindings);
    m_Bindings.clear();
    for (auto& entry : bindings)
        Unbind(entry.second);
}

// Bound sources follow their objects only through this call, so it has to be repeated while things
// move.
void CTxoSoundClipMgr::UpdateSourcePositions()
{
    for (const auto& [source, data] : m_Bindings)
    {
        if (data.object != nullptr)
            source->SetPosition(data.object->GetCenter());
        else if (data.group != nullptr)
            source->SetPosition(data.group->GetCenter());
    }
}

// --- sources and the listener ---

CZelASource* CTxoSoundClipMgr::CreateSource()
{
    // Not added to m_OwnedSources: the caller must hand the source to DestroySource, as
    // StopAllSounds will not destroy it.
    return GetAudioEngine() != nullptr ? sndCreateSource() : nullptr;
}

void CTxoSoundClipMgr::DestroySource(CZelASource* source)
{
    if (GetAudioEngine() == nullptr || source == nullptr)
        return;
    // A destroyed source no longer follows anything.
    if (auto found = m_Bindings.find(source); found != m_Bindings.end())
    {
        Unbind(found->second);
        m_Bindings.erase(found);
    }
    sndDestroySource(source);
}

VTriple CTxoSoundClipMgr::GetListenerPosition()
{
    return GetAudioEngine() != nullptr ? sndGetListenerPos() : VTriple{0.0f, 0.0f, 0.0f};
}

void CTxoSoundClipMgr::SetListenerPosition(const VTriple& position)
{
    if (GetAudioEngine() != nullptr)
        sndSetListenerPos(position);
}

void CTxoSoundClipMgr::SetListenerOrientation(const VTriple& at, const VTriple& up)
{
    if (GetAudioEngine() != nullptr)
        sndSetListenerOrientation(at, up);
}

// --- music ---

int CTxoSoundClipMgr::IsMusicAllowed() const
{
    // Music is allowed unless the game engine has a "playmusic" property that formats as exactly
    // "0". No engine or no such property allows it.
    if (m_pGameEngine == nullptr)
        return 1;
    const CZelVariant* value = m_pGameEngine->GetProperty(CZelString("playmusic"));
    return value != nullptr && value->Format() == CZelString("0") ? 0 : 1;
}

void CTxoSoundClipMgr::PlayMusicClip(const char* name)
{
    if (!IsMusicAllowed() || GetAudioEngine() == nullptr || m_pMusicSource == nullptr || name == nullptr)
        return;
    CZelASoundClip* clip = GetAudioEngine()->GetSoundClip(name);
    if (clip == nullptr)
        return;
    m_pMusicSource->PlaySoundClip(clip, 1);
    // Set again after the start, because gain reaches a playing sound only.
    ApplyMusicGain();
}

void CTxoSoundClipMgr::PlayMusicTrack(const T_ZELArray<CZelString*>& names)
{
    if (!IsMusicAllowed() || GetAudioEngine() == nullptr || m_pMusicSource == nullptr)
        return;
    T_ZELArray<CZelASoundClip*> clips;
    // A name without a clip adds null, so the clips keep the positions of their names.
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
        clips.Add(names[i] != nullptr ? GetAudioEngine()->GetSoundClip(names[i]->GetString()) : nullptr);
    // The track repeats until stopped; flag 0 keeps the given order.
    m_pMusicSource->PlaySoundTrack(clips, 0);
    ApplyMusicGain();
}

void CTxoSoundClipMgr::StopMusic()
{
    if (IsMusicAllowed() && m_pMusicSource != nullptr)
        m_pMusicSource->Stop();
}

void CTxoSoundClipMgr::ApplyMusicGain()
{
    // Switching music off sets the gain to 0 but does not stop the track, so switching it on again
    // makes it heard further along.
    if (m_pMusicSource != nullptr)
        m_pMusicSource->SetGain(m_bMusicOn != 0 ? m_fMusicVolume * TX_MUSIC_GAIN_SCALE : 0.0f);
}

// --- volumes ---

void CTxoSoundClipMgr::SetMusicVolume(float volume)
{
    m_fMusicVolume = volume;
    ApplyMusicGain();
}

// Takes effect at the next SetSourceGain; sounds already playing keep their gain.
void CTxoSoundClipMgr::SetSoundEffectsVolume(float volume)
{
    m_fEffectsVolume = volume;
}

void CTxoSoundClipMgr::SetDominoTapVolume(float volume)
{
    m_fTapVolume = volume;
}

void CTxoSoundClipMgr::SetMusicEnabled(int enabled)
{
    m_bMusicOn = enabled != 0 ? 1 : 0;
    ApplyMusicGain();
}

void CTxoSoundClipMgr::SetSoundEffectsEnabled(int enabled)
{
    m_bEffectsOn = enabled != 0 ? 1 : 0;
}

void CTxoSoundClipMgr::SetDominoTapsEnabled(int enabled)
{
    m_bTapsOn = enabled != 0 ? 1 : 0;
}

// --- the domino tap ---

void CTxoSoundClipMgr::PlayDominoFallSound(CZelASource* source, CTxWorldObject* object)
{
    if (source == nullptr || m_bTapsOn == 0 || GetAudioEngine() == nullptr)
        return;
    // SetSourceGain multiplies this by the effects volume, so a tap volume of 0.5 with effects at
    // 0.8 sounds at 0.4, and switching effects off silences taps too.
    const float gain = m_fTapVolume;
    // Without an object the tap stays where the source already is.
    const VTriple centre = object != nullptr ? object->GetCenter() : source->GetPosition();
    if (TxRandom::Next() % kSilentTapOneIn == 0)
    {
        // No new tap; a tap still sounding takes the new gain and place.
        SetSourceGain(source, gain);
        source->SetPosition(centre);
        return;
    }
    // A random value of 1150 leaves 150 after the modulo, then 950, and so a pitch of 0.95.
    const float pitch = static_cast<float>(TxRandom::Next() % kTapPitchSpread + kTapPitchBase) * kPerMille;
    const char* clipName = kTapClips[TxRandom::Next() % kTapClipCount];
    // Gain, pitch and place reach a playing sound only: the tap starts first (cutting the last
    // one, since a level's taps share one source), then takes them.
    StopSource(source);
    PlaySoundClipOnSource(source, clipName, 0);
    SetSourceGain(source, gain);
    source->SetPitch(pitch);
    source->SetPosition(centre);
}
