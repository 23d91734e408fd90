// The synthesised sound clips of the standard content: every name the code plays exists with its
// spelling, each file is a well-formed WAV (effects) or Ogg Vorbis stream (music) of the right
// length, loops join without a step, loudness sits in its group's band, and a rebuild gives the
// same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include "sound_clip_files.h"

namespace
{

using TxContentNames::kSoundClips;
using TxContentNames::SoundClipName;

// The names as the code plays them: the core's clips, the menu's hover, the domino taps, the
// parrots, the collision, motion and pulley sounds, and the music.
const char* const kExpectedNames[] = {"firework1",      "laser_hum",     "circuit_hum",
                                      "circuit_snap",   "SLIDE",         "CLICK1",
                                      "lose",           "CHEER_1",       "menu_decision",
                                      "BOING_01",       "POP_02",        "toybox_hover",
                                      "pickup",         "putdown",       "controlledspin",
                                      "WINGFLAP",       "SQUAWK_2",      "menu_hover",
                                      "txfall01",       "txfall02",      "txfall03",
                                      "par1",           "par2",          "par3",
                                      "par4",           "par5",          "par6",
                                      "par7",           "par8",          "par9",
                                      "par10",          "par11",         "par12",
                                      "par13",          "par14",         "par15",
                                      "par16",          "par17",         "MarbleHitMarble",
                                      "MarbleHitMetal", "MarbleHitWood", "MarbleHitDomino",
                                      "MetalHitMetal",  "MetalHitWood",  "MetalHitDomino",
                                      "WoodHitWood",    "WoodHitDomino", "MarbleRoll",
                                      "Pulley",         "music01",       "music02",
                                      "music03",        "music04",       "music05",
                                      "music06",        "music07",       "music08",
                                      "music09",        "music10",       "music_menu",
                                      "music_select"};

// These are the loops outside the music group; the playlist test requires the loop flag of every
// music clip itself.
const char* const kLoopingNames[] = {"laser_hum", "circuit_hum", "WINGFLAP", "MarbleRoll", "Pulley"};

// RMS bands (dBFS) per loudness group: the generator aims at the top; a clip whose peak stops it
// earlier must still be no quieter than the floor.
struct Band
{
    float floor;
    float top;
};
// The keys must match the group names the clips carry, since a clip whose group is missing here
// stops the format test. Values are floor first, then top.
const std::map<std::string, Band> kBands = {
    {"interface", {-28, -16}}, {"effect", {-26, -15}}, {"impact", {-32, -20}},
    {"voice", {-26, -15}},     {"loop", {-26, -18}},   {"music", {-24, -16}},
};
// About 0.891 of full scale, which leaves a little headroom above the loudest sample.
constexpr float kPeakCeilingDb = -1.0f;
// A one-shot's last sample: at most a few steps of 16 bits from silence.
constexpr float kOneShotEndLevel = 4.0f / 32768.0f;
constexpr std::uint32_t kDeferSize = 1024 * 1024; // the audio library's deferral size

// Samples as floats in [-1, 1], interleaved.
struct Decoded
{
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
    // Samples are counted across all channels, so 88,200 of them in stereo at 44,100 Hz last one
    // second. A clip that failed to decode keeps zero channels and rate and gives 0 instead of a
    // division by zero.
    double Seconds() const { return channels && rate ? double(samples.size()) / channels / rate : 0.0; }
};

std::uint32_t U32(const ClipBytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
unsigned U16(const ClipBytes& b, std::size_t at)
{
    return unsigned(b[at]) | unsigned(b[at + 1]) << 8;
}

// The WAV the generator writes: RIFF, a 16-byte "fmt " of PCM mono 22,050 Hz 16-bit, then "data"
// to the end of the file.
::testing::AssertionResult ParseWav(const ClipBytes& b, Decoded& out)
{
    // The size check comes first because every later read uses a fixed offset below 44: 12 bytes
    // of RIFF header, 24 of fmt chunk and 8 of data header.
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return ::testing::AssertionFailure() << "no RIFF WAVE header";
    // The RIFF size leaves out the tag and the size field themselves, hence the 8.
    if (U32(b, 4) != b.size() - 8)
        return ::testing::AssertionFailure() << "RIFF size " << U32(b, 4) << " for " << b.size() << " bytes";
    if (std::memcmp(b.data() + 12, "fmt ", 4) || U32(b, 16) != 16)
        return ::testing::AssertionFailure() << "no 16-byte fmt chunk";
    // The derived fields have to agree as well: 22,050 samples of 2 bytes make 44,100 bytes a
    // second, in blocks of 2.
    if (U16(b, 20) != 1 || U16(b, 22) != 1 || U32(b, 24) != 22050 || U32(b, 28) != 44100 || U16(b, 32) != 2 ||
        U16(b, 34) != 16)
        return ::testing::AssertionFailure() << "not PCM mono 22050 Hz 16-bit";
    // Samples must run to the very end, so a file with a further chunk after its data is refused.
    if (std::memcmp(b.data() + 36, "data", 4) || U32(b, 40) != b.size() - 44)
        return ::testing::AssertionFailure() << "data size " << U32(b, 40) << " for " << b.size() - 44 << " bytes";
    out.channels = 1;
    out.rate = 22050;
    // The cast to a signed 16-bit value restores the sign before scaling: 0x8000 becomes -1.0 and
    // 0xFFFF becomes -1/32768.
    for (std::size_t at = 44; at + 1 < b.size(); at += 2)
        out.samples.push_back(float(std::int16_t(U16(b, at))) / 32768.0f);
    return ::testing::AssertionSuccess();
}

// The data source behind the vorbisfile callbacks: a read position over bytes it does not own,
// which must outlive the decoder.
struct MemoryFile
{
    const ClipBytes* bytes;
    std::size_t at = 0;
};

::testing::AssertionResult DecodeOgg(const ClipBytes& b, Decoded& out)
{
    ov_callbacks callbacks{};
    // Follows fread: the request is cut to what remains, and the result counts items, not bytes.
    // At the end n is 0, which vorbisfile takes as end of file.
    callbacks.read_func = [](void* to, size_t size, size_t count, void* source) -> size_t {
        auto* file = static_cast<MemoryFile*>(source);
        const std::size_t n = std::min(size * count, file->bytes->size() - file->at);
        std::memcpy(to, file->bytes->data() + file->at, n);
        file->at += n;
        return size ? n / size : 0;
    };
    // Follows fseek: 0 on success, -1 with the position untouched when the target is out of range.
    // The position just past the last byte is allowed, because vorbisfile seeks to the end to
    // learn the stream's length.
    callbacks.seek_func = [](void* source, ogg_int64_t offset, int whence) -> int {
        auto* file = static_cast<MemoryFile*>(source);
        const long long base = whence == SEEK_SET   ? 0
                               : whence == SEEK_CUR ? (long long)file->at
                                                    : (long long)file->bytes->size();
        if (base + offset < 0 || base + offset > (long long)file->bytes->size())
            return -1;
        file->at = std::size_t(base + offset);
        return 0;
    };
    callbacks.tell_func = [](void* source) -> long { return long(static_cast<MemoryFile*>(source)->at); };
    // The callbacks were zero-initialised and no close function was set, so ov_clear leaves this
    // stack object alone.
    MemoryFile file{&b};
    OggVorbis_File vf;
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0)
        return ::testing::AssertionFailure() << "not an Ogg Vorbis stream";
    const vorbis_info* info = ov_info(&vf, -1);
    out.channels = info->channels;
    out.rate = int(info->rate);
    int section = 0;
    for (;;)
    {
        float** pcm = nullptr;
        // The count is in frames per channel, at most 4096 a call, and is 0 at the end. The
        // buffers belong to the decoder and are laid out by channel, so they are copied out,
        // interleaved, before the next call.
        const long frames = ov_read_float(&vf, &pcm, 4096, &section);
        if (frames <= 0)
            break;
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < out.channels; ++c)
                out.samples.push_back(pcm[c][i]);
    }
    // Frees the decoder's state along with what info points to; by now the channel count and rate
    // have been copied into the result.
    ov_clear(&vf);
    return ::testing::AssertionSuccess();
}

