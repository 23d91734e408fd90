/*
 * Builds WAV and Ogg Vorbis files in memory from a list of sine frequencies, and measures
 * loudness, tone strength and frequency in interleaved stereo float output. MakeWav puts the inner
 * chunks together first, so that their sizes are known when the headers around them are written.
 * MakeToneWav feeds it the samples of MakeTonePcm16, while MakeToneOgg computes the same sine as
 * floats and hands it to the encoder block by block. The functions share no state. For the
 * measurements the caller must keep firstFrame + frames within the output.
 */
#include "sound_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Drops everything above the low 16 bits and writes the low byte first, as RIFF wants: 0xFFFE
// becomes FE FF.
void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Low half first keeps the whole field little-endian: 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The id needs four characters, so "fmt " carries its trailing space; the terminator is not
// written.
void PutId(Bytes& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(id[i]));
}
} // namespace

std::vector<std::int16_t> MakeTonePcm16(const ToneSet& tone)
{
    // Truncates to whole frames: 0.05 s at 22050 Hz is 1102.5, so 1102 frames.
    const std::size_t frames = std::size_t(tone.seconds * tone.rate);
    const std::size_t channels = tone.frequencies.size();
    std::vector<std::int16_t> pcm(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels; ++c)
            pcm[i * channels + c] = std::int16_t(std::lround(
                32767.0 * tone.amplitude * std::sin(2.0 * M_PI * tone.frequencies[c] * double(i) / tone.rate)));
    return pcm;
}

Bytes MakeWav(const WavLayout& layout)
{
    Bytes fmt;
    // Bytes in one frame: 2 channels of 16 bits give 4. The byte rate below is this times the
    // sample rate.
    const std::uint32_t blockAlign = std::uint32_t(layout.channels * layout.bits / 8);
    // Tag 1 is plain PCM; 0xFFFE sends the reader to the sub-format identifier in the extension.
    Put16(fmt, layout.extensible ? 0xFFFE : 1);
    Put16(fmt, std::uint32_t(layout.channels));
    Put32(fmt, std::uint32_t(layout.rate));
    Put32(fmt, std::uint32_t(layout.rate) * blockAlign);
    Put16(fmt, blockAlign);
    Put16(fmt, std::uint32_t(layout.bits));
    if (layout.extensible)
    {
        // Counts the extension bytes that follow: 2 of valid bits, 4 of mask, 16 of identifier.
        // With the 16 plain bytes and this field itself the chunk comes to 40.
        Put16(fmt, 22);
        Put16(fmt, std::uint32_t(layout.bits));
        Put32(fmt, layout.channelMask);
        // The PCM sub-format identifier.
        const unsigned char pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), pcmGuid, pcmGuid + 16);
    }
    // A size set in the layout wins, and the chunk is padded with zeros or cut to it: 50 on a
    // plain chunk adds 34 zero bytes. The header carries the same number, so "data" is still found
    // right behind.
    const std::uint32_t fmtSize = layout.fmtSize ? layout.fmtSize : std::uint32_t(fmt.size());
    fmt.resize(fmtSize, 0);

    Bytes body;
    PutId(body, "WAVE");
    PutId(body, "fmt ");
    Put32(body, fmtSize);
    body.insert(body.end(), fmt.begin(), fmt.end());
    PutId(body, "data");
    // Only the header field follows dataSizeField; the samples below are written whole, so the two
    // can be made to disagree.
    Put32(body, layout.dataSizeField >= 0 ? std::uint32_t(layout.dataSizeField) : std::uint32_t(layout.pcm.size()));
    body.insert(body.end(), layout.pcm.begin(), layout.pcm.end());
    // RIFF chunks start at even offsets, so an odd data length is followed by a pad byte that the
    // size field does not count.
    if (layout.pcm.size() & 1)
        body.push_back(0);
    if (!layout.chunkAfterData.empty())
    {
        PutId(body, "junk");
        Put32(body, std::uint32_t(layout.chunkAfterData.size()));
        body.insert(body.end(), layout.chunkAfterData.begin(), layout.chunkAfterData.end());
    }
    Bytes out;
    PutId(out, "RIFF");
    // The body begins with "WAVE", so its length is just what the RIFF size covers: everything
    // after the first eight bytes.
    Put32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes MakeToneWav(const ToneSet& tone)
{
    WavLayout layout;
    layout.channels = int(tone.frequencies.size());
    layout.rate = tone.rate;
    const std::vector<std::int16_t> pcm = MakeTonePcm16(tone);
    layout.pcm.resize(pcm.size() * 2);
    // Copies the samples in host byte order, which is the WAV order on a little-endian machine.
    std::memcpy(layout.pcm.data(), pcm.data(), layout.pcm.size());
    return MakeWav(layout);
}

