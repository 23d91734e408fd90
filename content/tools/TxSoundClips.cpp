// The sound clips of the standard content (TxSoundClips.h): a recipe of the synth kit per clip.
// Each recipe draws from a generator seeded with the clip's name.
#include "TxSoundClips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace txsynth
{

namespace
{

constexpr float kClipPeakDb = -1.5f;  // below the -1 dBFS ceiling, with room for rounding
constexpr float kMusicPeakDb = -3.0f; // the encoder's error may add to a peak
// Length of the tail of a loop rendered past its end and cross-faded into its head.
constexpr double kLoopFoldSeconds = 0.2;
// A one-shot ends with a short fade, so a body still ringing at the clip's end stops without a click.
constexpr double kEndFadeSeconds = 0.01;

using Recipe = std::function<void(Signal&, Random&)>;

struct EffectRecipe
{
    double seconds;
    Recipe recipe;
};

const double R = kEffectRate;

Envelope Perc(float decay, float attack = 0.002f)
{
    return Envelope{attack, decay, 0.0f, 0.01f};
}

Envelope Held(float attack, float release)
{
    return Envelope{attack, 0.0f, 1.0f, release};
}

void Whoosh(Signal& s, Random& r, double at, float length, float from, float to, float gain)
{
    PlayNoise(s, R, at, length, from, to, 1.2f, Envelope{length * 0.4f, length * 0.3f, 0.5f, length * 0.3f}, gain, r);
}

void Blip(Signal& s, double at, float f0, float f1, float length, float gain, Wave wave = Wave::Sine)
{
    PlayTone(s, R, at, length, wave, f0, f1, Perc(length), gain);
}

void Boing(Signal& s)
{
    double phase = 0;
    for (std::size_t n = 0; n < s.size(); ++n)
    {
        const double t = double(n) / R;
        const double depth = 0.35 * std::exp(-t * 4.0);
        const double f = 220.0 * (1.0 + depth * std::sin(2 * kPi * 14.0 * t)) * (1.0 + 0.3 * t);
        phase += f / R;
        s[n] += float(std::exp(-t * 3.5) * std::min(1.0, t * 400.0) * std::sin(2 * kPi * phase));
    }
}

void Firework(Signal& s, Random& r)
{
    FMVoice whistle;
    whistle.startFrequency = 1200;
    whistle.endFrequency = 2600;
    whistle.ratio = 1.0f;
    whistle.index = 0.3f;
    whistle.endIndex = 0.1f;
    whistle.vibratoRate = 25;
    whistle.vibratoDepth = 0.01f;
    whistle.envelope = Envelope{0.05f, 0.0f, 1.0f, 0.05f};
    PlayFM(s, R, 0.0, 0.6f, whistle, 0.25f);
    PlayNoise(s, R, 0.65, 0.5f, 500.0f, 150.0f, 0.5f, Perc(0.5f, 0.001f), 1.6f, r);
    PlayTone(s, R, 0.65, 0.4f, Wave::Sine, 90.0f, 40.0f, Perc(0.4f), 0.6f);
    for (int crackle = 0; crackle < 60; ++crackle)
    {
        const double at = 0.8 + r.Uniform() * 1.3;
        PlayNoise(s, R, at, 0.01f, 3000.0f + 3000.0f * r.Uniform(), 3000.0f, 2.0f, Perc(0.01f, 0.0005f),
                  0.5f * (1.0f - float(at - 0.8) / 1.4f), r);
    }
    Reverb(s, R, 0.06f, 0.35f);
}

void Hum(Signal& s, Random& r, const std::vector<std::pair<float, float>>& partials, float tremolo, float noise)
{
    for (std::size_t n = 0; n < s.size(); ++n)
    {
        const double t = double(n) / R;
        double value = 0;
        for (const auto& [frequency, gain] : partials)
            value += gain * std::sin(2 * kPi * frequency * t);
        s[n] += float(value * (1.0 + 0.2 * std::sin(2 * kPi * tremolo * t)));
    }
    PlayNoise(s, R, 0.0, float(double(s.size()) / R), 2000.0f, 2000.0f, 0.8f, Held(0.001f, 0.001f), noise, r);
}

void Crowd(Signal& s, Random& r)
{
    for (int voice = 0; voice < 14; ++voice)
    {
        FMVoice v;
        v.startFrequency = 180.0f + 250.0f * r.Uniform();
        v.endFrequency = v.startFrequency * (1.1f + 0.4f * r.Uniform());
        v.ratio = 1.0f;
        v.index = 1.5f;
        v.endIndex = 0.8f;
        v.vibratoRate = 5.0f + 3.0f * r.Uniform();
        v.vibratoDepth = 0.03f;
        v.envelope = Envelope{0.15f, 0.4f, 0.6f, 0.6f};
        PlayFM(s, R, r.Uniform() * 0.3, 1.0f + r.Uniform() * 0.6f, v, 0.08f);
    }
    PlayNoise(s, R, 0.0, 1.8f, 1200.0f, 900.0f, 0.6f, Envelope{0.1f, 0.5f, 0.6f, 0.6f}, 0.5f, r);
    for (int clap = 0; clap < 40; ++clap)
        PlayNoise(s, R, r.Uniform() * 2.0, 0.02f, 1500.0f, 1500.0f, 1.0f, Perc(0.02f, 0.001f), 0.5f, r);
    Reverb(s, R, 0.05f, 0.3f);
}

void Spin(Signal& s, Random& r)
{
    Signal whirr(s.size(), 0.0f);
    PlayTone(whirr, R, 0.0, 0.9f, Wave::Saw, 60.0f, 220.0f, Envelope{0.1f, 0.3f, 0.7f, 0.1f}, 0.4f);
    Biquad filter = Biquad::LowPass(R, 1200.0);
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] += filter.Run(whirr[n]);
    Whoosh(s, r, 0.0, 0.9f, 300.0f, 1800.0f, 1.5f);
}

void WingFlap(Signal& s, Random& r)
{
    constexpr double kFlapSeconds = 0.125; // eight beats a second
    for (double at = 0; at < double(s.size()) / R; at += kFlapSeconds)
        PlayNoise(s, R, at, 0.07f, 350.0f, 700.0f, 0.9f, Envelope{0.02f, 0.05f, 0.0f, 0.03f}, 2.0f, r);
}

FMVoice ParrotVoice(Random& r, float length)
{
    FMVoice v;
    v.startFrequency = 700.0f + 900.0f * r.Uniform();
    v.endFrequency = v.startFrequency * (0.6f + 0.9f * r.Uniform());
    v.ratio = 1.41f + 0.6f * r.Uniform();
    v.index = 2.0f + 4.0f * r.Uniform();
    v.endIndex = 0.5f + 2.0f * r.Uniform();
    v.vibratoRate = 20.0f + 20.0f * r.Uniform();
    v.vibratoDepth = 0.02f + 0.03f * r.Uniform();
    v.envelope = Envelope{0.01f, length * 0.5f, 0.6f, 0.04f};
    return v;
}

void Squawk(Signal& s, Random& r)
{
    FMVoice v = ParrotVoice(r, 0.4f);
    v.startFrequency = 1300;
    v.endFrequency = 900;
    v.index = 7;
    v.endIndex = 3;
    PlayFM(s, R, 0.0, 0.4f, v, 0.5f);
    PlayNoise(s, R, 0.0, 0.35f, 2500.0f, 1800.0f, 1.5f, Perc(0.35f), 0.4f, r);
}

void Chatter(Signal& s, Random& r)
{
    const int syllables = 2 + r.Below(5);
    double at = 0.01;
    for (int i = 0; i < syllables && at < double(s.size()) / R - 0.2; ++i)
    {
        const float length = 0.06f + 0.12f * r.Uniform();
        PlayFM(s, R, at, length, ParrotVoice(r, length), 0.4f);
        at += length + 0.03 + 0.08 * r.Uniform();
    }
}

// Two bodies meeting: each rings with its own modes.
Recipe Collision(Material a, float fa, Material b, float fb)
{
    return [=](Signal& s, Random& r) {
        const float jitter = 1.0f + 0.02f * r.Bipolar();
        Strike(s, R, 0.0, fa * jitter, a, 0.5f);
        Strike(s, R, 0.002, fb * jitter, b, 0.5f);
    };
}

void Roll(Signal& s, Random& r)
{
    PlayNoise(s, R, 0.0, float(double(s.size()) / R), 180.0f, 180.0f, 0.7f, Held(0.001f, 0.001f), 1.5f, r);
    PlayNoise(s, R, 0.0, float(double(s.size()) / R), 900.0f, 900.0f, 2.0f, Held(0.001f, 0.001f), 0.2f, r);
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] *= float(1.0 + 0.3 * std::sin(2 * kPi * 6.0 * double(n) / R));
}

