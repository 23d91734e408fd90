// The image class: every format decodes what its encoder wrote, detection, alpha planes, raw
// arrays, registered bitmaps, resampling and the size caps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CxImage.h"

namespace
{

// 7 × 5 on purpose: rows of 21 bytes show any padding or stride fault.
constexpr std::uint32_t kWidth = 7;
constexpr std::uint32_t kHeight = 5;

// Each channel changes with position, so a flipped row, a shifted column or swapped colours show
// as differences. Pixel (0, 0) has blue 200 with alpha 0, so a codec that multiplied colour by
// alpha would be off by 200 there.
CxImage MakePattern(bool alpha)
{
    CxImage image(kWidth, kHeight, alpha ? 32 : 24);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            image.SetPixelColor(x, y, static_cast<std::uint8_t>(x * 36), static_cast<std::uint8_t>(y * 60),
                                static_cast<std::uint8_t>(200 - x * 10 - y * 5), static_cast<std::uint8_t>(x * 30 + y));
    return image;
}

// Copies the encoder's buffer into a vector and gives the buffer back through FreeMemory, so
// callers own nothing extra. A failed encode is recorded without ending the test, which is why the
// format test checks for an empty result itself.
std::vector<std::uint8_t> EncodeTo(const CxImage& image, int format)
{
    std::uint8_t* buffer = nullptr;
    std::size_t size = 0;
    EXPECT_TRUE(image.Encode(buffer, size, format)) << "format " << format;
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    CxImage::FreeMemory(buffer);
    return bytes;
}

// Largest difference of any colour or alpha value.
int MaxDifference(const CxImage& a, const CxImage& b)
{
    // The size is taken from a alone, so b must be at least as large.
    int worst = 0;
    for (std::uint32_t y = 0; y < a.GetHeight(); ++y)
        for (std::uint32_t x = 0; x < a.GetWidth(); ++x)
        {
            std::uint8_t p[4], q[4];
            a.GetPixelColor(x, y, p[0], p[1], p[2], p[3]);
            b.GetPixelColor(x, y, q[0], q[1], q[2], q[3]);
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
        }
    return worst;
}

struct FormatCase
{
    int format;
    bool keepsAlpha;
    // The largest difference allowed in any single channel of any pixel; 0 demands an exact round
    // trip.
    int tolerance;
};

class ImageFormats : public ::testing::TestWithParam<FormatCase>
{};

// Each format is written with and without alpha, then read back twice: once by its own name and
// once as unknown, which makes Decode rely on detection.
TEST_P(ImageFormats, DecodesWhatWasEncodedInItsFormatAndByDetection)
{
    const FormatCase c = GetParam();
    for (bool alpha : {false, true})
    {
        const CxImage source = MakePattern(alpha);
        const std::vector<std::uint8_t> bytes = EncodeTo(source, c.format);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(CxImage::DetectFormat(bytes.data(), bytes.size()), c.format);
        for (int decodeAs : {c.format, int(ZEL_IMAGE_FORMAT_UNKNOWN)})
        {
            CxImage decoded;
            ASSERT_TRUE(decoded.Decode(bytes.data(), bytes.size(), decodeAs)) << "alpha " << alpha;
            EXPECT_EQ(decoded.GetWidth(), kWidth);
            EXPECT_EQ(decoded.GetHeight(), kHeight);
            EXPECT_EQ(decoded.GetBpp(), 24u);
            EXPECT_EQ(decoded.AlphaIsValid(), alpha && c.keepsAlpha);
            // When the format dropped the alpha plane, the expected copy drops its own as well, so
            // that the fourth channel is compared on equal terms.
            CxImage expected = source;
            if (!decoded.AlphaIsValid())
                expected.AlphaDelete();
            EXPECT_LE(MaxDifference(decoded, expected), c.tolerance) << "alpha " << alpha;
        }
        // Every shorter copy fails or gives a whole image; none crashes.
        for (std::size_t n = 0; n < bytes.size(); n += 3)
        {
            // Lengths rise in steps of three from 0, so the cuts include an empty input and fall
            // in headers as well as pixel data.
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
            CxImage partial;
            // A decoder may accept a cut file, but then the image must still have all 35 pixels.
            if (partial.Decode(cut.data(), cut.size(), c.format))
                EXPECT_EQ(partial.GetWidth() * partial.GetHeight(), kWidth * kHeight);
        }
    }
}

// GIF is absent because it has no encoder to make the input. JPEG is lossy and stores no alpha,
// hence its tolerance of 40 and the false flag.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, ImageFormats,
    ::testing::Values(FormatCase{ZEL_IMAGE_FORMAT_BMP, true, 0}, FormatCase{ZEL_IMAGE_FORMAT_PNG, true, 0},
                      FormatCase{ZEL_IMAGE_FORMAT_TIFF, true, 0}, FormatCase{ZEL_IMAGE_FORMAT_TGA, true, 0},
                      FormatCase{ZEL_IMAGE_FORMAT_PCX, true, 0}, FormatCase{ZEL_IMAGE_FORMAT_JPEG, false, 40}));

