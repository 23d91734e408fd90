// The sound clips of the standard content: one table of every clip the code plays by name, and
// the synthesis of each from the synth kit (TxSynth.h).
#pragma once

#include <string>
#include <vector>

#include "TxSynth.h"

namespace txsynth
{

// Ogg Vorbis settings of the music: fixed, so the bytes are the same on every build. The quality
// keeps every track above the audio library's deferral size.
constexpr float kVorbisQuality = 0.6f;
constexpr int kVorbisSerial = 0x54584D55; // "TXMU"

// Loudness groups: each has an RMS target the clips are scaled to, never past its peak ceiling.
enum class ClipGroup
{
    Interface,
    Effect,
    Impact,
    Voice,
    Loop,
    Music
};

struct ClipInfo
{
    const char* name; // the clip name, spelt as the code plays it
    ClipGroup group;
    bool loop; // played looping: built to join without a step
};

// Every clip, in the order the header lists them.
const std::vector<ClipInfo>& SoundClips();

const char* GroupName(ClipGroup group);
float GroupRmsTargetDb(ClipGroup group);
float GroupPeakCeilingDb(ClipGroup group);

// The clip's file: a WAV (effects) or an Ogg Vorbis stream (music); empty for an unknown name.
Bytes MakeClip(const ClipInfo& clip);
// The clip's length in frames at its rate (kEffectRate or kMusicRate); 0 for an unknown name.
std::size_t ClipFrames(const ClipInfo& clip);
// "wav" or "ogg".
const char* ClipExtension(const ClipInfo& clip);

// The shared names header: the clips, the default playlist and the screens' music.
std::string ContentNamesHeader();

} // namespace txsynth
