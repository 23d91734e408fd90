/*
 * Decodes an icon or cursor file with a single image from memory into RGBA pixels, top row first.
 * DecodeIcon32 checks the directory, the bitmap header and the sizes against the byte count before
 * it reads a pixel, and returns a default picture at the first check that fails. Images must have
 * 32 bits per pixel. The mask rows after the colour rows are not read; transparency comes from
 * each pixel's fourth byte.
 */
#include "TxIconPicture.h"

namespace editor
{
namespace
{
constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kEntryOffsetAt = kDirectoryBytes + 12;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kIconFileType = 1;
constexpr std::uint32_t kCursorFileType = 2;
constexpr std::size_t kHotXAt = kDirectoryBytes + 4;
constexpr std::size_t kHotYAt = kDirectoryBytes + 6;
constexpr std::uint32_t kPixelBits = 32;
constexpr std::size_t kBytesPerPixel = 4;

// Put together byte by byte, so the pointer needs no alignment and the host's byte order does not
// matter.
std::uint32_t Le16(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t Le32(const unsigned char* p)
{
    return Le16(p) | Le16(p + 2) << 16;
}
} // namespace

TxIconPicture DecodeIcon32(const unsigned char* bytes, std::size_t size)
{
    if (bytes == nullptr || size < kDirectoryBytes + kEntryBytes)
        return {};
    const std::uint32_t type = Le16(bytes + 2);
    if (Le16(bytes) != 0 || (type != kIconFileType && type != kCursorFileType) || Le16(bytes + 4) != 1)
        return {};
    const std::size_t header = Le32(bytes + kEntryOffsetAt);
    // The image has to start past the directory and its entry, at 22 or later. Testing header >
    // size first keeps the unsigned subtraction from wrapping.
    if (header < kDirectoryBytes + kEntryBytes || header > size || size - header < kInfoHeaderBytes)
        return {};
    const unsigned char* info = bytes + header;
    // Read as signed, so a negative height, which marks a bitmap stored top row first, fails the
    // range check below instead of looking huge.
    const auto width = static_cast<std::int32_t>(Le32(info + 4));
    const auto doubled = static_cast<std::int32_t>(Le32(info + 8));
    if (Le32(info) != kInfoHeaderBytes || Le16(info + 14) != kPixelBits)
        return {};
    // The bitmap's height covers the colour rows and the mask rows.
    if (width <= 0 || width > kMaxIconSide || doubled <= 0 || doubled % 2 != 0 || doubled / 2 > kMaxIconSide)
        return {};
    const int height = doubled / 2;
    const bool cursor = type == kCursorFileType;
    // In an icon file these two fields hold the colour planes and bit depth, so they count as a
    // hot spot for cursors alone.
    const int hotX = cursor ? static_cast<int>(Le16(bytes + kHotXAt)) : 0;
    const int hotY = cursor ? static_cast<int>(Le16(bytes + kHotYAt)) : 0;
    if (hotX >= width || hotY >= height)
        return {};
    // At 32 bits per pixel a row is already a multiple of four bytes and has no padding: 32 by 32
    // pixels take 128 bytes a row and 4096 in all.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    const std::size_t colourBytes = rowBytes * static_cast<std::size_t>(height);
    // Cannot wrap, because the header check above left at least kInfoHeaderBytes after the offset.
    if (size - header - kInfoHeaderBytes < colourBytes)
        return {};
    TxIconPicture picture;
    picture.width = width;
    picture.height = height;
    picture.cursor = cursor;
    picture.hotX = hotX;
    picture.hotY = hotY;
    picture.rgba.resize(colourBytes);
    const unsigned char* colour = info + kInfoHeaderBytes;
    for (int y = 0; y < height; ++y)
    {
        // The file stores the bottom row first, so with 32 rows the picture's row 0 is read from
        // row 31.
        const unsigned char* from = colour + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        std::uint8_t* to = picture.rgba.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x, from += kBytesPerPixel, to += kBytesPerPixel)
        {
            // Stored as blue, green, red, alpha: red and blue change places and alpha is copied as
            // it is.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    return picture;
}

} // namespace editor
