// Without any sound output (OpenAL given no backend to use): the worker still runs, clips load and
// sources exist, and nothing plays. OpenAL reads its backend list once per process, hence a test
// program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CZelAOpenALEngine.h"
#include "sound_fixtures.h"
#include "zelConsole.h"
#include "zelMemoryStream.h"

namespace
{

// Notes the warnings that reach a console.
int NoteWarning(CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type, EZelConMsgPriority,
                void* param)
{
    if (format == ZEL_MSGFMT_TEXT && type == ZEL_MSG_WARNING)
        static_cast<std::vector<std::string>*>(param)->push_back(
            CZelString(static_cast<const zelwchar*>(data)).GetString());
    return 0;
}

TEST(NoDevice, ClipsLoadSourcesExistNothingPlays)
{
    CZelAOpenALEngine* engine = new CZelAOpenALEngine();
    std::vector<std::string> warnings;
    auto* console = new CZelConsole("Audio", &NoteWarning, &warnings);
    engine->AddConsole(console);
    engine->Init();
    EXPECT_FALSE(engine->HasDevice());
    EXPECT_FALSE(engine->HasContext());
    // The player's log says once that the game is silent; a second Init adds nothing.
    engine->Init();
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("without sound")) << warnings[0];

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
    console->Release();
}

} // namespace

int main(int argc, char** argv)
{
    // Before any OpenAL call: a backend name that does not exist leaves OpenAL with none.
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
