// The sound clip and music manager over a recording audio engine: the "Audio" settings, the
// standard clips (std.ats, else stddemo.ats, else none), kept and pooled sources, music and
// "playmusic", sources that follow objects and groups, effect gains and the domino taps; without
// an audio engine every call does nothing. One test plays through zeloal.so's null output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "TumbleMgr.h"
#include "TxRandom.h"
#include "TxSoundClipMgr.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldTypes.h"
#include "game_test_support.h"
#include "tx_test_support.h"
#include "zelASoundClip.h"
#include "zelASource.h"
#include "zelAudioEngine.h"
#include "zelConfig.h"
#include "zelGameParams.h"
#include "zelModule.h"
#include "zelRegistry.h"
#include "zelVariant.h"

namespace
{

namespace fs = std::filesystem;

// The fields start at -1 or zero, so a test can tell "never set" from any value the manager
// passes. For example, a gain still at -1 proves that no gain call reached the source.
class RecordingSource : public CZelASource
{
public:
    explicit RecordingSource(CZelAudioEngine* engine) : CZelASource(engine) {}
    void SetGain(float value) override { gain = value; }
    void SetPitch(float value) override { pitch = value; }
    void PlaySoundClip(CZelASoundClip* clip, int loop) override
    {
        // Plays pile up over the source's whole life, so a test can count them. A null clip is
        // written down as "(null)" rather than dropped, which keeps the count equal to the number
        // of calls.
        plays.push_back(clip != nullptr ? clip->GetName() : "(null)");
        looping = loop;
    }
    void PlaySoundTrack(const T_ZELArray<CZelASoundClip*>& clips, int flags) override
    {
        // Unlike plays, the track holds only the latest list: it is emptied first, so its size is
        // the length of the last track handed over.
        track.clear();
        for (ZELDWORD i = 0; i < clips.GetSize(); ++i)
            track.push_back(clips[i] != nullptr ? clips[i]->GetName() : "(null)");
        trackFlags = flags;
    }
    void Stop() override { ++stops; }
    // Answers 1 once anything has been played and stays at 1 after Stop, because Stop only counts.
    // Tests that need a real playing state use the OpenAL driver instead.
    int IsPlaying() override { return plays.empty() ? 0 : 1; }

    float gain = -1.0f;
    float pitch = -1.0f;
    int looping = -1;
    int stops = 0;
    int trackFlags = -1;
    std::vector<std::string> plays;
    std::vector<std::string> track;
};

// Gives the base clip the one override it needs to be created here. It keeps a name and makes no
// sound buffer, so clips can be loaded without a device.
class NamedClip : public CZelASoundClip
{
public:
    void SetSoundClipName(const char* name) override { SetName(name); }
};

// Clips are read from their chunk records as a driver reads them; sources record what reaches them.
class RecordingEngine : public CZelAudioEngine
{
public:
    const char* GetSupportedAudioFormats() override { return ""; }
    // Answers null when the record cannot be read, and then neither the map nor the loaded list
    // learns the name. On success the reference from new stays with the engine until
    // DestroySoundClip releases it, and loaded keeps the names in the order they were read.
    CZelASoundClip* LoadSoundClip(const char* name, ESoundClipType type, CZelStream* stream, ZELDWORD size,
                                  int) override
    {
        auto* clip = new NamedClip;
        if (clip->Load(type, stream, size) == 0)
        {
            clip->Release();
            return nullptr;
        }
        clip->SetName(name);
        m_mapClips.SetAt(CZelString(name), clip);
        loaded.push_back(name);
        return clip;
    }
    void DestroySoundClip(CZelASoundClip* clip) override
    {
        // The name has to be read before Release, which may free the clip. The map entry is set to
        // null rather than removed, so a later GetSoundClip for that name answers null.
        m_mapClips.SetAt(CZelString(clip->GetName()), nullptr);
        clip->Release();
        ++clipsDestroyed;
    }
    CZelASource* CreateSource() override
    {
        auto* source = new RecordingSource(this);
        // Each source made here stays in the live set until DestroySource takes it out. The size
        // of the set therefore shows leaks, and comparing it before and after a call shows what
        // that call created or gave back.
        live.insert(source);
        return source;
    }
    void DestroySource(CZelASource* source) override
    {
        // The erase gives 1 only for a source that is still live, so a second destroy, or a
        // pointer this engine never made, fails the test. Only the pointer's value is compared,
        // before the reference is released.
        EXPECT_EQ(live.erase(static_cast<RecordingSource*>(source)), 1u) << "a source destroyed twice";
        source->Release();
    }
    void StopSoundSource(CZelASource* source) override { source->Stop(); }
    // Counts the call and leaves the sources alone, so a source's own stops counter rises only
    // when that source is stopped by itself.
    void StopAllSounds() override { ++stopAlls; }