void PulleyCreak(Signal& s, Random& r)
{
    constexpr double kTickSeconds = 0.125;
    for (double at = 0; at < double(s.size()) / R; at += kTickSeconds)
        Strike(s, R, at, 1400.0f + 100.0f * r.Uniform(), Material::Wood, 0.25f);
    FMVoice creak = ParrotVoice(r, 0.45f);
    creak.startFrequency = 650;
    creak.endFrequency = 720;
    creak.index = 1.2f;
    creak.endIndex = 1.0f;
    creak.vibratoRate = 12;
    creak.vibratoDepth = 0.02f;
    creak.envelope = Envelope{0.1f, 0.1f, 0.8f, 0.2f};
    PlayFM(s, R, 0.1, 0.45f, creak, 0.12f);
    PlayNoise(s, R, 0.0, float(double(s.size()) / R), 250.0f, 250.0f, 0.8f, Held(0.001f, 0.001f), 0.4f, r);
}

const std::map<std::string, EffectRecipe>& EffectRecipes()
{
    static const std::map<std::string, EffectRecipe> recipes = [] {
        std::map<std::string, EffectRecipe> m;
        m["firework1"] = {2.5, Firework};
        m["laser_hum"] = {
            2.0, [](Signal& s, Random& r) {
                Hum(s, r, {{110, 0.3f}, {220, 0.25f}, {330, 0.1f}, {880, 0.05f}, {1760.5f, 0.03f}}, 4.0f, 0.05f);
            }};
        m["circuit_hum"] = {
            2.0, [](Signal& s, Random& r) {
                Hum(s, r, {{60, 0.3f}, {120, 0.3f}, {180, 0.15f}, {240, 0.08f}, {300, 0.05f}}, 2.0f, 0.1f);
            }};
        m["circuit_snap"] = {0.25, [](Signal& s, Random& r) {
                                 PlayNoise(s, R, 0.0, 0.05f, 3500.0f, 2500.0f, 1.0f, Perc(0.05f, 0.0005f), 2.0f, r);
                                 Blip(s, 0.0, 2200.0f, 1800.0f, 0.12f, 0.3f, Wave::Square);
                             }};
        m["SLIDE"] = {0.7, [](Signal& s, Random& r) { Whoosh(s, r, 0.0, 0.6f, 400.0f, 2600.0f, 2.0f); }};
        m["CLICK1"] = {0.08, [](Signal& s, Random& r) {
                           Blip(s, 0.0, 1500.0f, 1400.0f, 0.05f, 0.5f);
                           PlayNoise(s, R, 0.0, 0.004f, 4000.0f, 4000.0f, 1.0f, Perc(0.004f, 0.0002f), 1.0f, r);
                       }};
        m["lose"] = {1.8, [](Signal& s, Random&) {
                         const float notes[3] = {392.0f, 370.0f, 349.2f};
                         for (int i = 0; i < 3; ++i)
                             PlayTone(s, R, 0.35 * i, i == 2 ? 0.9f : 0.3f, Wave::Triangle, notes[i],
                                      i == 2 ? notes[i] * 0.94f : notes[i], Envelope{0.02f, 0.1f, 0.7f, 0.2f}, 0.4f);
                         Reverb(s, R, 0.05f, 0.3f);
                     }};
        m["CHEER_1"] = {2.5, Crowd};
        m["menu_decision"] = {0.25, [](Signal& s, Random&) {
                                  Blip(s, 0.0, 660.0f, 660.0f, 0.08f, 0.4f);
                                  Blip(s, 0.07, 990.0f, 990.0f, 0.12f, 0.4f);
                              }};
        m["menu_hover"] = {0.12, [](Signal& s, Random&) { Blip(s, 0.0, 880.0f, 940.0f, 0.08f, 0.3f); }};
        m["BOING_01"] = {0.8, [](Signal& s, Random&) { Boing(s); }};
        m["POP_02"] = {0.15, [](Signal& s, Random& r) {
                           Blip(s, 0.0, 900.0f, 250.0f, 0.08f, 0.6f);
                           PlayNoise(s, R, 0.0, 0.01f, 2000.0f, 2000.0f, 1.0f, Perc(0.01f, 0.0005f), 1.0f, r);
                       }};
        m["toybox_hover"] = {0.15, [](Signal& s, Random&) {
                                 Blip(s, 0.0, 1200.0f, 1250.0f, 0.1f, 0.25f, Wave::Triangle);
                                 Blip(s, 0.02, 1800.0f, 1850.0f, 0.08f, 0.1f);
                             }};
        m["pickup"] = {0.3, [](Signal& s, Random&) {
                           Blip(s, 0.0, 400.0f, 900.0f, 0.2f, 0.4f);
                           Strike(s, R, 0.0, 900.0f, Material::Wood, 0.3f);
                       }};
        m["putdown"] = {0.3, [](Signal& s, Random&) {
                            Blip(s, 0.0, 700.0f, 300.0f, 0.2f, 0.3f);
                            Strike(s, R, 0.15, 500.0f, Material::Wood, 0.5f);
                        }};
        m["controlledspin"] = {1.0, Spin};
        m["WINGFLAP"] = {0.5, WingFlap};
        m["SQUAWK_2"] = {0.5, Squawk};
        const float taps[3] = {1750.0f, 1950.0f, 2200.0f};
        for (int i = 0; i < 3; ++i)
        {
            const float f = taps[i];
            m["txfall0" + std::to_string(i + 1)] = {0.15, [f](Signal& s, Random&) {
                                                        Strike(s, R, 0.0, f, Material::Domino, 0.6f);
                                                        Strike(s, R, 0.0, f * 0.43f, Material::Wood, 0.2f);
                                                    }};
        }
        for (int i = 1; i <= 17; ++i)
            m["par" + std::to_string(i)] = {0.5 + 0.05 * i, Chatter};
        const float marble = 2600, metal = 900, wood = 420, domino = 1900;
        m["MarbleHitMarble"] = {0.6, Collision(Material::Marble, marble, Material::Marble, marble * 1.07f)};
        m["MarbleHitMetal"] = {1.5, Collision(Material::Marble, marble, Material::Metal, metal)};
        m["MarbleHitWood"] = {0.6, Collision(Material::Marble, marble, Material::Wood, wood)};
        m["MarbleHitDomino"] = {0.6, Collision(Material::Marble, marble, Material::Domino, domino)};
        m["MetalHitMetal"] = {1.5, Collision(Material::Metal, metal, Material::Metal, metal * 1.31f)};
        m["MetalHitWood"] = {1.5, Collision(Material::Metal, metal, Material::Wood, wood)};
        m["MetalHitDomino"] = {1.5, Collision(Material::Metal, metal, Material::Domino, domino)};
        m["WoodHitWood"] = {0.4, Collision(Material::Wood, wood, Material::Wood, wood * 1.19f)};
        m["WoodHitDomino"] = {0.4, Collision(Material::Wood, wood, Material::Domino, domino)};
        m["MarbleRoll"] = {1.5, Roll};
        m["Pulley"] = {1.0, PulleyCreak};
        return m;
    }();
    return recipes;
}

