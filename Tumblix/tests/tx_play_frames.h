// The frames a play test looked at, kept so that a failure can be read afterwards, also on a
// machine nobody watched. A test names the frames that tell its story (KeepFrame); the driver
// keeps the last frame it read back of every run as "last". When the test fails, its fixture
// writes them all as PPM pictures into a folder of the build named after the test; with
// TX_PLAY_FRAMES naming a folder, the named frames are also written there at once, pass or fail.
// Threads: the test's own thread only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "tx_play_driver.h"

namespace txplay
{

// The frames kept since the test began, by name; a later frame of a name replaces the earlier.
inline std::map<std::string, Frame>& KeptFrames()
{
    static std::map<std::string, Frame> frames;
    return frames;
}

inline void KeepFrame(const Frame& frame, const std::string& name)
{
    if (frame.rgb.empty())
        return;
    KeptFrames()[name] = frame;
    if (const char* keep = std::getenv("TX_PLAY_FRAMES"))
        frame.WritePpm(std::filesystem::path(keep) / (name + ".ppm"));
}

// The driver's note of the frame it read back last (kept only for a failure, never written at once).
inline void NoteLastFrame(const Frame& frame)
{
    if (!frame.rgb.empty())
        KeptFrames()["last"] = frame;
}

inline void ForgetKeptFrames()
{
    KeptFrames().clear();
}

// Writes every kept frame into the folder (made when missing) as name.ppm; how many were written.
inline int WriteKeptFrames(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int written = 0;
    for (const auto& [name, frame] : KeptFrames())
        written += frame.WritePpm(folder / (name + ".ppm")) ? 1 : 0;
    return written;
}

} // namespace txplay
