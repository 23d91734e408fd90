// The driver's engine on the default device (OpenAL's null output in test runs, which plays in
// real time): clip map requests, sources ending by themselves, busy sources, the WAV format
// table, pooled buffers, deferred clips shared by players, and running without a decoder.
#include <AL/al.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine_fixture.h"
#include "zelChunkSet.h"
#include "zelFileStream.h"
#include "zelModule.h"

namespace
{

// Mono 16-bit at 22050 Hz, so a second is 44100 bytes of samples; the buffer sizes checked further
// down follow from this.
Bytes ShortWav(double seconds = 0.1, double frequency = 441)
{
    return MakeToneWav(ToneSet{{frequency}, 22050, seconds, 0.5});
}

class DriverTest : public DeviceTest
{};

TEST_F(DriverTest, InitReturnsWithTheDeviceOpen)
{
    EXPECT_TRUE(engine->HasDevice());
    EXPECT_TRUE(engine->IsOggAvailable());
    // The filter text is compared whole: pairs of label and pattern split by bars, with two bars
    // closing the list. A new format changes this string.
    EXPECT_STREQ(engine->GetSupportedAudioFormats(),
                 "Audio files (.wav;.ogg)|*.wav;*.ogg|Wave Files (.wav)|*.wav|Ogg Vorbis Files (.ogg)|*.ogg||");
}

TEST_F(DriverTest, DestroyedEngineStartsAgain)
{
    // Destroy takes the context away but leaves the engine object, so the same pointer can be
    // initialised again and must then load and play as before.
    engine->Destroy();
    EXPECT_FALSE(engine->HasContext());
    engine->Init();
    EXPECT_TRUE(engine->HasContext());
    CZelASoundClip* clip = Load("again", ShortWav());
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundClip(clip, 1);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(DriverTest, LoadingAKnownNameReloadsOnlyWhenAsked)
{
    const Bytes first = ShortWav(0.1), second = ShortWav(0.2);
    CZelASoundClip* clip = Load("click", first);
    ASSERT_NE(clip, nullptr);
    // The clip keeps the file as it came, headers included: 0.1 s is 2205 frames or 4410 bytes,
    // plus 44 bytes of headers, so 4454.
    EXPECT_EQ(clip->GetDataSize(), first.size());

    CZelMemoryStream again(second.data(), ZELDWORD(second.size()), 0);
    // With 0 as the last argument a known name returns the clip already there. The byte count of
    // the stream proves that nothing was read, not merely that the result was thrown away.
    EXPECT_EQ(engine->LoadSoundClip("click", ZEL_SOUNDCLIP_DETECT, &again, 0, 0), clip);
    EXPECT_EQ(again.GetTotalBytesProcessed(), 0u);
    EXPECT_EQ(clip->GetDataSize(), first.size());

    // Reloading a playing clip stops its player and reads the same object again.
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundClip(clip, 1);
    EXPECT_TRUE(source->IsPlaying());
    // The stream can serve here because the call above left it at its start. The clip pointer
    // stays the same across the reload while its size changes from the first file's to the
    // second's.
    EXPECT_EQ(engine->LoadSoundClip("click", ZEL_SOUNDCLIP_DETECT, &again, 0, 1), clip);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(clip->GetDataSize(), second.size());
}

TEST_F(DriverTest, ClipNamesFollowDestroyAndRename)
{
    const Bytes wav = ShortWav();
    // Without a name the clip is not mapped and is the caller's.
    CZelASoundClip* unnamed = Load(nullptr, wav);
    ASSERT_NE(unnamed, nullptr);
    // An unnamed clip must not end up in the map under the empty name either.
    EXPECT_EQ(engine->GetSoundClip(""), nullptr);
    engine->DestroySoundClip(unnamed);

    CZelASoundClip* a = Load("a", wav);
    engine->DestroySoundClip(a);
    EXPECT_EQ(engine->GetSoundClip("a"), nullptr);
    CZelASoundClip* again = Load("a", wav);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(engine->GetSoundClip("a"), again);

    // Renaming onto another clip's name: that clip lives on but is no longer found.
    CZelASoundClip* b = Load("b", wav);
    again->SetSoundClipName("b");
    EXPECT_EQ(engine->GetSoundClip("a"), nullptr);
    EXPECT_EQ(engine->GetSoundClip("b"), again);
    // Two clips now carry the name "b". Only the map entry has moved, so the older one can be
    // reached by its pointer alone.
    EXPECT_STREQ(b->GetName(), "b");
    EXPECT_EQ(b->GetDataSize(), wav.size());
}

TEST_F(DriverTest, ShortClipEndsByItselfAndALoopingOneGoesOn)
{
    CZelASoundClip* clip = Load("short", ShortWav(0.1));
    CZelAOpenALSource* once = NewSource();
    CZelAOpenALSource* looping = NewSource();
    once->PlaySoundClip(clip, 0);
    looping->PlaySoundClip(clip, 1);
    EXPECT_TRUE(once->IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return !once->IsPlaying(); }));
    // The one-shot has ended, several times the clip's length: the looping one still plays.
    EXPECT_TRUE(looping->IsPlaying());
    // IsPlaying is the driver's own account; the state asked of OpenAL shows that the voice really
    // runs and has not stopped for want of buffers. OpenAL calls in these tests go through
    // OnWorker, while engine and source calls are made directly.
    OnWorker([&] {
        ALint state = 0;
        alGetSourcei(looping->GetCurrentALSource(), AL_SOURCE_STATE, &state);
        EXPECT_EQ(state, AL_PLAYING);
    });
    engine->StopAllSounds();
    EXPECT_FALSE(looping->IsPlaying());
}

