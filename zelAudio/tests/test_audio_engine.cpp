// The engine's pool, round robin, clip lookup, listener and the forwarding wrapper.
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "zelMemoryStream.h"

namespace
{

// One engine's run of calls: calls[i] is the count asked for and returned[i] the count expected
// back, with poolSize the total after the last call.
struct PreallocateCase
{
    std::vector<ZELDWORD> calls;
    std::vector<ZELDWORD> returned;
    ZELDWORD poolSize;
};

// Asking for 10 yields 4, while asking for 4 twice yields 8, which shows that the limit holds for
// a call and not for the pool.
TEST(AudioEnginePool, PreallocateCapsEachCallAtFour)
{
    const PreallocateCase cases[] = {
        {{0}, {0}, 0},
        {{10}, {4}, 4},
        {{4, 4}, {4, 4}, 8},
        {{2, 3}, {2, 3}, 5},
    };
    for (const PreallocateCase& c : cases)
    {
        RecordingEngine engine;
        for (size_t i = 0; i < c.calls.size(); ++i)
            EXPECT_EQ(engine.PreallocateSoundSources(c.calls[i]), c.returned[i]);
        EXPECT_EQ(engine.GetSourcePool().GetSize(), c.poolSize);
        EXPECT_EQ(engine.created.size(), c.poolSize);
        // Releases the pooled sources through DestroySource before the engine goes out of scope.
        engine.Destroy();
    }
}

// Every attempt yields null, so the loop runs its four rounds without adding a slot and the count
// stays 0.
TEST(AudioEnginePool, SourcesThatCannotBeMadeAreNotCounted)
{
    RecordingEngine engine;
    engine.failCreate = true;
    EXPECT_EQ(engine.PreallocateSoundSources(4), 0u);
    EXPECT_EQ(engine.GetSourcePool().GetSize(), 0u);
}

// Five plays on four sources use ids 0, 1, 2, 3 and then 0 again. The engine never asks IsPlaying
// before it picks, so source 0 simply receives a second clip.
TEST(AudioEnginePool, RoundRobinWrapsAndBusySourcesStillReceive)
{
    RecordingEngine engine;
    ASSERT_EQ(engine.PreallocateSoundSources(4), 4u);
    PlainClip clip;
    std::vector<int> used;
    for (int i = 0; i < 5; ++i)
    {
        // Only the fifth play passes loop 1, which marks it in the log of source 0.
        CZelASource* source = engine.PlaySoundClip(&clip, i == 4);
        ASSERT_NE(source, nullptr);
        used.push_back(static_cast<RecordingSource*>(source)->m_nId);
    }
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3, 0}));
    ASSERT_EQ(engine.created[0]->plays.size(), 2u);
    EXPECT_EQ(engine.created[0]->plays[1].loop, 1);
    engine.Destroy();
}

TEST(AudioEnginePool, EmptyPoolOrUnknownNamePlaysNothing)
{
    RecordingEngine engine;
    PlainClip clip;
    EXPECT_EQ(engine.PlaySoundClip(&clip, 0), nullptr);
    engine.PreallocateSoundSources(1);
    EXPECT_EQ(engine.PlaySoundClip("missing", 0), nullptr);
    // The cast selects the overload that takes a name, since a bare nullptr would fit the clip
    // overload equally well.
    EXPECT_EQ(engine.PlaySoundClip(static_cast<const char*>(nullptr), 0), nullptr);
    EXPECT_TRUE(engine.created[0]->plays.empty());
    engine.Destroy();
}

TEST(AudioEnginePool, DestroyEndsPooledSourcesFrontFirstAndOnlyOnce)
{
    RecordingEngine engine;
    engine.PreallocateSoundSources(3);
    // Copied beforehand in creation order, which is also pool order, so equality proves that the
    // front goes first.
    std::vector<CZelASource*> expected(engine.created.begin(), engine.created.end());
    engine.Destroy();
    EXPECT_EQ(engine.destroyed, expected);
    EXPECT_EQ(engine.GetSourcePool().GetSize(), 0u);
    // The pool is already empty, so a second call must add nothing to the three logged.
    engine.Destroy();
    EXPECT_EQ(engine.destroyed.size(), 3u);
    PlainClip clip;
    EXPECT_EQ(engine.PlaySoundClip(&clip, 0), nullptr);
}

TEST(AudioEngineClips, NamesFindClipsUntilDestroyed)
{
    RecordingEngine engine;
    // Eight bytes are enough for detection, which wants more than the four letters alone.
    const unsigned char wav[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    CZelMemoryStream stream(wav, sizeof(wav), 0);
    CZelASoundClip* clip = engine.LoadSoundClip("click", ZEL_SOUNDCLIP_DETECT, &stream, 0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(engine.GetSoundClip("click"), clip);
    // Lookup is case-sensitive.
    EXPECT_EQ(engine.GetSoundClip("Click"), nullptr);
    EXPECT_EQ(engine.GetSoundClip(nullptr), nullptr);
    engine.PreallocateSoundSources(1);
    EXPECT_EQ(engine.PlaySoundClip("click", 0), engine.created[0]);
    engine.DestroySoundClip(clip);
    EXPECT_EQ(engine.GetSoundClip("click"), nullptr);
    engine.Destroy();
}

TEST(AudioEngineListener, StoredAndReturned)
{
    RecordingEngine engine;
    VTriple at{1, 2, 3}, up{4, 5, 6};
    // Filled with 9 so that a getter that wrote nothing would not pass for the zero default.
    VTriple gotAt{9, 9, 9}, gotUp{9, 9, 9};
    engine.GetListenerOrientation(gotAt, gotUp);
    EXPECT_EQ(gotAt.x + gotAt.y + gotAt.z + gotUp.x + gotUp.y + gotUp.z, 0.0f);
    engine.SetListenerPos(VTriple{7, 8, 9});
    engine.SetListenerOrientation(at, up);
    EXPECT_EQ(engine.GetListenerPos().y, 8.0f);
    engine.GetListenerOrientation(gotAt, gotUp);
    EXPECT_EQ(gotAt.z, 3.0f);
    EXPECT_EQ(gotUp.x, 4.0f);
}

TEST(AudioInterface, ForwardsToItsEngine)
{
    RecordingEngine engine;
    CZelAudioInterface facade;
    EXPECT_EQ(facade.GetAudioEngine(), nullptr);
    facade.SetAudioEngine(&engine);
    EXPECT_EQ(facade.GetAudioEngine(), &engine);
    facade.sndSetListenerPos(VTriple{1, 2, 3});
    EXPECT_EQ(engine.GetListenerPos().z, 3.0f);
    EXPECT_EQ(facade.sndGetListenerPos().x, 1.0f);
    // A source made this way never enters the pool, so it has to be destroyed explicitly; the
    // engine's Destroy would not reach it.
    CZelASource* source = facade.sndCreateSource();
    ASSERT_EQ(engine.created.size(), 1u);
    facade.sndDestroySource(source);
    EXPECT_EQ(engine.destroyed.size(), 1u);
    EXPECT_EQ(facade.sndGetSoundClip("none"), nullptr);
}

// The base class drops gain and pitch, so those calls only have to leave the position alone.
TEST(AudioSource, BaseKeepsOnlyThePosition)
{
    RecordingEngine engine;
    RecordingSource source(&engine, 0);
    EXPECT_EQ(source.GetPosition().x, 0.0f);
    source.SetGain(0.5f);
    source.SetPitch(2.0f);
    source.SetPosition(VTriple{1, -2, 3});
    EXPECT_EQ(source.GetPosition().y, -2.0f);
}

} // namespace