float PeakDb(const Decoded& d)
{
    // Starting just above zero keeps the logarithm finite: silence reads as -180 dB. A peak of 0.5
    // reads as about -6 dB.
    float peak = 1e-9f;
    for (float s : d.samples)
        peak = std::max(peak, std::fabs(s));
    return 20.0f * std::log10(peak);
}

// Ten times the logarithm of the mean square equals twenty times that of its root, so no square
// root is taken. All channels are pooled. A sine of amplitude 0.5 has a mean square of 0.125 and
// reads about -9 dB; silence and an empty clip both stop at -180.
float RmsDb(const Decoded& d)
{
    // Summed in double because a minute of 44,100 Hz stereo is 5,292,000 samples, and a float
    // total of that many small squares would lose precision.
    double sum = 0;
    for (float s : d.samples)
        sum += double(s) * s;
    return float(10.0 * std::log10(std::max(1e-18, sum / double(std::max<std::size_t>(1, d.samples.size())))));
}

// The step from the last frame to the first against the largest step between neighbours inside.
::testing::AssertionResult Seamless(const Decoded& d)
{
    // The channel count must not be zero here; callers make sure of that by passing only clips
    // that hold samples.
    const std::size_t frames = d.samples.size() / std::size_t(d.channels);
    // With two frames the only inner step is the seam itself, so the comparison could not fail;
    // three is the least that means anything.
    if (frames < 3)
        return ::testing::AssertionFailure() << "too short to loop";
    // Each channel is judged against its own largest step, so a lively channel cannot hide a jump
    // in a quiet one.
    for (int c = 0; c < d.channels; ++c)
    {
        auto at = [&](std::size_t frame) { return d.samples[frame * std::size_t(d.channels) + std::size_t(c)]; };
        float largest = 0;
        for (std::size_t i = 1; i < frames; ++i)
            largest = std::max(largest, std::fabs(at(i) - at(i - 1)));
        // When the clip repeats, its first frame follows its last, so this is the step a listener
        // would hear at the join. It may equal the largest inner step but not exceed it.
        const float seam = std::fabs(at(0) - at(frames - 1));
        if (seam > largest)
            return ::testing::AssertionFailure()
                   << "channel " << c << ": seam step " << seam << ", largest inside " << largest;
    }
    return ::testing::AssertionSuccess();
}