TEST_F(DriverTest, ShortLoopsFillWholeBuffers)
{
    // One second a buffer whatever the clip's length, so that four buffers outlast a poll gap;
    // a one-shot clip queues just its own frames.
    CZelASoundClip* clip = Load("blip", ShortWav(0.05));
    for (int loop : {1, 0})
    {
        SCOPED_TRACE(loop);
        CZelAOpenALSource* source = NewSource();
        source->PlaySoundClip(clip, loop);
        OnWorker([&] {
            ALint queued = 0;
            alGetSourcei(source->GetCurrentALSource(), AL_BUFFERS_QUEUED, &queued);
            // Looping fills all four stream buffers. The one-shot needs one, since 0.05 s is far
            // less than a buffer holds.
            EXPECT_EQ(queued, loop ? 4 : 1);
            ALint size = 0;
            alGetBufferi(source->GetBuffers()[0]->GetALBuffer(), AL_SIZE, &size);
            // Sizes are bytes of 16-bit mono. A looping buffer holds 22050 frames, 44100 bytes,
            // which is about twenty passes of the clip; the one-shot buffer holds the clip's 1102
            // frames, 2204 bytes.
            EXPECT_EQ(size, loop ? 22050 * 2 : 1102 * 2);
        });
        source->Stop();
    }
}

TEST_F(DriverTest, BusySourceIgnoresAPlayUntilStopped)
{
    CZelASoundClip* first = Load("first", ShortWav());
    CZelASoundClip* second = Load("second", ShortWav());
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundClip(first, 1);
    source->PlaySoundClip(second, 1);
    // The second play is dropped, not queued and not swapped in.
    OnWorker([&] { EXPECT_EQ(static_cast<CZelASoundClip*>(source->GetClip()), first); });
    // Stop must have taken effect when it returns: the check follows at once, and a source still
    // busy would ignore the next play like the one before.
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    source->PlaySoundClip(second, 1);
    OnWorker([&] { EXPECT_EQ(static_cast<CZelASoundClip*>(source->GetClip()), second); });
}

TEST_F(DriverTest, DestroyingAPlayingClipStopsItsSources)
{
    CZelASoundClip* clip = Load("loud", ShortWav());
    CZelAOpenALSource* a = NewSource();
    CZelAOpenALSource* b = NewSource();
    a->PlaySoundClip(clip, 1);
    b->PlaySoundClip(clip, 1);
    ASSERT_TRUE(a->IsPlaying() && b->IsPlaying());
    // Both players must have stopped by the time this returns. The source objects outlive the clip
    // and can still be asked.
    engine->DestroySoundClip(clip);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(engine->GetSoundClip("loud"), nullptr);
}

TEST_F(DriverTest, PooledSourcesPlayRoundRobin)
{
    // Half a second is long enough for both sources to be still playing when the third call comes.
    CZelASoundClip* clip = Load("tick", ShortWav(0.5));
    ASSERT_EQ(engine->PreallocateSoundSources(2), 2u);
    CZelASource* first = engine->PlaySoundClip("tick", 0);
    CZelASource* second = engine->PlaySoundClip(clip, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->IsPlaying() && second->IsPlaying());
    // The turn passes on regardless of who is busy: with two sources the third play comes back to
    // the first, which has not ended yet.
    EXPECT_EQ(engine->PlaySoundClip("tick", 0), first);
    engine->Destroy();
    // The pool is empty after Destroy, so first and second must not be used from here on. The call
    // after this one covers destroying an engine that is already down.
    EXPECT_EQ(engine->GetSourcePool().GetSize(), 0u);
    engine->Destroy();
}

