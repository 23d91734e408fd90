// Without any sound output (OpenAL given no backend to use): the worker still runs, clips load and
// sources exist, and nothing plays. OpenAL reads its backend list once per process, hence a test
// program of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CZelAOpenALEngine.h"
#include "sound_fixtures.h"
#include "zelMemoryStream.h"

namespace
{

TEST(NoDevice, ClipsLoadSourcesExistNothingPlays)
{
    CZelAOpenALEngine* engine = new CZelAOpenALEngine();
    engine->Init();
    EXPECT_FALSE(engine->HasDevice());
    EXPECT_FALSE(engine->HasContext());

    const Bytes wav = MakeToneWav(ToneSet{{441}, 22050, 0.2, 0.3});
    CZelMemoryStream stream(wav.data(), ZELDWORD(wav.size()), 0);
    CZelASoundClip* clip = engine->LoadSoundClip("click", ZEL_SOUNDCLIP_DETECT, &stream, 0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(engine->GetSoundClip("click"), clip);
    EXPECT_EQ(clip->GetType(), ZEL_SOUNDCLIP_WAV);

    ASSERT_EQ(engine->PreallocateSoundSources(4), 4u);
    CZelASource* pooled = engine->PlaySoundClip("click", 1);
    ASSERT_NE(pooled, nullptr);
    EXPECT_FALSE(pooled->IsPlaying());

    CZelASource* own = engine->CreateSource();
    ASSERT_NE(own, nullptr);
    own->SetPosition(VTriple{1, 2, 3});
    own->SetGain(0.5f);
    own->PlaySoundClip(clip, 0);
    EXPECT_FALSE(own->IsPlaying());
    engine->SetListenerPos(VTriple{4, 5, 6});
    EXPECT_EQ(engine->GetListenerPos().y, 5.0f);
    engine->StopAllSounds();
    engine->DestroySoundClip(clip);
    EXPECT_EQ(engine->GetSoundClip("click"), nullptr);

    engine->Destroy();
    // A source destroyed after the worker ended is still released cleanly.
    engine->DestroySource(own);
    engine->Release();
}

} // namespace

int main(int argc, char** argv)
{
    // Before any OpenAL call: a backend name that does not exist leaves OpenAL with none.
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