Decoded Decode(const SoundClipName& clip)
{
    Decoded d;
    const ClipBytes bytes = ReadClip(ClipPath(clip));
    // A parse failure is recorded without stopping, and the reason is printed with it. The caller
    // therefore has to check for empty samples before using the result.
    EXPECT_TRUE(IsOggClip(clip) ? DecodeOgg(bytes, d) : ParseWav(bytes, d));
    return d;
}

TEST(SoundClips, TheContentHoldsEveryNameTheCodePlaysAndNoOther)
{
    std::set<std::string> expected(std::begin(kExpectedNames), std::end(kExpectedNames));
    // The set drops duplicates, so a name listed twice above would show up here as a smaller
    // count.
    ASSERT_EQ(expected.size(), 61u);
    std::set<std::string> held;
    for (const SoundClipName& clip : kSoundClips)
    {
        // The insert reports false for a name already held; the set alone would hide the repeat.
        // Comparison is case-sensitive, as "SLIDE" and "pickup" need.
        EXPECT_TRUE(held.insert(clip.name).second) << clip.name << " twice";
        EXPECT_TRUE(std::filesystem::is_regular_file(ClipPath(clip))) << ClipPath(clip);
    }
    EXPECT_EQ(held, expected);
    EXPECT_EQ(TxContentNames::kSoundClipCount, 61);
}

TEST(SoundClips, PlaylistAndScreenMusicNameTheMusicClips)
{
    // Compared as a vector, so the order of the tracks counts as well as their names.
    std::vector<std::string> playlist(TxContentNames::kPlaylist,
                                      TxContentNames::kPlaylist + TxContentNames::kPlaylistLength);
    EXPECT_EQ(playlist, (std::vector<std::string>{"music01", "music02", "music03", "music04", "music05", "music06",
                                                  "music07", "music08", "music09", "music10"}));
    EXPECT_STREQ(TxContentNames::kMenuMusic, "music_menu");
    EXPECT_STREQ(TxContentNames::kLevelSelectMusic, "music_select");
    std::set<std::string> music;
    for (const SoundClipName& clip : kSoundClips)
        if (std::string(clip.group) == "music")
        {
            music.insert(clip.name);
            EXPECT_TRUE(IsOggClip(clip) && clip.loop) << clip.name;
        }
    playlist.push_back(TxContentNames::kMenuMusic);
    playlist.push_back(TxContentNames::kLevelSelectMusic);
    // Equality of the sets works both ways: a music clip that neither the playlist nor a screen
    // uses fails, and so does a used name outside the music group.
    EXPECT_EQ(music, std::set<std::string>(playlist.begin(), playlist.end()));
}

TEST(SoundClips, LoopFlagsMatchHowTheCodePlaysThem)
{
    const std::set<std::string> looping(std::begin(kLoopingNames), std::end(kLoopingNames));
    for (const SoundClipName& clip : kSoundClips)
    {
        if (std::string(clip.group) != "music")
        {
            EXPECT_EQ(clip.loop, looping.count(clip.name) == 1) << clip.name;
        }
    }
}