// One row of the table. The label doubles as the clip's name, so each row needs its own.
struct FormatCase
{
    const char* label;
    WavLayout layout;
    const char* format; // the OpenAL format expected, null: refused
};

Bytes Silence(std::size_t bytes)
{
    return Bytes(bytes, 0);
}

TEST_F(DriverTest, WavFormatTable)
{
    auto layout = [](int channels, int bits, bool extensible, std::uint32_t mask, std::uint32_t fmtSize = 0) {
        WavLayout w;
        w.channels = channels;
        w.bits = bits;
        w.rate = 22050;
        w.extensible = extensible;
        w.channelMask = mask;
        w.fmtSize = fmtSize;
        // About a quarter of a second: 22050 / 4 truncates to 5512 frames, so 16-bit stereo takes
        // 22048 bytes. The content does not matter, as only the format and the playing state are
        // checked.
        w.pcm = Silence(std::size_t(22050 / 4) * std::size_t(channels * bits / 8));
        return w;
    };
    // The masks are speaker bits: 0x30 is the back pair, 0x4 the front centre, 0x3F the six
    // speakers of 5.1. 0x6 is front right with centre, two channels that make no stereo pair.
    // Plain rows carry no mask, so channels and bits alone decide.
    const FormatCase cases[] = {
        {"16-bit stereo", layout(2, 16, false, 0), "AL_FORMAT_STEREO16"},
        {"8-bit mono", layout(1, 8, false, 0), "AL_FORMAT_MONO8"},
        {"quad", layout(4, 16, false, 0), "AL_FORMAT_QUAD16"},
        {"extensible rear pair", layout(2, 16, true, 0x30), "AL_FORMAT_REAR16"},
        {"extensible mono", layout(1, 16, true, 0x4), "AL_FORMAT_MONO16"},
        {"extensible 5.1", layout(6, 16, true, 0x3F), "AL_FORMAT_51CHN16"},
        {"three channels", layout(3, 16, false, 0), nullptr},
        {"50-byte fmt", layout(2, 16, false, 0, 50), nullptr},
        {"extensible stereo, wrong mask", layout(2, 16, true, 0x6), nullptr},
    };
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        CZelASoundClip* clip = Load(c.label, MakeWav(c.layout));
        // A refused format still loads and is still recognised as WAV. The refusal shows only in a
        // format of 0 and in a play that does not start.
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetType(), ZEL_SOUNDCLIP_WAV);
        auto* own = static_cast<CZelAOpenALSoundClip*>(clip);
        OnWorker([&] {
            // The quad, rear and 5.1 formats belong to an OpenAL extension, so their values are
            // looked up by name at run time.
            const ALenum expected = c.format ? alGetEnumValue(c.format) : 0;
            EXPECT_EQ(own->GetWaveALFormat(), expected);
        });
        CZelAOpenALSource* source = NewSource();
        // Looping, so that a playable clip cannot have ended before it is asked about.
        source->PlaySoundClip(clip, 1);
        EXPECT_EQ(source->IsPlaying(), c.format != nullptr);
        source->Stop();
    }
}

TEST_F(DriverTest, OggBuffersHoldTwoSeconds)
{
    struct Case
    {
        int channels;
        int rate;
        ALint bytes;
    };
    // The first size is 2 s * 44100 frames * 2 channels * 2 bytes = 352800. For mono at 22050 Hz
    // two full seconds would be 88200; 88192 is eight bytes less, and both expected sizes are
    // multiples of 16.
    for (const Case& c : {Case{2, 44100, 352800}, Case{1, 22050, 88192}})
    {
        SCOPED_TRACE(c.channels);
        std::vector<double> tones(std::size_t(c.channels), 441.0);
        CZelASoundClip* clip = Load(nullptr, MakeToneOgg(ToneSet{tones, c.rate, 2.5, 0.3}));
        CZelAOpenALSource* source = NewSource();
        source->PlaySoundClip(clip, 0);
        ASSERT_TRUE(source->IsPlaying());
        OnWorker([&] {
            // Four buffers are held although 2.5 s of sound fill only the first and part of the
            // second. A failed ASSERT leaves just this lambda, so the clip is still destroyed
            // below.
            ASSERT_EQ(source->GetBuffers().GetSize(), 4u);
            ALint size = 0;
            alGetBufferi(source->GetBuffers()[0]->GetALBuffer(), AL_SIZE, &size);
            EXPECT_EQ(size, c.bytes);
        });
        // Loaded without a name, so the test has to destroy it; the source is still playing it at
        // this point.
        engine->DestroySoundClip(clip);
    }
}