TEST(Image, FormatsWithoutAnEncoderOrDecoderRefuseCleanly)
{
    const CxImage source = MakePattern(false);
    // Both outputs start with values other than null and 0, so the checks below prove that a
    // refused Encode clears them.
    std::uint8_t* buffer = reinterpret_cast<std::uint8_t*>(1);
    std::size_t size = 1;
    EXPECT_FALSE(source.Encode(buffer, size, ZEL_IMAGE_FORMAT_GIF));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    // A signature, a 1 × 1 screen and the end mark, without any picture: enough to be detected as
    // GIF, yet decoding must fail.
    const char gif[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    EXPECT_EQ(CxImage::DetectFormat(gif, sizeof gif), ZEL_IMAGE_FORMAT_GIF);
    CxImage image;
    EXPECT_FALSE(image.Decode(gif, sizeof gif, ZEL_IMAGE_FORMAT_UNKNOWN));
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.Decode("nothing", 7, ZEL_IMAGE_FORMAT_UNKNOWN));
    // A null pointer must be refused even though the size claims 10 bytes.
    EXPECT_FALSE(image.Decode(nullptr, 10, ZEL_IMAGE_FORMAT_PNG));
}

TEST(Image, PaletteBitmapDecodesToColour)
{
    // A 3 × 2 bitmap of 8 bits per pixel: rows of 4 bytes, two palette entries.
    std::vector<std::uint8_t> bmp(14 + 40 + 2 * 4 + 2 * 4, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The pixels start at 62, after the 14-byte file header, the 40-byte info header and two
    // palette entries of 4 bytes.
    bmp[10] = 14 + 40 + 8;
    bmp[14] = 40;
    bmp[18] = 3;
    bmp[22] = 2;
    bmp[26] = 1;
    bmp[28] = 8;
    bmp[46] = 2;
    // Entries are stored blue, green, red and a spare byte, so entry 1 is red 50, green 100, blue
    // 200.
    const std::uint8_t palette[8] = {10, 20, 30, 0, 200, 100, 50, 0};
    std::memcpy(&bmp[54], palette, 8);
    // Each row has three indices and one byte of padding. The height is positive, so the first
    // four bytes are the bottom row, y = 0.
    const std::uint8_t rows[8] = {0, 1, 0, 0, 1, 1, 1, 0};
    std::memcpy(&bmp[62], rows, 8);
    CxImage image;
    ASSERT_TRUE(image.Decode(bmp.data(), bmp.size(), ZEL_IMAGE_FORMAT_BMP));
    EXPECT_EQ(image.GetBpp(), 24u);
    std::uint8_t r, g, b, a;
    image.GetPixelColor(1, 0, r, g, b, a);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{50, 100, 200}));
    // This pixel catches a decoder that ignores the padding: it would start the second row one
    // byte early, on a 0, and return entry 0.
    image.GetPixelColor(0, 1, r, g, b, a);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{50, 100, 200}));
    image.GetPixelColor(2, 0, r, g, b, a);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{30, 20, 10}));
}

