// Windows bitmaps: 1, 4, 8 (palette), 16, 24 and 32 bits per pixel, uncompressed or with bit
// fields, bottom-up or top-down. A 32-bit bitmap gives an alpha plane when its header names an
// alpha mask or, without masks, when any fourth byte is non-zero.
#include <cstring>

#include "ImageCodecs.h"

namespace
{

// Turns bitmap bytes into bottom-up B G R rows with an optional alpha plane, and writes such an
// image back. Decoding keeps a fixed order: header fields, then channel masks or palette, then a
// check that the rows lie inside the data, and only then the allocation and the pixel loop. The
// loop leans on those checks and tests no bounds itself. MakeMask prepares each channel once so
// that Extract can scale it for every pixel. Encoding writes a 40-byte header and uncompressed
// rows in the order the image stores them.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// One channel of a bit-field pixel: the position of its lowest set bit and the length of the run
// of ones from there. The zero defaults stand for a channel that is absent.
struct Mask
{
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

// Steps up to the lowest set bit, then along the ones: 0x03E0 gives shift 5 and bits 5.
Mask MakeMask(std::uint32_t mask)
{
    Mask m;
    m.mask = mask;
    // A zero mask has no set bit to end the first loop, so it leaves here with bits at 0, which
    // Extract answers with 0.
    if (mask == 0)
        return m;
    while (((mask >> m.shift) & 1) == 0)
        ++m.shift;
    // The limit is tested first because shifting a 32-bit value by 32 is undefined; a run that
    // reaches the top bit ends on it.
    while (m.shift + m.bits < 32 && ((mask >> (m.shift + m.bits)) & 1) != 0)
        ++m.bits;
    return m;
}

// Scales a channel to 0..255, adding half of max so that the division rounds to nearest. With mask
// 0x7C00 a value of 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives 255.
std::uint8_t Extract(std::uint32_t pixel, const Mask& m)
{
    if (m.bits == 0)
        return 0;
    const std::uint32_t v = (pixel & m.mask) >> m.shift;
    // A full 32-bit channel gets its maximum directly, since 1u << 32 is undefined.
    const std::uint32_t max = m.bits >= 32 ? 0xFFFFFFFFu : ((1u << m.bits) - 1);
    return static_cast<std::uint8_t>((std::uint64_t(v) * 255 + max / 2) / max);
}

} // namespace

// Nothing can fail once zelImageAllocate has succeeded, so all tests of the input belong above
// that call.
bool zelDecodeBmp(const std::uint8_t* data, std::size_t size, ZelRawImage& out)
{
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    const std::uint32_t pixelOffset = zelImageLE32(data + 10);
    const std::uint32_t headerSize = zelImageLE32(data + 14);
    // The sum is made in 64 bits so that a huge headerSize cannot wrap round and pass.
    if (headerSize < 12 || std::uint64_t(14) + headerSize > size)
        return false;
    const std::uint8_t* h = data + 14;
    std::int64_t width;
    std::int64_t height;
    std::uint32_t bpp;
    std::uint32_t compression = kRgb;
    std::uint32_t colours = 0;
    std::size_t paletteEntry = 4;
    // The 12-byte header has 16-bit sizes and three-byte palette entries; the longer ones have
    // 32-bit sizes and four-byte entries.
    if (headerSize == 12)
    {
        width = zelImageLE16(h + 4);
        height = static_cast<std::int16_t>(zelImageLE16(h + 6));
        bpp = zelImageLE16(h + 10);
        paletteEntry = 3;
    }
    else
    {
        if (headerSize < 40)
            return false;
        width = static_cast<std::int32_t>(zelImageLE32(h + 4));
        height = static_cast<std::int32_t>(zelImageLE32(h + 8));
        bpp = zelImageLE16(h + 14);
        compression = zelImageLE32(h + 16);
        colours = zelImageLE32(h + 32);
    }
    const bool topDown = height < 0;
    // height is 64 bits wide, so even the lowest 32-bit value can be negated.
    if (topDown)
        height = -height;
    if (width <= 0 || !zelImageSizeAllowed(std::uint64_t(width), std::uint64_t(height)))
        return false;
    if (compression != kRgb && !(compression == kBitFields || compression == kAlphaBitFields))
        return false;

    Mask red, green, blue, alpha;
    bool masks = false;
    if (bpp == 16 || bpp == 32)
    {
        if (compression == kBitFields || compression == kAlphaBitFields)
        {
            // Masks follow a 40-byte header, or sit inside a larger one.
            const std::size_t at = 14 + 40;
            const std::size_t count = compression == kAlphaBitFields ? 4 : 3;
            if (at + count * 4 > size)
                return false;
            red = MakeMask(zelImageLE32(data + at));
            green = MakeMask(zelImageLE32(data + at + 4));
            blue = MakeMask(zelImageLE32(data + at + 8));
            // An alpha mask ends at byte 70. The test above covers it when count is 4, and a
            // header of 56 bytes or more was already found to fit in the data.
            if (count == 4 || headerSize >= 56)
                alpha = MakeMask(zelImageLE32(data + at + 12));
            masks = true;
        }
        else if (bpp == 16)
        {
            // Without bit fields a 16-bit pixel holds five bits per colour, and its top bit is
            // ignored.
            red = MakeMask(0x7C00);
            green = MakeMask(0x03E0);
            blue = MakeMask(0x001F);
            masks = true;
        }
    }
    else if (compression != kRgb)
    {
        return false;
    }

    std::uint8_t palette[256][3] = {};
    if (bpp == 1 || bpp == 4 || bpp == 8)
    {
        const std::uint32_t maxColours = 1u << bpp;
        // Zero asks for the full palette; a larger count is cut so that the loop stays inside the
        // table.
        if (colours == 0 || colours > maxColours)
            colours = maxColours;
        const std::size_t at = 14 + std::size_t(headerSize);
        for (std::uint32_t i = 0; i < colours; ++i)
        {
            const std::size_t p = at + i * paletteEntry;
            // A palette cut short by the end of the data is accepted, and its remaining entries
            // stay black.
            if (p + 3 > size)
                break;
            palette[i][0] = data[p];
            palette[i][1] = data[p + 1];
            palette[i][2] = data[p + 2];
        }
    }
    else if (bpp != 16 && bpp != 24 && bpp != 32)
    {
        return false;
    }

    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits make 120 bits, (120 + 31) / 32 =
    // 4 units, 16 bytes.
    const std::uint64_t rowBytes = ((std::uint64_t(width) * bpp + 31) / 32) * 4;
    // The offset is tested first because size - pixelOffset would wrap if it lay past the end.
    if (pixelOffset > size || rowBytes * std::uint64_t(height) > size - pixelOffset)
        return false;
    // Without masks the alpha plane is allocated on trial and cleared after the loop if no fourth
    // byte was set. The unmasked branch below therefore writes through a without a null test.
    const bool hasAlpha = bpp == 32 && (!masks || alpha.mask != 0);
    if (!zelImageAllocate(out, std::uint32_t(width), std::uint32_t(height), hasAlpha))
        return false;
    const std::uint32_t w = std::uint32_t(width);
    const std::uint32_t hgt = std::uint32_t(height);
    bool anyAlpha = false;
    for (std::uint32_t y = 0; y < hgt; ++y)
    {
        // The image keeps its bottom row first, so only top-down files are flipped: with 3 rows,
        // file row 0 goes to row 2.
        const std::uint32_t target = topDown ? hgt - 1 - y : y;
        const std::uint8_t* row = data + pixelOffset + rowBytes * y;
        std::uint8_t* o = out.bits.data() + std::size_t(target) * w * 3;
        std::uint8_t* a = hasAlpha ? out.alpha.data() + std::size_t(target) * w : nullptr;
        for (std::uint32_t x = 0; x < w; ++x)
        {
            std::uint8_t* p = o + x * 3;
            switch (bpp)
            {
            case 1:
            case 4:
            case 8:
            {
                const std::uint32_t bit = x * bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                const std::uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                std::memcpy(p, palette[index], 3);
                break;
            }
            case 16:
            {
                const std::uint32_t v = zelImageLE16(row + x * 2);
                p[0] = Extract(v, blue);
                p[1] = Extract(v, green);
                p[2] = Extract(v, red);
                break;
            }
            case 24: std::memcpy(p, row + x * 3, 3); break;
            default:
            {
                const std::uint32_t v = zelImageLE32(row + x * 4);
                if (masks)
                {
                    p[0] = Extract(v, blue);
                    p[1] = Extract(v, green);
                    p[2] = Extract(v, red);
                    if (a)
                        a[x] = Extract(v, alpha);
                }
                else
                {
                    std::memcpy(p, row + x * 4, 3);
                    a[x] = row[x * 4 + 3];
                    anyAlpha = anyAlpha || a[x] != 0;
                }
                break;
            }
            }
        }
    }
    // Plain 32-bit bitmaps usually leave the fourth byte 0: that is no alpha at all.
    if (hasAlpha && !masks && !anyAlpha)
        out.alpha.clear();
    return true;
}

bool zelEncodeBmp(const ZelRawImage& image, std::vector<std::uint8_t>& out)
{
    const bool alpha = !image.alpha.empty();
    const std::uint32_t bpp = alpha ? 32 : 24;
    const std::uint64_t rowBytes = ((std::uint64_t(image.width) * bpp + 31) / 32) * 4;
    const std::uint64_t pixels = rowBytes * image.height;
    // The file size must fit the 32-bit header field; 54 is the 14-byte file header plus the
    // 40-byte one.
    if (pixels + 54 > 0xFFFFFFFFu)
        return false;
    out.clear();
    out.reserve(std::size_t(pixels) + 54);
    out.push_back('B');
    out.push_back('M');
    zelImagePut32(out, std::uint32_t(pixels + 54));
    zelImagePut32(out, 0);
    zelImagePut32(out, 54);
    zelImagePut32(out, 40);
    zelImagePut32(out, image.width);
    // A positive height marks the file as bottom-up, so the loop below can write rows without
    // flipping.
    zelImagePut32(out, image.height);
    zelImagePut16(out, 1);
    zelImagePut16(out, bpp);
    zelImagePut32(out, kRgb);
    zelImagePut32(out, std::uint32_t(pixels));
    zelImagePut32(out, 2835);
    zelImagePut32(out, 2835);
    zelImagePut32(out, 0);
    zelImagePut32(out, 0);
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        const std::size_t start = out.size();
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            const std::size_t i = std::size_t(y) * image.width + x;
            out.insert(out.end(), &image.bits[i * 3], &image.bits[i * 3] + 3);
            if (alpha)
                out.push_back(image.alpha[i]);
        }
        // Pads the row with zeros to rowBytes: 5 pixels of 24 bits fill 15 bytes and get one more.
        out.resize(start + rowBytes, 0);
    }
    return true;
}
