// The header of a WAV clip, as the driver keeps it, and the walk over the RIFF chunks that fills it.
//
// Nothing here touches OpenAL: the walk works on the clip's bytes alone, so it can be exercised on
// any input without a device.
#pragma once

#include "zelTypes.h"

enum EZelWaveFormatKind
{
    ZEL_WAVE_NONE = 0,       // no usable "fmt " chunk
    ZEL_WAVE_PCM = 1,        // plain PCM wave format (16 bytes kept)
    ZEL_WAVE_EXTENSIBLE = 2, // extensible wave format (40 bytes kept)
};

// The wave format as the "fmt " chunk gives it.
struct _ZELWAVEFORMAT
{
    ZELWORD formatTag;
    ZELWORD channels;
    ZELDWORD samplesPerSec;
    ZELDWORD avgBytesPerSec;
    ZELWORD blockAlign;
    ZELWORD bitsPerSample;
    // Extensible format only.
    ZELWORD extraSize;
    ZELWORD validBitsPerSample;
    ZELDWORD channelMask;
    unsigned char subFormat[16];
};

struct _ZELWAVEINFO
{
    EZelWaveFormatKind kind = ZEL_WAVE_NONE;
    _ZELWAVEFORMAT format{};
    ZELDWORD pcmDataSize = 0;   // bytes of the "data" chunk that lie inside the clip
    ZELDWORD pcmDataOffset = 0; // where the PCM bytes start in the clip data
};

// Walks the RIFF/WAVE chunks of a whole WAV file. Returns false when the bytes do not start with
// "RIFF" ... "WAVE" (the info then stays empty). A "fmt " chunk longer than 40 bytes is skipped,
// one shorter than the part kept for its format tag leaves the kind as it was, and a "data" chunk
// reaching past the bytes is cut where the bytes end.
bool zelAParseWave(const void* data, ZELDWORD size, _ZELWAVEINFO& info);

// The OpenAL format name for the header (looked up with alGetEnumValue by the caller), or null
// when no format fits.
const char* zelAWaveFormatName(const _ZELWAVEINFO& info);

// Bytes of one second of whole frames, for the read buffer of a WAV stream; 0 when the header's
// numbers are out of bounds (no block align, no rate, or a second larger than any real format).
ZELDWORD zelAWaveBufferSize(const _ZELWAVEINFO& info);

// Highest sample rate the driver accepts from a header; a larger one would only size buffers.
constexpr ZELDWORD ZEL_AUDIO_MAX_RATE = 384000;
