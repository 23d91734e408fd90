// The byte reader over a window of a clip's data: what a WAV stream reads its PCM bytes with and
// what the Ogg decoder reads its file through. Looping is done here alone: with the loop flag set,
// a read that finds the position at the window's end starts again at the window's start.
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdint>

#include "zelTypes.h"

class ZelAClipReader
{
public:
    // The window is [start, start + size) of data, cut to dataSize.
    void SetWindow(const void* data, ZELDWORD dataSize, ZELDWORD start, ZELDWORD size);
    void Reset();
    void SetLoop(bool loop) { m_bLoop = loop; }

    // Copies up to size * count bytes from the position on; returns whole items read.
    std::size_t Read(void* destination, std::size_t size, std::size_t count);
    // The same without a copy: points bytes at up to count bytes of the data in place and moves
    // past them; returns how many.
    std::size_t Take(std::size_t count, const unsigned char*& bytes);
    // 0 with the position moved; -1 (position kept) for a target outside the window.
    int Seek(std::int64_t offset, int origin);
    std::int64_t Tell() const { return std::int64_t(m_nPosition); }

    // The decoder's callbacks over a reader passed as the data source.
    static const ov_callbacks& Callbacks();

private:
    const unsigned char* m_pData = nullptr;
    ZELDWORD m_nStart = 0;
    ZELDWORD m_nEnd = 0;
    ZELDWORD m_nPosition = 0;
    bool m_bLoop = false;
};
