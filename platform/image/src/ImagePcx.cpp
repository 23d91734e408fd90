// ZSoft PCX: run-length encoded planes of 8 bits (1 plane with the 256-colour palette at the
// end, 3 planes of red, green and blue, 4 with alpha) or of 1 bit (1 plane black and white, 4
// planes with the 16-colour header palette).
#include <algorithm>
#include <cstring>

#include "ImageCodecs.h"

namespace
{

// Reads and writes run-length encoded images, one scan line at a time. Decoding checks the header,
// chooses a palette, then expands all planes of a line into one buffer before it combines them
// into pixels, because the bytes of one pixel lie bytesPerLine apart. Encoding reverses this with
// 8-bit planes and no palette. Both directions flip the rows, since the file starts at the top and
// the image at the bottom.
constexpr std::size_t kHeaderSize = 128;

} // namespace

// The size test must stay first, since the others read header bytes up to 65. zelDecodePcx relies
// on a true answer before it reads its own header fields.
bool zelLooksLikePcx(const std::uint8_t* data, std::size_t size)
{
    return size >= kHeaderSize && data[0] == 0x0A && data[1] <= 5 && data[2] == 1 && (data[3] == 1 || data[3] == 8) &&
           data[65] >= 1 && data[65] <= 4;
}

bool zelDecodePcx(const std::uint8_t* data, std::size_t size, ZelRawImage& out)
{
    if (!zelLooksLikePcx(data, size))
        return false;
    const std::uint32_t bits = data[3];
    const std::uint32_t planes = data[65];
    const std::uint32_t xMin = zelImageLE16(data + 4);
    const std::uint32_t yMin = zelImageLE16(data + 6);
    const std::uint32_t xMax = zelImageLE16(data + 8);
    const std::uint32_t yMax = zelImageLE16(data + 10);
    const std::uint32_t bytesPerLine = zelImageLE16(data + 66);
    if (xMax < xMin || yMax < yMin)
        return false;
    // The header names the first and last column, both included: 0 and 639 make 640.
    const std::uint32_t width = xMax - xMin + 1;
    const std::uint32_t height = yMax - yMin + 1;
    const bool supported = (bits == 8 && planes != 2) || (bits == 1 && (planes == 1 || planes == 4));
    if (!supported || !zelImageSizeAllowed(width, height) ||
        std::uint64_t(bytesPerLine) * 8 < std::uint64_t(width) * bits)
        return false;
    // Every byte of encoded data yields at most 63 bytes.
    const std::uint64_t lineBytes = std::uint64_t(bytesPerLine) * planes;
    // Refuses data too short to fill the claimed size before any pixel memory is taken. The
    // subtraction cannot wrap, as the header check proved at least 128 bytes.
    if ((size - kHeaderSize) * 63 < lineBytes * height)
        return false;
    std::uint8_t palette[256][3] = {};
    if (bits == 8 && planes == 1)
    {
        // The palette is the last 768 bytes, with a marker byte 0x0C just before it, which makes
        // 769.
        if (size < kHeaderSize + 769 || data[size - 769] != 0x0C)
            return false;
        std::memcpy(palette, data + size - 768, 768);
    }
    else if (bits == 1 && planes == 4)
    {
        // The header palette holds 16 entries of three bytes, 48 in all, which covers each index
        // that four planes can form.
        std::memcpy(palette, data + 16, 48);
    }
    else if (bits == 1)
    {
        // Only one-plane images get here: index 0 stays black and index 1 becomes white.
        std::memset(palette[1], 255, 3);
    }
    if (!zelImageAllocate(out, width, height, bits == 8 && planes == 4))
        return false;
    // One buffer takes all planes of a line, so a run may pass from one plane into the next and
    // still be expanded correctly.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    std::size_t at = kHeaderSize;
    for (std::uint32_t row = 0; row < height; ++row)
    {
        std::size_t filled = 0;
        while (filled < line.size())
        {
            // Data that ends early fails the decode, although out then already holds the rows read
            // so far.
            if (at >= size)
                return false;
            std::uint8_t value = data[at++];
            std::size_t count = 1;
            // Two set top bits mark a run, with the count in the low six: 0xC5 0x07 gives five
            // bytes of 7. A count of 0 adds nothing, but the input still advances, so the loop
            // ends.
            if ((value & 0xC0) == 0xC0)
            {
                count = value & 0x3F;
                if (at >= size)
                    return false;
                value = data[at++];
            }
            // A run may not reach past the line; what does is dropped.
            for (std::size_t k = 0; k < count && filled < line.size(); ++k)
                line[filled++] = value;
        }
        const std::uint32_t y = height - 1 - row;
        std::uint8_t* o = out.bits.data() + std::size_t(y) * width * 3;
        for (std::uint32_t x = 0; x < width; ++x)
        {
            std::uint8_t* p = o + x * 3;
            if (bits == 8 && planes == 1)
            {
                const std::uint8_t* c = palette[line[x]];
                p[0] = c[2];
                p[1] = c[1];
                p[2] = c[0];
            }
            else if (bits == 8)
            {
                // Planes come in the order red, green, blue, alpha, each bytesPerLine long, and
                // are stored as B G R.
                p[2] = line[x];
                p[1] = line[bytesPerLine + x];
                p[0] = line[2 * std::size_t(bytesPerLine) + x];
                if (planes == 4)
                    out.alpha[std::size_t(y) * width + x] = line[3 * std::size_t(bytesPerLine) + x];
            }
            else
            {
                // Builds the palette index from one bit per plane, with plane 0 lowest. For x = 10
                // the bit is in byte 1 at shift 7 - 2 = 5.
                std::uint32_t index = 0;
                for (std::uint32_t plane = 0; plane < planes; ++plane)
                {
                    const std::uint8_t byte = line[plane * std::size_t(bytesPerLine) + x / 8];
                    index |= ((byte >> (7 - x % 8)) & 1u) << plane;
                }
                const std::uint8_t* c = palette[index];
                p[0] = c[2];
                p[1] = c[1];
                p[2] = c[0];
            }
        }
    }
    return true;
}

