// Truevision TGA: colour-mapped (1, 9), true-colour (2, 10) and grey (3, 11) images, raw or
// run-length encoded, 8, 15, 16, 24 and 32 bits per pixel, either origin. 32-bit pixels keep
// their alpha.
#include <cstring>

#include "ImageCodecs.h"

namespace
{

// Converts between TGA bytes and a bottom-up buffer of B, G, R triples with a separate alpha
// plane. Detection and decoding share one header parser, so whatever detection accepts has already
// passed the decoder's first check. Decoding then steps over the ID and the colour map, checks how
// many bytes are left, allocates the output and sends each pixel through one lambda that finds its
// colour and its place. The encoder writes raw true colour in the buffer's own row and byte order,
// so it needs no reordering.
struct TgaHeader
{
    std::uint8_t idLength;
    std::uint8_t mapType;
    std::uint8_t imageType;
    std::uint16_t mapFirst;
    std::uint16_t mapLength;
    std::uint8_t mapBits;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t bits;
    std::uint8_t descriptor;
};

bool ParseHeader(const std::uint8_t* d, std::size_t size, TgaHeader& h)
{
    if (size < 18)
        return false;
    h.idLength = d[0];
    h.mapType = d[1];
    h.imageType = d[2];
    h.mapFirst = zelImageLE16(d + 3);
    h.mapLength = zelImageLE16(d + 5);
    h.mapBits = d[7];
    h.width = zelImageLE16(d + 12);
    h.height = zelImageLE16(d + 14);
    h.bits = d[16];
    h.descriptor = d[17];
    if (h.mapType > 1 || h.width == 0 || h.height == 0)
        return false;
    // Run-length types are the raw types plus 8, so the low three bits give the kind: 10 gives 2,
    // and 2 + 8 matches. Type 17 gives 1 but is neither 1 nor 9, so it is refused.
    const int base = h.imageType & 7;
    if (h.imageType != base && h.imageType != base + 8)
        return false;
    switch (base)
    {
    case 1:
        return h.mapType == 1 && h.bits == 8 && h.mapLength > 0 &&
               (h.mapBits == 15 || h.mapBits == 16 || h.mapBits == 24 || h.mapBits == 32);
    case 2: return h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    case 3: return h.bits == 8;
    default: return false;
    }
}

// One pixel of `bits` bits into B, G, R, A.
void Unpack(const std::uint8_t* p, int bits, std::uint8_t out[4])
{
    switch (bits)
    {
    case 8:
        out[0] = out[1] = out[2] = p[0];
        out[3] = 255;
        break;
    case 15:
    case 16:
    {
        const std::uint32_t v = zelImageLE16(p);
        // Five bits are stretched to eight so that 31 becomes exactly 255; 16 becomes 16 * 255 /
        // 31 = 131. The top bit of a 16-bit pixel is ignored and the pixel is opaque.
        out[0] = static_cast<std::uint8_t>((v & 0x1F) * 255 / 31);
        out[1] = static_cast<std::uint8_t>(((v >> 5) & 0x1F) * 255 / 31);
        out[2] = static_cast<std::uint8_t>(((v >> 10) & 0x1F) * 255 / 31);
        out[3] = 255;
        break;
    }
    case 24:
        std::memcpy(out, p, 3);
        out[3] = 255;
        break;
    default: std::memcpy(out, p, 4); break;
    }
}

} // namespace

// TGA has no signature at its start, so this judges only whether the 18 header bytes are
// plausible; data of another kind can pass.
bool zelLooksLikeTga(const std::uint8_t* data, std::size_t size)
{
    TgaHeader h;
    return ParseHeader(data, size, h);
}

