// The synth kit of the content tool: every sound clip of the standard content is made from these
// pieces (oscillators, noise, envelopes, biquad filters, modal resonators, FM voices, a small
// reverb and a pattern composer), nothing sampled. All randomness comes from a seeded generator,
// so a clip's samples depend only on its description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace txsynth
{

using Bytes = std::vector<std::uint8_t>;
using Signal = std::vector<float>;

constexpr int kEffectRate = 22050; // sound effects: 16-bit mono WAV
constexpr int kMusicRate = 44100;  // music: stereo Ogg Vorbis
constexpr double kPi = 3.14159265358979323846;

// A small xorshift generator: the same seed gives the same numbers on every machine.
class Random
{
public:
    explicit Random(std::uint32_t seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t Next();
    float Uniform(); // [0, 1)
    float Bipolar() { return Uniform() * 2.0f - 1.0f; }
    int Below(int count) { return int(Next() % std::uint32_t(count)); }

private:
    std::uint32_t m_state;
};

// Seed from a name, so that each clip draws its own numbers.
std::uint32_t SeedOf(const std::string& name);

enum class Wave
{
    Sine,
    Triangle,
    Saw,
    Square
};
// One cycle of a wave at phase (in cycles, any real number).
float Oscillate(Wave wave, double phase);

// Attack, decay to a sustain level, release after the note's length; times in seconds.
struct Envelope
{
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.0f;
    float release = 0.05f;
    float At(float t, float noteLength) const;
    float Length(float noteLength) const { return noteLength + release; }
};

// A second-order filter (the usual cookbook forms), run one sample at a time.
class Biquad
{
public:
    static Biquad LowPass(double rate, double frequency, double q = 0.707);
    static Biquad HighPass(double rate, double frequency, double q = 0.707);
    static Biquad BandPass(double rate, double frequency, double q);
    float Run(float x);
    // Takes another filter's coefficients and keeps this one's state (a sweep without a click).
    void Retune(const Biquad& other);

private:
    static Biquad Make(double b0, double b1, double b2, double a0, double a1, double a2);

    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Resonant modes of a struck body: frequency ratios, relative gains and decay times of a material.
enum class Material
{
    Wood,
    Metal,
    Marble,
    Domino
};
// Adds a strike of the material at time at (seconds) with its lowest mode at frequency.
void Strike(Signal& out, double rate, double at, double frequency, Material material, float gain);

// A two-operator FM voice with a pitch glide: the parrots' squawks and chatter.
struct FMVoice
{
    float startFrequency = 800;
    float endFrequency = 1200;
    float ratio = 1.5f; // modulator to carrier
    float index = 3.0f; // modulation depth at the start
    float endIndex = 1.0f;
    float vibratoRate = 0;  // Hz
    float vibratoDepth = 0; // fraction of the frequency
    Envelope envelope;
};
void PlayFM(Signal& out, double rate, double at, float length, const FMVoice& voice, float gain);

// Adds a sine tone with an envelope and a linear pitch glide.
void PlayTone(Signal& out, double rate, double at, float length, Wave wave, float f0, float f1,
              const Envelope& envelope, float gain);
// Adds filtered noise (band pass around a centre that may sweep) with an envelope.
void PlayNoise(Signal& out, double rate, double at, float length, float centre0, float centre1, float q,
               const Envelope& envelope, float gain, Random& random);

// A small Schroeder reverb (four combs, two all-passes) mixed in at wet.
void Reverb(Signal& signal, double rate, float roomSeconds, float wet);

// Makes a loop of length samples from a signal rendered longer: its extra tail is cross-faded
// into the head, so the last sample runs on into the first one as any two neighbours do.
void FoldLoop(Signal& signal, std::size_t length, int channels);

// Scales to an RMS target (dBFS) without letting the peak pass the peak ceiling (dBFS).
void Normalise(Signal& signal, float rmsTargetDb, float peakCeilingDb);

// Peak and RMS in dBFS of interleaved samples.
float PeakDb(const Signal& signal);
float RmsDb(const Signal& signal);

// 16-bit PCM WAV (RIFF "fmt " + "data"), samples clipped to [-1, 1].
Bytes EncodeWav(const Signal& mono, int rate);
// Stereo interleaved Ogg Vorbis, fixed quality and stream serial number.
Bytes EncodeOgg(const Signal& stereo, int rate, float quality, int serial);

// The pattern composer: a music track from its seed and character, stereo interleaved at
// kMusicRate, loop-ready (its length is a whole number of bars, the tail folded into the head).
struct Song
{
    std::uint32_t seed = 1;
    float tempo = 100; // beats a minute, four beats a bar
    int root = 50;     // MIDI note of the key
    bool minor = false;
    int bars = 40;
    float drums = 1.0f;      // level of the drum kit (0: none)
    float brightness = 1.0f; // pad filter opening
};
Signal ComposeSong(const Song& song);

} // namespace txsynth