    // The cast relies on the pool being filled through CreateSource above, which makes nothing but
    // recording sources. The index must lie inside the pool.
    RecordingSource* Pooled(ZELDWORD i) { return static_cast<RecordingSource*>(GetSourcePool()[i]); }

    std::set<RecordingSource*> live;
    std::vector<std::string> loaded;
    int clipsDestroyed = 0;
    int stopAlls = 0;
};

// Opens the host's audio engine pointer to the tests. The host does not own the engine here: the
// fixture or the test destroys it.
class AudioHost : public ScriptedHost
{
public:
    void SetAudio(CZelAudioEngine* engine) { m_pAudioEngine = engine; }
};

// A clip record as the content tools write it: type, then the sound file's bytes.
Bytes ClipRecord(const std::string& name, const Bytes& sound = {'R', 'I', 'F', 'F'})
{
    // The outer record carries the clip's name, and its two children carry the format and the
    // sound bytes. The default sound is just the four letters RIFF, which is enough because the
    // tests over the recording engine look at names, never at the sound.
    return Record(0xC0000300u, name, 7,
                  Join({Record(ZEL_SOUNDCLIP_TAG_TYPE, "", 3, LE32(ZEL_SOUNDCLIP_WAV)),
                        Record(ZEL_SOUNDCLIP_TAG_DATA, "", 1, sound)}));
}

// The using line keeps the base's other GetCenter overloads visible, which the override would
// otherwise hide. Tests move the object by writing to centre; no matrix or model is needed.
class PlacedObject : public CTxWorldObject
{
public:
    using CTxWorldObject::GetCenter;
    VTriple GetCenter() const override { return centre; }
    VTriple centre{0, 0, 0};
};

} // namespace

// The manager is declared after the host and the engine, so even without TearDown it would be
// destroyed before the two objects it works with.
class SoundClipMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run side by side from
        // reading each other's settings and clip files.
        folder = fs::temp_directory_path() / ("tumblemgr_sound_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Data");
        fs::create_directories(folder / "config");
        // The environment must point into the temporary folder before the first registry or
        // settings call below. Otherwise the tests would read and write the user's real files.
        setenv("OSTRANE_REGISTRY", (folder / "registry.ini").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // The slash is added by hand because the path's string does not end in one.
        zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "TumblixSoundTest", "InstallPath", (folder.string() + "/").c_str());
        zelSetDefaultSysPath("TumblixSoundTest", "tumblix.ini");
        zelSetDefaultUserPath("TumblixSoundTest", "tumblix.ini");
    }
    void TearDown() override
    {
        // The manager goes first because it still holds clips and sources of the engine. The
        // host's pointer is cleared before the engine is destroyed, so nothing is left pointing at
        // a dead engine.
        manager.reset();
        host.SetAudio(nullptr);
        engine.Destroy();
        fs::remove_all(folder);
    }
    void WriteData(const char* name, const Bytes& bytes)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete when Start reads it.
        std::ofstream(folder / "Data" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A manager made now (reading the settings) and started over the engine (or none).
    CTxoSoundClipMgr& Start(CZelAudioEngine* audio)
    {
        // The host must know the engine before Init, which receives the host through the parameter
        // block. Assigning the new manager destroys an older one only after the new one has been
        // built, so tests that start several managers reset the old one themselves first.
        host.SetAudio(audio);
        manager = std::make_unique<CTxoSoundClipMgr>();
        CZelGameInitParam param(&host, nullptr);
        manager->Init(&param);
        return *manager;
    }
    RecordingSource* Music() { return static_cast<RecordingSource*>(manager->GetMusicSource()); }

    fs::path folder;
    AudioHost host;
    RecordingEngine engine;
    std::unique_ptr<CTxoSoundClipMgr> manager;
};

