// The image class of the video engine: decoding, encoding, raw pixel access and resampling of
// still images held in memory.
//
// An image is always stored the same way: 24-bit colour in blue, green, red order plus an
// optional separate 8-bit alpha plane; rows are tightly packed (width × 3 bytes, no padding) and
// the first row is the bottom of the picture. Decoders of every format produce this layout, so
// callers never see palettes, other depths or padded rows.
//
// Image files come with levels and content packs made by other users: every decoder checks the
// width, height and pixel count against kMaxSide and kMaxPixels before it allocates, checks
// every offset against the bytes really there, and turns any library error into a failed
// Decode that leaves the image invalid. An image is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#define ZEL_IMAGE_API __attribute__((visibility("default")))

// Format numbers of Decode, Encode and Save. Unknown (0) detects the format from the data when
// decoding. GIF is recognised but has no decoder: it never decodes.
enum EZelImageFormat : int
{
    ZEL_IMAGE_FORMAT_UNKNOWN = 0,
    ZEL_IMAGE_FORMAT_BMP = 1,
    ZEL_IMAGE_FORMAT_GIF = 2,
    ZEL_IMAGE_FORMAT_JPEG = 3,
    ZEL_IMAGE_FORMAT_PNG = 4,
    ZEL_IMAGE_FORMAT_TIFF = 6,
    ZEL_IMAGE_FORMAT_TGA = 7,
    ZEL_IMAGE_FORMAT_PCX = 8,
};

// A device-independent bitmap made by MakeBitmap: an id in the image library's table, 0 for none.
typedef std::uint32_t ZELHBITMAP;

class ZEL_IMAGE_API CxImage
{
public:
    // Widest and tallest image any decoder or Create accepts, and the largest pixel count.
    static constexpr std::uint32_t kMaxSide = 16384;
    static constexpr std::uint32_t kMaxPixels = 32u * 1024u * 1024u;

    // An empty (invalid) image; the format is only remembered for GetType.
    explicit CxImage(int format = ZEL_IMAGE_FORMAT_UNKNOWN);
    // A black image of that size; bpp must be 24 or 32 (32 adds an opaque alpha plane).
    CxImage(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, int format = ZEL_IMAGE_FORMAT_UNKNOWN);
    // Decodes the bytes in the format (0: detect).
    CxImage(const void* data, std::size_t size, int format);
    CxImage(const CxImage& other) = default;
    CxImage& operator=(const CxImage& other) = default;
    ~CxImage();

    // Replaces the pixels with a black image of that size; false (and invalid) for a zero side,
    // a size over the caps, or bpp other than 24 and 32.
    bool Create(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, int format = ZEL_IMAGE_FORMAT_UNKNOWN);
    // Forgets the pixels.
    void Destroy();

    // Decodes an image file held in memory. false, with the image invalid, on any fault.
    bool Decode(const void* data, std::size_t size, int format);
    // The format a decode with format 0 would use for these bytes; 0 when none fits.
    static int DetectFormat(const void* data, std::size_t size);
    // Encodes into a new buffer that the caller frees with FreeMemory. false (buffer null, size
    // 0) for an invalid image or a format without an encoder (GIF, unknown numbers).
    bool Encode(std::uint8_t*& buffer, std::size_t& size, int format) const;
    static void FreeMemory(void* buffer);
    // Encodes and writes the file; false when encoding or writing fails.
    bool Save(const char* fileName, int format) const;
    // Reads and decodes the file.
    bool Load(const char* fileName, int format);

    // Copies raw pixels: bpp 24 (B, G, R) or 32 (B, G, R, A: the fourth byte becomes the alpha
    // plane), rowBytes apart (at least width × bpp / 8). Rows are taken bottom row first unless
    // flip is set, which takes the first row as the top.
    bool CreateFromArray(const void* bits, std::uint32_t width, std::uint32_t height, std::uint32_t bpp,
                         std::uint32_t rowBytes, bool flip);

    // A copy of this image registered with the image library; its id stands for a Windows
    // bitmap handle. The device context is not used. 0 for an invalid image.
    ZELHBITMAP MakeBitmap(void* deviceContext = nullptr) const;
    // Becomes a copy of the registered bitmap; false (image unchanged) for an unknown id.
    bool CreateFromHBITMAP(ZELHBITMAP bitmap);
    // Forgets a registered bitmap; false for an unknown id.
    static bool DeleteBitmap(ZELHBITMAP bitmap);

    bool IsValid() const { return m_nWidth != 0; }
    std::uint32_t GetWidth() const { return m_nWidth; }
    std::uint32_t GetHeight() const { return m_nHeight; }
    // 24 for a valid image, 0 otherwise.
    std::uint32_t GetBpp() const { return IsValid() ? 24 : 0; }
    // Bytes per row: width × 3.
    std::uint32_t GetEffWidth() const { return m_nWidth * 3; }
    int GetType() const { return m_nFormat; }
    // Every image is stored at 24 bits: raising or lowering to 24 only answers whether the image
    // is valid.
    bool IncreaseBpp(std::uint32_t bpp) { return bpp == 24 && IsValid(); }
    bool DecreaseBpp(std::uint32_t bpp) { return bpp == 24 && IsValid(); }

    // The colour rows (bottom row first); null for an invalid image.
    std::uint8_t* GetBits() { return m_Bits.empty() ? nullptr : m_Bits.data(); }
    const std::uint8_t* GetBits() const { return m_Bits.empty() ? nullptr : m_Bits.data(); }

    bool AlphaIsValid() const { return !m_Alpha.empty(); }
    // Adds an opaque alpha plane when there is none.
    bool AlphaCreate();
    void AlphaDelete()
    {
        m_Alpha.clear();
        m_Alpha.shrink_to_fit();
    }
    // width × height bytes, bottom row first; null without an alpha plane.
    std::uint8_t* AlphaGetPointer() { return m_Alpha.empty() ? nullptr : m_Alpha.data(); }
    const std::uint8_t* AlphaGetPointer() const { return m_Alpha.empty() ? nullptr : m_Alpha.data(); }

    // Pixel access by column and row (row 0 at the bottom); outside the image nothing happens
    // and the getter answers black, opaque. The alpha is written only when there is a plane.
    void SetPixelColor(std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                       std::uint8_t a = 255);
    void GetPixelColor(std::uint32_t x, std::uint32_t y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b,
                       std::uint8_t& a) const;

    // Bicubic resampling to the new size, border pixels repeated past the edges; the alpha plane
    // is resampled too. The two method numbers are accepted for the callers' sake and not
    // consulted. false for an invalid image or a size outside the caps.
    bool Resample2(std::uint32_t width, std::uint32_t height, int method = 5, int overflowMethod = 5);

private:
    std::uint32_t m_nWidth = 0;
    std::uint32_t m_nHeight = 0;
    int m_nFormat = ZEL_IMAGE_FORMAT_UNKNOWN;
    std::vector<std::uint8_t> m_Bits;
    std::vector<std::uint8_t> m_Alpha;

    friend struct ZelImageAccess;
};