Bytes MakeToneOgg(const ToneSet& tone)
{
    const int channels = int(tone.frequencies.size());
    vorbis_info vi;
    vorbis_info_init(&vi);
    // The encoder may refuse a channel count or rate; the caller then gets an empty vector.
    if (vorbis_encode_init_vbr(&vi, channels, tone.rate, 0.4f) != 0)
    {
        vorbis_info_clear(&vi);
        return {};
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed serial keeps the files the same from run to run.
    ogg_stream_init(&os, 0x5A454C);

    Bytes out;
    auto writePage = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // Flushing forces the three headers out even though they do not fill a page, because Vorbis
    // audio has to begin on a fresh page.
    while (ogg_stream_flush(&os, &page) != 0)
        writePage(page);

    const std::size_t frames = std::size_t(tone.seconds * tone.rate);
    const std::size_t block = 1024;
    std::size_t done = 0;
    bool eos = false;
    // The loop ends on the page flagged as last, not when the samples run out, since the encoder
    // still holds some back at that point.
    while (!eos)
    {
        const std::size_t n = frames - done < block ? frames - done : block;
        if (n == 0)
        {
            // Zero samples tell the encoder that the input is over; it then gives out the rest and
            // marks the final packet.
            vorbis_analysis_wrote(&vd, 0);
        }
        else
        {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            // The phase runs on from done + i, so the 1024-frame blocks join without a jump.
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(tone.amplitude * std::sin(2.0 * M_PI * tone.frequencies[std::size_t(c)] *
                                                                   double(done + i) / tone.rate));
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        }
        // One write may complete no block or several, so blocks, packets and pages are each
        // drained until none is left.
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet))
            {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0)
                {
                    writePage(page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }
    // Cleared in the reverse of the order of setting up, as the block refers to vd and vd to vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Over whole cycles a sine of amplitude 0.5 gives about 0.354, which is 0.5 / sqrt(2). No frames
// give 0.
double Rms(const std::vector<float>& stereo, int channel, std::size_t firstFrame, std::size_t frames)
{
    double sum = 0;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double v = stereo[(firstFrame + i) * 2 + std::size_t(channel)];
        sum += v * v;
    }
    return frames ? std::sqrt(sum / double(frames)) : 0.0;
}

// The recurrence carries just two past values, and the power is the squared size of one frequency
// bin. A sine of amplitude A reaches A * frames / 2 there, hence the factor 2 / frames.
double ToneAmplitude(const std::vector<float>& stereo, int channel, std::size_t firstFrame, std::size_t frames,
                     double frequency, int rate)
{
    const double w = 2.0 * M_PI * frequency / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double s = stereo[(firstFrame + i) * 2 + std::size_t(channel)] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Rounding can leave the power slightly below zero, and its square root would be NaN.
    return frames ? 2.0 * std::sqrt(power > 0 ? power : 0) / double(frames) : 0.0;
}

// One rising crossing is counted per cycle, so results come in steps of rate / frames: 0.4 s of
// sound resolves 2.5 Hz. Silence gives 0.
double ZeroCrossingFrequency(const std::vector<float>& stereo, int channel, std::size_t firstFrame, std::size_t frames,
                             int rate)
{
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < frames; ++i)
    {
        const float a = stereo[(firstFrame + i - 1) * 2 + std::size_t(channel)];
        const float b = stereo[(firstFrame + i) * 2 + std::size_t(channel)];
        if (a < 0 && b >= 0)
            ++crossings;
    }
    return frames ? double(crossings) * rate / double(frames) : 0.0;
}
