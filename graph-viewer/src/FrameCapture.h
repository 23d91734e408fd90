// Writes a drawn frame to a binary PPM file, for checking what the viewer shows without
// looking at the screen. The program does it after every frame when the environment
// variable SCOPEWELL_FRAME_CAPTURE names a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scopewell {

class FrameCapture {
 public:
  // `rgb` holds width x height pixels of three bytes, bottom row first (as OpenGL reads
  // them). The file is replaced in one step, so a reader never sees half a frame.
  static bool write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
  // Reads a file written by write(); rows come back top row first.
  static bool read(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);
};

}  // namespace scopewell