TEST(Image, SizesOverTheCapsAreRefusedBeforeAllocating)
{
    // Headers that claim huge images over a few bytes of data.
    std::vector<std::uint8_t> bmp(14 + 40 + 16, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    // One more than the largest side allowed, while only 16 bytes follow the headers.
    const std::uint32_t side = CxImage::kMaxSide + 1;
    std::memcpy(&bmp[18], &side, 4);
    bmp[22] = 1;
    bmp[26] = 1;
    bmp[28] = 24;
    CxImage image;
    EXPECT_FALSE(image.Decode(bmp.data(), bmp.size(), ZEL_IMAGE_FORMAT_BMP));

    // A valid PNG re-labelled 16384 × 16384: within each side, over the pixel cap.
    std::vector<std::uint8_t> png = EncodeTo(MakePattern(false), ZEL_IMAGE_FORMAT_PNG);
    const std::uint8_t big[8] = {0, 0, 0x40, 0, 0, 0, 0x40, 0};
    // Width and height follow the 8-byte signature and the chunk's length and type, so they start
    // at byte 16. They are big-endian: 0x4000 is 16384, and the product is 268,435,456 pixels.
    std::memcpy(&png[16], big, 8);
    EXPECT_FALSE(image.Decode(png.data(), png.size(), ZEL_IMAGE_FORMAT_PNG));
    EXPECT_FALSE(image.IsValid());

    // Each side is at its own limit here, but the product is over the pixel cap. The next two
    // calls check an empty side and an unsupported depth.
    EXPECT_FALSE(image.Create(CxImage::kMaxSide, CxImage::kMaxSide, 24));
    EXPECT_FALSE(image.Create(0, 4, 24));
    EXPECT_FALSE(image.Create(4, 4, 16));
}

TEST(Image, RawArraysKeepRowsAndTakeAlphaFromTheFourthByte)
{
    // 3 × 2 at 32 bits, first row given as the top (flip).
    const std::uint8_t bits[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                      {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}};
    CxImage image;
    // The flip puts the first array row at y = 1, so pixel (0, 1) holds 1, 2, 3, 4 as blue, green,
    // red, alpha, and the bottom row starts with 13.
    ASSERT_TRUE(image.CreateFromArray(bits, 3, 2, 32, 12, true));
    ASSERT_TRUE(image.AlphaIsValid());
    std::uint8_t r, g, b, a;
    image.GetPixelColor(0, 1, r, g, b, a);
    EXPECT_EQ((std::vector<int>{b, g, r, a}), (std::vector<int>{1, 2, 3, 4}));
    image.GetPixelColor(2, 0, r, g, b, a);
    EXPECT_EQ((std::vector<int>{b, g, r, a}), (std::vector<int>{21, 22, 23, 24}));
    EXPECT_EQ(image.GetBits()[0], 13); // bottom row first

    // Reusing the image at 24 bits must also drop its old alpha plane. Only 9 of the 12 bytes in
    // each source row are used, and without the flip the second array row follows directly at byte
    // 9.
    EXPECT_TRUE(image.CreateFromArray(bits, 3, 2, 24, 12, false));
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_EQ(image.GetBits()[9], 13); // tight rows of 9 bytes
    EXPECT_FALSE(image.CreateFromArray(bits, 3, 2, 16, 12, false));
    // Five pixels of 4 bytes need 20 bytes, but the stride gives only 12.
    EXPECT_FALSE(image.CreateFromArray(bits, 5, 2, 32, 12, false)); // rows shorter than the width
}

TEST(Image, RegisteredBitmapsAreCopiesFoundByTheirId)
{
    CxImage source = MakePattern(true);
    const ZELHBITMAP id = source.MakeBitmap();
    ASSERT_NE(id, 0u);
    // Changing the source after registering shows that the bitmap holds its own pixels: the copy
    // must still match a fresh pattern.
    source.SetPixelColor(0, 0, 1, 1, 1, 1);
    CxImage copy;
    ASSERT_TRUE(copy.CreateFromHBITMAP(id));
    EXPECT_EQ(MaxDifference(copy, MakePattern(true)), 0);
    EXPECT_TRUE(CxImage::DeleteBitmap(id));
    EXPECT_FALSE(CxImage::DeleteBitmap(id));
    EXPECT_FALSE(copy.CreateFromHBITMAP(id));
    // The failed lookup just above must leave the image that copy already held.
    EXPECT_TRUE(copy.IsValid());
    // An empty image gets 0, the value that stands for no bitmap.
    EXPECT_EQ(CxImage().MakeBitmap(), 0u);
}

TEST(Image, ResamplingHitsTheSizeAndKeepsAFlatColourFlat)
{
    struct Case
    {
        std::uint32_t w, h, tw, th;
    };
    // The cases cover enlarging by different ratios in x and y, shrinking by 8, and a single
    // pixel, where every sample has to come from the same source.
    for (const Case& c : {Case{300, 200, 512, 256}, Case{20, 12, 32, 16}, Case{64, 64, 8, 8}, Case{1, 1, 4, 2}})
    {
        CxImage image(c.w, c.h, 32);
        for (std::uint32_t y = 0; y < c.h; ++y)
            for (std::uint32_t x = 0; x < c.w; ++x)
                image.SetPixelColor(x, y, 90, 180, 45, 77);
        ASSERT_TRUE(image.Resample2(c.tw, c.th));
        EXPECT_EQ(image.GetWidth(), c.tw);
        EXPECT_EQ(image.GetHeight(), c.th);
        for (std::uint32_t y = 0; y < c.th; ++y)
            for (std::uint32_t x = 0; x < c.tw; ++x)
            {
                std::uint8_t r, g, b, a;
                image.GetPixelColor(x, y, r, g, b, a);
                // The match is exact, so filter weights that do not add up to one, or rounding
                // that drifts, would fail even by a single step, in alpha too.
                ASSERT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{90, 180, 45, 77})) << x << "," << y;
            }
    }
    // A ramp stays ordered: edges repeat instead of darkening.
    CxImage ramp(8, 1, 24);
    // Red runs from 0 to 210 in steps of 30. If samples beyond the edge counted as black, the last
    // output pixel would sink below 210, which the bound of 205 is there to catch.
    for (std::uint32_t x = 0; x < 8; ++x)
        ramp.SetPixelColor(x, 0, static_cast<std::uint8_t>(x * 30), 0, 0);
    ASSERT_TRUE(ramp.Resample2(16, 1));
    std::uint8_t first, last, g, b, a;
    ramp.GetPixelColor(0, 0, first, g, b, a);
    ramp.GetPixelColor(15, 0, last, g, b, a);
    EXPECT_LE(first, 5);
    EXPECT_GE(last, 205);
    EXPECT_FALSE(CxImage().Resample2(4, 4));
}

} // namespace