// The twelve tracks: the playlist's ten, then the main menu's and the level select's.
struct Track
{
    const char* name;
    float tempo;
    int root;
    bool minor;
    float drums;
    float brightness;
};

const Track kTracks[] = {
    {"music01", 104, 50, false, 1.0f, 1.0f},   {"music02", 96, 45, true, 0.8f, 0.8f},
    {"music03", 112, 52, false, 1.0f, 1.2f},   {"music04", 88, 48, true, 0.6f, 0.7f},
    {"music05", 120, 53, false, 1.0f, 1.3f},   {"music06", 100, 47, true, 0.9f, 0.9f},
    {"music07", 108, 55, false, 1.0f, 1.1f},   {"music08", 92, 43, true, 0.7f, 0.8f},
    {"music09", 116, 51, false, 1.0f, 1.2f},   {"music10", 98, 46, false, 0.8f, 1.0f},
    {"music_menu", 84, 48, false, 0.3f, 0.8f}, {"music_select", 100, 53, false, 0.6f, 1.0f},
};

// About eighty seconds of whole four-bar phrases.
constexpr double kTrackSeconds = 80.0;

void FadeOut(Signal& mono, std::size_t frames)
{
    frames = std::min(frames, mono.size());
    for (std::size_t i = 0; i < frames; ++i)
        mono[mono.size() - 1 - i] *= float(i) / float(frames);
}

