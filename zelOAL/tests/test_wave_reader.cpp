// The pieces that read outside bytes without a device: the WAV chunk walk, the bounds on header
// numbers that size buffers, and the clip byte reader the decoder seeks in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ZelAClipReader.h"
#include "ZelVorbisLibrary.h"
#include "ZelWaveInfo.h"
#include "sound_fixtures.h"

namespace
{

// With the defaults the file is a well-formed one whose data chunk holds 40 bytes. The case table
// passes one argument at a time to make the header lengths disagree with that payload, which
// itself stays the same.
Bytes PcmWav(std::uint32_t fmtSize = 0, std::int64_t dataSizeField = -1, int rate = 8000)
{
    WavLayout w;
    w.rate = rate;
    w.pcm = Bytes(40, 1);
    w.fmtSize = fmtSize;
    w.dataSizeField = dataSizeField;
    return MakeWav(w);
}

TEST(WaveWalk, ChunksAndTheirBounds)
{
    struct Case
    {
        const char* label;
        Bytes file;
        EZelWaveFormatKind kind;
        ZELDWORD pcmSize;
    };
    // The third column is the kind the walk should report. A "fmt " chunk of unusable length gives
    // ZEL_WAVE_NONE, yet the parse still succeeds and finds the 40 data bytes, so callers must
    // look at kind as well as at the return value.
    const Case cases[] = {
        {"plain PCM", PcmWav(), ZEL_WAVE_PCM, 40},
        {"PCM with the 18-byte header", PcmWav(18), ZEL_WAVE_PCM, 40},
        {"fmt shorter than the 16 bytes kept", PcmWav(14), ZEL_WAVE_NONE, 40},
        {"fmt longer than 40 bytes", PcmWav(50), ZEL_WAVE_NONE, 40},
        {"data size past the end", PcmWav(0, 0x7FFFFFF0), ZEL_WAVE_PCM, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new info for each case keeps a format found in one file from passing for the result of
        // the next.
        _ZELWAVEINFO info;
        ASSERT_TRUE(zelAParseWave(c.file.data(), ZELDWORD(c.file.size()), info));
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.pcmDataSize, c.pcmSize);
        // The data chunk comes last and its 40 bytes are even, so no pad byte follows and the
        // sample data must end exactly at the end of the file. For the 0x7FFFFFF0 case this shows
        // that the size was cut to what is there.
        EXPECT_EQ(info.pcmDataOffset + info.pcmDataSize, c.file.size());
    }
    _ZELWAVEINFO info;
    // A RIFF container of another form type: the first four bytes match, so the refusal has to
    // come from bytes 8 to 11.
    const Bytes notWave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
    EXPECT_FALSE(zelAParseWave(notWave.data(), ZELDWORD(notWave.size()), info));
    // Identifiers in any case.
    Bytes lower = PcmWav();
    // Offsets 0, 8 and 12 hold the container id, the form type and the first chunk's id. Four
    // bytes are copied each time, so the terminating zero never lands on the size fields.
    std::memcpy(lower.data(), "riff", 4);
    std::memcpy(lower.data() + 8, "wave", 4);
    std::memcpy(lower.data() + 12, "FMT ", 4);
    ASSERT_TRUE(zelAParseWave(lower.data(), ZELDWORD(lower.size()), info));
    EXPECT_EQ(info.kind, ZEL_WAVE_PCM);
}

TEST(WaveWalk, ShortExtensibleHeaderKeepsTheEarlierFormat)
{
    // A plain "fmt " followed by an extensible one cut to 30 bytes: the plain one stands.
    WavLayout w;
    w.pcm = Bytes(8, 0);
    Bytes file = MakeWav(w);
    // Little-endian fields: length 30, format tag 0xFFFE (extensible), 6 channels. The 6 differs
    // from the plain header's channel count, so the check at the end can tell which header was
    // kept.
    const unsigned char extra[] = {'f', 'm', 't', ' ', 30, 0, 0, 0, 0xFE, 0xFF, 6, 0};
    Bytes chunk(extra, extra + sizeof(extra));
    chunk.resize(8 + 30, 0);
    // 12 + 8 + 16 = 36 is just past the RIFF header and the plain 16-byte "fmt " chunk, so the
    // short one is read second and before the data.
    file.insert(file.begin() + 12 + 8 + 16, chunk.begin(), chunk.end());
    _ZELWAVEINFO info;
    ASSERT_TRUE(zelAParseWave(file.data(), ZELDWORD(file.size()), info));
    EXPECT_EQ(info.kind, ZEL_WAVE_PCM);
    EXPECT_EQ(info.format.channels, 1);
}

TEST(WaveWalk, OddChunksArePadded)
{
    WavLayout w;
    // Seven bytes need a pad byte before the next chunk. The pad must not be counted as sound: the
    // size stays 7, and the data starts at 12 + 8 + 16 + 8 = 44.
    w.pcm = Bytes(7, 3);
    w.chunkAfterData = Bytes(5, 9);
    const Bytes file = MakeWav(w);
    _ZELWAVEINFO info;
    ASSERT_TRUE(zelAParseWave(file.data(), ZELDWORD(file.size()), info));
    EXPECT_EQ(info.pcmDataSize, 7u);
    EXPECT_EQ(info.pcmDataOffset, 12u + 8 + 16 + 8);
}

TEST(HeaderBounds, RatesAndSecondsThatWouldOnlySizeBuffers)
{
    struct Case
    {
        ZELDWORD rate;
        ZELDWORD avgBytes;
        ZELWORD align;
        ZELDWORD second;
    };
    // 44100 frames of 4 bytes make 176400 bytes a second. A header claiming 176401 also yields
    // 176400, a whole number of blocks. A zero rate, a zero block size or an absurd byte rate
    // yields 0, so no buffer is sized from it.
    const Case cases[] = {
        {44100, 176400, 4, 176400},       {44100, 176401, 4, 176400}, {0, 176400, 4, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 4, 0}, {44100, 0xFFFFFFFFu, 4, 0}, {44100, 176400, 0, 0},
    };
    for (const Case& c : cases)
    {
        _ZELWAVEINFO info;
        info.kind = ZEL_WAVE_PCM;
        info.format.samplesPerSec = c.rate;
        info.format.avgBytesPerSec = c.avgBytes;
        info.format.blockAlign = c.align;
        EXPECT_EQ(zelAWaveBufferSize(info), c.second) << c.rate << " " << c.avgBytes;
    }

    struct OggCase
    {
        int channels;
        long rate;
        ZELDWORD bytes; // 0: refused
    };
    // Accepted sizes are rate * channels * 4, cut to a multiple of 16: 22050 mono gives 88200,
    // which becomes 88192. At 1 Hz mono the product is 4, less than one such step, and the stream
    // is refused.
    const OggCase oggCases[] = {
        {2, 44100, 352800}, {1, 22050, 88192}, {4, 44100, 705600},  {6, 44100, 1058400},
        {3, 44100, 0},      {2, 0, 0},         {2, 0xFFFFFFFFl, 0}, {1, 1, 0},
    };
    for (const OggCase& c : oggCases)
    {
        const char* name = nullptr;
        ZELDWORD bytes = 0;
        const bool ok = zelAOggStreamFormat(c.channels, c.rate, name, bytes);
        EXPECT_EQ(ok, c.bytes != 0) << c.channels << " " << c.rate;
        // The size counts only on success; what a refused call leaves in it is not part of the
        // contract tested here.
        if (ok)
        {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(ClipReader, ReadsAndSeeksInsideItsWindowOnly)
{
    unsigned char data[20];
    for (int i = 0; i < 20; ++i)
        data[i] = static_cast<unsigned char>(i);
    ZelAClipReader reader;
    reader.SetWindow(data, sizeof(data), 4, 10); // bytes 4 to 13
    unsigned char out[32] = {};
    // Arguments follow fread: item size, then item count. Asking for 32 yields the window's 10
    // bytes, and without looping the next read yields nothing.
    EXPECT_EQ(reader.Read(out, 1, 32), 10u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[9], 13);
    EXPECT_EQ(reader.Read(out, 1, 4), 0u);

    // Positions count from the start of the data, not of the window: 5 is the window's second
    // byte, and one before the end is 13. Targets outside 4 to 14 are refused and leave the
    // position where it was.
    EXPECT_EQ(reader.Seek(5, SEEK_SET), 0);
    EXPECT_EQ(reader.Tell(), 5);
    EXPECT_EQ(reader.Seek(-1, SEEK_END), 0);
    EXPECT_EQ(reader.Tell(), 13);
    EXPECT_EQ(reader.Seek(100, SEEK_CUR), -1);
    EXPECT_EQ(reader.Seek(3, SEEK_SET), -1);
    EXPECT_EQ(reader.Seek(1, SEEK_END), -1);
    EXPECT_EQ(reader.Tell(), 13);

    // Looping starts again at the window's start; items count whole.
    reader.SetLoop(true);
    EXPECT_EQ(reader.Read(out, 2, 4), 0u); // one byte left: no whole item of two
    // These are bytes 4, 5 and 6: the single byte at 13 that could not fill an item is not handed
    // out afterwards.
    EXPECT_EQ(reader.Read(out, 1, 3), 3u);
    EXPECT_EQ(out[0], 4);

    // Taken in place: the same bytes, the same wrap.
    const unsigned char* view = nullptr;
    // A view has to be contiguous, so it stops at the window's end with bytes 7 to 13 instead of
    // wrapping. The next call starts over at byte 4.
    EXPECT_EQ(reader.Take(100, view), 7u);
    EXPECT_EQ(view, data + 7);
    EXPECT_EQ(reader.Take(2, view), 2u);
    EXPECT_EQ(view, data + 4);

    // A window reaching past the data ends where the data ends.
    reader.SetWindow(data, sizeof(data), 15, 1000);
    // The window is cut to bytes 15 to 19, five in all, although 1000 were asked for.
    EXPECT_EQ(reader.Read(out, 1, 32), 5u);
}

} // namespace
