/*
 * Reads the header of an in-memory WAV file and derives from it what a stream needs. The chunk
 * walk in zelAParseWave records the format and the place of the PCM bytes; the other two public
 * functions work on that record alone and answer null or 0 when it cannot be used. Every read from
 * the clip is preceded by a check that the bytes are there.
 */
#include "ZelWaveInfo.h"

#include <cstring>

namespace
{

// Built byte by byte, so neither alignment nor the host's byte order matters: 44 AC 00 00 gives
// 44100. The caller makes sure that four bytes exist.
ZELDWORD Load32(const unsigned char* p)
{
    return ZELDWORD(p[0]) | ZELDWORD(p[1]) << 8 | ZELDWORD(p[2]) << 16 | ZELDWORD(p[3]) << 24;
}

ZELWORD Load16(const unsigned char* p)
{
    return ZELWORD(p[0] | p[1] << 8);
}

// Letter case is ignored, so "riff" passes for "RIFF".
bool SameId(const unsigned char* p, const char* id)
{
    for (int i = 0; i < 4; ++i)
    {
        unsigned char a = p[i], b = static_cast<unsigned char>(id[i]);
        if (a >= 'A' && a <= 'Z')
            a = static_cast<unsigned char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// The size is that of a chunk already known to lie inside the clip. The format is touched only
// once the tag and size are accepted, so an unusable chunk leaves an earlier good one intact.
void ReadFormat(const unsigned char* p, ZELDWORD size, _ZELWAVEINFO& info)
{
    if (size < 2)
        return;
    const ZELWORD tag = Load16(p);
    // The bytes kept for each kind must all have been read; a shorter chunk keeps the old kind.
    if (tag == 1 && size >= 16)
        info.kind = ZEL_WAVE_PCM;
    else if (tag == 0xFFFE && size >= 40)
        info.kind = ZEL_WAVE_EXTENSIBLE;
    else
        return;
    _ZELWAVEFORMAT& f = info.format;
    // Cleared first so that a plain PCM chunk does not keep extensible fields from an earlier
    // chunk.
    f = _ZELWAVEFORMAT{};
    f.formatTag = tag;
    f.channels = Load16(p + 2);
    f.samplesPerSec = Load32(p + 4);
    f.avgBytesPerSec = Load32(p + 8);
    f.blockAlign = Load16(p + 12);
    f.bitsPerSample = Load16(p + 14);
    if (info.kind == ZEL_WAVE_EXTENSIBLE)
    {
        f.extraSize = Load16(p + 16);
        f.validBitsPerSample = Load16(p + 18);
        f.channelMask = Load32(p + 20);
        std::memcpy(f.subFormat, p + 24, 16);
    }
}

} // namespace

bool zelAParseWave(const void* data, ZELDWORD size, _ZELWAVEINFO& info)
{
    info = _ZELWAVEINFO{};
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size < 12 || !SameId(bytes, "RIFF") || !SameId(bytes + 8, "WAVE"))
        return false;
    ZELDWORD at = 12;
    // The offset never exceeds size, so this unsigned subtraction cannot wrap.
    while (size - at >= 8)
    {
        const unsigned char* header = bytes + at;
        const ZELDWORD chunkSize = Load32(header + 4);
        at += 8;
        const ZELDWORD left = size - at;
        if (SameId(header, "fmt "))
        {
            if (chunkSize <= 40 && chunkSize <= left)
                ReadFormat(bytes + at, chunkSize, info);
        }
        else if (SameId(header, "data"))
        {
            info.pcmDataOffset = at;
            // In a 100-byte clip whose PCM starts at 44, a claimed size of 1000 is cut to 56. If
            // there are several such chunks, the last one wins.
            info.pcmDataSize = chunkSize <= left ? chunkSize : left;
        }
        // Leaving here before the addition keeps a huge chunk size from wrapping the offset back
        // into the clip.
        if (chunkSize >= left)
            break;
        at += chunkSize;
        // Chunks start on even offsets.
        if ((chunkSize & 1) && at < size)
            ++at;
    }
    // True means only that the RIFF and WAVE marks were found; the caller still has to look at the
    // kind and the PCM size.
    return true;
}

const char* zelAWaveFormatName(const _ZELWAVEINFO& info)
{
    const _ZELWAVEFORMAT& f = info.format;
    const bool bits16 = f.bitsPerSample == 16;
    if (info.kind == ZEL_WAVE_PCM)
    {
        switch (f.channels)
        {
        case 1: return bits16 ? "AL_FORMAT_MONO16" : "AL_FORMAT_MONO8";
        case 2: return bits16 ? "AL_FORMAT_STEREO16" : "AL_FORMAT_STEREO8";
        case 4: return bits16 ? "AL_FORMAT_QUAD16" : nullptr;
        default: return nullptr;
        }
    }
    if (info.kind != ZEL_WAVE_EXTENSIBLE)
        return nullptr;
    // The channel count alone is ambiguous here, so the speaker mask must match as well: two
    // channels with 0x3 are front stereo, with 0x30 the rear pair. Other layouts give null.
    const ZELDWORD mask = f.channelMask;
    if (f.channels == 1 && mask == 0x4)
        return bits16 ? "AL_FORMAT_MONO16" : "AL_FORMAT_MONO8";
    if (f.channels == 2 && mask == 0x3)
        return bits16 ? "AL_FORMAT_STEREO16" : "AL_FORMAT_STEREO8";
    if (!bits16)
        return nullptr;
    if (f.channels == 2 && mask == 0x30)
        return "AL_FORMAT_REAR16";
    if (f.channels == 4 && mask == 0x33)
        return "AL_FORMAT_QUAD16";
    if (f.channels == 6 && mask == 0x3F)
        return "AL_FORMAT_51CHN16";
    if (f.channels == 7 && mask == 0x13F)
        return "AL_FORMAT_61CHN16";
    if (f.channels == 8 && mask == 0x63F)
        return "AL_FORMAT_71CHN16";
    return nullptr;
}

ZELDWORD zelAWaveBufferSize(const _ZELWAVEINFO& info)
{
    const _ZELWAVEFORMAT& f = info.format;
    // The zero check on the block align also protects the remainder at the end from dividing by
    // zero.
    if (f.blockAlign == 0 || f.samplesPerSec == 0 || f.samplesPerSec > ZEL_AUDIO_MAX_RATE)
        return 0;
    // Eight channels of 32-bit samples at the highest rate: no real header asks for more.
    const ZELDWORD maxSecond = ZEL_AUDIO_MAX_RATE * 8 * 4;
    if (f.avgBytesPerSec > maxSecond)
        return 0;
    // Rounding down keeps a buffer from ending inside a frame: 1001 bytes with a block align of 4
    // become 1000. An average smaller than one block gives 0.
    return f.avgBytesPerSec - f.avgBytesPerSec % f.blockAlign;
}
