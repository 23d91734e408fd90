/*
 * Stores frames as binary PPM and loads them again. write() flips the bottom-up rows and fills a
 * ".part" file beside the target, which it then renames over it; read() accepts only 8-bit "P6"
 * with sides up to 16384.
 */
#include "FrameCapture.h"

#include <cstdio>
#include <fstream>

namespace scopewell {

bool FrameCapture::write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return false;
  const std::string temporary = path + ".part";
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = height - 1; y >= 0; --y) out.write(reinterpret_cast<const char*>(rgb.data() + y * row), row);
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool FrameCapture::read(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255) return false;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  // Skips the single whitespace byte after the maximum; pixel data starts right behind it.
  in.get();
  rgb.resize(static_cast<size_t>(width) * height * 3);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())));
}

}  // namespace scopewell
