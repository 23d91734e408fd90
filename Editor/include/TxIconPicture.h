// An icon or cursor resource (a Windows icon or cursor file of one 32-bit picture: the directory,
// its one entry, which holds a cursor's hot spot, and a bitmap of twice the picture's height whose
// colour rows run bottom up, followed by the mask) as plain pixels with their alpha, for the
// controls that show icons and the windows that show cursors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace editor
{

// Pixels in red, green, blue, alpha order, rows top down.
struct TxIconPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    bool cursor = false;
    int hotX = 0; // a cursor's hot spot, inside the picture
    int hotY = 0;
    bool IsEmpty() const { return rgba.empty(); }
};

// Empty for anything else: another file type, more than one picture, a depth other than 32 bits,
// sides over kMaxIconSide, a hot spot outside the picture, and sizes or offsets the bytes do not
// hold.
constexpr int kMaxIconSide = 256;
TxIconPicture DecodeIcon32(const unsigned char* bytes, std::size_t size);

} // namespace editor
