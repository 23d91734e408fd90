/*
 * Binds the Vorbis decoder at run time, sizes the stream buffers for a decoded format and fills
 * them with 16-bit samples. Decoding calls through the bound pointers, so Load must have returned
 * true first and Unload must not run while a stream is open.
 */
#include "ZelVorbisLibrary.h"

#include <cstring>
#include <utility>

#include "ZelWaveInfo.h"

namespace
{
// The flag is only ever cleared here, so the caller starts it at true and one missing entry
// survives later successes.
template <class F>
void Bind(ZELMODULE module, const char* name, F& entry, bool& allFound)
{
    entry = reinterpret_cast<F>(zelGetProcAddr(module, name));
    if (!entry)
        allFound = false;
}
} // namespace

bool ZelVorbisLibrary::Load(const char* name)
{
    if (m_bAvailable)
        return true;
    if (!m_hModule)
        m_hModule = zelLoadModule(name ? name : ZEL_VORBIS_LIBRARY);
    if (!m_hModule)
        return false;
    bool allFound = true;
    Bind(m_hModule, "ov_clear", ov_clear, allFound);
    Bind(m_hModule, "ov_read", ov_read, allFound);
    Bind(m_hModule, "ov_pcm_total", ov_pcm_total, allFound);
    Bind(m_hModule, "ov_info", ov_info, allFound);
    Bind(m_hModule, "ov_comment", ov_comment, allFound);
    Bind(m_hModule, "ov_open_callbacks", ov_open_callbacks, allFound);
    m_bAvailable = allFound;
    return m_bAvailable;
}

void ZelVorbisLibrary::Unload()
{
    if (m_hModule)
        zelUnloadModule(m_hModule);
    m_hModule = nullptr;
    m_bAvailable = false;
    // The entries point into the module just unloaded, so they must not outlive it.
    ov_clear = nullptr;
    ov_read = nullptr;
    ov_pcm_total = nullptr;
    ov_info = nullptr;
    ov_comment = nullptr;
    ov_open_callbacks = nullptr;
}

bool zelAOggStreamFormat(int channels, long rate, const char*& formatName, ZELDWORD& bufferSize)
{
    if (rate <= 0 || rate > long(ZEL_AUDIO_MAX_RATE))
        return false;
    const ZELDWORD r = ZELDWORD(rate);
    // Each case computes a quarter second, rounded down to whole frames of 2, 4, 8 or 12 bytes,
    // and the result is multiplied by 8 below. Stereo at 22050 gives 22048, then 176384 bytes.
    switch (channels)
    {
    case 1:
        formatName = "AL_FORMAT_MONO16";
        bufferSize = (r / 2) & ~1u;
        break;
    case 2:
        formatName = "AL_FORMAT_STEREO16";
        bufferSize = r - r % 4;
        break;
    case 4:
        formatName = "AL_FORMAT_QUAD16";
        bufferSize = 2 * r - (2 * r) % 8;
        break;
    case 6:
        formatName = "AL_FORMAT_51CHN16";
        bufferSize = 3 * r - (3 * r) % 12;
        break;
    default: return false;
    }
    bufferSize *= 8;
    // A rate too low for one frame per quarter second ends up at 0 and is refused, such as stereo
    // at 3.
    return bufferSize > 0;
}

ZELDWORD zelADecodeOgg(const ZelVorbisLibrary& vorbis, OggVorbis_File* file, void* buffer, ZELDWORD size, int channels)
{
    char* out = static_cast<char*>(buffer);
    ZELDWORD done = 0;
    // One ov_read call may return far less than asked, so it is repeated until the buffer is full.
    // End of stream and decoder errors both stop the loop, and what was decoded before still
    // counts.
    while (done < size)
    {
        int section = 0;
        const ZELDWORD want = size - done;
        const long got =
            vorbis.ov_read(file, out + done, want > 0x40000000u ? 0x40000000 : int(want), 0, 2, 1, &section);
        if (got <= 0)
            break;
        done += ZELDWORD(got);
    }
    if (channels == 6)
    {
        // The decoder gives front left, centre, front right, rear left, rear right, low frequency.
        const ZELDWORD frames = done / 12;
        for (ZELDWORD i = 0; i < frames; ++i)
        {
            std::int16_t s[6];
            std::memcpy(s, out + i * 12, 12);
            // With positions numbered 0 to 5 as decoded, the three swaps give 0 2 1 3 4 5, then 0
            // 2 1 5 4 3, then 0 2 1 5 3 4.
            std::swap(s[1], s[2]);
            std::swap(s[3], s[5]);
            std::swap(s[4], s[5]);
            std::memcpy(out + i * 12, s, 12);
        }
    }
    return done;
}