const Track* FindTrack(const std::string& name)
{
    for (const Track& track : kTracks)
        if (name == track.name)
            return &track;
    return nullptr;
}

int TrackBars(const Track& track)
{
    const double barSeconds = 4 * 60.0 / track.tempo;
    return std::max(4, int(std::lround(kTrackSeconds / barSeconds / 4)) * 4);
}

Signal RenderTrack(const Track& track)
{
    Song song;
    song.seed = SeedOf(track.name);
    song.tempo = track.tempo;
    song.root = track.root;
    song.minor = track.minor;
    song.drums = track.drums;
    song.brightness = track.brightness;
    song.bars = TrackBars(track);
    return ComposeSong(song);
}

} // namespace

const std::vector<ClipInfo>& SoundClips()
{
    static const std::vector<ClipInfo> clips = [] {
        std::vector<ClipInfo> c = {
            {"firework1", ClipGroup::Effect, false},
            {"laser_hum", ClipGroup::Loop, true},
            {"circuit_hum", ClipGroup::Loop, true},
            {"circuit_snap", ClipGroup::Effect, false},
            {"SLIDE", ClipGroup::Interface, false},
            {"CLICK1", ClipGroup::Interface, false},
            {"lose", ClipGroup::Interface, false},
            {"CHEER_1", ClipGroup::Interface, false},
            {"menu_decision", ClipGroup::Interface, false},
            {"menu_hover", ClipGroup::Interface, false},
            {"BOING_01", ClipGroup::Interface, false},
            {"POP_02", ClipGroup::Interface, false},
            {"toybox_hover", ClipGroup::Interface, false},
            {"pickup", ClipGroup::Interface, false},
            {"putdown", ClipGroup::Interface, false},
            {"controlledspin", ClipGroup::Effect, false},
            {"WINGFLAP", ClipGroup::Loop, true},
            {"SQUAWK_2", ClipGroup::Voice, false},
            {"txfall01", ClipGroup::Impact, false},
            {"txfall02", ClipGroup::Impact, false},
            {"txfall03", ClipGroup::Impact, false},
        };
        static const char* const kParrot[17] = {"par1",  "par2",  "par3",  "par4",  "par5",  "par6",
                                                "par7",  "par8",  "par9",  "par10", "par11", "par12",
                                                "par13", "par14", "par15", "par16", "par17"};
        for (const char* name : kParrot)
            c.push_back({name, ClipGroup::Voice, false});
        for (const char* name : {"MarbleHitMarble", "MarbleHitMetal", "MarbleHitWood", "MarbleHitDomino",
                                 "MetalHitMetal", "MetalHitWood", "MetalHitDomino", "WoodHitWood", "WoodHitDomino"})
            c.push_back({name, ClipGroup::Impact, false});
        c.push_back({"MarbleRoll", ClipGroup::Loop, true});
        c.push_back({"Pulley", ClipGroup::Loop, true});
        for (const Track& track : kTracks)
            c.push_back({track.name, ClipGroup::Music, true});
        return c;
    }();
    return clips;
}

