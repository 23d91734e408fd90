// Types shared by the audio interfaces.
#pragma once

#include "zelTypes.h"

// The kind of sound file a clip holds. As an argument of Load and LoadSoundClip,
// ZEL_SOUNDCLIP_DETECT asks for detection from the stream's first bytes.
enum ESoundClipType : std::int32_t
{
    ZEL_SOUNDCLIP_DETECT = 0,
    ZEL_SOUNDCLIP_UNKNOWN = 1, // not recognised
    ZEL_SOUNDCLIP_CHUNK = 2,   // the engine's own chunked sound clip record
    ZEL_SOUNDCLIP_WAV = 3,     // RIFF / WAVE
    ZEL_SOUNDCLIP_OGG = 4,     // Ogg Vorbis
};

// Tags of the chunked sound clip record.
constexpr ZELDWORD ZEL_SOUNDCLIP_TAG_ROOT = 0xC0000300u;     // type 7, named by the clip
constexpr ZELDWORD ZEL_SOUNDCLIP_TAG_TYPE = 0xC0000301u;     // u32 ESoundClipType
constexpr ZELDWORD ZEL_SOUNDCLIP_TAG_DATA = 0xC0000302u;     // the whole sound file
constexpr ZELDWORD ZEL_SOUNDCLIP_TAG_CATEGORY = 0xC0000400u; // the record's name is the category

// Clip data of at least this size, read from a file, stays there until a source plays it.
constexpr ZELDWORD ZEL_SOUNDCLIP_DEFER_SIZE = 0x100000u;
