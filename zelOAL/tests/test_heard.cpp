// What the listener hears, rendered through a loopback device: frequency, gain, pitch, panning,
// distance, channel order of 5.1 Ogg, WAV data bounds, looping and sound tracks.
#include <algorithm>
#include <cmath>

#include "engine_fixture.h"

namespace
{

constexpr double kTone = 441.0;
// Output settles within a few milliseconds of a change; measurements skip this much.
constexpr double kSettle = 0.05;

// Counts frames, not floats: an index into the interleaved stereo output is twice this.
std::size_t Frames(double seconds)
{
    return std::size_t(seconds * kLoopbackRate);
}

// Adds the RMS of the two channels, so a centred sound counts twice. That suits ratios and checks
// for silence; it is not the level of either channel.
double BothRms(const std::vector<float>& out, double from, double length)
{
    return Rms(out, 0, Frames(from), Frames(length)) + Rms(out, 1, Frames(from), Frames(length));
}

// Clips are made at the output rate, so at pitch 1 no rate conversion stands between a clip and
// what is measured.
class HeardTest : public EngineTest
{
protected:
    Bytes MonoWav(double frequency = kTone, double seconds = 0.5)
    {
        return MakeToneWav(ToneSet{{frequency}, kLoopbackRate, seconds, 0.5});
    }
    Bytes MonoOgg(double frequency = kTone, double seconds = 0.5)
    {
        return MakeToneOgg(ToneSet{{frequency}, kLoopbackRate, seconds, 0.5});
    }
};

TEST_F(HeardTest, ClipsSoundAtTheirFrequency)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {{"wav", MonoWav()}, {"ogg", MonoOgg()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CZelASoundClip* clip = Load(c.name, c.bytes);
        ASSERT_NE(clip, nullptr);
        CZelAOpenALSource* source = NewSource();
        source->PlaySoundClip(clip, 1);
        ASSERT_TRUE(source->IsPlaying());
        const std::vector<float> out = Render(0.5);
        EXPECT_GT(BothRms(out, kSettle, 0.4), 0.1);
        // 0.4 s resolves 2.5 Hz, so a tolerance of 6 Hz allows for about two crossings miscounted
        // at the edges.
        EXPECT_NEAR(ZeroCrossingFrequency(out, 0, Frames(kSettle), Frames(0.4), kLoopbackRate), kTone, 6.0);
        source->Stop();
        EXPECT_FALSE(source->IsPlaying());
        const std::vector<float> after = Render(0.1);
        // The window runs from 0.05 to 0.1 s, exactly the end of the render, and skips the fade
        // after Stop.
        EXPECT_LT(BothRms(after, kSettle, 0.05), 1e-4);
    }
}

TEST_F(HeardTest, GainScalesAndPitchShiftsAPlayingSound)
{
    CZelASoundClip* clip = Load("tone", MonoWav());
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundClip(clip, 1);
    const std::vector<float> plain = Render(0.3);
    source->SetGain(0.5f);
    const std::vector<float> half = Render(0.3);
    // Compared with the same source's earlier render, so the result does not depend on how loud
    // the mixer makes a mono sound.
    EXPECT_NEAR(BothRms(half, kSettle, 0.2) / BothRms(plain, kSettle, 0.2), 0.5, 0.03);

    // Gain goes back to 1 so that the pitch is measured on the full signal. 0.2 s resolves 5 Hz,
    // hence the wider tolerance around 882 Hz.
    source->SetGain(1.0f);
    source->SetPitch(2.0f);
    const std::vector<float> high = Render(0.3);
    EXPECT_NEAR(ZeroCrossingFrequency(high, 0, Frames(kSettle), Frames(0.2), kLoopbackRate), 2 * kTone, 12.0);
}

TEST_F(HeardTest, PositionPansAndDistanceAttenuates)
{
    CZelASoundClip* clip = Load("tone", MonoWav());
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundClip(clip, 1);

    // OpenAL's default listener looks along -z with +x to the right, and channel 1 is the right
    // one.
    source->SetPosition(VTriple{400, 0, 0});
    const std::vector<float> right = Render(0.3);
    EXPECT_GT(Rms(right, 1, Frames(kSettle), Frames(0.2)), 2.0 * Rms(right, 0, Frames(kSettle), Frames(0.2)));

    // Straight ahead of the default listener, at the reference distance and twice as far.
    source->SetPosition(VTriple{0, 0, -400});
    const std::vector<float> near = Render(0.3);
    source->SetPosition(VTriple{0, 0, -800});
    const std::vector<float> far = Render(0.3);
    // In OpenAL's inverse distance model with a rolloff of 1, gain is reference / distance: 400 /
    // 400 = 1 near and 400 / 800 = 0.5 far.
    EXPECT_NEAR(BothRms(far, kSettle, 0.2) / BothRms(near, kSettle, 0.2), 0.5, 0.03);
}

TEST_F(HeardTest, SettingsSentWhileIdleChangeNothing)
{
    CZelASoundClip* clip = Load("tone", MonoWav());
    CZelAOpenALSource* plain = NewSource();
    plain->PlaySoundClip(clip, 1);
    const std::vector<float> reference = Render(0.3);
    plain->Stop();

    CZelAOpenALSource* source = NewSource();
    // Each of these would be plainly heard if it reached the play below: a tenth of the gain, an
    // octave up, and far off to the right.
    source->SetGain(0.1f);
    source->SetPitch(2.0f);
    source->SetPosition(VTriple{4000, 0, 0});
    // The position is remembered and can be read back, yet the next play starts from the defaults.
    // The three checks at the end cover loudness, pitch and balance in turn.
    EXPECT_EQ(source->GetPosition().x, 4000.0f);
    source->PlaySoundClip(clip, 1);
    const std::vector<float> out = Render(0.3);
    EXPECT_NEAR(BothRms(out, kSettle, 0.2) / BothRms(reference, kSettle, 0.2), 1.0, 0.03);
    EXPECT_NEAR(ZeroCrossingFrequency(out, 0, Frames(kSettle), Frames(0.2), kLoopbackRate), kTone, 6.0);
    EXPECT_NEAR(Rms(out, 0, Frames(kSettle), Frames(0.2)), Rms(out, 1, Frames(kSettle), Frames(0.2)), 1e-3);
}

TEST_F(HeardTest, FiveOneOggKeepsItsSides)
{
    // Vorbis order: front left, centre, front right, rear left, rear right, low frequency.
    const double fl = 300, centre = 500, fr = 700;
    // Six different frequencies let each channel be picked out of the mix. If the second and third
    // were taken as front right and centre, 500 Hz would lean right and 700 Hz would sit in the
    // middle.
    const Bytes ogg = MakeToneOgg(ToneSet{{fl, centre, fr, 900, 1100, 60}, kLoopbackRate, 1.0, 0.3});
    CZelASoundClip* clip = Load("surround", ogg);
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundClip(clip, 1);
    ASSERT_TRUE(source->IsPlaying());
    const std::vector<float> out = Render(0.6);
    // In 0.4 s the tones of 300, 500 and 700 Hz make 120, 200 and 280 whole cycles, so they do not
    // leak into each other's measurement.
    const std::size_t from = Frames(0.1), n = Frames(0.4);
    auto amp = [&](double f, int channel) { return ToneAmplitude(out, channel, from, n, f, kLoopbackRate); };
    EXPECT_GT(amp(fl, 0), 3.0 * amp(fl, 1));
    EXPECT_GT(amp(fr, 1), 3.0 * amp(fr, 0));
    EXPECT_GT(amp(centre, 0), 0.02);
    EXPECT_NEAR(amp(centre, 0) / amp(centre, 1), 1.0, 0.1);
}

TEST_F(HeardTest, WavPlaysOnlyItsDataChunk)
{
    // Loud constant bytes after the data: heard only if the reader ran past the data chunk.
    WavLayout layout;
    const std::vector<std::int16_t> pcm = MakeTonePcm16(ToneSet{{kTone}, kLoopbackRate, 0.25, 0.25});
    layout.pcm.resize(pcm.size() * 2);
    std::memcpy(layout.pcm.data(), pcm.data(), layout.pcm.size());
    // Two such bytes read as a sample give 0x7070 = 28784, about 0.88 of full scale, against a
    // tone of 0.25.
    layout.chunkAfterData.assign(44100, 0x70);
    CZelASoundClip* clip = Load("bounded", MakeWav(layout));

    CZelAOpenALSource* once = NewSource();
    once->PlaySoundClip(clip, 0);
    const std::vector<float> out = Render(0.6);
    EXPECT_GT(BothRms(out, 0.02, 0.2), 0.05);
    // The tone ends at 0.25 s, so from 0.3 to 0.55 s there must be silence.
    EXPECT_LT(BothRms(out, 0.3, 0.25), 1e-4);
    once->Stop();

    CZelAOpenALSource* looping = NewSource();
    looping->PlaySoundClip(clip, 1);
    const std::vector<float> looped = Render(1.2);
    float peak = 0;
    for (std::size_t i = Frames(kSettle) * 2; i < looped.size(); ++i)
        peak = std::max(peak, std::fabs(looped[i]));
    // The limit lies just above the tone's 0.25 and far below the 0.88 of the bytes after it, so
    // one stray sample at any loop point would show.
    EXPECT_LT(peak, 0.3f);
    // From 0.8 to 1.1 s falls in the fourth and fifth pass of the clip.
    EXPECT_GT(BothRms(looped, 0.8, 0.3), 0.05);
}

TEST_F(HeardTest, LoopingOggSoundsPastItsEnd)
{
    CZelASoundClip* clip = Load("loop", MonoOgg(kTone, 0.3));
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundClip(clip, 1);
    const std::vector<float> out = Render(1.5);
    // From 1.1 to 1.4 s falls in the fourth and fifth pass of a 0.3 s clip, so the decoder must
    // have gone back to the start several times.
    EXPECT_GT(BothRms(out, 1.1, 0.3), 0.1);
    EXPECT_TRUE(source->IsPlaying());
}

// Which of the tones sounds, window by window; silent windows between entries are left out.
std::vector<int> HeardSequence(const std::vector<float>& out, const double* tones, int count)
{
    std::vector<int> heard;
    const std::size_t window = 2048;
    // Half of out.size() is the frame count; a tail shorter than a window is left out.
    for (std::size_t at = 0; at + window <= out.size() / 2; at += window)
    {
        int best = -1;
        // A tone must exceed this floor to count. In a window where none does, best stays -1 and
        // nothing is noted.
        double bestAmp = 0.05;
        for (int i = 0; i < count; ++i)
        {
            const double a = ToneAmplitude(out, 0, at, window, tones[i], kLoopbackRate);
            if (a > bestAmp)
            {
                bestAmp = a;
                best = i;
            }
        }
        // Neighbouring windows with the same tone are folded: 0 0 1 -1 1 2 gives 0 1 2. A clip
        // played twice in a row would therefore show only once.
        if (best >= 0 && (heard.empty() || heard.back() != best))
            heard.push_back(best);
    }
    return heard;
}

TEST_F(HeardTest, TrackPlaysItsClipsInOrderAndRepeats)
{
    const double tones[] = {400, 800, 1200};
    T_ZELArray<CZelASoundClip*> clips;
    for (int i = 0; i < 3; ++i)
        clips.Add(Load(("track" + std::to_string(i)).c_str(), MonoOgg(tones[i], 0.4)));
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundTrack(clips, 0);
    // One round takes 3 * 0.4 = 1.2 s, so 2.5 s cover two rounds; the fourth entry, 0 again, is
    // the repeat.
    const std::vector<int> heard = HeardSequence(Render(2.5), tones, 3);
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(std::vector<int>(heard.begin(), heard.begin() + 4), (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(HeardTest, ShuffledTrackKeepsOneOrder)
{
    const double tones[] = {400, 800, 1200};
    T_ZELArray<CZelASoundClip*> clips;
    for (int i = 0; i < 3; ++i)
        clips.Add(Load(("track" + std::to_string(i)).c_str(), MonoOgg(tones[i], 0.3)));
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundTrack(clips, 1);
    const std::vector<int> heard = HeardSequence(Render(2.5), tones, 3);
    // A round lasts 0.9 s, so two full rounds fit well into 2.5 s.
    ASSERT_GE(heard.size(), 6u);
    std::vector<int> first(heard.begin(), heard.begin() + 3);
    // The second round must equal the first: the order is drawn once, not anew for each round.
    EXPECT_EQ(std::vector<int>(heard.begin() + 3, heard.begin() + 6), first);
    // Sorted only after that comparison, which needs the order as heard. Sorted, it shows that
    // each clip came up exactly once.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2}));
}

TEST_F(HeardTest, DestroyedClipLeavesTheTrack)
{
    const double tones[] = {400, 800, 1200};
    T_ZELArray<CZelASoundClip*> clips;
    for (int i = 0; i < 3; ++i)
        clips.Add(Load(("track" + std::to_string(i)).c_str(), MonoOgg(tones[i], 0.3)));
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundTrack(clips, 0);
    Render(0.1);
    // After 0.1 s the first clip is still sounding and the second has not been heard. The array
    // keeps the old pointer, which must not be used any more.
    engine->DestroySoundClip(clips[1]);
    const std::vector<float> out = Render(1.5);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_LT(ToneAmplitude(out, 0, 0, out.size() / 2, 800, kLoopbackRate), 0.01);
    // The 1200 Hz clip sounds for only part of the render while the measure averages over all of
    // it, so the limit is set low.
    EXPECT_GT(ToneAmplitude(out, 0, 0, out.size() / 2, 1200, kLoopbackRate), 0.02);
}

TEST_F(HeardTest, TrackOnABusySourceReplacesTheRunningStream)
{
    CZelASoundClip* tone = Load("tone", MonoWav(kTone, 0.5));
    T_ZELArray<CZelASoundClip*> clips;
    clips.Add(Load("music", MonoOgg(900, 0.5)));
    CZelAOpenALSource* source = NewSource();
    source->PlaySoundClip(tone, 1);
    Render(0.2);
    // A busy source ignores a single clip, but a track takes it over at once.
    source->PlaySoundTrack(clips, 0);
    const std::vector<float> out = Render(0.4);
    EXPECT_LT(ToneAmplitude(out, 0, Frames(0.1), Frames(0.25), kTone, kLoopbackRate), 0.01);
    EXPECT_GT(ToneAmplitude(out, 0, Frames(0.1), Frames(0.25), 900, kLoopbackRate), 0.05);
    // The tone's buffers went back to the pool: only the track's stream owns any.
    OnWorker([&] {
        int owned = 0;
        // Counts over the whole pool, so a buffer of the tone still marked as this source's would
        // push the sum above kStreamBuffers.
        for (ZELDWORD i = 0; i < engine->GetBufferPool().GetSize(); ++i)
            owned += engine->GetBufferPool()[i]->GetOwner() == source;
        EXPECT_EQ(owned, CZelAOpenALSource::kStreamBuffers);
        EXPECT_EQ(static_cast<CZelASoundClip*>(source->GetClip()), clips[0]);
    });
}

} // namespace