// The checks before the allocation leave out untouched, but a bad packet or palette index found
// later returns false with out already partly filled.
bool zelDecodeTga(const std::uint8_t* data, std::size_t size, ZelRawImage& out)
{
    TgaHeader h;
    if (!ParseHeader(data, size, h) || !zelImageSizeAllowed(h.width, h.height))
        return false;
    std::size_t at = 18 + std::size_t(h.idLength);
    std::vector<std::uint8_t> map;
    const int base = h.imageType & 7;
    if (h.mapType == 1)
    {
        const std::size_t entryBytes = (h.mapBits + 7) / 8;
        const std::size_t mapBytes = entryBytes * h.mapLength;
        if (at + mapBytes > size)
            return false;
        // Other image types may carry a map too. It is not unpacked, but its bytes must still be
        // skipped to reach the pixels.
        if (base == 1)
        {
            map.resize(std::size_t(h.mapLength) * 4);
            for (std::size_t i = 0; i < h.mapLength; ++i)
                Unpack(data + at + i * entryBytes, h.mapBits, &map[i * 4]);
        }
        at += mapBytes;
    }
    const int pixelBits = h.bits;
    const std::size_t pixelBytes = (pixelBits + 7) / 8;
    const std::size_t pixels = std::size_t(h.width) * h.height;
    const bool rle = h.imageType >= 8;
    // The ID length can put at past the end, so that is tested first; otherwise size - at would
    // wrap to a huge number.
    if (!rle && (at > size || pixels * pixelBytes > size - at))
        return false;
    // The run-length form must at least hold one byte per 128 pixels.
    if (rle && (at > size || (size - at) * 128 < pixels))
        return false;
    const bool alpha = (base == 2 && pixelBits == 32) || (base == 1 && h.mapBits == 32);
    if (!zelImageAllocate(out, h.width, h.height, alpha))
        return false;

    const bool topDown = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    std::size_t produced = 0;
    std::uint8_t colour[4] = {};
    auto emit = [&](const std::uint8_t* raw) -> bool {
        if (base == 1)
        {
            // The map covers indices from mapFirst on: with mapFirst 16 and mapLength 4, index 18
            // reads entry 2, while 15 and 20 fail the decode.
            const std::uint32_t index = pixelBits == 8 ? raw[0] : 0;
            if (index < h.mapFirst || index - h.mapFirst >= h.mapLength)
                return false;
            std::memcpy(colour, &map[std::size_t(index - h.mapFirst) * 4], 4);
        }
        else
        {
            Unpack(raw, pixelBits, colour);
        }
        // The place follows from the running count and not from the packet, so a run may cross the
        // end of a row. In a 7 × 5 top-down image, pixel 8 is row 1, column 1 and lands at y = 3,
        // i = 22.
        const std::size_t row = produced / h.width;
        const std::size_t column = produced % h.width;
        const std::size_t y = topDown ? h.height - 1 - row : row;
        const std::size_t x = rightToLeft ? h.width - 1 - column : column;
        const std::size_t i = y * h.width + x;
        std::memcpy(&out.bits[i * 3], colour, 3);
        if (alpha)
            out.alpha[i] = colour[3];
        ++produced;
        return true;
    };
    while (produced < pixels)
    {
        if (!rle)
        {
            if (!emit(data + at))
                return false;
            at += pixelBytes;
            continue;
        }
        if (at >= size)
            return false;
        const std::uint8_t packet = data[at++];
        const std::size_t count = std::size_t(packet & 0x7F) + 1;
        // A packet holds 1 to 128 pixels. Refusing one that goes beyond the last pixel keeps
        // emit's writes inside the planes.
        if (count > pixels - produced)
            return false;
        if (packet & 0x80)
        {
            if (pixelBytes > size - at)
                return false;
            for (std::size_t k = 0; k < count; ++k)
                if (!emit(data + at))
                    return false;
            // The whole run shares one stored pixel, so at moves once, after the loop.
            at += pixelBytes;
        }
        else
        {
            if (count * pixelBytes > size - at)
                return false;
            for (std::size_t k = 0; k < count; ++k, at += pixelBytes)
                if (!emit(data + at))
                    return false;
        }
    }
    return true;
}

bool zelEncodeTga(const ZelRawImage& image, std::vector<std::uint8_t>& out)
{
    // The header stores each side in 16 bits; a larger one would be cut to its low bits.
    if (image.width > 0xFFFF || image.height > 0xFFFF)
        return false;
    const bool alpha = !image.alpha.empty();
    out.assign(18, 0);
    out[2] = 2;
    out[12] = static_cast<std::uint8_t>(image.width);
    out[13] = static_cast<std::uint8_t>(image.width >> 8);
    out[14] = static_cast<std::uint8_t>(image.height);
    out[15] = static_cast<std::uint8_t>(image.height >> 8);
    out[16] = alpha ? 32 : 24;
    out[17] = alpha ? 8 : 0; // bottom-left origin, alpha bits
    const std::size_t pixels = std::size_t(image.width) * image.height;
    out.reserve(18 + pixels * (alpha ? 4 : 3));
    for (std::size_t i = 0; i < pixels; ++i)
    {
        out.insert(out.end(), &image.bits[i * 3], &image.bits[i * 3] + 3);
        if (alpha)
            out.push_back(image.alpha[i]);
    }
    return true;
}