TEST_F(SoundClipMgrTest, TheAudioSettingsGiveTheVolumesAndTheMusicGain)
{
    // Holds the settings to store, then what the manager should report. An empty list checks the
    // defaults.
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> stored;
        float music, effects, taps;
        int musicOn, effectsOn, tapsOn;
        float musicGain;
    };
    // Stored volumes are percentages: "25.5" gives 0.255. The music source's gain is 0.4 times the
    // music volume, so "200" gives 2.0 and a gain of 0.8. A volume that is no number counts as 0,
    // and any switch value other than 0, such as "7", reads back as 1.
    const Case cases[] = {
        {{}, 1.0f, 1.0f, 1.0f, 1, 1, 1, 0.4f},
        {{{"MusicVolume", "200"}, {"SoundEffectsVolume", "50"}, {"DominoTapVolume", "25.5"}},
         2.0f,
         0.5f,
         0.255f,
         1,
         1,
         1,
         0.8f},
        {{{"MusicEnabled", "0"}, {"SoundEffectsEnabled", "0"}, {"DominoTapsEnabled", "0"}},
         1.0f,
         1.0f,
         1.0f,
         0,
         0,
         0,
         0.0f},
        {{{"MusicVolume", "x"}, {"MusicEnabled", "7"}}, 0.0f, 1.0f, 1.0f, 1, 1, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::string what;
        for (const auto& [key, value] : c.stored)
        {
            // The settings must be written before Start, since the manager reads them while it is
            // being made.
            zelWriteUserConfigString("Audio", key, value);
            what += std::string(key) + "=" + value + " ";
        }
        SCOPED_TRACE(what);
        CTxoSoundClipMgr& clips = Start(&engine);
        EXPECT_FLOAT_EQ(clips.GetMusicVolume(), c.music);
        EXPECT_FLOAT_EQ(clips.GetSoundEffectsVolume(), c.effects);
        EXPECT_FLOAT_EQ(clips.GetDominoTapVolume(), c.taps);
        EXPECT_EQ(clips.IsMusicEnabled(), c.musicOn);
        EXPECT_EQ(clips.AreSoundEffectsEnabled(), c.effectsOn);
        EXPECT_EQ(clips.AreDominoTapsEnabled(), c.tapsOn);
        ASSERT_NE(Music(), nullptr);
        EXPECT_FLOAT_EQ(Music()->gain, c.musicGain);
        manager.reset();
        // Removing the settings file puts the next case, and the checks after the loop, back on
        // the defaults. Without it, the "0" switches of the third case would leak into the fourth.
        fs::remove(folder / "config" / "Ostrane" / "TumblixSoundTest" / "tumblix.ini");
    }

    // The music's setters apply at once; switching music off keeps the source, silent.
    CTxoSoundClipMgr& clips = Start(&engine);
    clips.SetMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(Music()->gain, 0.2f);
    clips.SetMusicEnabled(0);
    EXPECT_FLOAT_EQ(Music()->gain, 0.0f);
    // The volume is kept while the music is off: the gain returns to 0.5 x 0.4 = 0.2 without being
    // set again.
    clips.SetMusicEnabled(1);
    EXPECT_FLOAT_EQ(Music()->gain, 0.2f);
}