// One pass over every clip: format, length, loudness and, for loops, the seam.
TEST(SoundClips, EachClipIsWellFormedLoudEnoughAndLoopsCleanly)
{
    for (const SoundClipName& clip : kSoundClips)
    {
        SCOPED_TRACE(clip.name);
        const Decoded d = Decode(clip);
        // This has to stop the test: the seam check divides by the channel count and the one-shot
        // check reads the last sample, and neither works on an empty clip.
        ASSERT_FALSE(d.samples.empty());
        if (IsOggClip(clip))
        {
            EXPECT_EQ(d.channels, 2);
            EXPECT_EQ(d.rate, 44100);
            EXPECT_GE(d.Seconds(), 60.0);
            EXPECT_LE(d.Seconds(), 120.0);
            // The size on disk counts here, not the decoded length, so the file is read again. A
            // 60-second track must average about 140 kbit/s to exceed 1,048,576 bytes.
            EXPECT_GT(ReadClip(ClipPath(clip)).size(), kDeferSize);
        }
        else
        {
            EXPECT_LT(d.Seconds(), 3.0);
        }
        const auto band = kBands.find(clip.group);
        ASSERT_NE(band, kBands.end()) << clip.group;
        EXPECT_LE(PeakDb(d), kPeakCeilingDb);
        EXPECT_GE(RmsDb(d), band->second.floor);
        // The top is a target, so it gets half a decibel of tolerance: an "interface" clip passes
        // up to -15.5 dB. The floor has none.
        EXPECT_LE(RmsDb(d), band->second.top + 0.5f);
        if (clip.loop)
        {
            EXPECT_TRUE(Seamless(d));
        }
        else
        {
            // The limit is four steps of 16 bits, so a last sample of 4 or -4 passes and one of 5
            // fails.
            EXPECT_LE(std::fabs(d.samples.back()), kOneShotEndLevel) << "a one-shot ending in a click";
        }
    }
}

// The seam check itself: a loop cut mid-cycle must fail it, a whole number of cycles must pass.
TEST(SoundClips, SeamCheckCatchesACutCycle)
{
    // A 441 Hz tone at 22,050 Hz takes 50 samples a cycle, so one second holds exactly 441 cycles
    // and the last sample leads into the first by an ordinary step.
    Decoded whole, cut;
    whole.channels = cut.channels = 1;
    whole.rate = cut.rate = 22050;
    for (int i = 0; i < 22050; ++i)
        whole.samples.push_back(float(0.5 * std::sin(2 * 3.14159265358979 * 441.0 * i / 22050.0)));
    // Dropping 13 samples ends the tone at index 22,036, which is sample 36 of its cycle, near
    // -0.49. The jump back to 0 is far larger than the biggest inner step of about 0.06.
    cut.samples.assign(whole.samples.begin(), whole.samples.begin() + 22050 - 13);
    EXPECT_TRUE(Seamless(whole));
    EXPECT_FALSE(Seamless(cut));
}

// A rebuild into fresh folders gives the same bytes as the build's own files, one clip of each
// kind: made without a cache (a), made into an empty cache (b), and copied from that cache (c).
TEST(SoundClips, RebuiltClipsAreByteIdentical)
{
    const std::vector<std::string> sample = {"CHEER_1", "laser_hum", "MetalHitWood", "par9", "WINGFLAP", "music04"};
    // The process id keeps test runs going on at the same time out of each other's folders.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("txsoundgen-" + std::to_string(::getpid()));
    // The order matters: b fills the cache that c then copies from, so c proves nothing unless b
    // has run before it.
    for (const char* run : {"a", "b", "c"})
    {
        std::string command = std::string(TXSOUNDGEN) + " --out " + (base / run).string();
        if (std::string(run) != "a")
            command += " --cache " + (base / "cache").string();
        for (const std::string& name : sample)
            command += " --only " + name;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    for (const SoundClipName& clip : kSoundClips)
    {
        if (std::find(sample.begin(), sample.end(), clip.name) == sample.end())
            continue;
        SCOPED_TRACE(clip.name);
        const ClipBytes built = ReadClip(ClipPath(clip));
        // Without this, two empty reads would compare as equal and the checks below would pass on
        // nothing.
        EXPECT_FALSE(built.empty());
        // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of whole
        // sound files.
        EXPECT_TRUE(ReadClip(ClipPath(clip, (base / "a" / "sounds").string())) == built);
        EXPECT_TRUE(ReadClip(ClipPath(clip, (base / "b" / "sounds").string())) == built);
        EXPECT_TRUE(ReadClip(ClipPath(clip, (base / "c" / "sounds").string())) == built);
    }
    // One cache entry for each sampled clip: run b stored them all, and run c added none under
    // another name. A default-made directory iterator is the end of the range.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base / "cache" / "sounds"),
                            std::filesystem::directory_iterator()),
              std::ptrdiff_t(sample.size()));
    // The generated header must match the build's even though these runs made only six clips, so
    // it may not depend on the --only selection.
    EXPECT_TRUE(ReadClip((base / "a" / "include" / "TxContentNames.h").string()) ==
                ReadClip(std::string(SOUNDS_DIR) + "/../include/TxContentNames.h"));
    std::filesystem::remove_all(base);
}

TEST(SoundClips, AnUnknownClipNameIsRefused)
{
    // One past the last numbered track, music10. The error text is discarded to keep an expected
    // failure out of the test output.
    const std::string command = std::string(TXSOUNDGEN) + " --out /nonexistent-folder --only music11 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

} // namespace