bool zelEncodePcx(const ZelRawImage& image, std::vector<std::uint8_t>& out)
{
    // The header stores the last column and row as 16-bit numbers.
    if (image.width > 0xFFFF || image.height > 0xFFFF)
        return false;
    const bool alpha = !image.alpha.empty();
    const std::uint32_t planes = alpha ? 4 : 3;
    // Rounds the line up to an even number of bytes, so 5 becomes 6 and 6 stays 6.
    const std::uint32_t bytesPerLine = (image.width + 1) & ~1u;
    out.assign(kHeaderSize, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // Stores the last column, not the width, low byte first: 640 is written as 639, the bytes 0x7F
    // and 0x02. The first column and row stay 0 from the assign.
    out[8] = static_cast<std::uint8_t>(image.width - 1);
    out[9] = static_cast<std::uint8_t>((image.width - 1) >> 8);
    out[10] = static_cast<std::uint8_t>(image.height - 1);
    out[11] = static_cast<std::uint8_t>((image.height - 1) >> 8);
    out[65] = static_cast<std::uint8_t>(planes);
    out[66] = static_cast<std::uint8_t>(bytesPerLine);
    out[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
    out[68] = 1;
    std::vector<std::uint8_t> line(std::size_t(bytesPerLine) * planes);
    for (std::uint32_t row = 0; row < image.height; ++row)
    {
        const std::size_t y = image.height - 1 - row;
        std::fill(line.begin(), line.end(), 0);
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            const std::size_t i = y * image.width + x;
            line[x] = image.bits[i * 3 + 2];
            line[bytesPerLine + x] = image.bits[i * 3 + 1];
            line[2 * std::size_t(bytesPerLine) + x] = image.bits[i * 3 + 0];
            if (alpha)
                line[3 * std::size_t(bytesPerLine) + x] = image.alpha[i];
        }
        // Runs do not cross plane boundaries, as readers expect.
        for (std::uint32_t plane = 0; plane < planes; ++plane)
        {
            const std::uint8_t* p = line.data() + std::size_t(plane) * bytesPerLine;
            std::size_t x = 0;
            while (x < bytesPerLine)
            {
                std::size_t run = 1;
                // A count has six bits, so a run stops at 63: 100 equal bytes become a run of 63
                // and one of 37.
                while (x + run < bytesPerLine && run < 63 && p[x + run] == p[x])
                    ++run;
                // A lone byte with both top bits set would read as a count, so it is written as a
                // run of one: 0xC8 becomes 0xC1 0xC8. Other single bytes go out bare.
                if (run > 1 || (p[x] & 0xC0) == 0xC0)
                    out.push_back(static_cast<std::uint8_t>(0xC0 | run));
                out.push_back(p[x]);
                x += run;
            }
        }
    }
    return true;
}