TEST_F(DriverTest, BuffersAreReusedByChannelCount)
{
    CZelASoundClip* mono = Load("mono", MakeToneWav(ToneSet{{441}, 22050, 0.5, 0.3}));
    CZelASoundClip* stereo = Load("stereo", MakeToneWav(ToneSet{{441, 882}, 22050, 0.5, 0.3}));
    CZelAOpenALSource* a = NewSource();
    CZelAOpenALSource* b = NewSource();
    CZelAOpenALSource* c = NewSource();
    std::vector<CZelAOpenALBuffer*> monoBuffers;
    a->PlaySoundClip(mono, 1);
    OnWorker([&] {
        // Noted down while the source plays, because Stop gives its buffers back.
        for (ZELDWORD i = 0; i < a->GetBuffers().GetSize(); ++i)
            monoBuffers.push_back(a->GetBuffers()[i]);
    });
    ASSERT_EQ(monoBuffers.size(), 4u);
    // Started before the first source stops, so no free buffers exist yet and the stereo player
    // gets four of its own. The next player then finds four free mono ones.
    b->PlaySoundClip(stereo, 1);
    a->Stop();
    c->PlaySoundClip(mono, 1);
    OnWorker([&] {
        std::vector<CZelAOpenALBuffer*> again;
        for (ZELDWORD i = 0; i < c->GetBuffers().GetSize(); ++i)
            again.push_back(c->GetBuffers()[i]);
        // Vectors compare in order, so the buffers must also come back in the sequence in which
        // they were first handed out.
        EXPECT_EQ(again, monoBuffers);
        for (ZELDWORD i = 0; i < b->GetBuffers().GetSize(); ++i)
            EXPECT_EQ(std::count(monoBuffers.begin(), monoBuffers.end(), b->GetBuffers()[i]), 0);
        // Four mono and four stereo; without reuse the third player would have made it twelve.
        EXPECT_EQ(engine->GetBufferPool().GetSize(), 8u);
    });
}

// A content file holding one clip record whose data is an Ogg file padded to the size given.
class DeferredClipTest : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // Process id and test name keep the folder unique, so tests running side by side do not
        // remove each other's files.
        folder =
            std::filesystem::temp_directory_path() / ("zeloal-deferred-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The base is torn down while the clip files still exist, since a deferred clip takes its
        // data from its file when it is played.
        DriverTest::TearDown();
        std::filesystem::remove_all(folder);
    }

    // Give a dataSize no smaller than the encoded second of tone, or the resize would cut off its
    // last pages.
    std::string WriteClipFile(const char* name, ZELDWORD dataSize)
    {
        Bytes ogg = MakeToneOgg(ToneSet{{441}, 22050, 1.0, 0.3});
        // The decoder finds the last page searching back from the end, past the padding.
        ogg.resize(dataSize, 0);
        CZelChunkSet record(name, ZEL_SOUNDCLIP_TAG_ROOT);
        // The type is stored as a four-byte integer, low byte first.
        const unsigned char type[4] = {ZEL_SOUNDCLIP_OGG, 0, 0, 0};
        record.Append(4, ZEL_SOUNDCLIP_TAG_TYPE, "", ZELVAR_LONG, type);
        record.Append(ZELDWORD(ogg.size()), ZEL_SOUNDCLIP_TAG_DATA, "", ZELVAR_CHAR, ogg.data());
        const std::string path = (folder / (std::string(name) + ".clip")).string();
        std::ofstream out(path, std::ios::binary);
        out.write(static_cast<const char*>(record.GetRawChunk()), std::streamsize(record.GetTotalSize()));
        return path;
    }

    CZelASoundClip* LoadFile(const std::string& path, const char* name)
    {
        // The stream is gone when this returns, so whatever a deferred clip reads later cannot
        // come through it.
        CZelFileStream file(CZelString(path.c_str()), ZEL_FILESTREAM_READ);
        return engine->LoadSoundClip(name, ZEL_SOUNDCLIP_DETECT, &file, 0, 0);
    }

    std::filesystem::path folder;
};

