// Sound clips: type detection, loading, the chunked clip record (layout, child order, back-to-back
// clips, children that do not fit), deferred content from files and its sharing between users.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "chunk_record_bytes.h"
#include "zelChunkSet.h"
#include "zelFileStream.h"
#include "zelMemoryStream.h"

namespace
{

using namespace chunkbytes;

// The size is given explicitly so that a zero byte inside the text counts, as in "RIFF" followed
// by \0 with size 5.
Bytes Text(const char* text, std::size_t size)
{
    return Bytes(text, text + size);
}

// Takes 14 bytes: 4 for the size, 4 for the tag, 1 for the empty name's terminator, 1 for the type
// byte and 4 for the value. The values 3 and 4 load back as WAV and Ogg.
Bytes TypeRecord(ZELDWORD type)
{
    Bytes value;
    Put32(value, type);
    return Record(ZEL_SOUNDCLIP_TAG_TYPE, "", 3, value);
}

// Adds a 10-byte header to the data, so 20 bytes of sound make a record of 30.
Bytes DataRecord(const Bytes& data)
{
    return Record(ZEL_SOUNDCLIP_TAG_DATA, "", 1, data);
}

// The category travels in the record's name field and the payload stays empty. "Doors" therefore
// takes 4 + 4 + 6 + 1 = 15 bytes.
Bytes CategoryRecord(const std::string& category)
{
    return Record(ZEL_SOUNDCLIP_TAG_CATEGORY, category, 0, {});
}

// The children are laid end to end as the root's payload in the order given, so a test controls
// the order that the reader meets.
Bytes ClipRecord(const std::string& name, std::initializer_list<Bytes> children)
{
    return Record(ZEL_SOUNDCLIP_TAG_ROOT, name, 7, Concat(children));
}

// A fake sound file: the detection bytes, then filler up to the size.
Bytes SoundFile(const char* magic, std::size_t size)
{
    Bytes out(size, 0x5A);
    // Taking the smaller length keeps the copy inside the buffer when the size is shorter than the
    // detection bytes.
    std::memcpy(out.data(), magic, std::min(std::strlen(magic), size));
    return out;
}

// The magic alone is not enough: "Ogg" with exactly 3 bytes and "RIFF" with exactly 4 stay
// unknown, and one further byte settles each. A clip record needs its whole tag, so 7 bytes, which
// hold the size and three tag bytes, are refused.
TEST(SoundClipDetection, FirstBytesDecideTheType)
{
    const Bytes chunk = ClipRecord("c", {TypeRecord(3)});
    struct Case
    {
        const char* label;
        Bytes bytes;
        ESoundClipType type;
    };
    const Case cases[] = {
        {"Ogg and more", Text("OggS", 4), ZEL_SOUNDCLIP_OGG},
        {"exactly Ogg", Text("Ogg", 3), ZEL_SOUNDCLIP_UNKNOWN},
        {"RIFF and more", Text("RIFF\0", 5), ZEL_SOUNDCLIP_WAV},
        {"exactly RIFF", Text("RIFF", 4), ZEL_SOUNDCLIP_UNKNOWN},
        {"clip record", chunk, ZEL_SOUNDCLIP_CHUNK},
        {"other record", Record(0xC0000301, "", 3, {1, 0, 0, 0}), ZEL_SOUNDCLIP_UNKNOWN},
        {"clip tag cut short", Bytes(chunk.begin(), chunk.begin() + 7), ZEL_SOUNDCLIP_UNKNOWN},
        {"lower-case ogg", Text("oggS", 4), ZEL_SOUNDCLIP_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CZelMemoryStream stream(c.bytes.data(), ZELDWORD(c.bytes.size()), 0);
        EXPECT_EQ(CZelAudioEngine::DetectSoundClipType(&stream), c.type);
        // Nothing is consumed.
        EXPECT_EQ(stream.GetTotalBytesProcessed(), 0u);
    }
    // A null stream and a file that cannot be opened both give the unknown type.
    EXPECT_EQ(CZelAudioEngine::DetectSoundClipType(static_cast<CZelStream*>(nullptr)), ZEL_SOUNDCLIP_UNKNOWN);
    EXPECT_EQ(CZelAudioEngine::DetectSoundClipType(CZelString("/nonexistent/folder/clip.ogg")), ZEL_SOUNDCLIP_UNKNOWN);
}

// Each refused load returns 0 and leaves the clip unknown and without content, even where the
// caller named WAV as the type.
TEST(SoundClipLoad, RefusedStreamsAndTypesKeepTheType)
{
    PlainClip clip;
    EXPECT_EQ(clip.Load(ZEL_SOUNDCLIP_WAV, nullptr, 0), 0);
    CZelMemoryStream empty;
    EXPECT_EQ(clip.Load(ZEL_SOUNDCLIP_WAV, &empty, 0), 0);
    const Bytes junk = Text("junk bytes", 10);
    CZelMemoryStream stream(junk.data(), ZELDWORD(junk.size()), 0);
    EXPECT_EQ(clip.Load(ZEL_SOUNDCLIP_DETECT, &stream, 0), 0);
    EXPECT_EQ(clip.GetType(), ZEL_SOUNDCLIP_UNKNOWN);
    EXPECT_EQ(clip.GetContentState(), CZelASoundClip::CONTENT_NONE);
}

// A size of 0 takes everything the stream has, here 300 bytes.
TEST(SoundClipLoad, WholeFilesAreHeldAsTheyAre)
{
    const Bytes ogg = SoundFile("OggS", 300);
    CZelMemoryStream stream(ogg.data(), ZELDWORD(ogg.size()), 0);
    PlainClip clip;
    ASSERT_EQ(clip.Load(ZEL_SOUNDCLIP_DETECT, &stream, 0), 1);
    EXPECT_EQ(clip.GetType(), ZEL_SOUNDCLIP_OGG);
    EXPECT_EQ(clip.GetContentState(), CZelASoundClip::CONTENT_MEMORY);
    ASSERT_EQ(clip.GetDataSize(), ogg.size());
    EXPECT_EQ(std::memcmp(clip.GetData(), ogg.data(), ogg.size()), 0);

    // A size beyond the stream holds only what the stream has.
    CZelMemoryStream shorter(ogg.data(), 100, 0);
    // Loading again on the same clip replaces the 300 bytes held before.
    ASSERT_EQ(clip.Load(ZEL_SOUNDCLIP_OGG, &shorter, 5000), 1);
    EXPECT_EQ(clip.GetDataSize(), 100u);

    clip.SetCategory("Music");
    // Clearing resets the type and the data but leaves the category in place.
    clip.Clear();
    EXPECT_EQ(clip.GetType(), ZEL_SOUNDCLIP_UNKNOWN);
    EXPECT_EQ(clip.GetDataSize(), 0u);
    EXPECT_EQ(clip.GetData(), nullptr);
    EXPECT_EQ(clip.GetCategory(), CZelString("Music"));
}

// Pins the written layout. The plain record takes 14 for the root header, 14 for the type and 31
// for the data, 59 bytes in all; the category adds 15 and makes it 74.
TEST(SoundClipRecord, SavedByteForByte)
{
    const Bytes wav = SoundFile("RIFF", 21);
    CZelMemoryStream stream(wav.data(), ZELDWORD(wav.size()), 0);
    PlainClip clip;
    ASSERT_EQ(clip.Load(ZEL_SOUNDCLIP_DETECT, &stream, 0), 1);
    clip.SetName("door");

    CZelChunkSet plain;
    ASSERT_EQ(clip.Save(&plain), 1);
    const Bytes expected = ClipRecord("door", {TypeRecord(3), DataRecord(wav)});
    ASSERT_EQ(plain.GetTotalSize(), expected.size());
    EXPECT_EQ(std::memcmp(plain.GetRawChunk(), expected.data(), expected.size()), 0);

    clip.SetCategory("Doors");
    CZelChunkSet categorised;
    ASSERT_EQ(clip.Save(&categorised), 1);
    // The category is written ahead of the type and the data, and only when the clip has one.
    const Bytes withCategory = ClipRecord("door", {CategoryRecord("Doors"), TypeRecord(3), DataRecord(wav)});
    ASSERT_EQ(categorised.GetTotalSize(), withCategory.size());
    EXPECT_EQ(std::memcmp(categorised.GetRawChunk(), withCategory.data(), withCategory.size()), 0);

    // A clip without data has nothing to save.
    PlainClip empty;
    CZelChunkSet none;
    EXPECT_EQ(empty.Save(&none), 0);
    EXPECT_EQ(none.GetTotalSize(), 0u);
}

// Loads a clip record the way content readers do: the caller reads the root header first.
int LoadAfterHeader(PlainClip& clip, CZelStream& stream)
{
    // The -1 keeps a missing header apart from the 0 that a refused load returns.
    if (stream.ReadChunkHeader() == 0)
        return -1;
    return clip.Load(ZEL_SOUNDCLIP_CHUNK, &stream, 0);
}

// The reader goes by tags and not by positions, so a type that comes after the data still applies.
// Without a type record the clip keeps the chunk type, an unknown tag is passed over, and a
// payload on a category record is ignored in favour of its name.
TEST(SoundClipRecord, ChildrenInAnyOrderOtherTagsSkipped)
{
    const Bytes ogg = SoundFile("OggS", 40);
    struct Case
    {
        const char* label;
        Bytes record;
        ESoundClipType type;
        const char* category;
    };
    const Case cases[] = {
        {"writer's order", ClipRecord("a", {CategoryRecord("Fx"), TypeRecord(4), DataRecord(ogg)}), ZEL_SOUNDCLIP_OGG,
         "Fx"},
        {"data first, category last",
         ClipRecord("a", {DataRecord(ogg), Record(0xC0000999, "x", 1, {1, 2, 3}), TypeRecord(4), CategoryRecord("Fx")}),
         ZEL_SOUNDCLIP_OGG, "Fx"},
        {"no type record", ClipRecord("a", {DataRecord(ogg)}), ZEL_SOUNDCLIP_CHUNK, ""},
        {"category with data", ClipRecord("a", {Record(ZEL_SOUNDCLIP_TAG_CATEGORY, "Fx", 1, {9, 9}), DataRecord(ogg)}),
         ZEL_SOUNDCLIP_CHUNK, "Fx"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A marker record after the clip shows where the stream was left.
        const Bytes file = Concat({c.record, Record(0x80000001, "next", 0, {})});
        CZelMemoryStream stream(file.data(), ZELDWORD(file.size()), 0);
        PlainClip clip;
        ASSERT_EQ(LoadAfterHeader(clip, stream), 1);
        EXPECT_EQ(clip.GetType(), c.type);
        EXPECT_EQ(clip.GetCategory(), CZelString(c.category));
        ASSERT_EQ(clip.GetDataSize(), ogg.size());
        EXPECT_EQ(std::memcmp(clip.GetData(), ogg.data(), ogg.size()), 0);
        // Reading the marker next proves that the load stopped exactly at the end of the clip,
        // past any children it skipped.
        ASSERT_NE(stream.ReadChunkHeader(), 0u);
        EXPECT_STREQ(stream.GetInputChunkName(), "next");
    }
}

// The first load has to stop at its own last byte, or the second would start inside the wrong
// record. The clips take 13 + 14 + 40 = 67 and 13 + 14 + 60 = 87 bytes, 154 together.
TEST(SoundClipRecord, BackToBackClipsBothLoad)
{
    const Bytes first = SoundFile("OggS", 30), second = SoundFile("RIFF", 50);
    const Bytes file = Concat({ClipRecord("one", {TypeRecord(4), DataRecord(first)}),
                               ClipRecord("two", {TypeRecord(3), DataRecord(second)})});
    // Both ways of starting a load must leave the stream at the same place.
    for (bool detect : {false, true})
    {
        SCOPED_TRACE(detect ? "detected" : "header read by the caller");
        CZelMemoryStream stream(file.data(), ZELDWORD(file.size()), 0);
        PlainClip one, two;
        if (detect)
        {
            // Detection reads the root header itself.
            ASSERT_EQ(one.Load(ZEL_SOUNDCLIP_DETECT, &stream, 0), 1);
            ASSERT_EQ(two.Load(ZEL_SOUNDCLIP_DETECT, &stream, 0), 1);
        }
        else
        {
            ASSERT_EQ(LoadAfterHeader(one, stream), 1);
            ASSERT_EQ(LoadAfterHeader(two, stream), 1);
        }
        EXPECT_EQ(one.GetType(), ZEL_SOUNDCLIP_OGG);
        EXPECT_EQ(one.GetDataSize(), first.size());
        EXPECT_EQ(two.GetType(), ZEL_SOUNDCLIP_WAV);
        EXPECT_EQ(two.GetDataSize(), second.size());
        EXPECT_EQ(stream.GetTotalBytesProcessed(), file.size());
    }
}

TEST(SoundClipRecord, ChildRunningPastItsClipEndsTheClip)
{
    // The data record claims more than its clip holds: the bytes after the clip belong to the
    // next record and must not be taken.
    Bytes clip = ClipRecord("bad", {TypeRecord(4), DataRecord(SoundFile("OggS", 20))});
    const Bytes next = Record(0x80000001, "next", 1, Bytes(64, 1));
    // Data record size field: after the root header (4 + 4 + "bad\0" + 1 = 13) and the type record (14).
    const std::size_t dataSizeAt = 13 + 14;
    // Claims 74 bytes for a record that takes 10 + 20 = 30. The record starts at byte 27 and would
    // run to 101, while the clip ends at 57 and the file at 135. The claimed bytes do exist in the
    // stream, so only the clip's own end can stop the read.
    const ZELDWORD grown = 14 + 20 + 40;
    // Stores the size low byte first, so 74 goes in as 0x4A, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        clip[dataSizeAt + std::size_t(i)] = static_cast<unsigned char>(grown >> (8 * i));
    const Bytes file = Concat({clip, next});
    CZelMemoryStream stream(file.data(), ZELDWORD(file.size()), 0);
    PlainClip loaded;
    // The load still reports success, but the oversized data is dropped whole and not cut down to
    // what fits.
    EXPECT_EQ(LoadAfterHeader(loaded, stream), 1);
    EXPECT_EQ(loaded.GetDataSize(), 0u);
    ASSERT_NE(stream.ReadChunkHeader(), 0u);
    EXPECT_STREQ(stream.GetInputChunkName(), "next");
}

// A clip whose last child does not fit in it (its header, its name or its type byte end past the
// clip) ends its walk at its own end: the clip keeps what came before that child and the next
// clip reads as its own. The first case is a damaged record as found by fuzzing: a root of 19
// bytes around a child header of 10 that starts at byte 10.
TEST(SoundClipRecord, LastChildEndingPastItsClipLeavesTheNextClipWhole)
{
    const Bytes ogg = SoundFile("OggS", 30), wav = SoundFile("RIFF", 50);
    const Bytes second = ClipRecord("second", {TypeRecord(3), DataRecord(wav)});
    const Bytes full = ClipRecord("first", {TypeRecord(4), DataRecord(ogg), CategoryRecord("Effects")});
    // The category record is the last 4 + 4 + 8 + 1 = 17 bytes of the clip.
    auto cutInCategory = [&](std::size_t left) {
        // Keeps the first `left` bytes of the category record. With 16 only the type byte is gone,
        // 11 keeps three letters of the name, 6 ends inside the tag and 2 inside the size field.
        Bytes clip(full.begin(), full.end() - std::ptrdiff_t(17 - left));
        // The root size counts its own header and must match the shortened clip; otherwise the
        // root would claim bytes of the clip that follows.
        zelStoreLE32(clip.data(), ZELDWORD(clip.size()));
        return clip;
    };
    // hasData tells whether a complete data record comes before the damaged child. The cut clips
    // have one; the 19-byte root holds nothing but the child header.
    struct Case
    {
        const char* what;
        Bytes clip;
        bool hasData;
    } cases[] = {
        {"child header past the clip",
         {0x13, 0, 0, 0, 0x00, 0x03, 0x00, 0xC0, 0, 7, 0x0A, 0, 0, 0, 1, 0, 0, 0, 0},
         false},
        {"type byte past the clip", cutInCategory(16), true},
        {"name past the clip", cutInCategory(11), true},
        {"tag past the clip", cutInCategory(6), true},
        {"size field past the clip", cutInCategory(2), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes file = Concat({c.clip, second});
        for (bool detect : {false, true})
        {
            CZelMemoryStream stream(file.data(), ZELDWORD(file.size()), 0);
            PlainClip one, two;
            if (detect)
                one.Load(ZEL_SOUNDCLIP_DETECT, &stream, 0);
            else
                LoadAfterHeader(one, stream);
            // The first load's result is not checked, since what counts is where it leaves the
            // stream. An assertion is used because the second clip could not be read from any
            // other position.
            ASSERT_EQ(stream.GetTotalBytesProcessed(), c.clip.size()) << (detect ? "detected" : "header read");
            EXPECT_EQ(one.GetDataSize(), c.hasData ? ogg.size() : 0u);
            // A category whose record is incomplete must not be taken even in part, such as "Eff"
            // from "Effects".
            EXPECT_EQ(one.GetCategory(), CZelString(""));
            ASSERT_EQ(LoadAfterHeader(two, stream), 1);
            EXPECT_EQ(two.GetType(), ZEL_SOUNDCLIP_WAV);
            ASSERT_EQ(two.GetDataSize(), wav.size());
            EXPECT_EQ(std::memcmp(two.GetData(), wav.data(), wav.size()), 0);
            EXPECT_EQ(stream.GetTotalBytesProcessed(), file.size());
        }
    }
}

// Gives each test a folder of its own, because deferral depends on data that comes from a real
// file and can be read from it again later.
class ClipFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name together keep tests that run at the same time out of
        // each other's folder.
        folder =
            std::filesystem::temp_directory_path() / ("zelaudio-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The output stream closes on return, so the bytes are in the file before the caller opens it.
    std::string Write(const char* name, const Bytes& bytes)
    {
        const std::string path = (folder / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // The file stream is gone when this returns, so a deferred clip has to reach its data later
    // without it.
    int LoadFile(PlainClip& clip, const std::string& path)
    {
        CZelFileStream file(CZelString(path.c_str()), ZEL_FILESTREAM_READ);
        return clip.Load(ZEL_SOUNDCLIP_DETECT, &file, 0);
    }

    std::filesystem::path folder;
};

// Deferral needs three things at once: data from a file, a type other than WAV, and a size of at
// least the limit. Each of the last three cases breaks exactly one of them and so expects the data
// in memory.
TEST_F(ClipFileTest, LargeNonWavDataFromFilesIsDeferred)
{
    struct Case
    {
        const char* label;
        ZELDWORD type;
        ZELDWORD size;
        bool fromFile;
        bool deferred;
    };
    const Case cases[] = {
        {"1 MiB of Ogg from a file", 4, ZEL_SOUNDCLIP_DEFER_SIZE, true, true},
        {"1 MiB less a byte", 4, ZEL_SOUNDCLIP_DEFER_SIZE - 1, true, false},
        {"1 MiB of Ogg from memory", 4, ZEL_SOUNDCLIP_DEFER_SIZE, false, false},
        {"1 MiB of WAV from a file", 3, ZEL_SOUNDCLIP_DEFER_SIZE, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Bytes data = SoundFile(c.type == 4 ? "OggS" : "RIFF", c.size);
        const Bytes file = ClipRecord("big", {TypeRecord(c.type), DataRecord(data)});
        PlainClip clip;
        if (c.fromFile)
        {
            ASSERT_EQ(LoadFile(clip, Write("big.clip", file)), 1);
        }
        else
        {
            CZelMemoryStream stream(file.data(), ZELDWORD(file.size()), 0);
            ASSERT_EQ(clip.Load(ZEL_SOUNDCLIP_DETECT, &stream, 0), 1);
        }
        // The size is known in both states, while the data pointer is null as long as the content
        // is deferred.
        EXPECT_EQ(clip.GetDataSize(), c.size);
        EXPECT_EQ(clip.GetContentState(),
                  c.deferred ? CZelASoundClip::CONTENT_DEFERRED : CZelASoundClip::CONTENT_MEMORY);
        EXPECT_EQ(clip.GetData() == nullptr, c.deferred);
    }
}

// Content is counted by its users: each EnsureContent needs a matching EnsureNotContent, and the
// copy is dropped when the last user leaves. A save reads the data for itself only if nobody holds
// it.
TEST_F(ClipFileTest, DeferredDataIsSharedAndSavedWithoutStaying)
{
    const Bytes data = SoundFile("OggS", ZEL_SOUNDCLIP_DEFER_SIZE + 3);
    const std::string path =
        Write("music.clip", ClipRecord("music", {CategoryRecord("Music"), TypeRecord(4), DataRecord(data)}));
    PlainClip clip;
    ASSERT_EQ(LoadFile(clip, path), 1);
    clip.SetName("music");
    ASSERT_EQ(clip.GetContentState(), CZelASoundClip::CONTENT_DEFERRED);

    // Saving reads the data, writes it, and drops it again.
    CZelChunkSet saved;
    ASSERT_EQ(clip.Save(&saved), 1);
    EXPECT_EQ(clip.GetData(), nullptr);
    const Bytes expected = ClipRecord("music", {CategoryRecord("Music"), TypeRecord(4), DataRecord(data)});
    ASSERT_EQ(saved.GetTotalSize(), expected.size());
    EXPECT_EQ(std::memcmp(saved.GetRawChunk(), expected.data(), expected.size()), 0);

    // Two users share one copy; it goes with the last of them. A save meanwhile keeps it.
    ASSERT_EQ(clip.EnsureContent(), 1);
    const void* copy = clip.GetData();
    ASSERT_EQ(clip.EnsureContent(), 1);
    // An equal address shows that the second user got the existing copy and not a fresh read.
    EXPECT_EQ(clip.GetData(), copy);
    CZelChunkSet again;
    ASSERT_EQ(clip.Save(&again), 1);
    EXPECT_EQ(clip.GetData(), copy);
    // The first release leaves one user, so the copy must stay; the second one returns the clip to
    // its deferred state.
    clip.EnsureNotContent();
    EXPECT_EQ(clip.GetData(), copy);
    clip.EnsureNotContent();
    EXPECT_EQ(clip.GetData(), nullptr);
    EXPECT_EQ(clip.GetContentState(), CZelASoundClip::CONTENT_DEFERRED);
}

// Loading succeeds because the file is whole at that time; the failure shows only when the content
// is asked for.
TEST_F(ClipFileTest, DeferredDataThatCannotBeReadAgainIsNotSaved)
{
    const Bytes data = SoundFile("OggS", ZEL_SOUNDCLIP_DEFER_SIZE);
    const Bytes record = ClipRecord("gone", {TypeRecord(4), DataRecord(data)});
    for (bool removed : {true, false})
    {
        SCOPED_TRACE(removed ? "file removed" : "file cut short");
        // Written anew in each round, since the first one removes the file.
        const std::string path = Write("gone.clip", record);
        PlainClip clip;
        ASSERT_EQ(LoadFile(clip, path), 1);
        if (removed)
            std::filesystem::remove(path);
        else
            std::filesystem::resize_file(path, record.size() - 1);
        EXPECT_EQ(clip.EnsureContent(), 0);
        EXPECT_EQ(clip.GetData(), nullptr);
        CZelChunkSet set;
        EXPECT_EQ(clip.Save(&set), 0);
        // A failed save must leave the set empty, without a root or a type record that has no data
        // behind it.
        EXPECT_EQ(set.GetTotalSize(), 0u);
    }
}

} // namespace