const char* GroupName(ClipGroup group)
{
    switch (group)
    {
    case ClipGroup::Interface: return "interface";
    case ClipGroup::Effect: return "effect";
    case ClipGroup::Impact: return "impact";
    case ClipGroup::Voice: return "voice";
    case ClipGroup::Loop: return "loop";
    case ClipGroup::Music: return "music";
    }
    return "";
}

// Targets: impacts are short transients (low RMS for their peak); loops and music play for long
// stretches under everything else, so they sit lower than the one-shot effects.
float GroupRmsTargetDb(ClipGroup group)
{
    switch (group)
    {
    case ClipGroup::Interface: return -16.0f;
    case ClipGroup::Effect: return -15.0f;
    case ClipGroup::Impact: return -20.0f;
    case ClipGroup::Voice: return -15.0f;
    case ClipGroup::Loop: return -18.0f;
    case ClipGroup::Music: return -16.0f;
    }
    return -18.0f;
}

float GroupPeakCeilingDb(ClipGroup group)
{
    return group == ClipGroup::Music ? kMusicPeakDb : kClipPeakDb;
}

const char* ClipExtension(const ClipInfo& clip)
{
    return clip.group == ClipGroup::Music ? "ogg" : "wav";
}

std::size_t ClipFrames(const ClipInfo& clip)
{
    if (clip.group == ClipGroup::Music)
    {
        const Track* track = FindTrack(clip.name);
        return track ? std::size_t(TrackBars(*track) * 4 * 60.0 / track->tempo * kMusicRate) : 0;
    }
    const auto found = EffectRecipes().find(clip.name);
    return found == EffectRecipes().end() ? 0 : std::size_t(found->second.seconds * kEffectRate);
}

