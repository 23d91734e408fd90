// Fuzz target of everything that reads sound bytes from outside: type detection, the clip record
// reader (and its writer, by a round trip), the WAV chunk walk and Ogg decoding through the
// driver's byte reader and decoder callbacks. No OpenAL call is made.
//
// With g++ the corpus driver of the base library runs it over the corpus, every input also cut at
// every byte (ctest: zeloal_fuzz_sound_clip_corpus). With clang, -DZEL_LIBFUZZER=ON links libFuzzer:
//   build/<dir>/tests/zeloal_fuzz_sound_clip zelOAL/tests/corpus/sound_clip
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZelAClipReader.h"
#include "ZelVorbisLibrary.h"
#include "ZelWaveInfo.h"
#include "zelASoundClip.h"
#include "zelChunkSet.h"
#include "zelMemoryStream.h"

namespace
{

class FuzzClip : public CZelASoundClip
{
public:
    void SetSoundClipName(const char* name) override { SetName(name); }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every clip of a run of records, each one also saved and read back unchanged.
void LoadClips(const std::uint8_t* data, std::size_t size)
{
    CZelMemoryStream stream(data, ZELDWORD(size), 0);
    for (int i = 0; i < 64 && stream.GetTotalBytesProcessed() < size; ++i)
    {
        const ZELDWORD before = stream.GetTotalBytesProcessed();
        FuzzClip clip;
        const int loaded = clip.Load(ZEL_SOUNDCLIP_DETECT, &stream, 0);
        Check(clip.GetDataSize() <= size);
        if (!loaded || stream.GetTotalBytesProcessed() <= before)
            break;
        if (clip.GetData() == nullptr)
            continue;
        clip.SetName("clip");
        CZelChunkSet saved;
        if (!clip.Save(&saved))
            continue;
        CZelMemoryStream again(saved.GetRawChunk(), saved.GetTotalSize(), 0);
        FuzzClip copy;
        Check(copy.Load(ZEL_SOUNDCLIP_DETECT, &again, 0) == 1);
        Check(copy.GetType() == clip.GetType());
        Check(copy.GetDataSize() == clip.GetDataSize());
        Check(std::memcmp(copy.GetData(), clip.GetData(), clip.GetDataSize()) == 0);
        Check(copy.GetCategory() == clip.GetCategory());
    }

    // The way content readers call it: the root header read by the caller.
    CZelMemoryStream records(data, ZELDWORD(size), 0);
    for (int i = 0; i < 64 && records.ReadChunkHeader() != 0; ++i)
    {
        const ZELDWORD end = records.GetTotalBytesProcessed() + records.GetInputChunkDataSize();
        if (records.GetInputChunkTag() != ZEL_SOUNDCLIP_TAG_ROOT)
        {
            records.FastForward(records.GetInputChunkDataSize());
            continue;
        }
        FuzzClip clip;
        clip.Load(ZEL_SOUNDCLIP_CHUNK, &records, 0);
        // The stream is left on the record after the clip, whatever its children held.
        Check(records.GetTotalBytesProcessed() == end);
    }
}

void WalkWave(const std::uint8_t* data, std::size_t size)
{
    _ZELWAVEINFO info;
    if (!zelAParseWave(data, ZELDWORD(size), info))
        return;
    Check(info.pcmDataOffset <= size);
    Check(info.pcmDataSize <= size - info.pcmDataOffset);
    zelAWaveFormatName(info);
    const ZELDWORD second = zelAWaveBufferSize(info);
    Check(second <= ZEL_AUDIO_MAX_RATE * 8 * 4);
    if (second && info.pcmDataSize)
    {
        // The stream's reader over the PCM window, looping.
        ZelAClipReader reader;
        reader.SetWindow(data, ZELDWORD(size), info.pcmDataOffset, info.pcmDataSize);
        reader.SetLoop(true);
        std::vector<unsigned char> buffer(second < 4096 ? second : 4096);
        for (int i = 0; i < 4; ++i)
        {
            const std::size_t got = reader.Read(buffer.data(), 1, buffer.size());
            Check(got <= buffer.size());
            const unsigned char* view = nullptr;
            const std::size_t taken = reader.Take(second, view);
            Check(taken <= second);
            Check(taken == 0 ||
                  (view >= data + info.pcmDataOffset && view + taken <= data + info.pcmDataOffset + info.pcmDataSize));
            Check(reader.Tell() >= info.pcmDataOffset && reader.Tell() <= info.pcmDataOffset + info.pcmDataSize);
        }
    }
}

void DecodeOgg(const std::uint8_t* data, std::size_t size, bool loop)
{
    static ZelVorbisLibrary vorbis;
    static const bool available = vorbis.Load(nullptr);
    if (!available)
        return;
    ZelAClipReader reader;
    reader.SetWindow(data, ZELDWORD(size), 0, ZELDWORD(size));
    reader.SetLoop(loop);
    OggVorbis_File file;
    std::memset(&file, 0, sizeof(file));
    if (vorbis.ov_open_callbacks(&reader, &file, nullptr, 0, ZelAClipReader::Callbacks()) != 0)
        return;
    const vorbis_info* info = vorbis.ov_info(&file, -1);
    const char* format = nullptr;
    ZELDWORD bufferSize = 0;
    if (info && zelAOggStreamFormat(info->channels, info->rate, format, bufferSize))
    {
        Check(bufferSize <= ZEL_AUDIO_MAX_RATE * 3 * 8);
        std::vector<unsigned char> buffer(bufferSize < 65536 ? bufferSize : 65536);
        for (int i = 0; i < 4; ++i)
        {
            const ZELDWORD got = zelADecodeOgg(vorbis, &file, buffer.data(), ZELDWORD(buffer.size()), info->channels);
            Check(got <= buffer.size());
            if (got == 0)
                break;
        }
    }
    vorbis.ov_clear(&file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    CZelMemoryStream stream(data, ZELDWORD(size), 0);
    const ESoundClipType type = CZelASoundClip::Detect(&stream);
    Check(stream.GetTotalBytesProcessed() == 0);
    Check(type >= ZEL_SOUNDCLIP_UNKNOWN && type <= ZEL_SOUNDCLIP_OGG);

    LoadClips(data, size);
    WalkWave(data, size);
    DecodeOgg(data, size, false);
    DecodeOgg(data, size, true);
    return 0;
}
