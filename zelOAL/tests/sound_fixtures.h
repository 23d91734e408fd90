// Sound files made by the tests themselves (WAV headers written field by field, Ogg Vorbis encoded
// with vorbisenc, one tone per channel) and the measurements taken on rendered output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A sine of the frequency per channel; amplitude in [0, 1] of full scale.
struct ToneSet
{
    std::vector<double> frequencies; // one per channel
    int rate = 44100;
    double seconds = 0.5;
    double amplitude = 0.5;
};

// Interleaved 16-bit PCM of the tones.
std::vector<std::int16_t> MakeTonePcm16(const ToneSet& tone);

struct WavLayout
{
    int channels = 1;
    int rate = 44100;
    int bits = 16;
    bool extensible = false;
    std::uint32_t channelMask = 0;
    Bytes pcm;                       // the "data" chunk's bytes
    Bytes chunkAfterData;            // when not empty, a "junk" chunk with these bytes after "data"
    std::uint32_t fmtSize = 0;       // 0: 16 for plain, 40 for extensible
    std::int64_t dataSizeField = -1; // the size written in the "data" header; -1: the real size
};

Bytes MakeWav(const WavLayout& layout);
// A WAV of the tone as 16-bit PCM (plain format).
Bytes MakeToneWav(const ToneSet& tone);

// An Ogg Vorbis file of the tone, channels in Vorbis order (for 6: front left, centre, front
// right, rear left, rear right, low frequency).
Bytes MakeToneOgg(const ToneSet& tone);

// Measurements over one channel of interleaved stereo float output.
double Rms(const std::vector<float>& stereo, int channel, std::size_t firstFrame, std::size_t frames);
// Amplitude of the frequency (Goertzel), for a sine the sine's amplitude.
double ToneAmplitude(const std::vector<float>& stereo, int channel, std::size_t firstFrame, std::size_t frames,
                     double frequency, int rate);
// Frequency estimated from rising zero crossings.
double ZeroCrossingFrequency(const std::vector<float>& stereo, int channel, std::size_t firstFrame, std::size_t frames,
                             int rate);
