// The Ogg Vorbis decoder, loaded at run time, and the decoding helpers that need no OpenAL.
//
// The library is optional: without it (or with one that lacks an entry) Ogg clips still load and
// do not play. Only the audio thread calls into it.
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "zelModule.h"
#include "zelTypes.h"

// The decoder's file name when nothing else was asked for.
constexpr const char* ZEL_VORBIS_LIBRARY = "libvorbisfile.so.3";

class ZelVorbisLibrary
{
public:
    ZelVorbisLibrary() = default;
    ~ZelVorbisLibrary() { Unload(); }

    ZelVorbisLibrary(const ZelVorbisLibrary&) = delete;
    ZelVorbisLibrary& operator=(const ZelVorbisLibrary&) = delete;

    // Loads the named library; true only when all six entries were found (the library stays
    // loaded otherwise, unused). A second call after success does nothing and answers true.
    bool Load(const char* name);
    void Unload();
    bool IsAvailable() const { return m_bAvailable; }

    int (*ov_clear)(OggVorbis_File*) = nullptr;
    long (*ov_read)(OggVorbis_File*, char*, int, int, int, int, int*) = nullptr;
    ogg_int64_t (*ov_pcm_total)(OggVorbis_File*, int) = nullptr;
    vorbis_info* (*ov_info)(OggVorbis_File*, int) = nullptr;
    vorbis_comment* (*ov_comment)(OggVorbis_File*, int) = nullptr;
    int (*ov_open_callbacks)(void*, OggVorbis_File*, const char*, long, ov_callbacks) = nullptr;

private:
    ZELMODULE m_hModule = nullptr;
    bool m_bAvailable = false;
};

// How an Ogg stream of the channel count and rate is handed to OpenAL: the format's name and the
// bytes of one buffer (2 seconds of 16-bit frames). False for channel counts other than 1, 2, 4
// and 6 and for rates of 0 or above ZEL_AUDIO_MAX_RATE.
bool zelAOggStreamFormat(int channels, long rate, const char*& formatName, ZELDWORD& bufferSize);

// Decodes into buffer until it is full or the decoder has nothing more; 6-channel frames come out
// in OpenAL's order (front left, front right, centre, low frequency, rear left, rear right).
// Returns the bytes decoded.
ZELDWORD zelADecodeOgg(const ZelVorbisLibrary& vorbis, OggVorbis_File* file, void* buffer, ZELDWORD size, int channels);