Bytes MakeClip(const ClipInfo& clip)
{
    if (clip.group == ClipGroup::Music)
    {
        const Track* track = FindTrack(clip.name);
        if (!track)
            return {};
        Signal stereo = RenderTrack(*track);
        Normalise(stereo, GroupRmsTargetDb(clip.group), GroupPeakCeilingDb(clip.group));
        return EncodeOgg(stereo, kMusicRate, kVorbisQuality, kVorbisSerial);
    }
    const auto found = EffectRecipes().find(clip.name);
    if (found == EffectRecipes().end())
        return {};
    const std::size_t length = std::size_t(found->second.seconds * kEffectRate);
    Signal mono(length + (clip.loop ? std::size_t(kLoopFoldSeconds * kEffectRate) : 0), 0.0f);
    Random random(SeedOf(clip.name));
    found->second.recipe(mono, random);
    if (clip.loop)
        FoldLoop(mono, length, 1);
    else
        FadeOut(mono, std::size_t(kEndFadeSeconds * kEffectRate));
    Normalise(mono, GroupRmsTargetDb(clip.group), GroupPeakCeilingDb(clip.group));
    return EncodeWav(mono, kEffectRate);
}

std::string ContentNamesHeader()
{
    std::string text = "// Generated by txsoundgen from its table of clips: do not edit.\n"
                       "// The names of the standard content that the code uses: every sound clip (spelt as the code\n"
                       "// plays it), the default music playlist in its order, and the screens' music.\n"
                       "#pragma once\n\n"
                       "namespace TxContentNames\n{\n\n"
                       "struct SoundClipName\n{\n"
                       "    const char* name;\n"
                       "    const char* file;   // the clip's file in the content's sound folder\n"
                       "    const char* group;  // loudness group\n"
                       "    bool loop;          // built to loop without a click\n};\n\n";
    text += "inline constexpr int kSoundClipCount = " + std::to_string(SoundClips().size()) + ";\n";
    text += "inline constexpr SoundClipName kSoundClips[kSoundClipCount] = {\n";
    for (const ClipInfo& clip : SoundClips())
        text += std::string("    {\"") + clip.name + "\", \"" + clip.name + "." + ClipExtension(clip) + "\", \"" +
                GroupName(clip.group) + "\", " + (clip.loop ? "true" : "false") + "},\n";
    text += "};\n\n";
    text += "// The default playlist: ten music clips in the order they play.\n";
    text += "inline constexpr int kPlaylistLength = 10;\n";
    text += "inline constexpr const char* kPlaylist[kPlaylistLength] = {\n   ";
    for (int i = 0; i < 10; ++i)
        text += std::string(" \"") + kTracks[i].name + "\",";
    text += "\n};\n\n";
    text += "// The main menu's and the level select's music.\n";
    text += std::string("inline constexpr const char* kMenuMusic = \"") + kTracks[10].name + "\";\n";
    text += std::string("inline constexpr const char* kLevelSelectMusic = \"") + kTracks[11].name + "\";\n\n";
    text += "} // namespace TxContentNames\n";
    return text;
}

} // namespace txsynth