TEST_F(DeferredClipTest, PlayersShareOneCopyUntilTheLastStops)
{
    // The data is exactly ZEL_SOUNDCLIP_DEFER_SIZE long and must already be deferred: the limit
    // itself counts as large.
    CZelASoundClip* clip = LoadFile(WriteClipFile("music", ZEL_SOUNDCLIP_DEFER_SIZE), "music");
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetContentState(), CZelASoundClip::CONTENT_DEFERRED);
    EXPECT_EQ(clip->GetData(), nullptr);

    CZelAOpenALSource* a = NewSource();
    CZelAOpenALSource* b = NewSource();
    a->PlaySoundClip(clip, 1);
    // The first play brings the data in. The address is kept to tell sharing from a second load,
    // which could hold equal bytes elsewhere.
    const void* copy = clip->GetData();
    ASSERT_NE(copy, nullptr);
    b->PlaySoundClip(clip, 1);
    EXPECT_TRUE(a->IsPlaying() && b->IsPlaying());
    EXPECT_EQ(clip->GetData(), copy);

    // A save meanwhile writes the shared copy and leaves it in place.
    CZelChunkSet saved;
    EXPECT_EQ(clip->Save(&saved), 1);
    // The record's headers come on top of the data, so a full save has to be larger than the data
    // alone.
    EXPECT_GT(saved.GetTotalSize(), ZEL_SOUNDCLIP_DEFER_SIZE);
    EXPECT_EQ(clip->GetData(), copy);

    // The first Stop must leave the copy for the other player. The last one drops it, and the clip
    // is back in the state it was loaded in.
    a->Stop();
    EXPECT_EQ(clip->GetData(), copy);
    b->Stop();
    EXPECT_EQ(clip->GetData(), nullptr);
    EXPECT_EQ(clip->GetContentState(), CZelASoundClip::CONTENT_DEFERRED);
}

class NoDecoderTest : public DriverTest
{};

TEST_F(NoDecoderTest, OggClipsLoadButDoNotPlay)
{
    const std::string partial = std::string(ZELOAL_PARTIAL_DECODER);
    // Two ways to have no decoder: a library that cannot be found, and one that opens but lacks an
    // entry.
    for (const std::string& name : {std::string("libno-such-decoder.so"), partial})
    {
        SCOPED_TRACE(name);
        // A second engine beside the fixture's, so that the library name can be set before Init.
        CZelAOpenALEngine* bare = new CZelAOpenALEngine();
        bare->SetDecoderLibraryName(name.c_str());
        bare->Init();
        EXPECT_TRUE(bare->HasContext());
        EXPECT_FALSE(bare->IsOggAvailable());
        const Bytes ogg = MakeToneOgg(ToneSet{{441}, 22050, 0.3, 0.3});
        CZelMemoryStream stream(ogg.data(), ZELDWORD(ogg.size()), 0);
        CZelASoundClip* clip = bare->LoadSoundClip("ogg", ZEL_SOUNDCLIP_DETECT, &stream, 0, 0);
        ASSERT_NE(clip, nullptr);
        // Telling the type does not need the decoder: the clip is kept whole, and only playing it
        // fails.
        EXPECT_EQ(clip->GetType(), ZEL_SOUNDCLIP_OGG);
        EXPECT_EQ(clip->GetDataSize(), ogg.size());
        CZelASource* source = bare->CreateSource();
        source->PlaySoundClip(clip, 0);
        EXPECT_FALSE(source->IsPlaying());
        // The source is given back while its engine is still up; Release comes last, and the
        // engine pointer must not be used after it.
        bare->DestroySource(source);
        bare->Destroy();
        bare->Release();
    }
}

TEST(DriverModule, ExportsCreateAndDestroyTheEngine)
{
    // ZEL_STAGE_DIR must name the directory that holds zeloal.so; without it the test fails
    // instead of being skipped.
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    ASSERT_NE(stage, nullptr);
    ZELMODULE module = zelLoadModule((std::string(stage) + "/zeloal.so").c_str());
    ASSERT_NE(module, nullptr);
    // The lookup gives a bare address, so these casts must be kept in step with the exports by
    // hand.
    auto create = reinterpret_cast<CZelAudioEngine* (*)()>(zelGetProcAddr(module, "CreateAudioEngine"));
    auto destroy = reinterpret_cast<void (*)(CZelAudioEngine*)>(zelGetProcAddr(module, "DestroyAudioEngine"));
    ASSERT_TRUE(create && destroy);
    CZelAudioEngine* engine = create();
    ASSERT_NE(engine, nullptr);
    engine->Init();
    EXPECT_EQ(engine->PreallocateSoundSources(4), 4u);
    // The host destroys first; the export destroys again, to no further effect.
    engine->Destroy();
    destroy(engine);
    // Unloaded last, because the engine's code lives in the module and has to be there for the
    // destroy call.
    zelUnloadModule(module);
}

} // namespace