TEST_F(SoundClipMgrTest, TheStandardClipsComeFromStdElseFromTheDemoSet)
{
    // The set mixes clips with an empty record, a nested pack and a record type that is no clip.
    // The loader has to look inside the pack, step over the unknown record and still reach "SLIDE"
    // behind it.
    const Bytes std =
        Join({Record(0xC0000400u, "sfx", 0), ClipRecord("CLICK1"),
              Record(0x80000500u, "pack", 7, Join({ClipRecord("txfall01"), Record(0x1234u, "x", 1, {1, 2})})),
              ClipRecord("SLIDE")});
    const Bytes demo = ClipRecord("DEMOCLICK");
    struct Case
    {
        const char* what;
        const Bytes* stdFile; // null: no file
        const Bytes* demoFile;
        std::vector<std::string> loaded;
    };
    // Three loose bytes form no record, so the file exists but yields no clip. This tells "cannot
    // be read" apart from "not there".
    const Bytes garbage = {1, 2, 3};
    const Case cases[] = {
        {"std.ats alone, nested clips included", &std, nullptr, {"CLICK1", "txfall01", "SLIDE"}},
        {"std.ats wins over the demo set", &std, &demo, {"CLICK1", "txfall01", "SLIDE"}},
        {"no std.ats: the demo set", nullptr, &demo, {"DEMOCLICK"}},
        {"an unreadable std.ats: the demo set", &garbage, &demo, {"DEMOCLICK"}},
        {"neither: silence", nullptr, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Files of the previous case must go, or a case without std.ats would still find one.
        // Removing a file that does not exist is no error here.
        fs::remove(folder / "Data" / "std.ats");
        fs::remove(folder / "Data" / "stddemo.ats");
        if (c.stdFile != nullptr)
            WriteData("std.ats", *c.stdFile);
        if (c.demoFile != nullptr)
            WriteData("stddemo.ats", *c.demoFile);
        // A new engine for each case starts its loaded list and destroy count at zero, so both can
        // be compared with this case alone.
        RecordingEngine audio;
        CTxoSoundClipMgr& clips = Start(&audio);
        // Comparing whole vectors checks the order too: the nested "txfall01" is loaded between
        // "CLICK1" and "SLIDE", where the pack stands in the file.
        EXPECT_EQ(audio.loaded, c.loaded);
        EXPECT_EQ(clips.GetLoadedClips().GetSize(), c.loaded.size());
        for (const std::string& name : c.loaded)
            EXPECT_NE(clips.PlaySoundClip(name.c_str(), 0), nullptr) << name;
        EXPECT_EQ(clips.PlaySoundClip("MISSING", 0), nullptr);
        clips.Shutdown();
        EXPECT_EQ(audio.clipsDestroyed, static_cast<int>(c.loaded.size()));
        EXPECT_EQ(audio.GetSoundClip("CLICK1"), nullptr);
        // The manager must be gone before the local engine is destroyed and leaves scope at the
        // end of the pass.
        manager.reset();
        audio.Destroy();
    }
}

TEST_F(SoundClipMgrTest, WithoutAnAudioEngineEveryCallDoesNothing)
{
    // A readable clip set is present, so the null results below come from the missing engine and
    // not from a missing clip.
    WriteData("std.ats", ClipRecord("CLICK1"));
    CTxoSoundClipMgr& clips = Start(nullptr);
    PlacedObject object;
    CTxWorldObjectGroup group(1, "G");
    EXPECT_EQ(clips.PlaySoundClip("CLICK1", 0), nullptr);
    EXPECT_EQ(clips.PlaySoundClipAt({1, 2, 3}, "CLICK1", TX_SOUND_KEEP_SOURCE), nullptr);
    EXPECT_EQ(clips.PlaySoundClipAtObject(&object, "CLICK1", 0), nullptr);
    EXPECT_EQ(clips.PlaySoundClipAtGroup(&group, "CLICK1", 0), nullptr);
    EXPECT_EQ(clips.CreateSource(), nullptr);
    clips.PlayMusic("CLICK1");
    clips.StopMusic();
    clips.SetMusicVolume(0.3f);
    clips.UpdateSourcePositions();
    clips.StopAllSounds();
    clips.SetListenerPosition({4, 5, 6});
    const VTriple listener = clips.GetListenerPosition();
    // The position set just before would sum to 15. A sum of 0 shows that it was not kept.
    EXPECT_EQ(listener.x + listener.y + listener.z, 0.0f);
    EXPECT_EQ(clips.GetMusicSource(), nullptr);
    EXPECT_EQ(clips.GetLoadedClips().GetSize(), 0u);
    // The count is still 1, so the refused play took no reference on the object.
    EXPECT_EQ(object.GetRefCount(), 1);
    clips.Shutdown();
}

TEST_F(SoundClipMgrTest, LoopingClipsOwnTheirSourcesUntilEverythingStops)
{
    WriteData("std.ats", Join({ClipRecord("HUM"), ClipRecord("CLICK1")}));
    CTxoSoundClipMgr& clips = Start(&engine);
    ASSERT_EQ(engine.GetSourcePool().GetSize(), TX_POOLED_SOUND_SOURCES);
    // Start has already created its sources, so later checks count only what the plays add or take
    // away.
    const std::size_t before = engine.live.size(); // the music source and the pool

    auto* first = static_cast<RecordingSource*>(clips.PlaySoundClipAt({1, 2, 3}, "HUM", TX_SOUND_KEEP_SOURCE));
    auto* second = static_cast<RecordingSource*>(clips.PlaySoundClip("HUM", TX_SOUND_KEEP_SOURCE));
    // With the keep flag a source is made even for an unknown name, so the caller gets something
    // to hold. Without the flag the same name gives null further down.
    auto* nameless = static_cast<RecordingSource*>(clips.PlaySoundClip("NOSUCH", TX_SOUND_KEEP_SOURCE));
    ASSERT_TRUE(first != nullptr && second != nullptr && nameless != nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->plays, std::vector<std::string>{"HUM"});
    EXPECT_EQ(first->looping, 1);
    EXPECT_EQ(first->GetPosition().z, 3.0f);
    EXPECT_TRUE(nameless->plays.empty()) << "no clip, but the source is kept";
    EXPECT_EQ(clips.GetOwnedSources().GetSize(), 3u);
    EXPECT_EQ(engine.live.size(), before + 3);

    // A clip played once goes to the pool, round robin, and a name without a clip gives null.
    EXPECT_EQ(clips.PlaySoundClipAt({7, 0, 0}, "CLICK1", 0), engine.Pooled(0));
    EXPECT_EQ(engine.Pooled(0)->GetPosition().x, 7.0f);
    EXPECT_EQ(clips.PlaySoundClip("CLICK1", 0), engine.Pooled(1));
    EXPECT_EQ(clips.PlaySoundClip("NOSUCH", 0), nullptr);

    clips.StopAllSounds();
    EXPECT_EQ(engine.stopAlls, 1);
    EXPECT_EQ(clips.GetOwnedSources().GetSize(), 0u);
    // Only the three kept sources are destroyed. The pool and the music source outlive
    // StopAllSounds; the music source goes with Shutdown.
    EXPECT_EQ(engine.live.size(), before);
    clips.Shutdown();
    EXPECT_EQ(clips.GetMusicSource(), nullptr);
}

TEST_F(SoundClipMgrTest, MusicLoopsOnItsSourceUnlessTheGameForbidsIt)
{
    WriteData("std.ats", Join({ClipRecord("music_track01"), ClipRecord("music_track03"), ClipRecord("CLICK1")}));
    CTxoSoundClipMgr& clips = Start(&engine);
    clips.PlayMusic("NOSUCH");
    EXPECT_TRUE(Music()->plays.empty()) << "a name without a clip changes nothing";
    clips.PlayMusic("music_track01");
    EXPECT_EQ(Music()->plays, std::vector<std::string>{"music_track01"});
    EXPECT_EQ(Music()->looping, 1);

    T_ZELArray<CZelString*> names;
    // The array holds pointers to these locals, so they must stay alive through both
    // PlayMusicTrack calls. "music_track02" has no clip on purpose.
    CZelString one("music_track01"), two("music_track02"), three("music_track03");
    names.Add(&one);
    names.Add(&two);
    names.Add(&three);
    clips.PlayMusicTrack(names);
    // A name without a clip becomes a null entry instead of being left out, so the later tracks
    // keep their places.
    EXPECT_EQ(Music()->track, (std::vector<std::string>{"music_track01", "(null)", "music_track03"}));
    EXPECT_EQ(Music()->trackFlags, 0) << "played in order, not shuffled";
    clips.StopMusic();
    EXPECT_EQ(Music()->stops, 1);

    // "playmusic" = "0": music neither starts nor stops; effects still play.
    host.SetProperty(CZelString("playmusic"), CZelVariant("0"));
    EXPECT_EQ(clips.IsMusicAllowed(), 0);
    clips.PlayMusic("music_track03");
    clips.PlayMusicTrack(names);
    clips.StopMusic();
    EXPECT_EQ(Music()->plays.size(), 1u);
    EXPECT_EQ(Music()->track.size(), 3u);
    EXPECT_EQ(Music()->stops, 1);
    EXPECT_NE(clips.PlaySoundClip("CLICK1", 0), nullptr);
    // The property is read when it is needed, not once at Start: changing it on the host takes
    // effect on the running manager.
    host.SetProperty(CZelString("playmusic"), CZelVariant("1"));
    EXPECT_EQ(clips.IsMusicAllowed(), 1);
}

TEST_F(SoundClipMgrTest, SourcesFollowTheirObjectOrGroupUntilEverythingStops)
{
    WriteData("std.ats", Join({ClipRecord("HUM"), ClipRecord("CLICK1")}));
    CTxoSoundClipMgr& clips = Start(&engine);
    // Both are on the heap with one reference, since the manager adds references of its own and
    // the last Release deletes the object.
    auto* object = new PlacedObject;
    object->centre = {1, 0, 0};
    auto* group = new CTxWorldObjectGroup(1, "G");

    CZelASource* onObject = clips.PlaySoundClipAtObject(object, "HUM", TX_SOUND_KEEP_SOURCE);
    CZelASource* onGroup = clips.PlaySoundClipAtGroup(group, "CLICK1", 0);
    ASSERT_TRUE(onObject != nullptr && onGroup != nullptr);
    EXPECT_EQ(onObject->GetPosition().x, 1.0f);
    EXPECT_EQ(object->GetRefCount(), 2) << "a followed object is held while the binding lasts";
    // A null object is refused before a pooled source is taken: the group used the first one, and
    // the next play below gets the second.
    EXPECT_EQ(clips.PlaySoundClipAtObject(nullptr, "HUM", 0), nullptr);

    // Released by its owner meanwhile, the object still answers until the binding goes.
    object->centre = {5, 0, 0};
    // This drops the test's own reference, and the binding's is then the only one left. The
    // pointer may be used only until StopAllSounds.
    object->Release();
    clips.UpdateSourcePositions();
    EXPECT_EQ(onObject->GetPosition().x, 5.0f);

    // A source played again follows its new object only.
    auto* other = new PlacedObject;
    other->centre = {0, 9, 0};
    EXPECT_EQ(clips.PlaySoundClipAtObject(other, "CLICK1", 0), engine.Pooled(1));
    clips.UpdateSourcePositions();
    EXPECT_EQ(engine.Pooled(1)->GetPosition().y, 9.0f);

    // Dropping the bindings releases the first object for the last time, so it must not be touched
    // from here on. The other object and the group fall back to the test's single reference.
    clips.StopAllSounds();
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_EQ(group->GetRefCount(), 1);
    other->centre = {0, 0, 4};
    clips.UpdateSourcePositions();
    // The object moved to z = 4, but the source stays at 0 because nothing ties them together any
    // more.
    EXPECT_EQ(engine.Pooled(1)->GetPosition().z, 0.0f);
    other->Release();
    group->Release();
}

TEST_F(SoundClipMgrTest, EffectGainsFollowTheEffectsVolumeAndSwitch)
{
    CTxoSoundClipMgr& clips = Start(&engine);
    RecordingSource* source = engine.Pooled(2);
    clips.SetSoundEffectsVolume(0.5f);
    clips.SetSourceGain(source, 0.8f);
    // The gain is the value asked for times the effects volume: 0.8 x 0.5 = 0.4. With effects off,
    // a gain of 0 is still sent, so the source goes silent instead of keeping its old gain.
    EXPECT_FLOAT_EQ(source->gain, 0.4f);
    clips.SetSoundEffectsEnabled(0);
    clips.SetSourceGain(source, 0.8f);
    EXPECT_FLOAT_EQ(source->gain, 0.0f);
    clips.SetSourceGain(nullptr, 1.0f);
}

TEST_F(SoundClipMgrTest, AboutFourToppleInFiveTapAtAPitchBelowOne)
{
    WriteData("std.ats", Join({ClipRecord("txfall01"), ClipRecord("txfall02"), ClipRecord("txfall03")}));
    CTxoSoundClipMgr& clips = Start(&engine);
    auto* tap = static_cast<RecordingSource*>(clips.CreateSource());
    ASSERT_NE(tap, nullptr);
    PlacedObject domino;
    domino.centre = {3, 0, 0};

    // Taps off: nothing reaches the source.
    clips.SetDominoTapsEnabled(0);
    // Twenty topples with taps on would all stay silent with a chance of only 0.2 to the power of
    // 20, so an empty list shows the switch at work and not luck.
    for (int i = 0; i < 20; ++i)
        clips.PlayDominoFallSound(tap, &domino);
    EXPECT_TRUE(tap->plays.empty());
    EXPECT_EQ(tap->GetPosition().x, 0.0f);
    EXPECT_EQ(tap->gain, -1.0f);
    clips.PlayDominoFallSound(nullptr, &domino);

    clips.SetDominoTapsEnabled(1);
    clips.SetDominoTapVolume(0.5f);
    clips.SetSoundEffectsVolume(0.5f);
    constexpr int kTopples = 2000;
    std::map<std::string, int> clipsPlayed;
    // The starting values lie outside the expected pitch range, so the first tap replaces both.
    float lowest = 2.0f, highest = 0.0f;
    for (int i = 0; i < kTopples; ++i)
    {
        const std::size_t before = tap->plays.size();
        clips.PlayDominoFallSound(tap, &domino);
        // The gain is the tap volume times the effects volume, 0.5 x 0.5 = 0.25. Gain and position
        // are checked before the silent topples are skipped, so they must be right on those as
        // well.
        EXPECT_FLOAT_EQ(tap->gain, 0.25f);
        EXPECT_EQ(tap->GetPosition().x, 3.0f);
        // No new play means a silent topple. Its pitch would be left over from an earlier tap, so
        // it is not counted.
        if (tap->plays.size() == before)
            continue;
        ++clipsPlayed[tap->plays.back()];
        EXPECT_EQ(tap->looping, 0);
        lowest = std::min(lowest, tap->pitch);
        highest = std::max(highest, tap->pitch);
    }
    int taps = 0;
    for (const auto& [name, count] : clipsPlayed)
        taps += count;
    // One in five is silent: 1600 expected taps, far outside any chance deviation at these bounds.
    EXPECT_GT(taps, 1450);
    // The spread is the square root of 2000 x 0.8 x 0.2, about 18 taps, so both bounds lie more
    // than eight spreads from 1600.
    EXPECT_LT(taps, 1750);
    EXPECT_EQ(tap->stops, taps) << "each tap cuts the one before";
    EXPECT_EQ(clipsPlayed.size(), 3u);
    for (const auto& [name, count] : clipsPlayed)
    {
        EXPECT_TRUE(name == "txfall01" || name == "txfall02" || name == "txfall03") << name;
        // An even choice gives each clip about a third, some 533 of 1600 taps; a fifth, 320,
        // leaves wide room for chance.
        EXPECT_GT(count, taps / 5) << name;
    }
    EXPECT_GE(lowest, 0.8f);
    EXPECT_LE(highest, 0.9995f);
    // With some 1600 draws, the lowest and highest pitch must come close to the ends of the range.
    // This would catch a pitch that is fixed or drawn from too narrow a range.
    EXPECT_LT(lowest, 0.82f);
    EXPECT_GT(highest, 0.98f);
    clips.DestroySource(tap);
}

// The same manager over the OpenAL driver (null output): a clip of the standard set really starts.
TEST_F(SoundClipMgrTest, AStandardClipReallyStartsInTheOpenALDriver)
{
    // The variable must name the folder that holds the built driver. Without it the test fails
    // rather than being skipped.
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    ASSERT_NE(stage, nullptr);
    ZELMODULE driver = zelLoadModule((std::string(stage) + "/zeloal.so").c_str());
    ASSERT_NE(driver, nullptr);
    // The engine is made and destroyed through the module's own functions, so its memory is freed
    // by the same module that allocated it.
    auto create = reinterpret_cast<CZelAudioEngine* (*)()>(zelGetProcAddr(driver, "CreateAudioEngine"));
    auto destroy = reinterpret_cast<void (*)(CZelAudioEngine*)>(zelGetProcAddr(driver, "DestroyAudioEngine"));
    ASSERT_TRUE(create != nullptr && destroy != nullptr);
    CZelAudioEngine* audio = create();
    ASSERT_NE(audio, nullptr);
    audio->Init();

    // A tenth of a second of silence, 16-bit mono at 22050 Hz.
    const std::uint32_t samples = 2205;
    Bytes wave;
    auto text = [&wave](const char* t) { wave.insert(wave.end(), t, t + 4); };
    // WAV numbers are stored low byte first: 16 is written as 16, 0.
    auto u16 = [&wave](std::uint16_t v)
    {
        wave.push_back(static_cast<std::uint8_t>(v));
        wave.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    text("RIFF");
    // The RIFF size leaves out its own eight leading bytes: 36 bytes of headers and 2205 x 2 =
    // 4410 bytes of sound give 4446.
    PutLE32(wave, 36 + samples * 2);
    text("WAVE");
    text("fmt ");
    PutLE32(wave, 16);
    // The format fields in order: PCM, one channel, 22050 samples a second, 44100 bytes a second,
    // 2 bytes a sample frame and 16 bits a sample. They must agree with each other, so a new rate
    // or width changes several of them.
    u16(1);
    u16(1);
    PutLE32(wave, 22050);
    PutLE32(wave, 44100);
    u16(2);
    u16(16);
    text("data");
    PutLE32(wave, samples * 2);
    wave.resize(wave.size() + samples * 2, 0);
    WriteData("std.ats", Join({ClipRecord("CLICK1", wave), ClipRecord("HUM", wave)}));

    {
        CTxoSoundClipMgr& clips = Start(audio);
        ASSERT_EQ(clips.GetLoadedClips().GetSize(), 2u);
        CZelASource* once = clips.PlaySoundClip("CLICK1", 0);
        ASSERT_NE(once, nullptr);
        // The clip lasts only a tenth of a second, so the state is asked for right after the
        // start, with no slow work in between.
        EXPECT_EQ(once->IsPlaying(), 1);
        CZelASource* looping = clips.PlaySoundClip("HUM", TX_SOUND_KEEP_SOURCE);
        ASSERT_NE(looping, nullptr);
        EXPECT_EQ(looping->IsPlaying(), 1);
        clips.StopAllSounds();
        clips.Shutdown();
        // The manager has to be gone before the engine is destroyed below, and the engine before
        // the module is unloaded, because the engine's code lives in that module.
        manager.reset();
    }
    audio->Destroy();
    destroy(audio);
    zelUnloadModule(driver);
}
