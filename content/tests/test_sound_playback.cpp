// Every generated clip, written as the sound clip record the standard content pack carries (root
// 0xC0000300 named after the clip, 0xC0000301 the file's clip type, 0xC0000302 the whole file),
// loads through the audio library and plays on OpenAL's null device; the music, read from a file,
// takes the deferred path.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine_fixture.h"
#include "sound_clip_files.h"
#include "zelChunkSet.h"
#include "zelFileStream.h"

namespace
{

using TxContentNames::kSoundClips;
using TxContentNames::SoundClipName;

// Returns a copy of the finished record's bytes, so the result does not depend on the local chunk
// set it was built in.
Bytes ClipRecord(const SoundClipName& clip)
{
    const ClipBytes file = ReadClip(ClipPath(clip));
    CZelChunkSet record(clip.name, ZEL_SOUNDCLIP_TAG_ROOT);
    // Four bytes, low byte first: the type fits in the first one and the other three stay zero.
    const unsigned char type[4] = {static_cast<unsigned char>(IsOggClip(clip) ? ZEL_SOUNDCLIP_OGG : ZEL_SOUNDCLIP_WAV),
                                   0, 0, 0};
    record.Append(4, ZEL_SOUNDCLIP_TAG_TYPE, "", ZELVAR_LONG, type);
    record.Append(ZELDWORD(file.size()), ZEL_SOUNDCLIP_TAG_DATA, "", ZELVAR_CHAR, file.data());
    const auto* raw = static_cast<const unsigned char*>(record.GetRawChunk());
    return Bytes(raw, raw + record.GetTotalSize());
}

class SoundPlaybackTest : public DeviceTest
{};

TEST_F(SoundPlaybackTest, EveryClipRecordLoadsFromMemoryAndPlays)
{
    ASSERT_TRUE(engine->IsOggAvailable());
    CZelAOpenALSource* source = NewSource();
    for (const SoundClipName& clip : kSoundClips)
    {
        SCOPED_TRACE(clip.name);
        const Bytes record = ClipRecord(clip);
        CZelASoundClip* loaded = Load(clip.name, record);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetType(), IsOggClip(clip) ? ZEL_SOUNDCLIP_OGG : ZEL_SOUNDCLIP_WAV);
        // Measured against the file read afresh, so the sizes of the record's own headers must not
        // be counted.
        EXPECT_EQ(loaded->GetDataSize(), ReadClip(ClipPath(clip)).size());
        source->PlaySoundClip(loaded, clip.loop ? 1 : 0);
        EXPECT_TRUE(source->IsPlaying());
        // One source serves the whole loop, so it is stopped before the next clip is handed to it.
        source->Stop();
    }
}

TEST_F(SoundPlaybackTest, MusicReadFromAPackFileIsDeferredUntilPlayed)
{
    // The process id in the name keeps test runs going on at the same time off each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("content-music-" + std::to_string(::getpid()) + ".ats");
    for (const SoundClipName& clip : kSoundClips)
    {
        if (!IsOggClip(clip))
            continue;
        SCOPED_TRACE(clip.name);
        {
            const Bytes record = ClipRecord(clip);
            // The path is reused, so trunc drops the previous clip's bytes; the end of this block
            // closes the stream and flushes it before the file is opened for reading.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
        }
        CZelFileStream file(CZelString(path.c_str()), ZEL_FILESTREAM_READ);
        // The type is left to detection here, not passed in.
        CZelASoundClip* loaded = engine->LoadSoundClip(clip.name, ZEL_SOUNDCLIP_DETECT, &file, 0, 0);
        ASSERT_NE(loaded, nullptr);
        // Loading alone must not bring the content in.
        EXPECT_EQ(loaded->GetContentState(), CZelASoundClip::CONTENT_DEFERRED);
        CZelAOpenALSource* source = NewSource();
        source->PlaySoundClip(loaded, 1);
        EXPECT_TRUE(source->IsPlaying());
        // Playing has fetched the data, and after Stop the clip must be back in its deferred
        // state.
        EXPECT_NE(loaded->GetData(), nullptr);
        source->Stop();
        EXPECT_EQ(loaded->GetContentState(), CZelASoundClip::CONTENT_DEFERRED);
    }
    std::filesystem::remove(path);
}

} // namespace
