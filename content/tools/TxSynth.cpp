// The synth kit (TxSynth.h). Plain sample loops in float; no fast-math, so a build gives the same
// samples on every run.
#include "TxSynth.h"

#include <algorithm>
#include <cmath>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

namespace txsynth
{

// A xorshift step: the three shifts must keep this order and these distances, or every seeded
// sound changes. A state of zero would stay zero for good, so the generator needs a non-zero
// state.
std::uint32_t Random::Next()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

// The top 24 bits are kept because a float holds 24 bits exactly. The largest result is
// 16777215/16777216, so 1.0 is never returned.
float Random::Uniform()
{
    return float(Next() >> 8) * (1.0f / 16777216.0f);
}

std::uint32_t SeedOf(const std::string& name)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    // Taken as unsigned char, so a byte above 127 hashes the same whether or not the platform's
    // char is signed. The multiply wraps modulo 2^32 by design of the hash.
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// Phase is counted in cycles, not radians, and may be of any size or sign, since floor wraps it
// into one cycle. The triangle starts at its low point: p = 0 gives -1, 0.25 gives 0, 0.5 gives 1.
float Oscillate(Wave wave, double phase)
{
    const double p = phase - std::floor(phase);
    switch (wave)
    {
    case Wave::Sine: return float(std::sin(2.0 * kPi * p));
    case Wave::Triangle: return float(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    case Wave::Saw: return float(2.0 * p - 1.0);
    case Wave::Square: return p < 0.5 ? 1.0f : -1.0f;
    }
    return 0.0f;
}

// Both times are in seconds from the note's start. Stages of zero length are allowed: each
// comparison skips its stage before the division by that length is reached.
float Envelope::At(float t, float noteLength) const
{
    auto held = [&](float u) {
        if (u < attack)
            return u / attack;
        if (u < attack + decay)
            return 1.0f - (1.0f - sustain) * (u - attack) / decay;
        return sustain;
    };
    if (t < 0)
        return 0;
    if (t < noteLength)
        return held(t);
    if (t >= noteLength + release)
        return 0;
    // The release falls from the level reached at the note's end, which need not be the sustain
    // level, so a short note has no jump. With attack 0.4, decay 0.5, sustain 0.8, release 0.6 and
    // a 0.65 s note, the level at the end is 0.9, and 0.3 s later it is 0.45.
    return held(noteLength) * (1.0f - (t - noteLength) / release);
}

// Second-order low pass with unity gain at 0 Hz. The cutoff is held to 0.45 of the rate, below the
// half-rate limit where sin(w) reaches zero and the design degenerates. q divides, so it must not
// be zero.
Biquad Biquad::LowPass(double rate, double frequency, double q)
{
    const double w = 2 * kPi * std::min(frequency, rate * 0.45) / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    return Make((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// Mirror of the low pass: zero gain at 0 Hz and unity gain at half the rate.
Biquad Biquad::HighPass(double rate, double frequency, double q)
{
    const double w = 2 * kPi * std::min(frequency, rate * 0.45) / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    return Make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// The gain at the centre is 1 whatever the q, so a higher q narrows the band and lets less noise
// power through without raising the peak.
Biquad Biquad::BandPass(double rate, double frequency, double q)
{
    const double w = 2 * kPi * std::min(frequency, rate * 0.45) / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    return Make(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

// Divides everything by a0 once, so Run needs no division and takes a0 as 1.
Biquad Biquad::Make(double b0, double b1, double b2, double a0, double a1, double a2)
{
    Biquad filter;
    filter.b0 = float(b0 / a0);
    filter.b1 = float(b1 / a0);
    filter.b2 = float(b2 / a0);
    filter.a1 = float(a1 / a0);
    filter.a2 = float(a2 / a0);
    return filter;
}

// Copies the coefficients but leaves x1, x2, y1 and y2 alone. Assigning the whole filter would
// also replace that history and put a step in the sound.
void Biquad::Retune(const Biquad& other)
{
    b0 = other.b0;
    b1 = other.b1;
    b2 = other.b2;
    a1 = other.a1;
    a2 = other.a2;
}

float Biquad::Run(float x)
{
    // The output depends on the last two inputs and outputs, so one filter serves one continuous
    // mono stream. The shifts below must move the older value first, or x2 and y2 would receive
    // the newest sample.
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

namespace
{

// One resonance of a struck body: ratio multiplies the strike's frequency and gain multiplies the
// strike's gain.
struct Mode
{
    float ratio;
    float gain;
    float decay; // seconds to fall by 60 dB
};

// Mode tables: wood is low and dull and dies fast; metal rings inharmonic and long; marble is
// bright, hard and short; the domino's plastic sits between wood and marble.
const std::vector<Mode>& ModesOf(Material material)
{
    static const std::vector<Mode> wood = {
        {1.0f, 1.0f, 0.09f}, {2.57f, 0.5f, 0.05f}, {4.31f, 0.3f, 0.03f}, {6.83f, 0.15f, 0.02f}};
    static const std::vector<Mode> metal = {
        {1.0f, 1.0f, 1.2f}, {2.76f, 0.7f, 0.9f}, {5.40f, 0.5f, 0.6f}, {8.93f, 0.35f, 0.4f}, {13.34f, 0.2f, 0.25f}};
    static const std::vector<Mode> marble = {
        {1.0f, 1.0f, 0.25f}, {2.32f, 0.6f, 0.15f}, {4.25f, 0.4f, 0.08f}, {6.63f, 0.2f, 0.05f}};
    static const std::vector<Mode> domino = {
        {1.0f, 1.0f, 0.06f}, {2.9f, 0.6f, 0.04f}, {5.1f, 0.4f, 0.025f}, {7.7f, 0.2f, 0.015f}};
    switch (material)
    {
    case Material::Wood: return wood;
    case Material::Metal: return metal;
    case Material::Marble: return marble;
    case Material::Domino: return domino;
    }
    // Reached only by a value outside the enum's listed materials, which then sounds as wood.
    return wood;
}

// A 60 dB fall over decay seconds, as a factor a sample.
double DecayFactor(double rate, double decay)
{
    // 60 dB is an amplitude ratio of 0.001. With decay 0.09 at 1000 samples a second the factor is
    // about 0.926, and 90 multiplications bring it to 0.001.
    return std::exp(std::log(0.001) / (decay * rate));
}

} // namespace

// Adds a sum of decaying sines and a short noise click to what is already in out. The buffer is
// never lengthened: whatever passes its end is cut, and a start beyond it adds nothing.
void Strike(Signal& out, double rate, double at, double frequency, Material material, float gain)
{
    const std::size_t start = std::size_t(at * rate);
    for (const Mode& mode : ModesOf(material))
    {
        const double f = frequency * mode.ratio;
        // A mode too near half the rate is dropped, as it would otherwise fold back to a wrong
        // pitch. At 44100 Hz the limit is 19845 Hz, so a 2000 Hz metal strike loses its 13.34 mode
        // at 26680 Hz.
        if (f >= rate * 0.45)
            continue;
        const double factor = DecayFactor(rate, mode.decay), step = 2 * kPi * f / rate;
        double level = gain * mode.gain;
        // Each sine starts at phase zero, so the strike begins without a step. The loop ends once
        // the level is inaudible: from level 1, a mode with decay 1.2 falls 100 dB and stops after
        // 2 s.
        for (std::size_t i = start; i < out.size() && level > 1e-5; ++i, level *= factor)
            out[i] += float(level * std::sin(step * double(i - start)));
    }
    // The contact click: a few samples of decaying noise shaped by the material's brightness.
    Random random(std::uint32_t(frequency * 1000) + std::uint32_t(material));
    // The click lasts 4 ms, 176 samples at 44100 Hz, with a linear fade. Its generator is seeded
    // from frequency and material, so the same strike always gives the same click.
    const int clickLength = int(rate * 0.004);
    for (int i = 0; i < clickLength && start + std::size_t(i) < out.size(); ++i)
        out[start + std::size_t(i)] += gain * 0.3f * random.Bipolar() * (1.0f - float(i) / float(clickLength));
}

// Adds one two-operator FM note to out, cut at the buffer's end. The length must be above zero,
// because the sweep's progress is divided by it.
void PlayFM(Signal& out, double rate, double at, float length, const FMVoice& voice, float gain)
{
    const std::size_t start = std::size_t(at * rate);
    const std::size_t count = std::size_t(voice.envelope.Length(length) * rate);
    double carrier = 0, modulator = 0;
    for (std::size_t n = 0; n < count && start + n < out.size(); ++n)
    {
        // Progress runs from 0 to 1 over the note and then stays at 1, so the release holds the
        // end frequency and end index instead of sweeping on.
        const float t = float(double(n) / rate), u = std::min(1.0f, t / length);
        float f = voice.startFrequency + (voice.endFrequency - voice.startFrequency) * u;
        // Vibrato depth is a fraction of the frequency: 0.01 swings it by 1% each way. It is
        // applied before both phases advance, so carrier and modulator keep their ratio.
        f *= 1.0f + voice.vibratoDepth * float(std::sin(2 * kPi * voice.vibratoRate * t));
        const float index = voice.index + (voice.endIndex - voice.index) * u;
        // Phases are summed sample by sample. Computing them as frequency times time would give a
        // wrong pitch while the frequency moves.
        carrier += f / rate;
        modulator += f * voice.ratio / rate;
        const double value = std::sin(2 * kPi * carrier + index * std::sin(2 * kPi * modulator));
        out[start + n] += gain * voice.envelope.At(t, length) * float(value);
    }
}

// Adds one note gliding linearly from f0 to f1; equal values give a steady pitch. As in PlayFM,
// the length must be above zero and the glide stops at f1 for the release.
void PlayTone(Signal& out, double rate, double at, float length, Wave wave, float f0, float f1,
              const Envelope& envelope, float gain)
{
    const std::size_t start = std::size_t(at * rate);
    const std::size_t count = std::size_t(envelope.Length(length) * rate);
    double phase = 0;
    for (std::size_t n = 0; n < count && start + n < out.size(); ++n)
    {
        const float t = float(double(n) / rate), u = std::min(1.0f, t / length);
        phase += (f0 + (f1 - f0) * u) / rate;
        out[start + n] += gain * envelope.At(t, length) * Oscillate(wave, phase);
    }
}

// Adds band-passed noise whose centre moves from centre0 to centre1. One number is drawn for each
// sample written, so changing a length or the buffer size also changes everything drawn later from
// the same generator.
void PlayNoise(Signal& out, double rate, double at, float length, float centre0, float centre1, float q,
               const Envelope& envelope, float gain, Random& random)
{
    const std::size_t start = std::size_t(at * rate);
    const std::size_t count = std::size_t(envelope.Length(length) * rate);
    // Retuned every block of samples while the centre sweeps, keeping the filter's state.
    constexpr std::size_t kRetuneBlock = 64;
    Biquad filter = Biquad::BandPass(rate, centre0, q);
    for (std::size_t n = 0; n < count && start + n < out.size(); ++n)
    {
        const float t = float(double(n) / rate);
        // Designing a filter costs a sine and a cosine, so it is done once in 64 samples, about
        // 1.5 ms at 44100 Hz. A fixed centre keeps the first design.
        if (n % kRetuneBlock == 0 && centre0 != centre1)
        {
            const float u = std::min(1.0f, t / length);
            filter.Retune(Biquad::BandPass(rate, centre0 + (centre1 - centre0) * u, q));
        }
        out[start + n] += gain * envelope.At(t, length) * filter.Run(random.Bipolar());
    }
}

// Four combs run side by side, their average passes through two allpasses in turn, and the result
// is added to the dry sound. It works in place on a mono signal and adds no length, so the caller
// must leave room for the tail.
void Reverb(Signal& signal, double rate, float roomSeconds, float wet)
{
    // Comb lengths at mutually prime-ish fractions of the room time, as Schroeder's design has.
    const double combScale[4] = {1.0, 1.137, 1.271, 1.393};
    const double allpassSeconds[2] = {0.005, 0.0017};
    // Must stay below 1 or the combs would grow without end. At 0.78 a fall of 60 dB takes about
    // 28 passes, so a 0.05 s room rings for about 1.4 s in its shortest comb and 1.9 s in its
    // longest.
    const double feedback = 0.78;
    std::vector<std::vector<float>> combs, allpasses;
    // At least one sample a line, since the positions below wrap modulo the line's size and an
    // empty line would divide by zero.
    for (double scale : combScale)
        combs.emplace_back(std::max<std::size_t>(1, std::size_t(roomSeconds * scale * rate)), 0.0f);
    for (double seconds : allpassSeconds)
        allpasses.emplace_back(std::max<std::size_t>(1, std::size_t(seconds * rate)), 0.0f);
    std::vector<std::size_t> combAt(combs.size(), 0), allpassAt(allpasses.size(), 0);
    for (float& sample : signal)
    {
        float sum = 0;
        for (std::size_t c = 0; c < combs.size(); ++c)
        {
            // The slot holds the oldest sample of this comb. It must be read before the new input
            // and feedback overwrite it.
            float& slot = combs[c][combAt[c]];
            const float delayed = slot;
            slot = sample + float(feedback) * delayed;
            combAt[c] = (combAt[c] + 1) % combs[c].size();
            sum += delayed;
        }
        float y = sum * 0.25f;
        for (std::size_t a = 0; a < allpasses.size(); ++a)
        {
            // An allpass spreads echoes in time without colouring the spectrum. The output uses
            // the slot's new value, so the slot has to be written first.
            float& slot = allpasses[a][allpassAt[a]];
            const float delayed = slot;
            slot = y + 0.5f * delayed;
            allpassAt[a] = (allpassAt[a] + 1) % allpasses[a].size();
            y = delayed - 0.5f * slot;
        }
        sample += wet * y;
    }
}

// Makes a loop seamless by fading what sounds after the loop point into the start. The length is
// in frames, and the signal must hold at least length times channels samples, or the unsigned
// subtraction below wraps.
void FoldLoop(Signal& signal, std::size_t length, int channels)
{
    const std::size_t total = length * std::size_t(channels);
    // A tail longer than the loop is cut to one loop length, so the fold never writes past the
    // loop's end.
    const std::size_t tail = std::min(signal.size() - total, total);
    // Equal-power weights: the folded parts are mostly unrelated, so their powers add.
    const std::size_t frames = tail / std::size_t(channels);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        // At the first frame the fold weighs nearly 1 and the head nearly 0, so the jump back from
        // the last frame lands on the sound that would have come next. With two frames the head
        // weights are 0.38 and 0.92, the fold weights the reverse.
        const double u = (double(frame) + 0.5) / double(frames);
        const float head = float(std::sin(0.5 * kPi * u)), fold = float(std::cos(0.5 * kPi * u));
        for (int c = 0; c < channels; ++c)
        {
            const std::size_t i = frame * std::size_t(channels) + std::size_t(c);
            signal[i] = signal[i] * head + signal[total + i] * fold;
        }
    }
    signal.resize(total);
}

float PeakDb(const Signal& signal)
{
    // The floor keeps the logarithm finite: silence or an empty signal reads as -180 dB.
    float peak = 1e-9f;
    for (float sample : signal)
        peak = std::max(peak, std::fabs(sample));
    return 20.0f * std::log10(peak);
}

float RmsDb(const Signal& signal)
{
    double sum = 0;
    for (float sample : signal)
        sum += double(sample) * sample;
    // The mean square goes through 10 log10, which equals 20 log10 of the RMS. The floor again
    // gives -180 dB for silence, and the size of at least 1 avoids dividing by zero.
    return float(10.0 * std::log10(std::max(1e-18, sum / double(std::max<std::size_t>(1, signal.size())))));
}

void Normalise(Signal& signal, float rmsTargetDb, float peakCeilingDb)
{
    // The smaller gain wins, so the ceiling holds even if the target is missed. With RMS -20, peak
    // -3, target -14 and ceiling -1, the gains are 6 and 2 dB; 2 is used and the RMS ends at -18.
    const float gainDb = std::min(rmsTargetDb - RmsDb(signal), peakCeilingDb - PeakDb(signal));
    const float gain = std::pow(10.0f, gainDb / 20.0f);
    for (float& sample : signal)
        sample *= gain;
}

namespace
{

// Low byte first, as WAV needs, whatever the byte order of the machine. Put32 keeps that order by
// writing the low half first.
void Put16(Bytes& out, unsigned value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutTag(Bytes& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(tag[i]));
}

} // namespace

Bytes EncodeWav(const Signal& mono, int rate)
{
    const std::uint32_t dataSize = std::uint32_t(mono.size() * 2);
    Bytes out;
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    // The RIFF size counts what follows its own field: the 44-byte header less its first 8 bytes,
    // plus the data.
    Put32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, std::uint32_t(rate));
    // Bytes a second, bytes a frame and bits a sample follow in turn. They depend on one another
    // and on the mono 16-bit format, so they must change together.
    Put32(out, std::uint32_t(rate * 2));
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataSize);
    for (float sample : mono)
    {
        // Clamped before scaling, because a value past full scale would wrap in 16 bits: 1.2 would
        // become 39320 and be read back as -26216, a loud click.
        const long value = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
        Put16(out, unsigned(value) & 0xFFFF);
    }
    return out;
}

namespace
{

void AppendPage(Bytes& out, const ogg_page& page)
{
    // The page points into memory owned by the Ogg stream, which later calls reuse, so its bytes
    // are copied out at once.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

// Takes interleaved stereo and returns a whole Ogg Vorbis stream, or empty bytes if the encoder
// refuses the rate or quality. The serial comes from the caller, so equal input can give equal
// bytes.
Bytes EncodeOgg(const Signal& stereo, int rate, float quality, int serial)
{
    vorbis_info info;
    vorbis_info_init(&info);
    Bytes out;
    if (vorbis_encode_init_vbr(&info, 2, rate, quality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // The three header packets must come before any audio. Flushing forces out a partly filled
    // page, so the audio starts on a page of its own as Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    constexpr std::size_t kChunkFrames = 4096;
    const std::size_t frames = stereo.size() / 2;
    // Takes all the encoder has ready, from blocks to packets to pages. It must run after each
    // write. Pages come out as they fill, and the remainder waits in the stream for the final
    // flush.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is passed because the bitrate manager delivers the packets through the
            // flush call below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    AppendPage(out, page);
            }
        }
    };
    for (std::size_t at = 0; at < frames; at += kChunkFrames)
    {
        const std::size_t n = std::min(kChunkFrames, frames - at);
        // The encoder wants one array for each channel, so the interleaved frames are split here.
        // The last chunk may be shorter than the rest.
        float** buffer = vorbis_analysis_buffer(&dsp, int(n));
        for (std::size_t i = 0; i < n; ++i)
        {
            buffer[0][i] = stereo[(at + i) * 2];
            buffer[1][i] = stereo[(at + i) * 2 + 1];
        }
        vorbis_analysis_wrote(&dsp, int(n));
        drain();
    }
    // Writing zero frames marks the end of the stream. The drain after it fetches the last blocks;
    // without it the end of the music would be lost.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    // Released in the reverse of the order they were set up, as the block uses the encoder state
    // and that state uses info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// ---- The pattern composer ----

namespace
{

// Note 69 is 440 Hz and 12 notes make an octave, so 57 gives 220 Hz.
double NoteFrequency(double midi)
{
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// Scale steps of the major and natural minor keys.
const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Chord progressions as scale degrees (0 = the tonic), four bars each.
const int kProgressions[6][4] = {{0, 5, 3, 4}, {0, 3, 4, 3}, {0, 4, 5, 3}, {5, 3, 0, 4}, {0, 2, 3, 4}, {0, 5, 1, 4}};

// Turns a scale degree, which may be negative or above 6, into a note number. In major, degree 9
// is one octave plus step 2, root + 16; degree -1 is step 6 an octave down, root - 1.
int ScaleNote(const Song& song, int degree)
{
    const int* scale = song.minor ? kMinor : kMajor;
    // Integer division rounds toward zero, so negative degrees are rounded down by hand. That
    // keeps the index into the scale within 0 to 6.
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    return song.root + 12 * octave + scale[degree - octave * 7];
}

// A mono voice rendered into the stereo mix at a pan (0 left, 1 right).
void MixMono(Signal& mix, const Signal& voice, float pan)
{
    // The squares of the two weights add up to 1, so loudness holds across the pan; the middle
    // gives each side 0.707. The mix must hold two samples for each one of the voice.
    const float left = float(std::cos(0.5 * kPi * pan)), right = float(std::sin(0.5 * kPi * pan));
    for (std::size_t i = 0; i < voice.size(); ++i)
    {
        mix[2 * i] += voice[i] * left;
        mix[2 * i + 1] += voice[i] * right;
    }
}

// Detuned saws through a low pass: the chord pad, one chord a bar.
void RenderPad(Signal& out, const Song& song, const int* progression, double barSeconds, int bars)
{
    // The 0.6 s release runs into the next bar's 0.4 s attack, so chords overlap instead of
    // leaving gaps.
    const Envelope envelope{0.4f, 0.5f, 0.8f, 0.6f};
    Signal voice(out.size(), 0.0f);
    for (int bar = 0; bar < bars; ++bar)
    {
        const int degree = progression[bar % 4];
        for (int third = 0; third < 3; ++third)
        {
            // Steps of two degrees stack thirds within the key, so each chord is a triad that fits
            // the scale.
            const float f = float(NoteFrequency(ScaleNote(song, degree + 2 * third)));
            // The two saws lie 0.3% to either side of the note and beat slowly: around 220 Hz they
            // are 1.32 Hz apart.
            PlayTone(voice, kMusicRate, bar * barSeconds, float(barSeconds), Wave::Saw, f * 0.997f, f * 0.997f,
                     envelope, 0.05f);
            PlayTone(voice, kMusicRate, bar * barSeconds, float(barSeconds), Wave::Saw, f * 1.003f, f * 1.003f,
                     envelope, 0.05f);
        }
    }
    Biquad filter = Biquad::LowPass(kMusicRate, 900.0 * song.brightness, 0.8);
    for (float& sample : voice)
        sample = filter.Run(sample);
    // Replaces the contents of out, where the other parts add to theirs. The filter must see just
    // the pad, in one pass, so its history carries across the bars.
    out.swap(voice);
}

void RenderBass(Signal& out, const Song& song, const int* progression, double beatSeconds, int bars, Random& random)
{
    const Envelope envelope{0.005f, 0.2f, 0.6f, 0.08f};
    for (int bar = 0; bar < bars; ++bar)
    {
        const int note = ScaleNote(song, progression[bar % 4]) - 24;
        for (int beat = 0; beat < 4; ++beat)
        {
            // A number is drawn only on the last beat, one a bar. A non-zero draw lifts that beat
            // by 7 semitones, a fifth, leading into the next bar.
            const int offset = (beat == 3 && random.Below(2)) ? 7 : 0;
            const float f = float(NoteFrequency(note + offset));
            const double at = (bar * 4 + beat) * beatSeconds;
            PlayTone(out, kMusicRate, at, float(beatSeconds * 0.8), Wave::Sine, f, f, envelope, 0.35f);
            PlayTone(out, kMusicRate, at, float(beatSeconds * 0.8), Wave::Triangle, f * 2, f * 2, envelope, 0.08f);
        }
    }
}

// A melody of eighth notes walking the scale near the chord, with rests; FM bell timbre.
void RenderMelody(Signal& out, const Song& song, const int* progression, double beatSeconds, int bars, Random& random)
{
    FMVoice bell;
    bell.ratio = 2.0f;
    bell.index = 2.5f;
    bell.endIndex = 0.3f;
    bell.envelope = Envelope{0.004f, 0.35f, 0.15f, 0.2f};
    // Seven degrees are an octave, so the walk starts an octave above the root. The position
    // carries over rests and bars.
    int degree = 7;
    for (int bar = 0; bar < bars; ++bar)
    {
        // Every fourth bar group rests, so the tune breathes.
        if ((bar / 4) % 4 == 3)
            continue;
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            // About 35% of the eighths rest. A rest uses up one number and leaves the degree as it
            // was; a rest on the first eighth also skips that bar's return to the chord.
            if (random.Uniform() < 0.35f)
                continue;
            const int chord = progression[bar % 4] + 7;
            degree += random.Below(5) - 2;
            // The first eighth drops the walk's step and lands on a chord tone, which ties the
            // tune to the harmony. The step's number has been drawn all the same.
            if (eighth == 0)
                degree = chord + 2 * random.Below(3);
            // Keeps the tune in a playable range: a chord on degree 5 gives 12, and its fifth, 16,
            // is pulled down to 14.
            degree = std::clamp(degree, 4, 14);
            const float f = float(NoteFrequency(ScaleNote(song, degree)));
            bell.startFrequency = bell.endFrequency = f;
            PlayFM(out, kMusicRate, (bar * 8 + eighth) * beatSeconds * 0.5, float(beatSeconds * 0.45), bell, 0.12f);
        }
    }
}

// Arpeggio of the chord in sixteenths, triangle plucks.
void RenderArpeggio(Signal& out, const Song& song, const int* progression, double beatSeconds, int bars)
{
    // With zero sustain a pluck is silent 0.122 s after it starts, however long its note is.
    const Envelope pluck{0.002f, 0.12f, 0.0f, 0.05f};
    const int pattern[4] = {0, 2, 4, 2};
    for (int bar = 0; bar < bars; ++bar)
        for (int step = 0; step < 16; ++step)
        {
            // The first eight steps play at the chord's own degree, the last eight an octave
            // higher. On degree 3, step 10 takes 4 from the pattern and gives 3 + 4 + 7 = 14.
            const int degree = progression[bar % 4] + 7 + pattern[step % 4] + (step / 8) * 7 - 7;
            const float f = float(NoteFrequency(ScaleNote(song, degree)));
            PlayTone(out, kMusicRate, (bar * 16 + step) * beatSeconds * 0.25, float(beatSeconds * 0.2), Wave::Triangle,
                     f, f, pluck, 0.05f);
        }
}

void RenderDrums(Signal& out, double beatSeconds, int bars, float level, Random& random)
{
    // Leaves before drawing any number. The drums are the last part to use the shared generator,
    // so muting them changes no other part.
    if (level <= 0)
        return;
    const Envelope kick{0.001f, 0.25f, 0.0f, 0.02f}, snare{0.001f, 0.15f, 0.0f, 0.02f}, hat{0.001f, 0.04f, 0.0f, 0.01f};
    for (int bar = 0; bar < bars; ++bar)
        for (int step = 0; step < 8; ++step)
        {
            const double at = (bar * 8 + step) * beatSeconds * 0.5;
            // The kick falls on beats one and three, with an occasional extra on step 5, the only
            // step that draws for it. The fall from 120 to 45 Hz gives the thump.
            if (step == 0 || step == 4 || (step == 5 && random.Below(3) == 0))
                PlayTone(out, kMusicRate, at, 0.25f, Wave::Sine, 120.0f, 45.0f, kick, 0.5f * level);
            if (step == 2 || step == 6)
            {
                PlayNoise(out, kMusicRate, at, 0.15f, 1800.0f, 1500.0f, 0.7f, snare, 0.35f * level, random);
                PlayTone(out, kMusicRate, at, 0.1f, Wave::Sine, 200.0f, 180.0f, snare, 0.12f * level);
            }
            PlayNoise(out, kMusicRate, at, 0.04f, 8000.0f, 8000.0f, 0.9f, hat, 0.12f * level, random);
        }
}

} // namespace

// Builds a looping stereo track that follows entirely from the song's fields. One generator serves
// the progression, bass, melody and drums in turn, so reordering those calls or adding a draw
// gives a different tune for the same seed.
Signal ComposeSong(const Song& song)
{
    Random random(song.seed);
    const int* progression = kProgressions[random.Below(6)];
    const double beatSeconds = 60.0 / song.tempo, barSeconds = 4 * beatSeconds;
    // The loop's length in frames: 16 bars at tempo 120 have 2 s bars and last 32 s.
    const std::size_t length = std::size_t(song.bars * barSeconds * kMusicRate);
    // Rendered two seconds past the loop, for the notes and the reverb still sounding at the end.
    const std::size_t rendered = length + std::size_t(2 * kMusicRate);

    // Each part has its own mono buffer, so the reverb can reach the melody and pad while the
    // bass, arpeggio and drums stay dry.
    Signal pad(rendered, 0.0f), bass(rendered, 0.0f), melody(rendered, 0.0f), arpeggio(rendered, 0.0f),
        drums(rendered, 0.0f);
    RenderPad(pad, song, progression, barSeconds, song.bars);
    RenderBass(bass, song, progression, beatSeconds, song.bars, random);
    RenderMelody(melody, song, progression, beatSeconds, song.bars, random);
    RenderArpeggio(arpeggio, song, progression, beatSeconds, song.bars);
    RenderDrums(drums, beatSeconds, song.bars, song.drums, random);
    // Applied before the fold, so the echoes past the loop's end are carried back to its start.
    Reverb(melody, kMusicRate, 0.045f, 0.5f);
    Reverb(pad, kMusicRate, 0.05f, 0.4f);

    Signal mix(rendered * 2, 0.0f);
    MixMono(mix, pad, 0.5f);
    MixMono(mix, bass, 0.5f);
    MixMono(mix, melody, 0.62f);
    MixMono(mix, arpeggio, 0.35f);
    MixMono(mix, drums, 0.48f);
    // The extra two seconds are folded into the opening and cut off, leaving exactly length
    // frames. The level is not adjusted here.
    FoldLoop(mix, length, 2);
    return mix;
}

} // namespace txsynth
