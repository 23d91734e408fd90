// The sound browser's preview over an engine whose sources record what they are asked: a play
// stops both sources first (so a clip on the other source ends too), Ogg Vorbis clips take their
// own source, and the buttons follow the presses, not the clips' ends.
#include <gtest/gtest.h>

#include "CBrowserSheetModel.h"
#include "CSoundPreview.h"
#include "audio_test_support.h"

namespace
{
using namespace editor;

// Sets only the clip's type, which is what the preview goes by when it picks a source.
class TypedClip : public PlainClip
{
public:
    explicit TypedClip(ESoundClipType type) { m_eType = type; }
};

struct SourceCounts
{
    int plays;
    int stops;
};

SourceCounts Counts(const RecordingSource& source)
{
    return {int(source.plays.size()), source.stops};
}

// Stops are counted on both sources throughout: one for each of the two plays, since a play stops
// both sources before starting, and one for Stop, which makes 2 and then 3 on each source.
TEST(SoundPreview, PlayingAClipStopsTheOnePlayingOnEitherSource)
{
    RecordingEngine engine;
    TypedClip ogg(ZEL_SOUNDCLIP_OGG), wav(ZEL_SOUNDCLIP_WAV);
    {
        // The inner block ends the preview's life before engine.destroyed is checked. The buttons
        // are declared first so that they outlive the preview that updates them.
        CBrowserSheetModel buttons;
        CSoundPreview preview(&engine, buttons);
        ASSERT_EQ(engine.created.size(), 2u);
        // The order of creation matters here: the Ogg Vorbis source is created first, the one for
        // other clips second.
        RecordingSource& oggSource = *engine.created[0];
        RecordingSource& otherSource = *engine.created[1];

        EXPECT_TRUE(buttons.CanPlay(true));
        preview.Play(&wav);
        ASSERT_EQ(otherSource.plays.size(), 1u);
        EXPECT_EQ(otherSource.plays[0].clip, &wav);
        EXPECT_EQ(otherSource.plays[0].loop, 0) << "a preview plays once";
        EXPECT_FALSE(buttons.CanPlay(true));
        EXPECT_TRUE(buttons.CanStop());

        preview.Play(&ogg);
        EXPECT_EQ(oggSource.plays.size(), 1u) << "Ogg Vorbis clips take their own source";
        EXPECT_EQ(Counts(otherSource).stops, 2) << "the clip on the other source was stopped";
        EXPECT_EQ(Counts(oggSource).stops, 2);

        preview.Stop();
        EXPECT_EQ(Counts(oggSource).stops, 3);
        EXPECT_EQ(Counts(otherSource).stops, 3);
        EXPECT_FALSE(buttons.CanStop());
        EXPECT_TRUE(buttons.CanPlay(true));
        EXPECT_FALSE(buttons.CanPlay(false)) << "no selected clip, no play";

        // A null clip starts nothing: the total stays at the two earlier plays, and the buttons do
        // not switch to playing.
        preview.Play(nullptr);
        EXPECT_EQ(Counts(oggSource).plays + Counts(otherSource).plays, 2);
        EXPECT_FALSE(buttons.CanStop());
    }
    EXPECT_EQ(engine.destroyed.size(), 2u) << "both sources go back to the engine";
}

TEST(SoundPreview, WithoutSourcesTheButtonsStillFollowThePresses)
{
    RecordingEngine engine;
    engine.failCreate = true;
    TypedClip wav(ZEL_SOUNDCLIP_WAV);
    // Covers an engine that fails to create sources and no engine at all. The casts give both list
    // entries the same pointer type, which the braced list needs.
    for (CZelAudioEngine* audio : {static_cast<CZelAudioEngine*>(&engine), static_cast<CZelAudioEngine*>(nullptr)})
    {
        CBrowserSheetModel buttons;
        CSoundPreview preview(audio, buttons);
        preview.Play(&wav);
        EXPECT_TRUE(buttons.CanStop());
        preview.Stop();
        EXPECT_FALSE(buttons.CanStop());
    }
    // No source was ever created, so none may be handed back to the engine.
    EXPECT_TRUE(engine.destroyed.empty());
}

} // namespace
