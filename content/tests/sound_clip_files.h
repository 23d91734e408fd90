// The generated sound clips as the tests read them: the files, the shared names header, and the
// samples of a WAV (parsed field by field) or an Ogg Vorbis stream (decoded with vorbisfile).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TxContentNames.h"

using ClipBytes = std::vector<unsigned char>;

inline std::string ClipPath(const TxContentNames::SoundClipName& clip, const std::string& folder = SOUNDS_DIR)
{
    return folder + "/" + clip.file;
}

inline ClipBytes ReadClip(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return ClipBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool IsOggClip(const TxContentNames::SoundClipName& clip)
{
    return std::string(clip.file).size() > 4 &&
           std::string(clip.file).substr(std::string(clip.file).size() - 4) == ".ogg";
}
